#include "orlo/platform/wine.h"

// The Wine command found in PATH (POSIX: ':'-separated folders, the execute permission).

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace orlo {

std::filesystem::path FindProgram(std::string_view command) {
    if (command.empty()) return {};
    auto executable = [](const std::filesystem::path& p) {
        std::error_code ec;
        return std::filesystem::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
    };
    if (command.find('/') != std::string_view::npos) {
        const std::filesystem::path p(command);
        return executable(p) ? p : std::filesystem::path{};
    }
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty()) {
        const auto colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        const std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / command;
        if (executable(candidate)) return candidate;
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return {};
}

}  // namespace orlo
