#pragma once
// Vote kernels of the colour-index search: the pixels of one colour in one template row,
// added to a row of vote counters as a pattern of 0s and 1s, 16 counters at a time, instead of
// one increment per pixel. Every width adds the same numbers.

#include <cstdint>

namespace orlo::kernels {

// Counters a pattern row adds at once (one AVX2 register, two SSE2 ones).
inline constexpr int kVoteChunk = 16;

// One template row of a voting colour: its pattern (chunks × kVoteChunk counters, from
// `pattern` in the pattern table) is added from `at − offset` on, where `at` is the counter of
// the occurrence's own pixel.
struct VoteRow {
    std::int32_t offset;
    std::uint32_t pattern;
    std::int32_t chunks;
};

// Adds rows[0 .. count) at `at`; patterns is the table their `pattern` indexes.
using AddVoteRowsFn = void (*)(std::uint16_t* at, const VoteRow* rows, int count,
                               const std::uint16_t* patterns);

// The kernel for a width, as the block kernels pick theirs: 8 or more AVX2 where the CPU has
// it, 4 SSE2 (x86), less the portable loop.
AddVoteRowsFn AddVoteRowsFor(int lanes);

}  // namespace orlo::kernels
