#include "orlo/core/commands.h"
#include "orlo/tasks/field_actions.h"
#include "orlo_test/task_fixture.h"

#include <gtest/gtest.h>

namespace orlo::test {
namespace {

using Kind = Event::Kind;
using Texts = std::vector<std::string>;

class FieldActionsTest : public TaskTest {
protected:
    void choose(const std::string& text) { options.setText("组合框1", text); }
    void runCommand() {
        ASSERT_TRUE(finish(rt->runCommand(FieldActionCommand)));
        ASSERT_TRUE(finishAll());
    }
};

TEST_F(FieldActionsTest, ActionsThatFindNothingStillWriteTheirClosingStatus) {
    struct Case {
        const char* text;
        const char* closing;
        Texts inputs;
    };
    const Case cases[] = {
        {"邀请坐车", "已发送", {}},
        {"安全复活", "回王城复活", {}},
        {"原地复活", "原地复活", {}},
        {"叉号", "叉号完毕", {}},
        {"确定", "点击确定完毕", {}},
        {"上马", "上马完毕", {"KeyPress 84"}},
        {"锁人tab", "打人中！", {"KeyPress 9", "KeyPress 49"}},
        {"召唤战车", "召唤战车完毕", {"KeyDown 17", "KeyPress 87", "KeyUp 17"}},
        {"下战车", "下车成功", {"KeyDown 17", "KeyPress 81", "KeyUp 17"}},
        {"一键所有号自动打怪", "自动打怪中", {"KeyDown 17", "KeyPress 90", "KeyUp 17"}},
    };
    addRows(1);
    for (const auto& c : cases) {
        log.clear();
        choose(c.text);
        runCommand();
        EXPECT_EQ(log.inputs(1), c.inputs) << c.text;
        EXPECT_EQ(log.statuses(1), (Texts{"开始运行", c.closing})) << c.text;
    }
}

TEST_F(FieldActionsTest, CtrlChordSpacesItsKeyEventsByABriefPause) {
    addRows(1);
    choose("召唤战车");
    runCommand();
    const auto keys = log.events(Kind::Input, 1);
    ASSERT_EQ(keys.size(), 3u);
    for (int i : {1, 2}) {
        EXPECT_GE(keys[i].t - keys[i - 1].t, 100);
        EXPECT_LE(keys[i].t - keys[i - 1].t, 200);
    }
}

TEST_F(FieldActionsTest, ChariotInvitationClicksThroughTheDialog) {
    addRows(1);
    screen(1).show("战车1.bmp", 200, 690);
    choose("邀请坐车");
    runCommand();
    Texts clicks;
    for (const auto& input : log.inputs(1))
        if (input.rfind("MoveTo", 0) == 0 && (clicks.empty() || clicks.back() != input)) clicks.push_back(input);
    EXPECT_EQ(clicks, (Texts{"MoveTo 483,722", "MoveTo 255,150", "MoveTo 377,438"}));
    EXPECT_EQ(rt->table.status(1), "已发送");
}

TEST_F(FieldActionsTest, NextPointFromTheCommandSignalsEveryStartedRow) {
    addRows({true, true, true});
    choose("下一点");
    runCommand();
    EXPECT_EQ(rt->stoppableThreads.size(), 3u);
    for (int r : {1, 2, 3}) {
        EXPECT_EQ(rt->table.status(r), "下一点") << r;
        EXPECT_EQ(rt->runStates.get(r), "下一点") << r;
    }
}

TEST_F(FieldActionsTest, NextPointStopsAtTheKeptThreadCountAndSkipsStoppedRows) {
    addRows({true, true, true, false});
    rt->table.setStatus(2, "停止");  // as the stop command leaves a row
    rt->runStates.set(2, "停止");
    for (int r : {1, 2}) rt->stoppableThreads.append(std::make_shared<WorkerHandle>(r));
    ASSERT_TRUE(runOnRow(1, NextPointSignal));
    EXPECT_EQ(rt->table.status(1), "下一点");
    EXPECT_EQ(rt->runStates.get(1), "下一点");
    // A stopped row is not signalled and is told it missed the signal.
    EXPECT_EQ(rt->runStates.get(2), "停止");
    EXPECT_EQ(rt->table.status(2), "有未完成遍历的账号，重新检查...");
    // Row 3 lies above the two kept handles.
    EXPECT_EQ(rt->table.status(3), "未绑定");
    EXPECT_EQ(rt->runStates.get(3), "");
}

TEST_F(FieldActionsTest, InvincibilityTestRunsTheSkillLoopUntilAStopRequest) {
    addRows(1);
    screen(1).show("孤光残影2.bmp", 300, 700);
    choose("无敌测试");
    ASSERT_TRUE(finish(rt->runCommand(FieldActionCommand)));
    advance(60000);
    EXPECT_EQ(rt->table.status(1), "释放孤光残影");
    rt->runStates.set(1, "停止");
    ASSERT_TRUE(finishAll());
    EXPECT_EQ(log.statuses(1).back(), "无敌释放成功");
    EXPECT_EQ(log.inputs(1).front(), "KeyPress 55");
}

TEST_F(FieldActionsTest, UnknownTextDoesNothing) {
    addRows(1);
    choose("不存在");
    runCommand();
    EXPECT_TRUE(log.inputs(1).empty());
    EXPECT_EQ(log.statuses(1), (Texts{"开始运行"}));
}

}  // namespace
}  // namespace orlo::test
