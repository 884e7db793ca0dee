#pragma once
// The account file import: a GBK text file, one account per line, the account name and
// the password joined by "=". It fills AccountLines and the account table, one checked
// row per account, AccountLines entry i − 1 belonging to row i.
//
// How it treats the edges of the format:
// - Lines end at LF; a CR before it is removed, so CR LF files (the usual form) and LF
//   files read alike. A final line ending gives no extra line.
// - Empty lines are skipped: they give neither a row nor an AccountLines entry, so rows
//   and AccountLines stay aligned; line numbers in messages still count them.
// - A line without "=" (or one that is not GBK text) rejects the whole file: nothing is
//   imported, the table and AccountLines keep what they had, and the message names the
//   file's line number. The program goes on.
// - The table holds kMaxRows rows: the first kMaxRows accounts are imported, the rest are
//   left out and the import says from which line on and how many.

#include "orlo/core/runtime.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orlo {

inline constexpr std::string_view kMaskText = "我是你爸，千变万化";
inline constexpr std::string_view kBadAccountFileText = "请输入正确的账号密码路径和格式！！";
inline constexpr std::string_view kMainLineText = "主线";
inline constexpr std::string_view kUnboundText = "未绑定";

struct AccountImport {
    enum class Fault { None, NoSeparator, NotGbk };

    std::vector<std::string> lines;  // AccountLines: the file's lines unchanged, one per row
    std::vector<std::array<std::string, AccountTable::kColumnCount>> rows;  // the rows' cells
    bool fileRead = true;  // false: the file was missing or unreadable and reads as empty
    Fault fault = Fault::None;
    int faultLine = 0;          // the file's line number (1-based) of the fault
    int firstLeftOutLine = 0;   // the file's line number of the first account not imported
    int leftOutCount = 0;       // accounts past kMaxRows, not imported

    bool ok() const { return fault == Fault::None; }
    // For a rejected file: the operator's message with the line number.
    std::string message() const;
    // When accounts were left out: which and how many; empty otherwise.
    std::string leftOutNote() const;
};

// Parses the file's bytes (GBK); `mask` puts kMaskText into the account and password cells.
AccountImport ParseAccountFile(std::string_view bytes, bool mask);

// Reads and parses the file named by `path` (UTF-8).
AccountImport ReadAccountFile(std::string_view path, bool mask);

// Replaces every row of the table and AccountLines with the import. A rejected import
// changes nothing and returns false.
bool ApplyAccountImport(Runtime& rt, const AccountImport& import);

}  // namespace orlo
