// "orlo-tool make-data" covers every picture name of the task code's catalog (what
// "orlo-tool pictures" checks), with placeholders that are findable and distinct, and a
// dictionary with every word the tasks read.

#include "orlo/standin/placeholders.h"
#include "orlo/vision/dictionary.h"
#include "orlo/vision/image_codec.h"
#include "orlo/vision/picture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

extern char** environ;

namespace orlo::standin {
namespace {

namespace fs = std::filesystem;

const fs::path kTool = ORLO_TOOL_EXE;

// Runs the tool with its output thrown away; its exit code, or -1.
int RunTool(const std::vector<std::string>& args) {
    std::vector<std::string> all = {kTool.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

class MakeData : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("orlo-make-data-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

TEST_F(MakeData, CoversTheCatalogWithDistinctFindablePictures) {
    EXPECT_NE(RunTool({"pictures", "--path", dir_.string()}), 0);  // nothing there yet
    ASSERT_EQ(RunTool({"make-data", "--out", dir_.string()}), 0);
    EXPECT_EQ(RunTool({"pictures", "--path", dir_.string()}), 0);  // every name of the catalog is there

    std::vector<std::pair<std::string, Image>> images;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
        if (entry.path().extension() != ".bmp") continue;
        Image img;
        std::string error;
        ASSERT_TRUE(LoadImageFile(entry.path().string(), img, error)) << entry.path() << ": " << error;
        EXPECT_FALSE(Picture(img).transparentColour()) << entry.path();
        images.emplace_back(fs::relative(entry.path(), dir_).string(), std::move(img));
    }
    ASSERT_GE(images.size(), 8u);  // at least the stand-in's own
    for (std::size_t i = 0; i < images.size(); ++i)
        for (std::size_t j = i + 1; j < images.size(); ++j) {
            const auto& a = images[i].second.pixels;
            const auto& b = images[j].second.pixels;
            ASSERT_EQ(a.size(), b.size());
            int same = 0;
            for (std::size_t k = 0; k < a.size(); ++k) same += a[k] == b[k];
            ASSERT_LT(same, static_cast<int>(a.size()) / 2) << images[i].first << " / " << images[j].first;
        }

    std::ifstream in(dir_ / "zk.txt");
    std::vector<DictionaryProblem> problems;
    const Dictionary dict = ParseDictionary(std::string(std::istreambuf_iterator<char>(in), {}), &problems);
    EXPECT_TRUE(problems.empty());
    for (const char* word :
         {"角色选择", "南郊", "边境", "jc", "jc1", "jc3", "检测", "检测1", "国标绑银", "你得到工资", "工资"})
        EXPECT_EQ(dict.lookup(word).size(), 1u) << word;
}

TEST_F(MakeData, KeepExistingSparesCapturesAndArgumentsAreChecked) {
    fs::create_directories(dir_);
    Image capture(40, 20, 0x336699);
    std::string error;
    ASSERT_TRUE(SaveBmp((dir_ / "包裹栏.bmp").string(), capture, error));
    ASSERT_EQ(RunTool({"make-data", "--out", dir_.string(), "--keep-existing"}), 0);
    Image img;
    ASSERT_TRUE(LoadImageFile((dir_ / "包裹栏.bmp").string(), img, error));
    EXPECT_EQ(img.width, 40);
    EXPECT_TRUE(fs::exists(dir_ / "叉号.bmp"));

    EXPECT_EQ(RunTool({"make-data"}), 2);
    EXPECT_EQ(RunTool({"make-data", "--out"}), 2);
    EXPECT_EQ(RunTool({"make-data", "--out", dir_.string(), "--bogus"}), 2);
    std::ofstream(dir_ / "plain") << "x";
    EXPECT_EQ(RunTool({"make-data", "--out", (dir_ / "plain").string()}), 1);
}

}  // namespace
}  // namespace orlo::standin
