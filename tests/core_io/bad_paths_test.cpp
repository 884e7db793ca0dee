// Paths that name no readable regular file, given to every reader of files: the account
// import, the settings files and picture loading. Each must answer at once (a FIFO must not
// make it wait for a writer), throw nothing, say why, and leave the account table alone.

#include "orlo/base/file_read.h"
#include "orlo/base/log.h"
#include "orlo/core/account_import.h"
#include "orlo/core/settings.h"
#include "orlo/vision/dictionary.h"
#include "orlo/vision/image_codec.h"
#include "orlo/vision/picture_cache.h"
#include "orlo_test/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

namespace orlo {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

struct BadPath {
    const char* name;
    // Makes the bad path at `path`; false when this machine cannot show the case.
    bool (*make)(const fs::path& path);
    FileReadFault fault;
    const char* operatorReason;  // what the account import's message says
};

bool MakeDirectory(const fs::path& path) { return fs::create_directory(path); }
bool MakeFifo(const fs::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }
bool MakeNothing(const fs::path&) { return true; }
bool MakeNoPermission(const fs::path& path) {
    test::WriteBytes(path, "a=1\r\n");
    fs::permissions(path, fs::perms::none);
    return ::access(path.c_str(), R_OK) != 0;  // a privileged user reads it anyway
}
// A regular file whose read fails (EIO), as a /proc entry of an ended process does (ESRCH).
bool MakeReadError(const fs::path& path) {
    fs::create_symlink("/proc/self/mem", path);
    return true;
}

const BadPath kBadPaths[] = {
    {"Directory", MakeDirectory, FileReadFault::Directory, "这是一个文件夹"},
    {"Fifo", MakeFifo, FileReadFault::NotRegular, "不是普通文件"},
    {"Missing", MakeNothing, FileReadFault::Missing, "文件不存在"},
    {"NoPermission", MakeNoPermission, FileReadFault::NoPermission, "没有读取权限"},
    {"ReadError", MakeReadError, FileReadFault::ReadError, "读取出错"},
};

// Runs `read` on a thread of its own. A reader that waits on the FIFO is released by opening
// its other end, and the case fails instead of hanging the suite.
template <typename Read>
auto WithoutWaiting(const fs::path& path, Read read) {
    auto result = std::async(std::launch::async, read);
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the reader waited on " << path;
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    return result.get();
}

class BadPathTest : public ::testing::TestWithParam<BadPath> {
protected:
    BadPathTest() : rt(SystemClock::instance(), options) {}

    void SetUp() override {
        if (!GetParam().make(path)) GTEST_SKIP() << "this case cannot be made here (privileged user)";
        previousSink = SetLogSink([this](LogLevel, std::string_view line) { logged.emplace_back(line); });
    }
    void TearDown() override {
        SetLogSink(previousSink);
        std::error_code ignored;
        fs::permissions(path, fs::perms::owner_all, ignored);
    }

    test::TempDir dir;
    fs::path path = dir.path() / "账密.ini";
    MapOptions options;
    Runtime rt;
    LogSink previousSink;
    std::vector<std::string> logged;
};

TEST_P(BadPathTest, EveryReaderAnswersAtOnceAndSaysWhy) {
    const BadPath& c = GetParam();

    const FileRead file = WithoutWaiting(path, [&] { return ReadRegularFile(path); });
    EXPECT_EQ(file.fault, c.fault);
    EXPECT_TRUE(file.bytes.empty());
    EXPECT_FALSE(file.reason().empty());

    // The account import: rejected with the path and the reason; the table keeps its rows.
    ASSERT_TRUE(ApplyAccountImport(rt, ParseAccountFile("kept=1\r\n", false)));
    const AccountImport import = WithoutWaiting(path, [&] { return ReadAccountFile(path.string(), false); });
    EXPECT_EQ(import.fault, AccountImport::Fault::Unreadable);
    EXPECT_EQ(import.readFault, c.fault);
    EXPECT_THAT(import.message(), HasSubstr(path.string()));
    EXPECT_THAT(import.message(), HasSubstr(c.operatorReason));
    EXPECT_FALSE(ApplyAccountImport(rt, import));
    ASSERT_EQ(rt.table.rowCount(), 1);
    EXPECT_EQ(rt.table.cell(1, 1), "kept");
    EXPECT_EQ(rt.accountLines.snapshot(), std::vector<std::string>{"kept=1"});

    // A settings file loads as empty; every fault but a missing file is logged.
    logged.clear();
    EXPECT_EQ(WithoutWaiting(path, [&] { return LoadSettingText(dir.path(), "账密.ini"); }), "");
    if (c.fault == FileReadFault::Missing)
        EXPECT_TRUE(logged.empty());
    else
        EXPECT_THAT(logged, ::testing::Contains(HasSubstr(path.string())));

    // Pictures and screenshots.
    Image image;
    std::string error;
    EXPECT_FALSE(WithoutWaiting(path, [&] { return LoadImageFile(path.string(), image, error); }));
    EXPECT_EQ(error, file.reason());

    // The dictionary and the picture cache say what is at the path, not "missing" for all.
    error.clear();
    EXPECT_EQ(WithoutWaiting(path, [&] { return LoadDictionaryFile(path.string(), error); }), nullptr);
    const std::string says = c.fault == FileReadFault::Missing ? "file missing" : file.reason();
    EXPECT_THAT(error, HasSubstr(says));
    logged.clear();
    EXPECT_EQ(WithoutWaiting(path, [&] { return PictureCache::instance().slot(path.string())->get(); }),
              nullptr);
    EXPECT_THAT(logged, ::testing::Contains(HasSubstr("picture " + path.string() + ": ")));
    EXPECT_THAT(logged, ::testing::Contains(HasSubstr(says)));
}

INSTANTIATE_TEST_SUITE_P(Cases, BadPathTest, ::testing::ValuesIn(kBadPaths),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadRegularFile, ReadsFilesAndProcEntriesWhoseSizeIsZero) {
    test::TempDir dir;
    test::WriteBytes(dir.path() / "f", std::string("a\0b", 3));
    EXPECT_EQ(ReadRegularFile(dir.path() / "f").bytes, std::string("a\0b", 3));
    const FileRead stat = ReadRegularFile("/proc/self/stat");
    ASSERT_TRUE(stat.ok()) << stat.reason();
    EXPECT_THAT(stat.bytes, HasSubstr(std::to_string(::getpid()) + " ("));
    test::WriteBytes(dir.path() / "big", std::string(100, 'x'));
    EXPECT_EQ(ReadRegularFile(dir.path() / "big", 99).fault, FileReadFault::TooLarge);
    EXPECT_TRUE(ReadRegularFile(dir.path() / "big", 100).ok());
}

}  // namespace
}  // namespace orlo
