#include "orlo/core/settings.h"

#include "orlo_test/temp_dir.h"
#include "orlo/core/encoding.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orlo
