#include "orlo/base/file_read.h"

// Reading files on POSIX systems.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace orlo {
namespace {

FileRead Failed(FileReadFault fault, int errorNumber = 0) {
    FileRead result;
    result.fault = fault;
    result.errorNumber = errorNumber;
    return result;
}

FileReadFault FaultOfErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return FileReadFault::Missing;
        case EACCES:
        case EPERM:
            return FileReadFault::NoPermission;
        case EISDIR:
            return FileReadFault::Directory;
        case ENXIO:
        case ENODEV:
            return FileReadFault::NotRegular;
        default:
            return FileReadFault::ReadError;
    }
}

// The fault for a file of this type, None for a regular file.
FileReadFault FaultOfType(mode_t mode) {
    if (S_ISREG(mode)) return FileReadFault::None;
    return S_ISDIR(mode) ? FileReadFault::Directory : FileReadFault::NotRegular;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

FileStamp StatRegularFile(const std::filesystem::path& path) {
    FileStamp stamp;
    struct stat st {};
    if (path.empty()) {
        stamp.fault = FileReadFault::Missing;
    } else if (::stat(path.c_str(), &st) != 0) {
        stamp.fault = FaultOfErrno(errno);
    } else if ((stamp.fault = FaultOfType(st.st_mode)) == FileReadFault::None) {
        stamp.size = static_cast<std::int64_t>(st.st_size);
        stamp.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    }
    return stamp;
}

FileRead ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
    if (path.empty()) return Failed(FileReadFault::Missing);
    // Refuse what is not a regular file before opening it: opening a device can have effects
    // of its own.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) return Failed(FaultOfErrno(errno), errno);
    if (const auto fault = FaultOfType(before.st_mode); fault != FileReadFault::None) return Failed(fault);

    // Non-blocking, so a FIFO swapped in since the check cannot make the open wait for a writer.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return Failed(FaultOfErrno(errno), errno);
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) return Failed(FileReadFault::ReadError, errno);
    if (const auto fault = FaultOfType(opened.st_mode); fault != FileReadFault::None) return Failed(fault);
    if (opened.st_size > 0 && static_cast<std::uintmax_t>(opened.st_size) > maxBytes)
        return Failed(FileReadFault::TooLarge);

    FileRead result;
    // /proc entries report size 0 and still have content: read until the end, whatever the size.
    result.bytes.reserve(static_cast<std::size_t>(opened.st_size > 0 ? opened.st_size : 0));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Failed(FileReadFault::ReadError, errno);
        }
        if (n == 0) break;
        if (result.bytes.size() + static_cast<std::size_t>(n) > maxBytes)
            return Failed(FileReadFault::TooLarge);
        result.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return result;
}

}  // namespace orlo
