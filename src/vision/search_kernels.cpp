#include "search_kernels.h"

#include <bit>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORLO_X86 1
#endif

namespace orlo::kernels {

namespace {

int FilterRowScalar(const std::uint32_t* row, int n, const std::uint32_t* filter32, std::int32_t* out) {
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t h = ((row[i] & kRgbMask) * kFilterMultiplier) >> 16;
        out[count] = i;
        count += (filter32[h >> 5] >> (h & 31)) & 1;
    }
    return count;
}

const BlockKernels kNone{1, nullptr, nullptr, nullptr, nullptr};

// The pixels of a row from `done` on, after a vector pass wrote `count` indexes for those before.
[[maybe_unused]] int FilterTail(const std::uint32_t* row, int n, int done, const std::uint32_t* bits,
                                std::int32_t* out, int count) {
    const int extra = FilterRowScalar(row + done, n - done, bits, out + count);
    for (int k = 0; k < extra; ++k) out[count + k] += done;
    return count + extra;
}

// Bit i (i < 16) of the result is bit 2i or bit 2i + 1 of x.
std::uint32_t PairBits(std::uint32_t x) {
    x = (x | x >> 1) & 0x55555555u;
    x = (x | x >> 1) & 0x33333333u;
    x = (x | x >> 2) & 0x0F0F0F0Fu;
    x = (x | x >> 4) & 0x00FF00FFu;
    return (x | x >> 8) & 0x0000FFFFu;
}

}  // namespace

void FoldFilter(const std::uint32_t* bits, RowFilter& filter) {
    filter.bits = bits;
    std::uint32_t high[32] = {}, low[32] = {};
    int highCount = 0;
    for (int j = 0; j < 1024; ++j) {  // bits 64j .. 64j + 63 of the filter: words 2j, 2j + 1
        const bool any = (bits[2 * j] | bits[2 * j + 1]) != 0;
        high[j >> 5] |= static_cast<std::uint32_t>(any) << (j & 31);
        highCount += any;
    }
    for (int k = 0; k < 64; ++k)  // bit k × 1024 + j of the filter is bit j of word k × 32 + j / 32
        for (int w = 0; w < 32; ++w) low[w] |= bits[k * 32 + w];
    int lowCount = 0;
    for (int w = 0; w < 32; ++w) {
        filter.high[w] = high[w];
        filter.low[w] = low[w];
        lowCount += std::popcount(low[w]);
    }
    int high512Count = 0, low512Count = 0, high256Count = 0, low256Count = 0;
    for (int w = 0; w < 16; ++w) {  // bit h >> 7 is bit h >> 6 or the next; h & 511 gathers two
        filter.high512[w] = PairBits(high[2 * w]) | PairBits(high[2 * w + 1]) << 16;
        filter.low512[w] = low[w] | low[w + 16];
        high512Count += std::popcount(filter.high512[w]);
        low512Count += std::popcount(filter.low512[w]);
    }
    for (int w = 0; w < 8; ++w) {
        filter.high256[w] = PairBits(filter.high512[2 * w]) | PairBits(filter.high512[2 * w + 1]) << 16;
        filter.low256[w] = filter.low512[w] | filter.low512[w + 8];
        high256Count += std::popcount(filter.high256[w]);
        low256Count += std::popcount(filter.low256[w]);
    }
    // A pixel passes both 1024-bit folds about highCount × lowCount / 2^20 of the time; past
    // 1/64, a block of 16 pixels would need the lookups too often.
    filter.sparse = static_cast<long long>(highCount) * lowCount <= (1 << 20) / 64;
    // The AVX2 pass, 8 pixels a block: the two 256-bit folds (two permutes a block) while at
    // most 1 pixel in 256 is expected to pass them, else the two 512-bit folds (four permutes
    // and two blends) while at most 1 in 32 is, else the gather: where the measured costs of
    // the three cross (docs/performance.md).
    filter.avx2Folds = high256Count * low256Count <= (1 << 16) / 256  ? 256
                       : high512Count * low512Count <= (1 << 18) / 32 ? 512
                                                                      : 0;
}

#ifdef ORLO_X86

namespace {

struct Sse2Ops {
    using V = __m128i;
    static constexpr int kLanes = 4;
    static V load(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static V set1(std::uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
    static V zero() { return _mm_setzero_si128(); }
    static V bitAnd(V a, V b) { return _mm_and_si128(a, b); }
    static V bitOr(V a, V b) { return _mm_or_si128(a, b); }
    static V sub(V a, V b) { return _mm_sub_epi32(a, b); }
    static V cmpEq(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    static V cmpGt(V a, V b) { return _mm_cmpgt_epi32(a, b); }
    static V subSat(V a, V b) { return _mm_subs_epu8(a, b); }
    static std::uint32_t laneMask(V a) {
        return static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(a)));
    }
};

}  // namespace
}  // namespace orlo::kernels

#include "block_kernels.h"

namespace orlo::kernels {

namespace {

bool HasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

bool HasAvx512() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0 && HasAvx2();
    }();
    return has;
}

const BlockKernels& Sse2Kernels() {
    static const BlockKernels kernels = MakeBlockKernels<Sse2Ops>(false);  // the pair scan wants 8 lanes
    return kernels;
}

}  // namespace

const BlockKernels& Best() { return HasAvx2() ? Avx2Kernels() : Sse2Kernels(); }

const BlockKernels& WithLanes(int lanes) {
    if (lanes >= 8 && HasAvx2()) return Avx2Kernels();
    if (lanes >= 4) return Sse2Kernels();
    return kNone;
}

const char* BestName() {
    if (HasAvx512()) return "AVX2, row filter AVX-512";
    return HasAvx2() ? "AVX2" : "SSE2";
}

int FilterRow(const std::uint32_t* row, int n, const RowFilter& filter, std::int32_t* out, int lanes) {
    if (lanes == 0) lanes = 16;
    if (lanes >= 16 && HasAvx512())
        return FilterTail(row, n, n & ~15, filter.bits, out, FilterRowAvx512(row, n, filter, out));
    if (lanes >= 8 && HasAvx2())
        return FilterTail(row, n, n & ~7, filter.bits, out, FilterRowAvx2(row, n, filter, out));
    return FilterRowScalar(row, n, filter.bits, out);
}

#else

const BlockKernels& Best() { return kNone; }

const BlockKernels& WithLanes(int) { return kNone; }

const char* BestName() { return "portable"; }

int FilterRow(const std::uint32_t* row, int n, const RowFilter& filter, std::int32_t* out, int) {
    return FilterRowScalar(row, n, filter.bits, out);
}

#endif

}  // namespace orlo::kernels
