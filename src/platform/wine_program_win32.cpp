#include "orlo/platform/wine.h"

// A program named in PATH on Windows: a name with a folder in it is taken as it is; else the
// system's search (the program's folder, the system folders, PATH), with ".exe" when the name
// has no extension.

#include "orlo/base/file_read.h"

#include <windows.h>

#include <string>

namespace orlo {

std::filesystem::path FindProgram(std::string_view command) {
    if (command.empty()) return {};
    std::error_code ec;
    if (command.find_first_of("/\\:") != std::string_view::npos) {
        const std::filesystem::path p = Utf8Path(command);
        return std::filesystem::is_regular_file(p, ec) ? p : std::filesystem::path{};
    }
    const std::wstring name = Utf8Path(command).wstring();
    std::wstring found(32768, L'\0');
    const DWORD n =
        SearchPathW(nullptr, name.c_str(), L".exe", static_cast<DWORD>(found.size()), found.data(), nullptr);
    if (n == 0 || n >= found.size()) return {};
    found.resize(n);
    return std::filesystem::path(found);
}

}  // namespace orlo
