// `orlo-tool demo` and `orlo-tool scale` beside a folder planted under the name they once
// used (orlo-demo-<pid>, orlo-scale-<pid>): another user's, open to everyone and full of links
// to a victim's files, or one left by a run ended with kill -9. Each run makes a folder of its
// own, writes through none of the links, changes nothing of the victim's and removes only
// what it made.

#include "orlo_test/program_run.h"
#include "orlo_test/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace orlo::test {
namespace {

namespace fs = std::filesystem;

// What is in `folder` whose name starts with `prefix`.
std::vector<fs::path> Named(const fs::path& folder, const std::string& prefix) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
    return found;
}

TEST(RunFolders, ARunBesideAFolderPlantedUnderItsOldNameTouchesNothingInIt) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string prefix;
        bool screenshot;
    };
    const Case cases[] = {
        {"demo", {"demo", "--rows", "1", "--timeout", "120"}, "orlo-demo-", true},
        {"scale", {"scale", "--rows", "1", "--seconds", "1"}, "orlo-scale-", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const fs::path tmp = dir / "tmp", victim = dir / "victim";
        fs::create_directories(tmp);
        fs::create_directories(victim / "folder");
        fs::permissions(victim / "folder", fs::perms::owner_all | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read |
                                               fs::perms::others_exec);
        WriteBytes(victim / "file", "the victim's file");
        WriteBytes(victim / "log", "the victim's log\n");

        // The shell plants the folder under its own process id and then becomes the tool, which
        // keeps that id: the name the tool used to take is taken.
        const std::string plant =
            "d=\"$TMPDIR/" + c.prefix +
            "$$\"; mkdir -m 777 \"$d\" && chmod 777 \"$d\" && "
            "for n in 账密.ini 账密.ini.new 游戏.ini.new 角色取名.ini.new accounts.txt; do "
            "ln -s \"$VICTIM/file\" \"$d/$n\"; done && ln -s \"$VICTIM/folder\" \"$d/runtime\" && "
            "ln -s \"$VICTIM/log\" \"$d/standin.log\" && exec \"$@\" 2>&1";
        std::string command = "TMPDIR=" + ShellQuote(tmp.string()) +
                              " VICTIM=" + ShellQuote(victim.string()) + " DISPLAY= sh -c " +
                              ShellQuote(plant) + " sh " + ShellQuote(ORLO_TOOL_PATH);
        for (const std::string& a : c.args) command += " " + ShellQuote(a);
        if (c.screenshot) command += " --screenshot " + ShellQuote((dir / "shot.png").string());
        const ProgramRun run = RunProgram("/bin/sh", {"-c", command});

        EXPECT_EQ(run.exit, 0) << run.out;
        EXPECT_EQ(ReadBytes(victim / "file"), "the victim's file");
        EXPECT_EQ(ReadBytes(victim / "log"), "the victim's log\n");
        EXPECT_EQ(fs::status(victim / "folder").permissions() & fs::perms::all,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec);
        // Only the planted folder is left, as it was planted.
        const auto left = Named(tmp, c.prefix);
        ASSERT_EQ(left.size(), 1u) << run.out;
        EXPECT_EQ(std::distance(fs::directory_iterator(left[0]), fs::directory_iterator()), 7) << left[0];
        for (const auto& entry : fs::directory_iterator(left[0]))
            EXPECT_TRUE(entry.is_symlink()) << entry.path();
    }
}

}  // namespace
}  // namespace orlo::test
