#include "search_kernels.h"

#include <bit>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORLO_X86 1
#endif

namespace orlo::kernels {

#ifdef ORLO_X86
namespace {

// Mismatches after k+1 probes are (k+1) − matches; a lane stays alive while that is
// within the budget, i.e. matches > k − budget. The first check comes after one probe
// (most positions fail there), then every four.

std::uint32_t ExactSse2(const std::uint32_t* base, const std::int32_t* offs, const std::uint32_t* cols, int n,
                        int budget, std::uint32_t) {
    const __m128i mask = _mm_set1_epi32(static_cast<int>(kRgbMask));
    __m128i matches = _mm_setzero_si128();
    int k = 0, step = 1;
    while (k < n) {
        const int end = k + step < n ? k + step : n;
        for (; k < end; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + offs[k]));
            const __m128i eq =
                _mm_cmpeq_epi32(_mm_and_si128(v, mask), _mm_set1_epi32(static_cast<int>(cols[k])));
            matches = _mm_sub_epi32(matches, eq);
        }
        const __m128i alive = _mm_cmpgt_epi32(matches, _mm_set1_epi32(k - 1 - budget));
        if (_mm_movemask_ps(_mm_castsi128_ps(alive)) == 0) return 0;
        step = 4;
    }
    return static_cast<std::uint32_t>(
        _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(matches, _mm_set1_epi32(n - 1 - budget)))));
}

std::uint32_t TolerantSse2(const std::uint32_t* base, const std::int32_t* offs, const std::uint32_t* cols,
                           int n, int budget, std::uint32_t deltaWord) {
    const __m128i delta = _mm_set1_epi32(static_cast<int>(deltaWord | 0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    __m128i matches = zero;
    int k = 0, step = 1;
    while (k < n) {
        const int end = k + step < n ? k + step : n;
        for (; k < end; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + offs[k]));
            const __m128i c = _mm_set1_epi32(static_cast<int>(cols[k]));
            const __m128i diff = _mm_or_si128(_mm_subs_epu8(v, c), _mm_subs_epu8(c, v));
            const __m128i eq = _mm_cmpeq_epi32(_mm_subs_epu8(diff, delta), zero);
            matches = _mm_sub_epi32(matches, eq);
        }
        const __m128i alive = _mm_cmpgt_epi32(matches, _mm_set1_epi32(k - 1 - budget));
        if (_mm_movemask_ps(_mm_castsi128_ps(alive)) == 0) return 0;
        step = 4;
    }
    return static_cast<std::uint32_t>(
        _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(matches, _mm_set1_epi32(n - 1 - budget)))));
}

__attribute__((target("avx2"))) std::uint32_t ExactAvx2(const std::uint32_t* base, const std::int32_t* offs,
                                                        const std::uint32_t* cols, int n, int budget,
                                                        std::uint32_t) {
    const __m256i mask = _mm256_set1_epi32(static_cast<int>(kRgbMask));
    __m256i matches = _mm256_setzero_si256();
    int k = 0, step = 1;
    while (k < n) {
        const int end = k + step < n ? k + step : n;
        for (; k < end; ++k) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + offs[k]));
            const __m256i eq =
                _mm256_cmpeq_epi32(_mm256_and_si256(v, mask), _mm256_set1_epi32(static_cast<int>(cols[k])));
            matches = _mm256_sub_epi32(matches, eq);
        }
        const __m256i alive = _mm256_cmpgt_epi32(matches, _mm256_set1_epi32(k - 1 - budget));
        if (_mm256_movemask_ps(_mm256_castsi256_ps(alive)) == 0) return 0;
        step = 4;
    }
    return static_cast<std::uint32_t>(_mm256_movemask_ps(
        _mm256_castsi256_ps(_mm256_cmpgt_epi32(matches, _mm256_set1_epi32(n - 1 - budget)))));
}

__attribute__((target("avx2"))) std::uint32_t TolerantAvx2(const std::uint32_t* base,
                                                           const std::int32_t* offs,
                                                           const std::uint32_t* cols, int n, int budget,
                                                           std::uint32_t deltaWord) {
    const __m256i delta = _mm256_set1_epi32(static_cast<int>(deltaWord | 0xFF000000u));
    const __m256i zero = _mm256_setzero_si256();
    __m256i matches = zero;
    int k = 0, step = 1;
    while (k < n) {
        const int end = k + step < n ? k + step : n;
        for (; k < end; ++k) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + offs[k]));
            const __m256i c = _mm256_set1_epi32(static_cast<int>(cols[k]));
            const __m256i diff = _mm256_or_si256(_mm256_subs_epu8(v, c), _mm256_subs_epu8(c, v));
            const __m256i eq = _mm256_cmpeq_epi32(_mm256_subs_epu8(diff, delta), zero);
            matches = _mm256_sub_epi32(matches, eq);
        }
        const __m256i alive = _mm256_cmpgt_epi32(matches, _mm256_set1_epi32(k - 1 - budget));
        if (_mm256_movemask_ps(_mm256_castsi256_ps(alive)) == 0) return 0;
        step = 4;
    }
    return static_cast<std::uint32_t>(_mm256_movemask_ps(
        _mm256_castsi256_ps(_mm256_cmpgt_epi32(matches, _mm256_set1_epi32(n - 1 - budget)))));
}

// Per-lane budgets: a lane stays alive while budget + matches ≥ probes so far.
std::uint32_t ExactBudgetsSse2(const std::uint32_t* base, const std::int32_t* offs, const std::uint32_t* cols,
                               int n, const std::int32_t* budgets) {
    const __m128i mask = _mm_set1_epi32(static_cast<int>(kRgbMask));
    __m128i acc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(budgets));
    int k = 0;
    if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(acc, _mm_set1_epi32(-1)))) == 0) return 0;
    while (k < n) {
        const int end = k + 4 < n ? k + 4 : n;
        for (; k < end; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + offs[k]));
            acc = _mm_sub_epi32(
                acc, _mm_cmpeq_epi32(_mm_and_si128(v, mask), _mm_set1_epi32(static_cast<int>(cols[k]))));
        }
        if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(acc, _mm_set1_epi32(k - 1)))) == 0) return 0;
    }
    return static_cast<std::uint32_t>(
        _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(acc, _mm_set1_epi32(n - 1)))));
}

__attribute__((target("avx2"))) std::uint32_t ExactBudgetsAvx2(const std::uint32_t* base,
                                                               const std::int32_t* offs,
                                                               const std::uint32_t* cols, int n,
                                                               const std::int32_t* budgets) {
    const __m256i mask = _mm256_set1_epi32(static_cast<int>(kRgbMask));
    __m256i acc = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(budgets));
    int k = 0;
    if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(acc, _mm256_set1_epi32(-1)))) == 0)
        return 0;
    while (k < n) {
        const int end = k + 4 < n ? k + 4 : n;
        for (; k < end; ++k) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + offs[k]));
            acc = _mm256_sub_epi32(acc, _mm256_cmpeq_epi32(_mm256_and_si256(v, mask),
                                                           _mm256_set1_epi32(static_cast<int>(cols[k]))));
        }
        if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(acc, _mm256_set1_epi32(k - 1)))) == 0)
            return 0;
    }
    return static_cast<std::uint32_t>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(acc, _mm256_set1_epi32(n - 1)))));
}

int FilterRowScalar(const std::uint32_t* row, int n, const std::uint32_t* filter32, std::int32_t* out) {
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t h = ((row[i] & kRgbMask) * kFilterMultiplier) >> 16;
        out[count] = i;
        count += (filter32[h >> 5] >> (h & 31)) & 1;
    }
    return count;
}

__attribute__((target("avx2"))) int FilterRowAvx2(const std::uint32_t* row, int n,
                                                  const std::uint32_t* filter32, std::int32_t* out) {
    const __m256i mask = _mm256_set1_epi32(static_cast<int>(kRgbMask));
    const __m256i mult = _mm256_set1_epi32(static_cast<int>(kFilterMultiplier));
    const __m256i low5 = _mm256_set1_epi32(31);
    int count = 0, i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i v =
            _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i)), mask);
        const __m256i h = _mm256_srli_epi32(_mm256_mullo_epi32(v, mult), 16);
        const __m256i w =
            _mm256_i32gather_epi32(reinterpret_cast<const int*>(filter32), _mm256_srli_epi32(h, 5), 4);
        const __m256i bit =
            _mm256_sllv_epi32(_mm256_srlv_epi32(w, _mm256_and_si256(h, low5)), _mm256_set1_epi32(31));
        auto m = static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(bit)));
        while (m) {
            out[count++] = i + std::countr_zero(m);
            m &= m - 1;
        }
    }
    const int extra = FilterRowScalar(row + i, n - i, filter32, out + count);
    for (int k = 0; k < extra; ++k) out[count + k] += i;
    return count + extra;
}

__attribute__((target("avx2"))) std::uint32_t TolerantPairsAvx2(const std::uint32_t* minBase,
                                                                const std::uint32_t* maxBase,
                                                                const std::int32_t* offs,
                                                                const std::uint32_t* lo,
                                                                const std::uint32_t* hi, int n, int budget) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i matches = zero;
    int k = 0, step = 1;
    while (k < n) {
        const int end = k + step < n ? k + step : n;
        for (; k < end; ++k) {
            const __m256i vmin = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(minBase + offs[k]));
            const __m256i vmax = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(maxBase + offs[k]));
            const __m256i l = _mm256_set1_epi32(static_cast<int>(lo[k]));
            const __m256i h = _mm256_set1_epi32(static_cast<int>(hi[k]));
            const __m256i out = _mm256_or_si256(_mm256_subs_epu8(l, vmax), _mm256_subs_epu8(vmin, h));
            matches = _mm256_sub_epi32(matches, _mm256_cmpeq_epi32(out, zero));
        }
        const __m256i alive = _mm256_cmpgt_epi32(matches, _mm256_set1_epi32(k - 1 - budget));
        if (_mm256_movemask_ps(_mm256_castsi256_ps(alive)) == 0) return 0;
        step = 4;
    }
    return static_cast<std::uint32_t>(_mm256_movemask_ps(
        _mm256_castsi256_ps(_mm256_cmpgt_epi32(matches, _mm256_set1_epi32(n - 1 - budget)))));
}

const BlockKernels kNone{1, nullptr, nullptr, nullptr, nullptr};
const BlockKernels kSse2{4, ExactSse2, TolerantSse2, ExactBudgetsSse2, nullptr};
const BlockKernels kAvx2{8, ExactAvx2, TolerantAvx2, ExactBudgetsAvx2, TolerantPairsAvx2};

bool HasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

}  // namespace

const BlockKernels& Best() {
    return HasAvx2() ? kAvx2 : kSse2;
}

int FilterRow(const std::uint32_t* row, int n, const std::uint32_t* filter32, std::int32_t* out) {
    return HasAvx2() ? FilterRowAvx2(row, n, filter32, out) : FilterRowScalar(row, n, filter32, out);
}

const BlockKernels& WithLanes(int lanes) {
    if (lanes >= 8 && HasAvx2()) return kAvx2;
    if (lanes >= 4) return kSse2;
    return kNone;
}

#else

namespace {
const BlockKernels kNone{1, nullptr, nullptr, nullptr, nullptr};
}
const BlockKernels& Best() {
    return kNone;
}

int FilterRow(const std::uint32_t* row, int n, const std::uint32_t* filter32, std::int32_t* out) {
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t h = ((row[i] & kRgbMask) * kFilterMultiplier) >> 16;
        out[count] = i;
        count += (filter32[h >> 5] >> (h & 31)) & 1;
    }
    return count;
}
const BlockKernels& WithLanes(int) {
    return kNone;
}

#endif

}  // namespace orlo::kernels
