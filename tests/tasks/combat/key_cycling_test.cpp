#include "orlo/core/commands.h"
#include "orlo/tasks/key_cycling.h"
#include "orlo_test/task_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orlo::test {
namespace {

using Kind = Event::Kind;
using Texts = std::vector<std::string>;

class KeyCyclingTest : public TaskTest {
protected:
    void choose(const std::string& mode) { options.setText("组合框10", mode); }
    WorkerRef command() { return rt->runCommand(KeyCyclingCommand); }
    void requestStop(int r) { rt->runStates.set(r, "停止"); }
    static std::size_t countOf(const Texts& texts, const std::string& text) {
        return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
    }
};

TEST_F(KeyCyclingTest, WithNoRowCheckedStartsNothing) {
    addRows({false, false, false});
    choose("F1键");
    ASSERT_TRUE(finish(command()));
    EXPECT_EQ(now(), 150);
    EXPECT_EQ(rt->stoppableThreads.size(), 0u);
    EXPECT_TRUE(log.all().empty());
}

TEST_F(KeyCyclingTest, SingleKeysPressOnceOnEveryCheckedRow) {
    struct Case {
        const char* mode;
        const char* key;
        const char* status;
    };
    const Case cases[] = {
        {"1键", "KeyPress 49", "已经按1了"},
        {"2键", "KeyPress 50", "已经按2了"},
        {"F1键", "KeyPress 112", "已经按F1了"},
        {"F2键", "KeyPress 113", "已经按F2了"},
    };
    addRows({true, false, true});
    for (const auto& c : cases) {
        log.clear();
        choose(c.mode);
        ASSERT_TRUE(finish(command()));
        ASSERT_TRUE(finishAll());
        for (int r : {1, 3}) {
            EXPECT_EQ(log.inputs(r), (Texts{c.key})) << c.mode;
            EXPECT_EQ(log.statuses(r), (Texts{"开始运行1", "开始运行1", c.status})) << c.mode;
        }
        EXPECT_TRUE(log.inputs(2).empty());
        EXPECT_EQ(rt->table.status(2), "未绑定");
    }
}

TEST_F(KeyCyclingTest, UnknownModeOnlyMarksTheRows) {
    addRows(1);
    choose("按着不放");
    ASSERT_TRUE(finish(command()));
    ASSERT_TRUE(finishAll());
    EXPECT_TRUE(log.inputs(1).empty());
    EXPECT_EQ(rt->table.status(1), "开始运行1");
}

TEST_F(KeyCyclingTest, TargetFightLoop) {
    addRows(1);
    screen(1).show(R"(新区功能\\打架\\战斗目标蓝1.bmp)", 360, 10);
    choose("战天斗地自动打人");
    ASSERT_TRUE(finish(command()));
    advance(600);  // the dispatcher waits 500 ms, then the loop has its own worker
    ASSERT_EQ(rt->stoppableThreads.size(), 2u);
    EXPECT_EQ(rt->stoppableThreads.at(1)->row(), 1);
    advance(10000);
    const auto inputs = log.inputs(1);
    const Texts firstPass(inputs.begin(), inputs.begin() + 8);
    EXPECT_EQ(firstPass, (Texts{"KeyPress 50", "KeyPress 50", "KeyPress 50", "KeyPress 50", "KeyPress 51",
                                "KeyPress 51", "KeyPress 51", "KeyPress 51"}));
    EXPECT_EQ(rt->table.status(1), "找到目标，不按技能揍他中");

    screen(1).hideAll();
    advance(5000);
    EXPECT_EQ(rt->table.status(1), "没目标即将按TAB");
    EXPECT_EQ(log.inputs(1).back(), "KeyPress 9");

    requestStop(1);
    ASSERT_TRUE(finishAll());
    EXPECT_EQ(log.statuses(1).back(), "战天斗地自动打人线程被关闭");
}

TEST_F(KeyCyclingTest, HoldAFightLoopClosesWithTwoTextsOneSecondApart) {
    addRows(1);
    choose("战天斗地自动打怪");
    ASSERT_TRUE(finish(command()));
    advance(5000);
    const auto inputs = log.inputs(1);
    ASSERT_GE(inputs.size(), 6u);
    EXPECT_EQ(Texts(inputs.begin(), inputs.begin() + 6),
              (Texts{"KeyDown 65", "KeyUp 65", "KeyPress 51", "KeyPress 51", "KeyPress 51", "KeyPress 51"}));
    requestStop(1);
    ASSERT_TRUE(finishAll());
    const auto statuses = log.events(Kind::Status, 1);
    ASSERT_GE(statuses.size(), 2u);
    const auto& exit = statuses[statuses.size() - 2];
    const auto& closed = statuses.back();
    EXPECT_EQ(exit.text, "退出无线按A");
    EXPECT_EQ(closed.text, "战天斗地自动打怪线程被关闭");
    EXPECT_EQ(closed.t - exit.t, 1000);
}

TEST_F(KeyCyclingTest, HoldAModeAlsoRunsFromItsOwnListItem) {
    addRows(1);
    choose("无限按A");
    ASSERT_TRUE(finish(command()));
    advance(3000);
    EXPECT_EQ(log.inputs(1).front(), "KeyDown 65");
    requestStop(1);
    ASSERT_TRUE(finishAll());
}

TEST_F(KeyCyclingTest, F1ToF9CycleRewritesItsStatusEveryPass) {
    addRows(1);
    choose("循环按F1到F9");
    ASSERT_TRUE(finish(command()));
    advance(500 + 3 * 9 * 500 + 100);  // three whole passes
    const auto inputs = log.inputs(1);
    ASSERT_GE(inputs.size(), 9u);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(inputs[k], "KeyPress " + std::to_string(112 + k));
    const auto keys = log.events(Kind::Input, 1);
    EXPECT_EQ(keys[1].t - keys[0].t, 500);
    EXPECT_EQ(countOf(log.statuses(1), "执行功能，按F1-F9"), 4u);
    requestStop(1);
    ASSERT_TRUE(finishAll());
    EXPECT_EQ(log.statuses(1).back(), "退出F1-F9");
}

// The skill rotation (F1 龙震, F2 无敌, F3 虎狼) with some of its skill icons on the bar.
struct SkillRotationCase {
    const char* name;
    std::vector<std::pair<std::string, int>> icons;  // picture, x on the skill bar (y 760)
    // Through the command (mode 循环按F1到F3): the row runs for `runMs`, then is asked to stop.
    // Otherwise the rotation runs alone on the row, and a press of F1 asks it to stop.
    bool throughTheCommand;
    std::int64_t runMs;
    Texts inputs;        // the row's inputs, until the stop request through the command
    Texts statuses;      // the row's statuses: the first ones through the command, else all
    const char* status;  // the row's status before the stop request (through the command)
};

class SkillRotationTest : public KeyCyclingTest, public ::testing::WithParamInterface<SkillRotationCase> {};

TEST_P(SkillRotationTest, PressesAndWrites) {
    const SkillRotationCase& c = GetParam();
    addRows(1);
    for (const auto& [picture, x] : c.icons) screen(1).show(R"(新区功能\\打架\\)" + picture, x, 760);
    if (c.throughTheCommand) {
        choose("循环按F1到F3");
        ASSERT_TRUE(finish(command()));
        advance(c.runMs);
        EXPECT_EQ(log.inputs(1), c.inputs);
        const Texts statuses = log.statuses(1);
        ASSERT_GE(statuses.size(), c.statuses.size());
        EXPECT_EQ(Texts(statuses.begin(), statuses.begin() + static_cast<long>(c.statuses.size())),
                  c.statuses);
        EXPECT_EQ(rt->table.status(1), c.status);
        requestStop(1);
        ASSERT_TRUE(finishAll());
        EXPECT_EQ(log.statuses(1).back(), "退出F1-F3龙震无敌虎狼");
    } else {
        screen(1).onKey(112, [this](ScriptedScreen&) { requestStop(1); });
        ASSERT_TRUE(runOnRow(1, SkillRotation));
        EXPECT_EQ(log.inputs(1), c.inputs);
        EXPECT_EQ(log.statuses(1), c.statuses);
    }
}

// clang-format off
const SkillRotationCase kSkillRotationCases[] = {
    {"OnlyInvincibilityVisible", {{"无敌.bmp", 160}}, true, 2 * 9000 + 2000,  // two passes
     {"KeyPress 113", "KeyPress 113", "KeyPress 113", "KeyPress 113", "KeyPress 113", "KeyPress 113"},
     {"开始运行1", "执行功能，按F1-F3"}, "释放无敌"},
    // The pass still casts 虎狼 after the stop request, but writes neither skill's status.
    {"StopMidPassOnlySilencesTheStatus", {{"龙震.bmp", 140}, {"虎狼.bmp", 200}}, false, 0,
     {"KeyPress 112", "KeyPress 112", "KeyPress 114"},
     {"执行功能，按F1-F3", "退出F1-F3龙震无敌虎狼"}, nullptr},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(KeyCycling, SkillRotationTest, ::testing::ValuesIn(kSkillRotationCases),
                         [](const ::testing::TestParamInfo<SkillRotationCase>& info) {
                             return info.param.name;
                         });

TEST_F(KeyCyclingTest, StopCommandEndsTheRoutinesWithoutTheirExitTexts) {
    addRows({true, true});
    choose("战天斗地自动打人");
    ASSERT_TRUE(finish(command()));
    advance(3000);
    EXPECT_EQ(rt->stoppableThreads.size(), 4u) << "two dispatchers and two loops";
    ASSERT_TRUE(finish(StopCommand(*rt)));
    log.clear();
    advance(3000);
    EXPECT_TRUE(log.all().empty());
    for (int r : {1, 2}) EXPECT_EQ(rt->table.status(r), "停止");
}

}  // namespace
}  // namespace orlo::test
