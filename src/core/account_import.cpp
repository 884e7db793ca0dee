#include "orlo/core/account_import.h"

#include "orlo/base/log.h"
#include "orlo/core/encoding.h"
#include "orlo/core/settings.h"

#include <fstream>
#include <iterator>

namespace orlo {

std::string AccountImport::message() const {
    if (ok()) return {};
    return std::string(kBadAccountFileText) + "（第" + std::to_string(faultLine) + "行）";
}

std::string AccountImport::leftOutNote() const {
    if (leftOutCount == 0) return {};
    return "账号超过" + std::to_string(kMaxRows) + "个：只导入前" + std::to_string(kMaxRows) + "个，第" +
           std::to_string(firstLeftOutLine) + "行起的" + std::to_string(leftOutCount) + "个账号未导入";
}

AccountImport ParseAccountFile(std::string_view bytes, bool mask) {
    AccountImport result;
    if (const auto zero = bytes.find('\0'); zero != std::string_view::npos) bytes = bytes.substr(0, zero);

    // LF and CR never occur inside a GBK character, so the bytes can be split before decoding.
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view raw = bytes.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        if (raw.empty()) continue;

        auto line = GbkToUtf8(raw);
        if (!line) {
            result.fault = AccountImport::Fault::NotGbk;
            result.faultLine = lineNumber;
            break;
        }
        const std::size_t first = line->find('=');
        if (first == std::string::npos) {
            result.fault = AccountImport::Fault::NoSeparator;
            result.faultLine = lineNumber;
            break;
        }
        if (static_cast<int>(result.rows.size()) >= kMaxRows) {
            if (result.leftOutCount++ == 0) result.firstLeftOutLine = lineNumber;
            continue;
        }
        // Only the first two "="-separated fields count: a=b=c gives the password b.
        const std::size_t second = line->find('=', first + 1);
        std::string account = line->substr(0, first);
        std::string password =
            line->substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        const int row = static_cast<int>(result.rows.size()) + 1;
        result.rows.push_back({std::to_string(row), mask ? std::string(kMaskText) : std::move(account),
                               mask ? std::string(kMaskText) : std::move(password),
                               std::string(kMainLineText), std::string(kUnboundText)});
        result.lines.push_back(std::move(*line));
    }
    if (!result.ok()) {
        result.lines.clear();
        result.rows.clear();
        result.firstLeftOutLine = result.leftOutCount = 0;
    }
    return result;
}

AccountImport ReadAccountFile(std::string_view path, bool mask) {
    AccountImport unread;
    unread.fileRead = false;
    if (path.empty()) return unread;
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    if (!in) return unread;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return unread;
    return ParseAccountFile(bytes, mask);
}

bool ApplyAccountImport(Runtime& rt, const AccountImport& import) {
    if (!import.ok()) {
        Log(LogLevel::Warning, "account file rejected at line " + std::to_string(import.faultLine) +
                                   "; table and account lines kept");
        return false;
    }
    rt.table.clear();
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

}  // namespace orlo
