#include "search_kernels.h"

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

}  // namespace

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

int FilterRow(const std::uint32_t* row, int n, const std::uint32_t* filter32, std::int32_t* out) {
    if (!HasAvx2()) return FilterRowScalar(row, n, filter32, out);
    const int vectorised = FilterRowAvx2(row, n, filter32, out);  // whole blocks of 8
    const int done = n & ~7;
    const int extra = FilterRowScalar(row + done, n - done, filter32, out + vectorised);
    for (int k = 0; k < extra; ++k) out[vectorised + k] += done;
    return vectorised + extra;
}

#else

const BlockKernels& Best() { return kNone; }

const BlockKernels& WithLanes(int) { return kNone; }

int FilterRow(const std::uint32_t* row, int n, const std::uint32_t* filter32, std::int32_t* out) {
    return FilterRowScalar(row, n, filter32, out);
}

#endif

}  // namespace orlo::kernels
