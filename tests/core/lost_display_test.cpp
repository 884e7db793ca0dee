// A lost display ends every command and worker of the runtime, whichever list holds it,
// and leaves every row saying so.

#include "orlo/core/lost_display.h"
#include "orlo/core/commands.h"
#include "orlo_test/task_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace orlo::test {
namespace {

using Kind = Event::Kind;

constexpr CommandStart kTaskStart{StartMarker::TaskRows, ThreadListKind::Stoppable, 50};

class LostDisplayTest : public TaskTest {
protected:
    // A worker that polls the screen forever and writes a status every pass.
    static void EndlessSearch(Runtime& runtime, int r) {
        Row row(runtime, r);
        for (;;) {
            row.find({0, 0, 1279, 799}, "叉号.bmp");
            row.setStatus("找叉号");
            row.shortPause();
        }
    }
};

TEST_F(LostDisplayTest, EveryThreadEndsEveryRowSaysSoAndTheOperatorIsToldOnce) {
    addRows({true, false, true, true});
    // Workers in both lists, one started by hand, and a command that goes on starting.
    auto command = rt->runCommand([](Runtime& r) { RunCommandStart(r, kTaskStart, EndlessSearch); });
    rt->sideThreads.append(startOnRow(2, [](Row& row) { EndlessSearch(row.runtime(), 2); }));
    auto loose = rt->runCommand([](Runtime& r) {
        for (;;) {
            r.pool.desktop().FindPicE(0, 0, 10, 10, "陆.bmp", "050505", 0.9, 0);
            PreciseDelay(100);
        }
    });
    advance(3000);
    ASSERT_GT(rt->threads().runningCount(), 3u);

    std::vector<std::string> told;
    std::atomic<bool> done{false};
    // The watch's thread is none of the runtime's.
    std::thread watch([&] {
        EndCommandsOnLostDisplay(*rt, ":7", [&](std::string_view text) { told.emplace_back(text); });
        done = true;
    });
    // Awaited: every thread ended, which the clock sees (each end moves it). The watch's own
    // end moves nothing, so waiting for it here would sleep out the wait's whole real time
    // whenever the watch returns after the last thread ended; it is joined instead.
    ASSERT_TRUE(finish([&] { return rt->threads().runningCount() == 0; }));
    watch.join();
    EXPECT_TRUE(done);

    EXPECT_EQ(rt->threads().runningCount(), 0u);
    EXPECT_TRUE(command->finished());
    EXPECT_TRUE(loose->finished());
    for (int r = 1; r <= 4; ++r) {
        EXPECT_EQ(rt->table.status(r), "显示已断开") << r;
        EXPECT_EQ(rt->runStates.get(r), "显示已断开") << r;
    }
    EXPECT_EQ(told, (std::vector<std::string>{DisplayLostMessage(":7")}));
    EXPECT_NE(told[0].find(":7"), std::string::npos);

    // Nothing acts or writes after it.
    log.clear();
    advance(5000);
    EXPECT_EQ(log.count(Kind::Find), 0u);
    EXPECT_EQ(log.count(Kind::Status), 0u);
}

}  // namespace
}  // namespace orlo::test
