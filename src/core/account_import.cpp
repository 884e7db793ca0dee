#include "orlo/core/account_import.h"

#include "orlo/base/log.h"
#include "orlo/core/encoding.h"
#include "orlo/core/settings.h"

#include <algorithm>

namespace orlo {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::size_t kMaxAccountFileBytes = std::size_t{16} << 20;

std::string_view ReadFaultText(FileReadFault fault) {
    switch (fault) {
        case FileReadFault::None:
            return {};
        case FileReadFault::Missing:
            return "文件不存在";
        case FileReadFault::Directory:
            return "这是一个文件夹";
        case FileReadFault::NotRegular:
            return "不是普通文件";
        case FileReadFault::NoPermission:
            return "没有读取权限";
        case FileReadFault::TooLarge:
            return "文件太大";
        case FileReadFault::ReadError:
            return "读取出错";
    }
    return {};
}

// A C0 control (Tab included), DEL or a C1 control (U+0080–U+009F) in UTF-8 text.
bool HasControlCharacter(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x20 || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) return true;
    }
    return false;
}

struct RawLine {
    std::string_view bytes;
    int number;       // 1-based, counting every line ending
    std::size_t end;  // offset just past the line's bytes (before its line ending)
};

// Splits at CR LF, LF and lone CR. Neither byte occurs inside a GBK or UTF-8 character, so
// the bytes can be split before they are decoded. A final line ending gives no extra line.
std::vector<RawLine> SplitLines(std::string_view bytes) {
    std::vector<RawLine> lines;
    std::size_t start = 0;
    int number = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = bytes.size();
        lines.push_back({bytes.substr(start, end - start), ++number, end});
        start = end;
        if (start < bytes.size() && bytes[start] == '\r') ++start;
        if (start < bytes.size() && bytes[start] == '\n' && (start == end || bytes[start - 1] == '\r'))
            ++start;
    }
    return lines;
}

}  // namespace

std::string AccountImport::message() const {
    switch (fault) {
        case Fault::None:
            return {};
        case Fault::Unreadable:
            if (path.empty()) return "账号文件读不到，账号表没有改动：（路径是空的）";
            return "账号文件读不到，账号表没有改动：" + path + "（" + std::string(ReadFaultText(readFault)) +
                   "）";
        case Fault::NoSeparator:
            return std::string(kBadAccountFileText) + "（第" + std::to_string(faultLine) + "行）";
        case Fault::NotText:
            return std::string(kBadAccountFileText) + "（第" + std::to_string(faultLine) +
                   "行：不是UTF-8或GBK文本）";
        case Fault::ControlCharacter:
            return std::string(kBadAccountFileText) + "（第" + std::to_string(faultLine) + "行：含控制字符）";
    }
    return {};
}

std::string AccountImport::leftOutNote() const {
    if (leftOutCount == 0) return {};
    return "账号超过" + std::to_string(kMaxRows) + "个：只导入前" + std::to_string(kMaxRows) + "个，第" +
           std::to_string(firstLeftOutLine) + "行起的" + std::to_string(leftOutCount) + "个账号未导入";
}

AccountImport ParseAccountFile(std::string_view bytes, bool mask) {
    AccountImport result;
    // One encoding for the whole file: UTF-8 when it is well-formed UTF-8, else GBK. A mark
    // says UTF-8; if what follows it is not, the file is rejected at the line that breaks.
    const bool marked = bytes.starts_with(kUtf8Mark);
    if (marked) bytes.remove_prefix(kUtf8Mark.size());
    const auto invalidAt = FirstInvalidUtf8(bytes);
    const bool utf8 = marked || !invalidAt;

    for (const RawLine& raw : SplitLines(bytes)) {
        if (raw.bytes.empty()) continue;
        const auto fail = [&](AccountImport::Fault fault) {
            result.fault = fault;
            result.faultLine = raw.number;
        };
        std::optional<std::string> decoded;
        if (!utf8)
            decoded = GbkToUtf8(raw.bytes);
        else if (!invalidAt || *invalidAt >= raw.end)
            decoded = std::string(raw.bytes);
        if (!decoded) {
            fail(AccountImport::Fault::NotText);
            break;
        }
        std::string& line = *decoded;
        if (HasControlCharacter(line)) {
            fail(AccountImport::Fault::ControlCharacter);
            break;
        }
        const std::size_t first = line.find('=');
        if (first == std::string::npos) {
            fail(AccountImport::Fault::NoSeparator);
            break;
        }
        if (static_cast<int>(result.rows.size()) >= kMaxRows) {
            if (result.leftOutCount++ == 0) result.firstLeftOutLine = raw.number;
            continue;
        }
        // Only the first two "="-separated fields count: a=b=c gives the password b.
        const std::size_t second = line.find('=', first + 1);
        std::string account = line.substr(0, first);
        std::string password =
            line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        const int row = static_cast<int>(result.rows.size()) + 1;
        result.rows.push_back({std::to_string(row), mask ? std::string(kMaskText) : std::move(account),
                               mask ? std::string(kMaskText) : std::move(password),
                               std::string(kMainLineText), std::string(kUnboundText)});
        result.lines.push_back(std::move(line));
    }
    if (!result.ok()) {
        result.lines.clear();
        result.rows.clear();
        result.firstLeftOutLine = result.leftOutCount = 0;
    }
    return result;
}

AccountImport ReadAccountFile(std::string_view path, bool mask) {
    const FileRead file = ReadRegularFile(PathFromUtf8(path), kMaxAccountFileBytes);
    if (!file.ok()) {
        AccountImport unread;
        unread.fault = AccountImport::Fault::Unreadable;
        unread.readFault = file.fault;
        unread.readReason = file.reason();
        unread.path = std::string(path);
        return unread;
    }
    return ParseAccountFile(file.bytes, mask);
}

bool ApplyAccountImport(Runtime& rt, const AccountImport& import) {
    if (!import.ok()) {
        if (import.fault == AccountImport::Fault::Unreadable)
            Log(LogLevel::Warning,
                "account file " + import.path + " " + import.readReason + "; table and account lines kept");
        else
            Log(LogLevel::Warning, "account file rejected at line " + std::to_string(import.faultLine) +
                                       "; table and account lines kept");
        return false;
    }
    rt.table.clear();
    rt.rowOutcomes.reset();
    rt.accountLines.assign(import.lines);
    for (const auto& cells : import.rows) {
        const int row = rt.table.appendRow() + 1;
        if (row == 0) break;  // the table is full; the import never holds more than it takes
        for (int column = 0; column < AccountTable::kColumnCount; ++column)
            rt.table.setCell(row, column, cells[column]);
        rt.table.setChecked(row, 1);
    }
    Log(LogLevel::Info,
        "imported " + std::to_string(import.rows.size()) + " accounts" +
            (import.leftOutCount ? ", " + std::to_string(import.leftOutCount) + " left out" : ""));
    return true;
}

ReimportResult ReimportKeepingClients(Runtime& rt, const AccountImport& import) {
    ReimportResult result;
    if (!import.ok()) return result;
    const std::vector<std::string> oldLines = rt.accountLines.snapshot();
    std::vector<std::string> oldStatus;
    for (int row = 1; row <= rt.table.rowCount(); ++row) oldStatus.push_back(rt.table.status(row));
    const std::vector<WindowHandle> windows = rt.gameWindows.snapshot();
    result.ok = ApplyAccountImport(rt, import);
    if (!result.ok) return result;
    const auto accountOf = [](const std::string& line) { return line.substr(0, line.find('=')); };
    const std::vector<std::string> newLines = rt.accountLines.snapshot();
    const int rows =
        std::min({rt.table.rowCount(), static_cast<int>(windows.size()), static_cast<int>(oldStatus.size())});
    for (int row = 1; row <= rows; ++row) {
        const std::size_t i = static_cast<std::size_t>(row - 1);
        if (windows[i] == 0) continue;
        rt.table.setStatus(row, oldStatus[i]);
        result.keptClients.push_back(row);
        const bool same =
            i < oldLines.size() && i < newLines.size() && accountOf(oldLines[i]) == accountOf(newLines[i]);
        if (!same) result.otherAccount.push_back(row);
    }
    if (!result.keptClients.empty())
        Log(LogLevel::Info, "re-import: " + std::to_string(result.keptClients.size()) +
                                " rows keep their clients, " + std::to_string(result.otherAccount.size()) +
                                " of them under another account");
    return result;
}

}  // namespace orlo
