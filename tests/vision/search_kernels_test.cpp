// The colour-filter pass of the exact search at every width it has, held to the filter's
// definition: the same indexes in the same order, whatever the filter's density. The vote
// kernels likewise: every width adds what the rows' patterns say, and nothing elsewhere.
#include "search_kernels.h"
#include "vote_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace orlo::kernels {
namespace {

std::uint32_t Hash(std::uint32_t c) { return ((c & kRgbMask) * kFilterMultiplier) >> 16; }

// A 2^16-bit filter of `colours` (the top byte of each ignored).
std::vector<std::uint32_t> FilterOf(const std::vector<std::uint32_t>& colours) {
    std::vector<std::uint32_t> bits(1 << 11, 0);
    for (const std::uint32_t c : colours) bits[Hash(c) >> 5] |= 1u << (Hash(c) & 31);
    return bits;
}

std::vector<std::int32_t> Definition(const std::vector<std::uint32_t>& row,
                                     const std::vector<std::uint32_t>& bits) {
    std::vector<std::int32_t> out;
    for (std::size_t i = 0; i < row.size(); ++i)
        if (bits[Hash(row[i]) >> 5] >> (Hash(row[i]) & 31) & 1) out.push_back(static_cast<std::int32_t>(i));
    return out;
}

TEST(RowFilter, EveryWidthPassesExactlyTheFilteredColours) {
    std::mt19937 rng(2611);
    const struct {
        const char* what;
        int colours;    // in the filter
        int onRow;      // per mille of the row's pixels drawn from them
        bool sparse;    // the AVX-512 pass is expected to use its folds
        int avx2Folds;  // the folds the AVX2 pass is expected to use (0: the gather)
    } cases[] = {
        {"empty filter", 0, 0, true, 256},
        {"a few colours, rare on the row", 12, 20, true, 256},
        {"a few colours, everywhere", 12, 700, true, 256},
        {"tens of colours, rare on the row", 40, 20, true, 512},
        {"tens of colours, everywhere", 40, 700, true, 512},
        {"nearly a hundred colours", 90, 100, true, 512},
        {"past the AVX2 folds' limit, within AVX-512's", 120, 100, true, 0},
        {"many colours", 3000, 300, false, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::uint32_t> colours;
        for (int i = 0; i < c.colours; ++i) colours.push_back(rng() & kRgbMask);
        const auto bits = FilterOf(colours);
        RowFilter filter;
        FoldFilter(bits.data(), filter);
        EXPECT_EQ(filter.sparse, c.sparse) << c.what;
        EXPECT_EQ(filter.avx2Folds, c.avx2Folds) << c.what;
        for (const int n : {0, 1, 7, 8, 15, 16, 17, 33, 1270}) {
            std::vector<std::uint32_t> row(static_cast<std::size_t>(n));
            for (auto& px : row) {  // the top byte varies too: it must not count
                const bool fromFilter = !colours.empty() && static_cast<int>(rng() % 1000) < c.onRow;
                px = (fromFilter ? colours[rng() % colours.size()] : rng() & kRgbMask) | (rng() << 24);
            }
            const auto expected = Definition(row, bits);
            for (const int lanes : {1, 4, 8, 16, 0}) {
                std::vector<std::int32_t> out(static_cast<std::size_t>(n));
                const int count = FilterRow(row.data(), n, filter, out.data(), lanes);
                out.resize(static_cast<std::size_t>(count));
                ASSERT_EQ(out, expected) << c.what << ", " << n << " pixels, " << lanes << " lanes";
            }
        }
    }
}

// Colours taken out of the filter stop passing once the filter is folded again, at every
// width; the others still pass. Taking most of them out moves the AVX2 pass to its smaller
// folds, which must drop the removed colours too.
TEST(RowFilter, FoldingAgainFollowsAChangedFilter) {
    const struct {
        const char* what;
        int colours, removed;
        int avx2FoldsBefore, avx2FoldsAfter;
    } cases[] = {
        {"one of three colours leaves", 3, 1, 256, 256},
        {"thirty of forty colours leave", 40, 30, 512, 256},
        {"all of forty colours leave", 40, 40, 512, 256},
    };
    std::mt19937 rng(2612);
    for (const auto& c : cases) {
        std::vector<std::uint32_t> colours;  // distinct bits, so that a removed colour has no twin left
        std::vector<bool> taken(1 << 16);
        while (static_cast<int>(colours.size()) < c.colours) {
            const std::uint32_t colour = rng() & kRgbMask;
            if (!taken[Hash(colour)]) colours.push_back(colour);
            taken[Hash(colour)] = true;
        }
        auto bits = FilterOf(colours);
        std::vector<std::uint32_t> row(1000);
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = colours[i % colours.size()];
        RowFilter filter;
        FoldFilter(bits.data(), filter);
        EXPECT_EQ(filter.avx2Folds, c.avx2FoldsBefore) << c.what;
        for (int k = 0; k < c.removed; ++k) bits[Hash(colours[k]) >> 5] &= ~(1u << (Hash(colours[k]) & 31));
        FoldFilter(bits.data(), filter);
        EXPECT_EQ(filter.avx2Folds, c.avx2FoldsAfter) << c.what;
        std::vector<std::int32_t> kept;  // the pixels of the colours left
        for (std::size_t i = 0; i < row.size(); ++i)
            if (static_cast<int>(i % colours.size()) >= c.removed)
                kept.push_back(static_cast<std::int32_t>(i));
        for (const int lanes : {1, 8, 16}) {
            std::vector<std::int32_t> out(row.size());
            const int count = FilterRow(row.data(), static_cast<int>(row.size()), filter, out.data(), lanes);
            out.resize(static_cast<std::size_t>(count));
            EXPECT_EQ(out, kept) << c.what << ", " << lanes << " lanes";
        }
    }
}

// Pattern rows of one to nine chunks, some overlapping (their sums add up), added at counters
// that start at every alignment; the counters around them must keep their values.
TEST(VoteRows, EveryWidthAddsExactlyThePatterns) {
    std::mt19937 rng(2626);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::uint16_t> patterns;
        std::vector<VoteRow> rows;
        const int count = 1 + static_cast<int>(rng() % 6);
        constexpr int kMargin = 9 * kVoteChunk;  // the farthest a row starts left of `at`
        for (int r = 0; r < count; ++r) {
            const int chunks = 1 + static_cast<int>(rng() % 9);
            rows.push_back({static_cast<std::int32_t>(rng() % kMargin),
                            static_cast<std::uint32_t>(patterns.size()), chunks});
            for (int i = 0; i < chunks * kVoteChunk; ++i)
                patterns.push_back(static_cast<std::uint16_t>(rng() % 2));
        }
        std::vector<std::uint16_t> start(3 * kMargin + 32);
        for (auto& v : start) v = static_cast<std::uint16_t>(rng() % 3 ? rng() % 50 : 65535 - rng() % 2);
        const std::size_t at = kMargin + 16 + rng() % 16;
        std::vector<std::uint16_t> expected = start;
        for (const VoteRow& row : rows)
            for (int i = 0; i < row.chunks * kVoteChunk; ++i)
                expected[at - static_cast<std::size_t>(row.offset) + static_cast<std::size_t>(i)] +=
                    patterns[row.pattern + static_cast<std::size_t>(i)];
        for (const int lanes : {1, 4, 8}) {
            std::vector<std::uint16_t> votes = start;
            AddVoteRowsFor(lanes)(votes.data() + at, rows.data(), count, patterns.data());
            ASSERT_EQ(votes, expected) << "round " << round << ", " << lanes << " lanes";
        }
    }
}

}  // namespace
}  // namespace orlo::kernels
