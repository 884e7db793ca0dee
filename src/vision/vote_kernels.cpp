// The vote kernels (vote_kernels.h): the portable loop, SSE2, and AVX2 (compiled for it between
// the target push and pop, and only called after a CPU check; the standard headers first).

#include "vote_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace orlo::kernels {
namespace {

void AddVoteRowsPortable(std::uint16_t* at, const VoteRow* rows, int count, const std::uint16_t* patterns) {
    for (int r = 0; r < count; ++r) {
        std::uint16_t* votes = at - rows[r].offset;
        const std::uint16_t* pattern = patterns + rows[r].pattern;
        for (int i = 0; i < rows[r].chunks * kVoteChunk; ++i)
            votes[i] = static_cast<std::uint16_t>(votes[i] + pattern[i]);
    }
}

#if defined(__x86_64__) || defined(__i386__)

void AddVoteRowsSse2(std::uint16_t* at, const VoteRow* rows, int count, const std::uint16_t* patterns) {
    for (int r = 0; r < count; ++r) {
        auto* votes = reinterpret_cast<__m128i*>(at - rows[r].offset);
        const auto* pattern = reinterpret_cast<const __m128i*>(patterns + rows[r].pattern);
        for (int i = 0; i < 2 * rows[r].chunks; ++i)
            _mm_storeu_si128(votes + i,
                             _mm_add_epi16(_mm_loadu_si128(votes + i), _mm_loadu_si128(pattern + i)));
    }
}

bool HasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

}  // namespace
}  // namespace orlo::kernels

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace orlo::kernels {
namespace {

void AddVoteRowsAvx2(std::uint16_t* at, const VoteRow* rows, int count, const std::uint16_t* patterns) {
    for (int r = 0; r < count; ++r) {
        auto* votes = reinterpret_cast<__m256i*>(at - rows[r].offset);
        const auto* pattern = reinterpret_cast<const __m256i*>(patterns + rows[r].pattern);
        for (int i = 0; i < rows[r].chunks; ++i)
            _mm256_storeu_si256(
                votes + i, _mm256_add_epi16(_mm256_loadu_si256(votes + i), _mm256_loadu_si256(pattern + i)));
    }
}

}  // namespace
}  // namespace orlo::kernels

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace orlo::kernels {

AddVoteRowsFn AddVoteRowsFor(int lanes) {
    if (lanes >= 8 && HasAvx2()) return AddVoteRowsAvx2;
    if (lanes >= 4) return AddVoteRowsSse2;
    return AddVoteRowsPortable;
}

}  // namespace orlo::kernels

#else

}  // namespace

AddVoteRowsFn AddVoteRowsFor(int) { return AddVoteRowsPortable; }

}  // namespace orlo::kernels

#endif
