#pragma once
// Shared pieces of the platform tests: temporary folders, the helper programs, and a private
// Xvfb for tests that need an X server.

#include "orlo/platform/process.h"
#include "orlo/platform/x11_connection.h"
#include "orlo/platform/xvfb_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace orlo::test {

namespace fs = std::filesystem;

inline const fs::path kSleeper = ORLO_TEST_SLEEPER;
inline const fs::path kXClient = ORLO_TEST_XCLIENT;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "orlo-platform-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& p) const { return path_ / p; }

private:
    fs::path path_;
};

// A copy of a helper program under another file name (the image name tests look for).
inline fs::path CopyProgram(const fs::path& program, const fs::path& target) {
    fs::create_directories(target.parent_path());
    fs::copy_file(program, target, fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms::owner_all);
    return target;
}

inline std::vector<std::string> ReadLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Polls `condition` until it holds or a generous deadline passes (the other side is a
// separate process, so there is nothing to wait on but its output).
inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Runs an X server for the test program's lifetime and points DISPLAY at it (this process
// and the programs it starts only).
class XServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (server_ || !XvfbServer::Available()) return;
        std::string error;
        server_ = XvfbServer::Start(XvfbServer::Options{}, &error);
        if (!server_) {
            startError_ = error;
            return;
        }
        setenv("DISPLAY", server_->display().c_str(), 1);
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        if (!XvfbServer::Available())
            GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): X11 test skipped";
        ASSERT_TRUE(server_) << "the private Xvfb did not start: " << startError_;
    }

    static const std::string& display() { return server_->display(); }

    static inline std::unique_ptr<XvfbServer> server_;
    static inline std::string startError_;
};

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

}  // namespace orlo::test
