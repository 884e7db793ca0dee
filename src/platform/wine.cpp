#include "orlo/platform/wine.h"

#include "orlo/base/file_read.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace orlo {

WineSettings DefaultWineSettings() {
    WineSettings settings;
    if (const char* prefix = std::getenv("WINEPREFIX")) settings.prefix = prefix;
    return settings;
}

bool IsWindowsProgram(const std::filesystem::path& path) {
    // The DOS header's e_lfanew (at 0x3c) points at the PE signature, near the start. Only a
    // regular file is opened (a FIFO would block the open), and only its start is read.
    if (!StatRegularFile(path).ok()) return false;
    std::ifstream in(path, std::ios::binary);
    std::string b(std::size_t{64} << 10, '\0');
    in.read(b.data(), static_cast<std::streamsize>(b.size()));
    b.resize(static_cast<std::size_t>(in.gcount()));
    if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z') return false;
    const std::uint32_t at = static_cast<unsigned char>(b[0x3c]) | static_cast<unsigned char>(b[0x3d]) << 8 |
                             static_cast<unsigned char>(b[0x3e]) << 16 |
                             static_cast<std::uint32_t>(static_cast<unsigned char>(b[0x3f])) << 24;
    return at <= b.size() - 4 && b.compare(at, 4, std::string("PE\0\0", 4)) == 0;
}

}  // namespace orlo
