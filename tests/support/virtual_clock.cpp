#include "orlo_test/virtual_clock.h"

namespace orlo::test {

std::int64_t VirtualClock::nowMs() const {
    std::lock_guard lock(mutex_);
    return now_;
}

bool VirtualClock::sleepFor(std::int64_t ms, const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    if (expired_) return false;
    const std::int64_t wake = now_ + (ms > 0 ? ms : 0);
    auto entry = wakeups_.emplace(wake, 0);
    --runnable_;
    advanceIfIdle();
    changed_.wait(lock, stop, [&] { return now_ >= wake || expired_; });
    wakeups_.erase(entry);
    ++runnable_;
    return !expired_ && !stop.stop_requested();
}

void VirtualClock::threadStarting() {
    std::lock_guard lock(mutex_);
    ++runnable_;
}

void VirtualClock::threadFinished() {
    std::lock_guard lock(mutex_);
    --runnable_;
    changed();
    advanceIfIdle();
}

void VirtualClock::expire() {
    std::lock_guard lock(mutex_);
    expired_ = true;
    changed();
}

bool VirtualClock::expired() const {
    std::lock_guard lock(mutex_);
    return expired_;
}

bool VirtualClock::waitFor(const std::function<bool()>& done, std::int64_t realTimeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realTimeoutMs);
    for (;;) {
        std::uint64_t seen;
        {
            std::lock_guard lock(mutex_);
            seen = generation_;
        }
        if (done()) return true;
        // After expiry every wait fails, so workers still end: keep watching for them.
        std::unique_lock lock(mutex_);
        if (!changed_.wait_until(lock, deadline, [&] { return generation_ != seen; })) break;
    }
    return done();
}

void VirtualClock::advanceIfIdle() {
    if (runnable_ > 0 || wakeups_.empty()) return;
    const std::int64_t next = wakeups_.begin()->first;
    if (next > budgetMs_) {
        expired_ = true;
    } else if (next > now_) {
        now_ = next;
    } else {
        return;
    }
    changed();
}

void VirtualClock::changed() {
    ++generation_;
    if (awaiting_) {
        awaiting_ = false;
        ++runnable_;  // the awaiting thread holds the world still from this change on
    }
    changed_.notify_all();
}

bool VirtualClock::await(const std::function<bool()>& done, std::int64_t realTimeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realTimeoutMs);
    for (;;) {
        // The generation is read before `done` is looked at: a thread that ends (or anything
        // else that changes) in between then wakes the wait below instead of being missed.
        std::uint64_t seen;
        {
            std::lock_guard lock(mutex_);
            seen = generation_;
        }
        if (done()) return true;
        std::unique_lock lock(mutex_);
        awaiting_ = true;
        --runnable_;
        advanceIfIdle();
        const bool woke = changed_.wait_until(lock, deadline, [&] { return generation_ != seen; });
        if (awaiting_) {  // timed out with nothing changing
            awaiting_ = false;
            ++runnable_;
        }
        if (!woke) break;
    }
    return done();
}

}  // namespace orlo::test
