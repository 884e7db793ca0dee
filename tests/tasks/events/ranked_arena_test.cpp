#include "orlo/tasks/ranked_arena.h"
#include "orlo_test/task_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace orlo::test {
namespace {

using Kind = Event::Kind;
using Texts = std::vector<std::string>;

const std::string kActivitiesButton = R"(段位赛的图\\玩法活动1.bmp)";
const std::string kCompetitionTab = R"(段位赛的图\\竞技的竞被选中状态.bmp)";
const std::string kRankedEntry = R"(段位赛的图\\段位头.bmp)";
const std::string kNoviceBracket = R"(段位赛的图\\初级段位.bmp)";
const std::string kPanelButton = R"(段位赛的图\\段位里段.bmp)";
const std::string kSignUp = R"(段位赛的图\\段位报名1.bmp)";
const std::string kContinue = R"(段位赛的图\\段位继续报名.bmp)";
const std::string kCoachman = R"(段位赛的图\\车夫2.bmp)";
const std::string kReturnIcon = R"(段位赛的图\\返回图标.bmp)";
const std::string kReturnScroll = R"(回城卷\\回城卷1.bmp)";

std::size_t CountOf(const Texts& texts, const std::string& text) {
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

class RankedArenaTest : public TaskTest {
protected:
    void SetUp() override {
        addRows(1);
        rt->localTime = [] { return LocalDateTime{2025, 1, 3, 9, 5, 0}; };
    }
    void choose(const std::string& mode) { options.setText("组合框2", mode); }
    void requestStop() { rt->runStates.set(1, "停止"); }
    WorkerRef startTask() {
        return startOnRow(1, [this](Row&) { RankedArenaTask(*rt, 1); });
    }
    bool runTask() { return finish(startTask()) && !clock.expired(); }
    // The texts of row 1's left clicks, as "x,y" of the pointer at each.
    Texts clickPoints() {
        Texts points;
        std::string at;
        for (const auto& text : log.inputs(1)) {
            if (text.rfind("MoveTo ", 0) == 0) at = text.substr(7);
            if (text == "LeftClick") points.push_back(at);
        }
        return points;
    }
};

TEST_F(RankedArenaTest, CommandMarksRowsWithVariantCAndStartsAfterHalfASecond) {
    choose("高级场");
    ASSERT_TRUE(finish(rt->runCommand(RankedArenaCommand)));
    ASSERT_TRUE(finishAll());
    const auto statuses = log.events(Kind::Status, 1);
    ASSERT_GE(statuses.size(), 2u);
    EXPECT_EQ(statuses.front().text, "开始运行2");
    EXPECT_EQ(statuses.back().text, "已经进入段位高级场");
    EXPECT_GE(statuses.back().t - statuses.front().t, 500);
    EXPECT_TRUE(log.inputs(1).empty()) << "高级场 sends nothing to the game";
}

TEST_F(RankedArenaTest, UnmatchedTextsDoNothing) {
    for (const char* mode : {"中级场", "", "初级"}) {
        log.clear();
        choose(mode);
        ASSERT_TRUE(finish(rt->runCommand(RankedArenaCommand)));
        ASSERT_TRUE(finishAll());
        EXPECT_EQ(log.count(Kind::Find, 1), 0u) << mode;
        EXPECT_TRUE(log.inputs(1).empty()) << mode;
        EXPECT_EQ(rt->table.status(1), "开始运行2") << mode;
    }
}

TEST_F(RankedArenaTest, NoviceBracketWalksTheMenusAtTheirOffsets) {
    ScriptedScreen& s = screen(1);
    s.show(kActivitiesButton, 580, 12);
    s.show(kCompetitionTab, 200, 630);
    // Two ranked entries: direction 3 looks from the bottom right.
    s.show(kRankedEntry, 220, 190);
    s.show(kRankedEntry, 400, 300);
    s.show(kNoviceBracket, 470, 300);
    choose("初级场");
    ASSERT_TRUE(runTask());
    EXPECT_EQ(clickPoints(), (Texts{"590,22", "200,630", "400,300", "400,300", "470,315"}));
    EXPECT_EQ(log.statuses(1), (Texts{"已经进入第一逻辑", "打出活动日常x580", "打出活动日常y12", "已经进入选择段位赛",
                                      "已经进入第三逻辑", "已经进入第三逻辑", "打出场次x470", "打出场次y300",
                                      "已经进入初级场"}));
}

TEST_F(RankedArenaTest, StopWhileWaitingRunsTheRestWithOneLookEach) {
    choose("初级场");
    auto worker = startTask();
    advance(20000);
    // After the two popup sweeps, the activities button is looked for every 1.1–1.3 s.
    std::vector<Event> looks = log.events(Kind::Find, 1);
    const std::size_t before = looks.size();
    std::erase_if(looks, [](const Event& e) { return e.text.find("玩法活动") == std::string::npos; });
    ASSERT_EQ(before, looks.size() + 2);
    ASSERT_GE(looks.size(), 3u);
    for (std::size_t i = 1; i < looks.size(); ++i) {
        EXPECT_GE(looks[i].t - looks[i - 1].t, 1100);
        EXPECT_LE(looks[i].t - looks[i - 1].t, 1300);
    }
    screen(1).show(kNoviceBracket, 470, 300);  // only the last step's picture shows
    requestStop();
    ASSERT_TRUE(finish(worker));
    const auto after = log.texts(Kind::Find, 1);
    ASSERT_EQ(after.size(), before + 4)
        << "a last look for the activities button, then one each for the tab, the entry and the bracket";
    EXPECT_EQ(clickPoints(), (Texts{"470,315"}));
    EXPECT_EQ(log.statuses(1).back(), "已经进入初级场");
}

TEST_F(RankedArenaTest, StartTimeText) {
    struct Case {
        LocalDateTime t;
        const char* text;
    };
    const Case cases[] = {
        {{2025, 1, 3, 9, 5, 0}, "2025年1月3日9时5分"},
        {{2025, 1, 3, 9, 5, 7}, "2025年1月3日9时5分7秒"},
        {{2025, 12, 31, 23, 59, 59}, "2025年12月31日23时59分59秒"},
        {{2025, 1, 3, 9, 0, 0}, "2025年1月3日9时"},
        {{2025, 1, 3, 9, 0, 30}, "2025年1月3日9时0分30秒"},
        {{2025, 1, 3, 0, 0, 0}, "2025年1月3日"},
        {{2025, 1, 3, 0, 0, 7}, "2025年1月3日0时0分7秒"},
        {{2025, 1, 3, 0, 10, 0}, "2025年1月3日0时10分"},
    };
    for (const auto& c : cases) EXPECT_EQ(StartTimeText(c.t), c.text);
}

TEST_F(RankedArenaTest, ContinuedSignUpsStopAfterTheSixteenth) {
    ScriptedScreen& s = screen(1);
    s.show(kPanelButton, 1200, 300);
    s.onClick(kPanelButton, [](ScriptedScreen& s) { s.show(kSignUp, 790, 575); });
    s.onClick(kSignUp, [](ScriptedScreen& s) {
        s.hide(kSignUp);
        s.show(kContinue, 660, 575);
    });
    choose("会自动继续报名剩下所有场次");
    ASSERT_TRUE(runTask());

    const auto statuses = log.statuses(1);
    ASSERT_GE(statuses.size(), 5u);
    EXPECT_EQ(Texts(statuses.begin(), statuses.begin() + 4),
              (Texts{"开始段位时间2025年1月3日9时5分", "进入报名段位逻辑", "已经找到段位", "已经找到段位报名字体"}));
    EXPECT_EQ(CountOf(statuses, "继续报名成功"), 16u);
    EXPECT_EQ(CountOf(statuses, "已经找到继续报名字体"), 16u);
    EXPECT_EQ(Texts(statuses.end() - 3, statuses.end()),
              (Texts{"段位结束", "开始段位时间2025年1月3日9时5分", "已经打完"}));
    EXPECT_EQ(CountOf(clickPoints(), "660,575"), 16u);
    // Two minutes after each continue click; the end follows the 16th click's wait.
    const auto events = log.events(Kind::Status, 1);
    std::vector<std::int64_t> successes;
    std::int64_t end = 0;
    for (const auto& e : events) {
        if (e.text == "继续报名成功") successes.push_back(e.t);
        if (e.text == "段位结束") end = e.t;
    }
    for (std::size_t i = 1; i < successes.size(); ++i) EXPECT_GE(successes[i] - successes[i - 1], 120000);
    EXPECT_EQ(end - successes.back(), 120000);
}

TEST_F(RankedArenaTest, WithoutTheSignUpButtonItGoesStraightToTheContinueButton) {
    ScriptedScreen& s = screen(1);
    s.show(kPanelButton, 1200, 300);
    s.show(kContinue, 660, 575);
    s.onClick(kContinue, [this](ScriptedScreen&) {
        if (CountOf(log.statuses(1), "继续报名成功") == 1) requestStop();  // during the second click
    });
    choose("会自动继续报名剩下所有场次");
    ASSERT_TRUE(runTask());
    const auto statuses = log.statuses(1);
    EXPECT_EQ(CountOf(statuses, "已经找到段位报名字体"), 0u);
    EXPECT_EQ(CountOf(statuses, "继续报名成功"), 2u) << "the stop is seen after the second click's wait";
    EXPECT_EQ(Texts(statuses.end() - 3, statuses.end()),
              (Texts{"段位结束", "开始段位时间2025年1月3日9时5分", "已经打完"}));
}

TEST_F(RankedArenaTest, StopWhileWaitingForTheContinueButtonReturnsAtOnce) {
    screen(1).show(kPanelButton, 1200, 300);
    // The continue button is looked for again at once: the stop comes with the 50th look.
    auto looks = std::make_shared<int>(0);
    screen(1).onSearch(kContinue, [this, looks](ScriptedScreen&) {
        if (++*looks == 50) requestStop();
    });
    choose("会自动继续报名剩下所有场次");
    ASSERT_TRUE(runTask());
    EXPECT_EQ(*looks, 50);
    const auto statuses = log.statuses(1);
    EXPECT_EQ(CountOf(statuses, "段位结束"), 0u);
    EXPECT_EQ(CountOf(statuses, "开始段位时间2025年1月3日9时5分"), 1u) << "no closing start-time text";
    EXPECT_EQ(statuses.back(), "已经打完");
}

// A continue button found by the look that a stop request came with is left alone: no click,
// no found text, only the closing start-time text.
TEST_F(RankedArenaTest, AContinueButtonFoundWithAStopRequestIsNotClicked) {
    screen(1).show(kPanelButton, 1200, 300);
    screen(1).show(kContinue, 660, 575);
    auto looks = std::make_shared<int>(0);
    screen(1).onSearch(kContinue, [this, looks](ScriptedScreen&) {
        if (++*looks == 1) requestStop();
    });
    choose("会自动继续报名剩下所有场次");
    ASSERT_TRUE(runTask());
    EXPECT_EQ(*looks, 1);
    EXPECT_EQ(CountOf(clickPoints(), "660,575"), 0u);
    const auto statuses = log.statuses(1);
    EXPECT_EQ(CountOf(statuses, "已经找到继续报名字体"), 0u);
    EXPECT_EQ(CountOf(statuses, "继续报名成功"), 0u);
    EXPECT_EQ(Texts(statuses.end() - 2, statuses.end()),
              (Texts{"开始段位时间2025年1月3日9时5分", "已经打完"}));
}

TEST_F(RankedArenaTest, LeavingClicksTheReturnIconTwiceBelowItsTopEdge) {
    ScriptedScreen& s = screen(1);
    s.show(kReturnScroll, 300, 700);
    s.show("地图显.bmp", 1200, 50);  // the world map is open
    s.show(kCoachman, 500, 300);
    s.show(kReturnIcon, 100, 100);
    choose("出段位场");
    ASSERT_TRUE(runTask());
    const auto inputs = log.inputs(1);
    EXPECT_EQ(inputs.front(), "MoveTo 300,700");
    EXPECT_EQ(CountOf(inputs, "RightClick"), 1u) << "the return scroll";
    EXPECT_EQ(clickPoints(), (Texts{"1031,341", "500,300", "110,107", "110,108"}));
    const auto statuses = log.statuses(1);
    EXPECT_EQ(statuses, (Texts{"等待找到车夫", "已经点击车夫", "进入找返回功能程序", "x100", "y100",
                               "进入找返王城程序", "x100", "y100", "已返回王城"}));
}

TEST_F(RankedArenaTest, LeavingWritesItsCoachmanWaitEveryLookAndEndsOnAStop) {
    screen(1).show("地图显.bmp", 1200, 50);
    choose("出段位场");
    auto worker = startTask();
    advance(20000);
    const auto waits = CountOf(log.statuses(1), "等待找到车夫");
    EXPECT_GE(waits, 10u);
    const auto finds = log.texts(Kind::Find, 1);
    EXPECT_EQ(CountOf(finds, R"(段位赛的图\\车夫.bmp|段位赛的图\\车夫1.bmp|段位赛的图\\车夫2.bmp|段位赛的图\\车夫3.bmp)"),
              waits);
    requestStop();
    ASSERT_TRUE(finish(worker));
    EXPECT_EQ(CountOf(log.statuses(1), "已经点击车夫"), 0u);
    EXPECT_EQ(log.statuses(1).back(), "已返回王城");
}

}  // namespace
}  // namespace orlo::test
