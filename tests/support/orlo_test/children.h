#pragma once
// The programs a test started, ended with it by their ids, and names no other test process
// uses at the same time.

#include "orlo/base/file_read.h"
#include "orlo/base/system.h"
#include "orlo/platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace orlo::test {

class Children {
public:
    Children() = default;
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;
    ~Children() {
        for (auto pid : pids_) KillProcess(pid);
    }

    // Starts `program`; 0 (and a failed expectation) when it cannot.
    ProcessId start(const std::filesystem::path& program, const std::vector<std::string>& args = {},
                    const std::filesystem::path& folder = {},
                    const std::vector<std::pair<std::string, std::string>>& env = {}) {
        const auto pid = LaunchProcess(program, args, folder, env);
        EXPECT_TRUE(pid.has_value()) << Utf8Text(program);
        if (!pid) return 0;
        pids_.push_back(*pid);
        return *pid;
    }
    const std::vector<ProcessId>& pids() const { return pids_; }

private:
    std::vector<ProcessId> pids_;
};

// `stem` and `ext` around this process's id.
inline std::string Unique(const std::string& stem, const std::string& ext) {
    return stem + std::to_string(CurrentProcessId()) + ext;
}

}  // namespace orlo::test
