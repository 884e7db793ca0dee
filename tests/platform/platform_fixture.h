#pragma once
// Shared pieces of the platform tests: the helper programs and the test X client.

#include "orlo/platform/process.h"
#include "orlo_test/eventually.h"
#include "orlo_test/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace orlo::test {

namespace fs = std::filesystem;

inline const fs::path kSleeper = ORLO_TEST_SLEEPER;

// A copy of a helper program under another file name (the image name tests look for).
inline fs::path CopyProgram(const fs::path& program, const fs::path& target) {
    fs::create_directories(target.parent_path());
    fs::copy_file(program, target, fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms::owner_all);
    return target;
}

#ifdef ORLO_TEST_XCLIENT
inline const fs::path kXClient = ORLO_TEST_XCLIENT;

// The test X client, ended with the test.
class TestClient {
public:
    explicit TestClient(const TempDir& dir, std::vector<std::string> args = {}) {
        static int counter = 0;
        log_ = dir / ("client" + std::to_string(++counter) + ".log");
        args.insert(args.begin(), {"--log", log_.string()});
        auto pid = LaunchProcess(kXClient, args);
        if (!pid) throw std::runtime_error("test client did not start");
        pid_ = *pid;
        if (!Eventually([&] { return readyLine().has_value(); }))
            throw std::runtime_error("test client did not show its window");
        std::istringstream in(readyLine()->substr(6));
        in >> main_ >> dialog_ >> helper_;
    }
    ~TestClient() { KillProcess(pid_); }
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;

    ProcessId pid() const { return pid_; }
    std::uint32_t main() const { return main_; }
    std::uint32_t dialog() const { return dialog_; }
    std::uint32_t helper() const { return helper_; }

    // Logged input lines (everything after "ready").
    std::vector<std::string> events() const {
        auto lines = ReadLines(log_);
        std::vector<std::string> out;
        bool ready = false;
        for (auto& l : lines) {
            if (ready) out.push_back(l);
            if (l.rfind("ready ", 0) == 0) ready = true;
        }
        return out;
    }

    // Waits until at least `count` logged lines start with `prefix`; returns those lines.
    std::vector<std::string> waitFor(const std::string& prefix, std::size_t count = 1) const {
        std::vector<std::string> found;
        Eventually([&] {
            found.clear();
            for (auto& l : events())
                if (l.rfind(prefix, 0) == 0) found.push_back(l);
            return found.size() >= count;
        });
        return found;
    }

private:
    std::optional<std::string> readyLine() const {
        for (auto& l : ReadLines(log_))
            if (l.rfind("ready ", 0) == 0) return l;
        return std::nullopt;
    }

    fs::path log_;
    ProcessId pid_ = 0;
    std::uint32_t main_ = 0, dialog_ = 0, helper_ = 0;
};
#endif

}  // namespace orlo::test
