#pragma once
// Position-checking kernels for the picture search. A block kernel checks `lanes`
// consecutive positions at once and returns a bit mask of those whose mismatches stay
// within the budget; it stops as soon as every lane is over budget. The SSE2 and AVX2 sets
// are one template (block_kernels.h) instantiated twice.

#include <cstddef>
#include <cstdint>

namespace orlo::kernels {

inline constexpr std::uint32_t kRgbMask = 0x00FFFFFFu;

// offs[k] is the k-th probe's offset from the position's pixel; cols[k] its colour.
// deltaWord is 0x00RRGGBB of the per-channel tolerance (ignored by the exact kernels).
using BlockFn = std::uint32_t (*)(const std::uint32_t* base, const std::int32_t* offs,
                                  const std::uint32_t* cols, int n, int budget, std::uint32_t deltaWord);

// Exact colours with a budget per lane (lanes with a negative budget take no part).
using BudgetFn = std::uint32_t (*)(const std::uint32_t* base, const std::int32_t* offs,
                                   const std::uint32_t* cols, int n, const std::int32_t* budgets);

// Tolerant pre-check of two rows at once: minBase/maxBase point into images of the
// per-channel min and max of vertical pixel pairs; a probe fails for a lane when its range
// [lo, hi] misses [min, max] in some channel (then it fails at both rows). Returns the
// lanes with at most `budget` such failures.
using PairFn = std::uint32_t (*)(const std::uint32_t* minBase, const std::uint32_t* maxBase,
                                 const std::int32_t* offs, const std::uint32_t* lo, const std::uint32_t* hi,
                                 int n, int budget);

// For each row r < outRows and each of `width` (≥ 8) pixels: the per-byte min (mn) and max (mx)
// of the pixels in rows r .. r + run − 1 below `top` (rows `stride` pixels apart); the results
// are rows of `width`. `scratch` holds 32 × (outRows + run − 1) words.
using RunMinMaxFn = void (*)(const std::uint32_t* top, std::ptrdiff_t stride, int width, int outRows, int run,
                             std::uint32_t* mn, std::uint32_t* mx, std::uint32_t* scratch);

struct BlockKernels {
    int lanes = 1;
    BlockFn exact = nullptr;
    BlockFn tolerant = nullptr;
    BudgetFn exactBudgets = nullptr;
    PairFn tolerantPairs = nullptr;  // AVX2 only
    RunMinMaxFn runMinMax = nullptr; // AVX2 only, with tolerantPairs
};

// The colour filter of the exact search's counting pass: a 2^16-bit filter `bits` (32-bit
// words, colour c at hash h = ((c & kRgbMask) × kFilterMultiplier) >> 16) and folds of it,
// small enough to stay in registers: `high` has bit h >> 6 set for every bit h of `bits`,
// `low` bit h & 1023 (1024 bits each, for AVX-512); the AVX2 pass's halves and quarters of
// them have bits h >> 7 and h & 511 (`high512`, `low512`: two 256-bit registers each), h >> 8
// and h & 255 (`high256`, `low256`: one each). A colour whose bit is set passes every fold; a
// colour that fails one is not in the filter, so most pixels are dropped without a memory
// lookup. Fold again (FoldFilter) whenever `bits` changes.
inline constexpr std::uint32_t kFilterMultiplier = 0x2545F491u;
struct RowFilter {
    const std::uint32_t* bits = nullptr;
    alignas(64) std::uint32_t high[32] = {};
    alignas(64) std::uint32_t low[32] = {};
    alignas(32) std::uint32_t high512[16] = {};
    alignas(32) std::uint32_t low512[16] = {};
    alignas(32) std::uint32_t high256[8] = {};
    alignas(32) std::uint32_t low256[8] = {};
    // The share of colours expected to pass both 1024-bit folds is small enough for the
    // AVX-512 in-register test to beat a lookup per pixel.
    bool sparse = false;
    // The folds the AVX2 pass tests with: 256 or 512 (bits each), the smallest whose expected
    // share of passing colours is small enough; 0 none (a lookup per pixel).
    int avx2Folds = 0;
};
void FoldFilter(const std::uint32_t* bits, RowFilter& filter);

// Indexes i < n of `row` whose colour (top byte ignored) has its bit set in filter.bits;
// returns how many were written to `out`, which must hold n entries (those past the count
// are scratch). `lanes` picks the pass as the block kernels' width does: 0 the widest this
// CPU runs, 16 AVX-512, 8 AVX2 (each through its folds where the filter is sparse enough, else
// a gather per block), less the scalar pass; every width writes the same indexes.
int FilterRow(const std::uint32_t* row, int n, const RowFilter& filter, std::int32_t* out, int lanes = 0);

// The widest kernels this CPU runs (AVX2, else SSE2, else none: lanes == 1).
const BlockKernels& Best();
// Forces a narrower set (tests): 0 none, 4 SSE2, 8 AVX2 when available (16 takes the AVX2 set;
// only the row filter is wider).
const BlockKernels& WithLanes(int lanes);
// The instruction sets the search runs with on this CPU, for benchmarks' reports.
const char* BestName();

// The AVX2 set and row filters (search_kernels_avx2.cpp), for CPUs that have it. The filters
// handle whole blocks of 8 pixels only and return how many indexes they wrote: through the
// folds filter.avx2Folds names, or a gather per 8 pixels.
const BlockKernels& Avx2Kernels();
int FilterRowAvx2(const std::uint32_t* row, int n, const RowFilter& filter, std::int32_t* out);
int FilterRowGatherAvx2(const std::uint32_t* row, int n, const std::uint32_t* filter32, std::int32_t* out);
// The AVX-512 row filter (search_kernels_avx512.cpp): whole blocks of 16 pixels, through the
// folds when the filter is sparse, else a gather per 16 pixels.
int FilterRowAvx512(const std::uint32_t* row, int n, const RowFilter& filter, std::int32_t* out);

inline bool Near(std::uint32_t s, std::uint32_t t, std::uint32_t deltaWord) {
    const int dr = static_cast<int>((s >> 16) & 0xFF) - static_cast<int>((t >> 16) & 0xFF);
    const int dg = static_cast<int>((s >> 8) & 0xFF) - static_cast<int>((t >> 8) & 0xFF);
    const int db = static_cast<int>(s & 0xFF) - static_cast<int>(t & 0xFF);
    return (dr < 0 ? -dr : dr) <= static_cast<int>((deltaWord >> 16) & 0xFF) &&
           (dg < 0 ? -dg : dg) <= static_cast<int>((deltaWord >> 8) & 0xFF) &&
           (db < 0 ? -db : db) <= static_cast<int>(deltaWord & 0xFF);
}

inline bool CheckExact(const std::uint32_t* base, const std::int32_t* offs, const std::uint32_t* cols, int n,
                       int budget) {
    int miss = 0;
    for (int k = 0; k < n; ++k)
        if ((base[offs[k]] & kRgbMask) != cols[k] && ++miss > budget) return false;
    return true;
}

inline bool CheckTolerant(const std::uint32_t* base, const std::int32_t* offs, const std::uint32_t* cols,
                          int n, int budget, std::uint32_t deltaWord) {
    int miss = 0;
    for (int k = 0; k < n; ++k)
        if (!Near(base[offs[k]], cols[k], deltaWord) && ++miss > budget) return false;
    return true;
}

}  // namespace orlo::kernels
