#include "orlo/tasks/card_route.h"
#include "orlo/core/commands.h"
#include "orlo_test/dragonfly_scene.h"
#include "orlo_test/task_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orlo::test {
namespace {

using Kind = Event::Kind;
using Texts = std::vector<std::string>;

class CardRouteTest : public TaskTest {
protected:
    void SetUp() override {
        addRows(3);
        screen(1).show("地图显.bmp", 1200, 40);  // the world map opens at once
    }
    bool contains(const Texts& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // Index of the first event of row 1 whose text is `text`, or -1.
    long indexOf(const std::string& text) {
        const auto events = log.all();
        for (std::size_t i = 0; i < events.size(); ++i)
            if (events[i].row == 1 && events[i].text == text) return static_cast<long>(i);
        return -1;
    }
};

TEST_F(CardRouteTest, ScissorsAreClickedOnceAndTheCheckInReturnsQuietly) {
    screen(1).show("剪刀2.bmp", 600, 300);
    ASSERT_TRUE(runOnRow(1, [](Row& row) { CardCheckIn(row, 939, 558, 1); }));
    const auto statuses = log.statuses(1);
    EXPECT_EQ(statuses.front(), "1点等车");
    EXPECT_EQ(statuses.back(), "已经点击剪刀");
    EXPECT_FALSE(contains(statuses, "自动打卡程序关闭"));
    const auto inputs = log.inputs(1);
    EXPECT_EQ(std::count(inputs.begin(), inputs.end(), "MoveTo 661,576"), 2) << "one ClickAt at the scissors choice";
}

TEST_F(CardRouteTest, CultivationWordAtCheckpoint3) {
    screen(1).show("检测1", 1100, 520);
    ASSERT_TRUE(runOnRow(1, [](Row& row) { CardCheckIn(row, 347, 249, 3); }));
    const auto statuses = log.statuses(1);
    ASSERT_GE(statuses.size(), 2u);
    EXPECT_EQ(statuses[statuses.size() - 2], "3卡未进行猜拳");
    EXPECT_EQ(statuses.back(), "自动打卡程序关闭");
}

TEST_F(CardRouteTest, NextPointSignalIsTakenOnceAndHandedOn) {
    for (int r = 1; r <= 3; ++r) rt->stoppableThreads.append(std::make_shared<WorkerHandle>(r));
    for (int r : {1, 2, 3}) rt->runStates.set(r, "下一点");
    ASSERT_TRUE(runOnRow(1, [](Row& row) { CardCheckIn(row, 1154, 636, 2); }));
    EXPECT_EQ(rt->runStates.get(1), "1");
    for (int r : {2, 3}) EXPECT_EQ(log.statuses(r), (Texts{"跳到3点"})) << r;
    const auto own = log.statuses(1);
    EXPECT_EQ(Texts(own.end() - 2, own.end()), (Texts{"手动停止识别打卡", "自动打卡程序关闭"}));
    EXPECT_FALSE(contains(own, "跳到3点"));
}

TEST_F(CardRouteTest, LastCheckpointClaimsTheRedPacketAndNeverLooksForScissors) {
    screen(1).show("红包橙色.bmp", 1030, 400);
    int claims = 0;
    screen(1).show("red packet claim", 912, 452, 1, 1);
    screen(1).onClick("red packet claim", [&claims](ScriptedScreen& s) {
        if (++claims == 1) s.hide("红包橙色.bmp");
    });
    ASSERT_TRUE(runOnRow(1, [](Row& row) { CardCheckIn(row, 798, 324, 5); }));
    const auto statuses = log.statuses(1);
    EXPECT_EQ(statuses.front(), "5点等车");
    EXPECT_TRUE(contains(statuses, "已领取红包"));
    EXPECT_EQ(Texts(statuses.end() - 2, statuses.end()), (Texts{"跳过红包识别", "自动打卡程序关闭"}));
    EXPECT_FALSE(contains(log.texts(Kind::Find, 1), "剪刀.bmp|剪刀2.bmp|cq.bmp"));
    EXPECT_EQ(claims, 1);
}

TEST_F(CardRouteTest, LostChariotRevivesAndFliesToTheFlagPoint) {
    ScriptedScreen& s = screen(1);
    s.show("安全复活.bmp", 500, 400);
    s.onClick("安全复活.bmp", [](ScriptedScreen& sc) { sc.hide("安全复活.bmp"); });
    // A dragonfly panel with 王城 selected and coordinates typed, and its confirmation; on
    // arrival the finger-guessing dialog shows.
    ShowReadyDragonflyFlight(s, [](ScriptedScreen& sc) { sc.show("剪刀.bmp", 600, 300); });
    s.onClick("scissors choice", [this](ScriptedScreen&) { rt->runStates.set(1, "停止"); });
    s.show("scissors choice", 661, 576, 1, 1);
    ASSERT_TRUE(runOnRow(1, CardRoute));

    const long revive = indexOf("MoveTo 500,400");
    const long confirm = indexOf("MoveTo 520,520");
    const long waiting = indexOf("1点等车");
    ASSERT_GE(revive, 0);
    ASSERT_GE(confirm, 0);
    ASSERT_GE(waiting, 0);
    EXPECT_LT(revive, confirm);
    EXPECT_LT(confirm, waiting);
    EXPECT_TRUE(contains(log.statuses(1), "已经点击剪刀"));
}

TEST_F(CardRouteTest, RidingToCheckpoint1ClicksItsMapPoint) {
    screen(1).show("战车2.bmp", 200, 690);
    auto worker = startOnRow(1, CardRoute);
    rt->stoppableThreads.append(worker);
    ASSERT_TRUE(finish([&] { return rt->table.status(1) == "1点等车"; }));
    ASSERT_TRUE(finish(StopCommand(*rt)));
    EXPECT_EQ(log.statuses(1).front(), "走往1卡中");
    EXPECT_GE(indexOf("MoveTo 939,558"), 0);
    EXPECT_LT(indexOf("MoveTo 939,558"), indexOf("走往1卡中"));
}

// The whole route, each checkpoint ending at once on the cultivation word (and the last on
// the end-of-route word): riding with the chariot, and with the chariot lost, reviving and
// flying to each flag point. The statuses and the time taken pin every checkpoint's steps.
TEST_F(CardRouteTest, WholeRouteRidingOrFlying) {
    struct Case {
        bool chariot;
        Texts statuses;
        std::int64_t elapsed;
        std::size_t inputs;
    };
    const Case cases[] = {
        {true,
         {"走往1卡中", "1点等车", "修为识别中", "1卡未进行猜拳", "自动打卡程序关闭",
          "走往二卡中", "2点等车", "修为识别中", "2卡未进行猜拳", "自动打卡程序关闭", "任务2卡执行完成。",
          "准备执行王进南。", "3点等车", "修为识别中", "3卡未进行猜拳", "自动打卡程序关闭", "任务3卡执行完成。",
          "准备执行南进边。", "4点等车", "修为识别中", "4卡未进行猜拳", "自动打卡程序关闭", "任务4卡执行完成。",
          "蜻蜓飞总镖头", "5点等车", "红包识别中", "猜拳停止", "自动打卡程序关闭"},
         154322, 69},
        // Landing at the last flag point checks in at once; the route's own check-in follows.
        {false,
         {"1点等车", "修为识别中", "1卡未进行猜拳", "自动打卡程序关闭",
          "2点等车", "修为识别中", "2卡未进行猜拳", "自动打卡程序关闭", "任务2卡执行完成。",
          "3点等车", "修为识别中", "3卡未进行猜拳", "自动打卡程序关闭", "任务3卡执行完成。",
          "4点等车", "修为识别中", "4卡未进行猜拳", "自动打卡程序关闭", "任务4卡执行完成。",
          "5点等车", "红包识别中", "猜拳停止", "自动打卡程序关闭",
          "蜻蜓飞总镖头", "5点等车", "红包识别中", "猜拳停止", "自动打卡程序关闭"},
         119702, 59},
    };
    for (const auto& c : cases) {
        const int r = static_cast<int>(&c - cases) + 2;  // a fresh screen for each case
        ScriptedScreen& s = screen(r);
        s.show("地图显.bmp", 1200, 40);
        s.show("检测1", 1100, 520);  // cultivation word and end-of-route word at once
        s.show("南郊", 1100, 20);
        s.show("边境", 1205, 2, 10, 10);
        if (c.chariot) s.show("战车1.bmp", 200, 690);
        // Every dragonfly destination selected with its coordinates typed.
        s.show("a11.bmp", 120, 110);
        for (const char* selected : {"蜻蜓王城.bmp", "蜻蜓南郊.bmp", "蜻蜓边境.bmp"}) s.show(selected, 600, 120);
        s.show("逗号坐标.bmp", 650, 400);
        log.clear();
        const auto start = now();
        ASSERT_TRUE(runOnRow(r, CardRoute));
        const auto statuses = log.statuses(r);
        EXPECT_EQ(statuses, c.statuses) << c.chariot;
        EXPECT_EQ(now() - start, c.elapsed) << c.chariot;
        EXPECT_EQ(log.inputs(r).size(), c.inputs) << c.chariot;
    }
}

}  // namespace
}  // namespace orlo::test
