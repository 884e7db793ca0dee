#include "orlo/base/file_read.h"

// Reading files on Windows: paths are passed as UTF-16, files are opened for shared reading,
// and only disk files are read (a pipe, console or device is refused before any read).

#include <windows.h>

namespace orlo {
namespace {

FileRead Failed(FileReadFault fault) {
    FileRead result;
    result.fault = fault;
    return result;
}

FileReadFault FaultOfError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
            return FileReadFault::Missing;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return FileReadFault::NoPermission;
        default:
            return FileReadFault::ReadError;
    }
}

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

std::int64_t Join(DWORD high, DWORD low) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

}  // namespace

FileStamp StatRegularFile(const std::filesystem::path& path) {
    FileStamp stamp;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty()) {
        stamp.fault = FileReadFault::Missing;
    } else if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        stamp.fault = FaultOfError(GetLastError());
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        stamp.fault = FileReadFault::Directory;
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
        stamp.fault = FileReadFault::NotRegular;
    } else {
        stamp.size = Join(data.nFileSizeHigh, data.nFileSizeLow);
        // FILETIME counts 100 ns steps.
        stamp.modifiedNs =
            Join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime) * 100;
    }
    return stamp;
}

FileRead ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
    const FileStamp stamp = StatRegularFile(path);
    if (!stamp.ok()) return Failed(stamp.fault);
    Handle file(CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        return Failed(FaultOfError(GetLastError()));
    }
    // Swapped for something else since the look: only disk files are read.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return Failed(FileReadFault::NotRegular);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) return Failed(FileReadFault::ReadError);
    if (size.QuadPart > 0 && static_cast<std::uint64_t>(size.QuadPart) > maxBytes)
        return Failed(FileReadFault::TooLarge);

    FileRead result;
    result.bytes.reserve(static_cast<std::size_t>(size.QuadPart > 0 ? size.QuadPart : 0));
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr))
            return Failed(FileReadFault::ReadError);
        if (n == 0) break;
        if (result.bytes.size() + n > maxBytes) return Failed(FileReadFault::TooLarge);
        result.bytes.append(buffer, n);
    }
    return result;
}

}  // namespace orlo
