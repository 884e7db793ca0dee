#pragma once
// The three settings files: each holds nothing but the raw text of one edit box, as GBK
// bytes with no header, key or line ending. They are read when the main window is
// created and written to the start-up directory when it goes.

#include "orlo/core/control_ids.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace orlo {

struct SettingsFile {
    std::string_view fileName;
    LineEditId box;  // the edit box whose text the file holds
};

inline constexpr std::array<SettingsFile, 3> kSettingsFiles{{
    {"账密.ini", kAccountFileBox},
    {"游戏.ini", kGamePathBox},
    {"角色取名.ini", kNamePrefixBox},
}};

// The Wine command and prefix that Windows game clients are started with, each the raw text of
// a file of its own beside the others; empty: the defaults (wine from PATH, $WINEPREFIX).
inline constexpr std::string_view kWineCommandFile = "wine命令.ini";
inline constexpr std::string_view kWinePrefixFile = "wine前缀.ini";

// The text of `fileName` in `directory` (UTF-8), ending at the first zero byte. A file
// that is missing, unreadable, not a regular file (a folder, a FIFO) or not valid GBK gives
// the empty text; every such fault but a missing file is logged. Nothing is thrown.
std::string LoadSettingText(const std::filesystem::path& directory, std::string_view fileName);

// Replaces the whole file with `text` as GBK bytes. The file is written beside and then
// renamed over the old one, so a failed write (including text that has no GBK form)
// leaves the old file as it was; returns false then.
bool SaveSettingText(const std::filesystem::path& directory, std::string_view fileName,
                     std::string_view text);

// UTF-8 file names and directory texts as the program holds them, as paths.
std::filesystem::path PathFromUtf8(std::string_view utf8);

}  // namespace orlo
