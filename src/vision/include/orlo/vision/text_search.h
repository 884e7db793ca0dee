#pragma once
// Text search over a captured frame with a glyph dictionary (FindStrE).
//
// Colours: "rrggbb-rrggbb" (colour, allowed deviation per channel) joined by "|"; a pixel is
// foreground when it lies within any of them. The region is binarized into a mask.
// Text: "|"-joined elements, tried in order; the first one found anywhere wins. An element
// is looked up as an entry name; when there is none, as a left-to-right run of
// single-character entries. An entry matches at a position when at least ceil(sim × W × H)
// of its cells agree with the mask (foreground and background alike). Positions are tried
// rows top to bottom, each left to right; several entries of one name are variants.
// In a run, each next character starts 1 column before to max(2, H/2) columns after the
// previous one's right edge, and lies within the run's line band: centred on the first
// character, H tall, widened by max(2, H/4) above and below (H: the tallest glyph of the run).
// The reported position is the top-left corner of the (first) glyph.

#include "orlo/image/image.h"
#include "orlo/vision/dictionary.h"
#include "orlo/vision/picture_search.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace orlo {

struct TextColour {
    std::uint32_t colour = 0;     // 0x00RRGGBB
    std::uint32_t deviation = 0;  // 0x00RRGGBB, per channel
};

// nullopt when any part is not "rrggbb-rrggbb" or the list is empty.
std::optional<std::vector<TextColour>> ParseTextColours(std::string_view text);

// One bit a pixel, rows of `words` 64-bit words (two spare zero words at the end of each).
struct BitMask {
    int width = 0;
    int height = 0;
    int words = 0;
    std::vector<std::uint64_t> bits;

    const std::uint64_t* row(int y) const { return bits.data() + static_cast<std::size_t>(y) * words; }
    bool at(int x, int y) const { return (row(y)[x >> 6] >> (x & 63)) & 1; }
};

// Foreground mask of the w × h pixels at (x0, y0) of `screen` (the caller clips).
void Binarize(const Image& screen, int x0, int y0, int w, int h, std::span<const TextColour> colours,
              BitMask& out);

// The region's foreground cropped to its bounding box, as a glyph named `name`; nullopt
// when the region has no foreground. The glyph may exceed kMaxGlyphSide: callers check.
std::optional<Glyph> GlyphFromRegion(const Image& screen, SearchRect rect,
                                     std::span<const TextColour> colours, std::string name);

// Per-caller scratch (mask and row buffers). Not thread-safe.
class TextSearch {
public:
    std::optional<SearchHit> find(const Image& screen, SearchRect rect, std::string_view text,
                                  std::span<const TextColour> colours, double sim, const Dictionary& dict);

private:
    // The characters of one element of the text, each with its variants.
    using GlyphRun = std::vector<const std::vector<const Glyph*>*>;
    // A match of a run's first character in a mask row: where, and which variant.
    struct FirstHit {
        int x;
        int variant;
        auto operator<=>(const FirstHit&) const = default;
    };

    static GlyphRun lookUpRun(std::string_view element, const Dictionary& dict);
    // The first position of the mask, rows top to bottom, where the run matches.
    bool findRun(const GlyphRun& chars, double sim, int& outX, int& outY);
    void firstHitsInRow(const std::vector<const Glyph*>& variants, int y);
    bool extendsRun(const GlyphRun& chars, const Glyph& g, int x, int y, double sim, int tallest) const;
    const std::uint64_t* orRows(int height);

    BitMask mask_;
    std::vector<std::pair<int, std::vector<std::uint64_t>>> orCache_;  // by glyph height; reused
    std::size_t orUsed_ = 0;
    std::vector<std::uint64_t> orCur_, orNext_;
    std::vector<FirstHit> hits_;
    std::vector<int> firstBudgets_;
};

}  // namespace orlo
