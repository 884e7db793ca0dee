#include "orlo/core/commands.h"
#include "orlo/recognition/clicks.h"
#include "orlo/recognition/moves.h"
#include "orlo_test/task_fixture.h"

#include <gtest/gtest.h>

namespace orlo::test {
namespace {

using Kind = Event::Kind;
using Texts = std::vector<std::string>;

class ClicksTest : public TaskTest {
protected:
    void SetUp() override { addRows(1); }
    // A button that disappears when clicked.
    void button(const std::string& name, int x, int y) {
        screen(1).show(name, x, y);
        screen(1).onClick(name, [name](ScriptedScreen& s) { s.hide(name); });
    }
};

TEST_F(ClicksTest, ClickHelpersHoverTwiceThenPress) {
    struct Case {
        void (*helper)(const Row&, int, int);
        const char* press;
    };
    const Case cases[] = {{ClickAt, "LeftClick"}, {RightClickAt, "RightClick"}, {DoubleClickAt, "LeftDoubleClick"}};
    for (const auto& c : cases) {
        log.clear();
        const auto start = now();
        ASSERT_TRUE(runOnRow(1, [&](Row& row) { c.helper(row, 15, -4); }));
        EXPECT_EQ(log.inputs(1), (Texts{"MoveTo 15,-4", "MoveTo 15,-4", c.press}));
        // Three short pauses of 100–300 ms each.
        EXPECT_GE(now() - start, 300);
        EXPECT_LE(now() - start, 900);
        const auto events = log.events(Kind::Input, 1);
        EXPECT_GE(events[1].t - events[0].t, 100);
        EXPECT_LE(events[1].t - events[0].t, 300);
    }
}

TEST_F(ClicksTest, DismissConfirmationsWithNothingShownSearchesOnce) {
    ASSERT_TRUE(runOnRow(1, DismissConfirmations));
    EXPECT_EQ(log.count(Kind::Find, 1), 1u);
    EXPECT_TRUE(log.inputs(1).empty());
}

TEST_F(ClicksTest, DismissConfirmationsClicksOneButtonPerPassInListOrder) {
    button("确定1.bmp", 100, 100);
    button("确定.bmp", 400, 400);  // first in the list, so first although lower on screen
    ASSERT_TRUE(runOnRow(1, DismissConfirmations));
    EXPECT_EQ(log.inputs(1), (Texts{"MoveTo 400,400", "LeftClick", "MoveTo 100,100", "LeftClick"}));
    EXPECT_EQ(log.count(Kind::Find, 1), 3u);
}

TEST_F(ClicksTest, ClosePopupsWithNothingOpenSearchesOnce) {
    ASSERT_TRUE(runOnRow(1, ClosePopups));
    EXPECT_EQ(log.count(Kind::Find, 1), 1u);
    EXPECT_TRUE(log.inputs(1).empty());
}

TEST_F(ClicksTest, ClosePopupsClicksTwoPixelsRightAndParksThePointer) {
    button("叉号.bmp", 500, -5);  // the search starts 10 px above the client area
    ASSERT_TRUE(runOnRow(1, ClosePopups));
    EXPECT_EQ(log.inputs(1), (Texts{"MoveTo 502,-5", "MoveTo 502,-5", "LeftClick", "MoveTo 683,193"}));
}

TEST_F(ClicksTest, ClosePopupsUsesListBIncludingItsLastEntry) {
    button("叉号段位地图.bmp", 10, 10);
    ASSERT_TRUE(runOnRow(1, ClosePopups));
    EXPECT_EQ(log.inputs(1).front(), "MoveTo 12,10");
}

TEST_F(ClicksTest, AStuckCloseButtonEndsAtOnceOnStop) {
    screen(1).show("关闭.bmp", 200, 200);  // clicking it changes nothing
    rt->stoppableThreads.append(startOnRow(1, ClosePopups));
    advance(60000);
    EXPECT_GT(log.count(Kind::Input, 1), 50u) << "still clicking after a minute";

    ASSERT_TRUE(finish(StopCommand(*rt)));
    EXPECT_TRUE(rt->stoppableThreads.at(0)->finished());
    log.clear();
    advance(60000);
    EXPECT_TRUE(log.all().empty());
    EXPECT_EQ(rt->table.status(1), "停止");
}

}  // namespace
}  // namespace orlo::test
