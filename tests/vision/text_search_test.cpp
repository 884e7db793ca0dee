#include "orlo/vision/text_search.h"

#include "vision/vision_fixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace orlo {
namespace {

constexpr std::uint32_t kInk = 0x00FFC800;  // text colour "ffc800"

// A deterministic glyph: about 40% foreground, every row and column inked at the border
// so cropping keeps its size.
Glyph MakeGlyph(const std::string& name, int w, int h, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Glyph g;
    g.name = name;
    g.resize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1 ? (x + y) % 2 == 0 : rng() % 10 < 4) {
                g.set(x, y);
                ++g.foreground;
            }
    return g;
}

void Draw(Image& screen, const Glyph& g, int x, int y, std::uint32_t ink = kInk, int flip = 0) {
    int flipped = 0;
    for (int yy = 0; yy < g.height; ++yy)
        for (int xx = 0; xx < g.width; ++xx) {
            bool on = g.at(xx, yy);
            if (flipped < flip && (xx + yy) % 3 == 1) {
                on = !on;
                ++flipped;
            }
            screen.at(x + xx, y + yy) = on ? ink : 0x00202020u;
        }
}

class TextSearchTest : public ::testing::Test {
protected:
    TextSearchTest() : screen(test::NoiseImage(200, 80, 5)) {
        // Background noise never comes near the ink colour.
        for (auto& px : screen.pixels) px &= 0x007F7F7Fu;
        dict.add(MakeGlyph("jc", 15, 10, 1));
        dict.add(MakeGlyph("检", 11, 12, 2));
        dict.add(MakeGlyph("测", 10, 11, 3));
        dict.add(MakeGlyph("一", 11, 2, 4));
        dict.add(MakeGlyph("二", 11, 7, 5));
        dict.add(MakeGlyph("二", 9, 6, 6));  // a second variant of the same character
    }
    std::string find(std::string_view text, SearchRect r = {0, 0, 199, 79},
                     const char* colours = "ffc800-000000", double sim = 0.9) {
        const auto c = ParseTextColours(colours);
        const auto hit = search.find(screen, r, text, *c, sim, dict);
        return hit ? std::to_string(hit->index) + "|" + std::to_string(hit->x) + "|" + std::to_string(hit->y)
                   : "-1|-1|-1";
    }
    const Glyph& glyph(const char* name, int variant = 0) { return *dict.lookup(name)[variant]; }

    Image screen;
    Dictionary dict;
    TextSearch search;
};

TEST_F(TextSearchTest, FindsWholeNameEntries) {
    Draw(screen, glyph("jc"), 120, 30);
    EXPECT_EQ(find("jc"), "0|120|30");
    EXPECT_EQ(find("jc1|jc"), "1|120|30");
    EXPECT_EQ(find("|jc"), "1|120|30") << "an empty element keeps its index";
    EXPECT_EQ(find("jc", {121, 0, 199, 79}), "-1|-1|-1") << "a match must lie inside the region";
    EXPECT_EQ(find("jc", {-40, -40, 134, 39}), "0|120|30") << "regions clip to the frame";
}

TEST_F(TextSearchTest, FindsRunsOfCharacters) {
    // 检 at (40,20); 测 one column after it and one row lower.
    Draw(screen, glyph("检"), 40, 20);
    Draw(screen, glyph("测"), 40 + 11 + 1, 21);
    EXPECT_EQ(find("检测"), "0|40|20");
    EXPECT_EQ(find("测检"), "-1|-1|-1") << "order matters";
    EXPECT_EQ(find("检测器"), "-1|-1|-1") << "a character without an entry";
}

TEST_F(TextSearchTest, RunGeometryLimits) {
    struct Case {
        int gap, dy;
        bool found;
    };
    // Tallest glyph 12: gaps −1..6 and centre offsets within the band (±3 beyond the line).
    const Case cases[] = {{0, 0, true}, {6, 0, true},  {9, 0, false},
                          {2, 3, true}, {2, 8, false}, {2, -8, false}};
    for (const auto& c : cases) {
        Image clean = screen;
        std::swap(screen, clean);
        Draw(screen, glyph("检"), 40, 30);
        Draw(screen, glyph("测"), 40 + 11 + c.gap, 30 + 1 + c.dy);
        EXPECT_EQ(find("检测") != "-1|-1|-1", c.found) << "gap " << c.gap << " dy " << c.dy;
        std::swap(screen, clean);
    }
}

TEST_F(TextSearchTest, ShortGlyphsUseTheRunsTallestCharacter) {
    // "一" is 2 rows: centred in the line; "二" (either variant) follows it.
    Draw(screen, glyph("一"), 60, 40);
    Draw(screen, glyph("二", 1), 60 + 11 + 2, 38);
    EXPECT_EQ(find("一二"), "0|60|40");
}

TEST_F(TextSearchTest, RejectsNearMisses) {
    // 150 cells; at 0.9 up to 15 may disagree.
    Draw(screen, glyph("jc"), 20, 10, kInk, 14);
    EXPECT_EQ(find("jc"), "0|20|10");
    Draw(screen, glyph("jc"), 20, 10, kInk, 17);
    EXPECT_EQ(find("jc"), "-1|-1|-1");
    EXPECT_EQ(find("jc", {0, 0, 199, 79}, "ffc800-000000", 0.85), "0|20|10");
}

TEST_F(TextSearchTest, ColoursSelectTheForeground) {
    Draw(screen, glyph("jc"), 70, 50, 0x00FFC805);
    EXPECT_EQ(find("jc"), "-1|-1|-1");
    EXPECT_EQ(find("jc", {0, 0, 199, 79}, "ffc800-000005"), "0|70|50");
    EXPECT_EQ(find("jc", {0, 0, 199, 79}, "00ff00-000000|ffc805-000000"), "0|70|50");
    EXPECT_EQ(find("jc", {0, 0, 199, 79}, "ffc800-000004"), "-1|-1|-1");
}

TEST(TextColours, Parse) {
    EXPECT_EQ(ParseTextColours("ffc800-303030")->size(), 1u);
    const auto two = ParseTextColours("00ff46-000000|da70d6-010203");
    ASSERT_TRUE(two);
    EXPECT_EQ((*two)[1].colour, 0x00DA70D6u);
    EXPECT_EQ((*two)[1].deviation, 0x00010203u);
    for (const char* bad : {"", "ffc800", "ffc800-30303", "ffc800-303030|", "ffc800+303030", "gfc800-303030"})
        EXPECT_FALSE(ParseTextColours(bad)) << bad;
}

TEST(GlyphFromRegion, CropsToTheForeground) {
    Image screen(20, 10, 0);
    screen.at(5, 3) = kInk;
    screen.at(8, 6) = kInk;
    const TextColour ink{kInk, 0};
    auto g = GlyphFromRegion(screen, {0, 0, 19, 9}, {&ink, 1}, "x");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->width, 4);
    EXPECT_EQ(g->height, 4);
    EXPECT_TRUE(g->at(0, 0));
    EXPECT_TRUE(g->at(3, 3));
    EXPECT_EQ(g->foreground, 2);
    EXPECT_FALSE(GlyphFromRegion(screen, {10, 0, 19, 9}, {&ink, 1}, "x"));
}

}  // namespace
}  // namespace orlo
