// The AVX2 kernels: the shared kernel bodies, the row filter and the run minima and maxima of
// the tolerant pre-check, compiled for AVX2 (only called after a CPU check). Everything defined
// between the target push and pop gets the instruction set; the standard headers come first so
// that none of their inline functions is compiled for it.

#include "search_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace orlo::kernels {
namespace {

struct Avx2Ops {
    using V = __m256i;
    static constexpr int kLanes = 8;
    static V load(const std::uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static V set1(std::uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    static V zero() { return _mm256_setzero_si256(); }
    static V bitAnd(V a, V b) { return _mm256_and_si256(a, b); }
    static V bitOr(V a, V b) { return _mm256_or_si256(a, b); }
    static V sub(V a, V b) { return _mm256_sub_epi32(a, b); }
    static V cmpEq(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    static V cmpGt(V a, V b) { return _mm256_cmpgt_epi32(a, b); }
    static V subSat(V a, V b) { return _mm256_subs_epu8(a, b); }
    static std::uint32_t laneMask(V a) {
        return static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(a)));
    }
};

}  // namespace
}  // namespace orlo::kernels

#include "block_kernels.h"

namespace orlo::kernels {

namespace {

// A strip of sixteen columns (a cache line) at a time, top to bottom and back: within blocks of
// `run` rows, the running min and max from each block's end (kept in scratch) and from its
// start (carried down); a run of rows spans at most two blocks, so each result is one more min
// and max.
void RunMinMaxAvx2(const std::uint32_t* top, std::ptrdiff_t stride, int width, int outRows, int run,
                   std::uint32_t* mn, std::uint32_t* mx, std::uint32_t* scratch) {
    const int rows = outRows + run - 1;
    __m256i* suffix = reinterpret_cast<__m256i*>(scratch);  // per row: min, min, max, max
    auto strip = [&](int x, int vectors) {
        const std::uint32_t* column = top + x;
        const __m256i zero = _mm256_setzero_si256();
        __m256i lo[2] = {zero, zero}, hi[2] = {zero, zero};  // set at each block's first row
        for (int i = rows - 1; i >= 0; --i) {
            const bool start = i % run == run - 1 || i == rows - 1;
            for (int k = 0; k < vectors; ++k) {
                const __m256i v = Avx2Ops::load(column + i * stride + 8 * k);
                lo[k] = start ? v : _mm256_min_epu8(lo[k], v);
                hi[k] = start ? v : _mm256_max_epu8(hi[k], v);
                _mm256_storeu_si256(suffix + 4 * i + k, lo[k]);
                _mm256_storeu_si256(suffix + 4 * i + 2 + k, hi[k]);
            }
        }
        for (int i = 0; i < rows; ++i) {
            const bool start = i % run == 0;
            const int r = i - (run - 1);  // the run of rows r .. i
            for (int k = 0; k < vectors; ++k) {
                const __m256i v = Avx2Ops::load(column + i * stride + 8 * k);
                lo[k] = start ? v : _mm256_min_epu8(lo[k], v);
                hi[k] = start ? v : _mm256_max_epu8(hi[k], v);
                if (r < 0) continue;
                const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(r) * width + x + 8 * k;
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(mn + at),
                                    _mm256_min_epu8(_mm256_loadu_si256(suffix + 4 * r + k), lo[k]));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(mx + at),
                                    _mm256_max_epu8(_mm256_loadu_si256(suffix + 4 * r + 2 + k), hi[k]));
            }
        }
    };
    int x = 0;
    for (; x + 16 <= width; x += 16) strip(x, 2);
    for (; x < width; x += 8) strip(x + 8 <= width ? x : width - 8, 1);  // the last strip flush with the end
}

BlockKernels MakeAvx2Kernels() {
    BlockKernels k = MakeBlockKernels<Avx2Ops>(true);
    k.runMinMax = RunMinMaxAvx2;
    return k;
}

}  // namespace

const BlockKernels& Avx2Kernels() {
    static const BlockKernels kernels = MakeAvx2Kernels();
    return kernels;
}

// For each 8-bit lane mask, the indexes of its set bits in order (the rest zero).
struct PackedLanes {
    std::uint8_t lanes[256][8] = {};
    constexpr PackedLanes() {
        for (int m = 0; m < 256; ++m)
            for (int bit = 0, k = 0; bit < 8; ++bit)
                if (m >> bit & 1) lanes[m][k++] = static_cast<std::uint8_t>(bit);
    }
};
constexpr PackedLanes kPackedLanes;
constexpr const std::uint8_t (&kPacked)[256][8] = kPackedLanes.lanes;

int FilterRowGatherAvx2(const std::uint32_t* row, int n, const std::uint32_t* filter32, std::int32_t* out) {
    const __m256i rgb = _mm256_set1_epi32(static_cast<int>(kRgbMask));
    const __m256i mult = _mm256_set1_epi32(static_cast<int>(kFilterMultiplier));
    const __m256i low5 = _mm256_set1_epi32(31);
    int count = 0;
    for (int i = 0; i + 8 <= n; i += 8) {
        const __m256i v =
            _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i)), rgb);
        const __m256i h = _mm256_srli_epi32(_mm256_mullo_epi32(v, mult), 16);
        const __m256i word =
            _mm256_i32gather_epi32(reinterpret_cast<const int*>(filter32), _mm256_srli_epi32(h, 5), 4);
        const __m256i bit =
            _mm256_sllv_epi32(_mm256_srlv_epi32(word, _mm256_and_si256(h, low5)), _mm256_set1_epi32(31));
        // The lanes that passed, packed to the front of eight indexes written at once (count ≤ i,
        // so they stay within out's n entries), without a branch per lane.
        const auto m = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(bit)));
        if (!m) continue;  // most blocks
        const __m256i lanes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPacked[m])));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + count),
                            _mm256_add_epi32(lanes, _mm256_set1_epi32(i)));
        count += __builtin_popcount(m);  // not std::popcount: no shared inline code here
    }
    return count;
}

namespace {

// The in-register test of the folds: a fold of 256 × Regs bits, bit j in bit j & 31 of word
// j >> 5, is held in Regs registers of eight words. For each lane's hash product p (the hash
// is p >> 16), the fold's bit (p >> Shift) & (256 × Regs − 1) moved to the lane's top bit: a
// permute (vpermd) picks the word within each register by bits 0–2 of j >> 5, a blend the
// register by bit 3 (which the blend reads as the sign bit, after a shift unless it is bit
// 31 of p), a variable shift the bit.
template <int Shift, int Regs>
__m256i FoldBit(const __m256i (&fold)[Regs], __m256i p) {
    static_assert(Regs == 1 || Regs == 2);
    const __m256i word = _mm256_srli_epi32(p, Shift + 5);
    __m256i w = _mm256_permutevar8x32_epi32(fold[0], word);
    if constexpr (Regs == 2) {
        __m256i second = p;
        if constexpr (Shift + 8 < 31) second = _mm256_slli_epi32(p, 31 - (Shift + 8));
        w = _mm256_castps_si256(_mm256_blendv_ps(
            _mm256_castsi256_ps(w), _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(fold[1], word)),
            _mm256_castsi256_ps(second)));
    }
    // bit b to the top: shift left by 31 − b, which is ~b & 31 for b < 32
    return _mm256_sllv_epi32(w, _mm256_andnot_si256(_mm256_srli_epi32(p, Shift), _mm256_set1_epi32(31)));
}

// Eight pixels at a time: each pixel's hash is tested against the high fold (bits h >> (16 −
// log2 size)) and the low one (bits h & (size − 1)); the blocks with a pixel that passes both
// look up the bits of their eight pixels in the filter itself, as the gather pass does, and
// write the indexes that pass packed to the front of eight (count ≤ i, so they stay within
// out's n entries; those past the count are scratch). Through the 256-bit folds, kept for the
// sparsest filters, such blocks are rare and mostly real matches, in runs: a branch per block
// predicts them. The 512-bit folds take denser filters, up to about one block in four passing,
// where a branch would guess wrong too often: a chunk of blocks is tested first, the passing
// ones listed without a branch, then looked up.
template <int Regs>
int FilterFolded(const std::uint32_t* row, int n, const std::uint32_t* filter32,
                 const std::uint32_t* highWords, const std::uint32_t* lowWords, std::int32_t* out) {
    constexpr int kHighShift = Regs == 1 ? 24 : 23;  // of the product: the hash's bit 8 or 7
    __m256i high[Regs], low[Regs];
    for (int r = 0; r < Regs; ++r) {
        high[r] = _mm256_load_si256(reinterpret_cast<const __m256i*>(highWords + 8 * r));
        low[r] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lowWords + 8 * r));
    }
    const __m256i rgb = _mm256_set1_epi32(static_cast<int>(kRgbMask));
    const __m256i mult = _mm256_set1_epi32(static_cast<int>(kFilterMultiplier));
    const __m256i low5 = _mm256_set1_epi32(31);
    auto product = [&](int i) {
        return _mm256_mullo_epi32(
            _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i)), rgb), mult);
    };
    auto folds = [&](__m256i p) {
        return _mm256_movemask_ps(_mm256_castsi256_ps(
                   _mm256_and_si256(FoldBit<kHighShift>(high, p), FoldBit<16>(low, p)))) != 0;
    };
    int count = 0;
    auto lookUp = [&](int i, __m256i p) {
        const __m256i h = _mm256_srli_epi32(p, 16);
        const __m256i word =
            _mm256_i32gather_epi32(reinterpret_cast<const int*>(filter32), _mm256_srli_epi32(h, 5), 4);
        const auto m = static_cast<unsigned>(
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_sllv_epi32(word, _mm256_andnot_si256(h, low5)))));
        const __m256i lanes =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPacked[m])));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + count),
                            _mm256_add_epi32(lanes, _mm256_set1_epi32(i)));
        count += __builtin_popcount(m);
    };
    const int whole = n & ~7;
    if constexpr (Regs == 1) {
        for (int i = 0; i < whole; i += 8)
            if (const __m256i p = product(i); folds(p)) lookUp(i, p);
    } else {
        constexpr int kChunk = 64;  // blocks
        int listed[kChunk];
        for (int start = 0; start < whole; start += 8 * kChunk) {
            const int end = whole - start > 8 * kChunk ? start + 8 * kChunk : whole;
            int k = 0;
            for (int i = start; i < end; i += 8) {
                listed[k] = i;
                k += folds(product(i));
            }
            for (int j = 0; j < k; ++j) lookUp(listed[j], product(listed[j]));
        }
    }
    return count;
}

}  // namespace

int FilterRowAvx2(const std::uint32_t* row, int n, const RowFilter& filter, std::int32_t* out) {
    if (filter.avx2Folds == 256)
        return FilterFolded<1>(row, n, filter.bits, filter.high256, filter.low256, out);
    if (filter.avx2Folds == 512)
        return FilterFolded<2>(row, n, filter.bits, filter.high512, filter.low512, out);
    return FilterRowGatherAvx2(row, n, filter.bits, out);
}

}  // namespace orlo::kernels

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
