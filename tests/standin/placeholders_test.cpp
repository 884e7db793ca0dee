// Placeholder pictures and glyphs: stable, findable (no transparent colour, only full-on or
// full-off channels), distinct from each other; the data folder writer keeps inside its folder.

#include "standin_fixtures.h"

#include "orlo/base/file_read.h"
#include "orlo/vision/image_codec.h"
#include "orlo/vision/picture_cache.h"
#include "orlo_test/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace orlo::standin {
namespace {

namespace fs = std::filesystem;
using orlo::test::TempDir;

std::vector<std::string> ManyNames() {
    std::vector<std::string> names = StandinPictureNames();
    for (int i = 0; i < 300; ++i) names.push_back("叉号" + std::to_string(i) + ".bmp");
    return names;
}

int SamePixels(const Image& a, const Image& b) {
    int same = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) same += a.pixels[i] == b.pixels[i];
    return same;
}

TEST(Placeholders, PicturesAreStableAndIgnoreSeparatorSpelling) {
    const Image a = PlaceholderPicture("新区功能\\\\一键创号\\\\荐字.bmp");
    EXPECT_EQ(a.width, kPlaceholderWidth);
    EXPECT_EQ(a.height, kPlaceholderHeight);
    EXPECT_EQ(a.pixels, PlaceholderPicture("新区功能\\一键创号\\荐字.bmp").pixels);
    EXPECT_EQ(a.pixels, PlaceholderPicture("新区功能/一键创号/荐字.bmp").pixels);
    EXPECT_NE(a.pixels, PlaceholderPicture("新区功能/一键创号/荐字1.bmp").pixels);
}

TEST(Placeholders, PicturesHaveNoTransparentColourAndOnlyFullChannels) {
    for (const auto& name : ManyNames()) {
        const Image img = PlaceholderPicture(name);
        EXPECT_FALSE(Picture(img).transparentColour()) << name;
        for (std::uint32_t px : img.pixels)
            for (int shift : {0, 8, 16}) {
                const std::uint32_t c = (px >> shift) & 0xFF;
                ASSERT_TRUE(c == 0 || c == 255) << name;
            }
    }
}

TEST(Placeholders, PicturesAreDistinct) {
    // Far below the 0.8 similarity of the most tolerant search, for every pair.
    const auto names = ManyNames();
    std::vector<Image> images;
    for (const auto& n : names) images.push_back(PlaceholderPicture(n));
    const int limit = kPlaceholderWidth * kPlaceholderHeight / 2;
    for (std::size_t i = 0; i < images.size(); ++i)
        for (std::size_t j = i + 1; j < images.size(); ++j)
            ASSERT_LT(SamePixels(images[i], images[j]), limit) << names[i] << " / " << names[j];
}

TEST(Placeholders, GlyphsParseBackAndFillTheirBox) {
    const std::vector<std::string> words = {"角色选择", "南郊", "jc", "jc1", "检测1"};
    std::vector<DictionaryProblem> problems;
    const Dictionary dict = ParseDictionary(PlaceholderDictionary(words), &problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(dict.size(), words.size());
    for (const auto& w : words) {
        const auto& found = dict.lookup(w);
        ASSERT_EQ(found.size(), 1u) << w;
        const Glyph& g = *found[0];
        EXPECT_EQ(g.width, kGlyphCellWidth * static_cast<int>(Utf8Length(w)));
        EXPECT_EQ(g.height, kGlyphHeight);
        const Glyph made = PlaceholderGlyph(w);
        EXPECT_EQ(g.bits, made.bits);
        EXPECT_EQ(g.foreground, made.foreground);
        // Each edge holds a foreground cell, and roughly half the cells are set.
        bool top = false, bottom = false, left = false, right = false;
        for (int x = 0; x < g.width; ++x) top |= g.at(x, 0), bottom |= g.at(x, g.height - 1);
        for (int y = 0; y < g.height; ++y) left |= g.at(0, y), right |= g.at(g.width - 1, y);
        EXPECT_TRUE(top && bottom && left && right) << w;
        EXPECT_GT(g.foreground, g.width * g.height / 4) << w;
        EXPECT_LT(g.foreground, g.width * g.height * 3 / 4) << w;
    }
    EXPECT_NE(PlaceholderGlyph("jc").bits, PlaceholderGlyph("jc3").bits);
}

TEST(Placeholders, DataFolderHoldsEveryNameInItsSubFolder) {
    TempDir dir;
    const std::vector<std::string> lists = {
        "确定.bmp|确定1.bmp||确定.bmp",
        "新区功能\\\\一键创号\\\\荐字.bmp",
        "日常活动\\日常活动.bmp|日常活动/日常活动.bmp",
        "../outside.bmp",
        "/absolute.bmp",
        "C:\\x.bmp",
        "a\\..\\..\\b.bmp",
        "folder\\\\",
    };
    const std::vector<std::string> words = {"角色选择", "bad\tword", "a|b", "角色选择"};
    DataFolderReport report;
    std::string error;
    ASSERT_TRUE(WriteDataFolder(dir.path(), lists, words, {}, report, error)) << error;
    EXPECT_EQ(report.pictures, 4);
    EXPECT_EQ(report.skipped.size(), 7u);  // five names, two words

    for (const char* name :
         {"确定.bmp", "确定1.bmp", "新区功能/一键创号/荐字.bmp", "日常活动/日常活动.bmp"}) {
        Image img;
        ASSERT_TRUE(LoadImageFile(dir.str() + "/" + name, img, error)) << name << ": " << error;
        EXPECT_EQ(img.pixels, PlaceholderPicture(name).pixels) << name;
    }
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "outside.bmp"));
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dir.path()), fs::recursive_directory_iterator()),
              4 + 1 + 2 + 1);  // pictures, zk.txt, two folders of the nested name, one of 日常活动

    std::ifstream in(dir.path() / "zk.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Dictionary dict = ParseDictionary(text);
    EXPECT_EQ(dict.size(), 1u);
    EXPECT_EQ(dict.lookup("角色选择").size(), 1u);
}

TEST(Placeholders, KeepExistingLeavesCapturesAlone) {
    TempDir dir;
    Image capture(30, 20, 0x123456);
    std::string error;
    ASSERT_TRUE(SaveBmp(dir.str() + "/包裹栏.bmp", capture, error));
    { std::ofstream(dir.path() / "zk.txt") << "角\t1x1\t#\n"; }
    const std::vector<std::string> names = {"包裹栏.bmp", "叉号.bmp"};
    const std::vector<std::string> words = {"角色选择"};
    DataFolderReport report;
    ASSERT_TRUE(WriteDataFolder(dir.path(), names, words, {.keepExisting = true}, report, error)) << error;
    EXPECT_EQ(report.pictures, 1);
    EXPECT_EQ(report.kept, 2);
    Image img;
    ASSERT_TRUE(LoadImageFile(dir.str() + "/包裹栏.bmp", img, error));
    EXPECT_EQ(img.width, 30);
    EXPECT_TRUE(fs::exists(Utf8Path(dir.str() + "/叉号.bmp")));
    std::ifstream in(dir.path() / "zk.txt");
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first, "角\t1x1\t#");

    // Without the option the placeholders replace them.
    DataFolderReport again;
    ASSERT_TRUE(WriteDataFolder(dir.path(), names, words, {}, again, error)) << error;
    ASSERT_TRUE(LoadImageFile(dir.str() + "/包裹栏.bmp", img, error));
    EXPECT_EQ(img.width, kPlaceholderWidth);
}

TEST(Placeholders, UnwritableFolderIsAnError) {
    TempDir dir;
    std::ofstream(dir.path() / "file") << "x";
    DataFolderReport report;
    std::string error;
    const std::vector<std::string> names = {"a.bmp"};
    EXPECT_FALSE(WriteDataFolder(dir.path() / "file" / "sub", names, {}, {}, report, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace orlo::standin
