#pragma once
// Writing files without surprises. Every file Orlo writes goes through here: settings files,
// the window layout, the operator log, saved templates, the run folders of `orlo-tool`.
//
// - Nothing is written through a name someone else may have planted. A replaced file is
//   written to a new file made exclusively beside it (never an existing one, never through a
//   symbolic link) and renamed over the old one; a new file is made exclusively; a log is
//   appended to only when the name holds a regular file of its own (no link followed).
// - Nothing waits: a FIFO or device at a log's name is refused, not opened for a writer.
// - Temporary folders get names nobody can guess and are made afresh, private to the user.
// - Nothing is thrown: a failure gives false (or an empty path) and a reason in words.

#include <filesystem>
#include <string>
#include <string_view>

namespace orlo {

// Owner read and write (0600), or read for everyone too (0644).
enum class FileAccess { Private, Readable };

// Replaces the file at `path` with `bytes`: a new temporary file in the same folder (a short
// name of its own, whatever the length of the final name) is written and renamed over the
// path, so the old file stays whole until then and a link at the path is replaced, not
// followed. False, with `error` saying why, when it cannot.
bool WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes, FileAccess access,
                        std::string* error = nullptr);

// Makes a new file at `path` holding `bytes`; fails when anything (a file, a link) is there.
bool WriteNewFile(const std::filesystem::path& path, std::string_view bytes, FileAccess access,
                  std::string* error = nullptr);

// A new folder in the system's temporary folder named `prefix` and six random characters,
// made afresh and private to the user (0700). Empty, with `error` saying why, when it cannot.
std::filesystem::path MakePrivateTempFolder(std::string_view prefix, std::string* error = nullptr);

// Opens the regular file at `path` for appending, creating it private (0600) when it is
// missing. A link, folder, FIFO, socket or device at the path is refused without waiting for
// a reader. A file descriptor (to be closed by the caller), or -1 with `error` saying why.
int OpenAppendRegular(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace orlo
