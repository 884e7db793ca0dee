#pragma once
// A simulated clock for tests. Time advances only when every thread it knows of is
// waiting, and then jumps straight to the earliest wake-up, so minutes of task pauses run
// in milliseconds and every event has a reproducible time stamp. Past its budget the
// clock expires: every wait fails, which cancels the waiting workers, and the test sees
// expired() == true.

#include "orlo/core/clock.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace orlo::test {

class VirtualClock final : public Clock {
public:
    explicit VirtualClock(std::int64_t budgetMs = 24LL * 3600 * 1000) : budgetMs_(budgetMs) {}

    std::int64_t nowMs() const override;
    bool sleepFor(std::int64_t ms, const std::stop_token& stop) override;
    void threadStarting() override;
    void threadFinished() override;

    // Ends the run: every current and future wait fails.
    void expire();
    bool expired() const;

    // Blocks the calling (unregistered) thread in real time until `done` holds, the clock
    // expires, or `realTimeoutMs` passes; `done` is re-checked whenever the clock moves or
    // a thread ends. Returns done().
    bool waitFor(const std::function<bool()>& done, std::int64_t realTimeoutMs = 30000);

    // The same for a thread that takes part in virtual time (it has called
    // threadStarting()): it steps aside while it waits, and is counted as running again at
    // the very change that wakes it, so the world is frozen whenever it looks at `done`.
    // One such waiter at a time.
    bool await(const std::function<bool()>& done, std::int64_t realTimeoutMs = 30000);

private:
    void advanceIfIdle();  // with mutex_ held
    void changed();        // with mutex_ held: wakes waitFor()/await() callers

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::int64_t now_ = 0;
    std::int64_t budgetMs_;
    int runnable_ = 0;
    std::uint64_t generation_ = 0;  // grows with every change waitFor() should look at
    bool expired_ = false;
    bool awaiting_ = false;  // an await() caller is stepped aside
    std::multimap<std::int64_t, int> wakeups_;
};

}  // namespace orlo::test
