#include "orlo/base/file_write.h"

// Writing files on Windows: exclusive creation (CREATE_NEW), names with random characters,
// links not followed (FILE_FLAG_OPEN_REPARSE_POINT), only disk files appended to.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <random>
#include <system_error>

namespace orlo {
namespace {

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

std::string Reason(DWORD code) { return std::system_category().message(static_cast<int>(code)); }

std::string RandomName(std::string_view prefix) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::string name(prefix);
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

bool WriteAndClose(HANDLE file, std::string_view bytes) {
    bool ok = true;
    while (ok && !bytes.empty()) {
        DWORD written = 0;
        const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
        ok = WriteFile(file, bytes.data(), chunk, &written, nullptr) && written > 0;
        bytes.remove_prefix(written);
    }
    ok = FlushFileBuffers(file) && ok;
    return CloseHandle(file) && ok;
}

HANDLE CreateNew(const std::filesystem::path& path) {
    return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

bool WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes, FileAccess,
                        std::string* error) {
    if (path.empty() || !path.has_filename()) return Fail(error, "no file name");
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path temporary = folder / RandomName(".orlo-");
        HANDLE file = CreateNew(temporary);
        if (file == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return Fail(error, "cannot make a file in " + folder.string() + ": " + Reason(GetLastError()));
        }
        if (!WriteAndClose(file, bytes)) {
            const DWORD failed = GetLastError();
            DeleteFileW(temporary.c_str());
            return Fail(error, "cannot write " + temporary.string() + ": " + Reason(failed));
        }
        if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            const DWORD failed = GetLastError();
            DeleteFileW(temporary.c_str());
            return Fail(error, "cannot replace " + path.string() + ": " + Reason(failed));
        }
        return true;
    }
    return Fail(error, "cannot make a file in " + folder.string());
}

bool WriteNewFile(const std::filesystem::path& path, std::string_view bytes, FileAccess, std::string* error) {
    HANDLE file = CreateNew(path);
    if (file == INVALID_HANDLE_VALUE) return Fail(error, path.string() + ": " + Reason(GetLastError()));
    if (!WriteAndClose(file, bytes)) {
        const DWORD failed = GetLastError();
        DeleteFileW(path.c_str());
        return Fail(error, "cannot write " + path.string() + ": " + Reason(failed));
    }
    return true;
}

std::filesystem::path MakePrivateTempFolder(std::string_view prefix, std::string* error) {
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec) {
        Fail(error, "no temporary folder: " + ec.message());
        return {};
    }
    // The user's temporary folder is the user's own; a new folder in it inherits that.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder = temp / RandomName(prefix);
        if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    Fail(error, "cannot make a folder in " + temp.string() + ": " + Reason(GetLastError()));
    return {};
}

int OpenAppendRegular(const std::filesystem::path& path, std::string* error) {
    HANDLE file =
        CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Fail(error, path.string() + ": " + Reason(GetLastError()));
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        CloseHandle(file);
        Fail(error, path.string() + " is not a regular file");
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_APPEND | _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        Fail(error, path.string() + ": cannot be opened");
    }
    return fd;
}

}  // namespace orlo
