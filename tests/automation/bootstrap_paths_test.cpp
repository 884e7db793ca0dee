// The installation's folder and links: POSIX links and modes, so not under Windows.

#include "bootstrap_fixture.h"

#include <cstdlib>
#include <filesystem>

namespace orlo::test {
namespace {

// Another user may have planted "dm.dll" in the shared temporary folder as a link to a file of
// the victim's: the default pieces write into a folder of their own, made afresh and private
// for each installation, and never write through a link.
TEST_F(BootstrapTest, TheImageGoesIntoAFreshPrivateFolderAndThroughNoLink) {
    namespace fs = std::filesystem;
    const test::TempDir victim;
    const fs::path victimFile = victim / "victim.txt";
    test::WriteBytes(victimFile, "the victim's own");
    fs::create_symlink(victimFile, dir / "dm.dll");

    const char* previous = std::getenv("TMPDIR");
    const std::string restore = previous ? previous : "";
    ::setenv("TMPDIR", dir.str().c_str(), 1);
    const AutomationBootstrap defaults = DefaultAutomationBootstrap();
    const fs::path first = defaults.tempFolder();
    const fs::path second = defaults.tempFolder();
    bootstrap.tempFolder = defaults.tempFolder;
    EXPECT_THROW(InstallAutomation(bootstrap), ProgramEnd);
    if (previous)
        ::setenv("TMPDIR", restore.c_str(), 1);
    else
        ::unsetenv("TMPDIR");

    for (const fs::path& folder : {first, second}) {
        EXPECT_EQ(folder.parent_path(), dir.path());
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder))) << folder;
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
    }
    EXPECT_NE(first, second);
    ASSERT_EQ(commands.size(), 1u);
    const fs::path written = commands[0].arguments.at(1);
    EXPECT_NE(written.parent_path(), dir.path());
    EXPECT_EQ(written.parent_path().parent_path(), dir.path());
    EXPECT_EQ(test::ReadBytes(written), bootstrap.componentImage);
    EXPECT_EQ(test::ReadBytes(victimFile), "the victim's own");

    // Given the shared folder itself, the write replaces the link instead of following it.
    EXPECT_TRUE(defaults.writeFile(dir / "dm.dll", bootstrap.componentImage));
    EXPECT_FALSE(fs::is_symlink(dir / "dm.dll"));
    EXPECT_EQ(test::ReadBytes(victimFile), "the victim's own");
}

}  // namespace
}  // namespace orlo::test
