#include "orlo/vision/picture_search.h"

#include "vision/vision_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

namespace orlo {
namespace {

using test::Crop;
using test::NoiseImage;
using test::Paste;

// Every way the search can run: the scan at each kernel width and the colour index with its
// colour-filter pass at each width (16: AVX-512 where the CPU has it, else the widest it has).
struct Variant {
    const char* name;
    SearchMethod method;
    int lanes;
};
const Variant kVariants[] = {
    {"auto", SearchMethod::Auto, 0},
    {"scan-scalar", SearchMethod::Scan, 1},
    {"scan-sse2", SearchMethod::Scan, 4},
    {"scan-avx2", SearchMethod::Scan, 8},
    {"colour-index", SearchMethod::ColourIndex, 0},
    {"colour-index-scalar", SearchMethod::ColourIndex, 1},
    {"colour-index-avx2", SearchMethod::ColourIndex, 8},
    {"colour-index-avx512", SearchMethod::ColourIndex, 16},
};

class Search {
public:
    explicit Search(const Variant& v) {
        search_.setMethod(v.method);
        search_.setLanes(v.lanes);
    }
    std::optional<SearchHit> run(const Image& screen, SearchRect r,
                                 const std::vector<const Image*>& templates, const char* delta, double sim,
                                 int dir) {
        pictures_.clear();
        std::vector<const Picture*> list;
        for (const Image* t : templates) {
            if (!t) {
                list.push_back(nullptr);
                continue;
            }
            pictures_.push_back(std::make_unique<Picture>(*t));
            list.push_back(pictures_.back().get());
        }
        return search_.find(screen, r, list, *ParseDeltaColor(delta), sim, dir);
    }

private:
    PictureSearch search_;
    std::vector<std::unique_ptr<Picture>> pictures_;
};

// The definition, written out plainly, to hold the fast paths to.
std::optional<SearchHit> Reference(const Image& screen, SearchRect r,
                                   const std::vector<const Image*>& templates, ColorTolerance d, double sim,
                                   int dir) {
    const int cx0 = std::max(r.x1, 0), cy0 = std::max(r.y1, 0);
    const int cx1 = std::min(r.x2, screen.width - 1), cy1 = std::min(r.y2, screen.height - 1);
    for (std::size_t i = 0; i < templates.size(); ++i) {
        const Image* t = templates[i];
        if (!t) continue;
        const std::uint32_t c = t->at(0, 0);
        bool transparent = t->at(t->width - 1, 0) == c && t->at(0, t->height - 1) == c &&
                           t->at(t->width - 1, t->height - 1) == c;
        int n = 0;
        for (auto px : t->pixels) n += !(transparent && px == c);
        if (n == 0) {
            transparent = false;
            n = t->width * t->height;
        }
        int required = 0;
        while (required < n && required < sim * n - 1e-7) ++required;
        if (sim * n - 1e-7 > n) continue;
        const int px0 = cx0, px1 = cx1 - t->width + 1, py0 = cy0, py1 = cy1 - t->height + 1;
        for (int a = 0; a <= py1 - py0; ++a)
            for (int b = 0; b <= px1 - px0; ++b) {
                const int y = (dir == 0 || dir == 2) ? py0 + a : py1 - a;
                const int x = (dir == 0 || dir == 1) ? px0 + b : px1 - b;
                int matches = 0, misses = 0;
                for (int ty = 0; ty < t->height && misses <= n - required; ++ty)
                    for (int tx = 0; tx < t->width; ++tx) {
                        const std::uint32_t tp = t->at(tx, ty), sp = screen.at(x + tx, y + ty);
                        if (transparent && tp == c) continue;
                        const bool match = std::abs(int(tp >> 16 & 255) - int(sp >> 16 & 255)) <= d.r &&
                                           std::abs(int(tp >> 8 & 255) - int(sp >> 8 & 255)) <= d.g &&
                                           std::abs(int(tp & 255) - int(sp & 255)) <= d.b;
                        matches += match;
                        misses += !match;
                    }
                if (matches >= required) return SearchHit{static_cast<int>(i), x, y};
            }
    }
    return std::nullopt;
}

std::string Show(const std::optional<SearchHit>& h) {
    return h ? std::to_string(h->index) + "|" + std::to_string(h->x) + "|" + std::to_string(h->y)
             : "-1|-1|-1";
}

class PictureSearchTest : public ::testing::TestWithParam<Variant> {};

TEST(PictureSearchParse, DeltaColorAndRequiredMatches) {
    EXPECT_EQ(ParseDeltaColor("505050")->r, 0x50);
    EXPECT_EQ(ParseDeltaColor("0a0B0c")->b, 0x0C);
    for (const char* bad : {"", "50505", "5050500", "50505g", "-50505"})
        EXPECT_FALSE(ParseDeltaColor(bad)) << bad;

    struct Case {
        double sim;
        int n, required;
    };
    const Case cases[] = {{0.9, 10, 9},  {0.9, 11, 10}, {0.8, 5, 4},     {0.3, 10, 3},
                          {0.31, 10, 4}, {1.0, 7, 7},   {0.0, 7, 0},     {-1, 7, 0},
                          {1.01, 7, 8},  {NAN, 7, 8},   {0.95, 900, 855}};
    for (const auto& c : cases) EXPECT_EQ(RequiredMatches(c.sim, c.n), c.required) << c.sim << " of " << c.n;
}

TEST_P(PictureSearchTest, ColourTolerancePerChannel) {
    Image screen(20, 10, Rgb(10, 10, 10));
    Image tpl(3, 2, Rgb(100, 150, 200));
    tpl.at(1, 1) = Rgb(50, 60, 70);
    tpl.at(2, 1) = Rgb(90, 140, 190);  // corners differ: all six pixels count
    Image placed = tpl;
    for (auto& px : placed.pixels) px = Rgb((px >> 16 & 255) + 5, (px >> 8 & 255) - 6, (px & 255) + 7);
    Paste(screen, placed, 4, 3);
    struct Case {
        const char* delta;
        bool found;
    };
    // Shifts are +5 red, −6 green, +7 blue: each channel has to allow its own.
    const Case cases[] = {{"000000", false}, {"050607", true},  {"040607", false},
                          {"050507", false}, {"050606", false}, {"ffffff", true}};
    for (const auto& c : cases) {
        Search s(GetParam());
        const auto hit = s.run(screen, {0, 0, 19, 9}, {&tpl}, c.delta, 1.0, 0);
        EXPECT_EQ(hit.has_value(), c.found) << c.delta;
        if (hit && std::string(c.delta) != "ffffff") {
            EXPECT_EQ(Show(hit), "0|4|3") << c.delta;
        }
    }
}

TEST_P(PictureSearchTest, TransparentCornerColour) {
    Image screen = NoiseImage(30, 20, 5);
    Image tpl(5, 4, Rgb(255, 0, 255));  // magenta background with an inner shape
    for (int x = 1; x < 4; ++x) tpl.at(x, 1) = Rgb(1, 2, 3);
    tpl.at(2, 2) = Rgb(4, 5, 6);
    for (int x = 1; x < 4; ++x) screen.at(10 + x, 7 + 1) = Rgb(1, 2, 3);
    screen.at(12, 9) = Rgb(4, 5, 6);
    Search s(GetParam());
    // Only the four shape pixels take part; the noise around them does not matter.
    EXPECT_EQ(Show(s.run(screen, {0, 0, 29, 19}, {&tpl}, "000000", 1.0, 0)), "0|10|7");

    // Four equal corners but one other pixel of that colour inside: it is ignored too.
    Image holed = tpl;
    holed.at(2, 1) = Rgb(255, 0, 255);
    EXPECT_EQ(Show(s.run(screen, {0, 0, 29, 19}, {&holed}, "000000", 1.0, 0)), "0|10|7");

    // Corners that differ: every pixel counts, so the noise makes it fail.
    Image opaque = tpl;
    opaque.at(4, 3) = Rgb(0, 0, 0);
    EXPECT_EQ(Show(s.run(screen, {0, 0, 29, 19}, {&opaque}, "000000", 1.0, 0)), "-1|-1|-1");

    // A single-colour template has nothing but corner colour: all its pixels count.
    Image flat(3, 3, Rgb(7, 7, 7));
    Image flatScreen(10, 10, Rgb(0, 0, 0));
    EXPECT_EQ(Show(s.run(flatScreen, {0, 0, 9, 9}, {&flat}, "000000", 0.9, 0)), "-1|-1|-1");
    Paste(flatScreen, flat, 6, 2);
    EXPECT_EQ(Show(s.run(flatScreen, {0, 0, 9, 9}, {&flat}, "000000", 0.9, 0)), "0|6|2");
}

TEST_P(PictureSearchTest, SimilarityCountsMatchingPixels) {
    // A 5 × 2 template (10 pixels, corners differ) placed with k pixels changed.
    const Image tpl = NoiseImage(5, 2, 9);
    struct Case {
        int changed;
        double sim;
        bool found;
    };
    const Case cases[] = {{0, 1.0, true}, {1, 1.0, false}, {1, 0.9, true},  {2, 0.9, false}, {2, 0.8, true},
                          {7, 0.3, true}, {8, 0.3, false}, {10, 0.0, true}, {0, 1.5, false}};
    for (const auto& c : cases) {
        Image screen(12, 6, Rgb(0, 0, 0));
        Image placed = tpl;
        for (int i = 0; i < c.changed; ++i) placed.pixels[i] ^= 0x00808080u;
        Paste(screen, placed, 5, 3);
        Search s(GetParam());
        const auto hit = s.run(screen, {5, 3, 9, 4}, {&tpl}, "000000", c.sim, 0);
        EXPECT_EQ(hit.has_value(), c.found) << c.changed << " changed at sim " << c.sim;
    }
}

TEST_P(PictureSearchTest, DirectionPicksTheFirstPositionInItsOrder) {
    Image screen = NoiseImage(40, 30, 21);
    const Image tpl = NoiseImage(4, 3, 22);
    // Copies at the four corners of a box, plus one more on the top row.
    for (auto [x, y] : {std::pair{3, 2}, {30, 2}, {3, 25}, {30, 25}, {17, 2}}) Paste(screen, tpl, x, y);
    const char* expected[] = {"0|3|2", "0|3|25", "0|30|2", "0|30|25"};
    for (int dir = 0; dir < 4; ++dir) {
        Search s(GetParam());
        EXPECT_EQ(Show(s.run(screen, {0, 0, 39, 29}, {&tpl}, "000000", 1.0, dir)), expected[dir])
            << "dir " << dir;
    }
    Search s(GetParam());
    EXPECT_EQ(Show(s.run(screen, {0, 0, 39, 29}, {&tpl}, "000000", 1.0, 7)), "0|3|2")
        << "unknown dir scans as 0";
}

TEST_P(PictureSearchTest, ListOrderAndEmptyEntries) {
    Image screen = NoiseImage(40, 30, 31);
    const Image a = NoiseImage(3, 3, 32), b = NoiseImage(3, 3, 33), absent = NoiseImage(3, 3, 34);
    Paste(screen, a, 30, 20);
    Paste(screen, b, 2, 2);
    Search s(GetParam());
    const SearchRect all{0, 0, 39, 29};
    // The first entry found anywhere wins, even when a later one lies earlier on screen.
    EXPECT_EQ(Show(s.run(screen, all, {&a, &b}, "000000", 1.0, 0)), "0|30|20");
    EXPECT_EQ(Show(s.run(screen, all, {&b, &a}, "000000", 1.0, 0)), "0|2|2");
    // Empty or missing entries (null) keep their index.
    EXPECT_EQ(Show(s.run(screen, all, {nullptr, &absent, nullptr, &b}, "000000", 1.0, 0)), "3|2|2");
    EXPECT_EQ(Show(s.run(screen, all, {nullptr, &absent}, "000000", 1.0, 0)), "-1|-1|-1");
    EXPECT_EQ(Show(s.run(screen, all, {}, "000000", 1.0, 0)), "-1|-1|-1");
}

// A template wider or taller than the region (a huge one, say) is never prepared: neither
// its own search nor a colour count for the entries before it builds its tables, so it
// costs nothing however large it is. The later entries are still found.
TEST_P(PictureSearchTest, TemplatesLargerThanTheRegionAreSkippedUnprepared) {
    Image screen = NoiseImage(64, 48, 51, 12);  // a small palette: the big templates' colours occur
    const Image small = Crop(screen, 20, 30, 6, 5);
    const Image absent = NoiseImage(6, 5, 52, 12);
    struct Case {
        const char* what;
        SearchRect region;
        std::vector<Image> list;  // searched in this order
        int bigEntry;             // the entry that must stay unprepared
        const char* delta;
        const char* expected;
    };
    const Case cases[] = {
        {"one-colour template larger than the screen, first", {0, 0, 63, 47},
         {Image(400, 300, Rgb(10, 20, 30)), small}, 0, "000000", "1|20|30"},
        {"the same, tolerant", {0, 0, 63, 47}, {Image(400, 300, Rgb(10, 20, 30)), small}, 0, "505050",
         "1|20|30"},
        {"after an absent entry, before the match", {0, 0, 63, 47},
         {absent, NoiseImage(65, 10, 53, 12), small}, 1, "000000", "2|20|30"},
        {"wider than the region, not the screen", {10, 20, 40, 47},
         {Crop(screen, 0, 0, 40, 10), small}, 0, "000000", "1|20|30"},
        {"taller than the region, not the screen", {0, 25, 63, 40},
         {absent, Crop(screen, 0, 0, 8, 20), small}, 1, "000000", "2|20|30"},
        {"nothing else in the list", {0, 0, 63, 47}, {Image(64, 49, Rgb(1, 2, 3))}, 0, "000000",
         "-1|-1|-1"},
    };
    for (const auto& c : cases) {
        std::vector<std::unique_ptr<Picture>> pictures;
        std::vector<const Picture*> list;
        for (const Image& image : c.list) {
            pictures.push_back(std::make_unique<Picture>(image));
            list.push_back(pictures.back().get());
        }
        PictureSearch search;
        search.setMethod(GetParam().method);
        search.setLanes(GetParam().lanes);
        const auto hit = search.find(screen, c.region, list, *ParseDeltaColor(c.delta), 0.9, 0);
        EXPECT_EQ(Show(hit), c.expected) << c.what;
        EXPECT_FALSE(pictures[c.bigEntry]->prepared()) << c.what;
    }
}

TEST_P(PictureSearchTest, RegionsClipToTheImage) {
    Image screen = NoiseImage(30, 20, 41);
    const Image tpl = NoiseImage(4, 3, 42);
    Paste(screen, tpl, 0, 0);
    Paste(screen, tpl, 26, 17);  // touching the bottom-right edge
    struct Case {
        SearchRect r;
        int dir;
        const char* expected;
    };
    const Case cases[] = {
        {{-50, -50, 1000, 1000}, 0, "0|0|0"},  // crossing every edge
        {{-5, -5, 3, 2}, 0, "0|0|0"},          // exactly the match, from negative starts
        {{-5, -5, 2, 2}, 0, "-1|-1|-1"},       // one column short: the match is cut
        {{1, 0, 29, 19}, 0, "0|26|17"},       {{10, 10, 100, 100}, 3, "0|26|17"},
        {{10, 10, 9, 20}, 0, "-1|-1|-1"},                                     // empty: x1 > x2
        {{0, 5, 29, 4}, 0, "-1|-1|-1"},                                       // empty: y1 > y2
        {{40, 0, 60, 19}, 0, "-1|-1|-1"},                                     // entirely outside
        {{-9, -9, -1, -1}, 0, "-1|-1|-1"},    {{5, 5, 7, 7}, 0, "-1|-1|-1"},  // smaller than the template
    };
    for (const auto& c : cases) {
        Search s(GetParam());
        EXPECT_EQ(Show(s.run(screen, c.r, {&tpl}, "000000", 1.0, c.dir)), c.expected)
            << c.r.x1 << "," << c.r.y1 << "-" << c.r.x2 << "," << c.r.y2;
    }
    Search s(GetParam());
    EXPECT_EQ(Show(s.run(Image(), {0, 0, 10, 10}, {&tpl}, "000000", 1.0, 0)), "-1|-1|-1") << "empty frame";
}

// Random screens and templates with repeated colours and partial copies, held to the
// plain definition: every path must give exactly the reference's answer.
TEST_P(PictureSearchTest, AgreesWithTheDefinitionOnRandomCases) {
    std::mt19937 rng(1234);
    const char* deltas[] = {"000000", "000000", "101010", "502030"};
    const double sims[] = {1.0, 0.9, 0.8, 0.5, 0.3};
    Search s(GetParam());  // one searcher throughout: nothing may carry over between searches
    for (int round = 0; round < 300; ++round) {
        const int palette = static_cast<int>(rng() % 6);  // 0 = all colours, else a few
        const int w = 8 + static_cast<int>(rng() % 40), h = 6 + static_cast<int>(rng() % 30);
        Image screen = NoiseImage(w, h, rng(), palette ? palette * 2 : 0);
        std::vector<Image> templates;
        for (int t = 0; t < 3; ++t) {
            const int tw = 1 + static_cast<int>(rng() % 6), th = 1 + static_cast<int>(rng() % 5);
            const int sx = static_cast<int>(rng() % (w - tw + 1)),
                      sy = static_cast<int>(rng() % (h - th + 1));
            Image tpl = Crop(screen, sx, sy, tw, th);
            for (int k = static_cast<int>(rng() % 4); k > 0; --k)  // disturb a few pixels
                tpl.pixels[rng() % tpl.pixels.size()] ^= 0x00302010u * (rng() % 3);
            if (rng() % 4 == 0) {  // transparent corners
                const std::uint32_t c = tpl.at(0, 0);
                tpl.at(tw - 1, 0) = tpl.at(0, th - 1) = tpl.at(tw - 1, th - 1) = c;
            }
            templates.push_back(std::move(tpl));
        }
        std::vector<const Image*> list{&templates[0], nullptr, &templates[1], &templates[2]};
        const SearchRect r{static_cast<int>(rng() % 8) - 3, static_cast<int>(rng() % 8) - 3,
                           w - 4 + static_cast<int>(rng() % 8), h - 4 + static_cast<int>(rng() % 8)};
        const char* delta = deltas[rng() % 4];
        const double sim = sims[rng() % 5];
        const int dir = static_cast<int>(rng() % 4);
        ASSERT_EQ(Show(s.run(screen, r, list, delta, sim, dir)),
                  Show(Reference(screen, r, list, *ParseDeltaColor(delta), sim, dir)))
            << "round " << round << " delta " << delta << " sim " << sim << " dir " << dir;
    }
}

// Larger frames reach the colour index's vote bands and the wide kernels' full blocks.
TEST_P(PictureSearchTest, AgreesWithTheDefinitionOnLargerFrames) {
    std::mt19937 rng(99);
    Search s(GetParam());
    for (int round = 0; round < 8; ++round) {
        Image screen = NoiseImage(240, 160, rng(), round % 2 ? 24 : 0);
        const int tw = 6 + static_cast<int>(rng() % 20), th = 5 + static_cast<int>(rng() % 12);
        Image tpl =
            Crop(screen, static_cast<int>(rng() % (240 - tw)), static_cast<int>(rng() % (160 - th)), tw, th);
        for (int k = 0; k < tw * th / 5; ++k) tpl.pixels[rng() % tpl.pixels.size()] = rng() & 0xFFFFFF;
        const Image other = NoiseImage(tw, th, rng(), 24);
        std::vector<const Image*> list{&other, &tpl};
        const double sim = round % 3 == 0 ? 0.3 : 0.75;
        const int dir = round % 4;
        // Tolerant rounds take the reordered probes of large areas.
        const char* delta = round % 4 == 1 ? "303030" : "000000";
        ASSERT_EQ(Show(s.run(screen, {0, 0, 239, 159}, list, delta, sim, dir)),
                  Show(Reference(screen, {0, 0, 239, 159}, list, *ParseDeltaColor(delta), sim, dir)))
            << "round " << round;
    }
}

// Tolerant searches over areas large enough for the two-row pre-check: odd heights, widths
// that leave a tail beside the eight-wide blocks, copies with shifted colours.
TEST_P(PictureSearchTest, AgreesWithTheDefinitionOnTolerantFrames) {
    std::mt19937 rng(4242);
    Search s(GetParam());
    for (int round = 0; round < 12; ++round) {
        const int w = 90 + static_cast<int>(rng() % 40), h = 61 + static_cast<int>(rng() % 30);
        Image screen = NoiseImage(w, h, rng(), round % 3 ? 40 : 0);
        const int tw = 4 + static_cast<int>(rng() % 12), th = 3 + static_cast<int>(rng() % 10);
        Image tpl =
            Crop(screen, static_cast<int>(rng() % (w - tw)), static_cast<int>(rng() % (h - th)), tw, th);
        for (auto& px : tpl.pixels)  // shift every channel a little, some pixels a lot
            px = rng() % 8 ? Rgb(std::clamp(int(px >> 16 & 255) + int(rng() % 41) - 20, 0, 255),
                                 std::clamp(int(px >> 8 & 255) + int(rng() % 41) - 20, 0, 255),
                                 std::clamp(int(px & 255) + int(rng() % 41) - 20, 0, 255))
                           : rng() & 0xFFFFFF;
        const std::vector<const Image*> list{&tpl};
        const SearchRect r{static_cast<int>(rng() % 6) - 2, static_cast<int>(rng() % 6) - 2,
                           w - 1 - static_cast<int>(rng() % 4), h + static_cast<int>(rng() % 3)};
        const char* delta = round % 2 ? "282828" : "505050";
        const double sim = round % 3 == 0 ? 0.95 : 0.8;
        const int dir = round % 4;
        ASSERT_EQ(Show(s.run(screen, r, list, delta, sim, dir)),
                  Show(Reference(screen, r, list, *ParseDeltaColor(delta), sim, dir)))
            << "round " << round;
    }
}

// A frame where the templates' colours are everywhere: more occurrences than the colour
// index records, so it gathers votes by scanning the region instead.
TEST_P(PictureSearchTest, AgreesWithTheDefinitionWhenColoursAreEverywhere) {
    std::mt19937 rng(7);
    Image screen = NoiseImage(600, 480, 8, 2);
    const Image tpl = Crop(screen, 500, 400, 7, 5);
    const Image other = NoiseImage(7, 5, 9, 2);
    Search s(GetParam());
    for (int dir : {0, 3}) {
        const std::vector<const Image*> list{&other, &tpl};
        ASSERT_EQ(Show(s.run(screen, {0, 0, 599, 479}, list, "000000", 0.95, dir)),
                  Show(Reference(screen, {0, 0, 599, 479}, list, {}, 0.95, dir)))
            << "dir " << dir;
    }
}

// Templates cut from a flat panel with light text, whose background colour is the screen's
// most common (more occurrences than the colour index records for one colour) while the text
// colour is rare: the text votes alone at high similarity; at low similarity the panel colour
// must vote too. Repeated text puts several matches on screen, so the first in scan order
// must win; a template with a changed glyph is found only when its budget allows.
TEST_P(PictureSearchTest, AgreesWithTheDefinitionOnCommonColours) {
    std::mt19937 rng(515);
    Image screen = NoiseImage(280, 160, 3, 0);
    const std::uint32_t panel = Rgb(24, 28, 40), ink = Rgb(255, 255, 255);
    for (int y = 20; y < 150; ++y)
        for (int x = 10; x < 270; ++x) screen.at(x, y) = panel;
    for (int line = 0; line < 3; ++line)  // the same few "glyphs" again and again
        for (int c = 0; c < 20; ++c) {
            const int glyph = (c + line) % 4;
            for (int k = 0; k < 14; ++k)
                screen.at(14 + c * 12 + (glyph * 5 + k * 3) % 9, 30 + line * 40 + (glyph * 7 + k * 5) % 11) = ink;
        }
    screen.at(60, 66) = ink;  // an ink corner: the panel colour is not taken for transparency
    Image found = Crop(screen, 60, 66, 40, 24);
    Image changed = found;
    for (int k = 0; k < 30; ++k) changed.pixels[rng() % changed.pixels.size()] = ink;
    const Image absent = NoiseImage(40, 24, 11, 0);
    Search s(GetParam());
    const struct {
        const char* what;
        std::vector<const Image*> list;
    } cases[] = {{"found", {&found}}, {"changed", {&absent, &changed}}, {"changed first", {&changed, &found}}};
    for (const auto& c : cases)
        for (double sim : {1.0, 0.95, 0.9, 0.5, 0.3})
            for (int dir : {0, 3}) {
                const SearchRect r{0, 0, 279, 159};
                ASSERT_EQ(Show(s.run(screen, r, c.list, "000000", sim, dir)),
                          Show(Reference(screen, r, c.list, {}, sim, dir)))
                    << c.what << " sim " << sim << " dir " << dir;
            }
}

// A flat colour met only late in the scan, and a template holding more of it than the colour
// index counts of one colour: it must not be ruled out by an estimate of how often it occurs.
TEST_P(PictureSearchTest, FindsTemplatesOfOneColourLargerThanItsCountLimit) {
    Image screen = NoiseImage(300, 200, 5, 0);
    const std::uint32_t panel = Rgb(24, 28, 40);
    for (int y = 100; y < 200; ++y)
        for (int x = 0; x < 300; ++x) screen.at(x, y) = panel;
    screen.at(0, 110) = Rgb(255, 255, 255);  // a corner that keeps the panel colour counted
    const Image tpl = Crop(screen, 0, 110, 300, 84);
    Search s(GetParam());
    for (double sim : {1.0, 0.9})
        for (int dir : {0, 1}) {
            const std::vector<const Image*> list{&tpl};
            ASSERT_EQ(Show(s.run(screen, {0, 0, 299, 199}, list, "000000", sim, dir)),
                      Show(Reference(screen, {0, 0, 299, 199}, list, {}, sim, dir)))
                << "sim " << sim << " dir " << dir;
        }
}

// Text on a panel whose strokes make the ink's template rows dense: those rows vote as whole
// patterns, the sparse ones pixel by pixel. The frame holds three bands of vote rows (positions
// 0–120, 121–241 and 242–284 for this width) and five chunks of counted rows (64 rows each,
// counted as the bands need them: a search that finds its copy early stops counting there).
// The copy sits in the top band, across a band edge (its occurrences counted for both bands),
// at the bottom of the middle band (the votes of its last row come from the next chunk), at the
// last position (the patterns of its last row reach the end of the vote buffer), or nowhere; a
// copy with some ink missing must be found exactly where its similarity allows. With ink almost
// everywhere below row 170, the ink is rare in the rows counted first (it votes from its
// recorded positions) and too common to record further down (the votes there come from the
// rows scanned again). An accent colour met only in the copy, far down, must not be taken for
// a colour that occurs nowhere. At 0.6 the panel colour, too common to be recorded, votes too.
TEST_P(PictureSearchTest, AgreesWithTheDefinitionOnDenseTextAcrossVoteBands) {
    std::mt19937 rng(2626);
    const std::uint32_t panel = Rgb(24, 28, 40), ink = Rgb(250, 250, 250), accent = Rgb(250, 40, 40);
    Image plain(32, 16);
    for (auto& px : plain.pixels) px = panel;
    plain.at(0, 0) = ink;  // an ink corner: the panel colour is not taken for transparency
    for (int x = 2; x < 30; ++x) plain.at(x, 2) = plain.at(x, 3) = ink;  // strokes: dense rows
    for (int x = 4; x < 28; x += 3) plain.at(x, 8) = ink;                // one pixel in three
    for (int x = 3; x < 20; ++x) plain.at(x, 5) = ink;                   // 17 pixels: a chunk and one more
    for (int x = 5; x < 12; ++x) plain.at(x, 11) = plain.at(x + 14, 12) = ink;
    for (int x = 20; x < 28; ++x) plain.at(x, 15) = ink;  // the last row votes too
    plain.at(17, 14) = ink;                               // a lone pixel
    Image accented = plain;
    accented.at(9, 9) = accented.at(10, 9) = accent;
    const Image absent = NoiseImage(32, 16, 3, 0);
    const struct {
        const char* what;
        int x, y;     // where the copy goes; x < 0: none
        int inkFrom;  // the rows from here on are mostly ink (≥ 300: none)
        bool accent;
    } cases[] = {{"top band", 40, 10, 300, false},
                 {"across a band edge", 200, 116, 300, false},
                 {"bottom of the middle band", 100, 241, 300, false},
                 {"last position", 540, 284, 300, false},
                 {"absent", -1, 0, 300, false},
                 {"across a band edge, ink further down", 200, 116, 170, false},
                 {"bottom of the middle band, ink further down", 100, 241, 170, false},
                 {"absent, ink further down", -1, 0, 170, false},
                 {"an accent met only far down", 100, 241, 300, true}};
    // The definition's answers, worked out once for all the variants (the frames are the same).
    static std::vector<std::string> expected;
    std::size_t search = 0;
    Search s(GetParam());
    for (const auto& c : cases)
        for (const bool faded : {false, true}) {
            if (c.x < 0 && faded) continue;
            const Image& tpl = c.accent ? accented : plain;
            Image copy = tpl;
            if (faded)  // some ink missing
                for (int x = 6; x < 18; ++x) copy.at(x, 2) = panel;
            Image screen = NoiseImage(572, 300, 11, 0);
            for (int y = 4; y < 300; ++y)
                for (int x = 0; x < 572; ++x) screen.at(x, y) = panel;
            for (int k = 0; k < 500; ++k) {  // strokes of text everywhere: near misses
                const int len = 3 + static_cast<int>(rng() % 30), x = static_cast<int>(rng() % (572 - len)),
                          y = 4 + static_cast<int>(rng() % 296);
                for (int i = 0; i < len; ++i) screen.at(x + i, y) = ink;
            }
            for (int y = c.inkFrom; y < 300; ++y)
                for (int x = 0; x < 572; ++x)
                    if (rng() % 3) screen.at(x, y) = ink;
            if (c.x >= 0) Paste(screen, copy, c.x, c.y);
            // The template searched first: its plan is made from the rows counted so far.
            const std::vector<const Image*> list{&tpl, &absent};
            for (double sim : {1.0, 0.97, 0.9, 0.6})
                for (int dir : {0, 3}) {
                    const SearchRect r{0, 0, 571, 299};
                    if (search == expected.size())
                        expected.push_back(Show(Reference(screen, r, list, {}, sim, dir)));
                    ASSERT_EQ(Show(s.run(screen, r, list, "000000", sim, dir)), expected[search++])
                        << c.what << (faded ? ", faded" : "") << " sim " << sim << " dir " << dir;
                }
        }
}

// The same bands and chunks, and ink that becomes too common to record part-way through the
// chunk of rows 256–299: at row 256, left of the copy at (100, 241), whose last row lies in that
// row. The middle band's votes must not come from the chunk's incomplete record of the ink.
TEST_P(PictureSearchTest, FollowsAColourThatBecomesTooCommonPartWayThroughAChunk) {
    const std::uint32_t panel = Rgb(24, 28, 40), ink = Rgb(250, 250, 250);
    Image tpl(32, 16);
    for (auto& px : tpl.pixels) px = panel;
    tpl.at(0, 0) = ink;
    for (int x = 2; x < 30; ++x) tpl.at(x, 3) = ink;
    for (int x = 20; x < 28; ++x) tpl.at(x, 15) = ink;
    Image screen(572, 300);
    for (auto& px : screen.pixels) px = panel;
    for (int x = 10; x < 40; ++x) screen.at(x, 20) = ink;  // met in the rows counted first
    Paste(screen, tpl, 100, 241);
    for (int x = 0; x < 100; ++x) screen.at(x, 256) = ink;
    // Ink above row 256 up to 16,300 occurrences: the 16,385th is met in row 256.
    int inkAbove = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 572; ++x) inkAbove += screen.at(x, y) == ink;
    for (int i = 0; inkAbove < 16300; ++i, ++inkAbove) screen.at(i % 572, 195 + i / 572) = ink;
    const SearchRect r{0, 0, 571, 299};
    const std::vector<const Image*> list{&tpl};
    for (double sim : {1.0, 0.99}) {
        const auto expected = Reference(screen, r, list, {}, sim, 0);
        ASSERT_EQ(Show(expected), "0|100|241") << "the frame no longer tests what it is for, sim " << sim;
        Search s(GetParam());
        EXPECT_EQ(Show(s.run(screen, r, list, "000000", sim, 0)), Show(expected)) << "sim " << sim;
    }
}

INSTANTIATE_TEST_SUITE_P(AllPaths, PictureSearchTest, ::testing::ValuesIn(kVariants), [](const auto& info) {
    std::string n = info.param.name;
    for (auto& c : n)
        if (c == '-') c = '_';
    return n;
});

}  // namespace
}  // namespace orlo
