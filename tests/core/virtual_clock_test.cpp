#include "orlo/core/thread_context.h"
#include "orlo/core/threads.h"
#include "orlo_test/virtual_clock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace orlo::test {
namespace {

// Threads that sleep different amounts wake in virtual-time order, each at its own time.
TEST(VirtualClock, AdvancesOnlyWhenEveryThreadWaits) {
    VirtualClock clock;
    std::mutex mutex;
    std::vector<std::pair<int, std::int64_t>> wakes;
    {
        ThreadHost host(clock);
        clock.threadStarting();  // hold time still while starting the three threads
        for (int row : {1, 2, 3})
            host.start(row, [&](int r) {
                for (int i = 0; i < 3; ++i) {
                    PreciseDelay(100 * r);
                    std::lock_guard lock(mutex);
                    wakes.emplace_back(r, clock.nowMs());
                }
            });
        clock.threadFinished();
        ASSERT_TRUE(clock.waitFor([&] { return host.runningCount() == 0; }));
    }
    std::vector<std::int64_t> timesOfRow3;
    for (auto [r, t] : wakes)
        if (r == 3) timesOfRow3.push_back(t);
    EXPECT_EQ(timesOfRow3, (std::vector<std::int64_t>{300, 600, 900}));
    EXPECT_EQ(clock.nowMs(), 900);
    EXPECT_FALSE(clock.expired());
}

TEST(VirtualClock, ExpiresPastItsBudgetAndCancelsTheWaiters) {
    VirtualClock clock(1000);
    bool cancelled = false;
    {
        ThreadHost host(clock);
        host.start(1, [&](int) {
            try {
                for (;;) PreciseDelay(300);
            } catch (const WorkerCancelled&) {
                cancelled = true;
                throw;
            }
        });
        ASSERT_TRUE(clock.waitFor([&] { return host.runningCount() == 0; }));
    }
    EXPECT_TRUE(clock.expired());
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(clock.nowMs(), 900);
}

TEST(VirtualClock, AStoppedSleeperWakesAtOnce) {
    VirtualClock clock;
    clock.threadStarting();  // this thread holds time still
    ThreadHost host(clock);
    auto sleeper = host.start(1, [&](int) { PreciseDelay(3600000); });
    sleeper->requestStop();
    EXPECT_TRUE(sleeper->waitFinished(std::chrono::seconds(10)));
    EXPECT_EQ(clock.nowMs(), 0);
    clock.threadFinished();
}

}  // namespace
}  // namespace orlo::test
