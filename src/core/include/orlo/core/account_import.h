#pragma once
// The account file import: a text file, one account per line, the account name and the
// password joined by "=". It fills AccountLines and the account table, one checked row per
// account, AccountLines entry i − 1 belonging to row i.
//
// How it treats the edges of the format:
// - Encoding: a file that is well-formed UTF-8 (with or without a byte-order mark) is read
//   as UTF-8; any other file as GBK, the format stored account files have always had. A
//   file with a UTF-8 mark that is not UTF-8 after it is rejected at the first bad line.
// - Lines end at CR LF, LF or a lone CR, mixed as they come, so no line ending can reach
//   a password. A final line ending gives no extra line.
// - Empty lines are skipped: they give neither a row nor an AccountLines entry, so rows
//   and AccountLines stay aligned; line numbers in messages still count them.
// - A line without "=", one that is not text in the file's encoding, or one holding a
//   control character (Tab, ESC, BEL, DEL, ...: they would be typed as keys) rejects the
//   whole file: nothing is imported, the table and AccountLines keep what they had, and
//   the message names the file's line number. The program goes on.
// - A file that cannot be read (missing, a folder, a FIFO or device, no permission, a read
//   error) is rejected the same way, with a message that names the path and the reason;
//   nothing is emptied.
// - The table holds kMaxRows rows: the first kMaxRows accounts are imported, the rest are
//   left out and the import says from which line on and how many.

#include "orlo/base/file_read.h"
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
    enum class Fault { None, Unreadable, NoSeparator, NotText, ControlCharacter };

    std::vector<std::string> lines;  // AccountLines: the file's lines as UTF-8, one per row
    std::vector<std::array<std::string, AccountTable::kColumnCount>> rows;  // the rows' cells
    Fault fault = Fault::None;
    int faultLine = 0;                              // the file's line number (1-based) of a line fault
    std::string path;                               // the file, for the message of an unreadable one
    FileReadFault readFault = FileReadFault::None;  // why an unreadable file could not be read
    std::string readReason;                         // the same in English, for logs and tools
    int firstLeftOutLine = 0;   // the file's line number of the first account not imported
    int leftOutCount = 0;       // accounts past kMaxRows, not imported

    bool ok() const { return fault == Fault::None; }
    // For a rejected file: the operator's message with the line number or the read fault.
    std::string message() const;
    // When accounts were left out: which and how many; empty otherwise.
    std::string leftOutNote() const;
};

// Parses the file's bytes; `mask` puts kMaskText into the account and password cells.
AccountImport ParseAccountFile(std::string_view bytes, bool mask);

// Reads and parses the file named by `path` (UTF-8).
AccountImport ReadAccountFile(std::string_view path, bool mask);

// Replaces every row of the table and AccountLines with the import. A rejected import
// changes nothing and returns false.
bool ApplyAccountImport(Runtime& rt, const AccountImport& import);

// An import while clients run ("输入账号" after a login). Each row keeps the client the login
// recorded for it (GameWindows, GameProcessIds and its engine's binding are row-numbered and
// stay), so its status keeps what it read rather than "未绑定"; rows beyond the recorded clients
// read "未绑定". The result lists the rows whose client is still logged in with the account
// the row held before the import, not the one it holds now.
struct ReimportResult {
    bool ok = false;
    std::vector<int> keptClients;   // rows that kept their client
    std::vector<int> otherAccount;  // of those, rows whose account changed
};
ReimportResult ReimportKeepingClients(Runtime& rt, const AccountImport& import);

}  // namespace orlo
