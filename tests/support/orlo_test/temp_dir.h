#pragma once
// A fresh folder under the system's temp folder, removed with everything in it when the
// object goes, and small helpers to write and read the files a test puts there.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace orlo::test {

class TempDir {
public:
    // A random name that no one else holds: create_directory fails on an existing folder, so
    // two tests (or two suites) never share one.
    TempDir() {
        const auto parent = std::filesystem::temp_directory_path();
        std::random_device seed;
        std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, "orlo-test-%012llx",
                          static_cast<unsigned long long>(random() & 0xffffffffffffULL));
            std::error_code ec;
            if (std::filesystem::create_directory(parent / name, ec)) {
                path_ = parent / name;
                return;
            }
            if (ec)
                throw std::runtime_error("cannot create a folder in " + parent.string() + ": " +
                                         ec.message());
        }
        throw std::runtime_error("no free temporary folder name in " + parent.string());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace orlo::test
