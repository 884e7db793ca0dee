#include "orlo/base/file_read.h"

#include <cstring>

namespace orlo {

std::string FileRead::reason() const { return FileFaultReason(fault, errorNumber); }

std::string FileStamp::reason() const { return FileFaultReason(fault); }

std::string FileFaultReason(FileReadFault fault, int errorNumber) {
    switch (fault) {
        case FileReadFault::None:
            return {};
        case FileReadFault::Missing:
            return "does not exist";
        case FileReadFault::Directory:
            return "is a directory";
        case FileReadFault::NotRegular:
            return "is not a regular file (a FIFO, socket or device)";
        case FileReadFault::NoPermission:
            return "may not be read (permission denied)";
        case FileReadFault::TooLarge:
            return "is too large";
        case FileReadFault::ReadError:
            return errorNumber ? std::string("cannot be read: ") + std::strerror(errorNumber)
                               : "cannot be read";
    }
    return {};
}

}  // namespace orlo
