#include "orlo/vision/dictionary.h"

#include "orlo/base/log.h"
#include "vision/vision_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>

namespace orlo {
namespace {

TEST(Dictionary, ParsesEntriesVariantsCommentsAndLineEnds) {
    const std::string text =
        "\xEF\xBB\xBF# glyphs\r\n"
        "\r\n"
        "a\t3x2\t#.#/.#.\r\n"
        "检测\t2x1\t##\n"
        "a\t1x1\t#";  // a variant of "a", no final line end
    std::vector<DictionaryProblem> problems;
    const Dictionary d = ParseDictionary(text, &problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(d.size(), 3u);
    ASSERT_EQ(d.lookup("a").size(), 2u);
    const Glyph& a = *d.lookup("a")[0];
    EXPECT_EQ(a.width, 3);
    EXPECT_EQ(a.height, 2);
    EXPECT_EQ(a.foreground, 3);
    EXPECT_TRUE(a.at(0, 0));
    EXPECT_FALSE(a.at(1, 0));
    EXPECT_TRUE(a.at(1, 1));
    EXPECT_EQ(d.lookup("检测").size(), 1u);
    EXPECT_TRUE(d.lookup("b").empty());
}

TEST(Dictionary, SkipsMalformedLinesNamingEach) {
    struct Case {
        const char* line;
        const char* reason;  // part of the message
    };
    const Case cases[] = {
        {"a", "expected NAME"},
        {"a\t1x1", "expected NAME"},
        {"a\t1x1\t#\textra", "too many fields"},
        {"\t1x1\t#", "empty name"},
        {"a|b\t1x1\t#", "'|'"},
        {"\xFF\xFE\t1x1\t#", "UTF-8"},
        {"\xEF\xBB\xBF#x\t1x1\t#", "byte-order mark"},
        {"a\t1\t#", "bad size"},
        {"a\t0x1\t", "bad size"},
        {"a\t257x1\t#", "bad size"},
        {"a\t-1x1\t#", "bad size"},
        {"a\t2x2\t##/#", "do not fit"},
        {"a\t2x2\t##/#x", "other than"},
        {"a\t2x2\t###.#", "not 2 cells"},
        {"a\t2x1\t..", "no foreground"},
    };
    std::string text = "ok\t1x1\t#\n";
    for (const auto& c : cases) text += std::string(c.line) + "\n";
    text += "ok2\t1x1\t#\n";
    std::vector<DictionaryProblem> problems;
    const Dictionary d = ParseDictionary(text, &problems);
    EXPECT_EQ(d.size(), 2u);
    ASSERT_EQ(problems.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(problems[i].line, static_cast<int>(i) + 2) << cases[i].line;
        EXPECT_NE(problems[i].reason.find(cases[i].reason), std::string::npos)
            << cases[i].line << ": " << problems[i].reason;
    }
}

TEST(Dictionary, FormatRoundTrips) {
    Glyph g;
    g.name = "字";
    g.resize(70, 2);  // wider than one 64-bit word
    for (int x = 0; x < 70; x += 3) g.set(x, x % 2), ++g.foreground;
    const std::string line = FormatDictionaryLine(g);
    std::vector<DictionaryProblem> problems;
    const Dictionary d = ParseDictionary(line, &problems);
    ASSERT_TRUE(problems.empty()) << problems[0].reason;
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d.at(0).bits, g.bits);
    EXPECT_EQ(FormatDictionaryLine(d.at(0)), line);
}

TEST(Dictionary, FileLoaderLogsSkippedLinesWithFileAndLine) {
    test::TempDir dir;
    const std::string path = dir.str() + "/zk.txt";
    std::ofstream(path) << "a\t1x1\t#\nbroken\n";
    std::vector<std::string> lines;
    auto previous = SetLogSink([&](LogLevel, std::string_view l) { lines.emplace_back(l); });
    std::string error;
    auto d = LoadDictionaryFile(path, error);
    auto again = LoadDictionaryFile(path, error);  // unchanged: shared, not parsed again
    SetLogSink(std::move(previous));
    ASSERT_TRUE(d);
    EXPECT_EQ(d, again);
    EXPECT_EQ(d->size(), 1u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(path + " line 2"), std::string::npos) << lines[0];
    EXPECT_FALSE(LoadDictionaryFile(dir.str() + "/none.txt", error));
}

}  // namespace
}  // namespace orlo
