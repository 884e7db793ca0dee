// Saving settings where links were planted: POSIX links and modes, so not under Windows.

#include "orlo/core/settings.h"
#include "orlo_test/temp_dir.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace orlo {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// A folder others may write to (a run folder planted in the shared temporary folder) can hold
// links at the names a save used to write through, and at the file itself. The save writes a
// new private file and renames it into place: the link is replaced, its target left as it was.
TEST(SettingsFiles, ASaveWritesThroughNoLinkPlantedInTheFolder) {
    namespace fs = std::filesystem;
    TempDir dir, victim;
    const fs::path victimFile = victim / "victim.txt";
    const char* const planted[] = {"账密.ini.new", "账密.ini"};
    for (const char* name : planted) {
        SCOPED_TRACE(name);
        WriteBytes(victimFile, "the victim's own");
        fs::remove(dir.path() / PathFromUtf8(name));
        fs::create_symlink(victimFile, dir.path() / PathFromUtf8(name));
        ASSERT_TRUE(SaveSettingText(dir.path(), "账密.ini", "/home/操作员/账号.txt"));
        EXPECT_EQ(ReadBytes(victimFile), "the victim's own");
        const fs::path saved = dir.path() / PathFromUtf8("账密.ini");
        EXPECT_FALSE(fs::is_symlink(saved));
        EXPECT_EQ(LoadSettingText(dir.path(), "账密.ini"), "/home/操作员/账号.txt");
        EXPECT_EQ(fs::status(saved).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    // Nothing is left beside the files but the link planted first.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"账密.ini", "账密.ini.new"}));
}

}  // namespace
}  // namespace orlo
