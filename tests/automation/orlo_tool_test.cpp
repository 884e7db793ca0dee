// orlo-tool's search sub-commands, run as the built program, and the picture-name extractor
// behind `orlo-tool pictures`.

#include "orlo/vision/dictionary.h"
#include "orlo/vision/image_codec.h"
#include "orlo/app/picture_names.h"
#include "orlo/standin/placeholders.h"
#include "orlo/vision/picture_cache.h"
#include "orlo_test/program_run.h"
#include "vision/vision_fixtures.h"

#include "../../src/app/orlo_tool/picture_scan/picture_literals.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace orlo {
namespace {

using Run = test::ProgramRun;

Run Tool(const std::vector<std::string>& args) { return test::RunProgram(ORLO_TOOL_PATH, args); }

class ToolTest : public ::testing::Test {
protected:
    ToolTest() {
        std::filesystem::create_directories(dir.path() / "子");
        Image screen = test::NoiseImage(120, 80, 1);
        tpl = test::Crop(screen, 70, 40, 6, 5);
        std::string error;
        EXPECT_TRUE(SaveBmp(screenPath(), screen, error));
        EXPECT_TRUE(SaveBmp(dir.str() + "/子/图.bmp", tpl, error));
    }
    std::string screenPath() const { return dir.str() + "/screen.bmp"; }
    test::TempDir dir;
    Image tpl;
};

TEST_F(ToolTest, FindPicPrintsTheEngineResult) {
    const auto found = Tool({"findpic", screenPath(), "0", "0", "119", "79", "无.bmp|子\\图.bmp", "000000",
                             "0.9", "0", "--path", dir.str()});
    EXPECT_EQ(found.exit, 0);
    EXPECT_EQ(found.out, "1|70|40\n");
    const auto none = Tool({"--path", dir.str()});  // not a command
    EXPECT_EQ(none.exit, 2);
    const auto miss = Tool({"findpic", screenPath(), "0", "0", "50", "79", "子\\图.bmp", "000000", "0.9", "3",
                            "--path", dir.str()});
    EXPECT_EQ(miss.exit, 0);
    EXPECT_EQ(miss.out, "-1|-1|-1\n");
}

TEST_F(ToolTest, FindPicRejectsBadArgumentsWithExitTwo) {
    const std::string s = screenPath(), d = dir.str();
    const std::vector<std::vector<std::string>> cases = {
        {"findpic", s, "0", "0", "119", "79", "a.bmp", "000000", "0.9"},                     // too few
        {"findpic", s, "x", "0", "119", "79", "a.bmp", "000000", "0.9", "0", "--path", d},   // X1
        {"findpic", s, "0", "0", "119", "7.5", "a.bmp", "000000", "0.9", "0", "--path", d},  // Y2
        {"findpic", s, "0", "0", "119", "79", "a.bmp", "00000g", "0.9", "0", "--path", d},   // DELTA
        {"findpic", s, "0", "0", "119", "79", "a.bmp", "000000", "high", "0", "--path", d},  // SIM
        {"findpic", s, "0", "0", "119", "79", "a.bmp", "000000", "0.9", "4", "--path", d},   // DIR
        {"findpic", s, "0", "0", "119", "79", "a.bmp", "000000", "0.9", "0", "--path", d + "/none"},
        {"findpic", s, "0", "0", "119", "79", "a.bmp", "000000", "0.9", "0", "--bogus", d},
        {"findpic", d + "/none.bmp", "0", "0", "119", "79", "a.bmp", "000000", "0.9", "0", "--path", d},
        {"findpic", d + "/子/图.bmp.txt", "0", "0", "1", "1", "a.bmp", "000000", "0.9", "0", "--path", d},
    };
    std::ofstream(d + "/子/图.bmp.txt") << "not an image";
    for (const auto& c : cases) {
        const auto r = Tool(c);
        EXPECT_EQ(r.exit, 2) << c[2] << " " << c[5] << " " << c[7] << " " << c[8] << " " << c.back();
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(ToolTest, DictAddThenFindStr) {
    Image screen(60, 30, 0);
    for (auto [x, y] :
         {std::pair{20, 10}, {21, 10}, {22, 10}, {20, 11}, {22, 11}, {20, 12}, {21, 12}, {22, 12}})
        screen.at(x, y) = 0x00FFC800;
    std::string error;
    ASSERT_TRUE(SaveBmp(dir.str() + "/text.bmp", screen, error));
    const std::string dict = dir.str() + "/zk.txt";
    std::ofstream(dict) << "x\t1x1\t#";  // no final line end: dict-add starts a new line
    const auto added = Tool({"dict-add", "--dict", dict, "--name", "口", dir.str() + "/text.bmp", "15", "5",
                             "30", "20", "ffc800-000000"});
    EXPECT_EQ(added.exit, 0);
    std::vector<DictionaryProblem> problems;
    std::ifstream in(dict);
    std::stringstream text;
    text << in.rdbuf();
    const Dictionary d = ParseDictionary(text.str(), &problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(d.lookup("口").size(), 1u);
    EXPECT_EQ(FormatDictionaryLine(*d.lookup("口")[0]), "口\t3x3\t###/#.#/###");

    const auto found = Tool({"findstr", dir.str() + "/text.bmp", "0", "0", "59", "29", "日|口",
                             "ffc800-000000", "0.9", "--dict", dict});
    EXPECT_EQ(found.exit, 0);
    EXPECT_EQ(found.out, "1|20|10\n");

    EXPECT_EQ(Tool({"dict-add", "--dict", dict, "--name", "空", dir.str() + "/text.bmp", "40", "0", "59",
                    "29", "ffc800-000000"})
                  .exit,
              1)
        << "no foreground";
    EXPECT_EQ(Tool({"dict-add", "--dict", dict, "--name", "a|b", dir.str() + "/text.bmp", "0", "0", "59",
                    "29", "ffc800-000000"})
                  .exit,
              2);
    EXPECT_EQ(Tool({"findstr", dir.str() + "/text.bmp", "0", "0", "59", "29", "口", "ffc800", "0.9", "--dict",
                    dict})
                  .exit,
              2);
    EXPECT_EQ(Tool({"findstr", dir.str() + "/text.bmp", "0", "0", "59", "29", "口", "ffc800-000000", "0.9",
                    "--dict", dir.str() + "/none.txt"})
                  .exit,
              2);
}

TEST_F(ToolTest, PicturesMarksEachPicture) {
    const auto names = TaskPictureNames();
    ASSERT_GE(names.size(), 3u);
    std::set<std::string> files;  // one file per name, whichever separators it is spelled with
    for (const char* name : names) files.insert(NormalizePictureName(name));
    auto write = [&](const char* name, const Image& image) {
        const std::string path = PicturePath(dir.str(), name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::string error;
        ASSERT_TRUE(SaveBmp(path, image, error)) << error;
    };
    write(names[0], standin::PlaceholderPicture(names[0]));
    write(names[1], test::NoiseImage(5, 5, 1));
    write(names[2], Image(2, 2));
    std::ofstream(PicturePath(dir.str(), names[2]), std::ios::trunc) << "BM not a bitmap";
    auto r = Tool({"pictures", "--path", dir.str()});
    EXPECT_NE(r.out.find(std::string("placeholder  ") + names[0] + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::string("real         ") + names[1] + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::string("UNREADABLE   ") + names[2] + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::to_string(files.size()) + " pictures, " + std::to_string(files.size() - 3) +
                         " missing, 1 unreadable, 1 placeholders, 1 real in " + dir.str()),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.exit, 1);

    // Only an unreadable file left: still a failure, since it matches nothing.
    for (std::size_t i = 3; i < names.size(); ++i) write(names[i], standin::PlaceholderPicture(names[i]));
    r = Tool({"pictures", "--path", dir.str()});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out.find("MISSING"), std::string::npos);
    write(names[2], test::NoiseImage(5, 5, 2));
    r = Tool({"pictures", "--path", dir.str()});
    EXPECT_EQ(r.exit, 0) << r.out;
    EXPECT_EQ(Tool({"pictures", "extra"}).exit, 2);
}

TEST(PictureNameExtractor, ReadsLiteralsLikeTheCompiler) {
    std::ifstream in(ORLO_TOOL_FIXTURES "/task_source.cc.txt");
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty());
    const std::vector<std::string> expected = {
        "确定.bmp",
        "确定1.bmp",
        "确定2.bmp",
        "新区功能/一键创号/荐字.bmp",
        "新区功能/起号任务/国家/起号国家框.bmp",
        "huanbangyintu/福利姐姐.bmp",
        "raw/dir/原始.bmp",
        "前缀.bmp",
        "大将脑袋2.bmp.",
        "确定.bmp",
        "after.bmp",
    };
    EXPECT_EQ(tool::ExtractPictureNames(text.str()), expected);
}

}  // namespace
}  // namespace orlo
