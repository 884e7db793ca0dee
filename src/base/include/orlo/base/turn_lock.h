#pragma once
// A lock that hands over in arrival order. A row's instance is called by its worker and its
// helper threads; a thread that calls without pauses (the quest accept thread polls so) must
// not starve the others, as an ordinary mutex lets it do.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace orlo {

class TurnLock {
public:
    void lock() {
        std::unique_lock guard(mutex_);
        const std::uint64_t ticket = next_++;
        turn_.wait(guard, [&] { return serving_ == ticket; });
    }
    void unlock() {
        {
            std::lock_guard guard(mutex_);
            ++serving_;
        }
        turn_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable turn_;
    std::uint64_t next_ = 0, serving_ = 0;
};

}  // namespace orlo
