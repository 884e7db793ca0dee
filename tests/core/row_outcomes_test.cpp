// Each row's outcome, as the code that runs it knows it: set by its threads' ends, the
// commands' marks and the stop commands, whatever the status text reads.
#include "orlo/core/account_import.h"
#include "orlo/core/commands.h"
#include "orlo_test/task_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orlo::test {
namespace {

constexpr CommandStart kTaskCommandStart{StartMarker::TaskRows, ThreadListKind::Stoppable, 50};

class RowOutcomesTest : public TaskTest {
protected:
    RowOutcome outcome(int row) { return rt->rowOutcomes.get(row); }
    WorkerRef startTask(WorkerEntry entry) {
        return rt->startCommand(
            {"按"}, [entry = std::move(entry)](Runtime& r) { RunCommandStart(r, kTaskCommandStart, entry); });
    }
};

void PollForever(Row& row, std::string_view status) {
    row.setStatus(status);
    for (;;) {
        row.find({0, 0, 1279, 799}, "职业.bmp");
        row.shortPause();
    }
}

// One row, one command: what the row's outcome is while it runs and once it has ended, by
// how its flow ends. Stopped cases end through "停止".
TEST_F(RowOutcomesTest, TheOutcomeIsHowTheRowsThreadsEndedNotWhatItsStatusSays) {
    struct Case {
        const char* name;
        WorkerEntry flow;
        bool stop;  // ended through "停止" after it has run a while
        Outcome expected;
        std::string reason;
        std::string status;  // the status it ends with, untouched
    };
    const Case cases[] = {
        {"a flow that returns is done, whatever its last text",
         [](Runtime& rt, int r) { Row(rt, r).setStatus("任务失败了吗"); }, false, Outcome::Done, "",
         "任务失败了吗"},
        {"a flow still searching is running, though its text reads like a failure",
         [](Runtime& rt, int r) {
             Row row(rt, r);
             PollForever(row, "暂时没找到棍子职业呢");
         },
         true, Outcome::Stopped, "", "停止"},
        {"a flow that reports a failure has failed, with its reason",
         [](Runtime& rt, int r) {
             Row row(rt, r);
             row.reportFailure("登录超时");
             row.setStatus("登录超时");
         },
         false, Outcome::Failed, "登录超时", "登录超时"},
        {"an error that escapes a flow is a failure that names it",
         [](Runtime&, int) { throw std::runtime_error("窗口不在了"); }, false, Outcome::Failed,
         "出错：窗口不在了", "开始运行1"},
        {"a finished flow whose helper it ended itself is done",
         [](Runtime& rt, int r) {
             Row row(rt, r);
             WorkerRef helper = row.startHelper([](const Row& h) {
                 for (;;) h.shortPause();
             });
             row.pause(300);
             helper->requestStop();
             row.pause(300);
             row.setStatus("完成了");
         },
         false, Outcome::Done, "", "完成了"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt->table.clear();
        addRows({true});
        const WorkerRef command = startTask(c.flow);
        ASSERT_TRUE(command);
        ASSERT_TRUE(finish(command));
        if (c.stop) {
            advance(2000);
            EXPECT_EQ(outcome(1).outcome, Outcome::Running) << "while its thread lives";
            ASSERT_TRUE(finish(StopCommand(*rt)));
        }
        ASSERT_TRUE(finishAll());
        EXPECT_EQ(outcome(1).outcome, c.expected) << OutcomeText(outcome(1).outcome);
        EXPECT_EQ(outcome(1).reason, c.reason);
        EXPECT_EQ(rt->table.status(1), c.status) << "the status text is the flow's own";
    }
}

// The task commands mark every checked row "开始运行1", also rows that have no game window
// and so never get a worker. Once the command has ended they count as failed, and say why.
TEST_F(RowOutcomesTest, RowsMarkedStartedThatGotNoWorkerFailWhenTheirCommandEnds) {
    addRows({true, true, true});
    rt->gameWindows.clear();
    rt->gameWindows.push_back(1001);  // only row 1 has a client
    const WorkerRef command = startTask([](Runtime& rt, int r) { Row(rt, r).setStatus("完成"); });
    ASSERT_TRUE(command);
    advance(120);  // row 1 is being marked: every checked row reads "开始运行1"
    EXPECT_EQ(rt->table.status(3), "开始运行1");
    EXPECT_EQ(outcome(3).outcome, Outcome::Running);
    ASSERT_TRUE(finish(command));
    ASSERT_TRUE(finishAll());
    EXPECT_EQ(outcome(1).outcome, Outcome::Done);
    for (const int row : {2, 3}) {
        EXPECT_EQ(rt->table.status(row), "开始运行1");
        EXPECT_EQ(outcome(row).outcome, Outcome::Failed);
        EXPECT_EQ(outcome(row).reason, "没有这一行的游戏窗口，没有启动");
    }
}

// A row unchecked after the walk marked it, before its turn, gets no worker either: it says so.
TEST_F(RowOutcomesTest, ARowUncheckedBeforeItsTurnSaysSo) {
    addRows({true, true, true});
    const WorkerRef command = startTask([](Runtime& rt, int r) { Row(rt, r).setStatus("完成"); });
    ASSERT_TRUE(command);
    advance(120);  // row 1 is being marked
    ASSERT_EQ(rt->table.status(3), "开始运行1");
    rt->table.setChecked(3, 0);
    ASSERT_TRUE(finish(command));
    ASSERT_TRUE(finishAll());
    EXPECT_EQ(outcome(2).outcome, Outcome::Done);
    EXPECT_EQ(outcome(3).outcome, Outcome::Failed);
    EXPECT_EQ(outcome(3).reason, "启动前取消了勾选，没有启动");
}

// A command stopped while it walks the rows: every checked row stops, those it had not
// started yet included.
TEST_F(RowOutcomesTest, ACommandStoppedWhileStartingStopsEveryCheckedRow) {
    addRows({true, true, true});
    const WorkerRef command = startTask([](Runtime& rt, int r) {
        Row row(rt, r);
        PollForever(row, "在跑");
    });
    ASSERT_TRUE(command);
    advance(170);  // row 1 has its worker; rows 2 and 3 are marked, waiting for theirs
    ASSERT_TRUE(finish(StopCommand(*rt)));
    ASSERT_TRUE(finishAll());
    for (const int row : {1, 2, 3}) EXPECT_EQ(outcome(row).outcome, Outcome::Stopped) << "row " << row;
}

// A row that runs again starts a new run: the last run's failure does not stick to it. A new
// table starts idle.
TEST_F(RowOutcomesTest, ANewRunAndANewTableStartAfresh) {
    addRows({true});
    ASSERT_TRUE(runOnRow(1, [](Row& row) { row.reportFailure("登录超时"); }));
    ASSERT_EQ(outcome(1).outcome, Outcome::Failed);
    ASSERT_TRUE(runOnRow(1, [](Row&) {}));
    EXPECT_EQ(outcome(1).outcome, Outcome::Done);
    EXPECT_EQ(outcome(1).reason, "");

    AccountImport import;
    import.rows.push_back({"1", "a", "b", "", ""});
    import.lines.push_back("a=b");
    ASSERT_TRUE(ApplyAccountImport(*rt, import));
    EXPECT_EQ(outcome(1).outcome, Outcome::Idle);
}

}  // namespace
}  // namespace orlo::test
