#include "orlo/core/commands.h"
#include "orlo/base/log.h"
#include "orlo_test/task_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>

namespace orlo::test {
namespace {

using Kind = Event::Kind;

// The two shapes of start the commands use for stoppable workers: the task commands'
// "开始运行1" marker, and the arena's "开始运行2" with a wait before each worker.
constexpr CommandStart kTaskCommandStart{StartMarker::TaskRows, ThreadListKind::Stoppable, 50};
constexpr CommandStart kArenaCommandStart{StartMarker::ArenaRows, ThreadListKind::Stoppable, 50, 500};

class CommandsTest : public TaskTest {
protected:
    CommandsTest() {
        rt->setMessageSink([this](std::string_view text) {
            std::lock_guard lock(toldMutex_);
            told_.emplace_back(text);
        });
    }
    std::vector<std::string> told() {
        std::lock_guard lock(toldMutex_);
        return told_;
    }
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

    std::mutex toldMutex_;
    std::vector<std::string> told_;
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

// Every live thread of a checked row ends at the stop, whichever list holds it (or none) and
// whichever command started it; each case runs on row 1 and ends with nothing left running.
TEST_F(CommandsTest, StopEndsEveryThreadOfACheckedRowWhicheverListHoldsIt) {
    struct Case {
        const char* name;
        std::function<void()> start;  // leaves at least one endless thread on row 1
    };
    const auto endless = [](Runtime& r, int row) { EndlessSearch(r, row); };
    const Case cases[] = {
        {"listed in StoppableThreads", [&] { rt->startWorker(endless, 1, &rt->stoppableThreads); }},
        {"listed in SideThreads (a siege or test worker)", [&] { rt->startWorker(endless, 1, &rt->sideThreads); }},
        {"in no list", [&] { rt->startWorker(endless, 1); }},
        {"a helper its worker started, in no list",
         [&] {
             rt->startWorker(
                 [endless](Runtime& r, int row) {
                     r.startWorker(endless, row);
                     for (;;) Row(r, row).pause(1000);
                 },
                 1, &rt->stoppableThreads);
         }},
        {"dropped from its list by a later command",
         [&] {
             rt->startWorker(endless, 1, &rt->stoppableThreads);
             rt->stoppableThreads.clear();  // a later command empties the list it fills
         }},
    };
    addRows({true, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt->table.setStatus(1, "开始运行");
        rt->runStates.set(1, "开始运行");
        c.start();
        advance(2000);
        ASSERT_TRUE(rt->rowBusy(1));
        ASSERT_TRUE(finish(StopCommand(*rt)));
        EXPECT_FALSE(rt->rowBusy(1)) << "a thread of the checked row is still running";
        EXPECT_EQ(statuses(), (std::vector<std::string>{"停止", "未绑定"}));
        EXPECT_EQ(rt->runStates.get(1), "停止");
        log.clear();
        advance(2000);
        EXPECT_EQ(log.count(Kind::Find, 1), 0u) << "a stopped row acts no more";
    }
}

TEST_F(CommandsTest, UncheckedRowsKeepTheirThreadsWhateverListHoldsThem) {
    addRows({true, false});
    const auto endless = [](Runtime& r, int row) { EndlessSearch(r, row); };
    auto side = rt->startWorker(endless, 2, &rt->sideThreads);
    auto unlisted = rt->startWorker(endless, 2);
    advance(1000);
    ASSERT_TRUE(finish(StopCommand(*rt)));
    EXPECT_FALSE(side->finished());
    EXPECT_FALSE(unlisted->finished());
    EXPECT_EQ(rt->table.status(2), "未绑定");
}

// A command started again while its workers run gives no row a second worker: the rows are
// named to the operator, keep their status and run-state, and one stop ends every worker.
TEST_F(CommandsTest, ASecondStartLeavesRowsThatHaveAWorkerAlone) {
    addRows({true, true, true});
    const auto endless = [](Runtime& r, int row) { EndlessSearch(r, row); };
    rt->startWorker(endless, 3);  // row 3 already runs something
    rt->runStates.set(3, "下一点");
    auto first = rt->runCommand([&](Runtime& r) { RunCommandStart(r, kTaskCommandStart, endless); });
    ASSERT_TRUE(finish(first));
    EXPECT_EQ(statuses(), (std::vector<std::string>{"开始运行1", "开始运行1", "未绑定"}));
    EXPECT_EQ(rt->runStates.get(3), "下一点") << "the marker does not touch a row it leaves alone";
    EXPECT_EQ(told(), (std::vector<std::string>{"第3行已有任务在运行，没有再启动：要换任务，先按“停止”。"}));

    auto second = rt->runCommand([&](Runtime& r) { RunCommandStart(r, kTaskCommandStart, endless); });
    ASSERT_TRUE(finish(second));
    EXPECT_EQ(rt->threads().live().size(), 3u) << "one worker per row, no more";
    EXPECT_EQ(rt->stoppableThreads.size(), 0u) << "the list holds what this start started";
    ASSERT_EQ(told().size(), 2u);
    EXPECT_EQ(told().back(), "第1、2、3行已有任务在运行，没有再启动：要换任务，先按“停止”。");

    ASSERT_TRUE(finish(StopCommand(*rt)));
    EXPECT_TRUE(rt->threads().live().empty());
    EXPECT_EQ(statuses(), (std::vector<std::string>{"停止", "停止", "停止"}));
}

TEST_F(CommandsTest, ASignalStartGoesBesideRunningWorkers) {
    addRows({true, true});
    rt->startWorker([](Runtime& r, int row) { EndlessSearch(r, row); }, 1);
    std::vector<int> signalled;
    std::mutex mutex;
    const CommandStart signal{StartMarker::OwnRow, ThreadListKind::Stoppable, 50, 0, true};
    auto command = rt->runCommand([&](Runtime& r) {
        RunCommandStart(r, signal, [&](Runtime&, int row) {
            std::lock_guard lock(mutex);
            signalled.push_back(row);
        });
    });
    ASSERT_TRUE(finish(command));
    EXPECT_EQ(signalled, (std::vector<int>{1, 2}));
    EXPECT_TRUE(told().empty());
}

// A stop while a command still walks the rows ends the walk: no row gets a worker after the
// stop, and every checked row reads "停止".
TEST_F(CommandsTest, StopEndsACommandThatIsStillStartingWorkers) {
    addRows({true, false, true, true});
    std::atomic<int> started{0};
    auto command = rt->startCommand({"按"}, [&](Runtime& r) {
        RunCommandStart(r, kTaskCommandStart, [&](Runtime& rr, int row) {
            ++started;
            EndlessSearch(rr, row);
        });
    });
    ASSERT_TRUE(command);
    advance(250);  // row 1 started at 200 ms; row 3 is being marked
    ASSERT_EQ(started.load(), 1);
    ASSERT_TRUE(finish(StopCommand(*rt)));
    EXPECT_TRUE(command->finished());
    advance(5000);
    EXPECT_EQ(started.load(), 1);
    EXPECT_TRUE(rt->threads().live().empty());
    EXPECT_EQ(statuses(), (std::vector<std::string>{"停止", "未绑定", "停止", "停止"}));
}

// The stop asks every thread at once and waits for all of them together: a thread that ends
// only after another one has been asked does not hold the stop up.
TEST_F(CommandsTest, StopAsksEveryThreadAtOnce) {
    addRows({true, true});
    std::latch row2Unwound(1);
    struct CountDownOnExit {
        std::latch& latch;
        ~CountDownOnExit() { latch.count_down(); }
    };
    auto row1 = startOnRow(1, [&](Row&) {
        row2Unwound.wait();  // not a cancellation point: ends only once row 2 has been stopped
        CancellationPoint();
    });
    auto row2 = startOnRow(2, [&](Row& row) {
        CountDownOnExit guard{row2Unwound};
        for (;;) row.pause(1000);
    });
    rt->stoppableThreads.append(row1);
    rt->stoppableThreads.append(row2);
    std::vector<std::string> warnings;
    std::mutex mutex;
    const LogSink previous = SetLogSink([&](LogLevel level, std::string_view line) {
        std::lock_guard lock(mutex);
        if (level != LogLevel::Info) warnings.emplace_back(line);
    });
    const bool stopped = finish(StopCommand(*rt));
    SetLogSink(previous);
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(statuses(), (std::vector<std::string>{"停止", "停止"}));
    EXPECT_TRUE(told().empty());
}

// Threads that have not ended when the stop's one wait runs out: their rows say so, stay
// asked to stop, and the operator hears once which rows they are.
TEST_F(CommandsTest, AStopThatGivesUpWaitingSaysWhichRows) {
    addRows({true, true, true});
    rt->stopWaitLimit = std::chrono::milliseconds(100);
    std::latch release(1);
    const auto stuck = [&](Row&) {
        release.wait();
        CancellationPoint();
    };
    startOnRow(1, stuck);
    startOnRow(2, [](Row& row) { EndlessSearch(row.runtime(), row.number()); });
    startOnRow(3, stuck);
    ASSERT_TRUE(finish(StopCommand(*rt)));
    EXPECT_EQ(statuses(), (std::vector<std::string>{"停止超时", "停止", "停止超时"}));
    EXPECT_EQ(runStates(), (std::vector<std::string>{"停止", "停止", "停止"}));
    EXPECT_EQ(told(), (std::vector<std::string>{"第1、3行的任务没有在限定时间内停下，它们会在下一步停下。"}));
    release.count_down();
    EXPECT_TRUE(finishAll()) << "the stuck threads end at their next cancellation point";
}

// The row menu's stop ends every thread of its row, listed or not, checked or not, and only its row.
TEST_F(CommandsTest, StopRowEndsEveryThreadOfItsRowOnly) {
    addRows({false, true});
    const auto endless = [](Runtime& r, int row) { EndlessSearch(r, row); };
    auto listed = rt->startWorker(endless, 1, &rt->sideThreads);
    auto unlisted = rt->startWorker(endless, 1);
    auto other = rt->startWorker(endless, 2, &rt->stoppableThreads);
    advance(1000);
    ASSERT_TRUE(finish(rt->runCommand([](Runtime& r) { StopRow(r, 1); })));
    EXPECT_TRUE(listed->finished());
    EXPECT_TRUE(unlisted->finished());
    EXPECT_FALSE(other->finished());
    EXPECT_EQ(statuses(), (std::vector<std::string>{"停止", "未绑定"}));
}

// Which command starts are refused, and with what message.
TEST_F(CommandsTest, CommandsCannotBeStartedTwice) {
    addRows({true, true});
    std::latch release(1);
    const auto waitForRelease = [&](Runtime&) { release.wait(); };
    const CommandInfo keys{"按"}, field{"开始执行"}, login{"一键登录", true, true};

    auto running = rt->startCommand(keys, waitForRelease);
    ASSERT_TRUE(running);
    EXPECT_TRUE(rt->commandRunning("按"));
    EXPECT_FALSE(rt->startCommand(keys, waitForRelease));
    EXPECT_FALSE(rt->startCommand(field, waitForRelease));
    release.count_down();
    ASSERT_TRUE(finish(running));
    EXPECT_FALSE(rt->commandRunning("按"));

    // A command that holds its workers runs until the last of them ends.
    auto loginRun = rt->startCommand(login, [](Runtime& r) {
        r.startWorker([](Runtime& rr, int row) { EndlessSearch(rr, row); }, 1);
    });
    ASSERT_TRUE(loginRun);
    ASSERT_TRUE(finish(loginRun));
    EXPECT_TRUE(rt->commandRunning("一键登录"));
    EXPECT_FALSE(rt->startCommand(login, waitForRelease));
    EXPECT_FALSE(rt->commandRunning("开始执行"));
    auto fieldRun = rt->startCommand(field, [](Runtime&) {});
    ASSERT_TRUE(fieldRun) << "another command may start beside the login's workers";
    ASSERT_TRUE(finish(fieldRun));

    ASSERT_TRUE(finish(StopCommand(*rt)));
    EXPECT_FALSE(rt->commandRunning("一键登录"));
    // A command that rebuilds the table waits until no worker runs.
    rt->startWorker([](Runtime& r, int row) { EndlessSearch(r, row); }, 2);
    EXPECT_FALSE(rt->startCommand(login, [](Runtime&) {}));

    EXPECT_EQ(told(), (std::vector<std::string>{
                          "“按”还在运行：等它结束，或先按“停止”。",
                          "“按”正在进行：等它结束再按“开始执行”，或先按“停止”。",
                          "“一键登录”还在运行：等它结束，或先按“停止”。",
                          "还有账号的任务在运行：先按“停止”，再按“一键登录”。",
                      }));
}

}  // namespace
}  // namespace orlo::test
