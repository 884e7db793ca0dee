#pragma once
// Waiting on another process or the X server, where there is nothing to wait on but what
// the other side shows (a file, a window, a pixel). Never for the pauses of a task: tasks
// run on the virtual clock.

#include <chrono>
#include <functional>
#include <thread>

namespace orlo::test {

// Polls `condition` until it holds (true) or `timeout` has passed (false).
inline bool Eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace orlo::test
