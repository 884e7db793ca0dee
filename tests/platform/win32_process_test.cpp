// The Windows process functions, run under Wine: image names from a Toolhelp snapshot, ids in
// ascending order, CreateProcess with arguments, folder and environment exactly as given, and
// TerminateProcess only of the image asked for.

#include "orlo/base/file_read.h"
#include "orlo/base/system.h"
#include "orlo/platform/process.h"
#include "orlo_test/children.h"
#include "orlo_test/eventually.h"
#include "orlo_test/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace orlo {
namespace {

namespace fs = std::filesystem;
using test::Children;
using test::Eventually;
using test::ReadLines;
using test::TempDir;
using test::Unique;

const fs::path kSleeper = Utf8Path(ORLO_TEST_WIN32_SLEEPER);

fs::path CopyProgram(const fs::path& target) {
    fs::create_directories(target.parent_path());
    fs::copy_file(kSleeper, target, fs::copy_options::overwrite_existing);
    return target;
}

std::vector<std::string> AwaitReport(const fs::path& report) {
    EXPECT_TRUE(Eventually([&] { return fs::exists(report); })) << Utf8Text(report) << " never written";
    return ReadLines(report);
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

TEST(Win32Processes, FindsImageNamesIgnoringCaseInAscendingIdOrder) {
    TempDir dir;
    struct Case {
        std::string folder;  // UTF-8, under the test's folder
        std::string name;
    };
    const Case cases[] = {
        {"plain", Unique("ZhT", ".Dat")},
        {"征途 客户端", Unique("OrloLongClientName", ".exe")},  // spaces and Chinese in the folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path program = CopyProgram(Utf8Path(dir.str() + "/" + c.folder + "/" + c.name));
        Children children;
        for (int i = 0; i < 3; ++i)
            children.start(program, {Utf8Text(dir.path()) + "/r" + std::to_string(i)});
        auto expected = children.pids();
        std::sort(expected.begin(), expected.end());
        for (const auto& query : {c.name, Lower(c.name), Upper(c.name)})
            EXPECT_EQ(FindProcessesByName(query), expected) << query;
        for (const auto& other :
             {c.name.substr(0, c.name.size() - 1), c.name + "x", "x" + c.name, std::string()})
            EXPECT_TRUE(FindProcessesByName(other).empty()) << other;
        for (const ProcessId pid : expected) {
            EXPECT_EQ(ProcessImageName(pid), c.name);
            EXPECT_TRUE(ProcessExists(pid));
            EXPECT_TRUE(IsLaunchedChild(pid));
        }
    }
}

TEST(Win32Processes, ArgumentsFolderAndEnvironmentReachTheProgramAsGiven) {
    TempDir dir;
    const fs::path program = CopyProgram(dir / "sleeper.exe");
    const fs::path folder = Utf8Path(dir.str() + "/工作 目录");
    fs::create_directories(folder);
    const std::string report = dir.str() + "/report.txt";
    const std::vector<std::string> args = {
        "two words", "quote\"inside",    "trailing\\", "back\\\\slash\\\"quote",
        "",          "$PATH;%PATH%&|<>", "密码!9#xZ",
    };
    std::vector<std::string> all = {report};
    all.insert(all.end(), args.begin(), args.end());
    SetEnvironmentValue("ORLO_TEST_ENV_A", "ours");
    Children children;
    children.start(program, all, folder, {{"orlo_test_env_a", "theirs 中"}});
    UnsetEnvironmentValue("ORLO_TEST_ENV_A");

    const auto lines = AwaitReport(Utf8Path(report));
    ASSERT_EQ(lines.size(), args.size() + 2);
    EXPECT_EQ(Utf8Path(lines[0]), folder);
    EXPECT_EQ(lines[1], "theirs 中") << "the given value replaces ours, whatever the name's case";
    for (std::size_t i = 0; i < args.size(); ++i) EXPECT_EQ(lines[i + 2], args[i]) << "argument " << i + 1;
}

TEST(Win32Processes, TheFolderDefaultsToTheProgramsOwn) {
    TempDir dir;
    const fs::path program = CopyProgram(Utf8Path(dir.str() + "/客户端/sleeper.exe"));
    const std::string report = dir.str() + "/report.txt";
    Children children;
    children.start(program, {report});
    const auto lines = AwaitReport(Utf8Path(report));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(Utf8Path(lines[0]), program.parent_path());
    EXPECT_EQ(lines[1], "(unset)");
}

TEST(Win32Processes, KillEndsOnlyTheImageAskedFor) {
    TempDir dir;
    const std::string name = Unique("zk", ".dat");
    const fs::path program = CopyProgram(dir / name);
    Children children;
    const ProcessId pid = children.start(program, {dir.str() + "/r"});
    ASSERT_TRUE(ProcessExists(pid));

    EXPECT_FALSE(KillProcess(pid, "other.dat")) << "a stale id given to another program is left alone";
    EXPECT_TRUE(ProcessExists(pid));
    for (const ProcessId refused : {0, -1, -4}) EXPECT_FALSE(KillProcess(refused)) << refused;

    EXPECT_TRUE(KillProcess(pid, Upper(name)));
    EXPECT_FALSE(ProcessExists(pid)) << "gone when KillProcess returns";
    EXPECT_FALSE(IsLaunchedChild(pid));
    EXPECT_TRUE(FindProcessesByName(name).empty());
    EXPECT_FALSE(KillProcess(pid)) << "an ended process is not ended twice";
}

TEST(Win32Processes, AChildThatEndsByItselfIsNoLongerOurs) {
    TempDir dir;
    const fs::path program = CopyProgram(dir / "quick.exe");
    const auto pid = LaunchProcess(program, {dir.str() + "/r", "--exit"});
    ASSERT_TRUE(pid);
    EXPECT_TRUE(Eventually([&] { return !IsLaunchedChild(*pid); }));
    EXPECT_FALSE(ProcessExists(*pid));
    EXPECT_TRUE(ProcessImageName(*pid).empty());
    EXPECT_FALSE(LaunchProcess(dir / "missing.exe").has_value());
}

}  // namespace
}  // namespace orlo
