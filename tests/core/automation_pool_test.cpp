// A row's instance shared by its worker and helper threads: calls take turns, and a worker
// stopped while it waits for its turn makes no call.

#include "orlo/core/automation_pool.h"
#include "orlo/core/thread_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace orlo {
namespace {

using namespace std::chrono_literals;

constexpr int kHeldKey = 1;

// Records every key pressed through it; a press of kHeldKey stays inside the call until the
// test releases it. Notes when two calls are inside at once.
class HeldAutomation final : public NullAutomation {
public:
    int KeyPress(int vk) override {
        std::unique_lock lock(mutex_);
        keys_.push_back(vk);
        if (++inside_ > 1) overlapped_ = true;
        changed_.notify_all();
        if (vk == kHeldKey) changed_.wait(lock, [this] { return released_; });
        --inside_;
        return 1;
    }

    void waitUntilPressed(int vk) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return std::find(keys_.begin(), keys_.end(), vk) != keys_.end(); });
    }
    // Whether `vk` is pressed within `limit` (the test waits for a call that must not come).
    bool pressedWithin(int vk, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit,
                                 [&] { return std::find(keys_.begin(), keys_.end(), vk) != keys_.end(); });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    std::vector<int> keys() {
        std::lock_guard lock(mutex_);
        return keys_;
    }
    bool overlapped() {
        std::lock_guard lock(mutex_);
        return overlapped_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> keys_;
    int inside_ = 0;
    bool overlapped_ = false;
    bool released_ = false;
};

TEST(GuardedAutomation, ThreadsSharingAnInstanceTakeTurns) {
    struct Case {
        const char* name;
        bool stopSecond;  // the second thread is stopped while it waits for its turn
        std::vector<int> keys;
    };
    const Case cases[] = {
        {"both call", false, {kHeldKey, 2}},
        {"the waiting worker is stopped", true, {kHeldKey}},
    };
    for (const Case& c : cases) {
        auto inner = std::make_unique<HeldAutomation>();
        HeldAutomation& held = *inner;
        GuardedAutomation guarded(std::move(inner));

        std::thread first([&] { guarded.KeyPress(kHeldKey); });
        held.waitUntilPressed(kHeldKey);

        std::stop_source stop;
        bool cancelled = false;
        std::thread second([&] {
            ThreadContext context{&SystemClock::instance(), stop.get_token(), Rng(0)};
            ThreadContextScope scope(context);
            try {
                guarded.KeyPress(2);
            } catch (const WorkerCancelled&) {
                cancelled = true;
            }
        });
        EXPECT_FALSE(held.pressedWithin(2, 50ms)) << c.name << ": a second call while the first runs";
        if (c.stopSecond) stop.request_stop();
        held.release();
        first.join();
        second.join();

        EXPECT_EQ(held.keys(), c.keys) << c.name;
        EXPECT_FALSE(held.overlapped()) << c.name;
        EXPECT_EQ(cancelled, c.stopSecond) << c.name;
    }
}

}  // namespace
}  // namespace orlo
