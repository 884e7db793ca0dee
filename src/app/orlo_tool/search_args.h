#pragma once
// Argument helpers shared by the search sub-commands of orlo-tool (findpic, findstr, dict-add).

#include "orlo/image/image.h"
#include "orlo/vision/image_codec.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orlo::tool {

// The folder of the running executable: where Orlo keeps its pictures and "zk.txt".
inline std::string ProgramFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

inline std::optional<int> ParseInt(const std::string& s) {
    int v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

inline std::optional<double> ParseDouble(const std::string& s) {
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || v != v) return std::nullopt;
    return v;
}

// Splits `args` into positional ones and "--name value" options listed in `names`;
// false (with a message) when an option lacks its value or is unknown.
inline bool SplitOptions(const std::vector<std::string>& args, const std::vector<std::string>& names,
                         std::vector<std::string>& positional,
                         std::vector<std::pair<std::string, std::string>>& options, const char* command) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i].size() > 2 && args[i].rfind("--", 0) == 0) {
            bool known = false;
            for (const auto& n : names) known = known || args[i] == n;
            if (!known || i + 1 >= args.size()) {
                std::fprintf(stderr, "orlo-tool %s: %s '%s'\n", command,
                             known ? "missing value for" : "unknown option", args[i].c_str());
                return false;
            }
            options.emplace_back(args[i], args[i + 1]);
            ++i;
        } else {
            positional.push_back(args[i]);
        }
    }
    return true;
}

inline std::optional<std::string> Option(const std::vector<std::pair<std::string, std::string>>& options,
                                         const std::string& name) {
    std::optional<std::string> v;
    for (const auto& [n, value] : options)
        if (n == name) v = value;
    return v;
}

inline bool LoadScreen(const std::string& path, Image& out, const char* command) {
    std::string error;
    if (LoadImageFile(path, out, error)) return true;
    std::fprintf(stderr, "orlo-tool %s: cannot read screen image '%s': %s\n", command, path.c_str(),
                 error.c_str());
    return false;
}

// Four region corners from positional[first..first+3]; prints the bad one.
inline bool ParseRegion(const std::vector<std::string>& p, std::size_t first, int out[4],
                        const char* command) {
    static const char* kNames[] = {"X1", "Y1", "X2", "Y2"};
    for (int i = 0; i < 4; ++i) {
        const auto v = ParseInt(p[first + i]);
        if (!v) {
            std::fprintf(stderr, "orlo-tool %s: %s must be an integer, not '%s'\n", command, kNames[i],
                         p[first + i].c_str());
            return false;
        }
        out[i] = *v;
    }
    return true;
}

}  // namespace orlo::tool
