#pragma once
// Template search over a captured frame, as FindPicE answers it:
//  - region: pixels x1 ≤ x ≤ x2, y1 ≤ y ≤ y2, clipped to the frame; a match lies wholly inside;
//  - tolerance: a pixel matches when each channel differs by at most the DeltaColor's;
//  - similarity: a position matches when at least ceil(sim × N) of the template's N
//    pixels (transparent ones excluded) match;
//  - direction 0..3 fixes the scan order; the first matching position in it is reported;
//  - a list is tried entry by entry; the first entry that matches anywhere wins.
// Every answer is exact: the fast paths only skip positions that provably cannot match.

#include "orlo/image/image.h"
#include "orlo/vision/picture.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orlo {

namespace detail {
struct SearchScratch;
}

struct SearchRect {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // inclusive corners, as passed by callers
};

struct ColorTolerance {
    std::uint8_t r = 0, g = 0, b = 0;
    bool exact() const { return r == 0 && g == 0 && b == 0; }
};

// "rrggbb" (six hexadecimal digits, either case); nullopt for anything else.
std::optional<ColorTolerance> ParseDeltaColor(std::string_view text);

// Minimum number of matching pixels for similarity `sim` over `n` pixels: 0 when sim ≤ 0,
// n + 1 (never) when sim > 1 or is not a number.
int RequiredMatches(double sim, int n);

struct SearchHit {
    int index = 0;
    int x = 0;
    int y = 0;
};

// How a search skips positions; Auto picks per template. The others exist so tests can
// hold both paths to the same cases and benchmarks can compare them.
enum class SearchMethod { Auto, Scan, ColourIndex };

// Per-caller scratch space: reuse one PictureSearch per automation instance so a search
// allocates nothing once warm. Not thread-safe; the Pictures it reads are.
class PictureSearch {
public:
    PictureSearch();
    ~PictureSearch();
    PictureSearch(const PictureSearch&) = delete;
    PictureSearch& operator=(const PictureSearch&) = delete;

    // Null entries (empty names, missing files) match nothing.
    std::optional<SearchHit> find(const Image& screen, SearchRect rect, std::span<const Picture* const> list,
                                  ColorTolerance delta, double sim, int dir);

    void setMethod(SearchMethod method) { method_ = method; }
    // Width of the position-checking kernel: 0 = widest available (default), 1 scalar,
    // 4 SSE2, 8 AVX2 when the CPU has it; the exact search's colour-filter pass follows it
    // (scalar below 8, AVX2 at 8, AVX-512 at 16 or 0 when the CPU has it). For tests and
    // benchmarks.
    void setLanes(int lanes) { lanes_ = lanes; }

private:
    void releaseLargeBuffers();

    std::unique_ptr<detail::SearchScratch> s_;
    SearchMethod method_ = SearchMethod::Auto;
    int lanes_ = 0;
};

// The instruction sets the search runs with on this CPU ("AVX2", ...), for benchmarks' reports.
const char* SearchKernelsName();

}  // namespace orlo
