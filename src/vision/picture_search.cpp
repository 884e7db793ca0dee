#include "orlo/vision/picture_search.h"

#include "search_kernels.h"
#include "vote_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

namespace orlo {
namespace {

using kernels::kRgbMask;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Top-left corners a template of w × h may take inside the clipped region.
struct Area {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
    long long count() const { return static_cast<long long>(width()) * height(); }
};

struct Clip {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool empty() const { return x0 > x1 || y0 > y1; }
    long long pixels() const { return empty() ? 0 : static_cast<long long>(x1 - x0 + 1) * (y1 - y0 + 1); }
};

Clip ClipRect(const Image& screen, SearchRect r) {
    return {std::max(r.x1, 0), std::max(r.y1, 0), std::min(r.x2, screen.width - 1),
            std::min(r.y2, screen.height - 1)};
}

bool PositionArea(const Clip& c, int w, int h, Area& a) {
    if (c.empty() || w <= 0 || h <= 0) return false;
    a = {c.x0, c.y0, c.x1 - w + 1, c.y1 - h + 1};
    return a.x0 <= a.x1 && a.y0 <= a.y1;
}

// Open-addressing map from colour to a small index; colours never have the top byte set,
// so 0xFFFFFFFF marks a free slot.
class ColourTable {
public:
    static constexpr std::uint32_t kFree = 0xFFFFFFFFu;

    void reset(std::size_t expected) {
        std::size_t cap = 64;
        while (cap < expected * 4) cap <<= 1;
        keys_.assign(cap, kFree);
        values_.resize(cap);
        mask_ = cap - 1;
        shift_ = 32 - std::countr_zero(cap);
        size_ = 0;
        filter_.assign(kFilterWords, 0);
    }
    // False for most colours not in the table, from one small bitmap that stays in the
    // first-level cache; true for every colour in it.
    bool mayContain(std::uint32_t c) const {
        const std::uint32_t h = (c * 0x2545F491u) >> (32 - kFilterBits);
        return (filter_[h >> 6] >> (h & 63)) & 1;
    }
    int find(std::uint32_t c) const {
        for (std::size_t i = slot(c);; i = (i + 1) & mask_) {
            const std::uint32_t k = keys_[i];
            if (k == c) return values_[i];
            if (k == kFree) return -1;
        }
    }
    // Index of `c`, inserting it with the next free index when new.
    int insert(std::uint32_t c) {
        for (std::size_t i = slot(c);; i = (i + 1) & mask_) {
            if (keys_[i] == c) return values_[i];
            if (keys_[i] == kFree) {
                const std::uint32_t h = (c * 0x2545F491u) >> (32 - kFilterBits);
                filter_[h >> 6] |= std::uint64_t{1} << (h & 63);
                keys_[i] = c;
                values_[i] = static_cast<int>(size_);
                return static_cast<int>(size_++);
            }
        }
    }
    std::size_t size() const { return size_; }
    // Clears the filter bit of `c` unless another colour of the table shares it (looked for
    // in small tables only), so that the filter stops passing `c`.
    void dropFromFilter(std::uint32_t c) {
        if (keys_.size() > kMaxDropScan) return;
        const std::uint32_t h = filterHash(c);
        for (const std::uint32_t k : keys_)
            if (k != kFree && k != c && filterHash(k) == h) return;
        filter_[h >> 6] &= ~(std::uint64_t{1} << (h & 63));
        filterChanged_ = true;
    }
    // The filter as 32-bit words (little-endian view of the same bits) for kernels::FilterRow.
    const std::uint32_t* filterWords() const {
        return reinterpret_cast<const std::uint32_t*>(filter_.data());
    }
    // True when the filter changed since the last call.
    bool takeFilterChange() {
        const bool changed = filterChanged_;
        filterChanged_ = false;
        return changed;
    }

private:
    static constexpr int kFilterBits = 16;
    static constexpr std::size_t kMaxDropScan = 1 << 12;  // slots: up to 1024 colours
    static std::uint32_t filterHash(std::uint32_t c) { return (c * 0x2545F491u) >> (32 - kFilterBits); }
    static constexpr std::size_t kFilterWords = (std::size_t{1} << kFilterBits) / 64;
    std::size_t slot(std::uint32_t c) const { return (c * 0x9E3779B1u) >> shift_; }
    std::vector<std::uint64_t> filter_;
    std::vector<std::uint32_t> keys_;
    std::vector<int> values_;
    std::size_t mask_ = 0;
    int shift_ = 32;
    std::size_t size_ = 0;
    bool filterChanged_ = false;
};

// Order of positions for a direction: rows top-down for 0 and 2, bottom-up for 1 and 3;
// columns left-right for 0 and 1, right-left for 2 and 3.
struct Order {
    bool rowsDown;
    bool colsRight;
    explicit Order(int dir) : rowsDown(dir == 0 || dir == 2), colsRight(dir == 0 || dir == 1) {}
};

}  // namespace

std::optional<ColorTolerance> ParseDeltaColor(std::string_view text) {
    if (text.size() != 6) return std::nullopt;
    int v[6];
    for (int i = 0; i < 6; ++i)
        if ((v[i] = HexDigit(text[i])) < 0) return std::nullopt;
    return ColorTolerance{static_cast<std::uint8_t>(v[0] * 16 + v[1]),
                          static_cast<std::uint8_t>(v[2] * 16 + v[3]),
                          static_cast<std::uint8_t>(v[4] * 16 + v[5])};
}

int RequiredMatches(double sim, int n) {
    if (std::isnan(sim)) return n + 1;
    const double r = std::ceil(sim * n - 1e-7);
    if (r <= 0) return 0;
    if (r > n) return n + 1;
    return static_cast<int>(r);
}

namespace detail {
// Recorded occurrences of template colours per search call, at most this many (3 MB of
// scratch), and of one colour at most kMaxColourOccurrences: a colour that common (the flat
// background of a panel, say) costs more to record than it is likely to be worth as a voter.
// The templates whose voting colours were not recorded scan the region again for them.
// Buffers grown past kKeptOccurrences are released after the call: 200 instances each keep
// little.
constexpr std::size_t kMaxOccurrences = std::size_t{1} << 18;
constexpr std::uint32_t kMaxColourOccurrences = 1u << 14;
enum : std::uint8_t { kRecorded = 0, kUnrecorded = 1, kSaturated = 2 };
constexpr std::size_t kKeptOccurrences = std::size_t{1} << 16;
// Positions whose votes are counted at once (a band of rows).
constexpr int kBandPositions = 1 << 16;
// Rows of the region whose colours are counted at once: at least kCountChunkRows, and so many
// that the chunks' tables of where each colour's positions start (one entry per colour and
// chunk) stay within kCountChunkEntries (a list of many colours is counted in one chunk).
constexpr int kCountChunkRows = 64;
constexpr std::size_t kCountChunkEntries = std::size_t{1} << 14;
}  // namespace detail

struct detail::SearchScratch {
    // Probe offsets and colours of the template being checked, for the frame's stride.
    std::vector<std::int32_t> offs;
    std::vector<std::uint32_t> cols;

    // Per call: how often each colour of the list's templates occurs in the region, and
    // where (positions grouped by colour, in scan order) unless there were too many. The
    // region is counted on demand, chunkRows rows at a time in the direction's row order (rows
    // top-down within a chunk): the search stops counting where it stops.
    ColourTable countTable;
    std::vector<std::uint32_t> counts;  // in the chunks counted so far
    bool countsValid = false;           // the table is set up for this call
    bool countRowsDown = true;
    int chunkRows = 0, chunks = 0, chunksCounted = 0;
    long long pixelsCounted = 0;
    bool recordFull = false;
    // By countTable index: kRecorded, kUnrecorded (counted, positions not recorded) or
    // kSaturated (neither counted nor recorded past kMaxColourOccurrences: its count is an
    // estimate for the whole region from the share of it seen by then).
    std::vector<std::uint8_t> recordState;
    // By countTable index: the chunks before this one hold all of the colour's positions.
    std::vector<int> recordedChunks;
    // The chunk being counted (recIndex, recPos); then every chunk's positions grouped by
    // colour: chunk k's positions of colour i are occPos[occStart[k (colours + 1) + i] ..
    // occStart[k (colours + 1) + i + 1]).
    std::vector<std::uint32_t> recIndex, recPos, occStart, occCursor, occPos;
    std::vector<std::int32_t> rowHits;
    kernels::RowFilter rowFilter;

    // Per call, tolerant searches: a coarse colour histogram of (a sample of) the region,
    // as 3-D prefix sums over 8 levels a channel, to order the probes.
    bool histogramValid = false;
    std::uint32_t histogram[9][9][9] = {};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> probeRank;  // (share, probe)
    // Tolerant scan: min and max images of vertical runs of pixels for a band of rows.
    std::vector<std::uint32_t> pairMin, pairMax, pairLo, pairHi, runScratch;
    std::vector<std::int32_t> pairOffs;
    std::vector<std::uint32_t> blockAlive;

    // Per template.
    ColourTable gatherTable;
    std::vector<int> gatherGroups;  // the voting colour groups
    std::vector<int> groupOrder;
    std::vector<int> groupTableIndex;
    std::vector<std::uint32_t> groupCounts;
    std::vector<std::int32_t> restOffs;
    std::vector<std::uint32_t> restCols;
    std::vector<std::uint16_t> votes;  // one band of positions, padded left and right; all zero between uses
    // The voting pixels: rows dense in a voting colour vote as a pattern (voteRows, their
    // patterns in votePatterns), the others pixel by pixel (voteOffs). Per voting group, h + 1
    // entries: the first of each template row's pixels (voterRowStart) and patterns (patternRowStart).
    std::vector<std::int32_t> voteOffs;
    std::vector<std::uint32_t> voterRowStart, patternRowStart;
    std::vector<kernels::VoteRow> voteRows;
    std::vector<std::uint16_t> votePatterns;
    std::vector<int> markMinX, markMaxX;  // per occurrence row of a band: x range of its votes
    std::vector<int> runMin, runMax;      // scratch for the ranges of h such rows
    std::vector<int> rowLo, rowHi;        // per position row: the columns that may hold votes
};

PictureSearch::PictureSearch() : s_(std::make_unique<detail::SearchScratch>()) {}
PictureSearch::~PictureSearch() = default;

namespace {

struct Job {
    const Image& screen;
    Clip clip;
    Area area;
    const Picture& pic;
    int required;
    int budget;  // mismatches allowed: N − required
    ColorTolerance delta;
    std::uint32_t deltaWord;
    Order order;
    const kernels::BlockKernels& k;
    int filterLanes;  // the row filter's width (kernels::FilterRow)
};

bool CheckAt(const Job& j, const std::int32_t* offs, const std::uint32_t* cols, int x, int y) {
    const std::uint32_t* base = j.screen.row(y) + x;
    const int n = j.pic.pixelCount();
    return j.delta.exact() ? kernels::CheckExact(base, offs, cols, n, j.budget)
                           : kernels::CheckTolerant(base, offs, cols, n, j.budget, j.deltaWord);
}

// The positions of row y in column order, a block of lanes at a time.
bool ScanRow(const Job& j, const std::int32_t* offs, const std::uint32_t* cols, int y, int& outX, int& outY) {
    const int lanes = j.k.lanes;
    const int n = j.pic.pixelCount();
    const kernels::BlockFn block = lanes > 1 ? (j.delta.exact() ? j.k.exact : j.k.tolerant) : nullptr;
    const std::uint32_t* row = j.screen.row(y);
    if (j.order.colsRight) {
        int x = j.area.x0;
        if (block)
            for (; x + lanes - 1 <= j.area.x1; x += lanes)
                if (const std::uint32_t m = block(row + x, offs, cols, n, j.budget, j.deltaWord)) {
                    outX = x + std::countr_zero(m);
                    outY = y;
                    return true;
                }
        for (; x <= j.area.x1; ++x)
            if (CheckAt(j, offs, cols, x, y)) {
                outX = x;
                outY = y;
                return true;
            }
    } else {
        int x = j.area.x1;  // highest position not yet tried
        if (block)
            for (; x - lanes + 1 >= j.area.x0; x -= lanes)
                if (const std::uint32_t m =
                        block(row + x - lanes + 1, offs, cols, n, j.budget, j.deltaWord)) {
                    outX = x - lanes + 1 + (31 - std::countl_zero(m));
                    outY = y;
                    return true;
                }
        for (; x >= j.area.x0; --x)
            if (CheckAt(j, offs, cols, x, y)) {
                outX = x;
                outY = y;
                return true;
            }
    }
    return false;
}

// Every position in direction order.
bool Scan(const Job& j, const std::int32_t* offs, const std::uint32_t* cols, int& outX, int& outY) {
    const int rows = j.area.height();
    for (int i = 0; i < rows; ++i)
        if (ScanRow(j, offs, cols, j.order.rowsDown ? j.area.y0 + i : j.area.y1 - i, outX, outY)) return true;
    return false;
}

// Scan over larger areas, kGroupRows rows at a time. The per-channel min and max of each
// vertical run of kGroupRows pixels stand for all those rows: a template pixel whose tolerance
// range (its colour alone when exact) misses [min, max] in some channel fails at every one of
// the positions, so a block of positions with more such misses than the budget is dropped
// without looking at any of its rows. Survivors get the full check, each row (in direction
// order) entirely before the next.
// Rows pre-checked together. When the pre-check drops nothing it costs one extra row in
// kGroupRows; on the benchmark frame 8 rows ran about 1.8x faster than 2, and 16 about 1.35x
// faster than 8 (32 again slower: the ranges grow too wide).
constexpr int kGroupRows = 16;

// Per template pixel, for the pre-check: its offset in the min and max images (which have the
// clip's width as stride) and the range of colours its tolerance accepts.
void PreparePairRanges(detail::SearchScratch& s, const Job& j, const std::int32_t* offs,
                       const std::uint32_t* cols) {
    const int n = j.pic.pixelCount();
    const int clipW = j.clip.x1 - j.clip.x0 + 1;
    s.pairOffs.resize(n);
    s.pairLo.resize(n);
    s.pairHi.resize(n);
    for (int k = 0; k < n; ++k) {
        // offs[k] = dy * stride + dx; the pair images have their own stride.
        const int dy = offs[k] >= 0 ? offs[k] / j.screen.stride : 0;
        const int dx = offs[k] - dy * j.screen.stride;
        s.pairOffs[k] = dy * clipW + dx;
        const std::uint32_t c = cols[k];
        std::uint32_t lo = 0, hi = 0xFF000000u;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int v = static_cast<int>((c >> shift) & 0xFF),
                      d = static_cast<int>((j.deltaWord >> shift) & 0xFF);
            lo |= static_cast<std::uint32_t>(std::max(v - d, 0)) << shift;
            hi |= static_cast<std::uint32_t>(std::min(v + d, 255)) << shift;
        }
        s.pairLo[k] = lo;
        s.pairHi[k] = hi;
    }
}

// A row of the area as blocks of kLanes positions, in column order. The positions past the
// full blocks go in one more block, placed flush with the area's far end; its lanes that
// belong to the last full block take no part.
struct PairBlocks {
    static constexpr int kLanes = 8;
    const Area& a;
    bool colsRight;
    int full;   // full blocks
    int rest;   // positions past them
    int count;  // blocks in all

    explicit PairBlocks(const Job& j)
        : a(j.area),
          colsRight(j.order.colsRight),
          full(a.width() / kLanes),
          rest(a.width() - kLanes * full),
          count(full + (rest > 0 ? 1 : 0)) {}
    // Left end of block b.
    int x(int b) const {
        if (b == full) return colsRight ? a.x1 - kLanes + 1 : a.x0;
        return colsRight ? a.x0 + kLanes * b : a.x1 - kLanes * b - kLanes + 1;
    }
    // The lanes of block b that take part.
    std::uint32_t lanes(int b) const {
        if (b < full) return (1u << kLanes) - 1;
        return colsRight ? ((1u << kLanes) - 1) & ~((1u << (kLanes - rest)) - 1) : (1u << rest) - 1;
    }
    // The first of the lanes in `m` in column order.
    int firstLane(std::uint32_t m) const {
        return colsRight ? std::countr_zero(m) : 31 - std::countl_zero(m);
    }
};

// Top row of group g (kGroupRows rows) in direction order.
int GroupTop(const Job& j, int g) {
    return j.order.rowsDown ? j.area.y0 + kGroupRows * g : j.area.y1 - kGroupRows * g - kGroupRows + 1;
}

// Fills the min and max images of groups g0 .. g0 + ng − 1: row r of them holds the min and
// max of screen rows r .. r + kGroupRows − 1, from the groups' highest top row on. Returns
// that row.
int FillBandRanges(detail::SearchScratch& s, const Job& j, int g0, int ng) {
    const int clipW = j.clip.x1 - j.clip.x0 + 1;
    const int tMin = std::min(GroupTop(j, g0), GroupTop(j, g0 + ng - 1));
    const int rEnd = std::max(GroupTop(j, g0), GroupTop(j, g0 + ng - 1)) + j.pic.height() - 1;
    const int outRows = rEnd - tMin + 1;
    const std::size_t cells = static_cast<std::size_t>(outRows) * clipW;
    s.pairMin.resize(cells);
    s.pairMax.resize(cells);
    s.runScratch.resize(static_cast<std::size_t>(outRows + kGroupRows - 1) * 32);
    j.k.runMinMax(j.screen.row(tMin) + j.clip.x0, j.screen.stride, clipW, outRows, kGroupRows,
                  s.pairMin.data(), s.pairMax.data(), s.runScratch.data());
    return tMin;
}

// The group of rows from `top`, in direction order: on its first row each block is pre-checked
// against the group's min and max images (row `rangeRow` of them); the blocks that survive get
// the full check on every row.
bool ScanGroup(detail::SearchScratch& s, const Job& j, const PairBlocks& blocks, const std::int32_t* offs,
               const std::uint32_t* cols, int top, int rangeRow, int& outX, int& outY) {
    const int n = j.pic.pixelCount();
    const int clipW = j.clip.x1 - j.clip.x0 + 1;
    const auto block = j.k.tolerant;
    const std::size_t rowAt = static_cast<std::size_t>(rangeRow) * clipW;
    for (int i = 0; i < kGroupRows; ++i) {
        const int y = j.order.rowsDown ? top + i : top + kGroupRows - 1 - i;
        for (int b = 0; b < blocks.count; ++b) {
            const int xb = blocks.x(b);
            if (i == 0) {
                const std::size_t at = rowAt + static_cast<std::size_t>(xb - j.clip.x0);
                s.blockAlive[b] =
                    j.k.tolerantPairs(s.pairMin.data() + at, s.pairMax.data() + at, s.pairOffs.data(),
                                      s.pairLo.data(), s.pairHi.data(), n, j.budget) &
                    blocks.lanes(b);
            }
            if (!s.blockAlive[b]) continue;
            if (const std::uint32_t m =
                    block(j.screen.row(y) + xb, offs, cols, n, j.budget, j.deltaWord) & s.blockAlive[b]) {
                outX = xb + blocks.firstLane(m);
                outY = y;
                return true;
            }
        }
    }
    return false;
}

bool PairScan(detail::SearchScratch& s, const Job& j, const std::int32_t* offs, const std::uint32_t* cols,
              int& outX, int& outY) {
    constexpr int kBandGroups = 32 / kGroupRows;  // groups whose min and max images are made at once
    PreparePairRanges(s, j, offs, cols);
    const PairBlocks blocks(j);
    s.blockAlive.resize(static_cast<std::size_t>(blocks.full) + 1);
    const int rows = j.area.height(), groups = rows / kGroupRows;
    for (int g0 = 0; g0 < groups; g0 += kBandGroups) {
        const int ng = std::min(kBandGroups, groups - g0);
        const int tMin = FillBandRanges(s, j, g0, ng);
        for (int g = g0; g < g0 + ng; ++g)
            if (ScanGroup(s, j, blocks, offs, cols, GroupTop(j, g), GroupTop(j, g) - tMin, outX, outY))
                return true;
    }
    for (int i = groups * kGroupRows; i < rows; ++i)  // the last rows in direction order, alone
        if (ScanRow(j, offs, cols, j.order.rowsDown ? j.area.y0 + i : j.area.y1 - i, outX, outY)) return true;
    return false;
}

// The colour-index search, exact colours only. Phases:
//  1. CountChunk (on demand, shared by the list's templates): how often each colour of the
//     list's templates occurs in the region, and where, a chunk of rows at a time.
//  2. VoteSearch::plan (per template): the rarest colours covering more than the mismatch
//     budget vote. A match has at least `votesNeeded` (≥ 1) of its pixels of those colours
//     matching, so only positions that collect that many votes from their occurrences are
//     candidates. When the votes would cost more than a scan, the scan is used instead.
//  3. VoteSearch::run: a band of position rows at a time, count the rows its votes come from
//     if not yet counted, gather the votes, settle each candidate by the remaining pixels
//     alone (rarest colours first), clear the votes.

// Phase 1, once per call: the table of the colours of the list's templates from `index` on.
void BeginCount(detail::SearchScratch& scratch, const Job& job, std::span<const Picture* const> list,
                std::size_t index) {
    const Clip& clip = job.clip;
    // Only the templates that fit the region take part: the others are never searched.
    Area unused;
    auto fits = [&](const Picture* pic) {
        return pic && PositionArea(clip, pic->width(), pic->height(), unused);
    };
    std::size_t colours = 0;
    for (std::size_t i = index; i < list.size(); ++i)
        if (fits(list[i])) colours += list[i]->colourGroups().size();
    scratch.countTable.reset(colours);
    for (std::size_t i = index; i < list.size(); ++i)
        if (fits(list[i]))
            for (const auto& group : list[i]->colourGroups()) scratch.countTable.insert(group.colour);
    const std::size_t colourCount = scratch.countTable.size();
    scratch.counts.assign(colourCount, 0);
    scratch.recordState.assign(colourCount, detail::kRecorded);
    scratch.recordedChunks.assign(colourCount, INT_MAX);
    scratch.occPos.clear();
    scratch.occStart.clear();
    scratch.rowHits.resize(clip.x1 - clip.x0 + 1);
    scratch.countRowsDown = job.order.rowsDown;
    const int rows = clip.y1 - clip.y0 + 1;
    const int allowed =
        static_cast<int>(std::max<std::size_t>(1, detail::kCountChunkEntries / (colourCount + 1)));
    scratch.chunkRows = std::max(detail::kCountChunkRows, (rows + allowed - 1) / allowed);
    scratch.chunks = (rows + scratch.chunkRows - 1) / scratch.chunkRows;
    scratch.chunksCounted = 0;
    scratch.pixelsCounted = 0;
    scratch.recordFull = false;
    kernels::FoldFilter(scratch.countTable.filterWords(), scratch.rowFilter);
    scratch.countTable.takeFilterChange();
    scratch.countsValid = true;
}

// The chunk that holds screen row y.
int CountChunkOf(const detail::SearchScratch& scratch, const Clip& clip, int y) {
    return (scratch.countRowsDown ? y - clip.y0 : clip.y1 - y) / scratch.chunkRows;
}

// Counts the next chunk of rows: adds to scratch.counts (by countTable index) and groups the
// chunk's recorded positions by colour.
void CountChunk(detail::SearchScratch& scratch, const Job& job) {
    const Clip& clip = job.clip;
    const int clipWidth = clip.x1 - clip.x0 + 1;
    const int chunk = scratch.chunksCounted;
    const int rows = scratch.chunkRows;
    const int top =
        scratch.countRowsDown ? clip.y0 + chunk * rows : std::max(clip.y1 - (chunk + 1) * rows + 1, clip.y0);
    const int bottom = scratch.countRowsDown ? std::min(top + rows - 1, clip.y1) : clip.y1 - chunk * rows;
    scratch.recIndex.clear();
    scratch.recPos.clear();
    // A colour seen more than kMaxColourOccurrences times is no longer recorded (its votes,
    // if it ever votes, come from scanning the rows again); neither is any colour seen after
    // the record is full.
    bool& full = scratch.recordFull;
    std::uint32_t lastColour = ColourTable::kFree;  // runs of one colour look it up once
    int lastIndex = -1;
    for (int y = top; y <= bottom; ++y) {
        const std::uint32_t* row = job.screen.row(y);
        const std::uint32_t rowKey = static_cast<std::uint32_t>(y) << 16;  // sorts like (y, x)
        if (scratch.countTable.takeFilterChange())
            kernels::FoldFilter(scratch.countTable.filterWords(), scratch.rowFilter);
        const int hits = kernels::FilterRow(row + clip.x0, clipWidth, scratch.rowFilter,
                                            scratch.rowHits.data(), job.filterLanes);
        for (int i = 0; i < hits; ++i) {
            const int x = clip.x0 + scratch.rowHits[i];
            const std::uint32_t c = row[x] & kRgbMask;
            if (c != lastColour) {
                lastColour = c;
                lastIndex = scratch.countTable.find(c);
            }
            const int colour = lastIndex;
            if (colour < 0) continue;
            std::uint8_t& state = scratch.recordState[colour];
            if (state == detail::kSaturated) continue;
            const std::uint32_t seen = ++scratch.counts[colour];
            if (seen > detail::kMaxColourOccurrences) {
                // Too common to be worth counting on: stop looking it up at all.
                if (state == detail::kRecorded) scratch.recordedChunks[colour] = chunk;
                state = detail::kSaturated;
                const long long seenPixels =
                    scratch.pixelsCounted + static_cast<long long>(y - top) * clipWidth + (x - clip.x0 + 1);
                scratch.counts[colour] = static_cast<std::uint32_t>(
                    std::min<long long>(clip.pixels(), seen * clip.pixels() / seenPixels));
                scratch.countTable.dropFromFilter(c);
                continue;
            }
            if (state == detail::kUnrecorded) continue;
            if (full || (full = scratch.occPos.size() + scratch.recPos.size() >= detail::kMaxOccurrences)) {
                scratch.recordedChunks[colour] = chunk;
                state = detail::kUnrecorded;
                continue;
            }
            scratch.recIndex.push_back(static_cast<std::uint32_t>(colour));
            scratch.recPos.push_back(rowKey | static_cast<std::uint32_t>(x));
        }
    }
    // Group the chunk's recorded positions by colour, keeping scan order.
    const std::size_t colourCount = scratch.counts.size();
    const std::size_t base = scratch.occStart.size();
    scratch.occStart.resize(base + colourCount + 1);
    scratch.occCursor.assign(colourCount, 0);
    for (const std::uint32_t colour : scratch.recIndex) ++scratch.occCursor[colour];
    std::uint32_t at = static_cast<std::uint32_t>(scratch.occPos.size());
    for (std::size_t i = 0; i < colourCount; ++i) {
        scratch.occStart[base + i] = at;
        at += scratch.occCursor[i];
        scratch.occCursor[i] = scratch.occStart[base + i];
    }
    scratch.occStart[base + colourCount] = at;
    scratch.occPos.resize(at);
    for (std::size_t i = 0; i < scratch.recPos.size(); ++i)
        scratch.occPos[scratch.occCursor[scratch.recIndex[i]]++] = scratch.recPos[i];
    scratch.pixelsCounted += static_cast<long long>(bottom - top + 1) * clipWidth;
    ++scratch.chunksCounted;
}

// Counts the chunks up to the one holding screen row y.
void CountThrough(detail::SearchScratch& scratch, const Job& job, int y) {
    const int chunk = std::min(CountChunkOf(scratch, job.clip, y), scratch.chunks - 1);
    while (scratch.chunksCounted <= chunk) CountChunk(scratch, job);
}

class VoteSearch {
public:
    enum class Plan { NoMatch, ScanIsCheaper, Vote, CountAll };

    VoteSearch(detail::SearchScratch& scratch, const Job& job)
        : scratch_(scratch),
          job_(job),
          area_(job.area),
          groups_(job.pic.colourGroups()),
          templateWidth_(job.pic.width()),
          templateHeight_(job.pic.height()) {}

    // The counts must cover the first band's rows (firstBandRow()) at least.
    Plan plan(bool forced, double scanCost);
    // The row farthest in the direction's order that the first band's votes come from.
    int firstBandRow() const;
    // Phase 3; call after plan() said Vote. True with the first match in direction order.
    bool run(int& outX, int& outY);

private:
    void prepareSettlingProbes(std::size_t restFrom);
    void prepareVoteBuffer();
    void gatherBand(int bandTop, int bandBottom);
    void vote(std::size_t voter, int x, int y, int bandTop, int bandBottom);
    void markedRanges(int rowsHere);
    bool settleRow(const std::uint16_t* votes, int y, int first, int last, int& outX, int& outY) const;
    bool settleRowOneByOne(const std::uint16_t* votes, const std::uint32_t* row, int first, int last,
                           int& column) const;
    bool settleRowInBlocks(const std::uint16_t* votes, const std::uint32_t* row, int first, int last,
                           int& column) const;
    // Mismatches the settling probes may still make at column c, or −1 without enough votes.
    int budgetAt(const std::uint16_t* votes, int c) const {
        return votes[c] >= votesNeeded_ ? votes[c] - votesNeeded_ : -1;
    }

    detail::SearchScratch& scratch_;
    const Job& job_;
    const Area& area_;
    const std::vector<ColourGroup>& groups_;
    const int templateWidth_, templateHeight_;
    int votesNeeded_ = 0;
    int paddedWidth_ = 0;  // vote columns: the area's plus the template's width − 1 each side
    int bandRows_ = 0;     // position rows whose votes are counted at once
    int lanes_ = 1;
    kernels::AddVoteRowsFn addVoteRows_ = nullptr;
};

// Position rows whose votes are counted at once.
int BandRows(const Area& area) {
    return std::max(1, std::min(area.height(), detail::kBandPositions / std::max(area.width(), 1)));
}

int VoteSearch::firstBandRow() const {
    const int rows = BandRows(area_);
    return job_.order.rowsDown ? area_.y0 + rows - 1 + templateHeight_ - 1 : area_.y1 - rows + 1;
}

// Phase 2. With the whole region counted, a template that cannot have enough matching pixels anywhere
// is absent, and colours that occur nowhere cover pixels without voting. With part of it
// counted, the voters are the rarest in that part (the cost of their votes extrapolated); when
// they would include a colour not met yet (which might be rare or everywhere further on),
// CountAll asks for the whole region's counts first.
VoteSearch::Plan VoteSearch::plan(bool forced, double scanCost) {
    detail::SearchScratch& s = scratch_;
    const int n = job_.pic.pixelCount();
    const bool whole = s.chunksCounted == s.chunks;
    s.groupCounts.resize(groups_.size());
    s.groupTableIndex.resize(groups_.size());
    long long bound = 0;  // the most pixels that can match anywhere
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        const int at = s.countTable.find(groups_[g].colour);
        s.groupTableIndex[g] = at;
        s.groupCounts[g] = at >= 0 ? s.counts[at] : 0;
        if (!whole && s.groupCounts[g] == 0) return Plan::CountAll;  // it would sort first and vote
        // A saturated colour's count is an estimate: it may cover all of its pixels.
        const bool saturated = at >= 0 && s.recordState[at] == detail::kSaturated;
        bound += saturated ? groups_[g].count : std::min<std::uint32_t>(groups_[g].count, s.groupCounts[g]);
    }
    if (whole && bound < job_.required) return Plan::NoMatch;

    // Rarest on screen first; among equals, the colour with more template pixels.
    s.groupOrder.resize(groups_.size());
    for (std::size_t g = 0; g < groups_.size(); ++g) s.groupOrder[g] = static_cast<int>(g);
    std::sort(s.groupOrder.begin(), s.groupOrder.end(), [&](int a, int b) {
        if (s.groupCounts[a] != s.groupCounts[b]) return s.groupCounts[a] < s.groupCounts[b];
        return groups_[a].count > groups_[b].count;
    });
    // The voters: rarest colours until they cover more pixels than the budget. Colours that
    // occur nowhere cover pixels without costing votes.
    long long covered = 0, cost = 0;
    std::size_t restFrom = s.groupOrder.size();
    s.gatherGroups.clear();
    for (std::size_t i = 0; i < s.groupOrder.size(); ++i) {
        const int g = s.groupOrder[i];
        if (covered > job_.budget && s.groupCounts[g] > 0) {
            restFrom = i;
            break;
        }
        covered += groups_[g].count;
        if (s.groupCounts[g] > 0) {
            s.gatherGroups.push_back(g);
            cost += static_cast<long long>(s.groupCounts[g]) * groups_[g].count;
        }
    }
    votesNeeded_ = job_.required - (n - static_cast<int>(covered));
    if (s.gatherGroups.empty()) return Plan::NoMatch;  // the covering colours occur nowhere
    const double share = static_cast<double>(s.pixelsCounted) / static_cast<double>(job_.clip.pixels());
    if (!forced && static_cast<double>(cost) > scanCost * share) return Plan::ScanIsCheaper;
    prepareSettlingProbes(restFrom);
    return Plan::Vote;
}

// The pixels outside the voting colours, rarest on screen first.
void VoteSearch::prepareSettlingProbes(std::size_t restFrom) {
    detail::SearchScratch& s = scratch_;
    const auto& pixels = job_.pic.groupPixels();
    s.restOffs.clear();
    s.restCols.clear();
    for (std::size_t i = restFrom; i < s.groupOrder.size(); ++i) {
        const ColourGroup& group = groups_[s.groupOrder[i]];
        for (std::uint32_t p = group.first; p < group.first + group.count; ++p) {
            s.restOffs.push_back(pixels[p].dy * job_.screen.stride + pixels[p].dx);
            s.restCols.push_back(group.colour);
        }
    }
}

// Votes go to an array padded left and right, so that an occurrence votes for its template
// pixels without bounds checks: votes for positions left or right of the area land in the
// margins, which are cleared with the rest. Each row of occurrences keeps the x range of those
// that voted. A template row that holds a voting colour densely (at least kDenseRowPixels of
// its pixels per chunk of the row's span) votes as a pattern: the chunks that cover it, added
// whole, with 1 where the row has the colour and 0 elsewhere. A pattern's last chunk may
// reach past the row's span, into the margin or the next row, or (last row of the band) into
// the buffer's spare chunk; it adds 0 there.
void VoteSearch::prepareVoteBuffer() {
    // A chunk added whole costs about what two or three increments do (AVX2 on the EPYC; the
    // text rows of the benchmark's panel hold 5–6 pixels a chunk, and 2, 3 or 4 ran alike there).
    constexpr int kDenseRowPixels = 3;
    detail::SearchScratch& s = scratch_;
    const int w = templateWidth_, h = templateHeight_;
    paddedWidth_ = area_.width() + 2 * (w - 1);
    bandRows_ = BandRows(area_);
    const std::size_t paddedCells = static_cast<std::size_t>(bandRows_) * paddedWidth_ + kernels::kVoteChunk;
    if (s.votes.size() < paddedCells) s.votes.assign(paddedCells, 0);
    const auto markRows = static_cast<std::size_t>(bandRows_ + h);
    for (auto* v : {&s.markMinX, &s.markMaxX, &s.runMin, &s.runMax}) v->resize(markRows);
    s.rowLo.resize(bandRows_);
    s.rowHi.resize(bandRows_);
    const auto& pixels = job_.pic.groupPixels();
    s.voteOffs.clear();
    s.voteRows.clear();
    s.votePatterns.clear();
    s.voterRowStart.resize(s.gatherGroups.size() * static_cast<std::size_t>(h + 1));
    s.patternRowStart.resize(s.voterRowStart.size());
    for (std::size_t voter = 0; voter < s.gatherGroups.size(); ++voter) {
        const ColourGroup& group = groups_[s.gatherGroups[voter]];
        std::uint32_t* rowStart = s.voterRowStart.data() + voter * static_cast<std::size_t>(h + 1);
        std::uint32_t* patternStart = s.patternRowStart.data() + voter * static_cast<std::size_t>(h + 1);
        const std::uint32_t end = group.first + group.count;
        std::uint32_t p = group.first;  // a group's pixels are in row order
        for (int dy = 0; dy < h; ++dy) {
            rowStart[dy] = static_cast<std::uint32_t>(s.voteOffs.size());
            patternStart[dy] = static_cast<std::uint32_t>(s.voteRows.size());
            std::uint32_t q = p;
            int lo = INT_MAX, hi = INT_MIN;
            for (; q < end && pixels[q].dy == dy; ++q) {
                lo = std::min(lo, static_cast<int>(pixels[q].dx));
                hi = std::max(hi, static_cast<int>(pixels[q].dx));
            }
            if (q == p) continue;
            const int chunks = (hi - lo + kernels::kVoteChunk) / kernels::kVoteChunk;
            if (static_cast<int>(q - p) >= kDenseRowPixels * chunks) {
                // Counter j of the pattern is the position hi − j columns left of the occurrence.
                const auto pattern = static_cast<std::uint32_t>(s.votePatterns.size());
                s.votePatterns.resize(
                    s.votePatterns.size() + static_cast<std::size_t>(chunks) * kernels::kVoteChunk, 0);
                for (std::uint32_t i = p; i < q; ++i) s.votePatterns[pattern + (hi - pixels[i].dx)] = 1;
                s.voteRows.push_back({dy * paddedWidth_ + hi, pattern, chunks});
            } else {
                for (std::uint32_t i = p; i < q; ++i)
                    s.voteOffs.push_back(pixels[i].dy * paddedWidth_ + pixels[i].dx);
            }
            p = q;
        }
        rowStart[h] = static_cast<std::uint32_t>(s.voteOffs.size());
        patternStart[h] = static_cast<std::uint32_t>(s.voteRows.size());
    }
    lanes_ = job_.k.exactBudgets && area_.width() >= job_.k.lanes ? job_.k.lanes : 1;
    addVoteRows_ = kernels::AddVoteRowsFor(job_.k.lanes);
}

// An occurrence of the voting group's colour at (x, y) votes for every position in the band
// [bandTop, bandBottom] that would put one of the group's pixels there: the pixels of template
// rows y − bandBottom .. y − bandTop.
void VoteSearch::vote(std::size_t voter, int x, int y, int bandTop, int bandBottom) {
    detail::SearchScratch& s = scratch_;
    const int m = y - bandTop;
    s.markMinX[m] = std::min(s.markMinX[m], x);
    s.markMaxX[m] = std::max(s.markMaxX[m], x);
    // Pixel (dx, dy) votes for position row m − dy, at column x − dx of the padded array.
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(m) * paddedWidth_ + (x - area_.x0 + templateWidth_ - 1);
    const std::size_t base = voter * static_cast<std::size_t>(templateHeight_ + 1);
    const int firstRow = std::max(y - bandBottom, 0), lastRow = std::min(m, templateHeight_ - 1) + 1;
    const std::uint32_t* rowStart = s.voterRowStart.data() + base;
    std::uint16_t* votes = s.votes.data();
    for (std::uint32_t p = rowStart[firstRow]; p < rowStart[lastRow]; ++p) ++votes[at - s.voteOffs[p]];
    const std::uint32_t* patternStart = s.patternRowStart.data() + base;
    if (const std::uint32_t first = patternStart[firstRow], last = patternStart[lastRow]; first < last)
        addVoteRows_(votes + at, s.voteRows.data() + first, static_cast<int>(last - first),
                     s.votePatterns.data());
}

// Votes from the occurrences in screen rows [bandTop, bandBottom + h − 1]: from the recorded
// positions, or by scanning those rows again when there were too many to record.
void VoteSearch::gatherBand(int bandTop, int bandBottom) {
    detail::SearchScratch& s = scratch_;
    const int h = templateHeight_;
    CountThrough(s, job_, job_.order.rowsDown ? bandBottom + h - 1 : bandTop);
    const int chunk0 = CountChunkOf(s, job_.clip, bandTop),
              chunk1 = CountChunkOf(s, job_.clip, bandBottom + h - 1);
    const int firstChunk = std::min(chunk0, chunk1), lastChunk = std::max(chunk0, chunk1);
    const bool recorded = std::all_of(s.gatherGroups.begin(), s.gatherGroups.end(), [&](int g) {
        return s.recordedChunks[s.groupTableIndex[g]] > lastChunk;
    });
    if (recorded) {
        const std::uint32_t lo = static_cast<std::uint32_t>(bandTop) << 16;
        const std::uint32_t hi = static_cast<std::uint32_t>(bandBottom + h) << 16;
        const std::size_t stride = s.counts.size() + 1;
        for (std::size_t voter = 0; voter < s.gatherGroups.size(); ++voter) {
            const auto colour = static_cast<std::size_t>(s.groupTableIndex[s.gatherGroups[voter]]);
            for (int chunk = firstChunk; chunk <= lastChunk; ++chunk) {
                const std::size_t at = static_cast<std::size_t>(chunk) * stride + colour;
                const auto* first = s.occPos.data() + s.occStart[at];
                const auto* last = s.occPos.data() + s.occStart[at + 1];
                first = std::lower_bound(first, last, lo);
                last = std::lower_bound(first, last, hi);
                for (; first != last; ++first)
                    vote(voter, static_cast<int>(*first & 0xFFFF), static_cast<int>(*first >> 16), bandTop,
                         bandBottom);
            }
        }
        return;
    }
    s.gatherTable.reset(s.gatherGroups.size());
    for (int g : s.gatherGroups) s.gatherTable.insert(groups_[g].colour);
    for (int y = bandTop; y <= bandBottom + h - 1; ++y) {
        const std::uint32_t* row = job_.screen.row(y);
        for (int x = job_.clip.x0; x <= job_.clip.x1; ++x) {
            const std::uint32_t c = row[x] & kRgbMask;
            if (!s.gatherTable.mayContain(c)) continue;
            if (const int at = s.gatherTable.find(c); at >= 0)
                vote(static_cast<std::size_t>(at), x, y, bandTop, bandBottom);
        }
    }
}

// Position row r of the band holds the votes of occurrence rows r .. r + h − 1, for positions
// x − w + 1 .. x of their occurrences x: rowLo[r] .. rowHi[r] bounds the positions that may have
// votes (rowLo[r] > rowHi[r] when none do). Minima and maxima over runs of h rows, in linear
// time: within blocks of h rows, a running value from each block's start (runMin) and from its
// end (markMinX itself, in place); a run of h rows spans at most two blocks.
void VoteSearch::markedRanges(int rowsHere) {
    detail::SearchScratch& s = scratch_;
    const int h = templateHeight_, rows = rowsHere + h - 1;
    // Block by block (no division per row: it cost as much as the rest of the bookkeeping).
    for (int start = 0; start < rows; start += h) {
        const int end = std::min(start + h, rows);
        s.runMin[start] = s.markMinX[start];
        s.runMax[start] = s.markMaxX[start];
        for (int m = start + 1; m < end; ++m) {
            s.runMin[m] = std::min(s.runMin[m - 1], s.markMinX[m]);
            s.runMax[m] = std::max(s.runMax[m - 1], s.markMaxX[m]);
        }
        for (int m = end - 2; m >= start; --m) {
            s.markMinX[m] = std::min(s.markMinX[m], s.markMinX[m + 1]);
            s.markMaxX[m] = std::max(s.markMaxX[m], s.markMaxX[m + 1]);
        }
    }
    for (int r = 0; r < rowsHere; ++r) {
        const int lo = std::min(s.markMinX[r], s.runMin[r + h - 1]);
        s.rowLo[r] = lo == INT_MAX ? INT_MAX : lo - (templateWidth_ - 1);
        s.rowHi[r] = std::max(s.markMaxX[r], s.runMax[r + h - 1]);
    }
}

// Settles the candidates of one row of votes (votes[c] for position area.x0 + c, c in
// [first, last]); true with the first match in column order.
bool VoteSearch::settleRow(const std::uint16_t* votes, int y, int first, int last, int& outX,
                           int& outY) const {
    const std::uint32_t* row = job_.screen.row(y) + area_.x0;
    int column = 0;
    const bool found = lanes_ == 1 ? settleRowOneByOne(votes, row, first, last, column)
                                   : settleRowInBlocks(votes, row, first, last, column);
    if (found) {
        outX = area_.x0 + column;
        outY = y;
    }
    return found;
}

bool VoteSearch::settleRowOneByOne(const std::uint16_t* votes, const std::uint32_t* row, int first, int last,
                                   int& column) const {
    const auto& offs = scratch_.restOffs;
    const auto& cols = scratch_.restCols;
    const int n = static_cast<int>(offs.size());
    for (int i = first; i <= last; ++i) {
        const int c = job_.order.colsRight ? i : first + last - i;
        const int allowed = budgetAt(votes, c);
        if (allowed < 0) continue;
        int miss = 0;
        bool ok = true;
        for (int k = 0; k < n && ok; ++k) ok = (row[c + offs[k]] & kRgbMask) == cols[k] || ++miss <= allowed;
        if (ok) {
            column = c;
            return true;
        }
    }
    return false;
}

// The first c in [from, last] with votes[c] >= need (need ≤ 65535), or last + 1; eight columns
// at a time.
int NextCandidate(const std::uint16_t* votes, int from, int last, int need) {
    int c = from;
#if defined(__x86_64__) || defined(__i386__)
    // need − votes saturates to zero exactly where votes ≥ need.
    const __m128i below = _mm_set1_epi16(static_cast<short>(need));
    for (; c + 8 <= last + 1; c += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(votes + c));
        const int m = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(below, v), _mm_setzero_si128()));
        if (m) return c + std::countr_zero(static_cast<unsigned>(m)) / 2;
    }
#endif
    for (; c <= last && votes[c] < need; ++c) {
    }
    return c;
}

// A block of lanes at a time from the next candidate on, each lane with its own budget; lanes
// already settled (or without enough votes) take no part.
bool VoteSearch::settleRowInBlocks(const std::uint16_t* votes, const std::uint32_t* row, int first, int last,
                                   int& column) const {
    const std::int32_t* offs = scratch_.restOffs.data();
    const std::uint32_t* cols = scratch_.restCols.data();
    const int n = static_cast<int>(scratch_.restOffs.size());
    const int lanes = lanes_, width = area_.width();
    std::int32_t budgets[8];
    if (job_.order.colsRight) {
        for (int c = first; c <= last;) {
            if (votes[c] < votesNeeded_) {
                c = NextCandidate(votes, c + 1, last, votesNeeded_);
                continue;
            }
            const int c0 = std::min(c, width - lanes);  // lanes before c are already settled
            for (int l = 0; l < lanes; ++l) budgets[l] = c0 + l < c ? -1 : budgetAt(votes, c0 + l);
            if (const std::uint32_t m = job_.k.exactBudgets(row + c0, offs, cols, n, budgets)) {
                column = c0 + std::countr_zero(m);
                return true;
            }
            c = c0 + lanes;
        }
    } else {
        for (int c = last; c >= first;) {
            if (votes[c] < votesNeeded_) {
                --c;
                continue;
            }
            const int c0 = std::max(c - lanes + 1, 0);  // lanes after c are already settled
            for (int l = 0; l < lanes; ++l) budgets[l] = c0 + l > c ? -1 : budgetAt(votes, c0 + l);
            if (const std::uint32_t m = job_.k.exactBudgets(row + c0, offs, cols, n, budgets)) {
                column = c0 + (31 - std::countl_zero(m));
                return true;
            }
            c = c0 - 1;
        }
    }
    return false;
}

// Phase 3.
bool VoteSearch::run(int& outX, int& outY) {
    detail::SearchScratch& s = scratch_;
    prepareVoteBuffer();
    const int h = templateHeight_, w = templateWidth_;
    const int positionRows = area_.height(), positionColumns = area_.width();
    bool found = false;
    for (int done = 0; done < positionRows && !found; done += bandRows_) {
        const int rowsHere = std::min(bandRows_, positionRows - done);
        const int bandTop = job_.order.rowsDown ? area_.y0 + done : area_.y1 - done - rowsHere + 1;
        const int occurrenceRows = rowsHere + h - 1;
        std::fill(s.markMinX.begin(), s.markMinX.begin() + occurrenceRows, INT_MAX);
        std::fill(s.markMaxX.begin(), s.markMaxX.begin() + occurrenceRows, INT_MIN);
        gatherBand(bandTop, bandTop + rowsHere - 1);
        markedRanges(rowsHere);

        for (int i = 0; i < rowsHere && !found; ++i) {  // settle, rows in direction order
            const int r = job_.order.rowsDown ? i : rowsHere - 1 - i;
            if (s.rowLo[r] > s.rowHi[r]) continue;
            const int first = std::max(s.rowLo[r] - area_.x0, 0);
            const int last = std::min(s.rowHi[r] - area_.x0, positionColumns - 1);
            const std::uint16_t* votes = s.votes.data() + static_cast<std::size_t>(r) * paddedWidth_ + (w - 1);
            if (first <= last && settleRow(votes, bandTop + r, first, last, outX, outY)) found = true;
        }
        for (int r = 0; r < rowsHere; ++r)  // clear the votes
            if (s.rowLo[r] <= s.rowHi[r]) {
                const int p0 = s.rowLo[r] - (area_.x0 - (w - 1)), p1 = s.rowHi[r] - (area_.x0 - (w - 1));
                std::memset(s.votes.data() + static_cast<std::size_t>(r) * paddedWidth_ + p0, 0,
                            sizeof(std::uint16_t) * static_cast<std::size_t>(p1 - p0 + 1));
            }
    }
    return found;
}

// Returns false when a scan is cheaper (unless forced); otherwise `found` is the answer.
bool ColourIndexFind(detail::SearchScratch& scratch, const Job& job, std::span<const Picture* const> list,
                     std::size_t index, bool forced, double scanCost, int& outX, int& outY, bool& found) {
    found = false;
    if (!scratch.countsValid) BeginCount(scratch, job, list, index);
    VoteSearch search(scratch, job);
    CountThrough(scratch, job, search.firstBandRow());
    VoteSearch::Plan plan = search.plan(forced, scanCost);
    if (plan == VoteSearch::Plan::CountAll) {
        CountThrough(scratch, job, job.order.rowsDown ? job.clip.y1 : job.clip.y0);
        plan = search.plan(forced, scanCost);
    }
    switch (plan) {
        case VoteSearch::Plan::NoMatch:
            return true;
        case VoteSearch::Plan::ScanIsCheaper:
        case VoteSearch::Plan::CountAll:  // not after the whole region is counted
            return false;
        case VoteSearch::Plan::Vote:
            found = search.run(outX, outY);
            return true;
    }
    return true;
}

// Areas with fewer positions are scanned in the template's own probe order.
constexpr long long kReorderPositions = 4096;

void BuildColourHistogram(detail::SearchScratch& s, const Image& screen, const Clip& clip) {
    std::uint32_t bins[8][8][8] = {};
    for (int y = clip.y0; y <= clip.y1; y += 4) {  // every fourth row, every third pixel
        const std::uint32_t* row = screen.row(y);
        for (int x = clip.x0 + (y / 4) % 3; x <= clip.x1; x += 3) {
            const std::uint32_t c = row[x];
            ++bins[(c >> 21) & 7][(c >> 13) & 7][(c >> 5) & 7];
        }
    }
    for (int r = 0; r <= 8; ++r)
        for (int g = 0; g <= 8; ++g)
            for (int b = 0; b <= 8; ++b) {
                if (!r || !g || !b) {
                    s.histogram[r][g][b] = 0;
                    continue;
                }
                s.histogram[r][g][b] = bins[r - 1][g - 1][b - 1] + s.histogram[r - 1][g][b] +
                                       s.histogram[r][g - 1][b] + s.histogram[r][g][b - 1] -
                                       s.histogram[r - 1][g - 1][b] - s.histogram[r - 1][g][b - 1] -
                                       s.histogram[r][g - 1][b - 1] + s.histogram[r - 1][g - 1][b - 1];
            }
    s.histogramValid = true;
}

// How many sampled region pixels lie in the bins that overlap the tolerance box of `c`.
std::uint32_t BoxShare(const detail::SearchScratch& s, std::uint32_t c, ColorTolerance d) {
    auto range = [](int v, int dv, int& lo, int& hi) {
        lo = std::max(v - dv, 0) >> 5;
        hi = (std::min(v + dv, 255) >> 5) + 1;
    };
    int r0, r1, g0, g1, b0, b1;
    range(static_cast<int>((c >> 16) & 255), d.r, r0, r1);
    range(static_cast<int>((c >> 8) & 255), d.g, g0, g1);
    range(static_cast<int>(c & 255), d.b, b0, b1);
    const auto& h = s.histogram;
    return h[r1][g1][b1] - h[r0][g1][b1] - h[r1][g0][b1] - h[r1][g1][b0] + h[r0][g0][b1] + h[r0][g1][b0] +
           h[r1][g0][b0] - h[r0][g0][b0];
}

// The scan's probes (offsets for the frame's stride, colours): in the template's own order, or
// rarest in the region first.
void PrepareProbes(detail::SearchScratch& s, const Image& screen, const Clip& clip, const Picture& pic,
                   ColorTolerance delta, bool rarestFirst) {
    const int n = pic.pixelCount();
    const auto& probes = pic.probes();
    s.offs.resize(n);
    s.cols.resize(n);
    if (!rarestFirst) {
        for (int i = 0; i < n; ++i) {
            s.offs[i] = probes[i].dy * screen.stride + probes[i].dx;
            s.cols[i] = probes[i].colour;
        }
        return;
    }
    if (!s.histogramValid) BuildColourHistogram(s, screen, clip);
    s.probeRank.resize(n);
    for (int i = 0; i < n; ++i)
        s.probeRank[i] = {BoxShare(s, probes[i].colour, delta), static_cast<std::uint32_t>(i)};
    std::sort(s.probeRank.begin(), s.probeRank.end());
    for (int i = 0; i < n; ++i) {
        const auto& p = probes[s.probeRank[i].second];
        s.offs[i] = p.dy * screen.stride + p.dx;
        s.cols[i] = p.colour;
    }
}

}  // namespace

std::optional<SearchHit> PictureSearch::find(const Image& screen, SearchRect rect,
                                             std::span<const Picture* const> list, ColorTolerance delta,
                                             double sim, int dir) {
    if (dir < 0 || dir > 3) dir = 0;
    detail::SearchScratch& s = *s_;
    s.countsValid = false;
    s.histogramValid = false;
    const Clip clip = ClipRect(screen, rect);
    if (clip.empty() || screen.empty()) return std::nullopt;
    const auto& k = lanes_ == 0 ? kernels::Best() : kernels::WithLanes(lanes_);
    const std::uint32_t deltaWord = static_cast<std::uint32_t>(Rgb(delta.r, delta.g, delta.b));

    for (std::size_t index = 0; index < list.size(); ++index) {
        const Picture* pic = list[index];
        Area area;  // a template larger than the region is skipped before its tables are built
        if (!pic || !PositionArea(clip, pic->width(), pic->height(), area) || pic->pixelCount() == 0)
            continue;
        const int n = pic->pixelCount();
        const int required = RequiredMatches(sim, n);
        if (required > n) continue;
        Job job{screen, clip, area, *pic, required, n - required, delta, deltaWord, Order(dir), k, lanes_};

        int x = 0, y = 0;
        bool found = false;
        bool decided = false;
        if (delta.exact() && required > 0 && method_ != SearchMethod::Scan && n <= 65535) {
            const double scanCost = static_cast<double>(area.count()) * std::min(n, job.budget + 1) / k.lanes;
            if (method_ == SearchMethod::ColourIndex || scanCost > static_cast<double>(clip.pixels())) {
                decided = ColourIndexFind(s, job, list, index, method_ == SearchMethod::ColourIndex, scanCost,
                                          x, y, found);
            }
        }
        if (!decided) {
            // Over larger areas, probe first the pixels whose tolerance box (or, for exact
            // colours, whose colour) holds the fewest of the region's colours, so that
            // positions run out of budget sooner, and pre-check eight rows at a time.
            const bool large = area.count() >= kReorderPositions && job.budget > 0;
            PrepareProbes(s, screen, clip, *pic, delta, large);
            const bool pairs =
                large && k.tolerantPairs && k.runMinMax && area.height() >= 2 && area.width() >= k.lanes;
            found = pairs ? PairScan(s, job, s.offs.data(), s.cols.data(), x, y)
                          : Scan(job, s.offs.data(), s.cols.data(), x, y);
        }
        if (found) {
            releaseLargeBuffers();
            return SearchHit{static_cast<int>(index), x, y};
        }
    }
    releaseLargeBuffers();
    return std::nullopt;
}

const char* SearchKernelsName() { return kernels::BestName(); }

void PictureSearch::releaseLargeBuffers() {
    detail::SearchScratch& s = *s_;
    if (s.recPos.capacity() > detail::kKeptOccurrences || s.occPos.capacity() > detail::kKeptOccurrences) {
        std::vector<std::uint32_t>().swap(s.recIndex);
        std::vector<std::uint32_t>().swap(s.recPos);
        std::vector<std::uint32_t>().swap(s.occPos);
    }
}

}  // namespace orlo
