#pragma once
// Reading a whole file without surprises. Every file Orlo reads goes through here: the
// account file, the settings files, pictures and screenshots, /proc entries.
//
// - Only a regular file is read. The path is checked before it is opened, and the open
//   never waits: a FIFO, socket or device at the path is refused instead of blocking the
//   caller until some writer appears.
// - Nothing is thrown. A failed open or read (a directory, a file without read permission,
//   a /proc entry whose process ended meanwhile) gives a fault that says which.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace orlo {

enum class FileReadFault {
    None,
    Missing,       // no file at the path (or a folder on the way is missing)
    Directory,     // the path names a folder
    NotRegular,    // a FIFO, socket or device
    NoPermission,  // the file may not be read
    ReadError,     // opening or reading failed otherwise (errorNumber says how)
    TooLarge,      // longer than the caller's limit
};

struct FileRead {
    std::string bytes;
    FileReadFault fault = FileReadFault::None;
    int errorNumber = 0;  // errno of the call that failed, 0 when none did

    bool ok() const { return fault == FileReadFault::None; }
    // Why the read failed, in English for logs and the command line ("is a directory").
    std::string reason() const;
};

// A path from UTF-8 text, on every platform (a plain std::string is read in the system's
// narrow encoding on Windows, which is not UTF-8).
inline std::filesystem::path Utf8Path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The UTF-8 text of a path, on every platform.
inline std::string Utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A fault in words, in English for logs and the command line; empty for None.
std::string FileFaultReason(FileReadFault fault, int errorNumber = 0);

inline constexpr std::size_t kMaxFileReadBytes = std::size_t{256} << 20;

// The whole content of the regular file at `path`, at most `maxBytes` long.
FileRead ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes = kMaxFileReadBytes);

// What a path holds, without opening it: a fault unless it is a regular file, and then its
// size and last modification (nanoseconds on the platform's file clock), so a cache can tell
// an unchanged file from a rewritten one.
struct FileStamp {
    FileReadFault fault = FileReadFault::None;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;

    bool ok() const { return fault == FileReadFault::None; }
    bool operator==(const FileStamp&) const = default;
    // Why the path is no regular file, as FileRead::reason says it ("is a directory").
    std::string reason() const;
};
FileStamp StatRegularFile(const std::filesystem::path& path);

}  // namespace orlo
