// The AVX-512 row filter, compiled for AVX-512F (only called after a CPU check). As in
// search_kernels_avx2.cpp, everything between the target push and pop gets the instruction
// set, and the standard headers come first.

#include "search_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx2")
// GCC 12's AVX-512 intrinsics fill their unused merge operand from a self-initialised
// variable (_mm512_undefined_epi32), which -Wmaybe-uninitialized reports at every call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace orlo::kernels {

// Sixteen pixels at a time: each pixel's hash looks up its bit in the two folds, 32 words each,
// held in four registers (a two-register permute picks a word by five bits of the hash). The
// pixels that pass both, usually none, look up their bit in the filter itself; the indexes that
// pass are packed to the front of sixteen written at once (count ≤ i, so they stay within out's
// n entries).
int FilterRowAvx512(const std::uint32_t* row, int n, const RowFilter& filter, std::int32_t* out) {
    const int whole = n & ~15;
    if (!filter.sparse) return FilterRowGatherAvx2(row, whole, filter.bits, out);
    const __m512i rgb = _mm512_set1_epi32(static_cast<int>(kRgbMask));
    const __m512i mult = _mm512_set1_epi32(static_cast<int>(kFilterMultiplier));
    const __m512i low5 = _mm512_set1_epi32(31);
    const __m512i one = _mm512_set1_epi32(1);
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i high0 = _mm512_load_si512(filter.high), high1 = _mm512_load_si512(filter.high + 16);
    const __m512i low0 = _mm512_load_si512(filter.low), low1 = _mm512_load_si512(filter.low + 16);
    int count = 0;
    for (int i = 0; i < whole; i += 16) {
        const __m512i v = _mm512_and_si512(_mm512_loadu_si512(row + i), rgb);
        const __m512i h = _mm512_srli_epi32(_mm512_mullo_epi32(v, mult), 16);
        // high: bit h >> 6, in word h >> 11 (five bits); low: bit h & 1023, in word (h >> 5) & 31
        // (the permute reads the low five bits of its index).
        const __m512i highWord = _mm512_permutex2var_epi32(high0, _mm512_srli_epi32(h, 11), high1);
        const __m512i lowWord = _mm512_permutex2var_epi32(low0, _mm512_srli_epi32(h, 5), low1);
        const __m512i both =
            _mm512_and_si512(_mm512_srlv_epi32(highWord, _mm512_and_si512(_mm512_srli_epi32(h, 6), low5)),
                             _mm512_srlv_epi32(lowWord, _mm512_and_si512(h, low5)));
        const __mmask16 maybe = _mm512_test_epi32_mask(both, one);
        if (!maybe) continue;  // most blocks
        const __m512i word = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), maybe,
                                                         _mm512_srli_epi32(h, 5), filter.bits, 4);
        const __mmask16 pass =
            _mm512_mask_test_epi32_mask(maybe, _mm512_srlv_epi32(word, _mm512_and_si512(h, low5)), one);
        if (!pass) continue;
        _mm512_storeu_si512(out + count,
                            _mm512_maskz_compress_epi32(pass, _mm512_add_epi32(lanes, _mm512_set1_epi32(i))));
        count += __builtin_popcount(pass);  // not std::popcount: no shared inline code here
    }
    return count;
}

}  // namespace orlo::kernels

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

#endif
