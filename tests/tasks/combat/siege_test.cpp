#include "orlo/core/commands.h"
#include "orlo/tasks/siege.h"
#include "orlo_test/task_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orlo::test {
namespace {

using Kind = Event::Kind;
using Texts = std::vector<std::string>;

class SiegeTest : public TaskTest {
protected:
    void choose(const std::string& stage) { options.setText("组合框3", stage); }
    bool searched(int row, const std::string& list) {
        const auto finds = log.texts(Kind::Find, row);
        return std::find(finds.begin(), finds.end(), list) != finds.end();
    }
    static std::size_t count(const Texts& texts, const std::string& text) {
        return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
    }
    // The row's searches (F: the list's first name), inputs (I:) and statuses (S:) in order.
    Texts eventsOf(int row) {
        Texts events;
        for (const auto& e : log.all()) {
            if (e.row != row) continue;
            switch (e.kind) {
                case Kind::Find:
                    events.push_back("F:" + e.text.substr(0, e.text.find('|')));
                    break;
                case Kind::FindText:
                    events.push_back("T:" + e.text);
                    break;
                case Kind::Input:
                    events.push_back("I:" + e.text);
                    break;
                case Kind::Status:
                    events.push_back("S:" + e.text);
                    break;
            }
        }
        return events;
    }
    void stopOn(ScriptedScreen& s, int row, const std::string& picture) {
        s.onSearch(picture, [this, row](ScriptedScreen&) { rt->runStates.set(row, "停止"); });
    }
};

TEST_F(SiegeTest, OccupyStageKeepsItsHelpersStoppableAndItselfOnSideThreads) {
    addRows(1);
    screen(1).show("地图显.bmp", 1200, 40);
    screen(1).show("孤光残影.bmp", 300, 700);  // paces the skill loop (12 s a round)
    choose("占领");
    options.setChecked("选择框4", false);
    ASSERT_TRUE(finish(rt->runCommand(SiegeCommand)));
    advance(30000);
    ASSERT_EQ(rt->sideThreads.size(), 1u);
    ASSERT_EQ(rt->stoppableThreads.size(), 2u);
    auto siegeWorker = rt->sideThreads.at(0);
    auto reviveLoop = rt->stoppableThreads.at(0);
    auto skillLoop = rt->stoppableThreads.at(1);
    EXPECT_EQ(count(log.statuses(1), "开始永久启动无敌线程"), 1u);
    EXPECT_FALSE(siegeWorker->finished());
    EXPECT_FALSE(reviveLoop->finished());
    EXPECT_FALSE(skillLoop->finished());

    // The stop command ends the two helpers and writes "停止" into the run-state, which the
    // siege worker reads at its next stop check.
    ASSERT_TRUE(finish(StopCommand(*rt)));
    EXPECT_TRUE(reviveLoop->finished());
    EXPECT_TRUE(skillLoop->finished());
    ASSERT_TRUE(finish(siegeWorker));
    EXPECT_EQ(rt->table.status(1), "停止");
}

TEST_F(SiegeTest, OccupyWithoutInvincibilityReadyReturnsAtOnceEachPass) {
    addRows(1);
    options.setChecked("选择框4", false);
    auto worker = startOnRow(1, [](Row& row) {
        while (!row.stopRequested()) {
            OccupyTotem(row);
            row.shortPause();
        }
    });
    advance(5000);
    EXPECT_TRUE(log.inputs(1).empty());
    const auto finds = log.texts(Kind::Find, 1);
    EXPECT_GT(finds.size(), 10u);
    EXPECT_EQ(count(finds, finds.front()), finds.size()) << "only the invincibility-ready search";
    rt->runStates.set(1, "停止");
    ASSERT_TRUE(finish(worker));
}

TEST_F(SiegeTest, ToTotemFromTheSecretRoomSkipsTheTeleporter) {
    addRows(1);
    screen(1).show("地图显.bmp", 1200, 40);
    screen(1).show("王城密室.bmp", 1150, 10);
    choose("到图腾");
    ASSERT_TRUE(finish(rt->runCommand(SiegeCommand)));
    ASSERT_TRUE(finishAll());
    EXPECT_FALSE(searched(1, "密室传送者头像.bmp"));
    const auto inputs = log.inputs(1);
    EXPECT_EQ(inputs.front(), "MoveTo 1150,10") << "clicks the secret-room picture";
    EXPECT_NE(std::find(inputs.begin(), inputs.end(), "MoveTo 402,362"), inputs.end()) << "row 1's totem point";
}

TEST_F(SiegeTest, ToGeneralFromTheSecretRoomDoesNotClickIt) {
    addRows(1);
    screen(1).show("地图显.bmp", 1200, 40);
    screen(1).show("王城密室.bmp", 1150, 10);
    screen(1).show("大将1.bmp", 700, 300);
    screen(1).onRightClick("大将1.bmp", [this](ScriptedScreen&) { rt->runStates.set(1, "停止"); });
    choose("到大将");
    ASSERT_TRUE(finish(rt->runCommand(SiegeCommand)));
    ASSERT_TRUE(finishAll());
    const auto inputs = log.inputs(1);
    EXPECT_EQ(std::find(inputs.begin(), inputs.end(), "MoveTo 1150,10"), inputs.end());
    EXPECT_NE(std::find(inputs.begin(), inputs.end(), "MoveTo 737,493"), inputs.end());
    EXPECT_NE(std::find(inputs.begin(), inputs.end(), "RightClick"), inputs.end());
}

TEST_F(SiegeTest, GoToTotemPacingByRow) {
    addRows(17);
    for (int r : {1, 5, 17}) screen(r).show("地图显.bmp", 1200, 40);
    struct Case {
        int row;
        const char* point;
        std::int64_t mapToClickMin, mapToClickMax;
        bool announces;
    };
    const Case cases[] = {
        {1, "402,362", 100, 300, false},   // a short pause after the map
        {5, "402,362", 1000, 1000, false},  // 1000 ms before and after the click
        {17, "476,330", 100, 100, true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(runOnRow(c.row, GoToTotem));
        const auto events = log.events(Kind::Input, c.row);
        const auto finds = log.events(Kind::Find, c.row);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front().text, std::string("MoveTo ") + c.point) << c.row;
        // From the map check to the first move of the click.
        const auto gap = events.front().t - finds.front().t;
        EXPECT_GE(gap, c.mapToClickMin) << c.row;
        EXPECT_LE(gap, c.mapToClickMax) << c.row;
        EXPECT_EQ(log.statuses(c.row) == Texts{"到图腾"}, c.announces) << c.row;
    }
}

TEST_F(SiegeTest, FightWhileInvincibleWithoutTheBuffPressesAOnce) {
    addRows(1);
    ASSERT_TRUE(runOnRow(1, FightWhileInvincible));
    EXPECT_EQ(log.inputs(1), (Texts{"KeyPress 65"}));
}

TEST_F(SiegeTest, LeaveSecretRoom) {
    addRows(1);
    screen(1).show("地图显.bmp", 1200, 40);
    choose("出密室");
    ASSERT_TRUE(finish(rt->runCommand(SiegeCommand)));
    ASSERT_TRUE(finishAll());
    EXPECT_EQ(log.inputs(1).front(), "MoveTo 152,306");
    EXPECT_EQ(rt->table.status(1), "出密室中...");
}

// Both ways of taking the totem, down the guild-name path: the prompt never shows, F brings
// the guild name and the totem's confirmation up, the occupy option takes the totem.
TEST_F(SiegeTest, OccupyTotemThroughTheGuildName) {
    struct Case {
        bool endlessRevive;
        Texts events;  // searches (F: the list's first name), inputs (I:) and statuses (S:) in order
        // Every pause on the way; random pauses draw from the virtual clock, so a run repeats.
        std::int64_t elapsed;
    };
    const std::string revive = "F:帮会原地.bmp", prompt = "F:双击图腾.bmp", name = "F:帮会f名字.bmp",
                      confirm = "F:图腾双击.bmp", occupied = "F:占领中.bmp", buff = "F:无敌.bmp",
                      ready = "F:占无敌.bmp";
    const Case cases[] = {
        {true,
         {revive, prompt, "I:KeyPress 70", name, "I:MoveTo 500,426", "I:MoveTo 500,426", "I:LeftDoubleClick",
          confirm, name, "I:MoveTo 755,343", "I:MoveTo 755,343", "I:LeftClick", "S:占领中", "I:KeyPress 65", buff,
          name, revive, occupied},
         4225},
        {false,
         {ready, revive, prompt, "I:KeyPress 70", name, "I:MoveTo 500,426", "I:MoveTo 500,426",
          "I:LeftDoubleClick", confirm, name, "I:MoveTo 755,343", "I:MoveTo 755,343", "I:LeftClick", "S:占领中",
          "I:KeyPress 65", buff, name, revive, occupied},
         4546},
    };
    addRows(2);
    for (const auto& c : cases) {
        const int r = static_cast<int>(&c - cases) + 1;  // a fresh screen for each case
        ScriptedScreen& s = screen(r);
        s.show("占无敌.bmp", 300, 700);
        s.onKey(70, [](ScriptedScreen& sc) {
            sc.show("帮会f名字.bmp", 500, 400);
            sc.show("图腾双击.bmp", 600, 300);
        });
        s.show("占领选项.bmp", 745, 333);
        s.onClick("占领选项.bmp", [](ScriptedScreen& sc) {
            sc.hide("帮会f名字.bmp");
            sc.show("占领中.bmp", 640, 200);
        });
        options.setChecked("选择框4", c.endlessRevive);
        log.clear();
        const auto start = now();
        ASSERT_TRUE(runOnRow(r, OccupyTotem));
        Texts events;
        for (const auto& e : log.all()) {
            if (e.row != r) continue;
            switch (e.kind) {
                case Kind::Find: events.push_back("F:" + e.text.substr(0, e.text.find('|'))); break;
                case Kind::FindText: events.push_back("T:" + e.text); break;
                case Kind::Input: events.push_back("I:" + e.text); break;
                case Kind::Status: events.push_back("S:" + e.text); break;
            }
        }
        EXPECT_EQ(events, c.events) << c.endlessRevive;
        EXPECT_EQ(now() - start, c.elapsed) << c.endlessRevive;
    }
}

// A stop request on the way to the teleporter: one seen before a look (at the top of a pass
// over the carpet, or right after opening the map) lets EnterSecretRoom look for the portrait
// once more and click it; one seen after a look that found no portrait ends it at once.
TEST_F(SiegeTest, EnterSecretRoomOnAStopRequest) {
    struct Case {
        const char* what;
        bool carpet, portrait;
        bool stopFirst;  // else the stop comes with the first look for the portrait
        Texts events;
    };
    const std::string carpet = "F:皇宫地毯.bmp", map = "F:地图显.bmp", portrait = "F:密室传送者头像.bmp";
    // clang-format off
    const Case cases[] = {
        {"on the carpet, stopped before",
         true, true, true,
         {carpet, portrait, "I:MoveTo 260,360", "I:MoveTo 260,360", "I:LeftClick"}},
        {"off the carpet, stopped before",
         false, true, true,
         {carpet, map, portrait, "I:MoveTo 260,360", "I:MoveTo 260,360", "I:LeftClick"}},
        {"on the carpet, stopped at a look that finds no portrait",
         true, false, false,
         {carpet, carpet, "I:MoveTo 520,144", "I:MoveTo 520,144", "I:LeftClick", portrait}},
    };
    // clang-format on
    addRows(static_cast<int>(std::size(cases)));
    for (const auto& c : cases) {
        const int r = static_cast<int>(&c - cases) + 1;  // a fresh screen for each case
        ScriptedScreen& s = screen(r);
        s.show("地图显.bmp", 1200, 40);
        if (c.carpet) s.show("皇宫地毯.bmp", 100, 100);
        if (c.portrait) s.show("密室传送者头像.bmp", 200, 200);
        if (c.stopFirst)
            rt->runStates.set(r, "停止");
        else
            stopOn(s, r, "密室传送者头像.bmp");
        log.clear();
        ASSERT_TRUE(runOnRow(r, EnterSecretRoom)) << c.what;
        EXPECT_EQ(eventsOf(r), c.events) << c.what;
    }
}

// A stop request while claiming the totem: with endless revives one seen at the top of a
// claim pass still looks for the occupied totem before the rounds end; while invincible one
// seen after a claim the totem did not confirm ends them at once.
TEST_F(SiegeTest, OccupyTotemOnAStopRequestWhileClaiming) {
    struct Case {
        bool endlessRevive;
        std::string stopAt;  // the search after which the stop comes
        Texts events;
    };
    const std::string revive = "F:帮会原地.bmp", prompt = "F:双击图腾.bmp", name = "F:帮会f名字.bmp",
                      confirm = "F:图腾双击.bmp", occupied = "F:占领中.bmp", ready = "F:占无敌.bmp";
    const Case cases[] = {
        {true, "双击图腾.bmp", {revive, prompt, occupied}},
        {false, "图腾双击.bmp", {ready, revive, prompt, "I:KeyPress 70", name, confirm}},
    };
    addRows(2);
    for (const auto& c : cases) {
        const int r = static_cast<int>(&c - cases) + 1;
        ScriptedScreen& s = screen(r);
        s.show("占无敌.bmp", 300, 700);
        stopOn(s, r, c.stopAt);
        options.setChecked("选择框4", c.endlessRevive);
        log.clear();
        ASSERT_TRUE(runOnRow(r, OccupyTotem)) << c.endlessRevive;
        EXPECT_EQ(eventsOf(r), c.events) << c.endlessRevive;
    }
}

}  // namespace
}  // namespace orlo::test
