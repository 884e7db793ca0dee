#include "orlo/base/file_write.h"

// Writing files on POSIX systems: exclusive creation (O_EXCL, mkstemp, mkdtemp), no link
// followed (O_NOFOLLOW), no open that waits (O_NONBLOCK).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace orlo {
namespace {

bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

std::string Reason(int error) {
    switch (error) {
        case ELOOP:
            return "is a symbolic link";
        case EEXIST:
            return "already exists";
        case EISDIR:
            return "is a directory";
        case ENXIO:
        case ENODEV:
            return "is not a regular file (a FIFO, socket or device)";
        default:
            return std::strerror(error);
    }
}

mode_t ModeOf(FileAccess access) { return access == FileAccess::Private ? 0600 : 0644; }

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Writes, flushes to the disk and closes `fd`; errno of the step that failed.
int Finish(int fd, std::string_view bytes) {
    int failed = 0;
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) failed = errno;
    if (::close(fd) != 0 && !failed) failed = errno;
    return failed;
}

}  // namespace

bool WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes, FileAccess access,
                        std::string* error) {
    if (path.empty() || !path.has_filename()) return Fail(error, "no file name");
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    // A short name of its own: a final name near the system's limit still gets one.
    std::string temporary = (folder / ".orlo-XXXXXX").string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return Fail(error, "cannot make a file in " + folder.string() + ": " + Reason(errno));
    int failed = ::fchmod(fd, ModeOf(access)) == 0 ? 0 : errno;
    if (failed) ::close(fd);
    if (!failed) failed = Finish(fd, bytes);
    if (failed) {
        ::unlink(temporary.c_str());
        return Fail(error, "cannot write " + temporary + ": " + std::strerror(failed));
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        failed = errno;
        ::unlink(temporary.c_str());
        return Fail(error, "cannot replace " + path.string() + ": " + Reason(failed));
    }
    return true;
}

bool WriteNewFile(const std::filesystem::path& path, std::string_view bytes, FileAccess access,
                  std::string* error) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, ModeOf(access));
    if (fd < 0) return Fail(error, path.string() + " " + Reason(errno));
    if (const int failed = Finish(fd, bytes); failed != 0) {
        ::unlink(path.c_str());
        return Fail(error, "cannot write " + path.string() + ": " + std::strerror(failed));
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
    std::string pattern = (temp / (std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        Fail(error, "cannot make a folder in " + temp.string() + ": " + std::strerror(errno));
        return {};
    }
    return pattern;
}

int OpenAppendRegular(const std::filesystem::path& path, std::string* error) {
    // Anything but a regular file is refused before it is opened: opening a device can have
    // effects of its own.
    struct stat before {};
    if (::lstat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        const int why = S_ISLNK(before.st_mode) ? ELOOP : S_ISDIR(before.st_mode) ? EISDIR : ENXIO;
        Fail(error, path.string() + " " + Reason(why));
        return -1;
    }
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        Fail(error, path.string() + " " + Reason(errno));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Fail(error, path.string() + " " + Reason(S_ISDIR(st.st_mode) ? EISDIR : ENXIO));
        return -1;
    }
    ::fcntl(fd, F_SETFL, O_WRONLY | O_APPEND);  // writes to a regular file may block as usual
    return fd;
}

}  // namespace orlo
