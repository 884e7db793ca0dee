#include "orlo/tasks/daily_features.h"
#include "orlo_test/task_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orlo::test {
namespace {

using Kind = Event::Kind;
using Texts = std::vector<std::string>;

const std::string kDailyButton = R"(日常活动\\日常活动.bmp)";
const std::string kEncounterTab = R"(日常活动\\奇遇1.bmp)";
const std::string kEncounterClaim = R"(日常活动\\奇遇活动领取.bmp)";
const std::string kEncounterOpen = R"(日常活动\\奇遇宝箱打开.bmp)";
const std::string kTaskTab = R"(日常活动\\每日任务\\每日任务选中装填.bmp)";
const std::string kActivityChest = R"(日常活动\\每日任务\\每日任务宝箱.bmp)";
const std::string kActivityClaim = R"(日常活动\\每日任务\\日常活动领取.bmp)";
const std::string kPanelClose = "叉号.bmp";
const std::string kConfirm = "确定.bmp";

std::size_t CountOf(const Texts& texts, const std::string& text) {
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

class DailyFeatureTest : public TaskTest {
protected:
    void SetUp() override { addRows(1); }
    void choose(const std::string& text) { options.setText("组合框9", text); }
    void requestStop() { rt->runStates.set(1, "停止"); }
    bool runTask() {
        return runOnRow(1, [this](Row&) { DailyFeatureTask(*rt, 1); });
    }
    // Times of the left clicks made while the pointer was at (x, y).
    std::vector<std::int64_t> clicksAt(int x, int y) {
        std::vector<std::int64_t> times;
        std::string at;
        for (const auto& e : log.events(Kind::Input, 1)) {
            if (e.text.rfind("MoveTo ", 0) == 0) at = e.text.substr(7);
            if (e.text == "LeftClick" && at == std::to_string(x) + "," + std::to_string(y)) times.push_back(e.t);
        }
        return times;
    }
    // The daily-activities panel: its button at (650,12) opens it with a close button that
    // closes it and everything on it.
    void dailyPanel(std::vector<std::pair<std::string, std::pair<int, int>>> contents) {
        ScriptedScreen& s = screen(1);
        s.show(kDailyButton, 650, 12);
        s.show("daily button", 660, 14, 1, 1);
        s.onClick("daily button", [contents](ScriptedScreen& s) {
            s.show(kPanelClose, 1240, 95);
            for (const auto& [name, at] : contents) s.show(name, at.first, at.second);
        });
        s.onClick(kPanelClose, [contents](ScriptedScreen& s) {
            s.hide(kPanelClose);
            for (const auto& [name, at] : contents) s.hide(name);
        });
    }
};

TEST_F(DailyFeatureTest, UnmatchedTextStartsNoJob) {
    for (const char* text : {"", "兄弟会", "换绑银 ", "兑换风火蒲团*100券", "11龙星套镶嵌带鉴定"}) {
        log.clear();
        choose(text);
        ASSERT_TRUE(finish(rt->runCommand(DailyFeatureCommand)));
        ASSERT_TRUE(finishAll());
        EXPECT_TRUE(log.inputs(1).empty()) << text;
        EXPECT_EQ(log.count(Kind::Find, 1), 0u) << text;
        EXPECT_EQ(rt->table.status(1), "开始运行1") << text;
    }
}

TEST_F(DailyFeatureTest, ClosingStatusesFollowWhateverTheJobAchieved) {
    struct Case {
        const char* text;
        bool stopFirst;  // the job gives up at its first stop check
        const char* status;
        const char* input;  // an input the job makes on an empty screen
    };
    const Case cases[] = {
        {"换绑银", true, "所有号兑换到最大上限", nullptr},
        {"日日惊喜宝箱30天", false, "抽奖完成", "KeyPress 66"},
        {"无限原地复活", true, "打架结束了？", nullptr},
    };
    for (const auto& c : cases) {
        log.clear();
        rt->runStates.set(1, c.stopFirst ? "停止" : "");
        choose(c.text);
        ASSERT_TRUE(runTask()) << c.text;
        EXPECT_EQ(log.statuses(1).back(), c.status) << c.text;
        if (c.input) {
            EXPECT_EQ(CountOf(log.inputs(1), c.input), 1u) << c.text;
        }
    }
}

TEST_F(DailyFeatureTest, EndlessReviveWritesItsStatusOnlyOnceStopped) {
    choose("无限原地复活");
    ASSERT_TRUE(finish(rt->runCommand(DailyFeatureCommand)));
    advance(60000);
    EXPECT_EQ(rt->table.status(1), "开始运行1");
    EXPECT_GT(log.count(Kind::Find, 1), 100u) << "it keeps looking for revive buttons";
    requestStop();
    ASSERT_TRUE(finishAll());
    EXPECT_EQ(log.statuses(1).back(), "打架结束了？");
}

TEST_F(DailyFeatureTest, BrotherhoodTargetsAreClickedThenKeys1AndA) {
    struct Case {
        const char* text;
        const char* picture;
        Texts statuses;
        bool twoSecondsBetweenClicks;
    };
    const std::vector<Case> cases = {
        {"兄弟会砍大臣", R"(新区功能\\兄弟会任务\\大臣1.bmp)", {"已经找找到大臣", "大臣x+640大臣y320", "已经攻击大臣"}, true},
        {"兄弟会砍家族车", R"(新区功能\\兄弟会任务\\家族车2.bmp)", {"已经找找到大臣", "已经攻击大臣"}, false},
    };
    for (const auto& c : cases) {
        log.clear();
        screen(1).hideAll();
        choose(c.text);
        startOnRow(1, [this](Row&) { DailyFeatureTask(*rt, 1); });
        advance(3000);
        EXPECT_TRUE(log.inputs(1).empty()) << "no target yet";
        EXPECT_GE(log.count(Kind::Find, 1), 10u) << "it looks again after a short pause";
        screen(1).show(c.picture, 640, 320);
        ASSERT_TRUE(finishAll()) << c.text;
        EXPECT_EQ(log.statuses(1), c.statuses) << c.text;
        const auto clicks = clicksAt(640, 320);
        ASSERT_EQ(clicks.size(), 2u) << c.text;
        EXPECT_EQ(clicks[1] - clicks[0] >= 2000, c.twoSecondsBetweenClicks) << c.text;
        const auto inputs = log.inputs(1);
        EXPECT_EQ(Texts(inputs.end() - 2, inputs.end()), (Texts{"KeyPress 49", "KeyPress 65"})) << c.text;
    }
}

TEST_F(DailyFeatureTest, BrotherhoodSearchEndsOnAStopWithoutAKey) {
    for (const char* text : {"兄弟会砍大臣", "兄弟会砍家族车"}) {
        log.clear();
        rt->runStates.set(1, "");
        choose(text);
        auto worker = startOnRow(1, [this](Row&) { DailyFeatureTask(*rt, 1); });
        advance(5000);
        requestStop();
        ASSERT_TRUE(finish(worker)) << text;
        EXPECT_TRUE(log.inputs(1).empty()) << text;
        EXPECT_TRUE(log.statuses(1).empty()) << text;
    }
}

TEST_F(DailyFeatureTest, EncounterChestIsClaimedThreeTimesAndOpened) {
    dailyPanel({{kEncounterTab, {540, 630}}});
    ScriptedScreen& s = screen(1);
    s.onClick(kEncounterTab, [](ScriptedScreen& s) { s.show(kEncounterClaim, 930, 190); });
    s.onClick(kEncounterClaim, [](ScriptedScreen& s) {
        s.hide(kEncounterClaim);
        s.show(kEncounterOpen, 350, 560);
    });
    s.onClick(kEncounterOpen, [](ScriptedScreen& s) {
        s.hide(kEncounterOpen);
        s.show(kConfirm, 600, 420);
    });
    s.onClick(kConfirm, [](ScriptedScreen& s) { s.hide(kConfirm); });
    choose("领奇遇宝箱开启");
    ASSERT_TRUE(runTask());

    const auto claims = clicksAt(930, 190);
    ASSERT_EQ(claims.size(), 3u);
    EXPECT_GE(claims[1] - claims[0], 1000);
    EXPECT_GE(claims[2] - claims[1], 1000);
    EXPECT_EQ(clicksAt(350, 560).size(), 1u);
    EXPECT_EQ(clicksAt(600, 420).size(), 1u) << "the chest's confirmation";
    EXPECT_EQ(clicksAt(1242, 95).size(), 1u) << "the panel is closed";
    EXPECT_FALSE(s.visible(kPanelClose));
    EXPECT_EQ(log.statuses(1).back(), "打出日常y12") << "the job writes no status of its own";
}

// The claim shows but no chest to open: after the three claims the pass closes the panel
// without looking for confirmations, and opens nothing.
TEST_F(DailyFeatureTest, EncounterWithoutAChestToOpenClosesWithoutConfirming) {
    dailyPanel({{kEncounterTab, {540, 630}}});
    ScriptedScreen& s = screen(1);
    s.onClick(kEncounterTab, [](ScriptedScreen& s) { s.show(kEncounterClaim, 930, 190); });
    choose("领奇遇宝箱开启");
    ASSERT_TRUE(runTask());

    const auto claims = clicksAt(930, 190);
    ASSERT_EQ(claims.size(), 3u);
    EXPECT_EQ(clicksAt(1242, 95).size(), 1u) << "the panel is closed";
    EXPECT_FALSE(s.visible(kPanelClose));
    std::size_t chestLooks = 0, confirmLooks = 0;
    for (const auto& e : log.events(Kind::Find, 1)) {
        chestLooks += e.text == kEncounterOpen;
        if (e.t >= claims.back()) confirmLooks += e.text.rfind("确定.bmp|", 0) == 0;
    }
    EXPECT_EQ(chestLooks, 1u);
    EXPECT_EQ(confirmLooks, 0u) << "confirmations are dismissed only after a chest was opened";
    EXPECT_EQ(log.statuses(1).back(), "打出日常y12") << "the job writes no status of its own";
}

TEST_F(DailyFeatureTest, ActivityChestIsClickedOffItsCornerAndClaimed) {
    dailyPanel({{kTaskTab, {200, 620}}});
    ScriptedScreen& s = screen(1);
    s.onClick(kTaskTab, [](ScriptedScreen& s) {
        s.show(kActivityChest, 900, 540);
        s.show("chest", 925, 565, 1, 1);
    });
    s.onClick("chest", [](ScriptedScreen& s) { s.show(kActivityClaim, 480, 360); });
    s.onClick(kActivityClaim, [](ScriptedScreen& s) {
        s.hide(kActivityClaim);
        s.show(kConfirm, 600, 420);
    });
    s.onClick(kConfirm, [](ScriptedScreen& s) { s.hide(kConfirm); });
    choose("活跃120宝箱领取");
    ASSERT_TRUE(runTask());

    EXPECT_EQ(clicksAt(925, 565).size(), 1u) << "25 px right of and below the chest's corner";
    EXPECT_EQ(clicksAt(900, 540).size(), 0u);
    EXPECT_EQ(clicksAt(480, 360).size(), 1u);
    EXPECT_EQ(clicksAt(600, 420).size(), 1u);
    EXPECT_EQ(log.statuses(1).back(), "宝箱已领取哦");
    EXPECT_FALSE(s.visible(kPanelClose));
}

TEST_F(DailyFeatureTest, ChestPassesCloseWhatTheyOpenedWhenAButtonIsMissing) {
    struct Case {
        const char* text;
        std::string tab;
        int closePasses;  // ClosePopups calls after the miss, before the end section's one
    };
    // The encounter page without its claim button closes twice after dismissing; the task
    // page without its claim button closes three times.
    const std::vector<Case> cases = {{"领奇遇宝箱开启", kEncounterTab, 2}, {"活跃120宝箱领取", kTaskTab, 3}};
    for (const auto& c : cases) {
        log.clear();
        screen(1).hideAll();
        dailyPanel({{c.tab, {c.tab == kTaskTab ? 200 : 540, c.tab == kTaskTab ? 620 : 630}}});
        choose(c.text);
        ASSERT_TRUE(runTask()) << c.text;
        EXPECT_EQ(log.statuses(1).back(), "打出日常y12") << c.text;
        const auto finds = log.texts(Kind::Find, 1);
        const auto closeLooks = static_cast<int>(std::count_if(finds.begin(), finds.end(), [](const std::string& f) {
            return f.rfind("取消.bmp|", 0) == 0;
        }));
        // Each ClosePopups looks once more after its last click; the panel closes at the first.
        EXPECT_EQ(closeLooks, c.closePasses + 1 + 1) << c.text;
        EXPECT_FALSE(screen(1).visible(kPanelClose)) << c.text;
    }
}

TEST_F(DailyFeatureTest, StopRequestEndsAChestPassBeforeItsTab) {
    for (const char* text : {"领奇遇宝箱开启", "活跃120宝箱领取"}) {
        log.clear();
        screen(1).hideAll();
        dailyPanel({{kEncounterTab, {540, 630}}, {kTaskTab, {200, 620}}});
        screen(1).onClick("daily button", [this](ScriptedScreen&) { requestStop(); });
        rt->runStates.set(1, "");
        choose(text);
        ASSERT_TRUE(runTask()) << text;
        const auto finds = log.texts(Kind::Find, 1);
        EXPECT_EQ(std::count_if(finds.begin(), finds.end(),
                                [](const std::string& f) { return f.find("奇遇") != std::string::npos ||
                                                                  f.find("每日任务") != std::string::npos; }),
                  0)
            << text << ": no tab is looked for";
        EXPECT_EQ(clicksAt(1242, 95).size(), 1u) << text << ": the end section closes the panel";
    }
}

TEST_F(DailyFeatureTest, SurpriseChestIsRightClickedBelowItsCornerAndDrawn) {
    ScriptedScreen& s = screen(1);
    const std::string chest = R"(日常活动\\宝箱1.bmp)";
    const std::string lottery = R"(日常活动\\抽奖.bmp)";
    s.onKey(66, [chest](ScriptedScreen& s) {
        s.show(chest, 820, 300);
        s.show("chest use", 820, 320, 1, 1);
    });
    s.onRightClick("chest use", [lottery](ScriptedScreen& s) { s.show(lottery, 600, 400); });
    s.onClick(lottery, [lottery](ScriptedScreen& s) { s.hide(lottery); });
    choose("日日惊喜宝箱30天");
    ASSERT_TRUE(runTask());
    const auto inputs = log.inputs(1);
    const auto right = std::find(inputs.begin(), inputs.end(), "RightClick");
    ASSERT_NE(right, inputs.end());
    EXPECT_EQ(*(right - 1), "MoveTo 820,320");
    EXPECT_EQ(clicksAt(600, 400).size(), 1u);
    const auto statuses = log.events(Kind::Status, 1);
    const auto lotteryClick = clicksAt(600, 400);
    EXPECT_GE(statuses.back().t - lotteryClick[0], 5000) << "5 s after the draw before closing";
    EXPECT_EQ(statuses.back().text, "抽奖完成");
}

TEST_F(DailyFeatureTest, EscapeSweepPressesEscapeOnlyWhileACloseButtonShows) {
    choose("按ESC点叉号集合");
    ASSERT_TRUE(runTask());
    EXPECT_TRUE(log.inputs(1).empty());
    EXPECT_EQ(log.count(Kind::Find, 1), 1u);

    log.clear();
    screen(1).show("叉号3.bmp", 800, 200);
    screen(1).onClick("叉号3.bmp", [](ScriptedScreen& s) { s.hide("叉号3.bmp"); });
    ASSERT_TRUE(runTask());
    EXPECT_EQ(log.inputs(1),
              (Texts{"KeyPress 27", "MoveTo 802,200", "MoveTo 802,200", "LeftClick", "MoveTo 683,193"}));
    EXPECT_EQ(log.count(Kind::Find, 1), 2u);
}

}  // namespace
}  // namespace orlo::test
