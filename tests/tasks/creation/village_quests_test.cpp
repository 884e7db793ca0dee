// "到30级" in the village, phase by phase, on a scripted client. The quest accept thread runs
// beside every run, so searches take 50 ms of virtual time here.

#include "creation_fixture.h"

#include <memory>
#include <set>

namespace orlo::test {
namespace {

const std::string kStaff = Q("起号棍字.bmp");
const std::string kStaffConfirm = Q("起号职业棍确定.bmp");
const std::string kLastAnswer = Q("起号玉佩告疑难.bmp");

class VillageTest : public CreationTest {
protected:
    void SetUp() override {
        addRows(1);
        screen(1).setSearchTime(50);
    }

    WorkerRef start() { return startOnRow(1, LevelToThirty); }

    // The class choice and the village dialogue end at their first try.
    void passClassAndDialogue() {
        screen(1).show(kStaff, 300, 300);
        screen(1).show(kStaffConfirm, 400, 500);
        screen(1).show(kLastAnswer, 700, 200);
    }

    // Statuses of row 1 from the first `from` on, up to (without) the first `until` after it.
    Texts statusesBetween(const std::string& from, const std::string& until) const {
        const Texts all = log.statuses(1);
        auto a = std::find(all.begin(), all.end(), from);
        auto b = std::find(a == all.end() ? a : a + 1, all.end(), until);
        return Texts(a, b);
    }

    // Ends every thread of the run, whatever it waits for, and clears the signals.
    void endRun() {
        rt->threads().stopAll();
        ASSERT_TRUE(finishAll());
        rt->runStates.set(1, "");
    }

    std::size_t count(const std::string& input) const {
        const Texts inputs = log.inputs(1);
        return static_cast<std::size_t>(std::count(inputs.begin(), inputs.end(), input));
    }
};

TEST_F(VillageTest, OpeningScreens) {
    struct Case {
        const char* what;
        bool setOut, unseal;
        Texts statuses;  // from the accept thread's status to the class choice's first status
    };
    // In this order: the reactions of a case stay for the cases after it.
    const std::vector<Case> cases = {
        {"neither", false, false, {"能力|踏上循环已经退出"}},
        {"set out only", true, false, {"已经点击踏上征途", "能力|踏上循环已经退出"}},
        {"unseal only", false, true, {"已经点击能力解封", "进入执行完判断逻辑，退出程序"}},
        {"both", true, true, {"已经点击踏上征途", "已经点击能力解封", "进入执行完判断逻辑，退出程序"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        ScriptedScreen& s = screen(1);
        s.hideAll();
        if (c.setOut) s.show(Q("起号踏上征途.bmp"), 500, 400);
        if (c.unseal) {
            // The unseal button shows once the character has set out.
            if (c.setOut)
                s.onClick(Q("起号踏上征途.bmp"), [](ScriptedScreen& sc) {
                    sc.hide(Q("起号踏上征途.bmp"));
                    sc.show(Q("起号能力解封.bmp"), 600, 450);
                });
            else
                s.show(Q("起号能力解封.bmp"), 600, 450);
            s.onClick(Q("起号能力解封.bmp"), [](ScriptedScreen& sc) { sc.hide(Q("起号能力解封.bmp")); });
        }
        auto worker = start();
        ASSERT_TRUE(awaitStatus("暂时没找到棍子职业呢"));
        Texts expected{"窗口1调用接受完成任务线程"};
        expected.insert(expected.end(), c.statuses.begin(), c.statuses.end());
        expected.push_back("暂时没找到棍子职业呢");
        EXPECT_EQ(log.statuses(1), expected);
        // The tracker: once when neither button was clicked, then once for the class choice.
        const Texts clicks = clickPoints();
        EXPECT_EQ(std::count(clicks.begin(), clicks.end(), "1034,269"),
                  c.statuses.back() == "能力|踏上循环已经退出" ? 2 : 1);
        endRun();
    }
}

TEST_F(VillageTest, StaffConfirmIsClickedTwiceBelowRightOfItsCorner) {
    screen(1).show(kStaff, 300, 300);
    screen(1).show(kStaffConfirm, 400, 500);
    auto worker = start();
    ASSERT_TRUE(awaitStatus("没找到我这就去图片哦"));
    EXPECT_EQ(statusesBetween("确定x400", "没找到我这就去图片哦"),
              (Texts{"确定x400", "确定y500", "已经选择棍子职业", "棍子选择循环退出"}));
    const Texts clicks = clickPoints();
    auto staff = std::find(clicks.begin(), clicks.end(), "300,300");
    ASSERT_NE(staff, clicks.end());
    EXPECT_EQ(Texts(staff, staff + 3), (Texts{"300,300", "420,510", "420,510"}));
}

TEST_F(VillageTest, ErrandGivesUpAfterFivePassesAndThePillAfterThree) {
    passClassAndDialogue();
    screen(1).show(Q("经验丹.bmp"), 500, 300);
    auto worker = start();
    ASSERT_TRUE(awaitStatus("准备进行画师任务0次"));
    EXPECT_EQ(statusCount("没找到我这就去图片哦"), 5u);
    // The pill is used on each of three passes; its buff icon never shows.
    EXPECT_EQ(statusCount("经验丹x500"), 3u);
    EXPECT_EQ(statusCount("经验丹y300"), 3u);
    EXPECT_EQ(rightClickPoints(), (Texts{"500,300", "500,300", "500,300"}));
    EXPECT_FALSE(wrote("已经检查状态，存在经验丹"));
    EXPECT_EQ(count("KeyPress 66"), 3u);
}

TEST_F(VillageTest, ErrandAndPillEndOnceDone) {
    passClassAndDialogue();
    ScriptedScreen& s = screen(1);
    s.show(Q("起号我这就去.bmp"), 900, 560);
    s.onClick(Q("起号我这就去.bmp"), [](ScriptedScreen& sc) {
        sc.hide(Q("起号我这就去.bmp"));
        sc.show(Q("起号完成任务.bmp"), 350, 500);
    });
    s.show(Q("经验丹.bmp"), 500, 300);
    s.onRightClick(Q("经验丹.bmp"), [](ScriptedScreen& sc) { sc.show(Q("经验丹2.bmp"), 20, 20); });
    auto worker = start();
    ASSERT_TRUE(awaitStatus("准备进行画师任务0次"));
    EXPECT_FALSE(wrote("没找到我这就去图片哦"));
    EXPECT_EQ(statusCount("已经完成秘籍收藏家任务"), 1u);
    EXPECT_TRUE(clicked("350,500"));
    EXPECT_EQ(statusCount("已经检查状态，存在经验丹"), 1u);
    EXPECT_EQ(rightClickPoints(), (Texts{"500,300"}));
}

TEST_F(VillageTest, DialogueCycleThatClicksNothingWalksOnTwiceAndCountsTwo) {
    screen(1).show(kStaff, 300, 300);
    screen(1).show(kStaffConfirm, 400, 500);
    auto worker = start();
    ASSERT_TRUE(awaitStatus("准备进行画师任务2次"));
    EXPECT_EQ(statusesBetween("准备进行画师任务0次", "准备进行画师任务2次"),
              (Texts{"准备进行画师任务0次", "进入真逻辑准备点击任务框", "进入磨逻辑准备点击任务框"}));
    const auto first = statusTime("准备进行画师任务0次");
    const auto next = statusTime("准备进行画师任务2次");
    // Two tracker double clicks: four clicks at the tracker between the two cycles.
    int trackerClicks = 0;
    std::string last;
    for (const auto& e : log.events(Event::Kind::Input, 1)) {
        if (e.t < first || e.t > next) continue;
        if (e.text.rfind("MoveTo ", 0) == 0) last = e.text.substr(7);
        if (e.text == "LeftClick" && last == "1034,269") ++trackerClicks;
    }
    EXPECT_EQ(trackerClicks, 4);
}

TEST_F(VillageTest, DialogueLeavesOnTheLastAnswerOnlyWhenTheCountIsEven) {
    screen(1).show(kStaff, 300, 300);
    screen(1).show(kStaffConfirm, 400, 500);
    screen(1).show(Q("起号画师任务.bmp"), 650, 250);
    screen(1).onClick(Q("起号画师任务.bmp"), [](ScriptedScreen& sc) { sc.hide(Q("起号画师任务.bmp")); });
    auto worker = start();
    ASSERT_TRUE(awaitStatus("准备进行画师任务1次"));
    screen(1).show(kLastAnswer, 700, 200);  // from the second cycle on
    ASSERT_TRUE(awaitStatus("跳出来清源村任务循环咯"));
    EXPECT_EQ(statusesBetween("准备进行画师任务1次", "跳出来清源村任务循环咯"),
              (Texts{"准备进行画师任务1次", "已经点击玉佩告疑难", "进入磨逻辑准备点击任务框",
                     "准备进行画师任务2次", "已经点击玉佩告疑难", "即将退出任务循环"}));
    EXPECT_EQ(statusTime("跳出来清源村任务循环咯") - statusTime("即将退出任务循环"), 5000);
}

TEST_F(VillageTest, DialogueTableRunsLetteredStepsOnlyAfterTheirRow) {
    struct Case {
        const char* what;
        Texts hidden;
        Texts statuses;  // click statuses of the first cycle
    };
    const Texts all = {"已经点击完成任务：画师", "已经点击图有没有帮我画啊",
                       "已经点击什么字",         "已经点击天书1",
                       "已经点击什么字",         "已经点击天书2",
                       "已经点击玉佩",           "已经点击我要学习识字，自己读懂他",
                       "已经点击我这便去",       "已经点识字",
                       "已经点击识字师傅",       "已经点击完成任务：识字",
                       "已经点击求教我这便去",   "已经玉佩告诉我意思",
                       "已经点击玉佩",           "已经玉佩告诉我意思",
                       "已经点击玉佩告疑难",     "已经玉佩告诉我意思",
                       "已经点击玉佩告疑难"};
    const std::vector<Case> cases = {
        {"every picture", {}, all},
        {"no drawing: F2a is passed over",
         {Q("起号画师任务画图.bmp")},
         {"已经点击完成任务：画师", "已经点击天书1", "已经点击什么字", "已经点击天书2", "已经点击玉佩",
          "已经点击我要学习识字，自己读懂他", "已经点击我这便去", "已经点识字", "已经点击识字师傅",
          "已经点击完成任务：识字", "已经点击求教我这便去", "已经玉佩告诉我意思", "已经点击玉佩",
          "已经玉佩告诉我意思", "已经点击玉佩告疑难", "已经玉佩告诉我意思", "已经点击玉佩告疑难"}},
        {"no pendant: F6 follows F4, F14 follows F11",
         {Q("起号天书玉佩.bmp")},
         {"已经点击完成任务：画师", "已经点击图有没有帮我画啊", "已经点击什么字", "已经点击天书1",
          "已经点击什么字", "已经点击天书2", "已经点击我要学习识字，自己读懂他", "已经点击我这便去",
          "已经点识字", "已经点击识字师傅", "已经点击完成任务：识字", "已经点击求教我这便去",
          "已经玉佩告诉我意思", "已经点击玉佩告疑难"}},
    };
    const Texts pictures = {Q("起号画师任务.bmp"),
                            Q("起号画师任务画图.bmp"),
                            Q("起号画师任务什么字.bmp"),
                            Q("起号天书.bmp"),
                            Q("起号天书玉佩.bmp"),
                            Q("起号天书识字.bmp"),
                            Q("起号天书我这便去.bmp"),
                            Q("起号识字师傅.bmp"),
                            Q("起号识字识字.bmp"),
                            Q("起号玉佩告诉我.bmp"),
                            kLastAnswer};
    const std::set<std::string> clickStatuses(all.begin(), all.end());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        screen(1).hideAll();
        screen(1).show(kStaff, 300, 300);
        screen(1).show(kStaffConfirm, 400, 500);
        showAll(1, pictures);
        for (const auto& h : c.hidden) screen(1).hide(h);
        auto worker = start();
        ASSERT_TRUE(awaitStatus("即将退出任务循环"));
        Texts clicks;
        for (const auto& s : statusesBetween("准备进行画师任务0次", "即将退出任务循环"))
            if (clickStatuses.count(s)) clicks.push_back(s);
        EXPECT_EQ(clicks, c.statuses);
        endRun();
    }
}

TEST_F(VillageTest, DialogueStepsClickTheirPointsAndWaitTheirTimes) {
    passClassAndDialogue();
    screen(1).hide(kLastAnswer);
    ScriptedScreen& s = screen(1);
    s.show(Q("起号天书识字.bmp"), 500, 300);      // F6 at its corner, F7 at (+10,+2)
    s.show(Q("起号天书我这便去.bmp"), 600, 300);  // F6a and F10
    s.onClick(Q("起号天书我这便去.bmp"),
              [](ScriptedScreen& sc) { sc.show(Q("起号玉佩告疑难.bmp"), 700, 200); });
    auto worker = start();
    ASSERT_TRUE(awaitStatus("已经点击求教我这便去"));
    const Texts clicks = clickPoints();
    auto f6 = std::find(clicks.begin(), clicks.end(), "500,300");
    ASSERT_NE(f6, clicks.end());
    EXPECT_EQ(Texts(f6, f6 + 3), (Texts{"500,300", "600,300", "510,302"}));
    // F6a waits 1000 before its status and 5000 after it; F7's click follows.
    const auto f6a = statusTime("已经点击我这便去");
    const auto f7 = statusTime("已经点识字");
    EXPECT_GE(f7 - f6a, 5000 + 2 * 500 + 100 + 500 + 3000 + 100);
}

TEST_F(VillageTest, ItemsOutfitShopAndItemBar) {
    passClassAndDialogue();
    ScriptedScreen& s = screen(1);
    s.show(Q("元宝.bmp"), 300, 200);
    s.show(Q("龙之魔力.bmp"), 340, 200);
    s.show(Q("起号炫彩衣服女.bmp"), 380, 200);
    s.show(Q("子画1.bmp"), 420, 200);
    s.show(Q("起号商店商.bmp"), 460, 200);
    s.onClick(Q("起号商店商.bmp"),
              [](ScriptedScreen& sc) { sc.show(Q(R"(蜻蜓\\商会蜻蜓1.bmp)"), 500, 240); });
    s.onKey(13, [](ScriptedScreen& sc) { sc.show(Q(R"(蜻蜓\\蜻蜓4.bmp)"), 540, 280); });
    auto worker = start();
    ASSERT_TRUE(awaitStatus("进入答题测试阶段"));
    for (const char* status : {"已经吃完元宝", "已经装备龙之魔力"})
        EXPECT_EQ(statusCount(status), 2u) << status;
    EXPECT_EQ(statusesBetween("准备进行穿时装程序", "已经穿好子画"),
              (Texts{"准备进行穿时装程序", "已经打开女装", "已经穿上女时装"}));
    EXPECT_FALSE(wrote("已经打开男时装"));
    EXPECT_EQ(rightClickPoints(),
              (Texts{"300,200", "340,200", "300,200", "340,200", "380,200", "380,200", "420,200"}));
    // 222 dragonflies: 2, 2, 2 and Enter.
    const Texts inputs = log.inputs(1);
    auto first2 = std::find(inputs.begin(), inputs.end(), "KeyPress 50");
    ASSERT_NE(first2, inputs.end());
    EXPECT_EQ(Texts(first2, first2 + 4), (Texts{"KeyPress 50", "KeyPress 50", "KeyPress 50", "KeyPress 13"}));
    EXPECT_TRUE(wrote("已换222个蜻蜓"));
    // One dragonfly is picked up and dropped into the item bar at (170,722).
    EXPECT_TRUE(wrote("b蜻蜓X=540b蜻蜓Y=280"));
    const Texts clicks = clickPoints();
    auto pick = std::find(clicks.begin(), clicks.end(), "540,280");
    ASSERT_NE(pick, clicks.end());
    EXPECT_EQ(*(pick + 1), "170,722");
}

TEST_F(VillageTest, MaleOutfitIsOpenedAndWornAndNoOutfitTriesThreeTimes) {
    passClassAndDialogue();
    screen(1).show(Q(R"(蜻蜓\\蜻蜓.bmp)"), 600, 400);
    screen(1).show(Q("起号炫彩衣服男.bmp"), 380, 200);
    auto worker = start();
    ASSERT_TRUE(awaitStatus("进入答题测试阶段")) << ::testing::PrintToString(log.statuses(1));
    EXPECT_EQ(statusesBetween("准备进行穿时装程序", "b蜻蜓X=600b蜻蜓Y=400"),
              (Texts{"准备进行穿时装程序", "已经打开男时装", "已经穿上男时装"}));
    endRun();

    log.clear();
    screen(1).hide(Q("起号炫彩衣服男.bmp"));
    start();
    ASSERT_TRUE(awaitStatus("进入答题测试阶段"));
    // Bag key: three outfit passes, the painting, the shop and the item bar.
    const auto outfit = statusTime("准备进行穿时装程序");
    const auto exams = statusTime("进入答题测试阶段");
    int bagKeys = 0;
    for (const auto& e : log.events(Event::Kind::Input, 1))
        if (e.t > outfit && e.t < exams && e.text == "KeyPress 66") ++bagKeys;
    EXPECT_EQ(bagKeys, 3 + 1 + 1 + 1);
}

// A stop request in the class choice or the collector's errand leaves those loops and every
// later one that tests it: the pill is not looked for and the dialogue returns before its
// first cycle, so nothing of the village is clicked after the stop.
TEST_F(VillageTest, StopRequestsInTheClassAndErrandPhasesEndTheRunBeforeTheDialogue) {
    struct Case {
        const char* what;
        bool staff, confirm, answer;
        Texts afterClassLoop;  // statuses from the class loop's last one on
    };
    const std::vector<Case> cases = {
        {"class loop without the staff class",
         false,
         false,
         false,
         {"暂时没找到棍子职业呢", "棍子选择循环退出"}},
        {"staff clicked, confirm missing", true, false, false, {"棍子选择循环退出"}},
        {"errand answer clicked", true, true, true, {"已经选择棍子职业", "棍子选择循环退出"}},
    };
    addRows(static_cast<int>(cases.size()));  // rows 2.. : a screen of its own for each case
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const int row = static_cast<int>(i) + 2;
        SCOPED_TRACE(c.what);
        ScriptedScreen& s = screen(row);
        s.setSearchTime(50);
        auto stop = [this, row](ScriptedScreen&) { rt->runStates.set(row, "停止"); };
        if (c.staff) s.show(kStaff, 300, 300);
        if (c.confirm) s.show(kStaffConfirm, 400, 500);
        if (c.answer) {
            s.show(Q("起号我这就去.bmp"), 900, 560);
            s.onClick(Q("起号我这就去.bmp"), stop);
        } else if (c.staff) {
            s.onClick(kStaff, stop);
        }
        auto worker = startOnRow(row, LevelToThirty);
        if (!c.staff) {
            ASSERT_TRUE(awaitStatus("暂时没找到棍子职业呢", 1, row));
            rt->runStates.set(row, "停止");
        }
        ASSERT_TRUE(finishAll());
        const Texts statuses = log.statuses(row);
        ASSERT_GE(statuses.size(), c.afterClassLoop.size());
        EXPECT_EQ(Texts(statuses.end() - static_cast<long>(c.afterClassLoop.size()), statuses.end()),
                  c.afterClassLoop)
            << "the errand writes nothing after the stop, the pill and the dialogue never start";
        const Texts inputs = log.inputs(row);
        EXPECT_EQ(std::count(inputs.begin(), inputs.end(), "KeyPress 66"), 0) << "no bag for the pill";
        EXPECT_EQ(std::count(inputs.begin(), inputs.end(), "RightClick"), 0);
        const Texts clicks = clickPoints(row);
        EXPECT_EQ(std::count(clicks.begin(), clicks.end(), "900,560"), c.answer ? 1 : 0);
    }
}

// "下一点" arriving while a dialogue cycle runs ends the dialogue after that cycle, and the
// run goes on with the starter items.
TEST_F(VillageTest, NextPointInTheMiddleOfADialogueCycleGoesOnToTheItems) {
    passClassAndDialogue();
    screen(1).hide(kLastAnswer);
    screen(1).show(Q("起号画师任务.bmp"), 650, 250);
    screen(1).show(Q("起号天书.bmp"), 700, 250);  // F3, F4: after the signal, still in the cycle
    screen(1).onClick(Q("起号画师任务.bmp"), [this](ScriptedScreen&) { rt->runStates.set(1, "下一点"); });
    auto worker = start();
    ASSERT_TRUE(awaitStatus("跳出来清源村任务循环咯"));
    EXPECT_EQ(statusesBetween("准备进行画师任务0次", "跳出来清源村任务循环咯"),
              (Texts{"准备进行画师任务0次", "找到完成任务画师", "已经点击完成任务：画师", "已经点击天书1",
                     "已经点击天书2", "跳到下一个任务"}))
        << "the cycle runs to its end, then leaves without a second cycle";
    endRun();
}

// A shop without the dragonflies buys nothing, and the item bar's step keeps opening the bag
// until a dragonfly shows in it.
TEST_F(VillageTest, ShopWithoutGoodsBuysNothingAndTheItemBarRetriesTheBagKey) {
    passClassAndDialogue();
    ScriptedScreen& s = screen(1);
    s.show(Q("起号商店商.bmp"), 460, 200);
    auto shopClicked = std::make_shared<bool>(false);
    auto bagKeysAfterShop = std::make_shared<int>(0);
    s.onClick(Q("起号商店商.bmp"), [shopClicked](ScriptedScreen&) { *shopClicked = true; });
    // The third bag key after the shop shows a dragonfly.
    s.onKey(66, [shopClicked, bagKeysAfterShop](ScriptedScreen& sc) {
        if (*shopClicked && ++*bagKeysAfterShop == 3) sc.show(Q(R"(蜻蜓\\蜻蜓1.bmp)"), 540, 280);
    });
    auto worker = start();
    ASSERT_TRUE(awaitStatus("进入答题测试阶段"));
    EXPECT_TRUE(wrote("进入商店"));
    EXPECT_FALSE(wrote("已换222个蜻蜓"));
    const Texts inputs = log.inputs(1);
    EXPECT_EQ(std::count(inputs.begin(), inputs.end(), "KeyPress 50"), 0) << "no quantity typed";
    EXPECT_EQ(std::count(inputs.begin(), inputs.end(), "KeyPress 13"), 0);
    EXPECT_EQ(*bagKeysAfterShop, 3);
    EXPECT_EQ(statusCount("b蜻蜓X=540b蜻蜓Y=280"), 1u);
    // Each retry pauses before it opens the bag again.
    std::vector<std::int64_t> keys;
    const auto shop = statusTime("进入商店");
    for (const auto& e : log.events(Event::Kind::Input, 1))
        if (e.t > shop && e.text == "KeyPress 66") keys.push_back(e.t);
    ASSERT_EQ(keys.size(), 3u);
    for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_GE(keys[i] - keys[i - 1], 300) << i;
    const Texts clicks = clickPoints();
    auto pick = std::find(clicks.begin(), clicks.end(), "540,280");
    ASSERT_NE(pick, clicks.end());
    EXPECT_EQ(*(pick + 1), "170,722");
    endRun();
}

TEST_F(VillageTest, AStopRequestInTheOutfitPhaseEndsTheFlow) {
    passClassAndDialogue();
    auto worker = start();
    ASSERT_TRUE(awaitStatus("准备进行穿时装程序"));
    rt->runStates.set(1, "停止");
    ASSERT_TRUE(finishAll());
    EXPECT_EQ(log.statuses(1).back(), "准备进行穿时装程序");
}

}  // namespace
}  // namespace orlo::test
