#include "orlo/core/commands.h"
#include "orlo_test/task_fixture.h"

#include <gtest/gtest.h>

namespace orlo::test {
namespace {

using Kind = Event::Kind;

// The two shapes of start the commands use for stoppable workers: the task commands'
// "开始运行1" marker, and the arena's "开始运行2" with a wait before each worker.
constexpr CommandStart kTaskCommandStart{StartMarker::TaskRows, ThreadListKind::Stoppable, 50};
constexpr CommandStart kArenaCommandStart{StartMarker::ArenaRows, ThreadListKind::Stoppable, 50, 500};

class CommandsTest : public TaskTest {
protected:
    std::vector<std::string> statuses() {
        std::vector<std::string> out;
        for (int r = 1; r <= rt->table.rowCount(); ++r) out.push_back(rt->table.status(r));
        return out;
    }
    std::vector<std::string> runStates() {
        std::vector<std::string> out;
        for (int r = 1; r <= rt->table.rowCount(); ++r) out.push_back(rt->runStates.get(r));
        return out;
    }
    // A worker that polls the screen forever, with pauses and no stop check of its own.
    static void EndlessSearch(Runtime& runtime, int r) {
        Row row(runtime, r);
        for (;;) {
            row.find({0, 0, 1279, 799}, "叉号.bmp");
            row.shortPause();
        }
    }
};

TEST_F(CommandsTest, MarkRowsStartedVariants) {
    struct Case {
        StartMarker marker;
        std::vector<std::string> statuses;
        std::int64_t elapsed;
        std::size_t writes;
    };
    // Rows 1 and 3 of 4 checked; the marker is called for row 3.
    const Case cases[] = {
        // A writes the given row once per checked row, 10 ms per table row.
        {StartMarker::OwnRow, {"停止", "停止", "开始运行", "停止"}, 40, 2},
        {StartMarker::TaskRows, {"开始运行1", "停止", "开始运行1", "停止"}, 200, 2},
        {StartMarker::ArenaRows, {"开始运行2", "停止", "开始运行2", "停止"}, 200, 2},
    };
    addRows({true, false, true, false});
    for (const auto& c : cases) {
        for (int r = 1; r <= 4; ++r) {
            rt->table.setStatus(r, "停止");
            rt->runStates.set(r, "停止");
        }
        log.clear();
        const auto start = now();
        ASSERT_TRUE(runOnRow(3, [&](Row& row) { MarkRowsStarted(*rt, row.number(), c.marker); }));
        EXPECT_EQ(statuses(), c.statuses);
        EXPECT_EQ(runStates(), c.statuses) << "each write is copied into the run-state";
        EXPECT_EQ(now() - start, c.elapsed);
        EXPECT_EQ(log.count(Kind::Status), c.writes);
    }
}

TEST_F(CommandsTest, CommandStartsOneWorkerPerCheckedRowWithItsPause) {
    addRows({true, false, true});
    std::vector<std::pair<int, std::int64_t>> started;
    std::mutex mutex;
    auto command = rt->runCommand([&](Runtime& r) {
        RunCommandStart(r, kTaskCommandStart, [&](Runtime&, int row) {
            std::lock_guard lock(mutex);
            started.emplace_back(row, now());
        });
    });
    ASSERT_TRUE(finish(command));
    ASSERT_TRUE(finishAll());
    // Row 1: marking walks 3 rows at 50 ms, then its worker; 50 ms; row 2 unchecked: 50 ms;
    // row 3: marking 150 ms, then its worker.
    EXPECT_EQ(started, (std::vector<std::pair<int, std::int64_t>>{{1, 150}, {3, 400}}));
    EXPECT_EQ(now(), 450);
    ASSERT_EQ(rt->stoppableThreads.size(), 2u);
    EXPECT_EQ(rt->stoppableThreads.at(0)->row(), 1);
    EXPECT_EQ(rt->stoppableThreads.at(1)->row(), 3);
    EXPECT_EQ(rt->sideThreads.size(), 0u);
}

TEST_F(CommandsTest, ArenaStartWaitsBeforeEachWorker) {
    addRows({true});
    std::int64_t startedAt = -1;
    auto command = rt->runCommand([&](Runtime& r) {
        RunCommandStart(r, kArenaCommandStart, [&](Runtime&, int) { startedAt = now(); });
    });
    ASSERT_TRUE(finish(command));
    ASSERT_TRUE(finishAll());
    EXPECT_EQ(startedAt, 550);
    EXPECT_EQ(rt->table.status(1), "开始运行2");
}

TEST_F(CommandsTest, StopEndsExactlyTheCheckedRowsWorkers) {
    addRows({true, false, true});
    // Row 2's worker was started by hand before the command, so the command does not list it.
    rt->stoppableThreads.append(startOnRow(2, [](Row& row) { EndlessSearch(row.runtime(), 2); }));
    auto command = rt->runCommand([](Runtime& r) { RunCommandStart(r, kTaskCommandStart, EndlessSearch); });
    ASSERT_TRUE(finish(command));
    advance(5000);
    ASSERT_EQ(rt->stoppableThreads.size(), 2u);
    auto row1 = rt->stoppableThreads.at(0);
    auto row3 = rt->stoppableThreads.at(1);

    auto stopper = StopCommand(*rt);
    ASSERT_TRUE(finish(stopper));
    EXPECT_TRUE(row1->finished());
    EXPECT_TRUE(row3->finished());
    EXPECT_EQ(statuses(), (std::vector<std::string>{"停止", "未绑定", "停止"}));
    EXPECT_EQ(runStates(), (std::vector<std::string>{"停止", "", "停止"}));

    // The stopped rows act no more; the unchecked row carries on.
    log.clear();
    advance(5000);
    EXPECT_EQ(log.count(Kind::Find, 1), 0u);
    EXPECT_EQ(log.count(Kind::Find, 3), 0u);
    EXPECT_GT(log.count(Kind::Find, 2), 0u);
}

TEST_F(CommandsTest, UncheckingARowProtectsItsWorker) {
    addRows({true, true});
    auto command = rt->runCommand([](Runtime& r) { RunCommandStart(r, kTaskCommandStart, EndlessSearch); });
    ASSERT_TRUE(finish(command));
    rt->table.setChecked(2, 0);
    ASSERT_TRUE(finish(StopCommand(*rt)));
    EXPECT_TRUE(rt->stoppableThreads.at(0)->finished());
    EXPECT_FALSE(rt->stoppableThreads.at(1)->finished());
    EXPECT_EQ(statuses(), (std::vector<std::string>{"停止", "开始运行1"}));
}

TEST_F(CommandsTest, StopWithNoGameWindowsWritesEveryRow) {
    addRows({true, false});
    rt->gameWindows.clear();
    ASSERT_TRUE(finish(StopCommand(*rt)));
    EXPECT_EQ(statuses(), (std::vector<std::string>{"停止", "停止"}));
    EXPECT_EQ(runStates(), (std::vector<std::string>{"停止", "停止"}));
}

TEST_F(CommandsTest, StopKeepsAStatusTheRowAlreadyStoppedWith) {
    addRows({true});
    auto worker = startOnRow(1, [](Row& row) {
        row.setRunState("停止");
        row.setStatus("战天斗地自动打人线程被关闭");
        for (;;) row.pause(1000);
    });
    rt->stoppableThreads.append(worker);
    advance(10);
    ASSERT_TRUE(finish(StopCommand(*rt)));
    EXPECT_EQ(rt->table.status(1), "战天斗地自动打人线程被关闭");
    EXPECT_EQ(rt->runStates.get(1), "战天斗地自动打人线程被关闭");
}

TEST_F(CommandsTest, StoppedWorkerWritesNothingMore) {
    addRows({true});
    auto worker = startOnRow(1, [](Row& row) {
        for (int i = 0;; ++i) {
            row.setStatus("step " + std::to_string(i));
            row.pause(100);
        }
    });
    rt->stoppableThreads.append(worker);
    advance(1000);
    ASSERT_TRUE(finish(StopCommand(*rt)));
    log.clear();
    advance(1000);
    EXPECT_TRUE(log.statuses(1).empty());
    EXPECT_EQ(rt->table.status(1), "停止");
}

TEST_F(CommandsTest, StopNeverEndsSideThreads) {
    addRows({true, true});
    auto test = rt->runCommand([](Runtime& r) { TestCommand(r); });
    ASSERT_TRUE(finish(test));
    EXPECT_EQ(rt->sideThreads.size(), 2u);
    EXPECT_EQ(rt->stoppableThreads.size(), 0u);
    EXPECT_EQ(statuses(), (std::vector<std::string>{"开始运行", "开始运行"}));

    rt->sideThreads.clear();
    auto side = startOnRow(1, [](Row& row) {
        while (!row.stopRequested()) row.pause(100);
        row.setStatus("side thread saw the stop request");
    });
    rt->sideThreads.append(side);
    rt->gameWindows.clear();  // no login: the stop command writes every row's run-state
    ASSERT_TRUE(finish(StopCommand(*rt)));
    ASSERT_TRUE(finish(side));
    EXPECT_EQ(rt->table.status(1), "side thread saw the stop request");
}

}  // namespace
}  // namespace orlo::test
