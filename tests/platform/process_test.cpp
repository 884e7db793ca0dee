#include "platform_fixture.h"

#include "orlo/platform/process.h"
#include "orlo_test/children.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>

namespace orlo {
namespace {

using test::Children;
using test::CopyProgram;
using test::Eventually;
using test::kSleeper;
using test::ReadLines;
using test::TempDir;
using test::Unique;

TEST(FindProcessesByName, MatchesTheImageNameIgnoringCaseInAscendingIdOrder) {
    TempDir dir;
    const std::string name = Unique("ZhT", ".Dat");  // shorter than the kernel's 15-byte limit
    ASSERT_LT(name.size(), 15u);
    auto program = CopyProgram(kSleeper, dir / name);
    Children children;
    for (int i = 0; i < 3; ++i)
        children.start(program);
    auto expected = children.pids();
    std::sort(expected.begin(), expected.end());

    std::string lower = name, upper = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    for (const auto& query : {name, lower, upper})
        EXPECT_EQ(FindProcessesByName(query), expected) << query;

    for (const auto& other :
         {name.substr(0, name.size() - 1), name + "x", std::string("x") + name, std::string()})
        EXPECT_TRUE(FindProcessesByName(other).empty()) << other;
}

TEST(FindProcessesByName, ComparesNamesLongerThanTheKernelKeepsInFull) {
    TempDir dir;
    // Both names share their first 15 bytes, all that /proc/PID/comm holds.
    const std::string exeName = Unique("OrloLongClientName", ".exe");
    const std::string binName = Unique("OrloLongClientName", ".bin");
    Children children;
    ProcessId exe = children.start(CopyProgram(kSleeper, dir / exeName));
    ProcessId bin = children.start(CopyProgram(kSleeper, dir / binName));

    std::string query = exeName;
    std::transform(query.begin(), query.end(), query.begin(), ::toupper);
    EXPECT_EQ(FindProcessesByName(query), std::vector<ProcessId>{exe});
    EXPECT_EQ(FindProcessesByName(binName), std::vector<ProcessId>{bin});
    EXPECT_EQ(ProcessImageName(exe), exeName);
    EXPECT_TRUE(FindProcessesByName(exeName.substr(0, 15)).empty());
}

// A child that ends while nothing asks about it (no scan, no kill: a lost display leaves the
// login with nothing to look at) is reaped all the same, instead of staying a zombie.
TEST(LaunchProcess, ReapsAChildThatEndsWhileNothingAsksAboutIt) {
    const auto pid = LaunchProcess("/bin/true");
    ASSERT_TRUE(pid);
    EXPECT_TRUE(Eventually([&] { return !std::filesystem::exists("/proc/" + std::to_string(*pid)); },
                           std::chrono::seconds(10)))
        << "the ended child " << *pid << " is still in /proc";
}

TEST(FindProcessesByName, LeavesOutProcessesThatHaveEnded) {
    // A child that ended but was not reaped stays in /proc as a zombie with the same name.
    pid_t zombie = fork();
    ASSERT_GE(zombie, 0);
    if (zombie == 0) _exit(0);
    ASSERT_TRUE(Eventually([&] {
        std::ifstream stat("/proc/" + std::to_string(zombie) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        return text.find(") Z ") != std::string::npos;
    }));
    const std::string self = ProcessImageName(getpid());
    ASSERT_FALSE(self.empty());
    auto found = FindProcessesByName(self);
    EXPECT_NE(std::find(found.begin(), found.end(), getpid()), found.end());
    EXPECT_EQ(std::find(found.begin(), found.end(), zombie), found.end());
    EXPECT_FALSE(ProcessExists(zombie));
    EXPECT_FALSE(KillProcess(zombie));
    waitpid(zombie, nullptr, 0);
}

// A /proc tree as a scan finds it while processes end: entries listed but already gone,
// entries whose reads fail (the kernel answers ESRCH for a process that ended meanwhile; a
// read error is made here with a link to /proc/self/mem, which fails with EIO), and names
// that are no process ids.
TEST(FindProcessesByName, PassesOverProcessesThatEndWhileTheScanReadsThem) {
    TempDir root;
    auto entry = [&](const std::string& pid, const std::string& file) {
        std::filesystem::create_directories(root / pid);
        return root / pid / file;
    };
    std::ofstream(entry("10", "stat")) << "10 (zhengtu.dat) S 1 10 10 0";
    std::filesystem::create_directories(root / "11");                        // ended: no entries left
    std::filesystem::create_symlink("/proc/self/mem", entry("12", "stat"));  // read fails
    std::filesystem::create_directories(entry("13", "stat"));                // not a file
    std::ofstream(entry("14", "stat")) << "14 (zhengtu.dat) Z 1 14 14 0";    // a zombie
    std::ofstream(entry("15", "stat")) << "15 (zhengtu.dat";                 // cut short
    std::ofstream(entry("16", "stat")) << "16 (ZHENGTU.DAT) R 1 16 16 0";
    std::ofstream(entry("99999999999999999999", "stat")) << "1 (zhengtu.dat) S 1";  // no pid
    std::ofstream(entry("self", "stat")) << "1 (zhengtu.dat) S 1";
    std::ofstream(root / "17") << "a file, not a process folder";
    EXPECT_EQ(FindProcessesByName("zhengtu.dat", root.path()), (std::vector<ProcessId>{10, 16}));
    EXPECT_TRUE(FindProcessesByName("zhengtu.dat", root / "missing").empty());
}

// A Windows program under Wine: /proc/PID/comm holds the first 15 bytes of its name, exe is
// Wine's loader, and argv[0] is the Windows path it was started as (or the Unix one).
TEST(FindProcessesByName, NamesWindowsProgramsUnderWineByTheirWindowsPath) {
    TempDir root;
    const struct {
        const char* pid;
        const char* argv0;
    } processes[] = {
        {"20", "C:\\Games\\OrloLongClientName.exe"},
        {"21", "Z:\\home\\op\\OrloLongClientName.exe"},
        {"22", "/home/op/game/OrloLongClientName.exe"},
        {"23", "C:\\Games\\OrloLongClientNameOther.exe"},  // same 15 bytes, another program
        {"24", "C:\\windows\\system32\\services.exe"},
    };
    for (const auto& p : processes) {
        std::filesystem::create_directories(root / p.pid);
        const std::string argv0 = p.argv0;
        const std::string comm = argv0.substr(argv0.find_last_of("\\/") + 1).substr(0, 15);
        std::ofstream(root / p.pid / "stat") << p.pid << " (" << comm << ") S 1 1 1 0";
        std::filesystem::create_symlink("/usr/lib/wine/wine64", root / p.pid / "exe");
        std::ofstream(root / p.pid / "cmdline", std::ios::binary) << argv0 << std::string(1, '\0');
    }
    EXPECT_EQ(FindProcessesByName("orlolongclientname.exe", root.path()),
              (std::vector<ProcessId>{20, 21, 22}));
    EXPECT_EQ(FindProcessesByName("OrloLongClientNameOther.exe", root.path()), (std::vector<ProcessId>{23}));
    EXPECT_TRUE(FindProcessesByName("wine64", root.path()).empty());
}

TEST(ProcessEnvironmentValue, ReadsTheEnvironmentAProcessStartedWith) {
    TempDir dir;
    Children children;
    const ProcessId pid = children.start(CopyProgram(kSleeper, dir / Unique("ZhE", ".dat")));
    ASSERT_GT(pid, 0);
    // LaunchProcess gives the child our environment with the listed variables replaced.
    ::setenv("ORLO_TEST_ENV_A", "ours", 1);
    auto replaced = LaunchProcess(dir / Unique("ZhE", ".dat"), {}, {},
                                  {{"ORLO_TEST_ENV_A", "theirs=1"}, {"ORLO_TEST_ENV_B", ""}});
    ::unsetenv("ORLO_TEST_ENV_A");
    ASSERT_TRUE(replaced);
    const struct {
        ProcessId pid;
        const char* name;
        bool readable, set;
        const char* value;
    } cases[] = {
        {*replaced, "ORLO_TEST_ENV_A", true, true, "theirs=1"},
        {*replaced, "ORLO_TEST_ENV_B", true, true, ""},
        {*replaced, "ORLO_TEST_ENV", true, false, ""},  // a prefix of a name is not the name
        {pid, "ORLO_TEST_ENV_A", true, false, ""},
        {-1, "PATH", false, false, ""},
    };
    // A process that was just started may still be in its exec, with no environment yet.
    for (const ProcessId started : {pid, *replaced})
        ASSERT_TRUE(Eventually([&] { return ProcessEnvironmentValue(started, "PATH").readable; }));
    for (const auto& c : cases) {
        const EnvironmentValue v = ProcessEnvironmentValue(c.pid, c.name);
        EXPECT_EQ(v.readable, c.readable) << c.name;
        EXPECT_EQ(v.set, c.set) << c.name;
        EXPECT_EQ(v.value, c.value) << c.name;
    }
    EXPECT_TRUE(ProcessEnvironmentValue(pid, "PATH").set);
    KillProcess(*replaced);
}

TEST(LaunchProcess, StartsInTheWorkingFolderWithArgumentsAsGivenAndNoInheritedFiles) {
    TempDir dir;
    auto program = CopyProgram(kSleeper, dir / "游戏 目录" / "zhengtu.dat");
    // A descriptor the launcher leaves open across exec unless it closes it for the child.
    int leaked = open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);
    const std::vector<std::string> args = {"a b", "\"quoted\"", "$HOME", "征途;exit 1", ""};
    struct Case {
        std::filesystem::path workingDir;
        std::filesystem::path expectedDir;
    };
    const Case cases[] = {{{}, program.parent_path()}, {dir.path(), dir.path()}};
    int n = 0;
    for (const auto& c : cases) {
        const auto report = dir / ("report" + std::to_string(++n));
        std::vector<std::string> argv = {report.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        auto pid = LaunchProcess(program, argv, c.workingDir);
        ASSERT_TRUE(pid);
        ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(report); }));
        KillProcess(*pid);
        std::vector<std::string> expected = {"cwd " + c.expectedDir.string()};
        for (const auto& a : args)
            expected.push_back("arg " + a);
        EXPECT_EQ(ReadLines(report), expected);
    }
    close(leaked);
}

TEST(LaunchProcess, FailsForAProgramThatCannotRun) {
    TempDir dir;
    std::ofstream(dir / "text.dat") << "not a program\n";
    std::filesystem::create_directories(dir / "folder.dat");
    for (const auto& path : {dir / "missing.dat", dir / "text.dat", dir / "folder.dat"})
        EXPECT_FALSE(LaunchProcess(path).has_value()) << path;
    auto program = CopyProgram(kSleeper, dir / "zhengtu.dat");
    EXPECT_FALSE(LaunchProcess(program, {}, dir / "no such folder").has_value());
}

TEST(KillProcess, EndsTheProcessSoItIsGoneAtOnce) {
    TempDir dir;
    const std::string name = Unique("ZhK", ".dat");
    auto program = CopyProgram(kSleeper, dir / name);
    Children children;
    ProcessId pid = children.start(program);
    ASSERT_TRUE(ProcessExists(pid));
    EXPECT_TRUE(KillProcess(pid));
    EXPECT_FALSE(ProcessExists(pid));
    EXPECT_TRUE(FindProcessesByName(name).empty());
    EXPECT_FALSE(KillProcess(pid));
}

TEST(KillProcess, RefusesIdsThatAreNotOneRunningProgramOfTheExpectedImage) {
    TempDir dir;
    const std::string name = Unique("ZhR", ".dat");
    Children children;
    ProcessId pid = children.start(CopyProgram(kSleeper, dir / name));
    // 0 and negative ids address whole process groups; they must never be signalled.
    for (ProcessId bad : {0, -1, -static_cast<ProcessId>(getpgrp())})
        EXPECT_FALSE(KillProcess(bad)) << bad;
    EXPECT_FALSE(KillProcess(pid, "another.dat"));
    EXPECT_TRUE(ProcessExists(pid));
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    EXPECT_TRUE(KillProcess(pid, upper));
    EXPECT_FALSE(ProcessExists(pid));
}

// A process counts as sleeping only when every thread of it waits; one that waits uses no
// processor time meanwhile; an ended one has no activity.
TEST(ReadProcessActivity, TellsASleepingProcessFromARunningOne) {
    TempDir dir;
    Children children;
    const ProcessId pid = children.start(CopyProgram(kSleeper, dir / Unique("ZhA", ".dat")));
    ASSERT_TRUE(Eventually([&] {
        const auto activity = ReadProcessActivity(pid);
        return activity && activity->sleeping;
    }));
    const auto first = ReadProcessActivity(pid);
    const auto second = ReadProcessActivity(pid);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->cpuNs, second->cpuNs);

    // This thread runs while it reads its own process.
    const auto self = ReadProcessActivity(getpid());
    ASSERT_TRUE(self);
    EXPECT_FALSE(self->sleeping);
    EXPECT_GT(self->cpuNs, 0u);

    ASSERT_TRUE(KillProcess(pid));
    EXPECT_FALSE(ReadProcessActivity(pid).has_value());
    EXPECT_FALSE(ReadProcessActivity(0).has_value());
}

}  // namespace
}  // namespace orlo
