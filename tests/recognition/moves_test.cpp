#include "orlo/recognition/moves.h"
#include "orlo_test/task_fixture.h"

#include <gtest/gtest.h>

namespace orlo::test {
namespace {

using Kind = Event::Kind;
using Texts = std::vector<std::string>;

class MovesTest : public TaskTest {
protected:
    void SetUp() override { addRows(1); }
};

TEST_F(MovesTest, OpenWorldMap) {
    struct Case {
        const char* name;
        const char* shownBefore;     // on screen from the start
        const char* shownAfterM;     // appears when M is pressed
        int pressesOfM;
    };
    const Case cases[] = {
        {"marker already visible", "地图显.bmp", nullptr, 0},
        {"a closable window shows", "叉号3.bmp", nullptr, 1},
        {"the map opens on the first M", nullptr, "地图显.bmp", 1},
    };
    for (const auto& c : cases) {
        screen(1).hideAll();
        log.clear();
        if (c.shownBefore) screen(1).show(c.shownBefore, 1200, 40);
        if (c.shownAfterM) {
            std::string name = c.shownAfterM;
            screen(1).onKey(77, [name](ScriptedScreen& s) { s.show(name, 1200, 40); });
        }
        ASSERT_TRUE(runOnRow(1, OpenWorldMap)) << c.name;
        EXPECT_EQ(log.count(Kind::Input, 1), static_cast<std::size_t>(c.pressesOfM)) << c.name;
    }
}

TEST_F(MovesTest, OpenWorldMapGivesUpOnAStopRequest) {
    rt->runStates.set(1, "停止");
    ASSERT_TRUE(runOnRow(1, OpenWorldMap));
    EXPECT_EQ(log.inputs(1), (Texts{"KeyPress 77"}));
}

TEST_F(MovesTest, OpenDragonflyWithThePanelOpenOnlyMovesThePointer) {
    screen(1).show("a11.bmp", 300, 300);
    ASSERT_TRUE(runOnRow(1, OpenDragonfly));
    EXPECT_EQ(log.inputs(1), (Texts{"MoveTo 204,199"}));
}

TEST_F(MovesTest, OpenDragonflyUsesTheItemInTheBar) {
    screen(1).show("蜻蜓1.bmp", 400, 700);
    screen(1).onRightClick("蜻蜓1.bmp", [](ScriptedScreen& s) { s.show("a11.bmp", 300, 300); });
    ASSERT_TRUE(runOnRow(1, OpenDragonfly));
    EXPECT_EQ(log.inputs(1), (Texts{"MoveTo 400,700", "MoveTo 400,700", "RightClick", "MoveTo 204,199"}));
}

TEST_F(MovesTest, OpenDragonflyWithoutADragonflyKeepsSayingSo) {
    expectExpiry();
    screen(1).setCallBudget(500);
    EXPECT_FALSE(runOnRow(1, OpenDragonfly));
    EXPECT_EQ(rt->table.status(1), "这号没找到蜻蜓，执行不了下一步功能");
    EXPECT_GT(log.count(Kind::Status, 1), 100u) << "written on every pass, with no pause";
    EXPECT_EQ(now(), 0);
}

TEST_F(MovesTest, ReviveIfDead) {
    ASSERT_TRUE(runOnRow(1, ReviveIfDead));
    EXPECT_TRUE(log.inputs(1).empty());

    screen(1).show("原地康复中间.bmp", 500, 400);
    ASSERT_TRUE(runOnRow(1, ReviveIfDead));
    EXPECT_EQ(log.inputs(1), (Texts{"MoveTo 500,400", "LeftClick", "KeyPress 84"}));
    const auto inputs = log.events(Kind::Input, 1);
    // A short pause after the click, then T between two 500 ms pauses.
    EXPECT_GE(inputs[2].t - inputs[1].t, 600);
    EXPECT_LE(inputs[2].t - inputs[1].t, 800);
}

TEST_F(MovesTest, SafeReviveClicksUntilNoButtonIsLeft) {
    screen(1).show("安全复活1.bmp", 600, 500);
    int clicks = 0;
    screen(1).onClick("安全复活1.bmp", [&clicks](ScriptedScreen& s) {
        if (++clicks == 2) s.hide("安全复活1.bmp");
    });
    ASSERT_TRUE(runOnRow(1, SafeRevive));
    EXPECT_EQ(log.inputs(1), (Texts{"MoveTo 600,500", "LeftClick", "MoveTo 600,500", "LeftClick"}));
}

TEST_F(MovesTest, ReviveLoopRunsUntilAStopRequest) {
    auto worker = startOnRow(1, ReviveLoop);
    advance(10000);
    EXPECT_FALSE(worker->finished());
    EXPECT_GT(log.count(Kind::Find, 1), 20u);
    rt->runStates.set(1, "停止");
    ASSERT_TRUE(finish(worker));
    EXPECT_LE(now(), 10000 + 1000);
}

}  // namespace
}  // namespace orlo::test
