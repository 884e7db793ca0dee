#pragma once
// The runtime's clock. Every pause of every task waits on it, so tests can swap in a
// simulated clock and run minutes of pauses in milliseconds.

#include <cstdint>
#include <stop_token>

namespace orlo {

class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds since the clock started; also serves as the tick count for reseeding.
    virtual std::int64_t nowMs() const = 0;

    // Blocks for `ms` milliseconds, or until `stop` is requested. Returns false when it
    // returned because of the stop request.
    virtual bool sleepFor(std::int64_t ms, const std::stop_token& stop) = 0;

    // Bookkeeping for simulated clocks, which advance only when every thread they know
    // of is waiting: the spawner calls threadStarting() before a new thread runs, and the
    // thread calls threadFinished() as its last act.
    virtual void threadStarting() {}
    virtual void threadFinished() {}
};

// A local date and time of day, as a calendar shows it (month and day from 1).
struct LocalDateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The machine's local date and time now.
LocalDateTime SystemLocalTime();

// Wall-clock time; waits wake at once on a stop request.
class SystemClock final : public Clock {
public:
    SystemClock();
    std::int64_t nowMs() const override;
    bool sleepFor(std::int64_t ms, const std::stop_token& stop) override;

    static SystemClock& instance();

private:
    std::int64_t start_;
};

}  // namespace orlo
