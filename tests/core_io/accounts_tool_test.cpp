// orlo-tool accounts, run as a separate process.

#include "orlo_test/temp_dir.h"
#include "orlo/core/encoding.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <string>

namespace orlo {
namespace {

struct ToolRun {
    int exitCode = -1;
    std::string out, err;
};

class AccountsToolTest : public ::testing::Test {
protected:
    ToolRun Run(const std::string& bytes, const std::string& extra = "") {
        const auto file = dir.path() / "accounts.txt";
        test::WriteBytes(file, bytes);
        const std::string command = std::string("'") + ORLO_TOOL_PATH + "' accounts '" + file.string() +
                                    "' " + extra + " >'" + (dir.path() / "out").string() + "' 2>'" +
                                    (dir.path() / "err").string() + "'";
        ToolRun run;
        const int status = std::system(command.c_str());
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = test::ReadBytes(dir.path() / "out");
        run.err = test::ReadBytes(dir.path() / "err");
        return run;
    }

    test::TempDir dir;
};

TEST_F(AccountsToolTest, PrintsRowsThenCount) {
    const ToolRun run = Run(Utf8ToGbk("abc=1\r\n张三=b=c\r\n").value());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "1\tabc\t1\t主线\t未绑定\n2\t张三\tb\t主线\t未绑定\n2 rows\n");
}

TEST_F(AccountsToolTest, MaskHidesAccountAndPassword) {
    const ToolRun run = Run("abc=1\r\n", "--mask");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "1\t我是你爸，千变万化\t我是你爸，千变万化\t主线\t未绑定\n1 rows\n");
}

TEST_F(AccountsToolTest, BadLineGivesMessageAndExitTwo) {
    const ToolRun run = Run("abc=1\r\nnoequals\r\n");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("请输入正确的账号密码路径和格式！！（第2行）"), std::string::npos) << run.err;
}

TEST_F(AccountsToolTest, PathsThatAreNoFileGiveAMessageAndExitTwo) {
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path() / "folder");
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {{"folder", "is a directory"}, {"fifo", "is not a regular file"}, {"none", "does not exist"}};
    for (const auto& c : cases) {
        // `timeout` ends a tool that waits on the FIFO (exit 124) instead of hanging the suite.
        const auto file = dir.path() / c.name;
        const std::string command = std::string("timeout 20 '") + ORLO_TOOL_PATH + "' accounts '" +
                                    file.string() + "' 2>'" + (dir.path() / "err").string() + "'";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.name << ": status " << status;
        const std::string err = test::ReadBytes(dir.path() / "err");
        EXPECT_NE(err.find(file.string() + " " + c.reason), std::string::npos) << err;
    }
}

TEST_F(AccountsToolTest, MissingFileAndBadArgumentsExitTwo) {
    EXPECT_EQ(std::system(
                  (std::string("'") + ORLO_TOOL_PATH + "' accounts /nonexistent/x.txt 2>/dev/null").c_str()),
              2 << 8);
    EXPECT_EQ(Run("a=1", "--bogus").exitCode, 2);
}

}  // namespace
}  // namespace orlo
