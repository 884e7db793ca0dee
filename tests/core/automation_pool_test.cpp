// The pool's wrapper: every call is a cancellation point of the calling worker.

#include "orlo/core/automation_pool.h"
#include "orlo/core/thread_context.h"

#include "orlo/base/call_context.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <string>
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
            ThreadContext context{&SystemClock::instance(), stop.get_token(), Rng(0), {}};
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

// An instance whose search waits inside the call the way the engine waits for a window to
// change: until released or the caller is stopped.
class WaitingSearch final : public NullAutomation {
public:
    std::string FindPicE(int, int, int, int, std::string_view, std::string_view, double, int) override {
        const CallContext& call = CallContext::current();
        {
            std::unique_lock lock(mutex_);
            waiting_ = true;
            changed_.notify_all();
            changed_.wait(lock, call.stop, [&] { return released_; });
        }
        return "0|1|2";
    }

    void waitUntilWaiting() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    bool waiting_ = false, released_ = false;
};

// A search that waits inside the instance is lent the worker's stop token: a stop ends the
// wait and unwinds the worker without the answer.
TEST(GuardedAutomation, AStopEndsAWaitInsideASearch) {
    for (const bool stopWorker : {false, true}) {
        auto inner = std::make_unique<WaitingSearch>();
        WaitingSearch& search = *inner;
        GuardedAutomation guarded(std::move(inner));
        std::stop_source stop;
        std::string answer;
        bool cancelled = false;
        std::thread worker([&] {
            ThreadContext context{&SystemClock::instance(), stop.get_token(), Rng(0), {}};
            ThreadContextScope scope(context);
            try {
                answer = guarded.FindPicE(0, 0, 10, 10, "a.bmp", "000000", 0.9, 0);
            } catch (const WorkerCancelled&) {
                cancelled = true;
            }
        });
        search.waitUntilWaiting();
        if (stopWorker)
            stop.request_stop();
        else
            search.release();
        worker.join();
        EXPECT_EQ(cancelled, stopWorker);
        EXPECT_EQ(answer, stopWorker ? "" : "0|1|2");
    }
}

}  // namespace
}  // namespace orlo
