// The pool's wrapper: every call is a cancellation point of the calling worker.

#include "orlo/core/automation_pool.h"
#include "orlo/core/thread_context.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace orlo {
namespace {

// Records every key pressed through it.
class RecordingAutomation final : public NullAutomation {
public:
    int KeyPress(int vk) override {
        std::lock_guard lock(mutex_);
        keys_.push_back(vk);
        return 1;
    }
    std::vector<int> keys() {
        std::lock_guard lock(mutex_);
        return keys_;
    }

private:
    std::mutex mutex_;
    std::vector<int> keys_;
};

TEST(GuardedAutomation, AStoppedWorkerMakesNoCall) {
    struct Case {
        const char* name;
        bool stopped;
        std::vector<int> keys;
    };
    const Case cases[] = {{"running worker", false, {7}}, {"stopped worker", true, {}}};
    for (const Case& c : cases) {
        auto inner = std::make_unique<RecordingAutomation>();
        RecordingAutomation& recorded = *inner;
        GuardedAutomation guarded(std::move(inner));
        std::stop_source stop;
        if (c.stopped) stop.request_stop();
        bool cancelled = false;
        std::thread worker([&] {
            ThreadContext context{&SystemClock::instance(), stop.get_token(), Rng(0)};
            ThreadContextScope scope(context);
            try {
                guarded.KeyPress(7);
            } catch (const WorkerCancelled&) {
                cancelled = true;
            }
        });
        worker.join();
        EXPECT_EQ(recorded.keys(), c.keys) << c.name;
        EXPECT_EQ(cancelled, c.stopped) << c.name;
    }
}

}  // namespace
}  // namespace orlo
