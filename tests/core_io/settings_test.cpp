#include "orlo/core/settings.h"

#include "orlo_test/temp_dir.h"
#include "orlo/core/encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace orlo {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

TEST(SettingsFiles, NamesAndBoxesInOrder) {
    ASSERT_EQ(kSettingsFiles.size(), 3u);
    EXPECT_EQ(kSettingsFiles[0].fileName, "账密.ini");
    EXPECT_EQ(kSettingsFiles[0].box.name, "编辑框1");
    EXPECT_EQ(kSettingsFiles[1].fileName, "游戏.ini");
    EXPECT_EQ(kSettingsFiles[1].box.name, "编辑框2");
    EXPECT_EQ(kSettingsFiles[2].fileName, "角色取名.ini");
    EXPECT_EQ(kSettingsFiles[2].box.name, "编辑框28");
}

TEST(SettingsFiles, FirstRunWithoutFilesGivesEmptyTexts) {
    TempDir dir;
    for (const auto& file : kSettingsFiles) EXPECT_EQ(LoadSettingText(dir.path(), file.fileName), "");
}

TEST(SettingsFiles, ChinesePathRoundTripsAsRawGbk) {
    TempDir base;
    const auto dir = base.path() / PathFromUtf8("启动目录");
    std::filesystem::create_directory(dir);
    const std::string text = "/home/操作员/账号 列表\\征途.txt";
    ASSERT_TRUE(SaveSettingText(dir, "账密.ini", text));

    // No header, key, line ending or zero: exactly the GBK bytes of the text.
    EXPECT_EQ(ReadBytes(dir / PathFromUtf8("账密.ini")), Utf8ToGbk(text).value());
    EXPECT_EQ(LoadSettingText(dir, "账密.ini"), text);
}

TEST(SettingsFiles, EmptyTextGivesEmptyFile) {
    TempDir dir;
    ASSERT_TRUE(SaveSettingText(dir.path(), "游戏.ini", "old"));
    ASSERT_TRUE(SaveSettingText(dir.path(), "游戏.ini", ""));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / PathFromUtf8("游戏.ini")));
    EXPECT_EQ(ReadBytes(dir.path() / PathFromUtf8("游戏.ini")), "");
}

TEST(SettingsFiles, TextEndsAtFirstZeroByte) {
    TempDir dir;
    WriteBytes(dir.path() / PathFromUtf8("角色取名.ini"), Utf8ToGbk("龙").value() + std::string("\0tail", 5));
    EXPECT_EQ(LoadSettingText(dir.path(), "角色取名.ini"), "龙");
}

TEST(SettingsFiles, FileThatIsNotGbkLoadsEmpty) {
    TempDir dir;
    WriteBytes(dir.path() / PathFromUtf8("角色取名.ini"), "ab\x81");
    EXPECT_EQ(LoadSettingText(dir.path(), "角色取名.ini"), "");
}

TEST(SettingsFiles, FailedWriteLeavesOldFile) {
    TempDir dir;
    ASSERT_TRUE(SaveSettingText(dir.path(), "角色取名.ini", "旧"));
    EXPECT_FALSE(SaveSettingText(dir.path(), "角色取名.ini", "\xF0\x9F\x98\x80"));  // no GBK form
    EXPECT_FALSE(SaveSettingText(dir.path() / "missing-dir", "角色取名.ini", "x"));
    EXPECT_EQ(LoadSettingText(dir.path(), "角色取名.ini"), "旧");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / PathFromUtf8("角色取名.ini.new")));
}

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
