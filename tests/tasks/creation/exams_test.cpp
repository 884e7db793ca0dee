// The village exams, the monkey's box and the flight to Phoenix city, on a scripted client.
// Searches take 10 ms of virtual time: the box loops poll without pauses.

#include "creation_fixture.h"

namespace orlo::test {
namespace {

const std::string kQuiz1 = Q("起号玉佩告答题.bmp");
const std::string kQuiz8 = Q("起号玉佩告答题8重.bmp");
const std::string kBox = Q("起号箱子.bmp");
const std::string kBoxRoyal = Q("起号箱子皇室.bmp");
const std::string kFarewell = Q("起号箱子皇室告别.bmp");

class ExamsTest : public CreationTest {
protected:
    void SetUp() override {
        addRows(1);
        screen(1).setSearchTime(10);
    }

    // The quiz answers from the 8重 one on, each at its own place (x = 200, 300, ...).
    void showQuizFromStepTwo() {
        int x = 200;
        for (const char* name :
             {"起号玉佩告答题8重.bmp", "起号玉佩告答题清源村.bmp", "起号玉佩告答题本善.bmp",
              "起号玉佩告答题做任务.bmp", "起号玉佩告答题通过.bmp", "起号玉佩告答题文考.bmp",
              "起号玉佩告答题何以.bmp", "起号武考接受任务.bmp"}) {
            screen(1).show(Q(name), x, 200);
            x += 100;
        }
    }
    void showMartialExamEnd() {
        screen(1).show(Q("起号完成任务武考.bmp"), 200, 300);
        screen(1).show(Q("起号武考皇族.bmp"), 300, 300);
    }

    Texts statusesUntil(const std::string& until) const {
        const Texts all = log.statuses(1);
        return Texts(all.begin(), std::find(all.begin(), all.end(), until));
    }
};

TEST_F(ExamsTest, QuizWithoutItsFirstPictureRunsOnceAndTheDogsTakeAMinute) {
    showQuizFromStepTwo();
    auto worker = startOnRow(1, ExamAndMonkeyBox);
    ASSERT_TRUE(awaitStatus("可能有广告挡住了最后一个接收任务哦"));
    EXPECT_EQ(statusesUntil("打野狗中"),
              (Texts{"进入答题测试阶段", "已经点击8种", "已经点击清源村", "已经点击人性本善良",
                     "已经点击做任务.bmp", "已经点击做任务.bmp", "已经点击文考", "已经点击告答题何以",
                     "已经点击武考接受任务"}));
    const Texts clicks = clickPoints();
    auto quiz = std::find(clicks.begin(), clicks.end(), "233,277");
    ASSERT_NE(quiz, clicks.end());
    EXPECT_EQ(Texts(quiz, quiz + 8), (Texts{"233,277", "335,239", "443,276", "531,240", "600,200", "700,200",
                                            "800,200", "900,200"}));
    EXPECT_GE(statusTime("已经点击文考", 1) - statusTime("打野狗中"), 60000);
}

TEST_F(ExamsTest, QuizRestartsWhenAnAnswerAfterTheFirstIsMissing) {
    screen(1).show(kQuiz1, 200, 150);
    auto worker = startOnRow(1, ExamAndMonkeyBox);
    ASSERT_TRUE(awaitStatus("已经点击玉佩答题", 3));
    EXPECT_FALSE(wrote("已经点击8种"));
    EXPECT_EQ(clickPoints().back(), "255,211");
    // Without a stop request the quiz never ends; with one it goes on with the wild dogs.
    rt->runStates.set(1, "停止");
    ASSERT_TRUE(awaitStatus("打野狗中"));
}

TEST_F(ExamsTest, MartialExamHintsOnEveryPassUntilItsLastAcceptIsClicked) {
    showQuizFromStepTwo();
    auto worker = startOnRow(1, ExamAndMonkeyBox);
    ASSERT_TRUE(awaitStatus("可能有广告挡住了最后一个接收任务哦", 3));
    EXPECT_EQ(statusCount("已经点击起号凭证接受任务"), 0u);
    showMartialExamEnd();
    ASSERT_TRUE(awaitStatus("等待打猴子箱子任务"));
    const Texts statuses = log.statuses(1);
    const Texts lastPass(statuses.end() - 8, statuses.end());
    EXPECT_EQ(lastPass, (Texts{"已经点击文考", "已经玉佩告答题何以", "已经点击答题何以",
                               "已经点击武考接受任务", "已经点击武考完成任务", "已经点击起号武考皇族",
                               "已经点击起号凭证接受任务", "等待打猴子箱子任务"}));
    EXPECT_EQ(statusTime("等待打猴子箱子任务") - statusTime("已经点击起号凭证接受任务"), 6500);
}

TEST_F(ExamsTest, MonkeyBoxFarewellThenTheFlightToPhoenixCity) {
    showQuizFromStepTwo();
    showMartialExamEnd();
    screen(1).show(kBox, 200, 400);
    screen(1).show(kBoxRoyal, 300, 400);
    screen(1).show(kFarewell, 400, 400);
    showReadyDragonflyPanel();
    ASSERT_TRUE(runOnRow(1, ExamAndMonkeyBox));
    const Texts statuses = log.statuses(1);
    const auto box = std::find(statuses.begin(), statuses.end(), "等待打猴子箱子任务");
    ASSERT_NE(box, statuses.end());
    EXPECT_EQ(Texts(box, statuses.end()),
              (Texts{"等待打猴子箱子任务", "已经点击交出小箱子", "已经点击原来我真是皇室之后",
                     "已经点击起号箱子皇室告别", "即将退出清源村猴子箱子任务循环",
                     "已退出清源村猴子箱子任务准备飞"}));
    EXPECT_EQ(statusTime("已退出清源村猴子箱子任务准备飞") - statusTime("即将退出清源村猴子箱子任务循环"),
              5000);
    EXPECT_GE(statusTime("即将退出清源村猴子箱子任务循环") - statusTime("已经点击起号箱子皇室告别"), 10000);
    // Four tracker clicks, then the panel.
    const Texts inputs = log.inputs(1);
    EXPECT_EQ(inputs.back(), "MoveTo 204,199");
    const Texts clicks = clickPoints();
    EXPECT_EQ(Texts(clicks.end() - 4, clicks.end()), Texts(4, "1034,269"));
}

TEST_F(ExamsTest, NextPointLeavesTheMonkeyBoxLoopAtOnce) {
    showQuizFromStepTwo();
    showMartialExamEnd();
    screen(1).show(kFarewell, 400, 400);
    showReadyDragonflyPanel();
    auto worker = startOnRow(1, ExamAndMonkeyBox);
    ASSERT_TRUE(awaitStatus("等待打猴子箱子任务"));
    rt->runStates.set(1, "下一点");
    ASSERT_TRUE(finish(worker));
    const Texts statuses = log.statuses(1);
    const auto box = std::find(statuses.begin(), statuses.end(), "等待打猴子箱子任务");
    EXPECT_EQ(Texts(box, statuses.end()),
              (Texts{"等待打猴子箱子任务", "手动跳出打猴子箱子任务", "已退出清源村猴子箱子任务准备飞"}));
}

// A stop request leaves the martial exam's loop at the end of its pass, and the run goes on
// with the monkey's stage (whose box loop the stop request leaves at once).
TEST_F(ExamsTest, StopRequestLeavesTheMartialExamForTheMonkeysStage) {
    showQuizFromStepTwo();
    showReadyDragonflyPanel();
    auto worker = startOnRow(1, ExamAndMonkeyBox);
    ASSERT_TRUE(awaitStatus("可能有广告挡住了最后一个接收任务哦", 2));
    rt->runStates.set(1, "停止");
    ASSERT_TRUE(finish(worker));
    const Texts statuses = log.statuses(1);
    const auto hints = statusCount("可能有广告挡住了最后一个接收任务哦");
    const auto monkey = std::find(statuses.begin(), statuses.end(), "等待打猴子箱子任务");
    ASSERT_NE(monkey, statuses.begin());
    ASSERT_NE(monkey, statuses.end());
    EXPECT_EQ(*(monkey - 1), "可能有广告挡住了最后一个接收任务哦") << "the stop is read right after the hint";
    EXPECT_LE(hints, 3u) << "at most the pass that was running when the stop came";
    EXPECT_EQ(Texts(monkey, statuses.end()), (Texts{"等待打猴子箱子任务", "已退出清源村猴子箱子任务准备飞"}));
    // The monkey's wait and its tracker click still run: only the box loop is skipped.
    EXPECT_GE(statusTime("已退出清源村猴子箱子任务准备飞") - statusTime("等待打猴子箱子任务"), 60000 + 5000);
}

// The resumed run's box loop tests both signals at the start of each pass: a stop request
// leaves it silently, "下一点" with its own status; either way the flight and Phoenix city
// follow.
TEST_F(ExamsTest, ResumedBoxLoopLeavesOnEitherSignal) {
    struct Case {
        const char* signal;
        Texts box;  // statuses between the monkey's wait and the flight
    };
    const std::vector<Case> cases = {
        {"停止", {}},
        {"下一点", {"手动跳出打猴子箱子任务"}},
    };
    addRows(static_cast<int>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const int row = static_cast<int>(i) + 2;
        SCOPED_TRACE(c.signal);
        ScriptedScreen& s = screen(row);
        s.setSearchTime(10);
        for (const auto& [name, x] : std::vector<std::pair<const char*, int>>{{"起号玉佩告答题文考.bmp", 500},
                                                                              {"起号玉佩告答题何以.bmp", 600},
                                                                              {"起号武考接受任务.bmp", 700},
                                                                              {"起号完成任务武考.bmp", 800},
                                                                              {"起号武考皇族.bmp", 900}})
            s.show(Q(name), x, 200);
        // The box pictures would be clicked if the loop ran a pass.
        s.show(kBox, 200, 400);
        s.show(kFarewell, 400, 400);
        s.show("a11.bmp", 120, 110);
        s.show(Q(R"(蜻蜓\\蜻蜓凤凰城.bmp)"), 600, 500);
        s.show("逗号坐标.bmp", 650, 540);
        auto worker = startOnRow(row, ResumeFromExam);
        ASSERT_TRUE(awaitStatus("等待打猴子箱子任务", 1, row));
        rt->runStates.set(row, c.signal);
        ASSERT_TRUE(awaitStatus("进入凤凰城任务1逻辑", 1, row));
        const Texts statuses = log.statuses(row);
        auto from = std::find(statuses.begin(), statuses.end(), "等待打猴子箱子任务");
        auto to = std::find(statuses.begin(), statuses.end(), "已退出清源村猴子箱子任务准备飞");
        ASSERT_NE(to, statuses.end());
        EXPECT_EQ(Texts(from + 1, to), c.box);
        EXPECT_FALSE(clicked("200,400", row)) << "no pass of the box loop";
        rt->threads().stopAll();
        ASSERT_TRUE(finishAll());
    }
}

// The resumed run's flight: a tracker click, 5000 ms, a second tracker click, the dragonfly,
// then 200 ms before Phoenix city's first second and its tracker click.
TEST_F(ExamsTest, ResumedFlightPacesItsTrackerClicksAndPhoenixCityFollows) {
    for (const auto& [name, x] : std::vector<std::pair<const char*, int>>{{"起号玉佩告答题文考.bmp", 500},
                                                                          {"起号玉佩告答题何以.bmp", 600},
                                                                          {"起号武考接受任务.bmp", 700},
                                                                          {"起号完成任务武考.bmp", 800},
                                                                          {"起号武考皇族.bmp", 900}})
        screen(1).show(Q(name), x, 200);
    screen(1).show(kFarewell, 400, 400);
    showReadyDragonflyPanel();
    auto worker = startOnRow(1, ResumeFromExam);
    ASSERT_TRUE(awaitStatus("进入凤凰城任务1逻辑"));
    const auto ready = statusTime("已退出清源村猴子箱子任务准备飞");
    std::vector<std::int64_t> trackerClicks;
    std::int64_t panelRest = -1, cityTracker = -1;
    std::string at;
    for (const auto& e : log.events(Event::Kind::Input, 1)) {
        if (e.t < ready) continue;
        if (e.text.rfind("MoveTo ", 0) == 0) at = e.text.substr(7);
        if (e.text == "MoveTo 204,199") panelRest = e.t;
        if (panelRest < 0 && e.text == "LeftClick" && at == "1034,269") trackerClicks.push_back(e.t);
        if (panelRest >= 0 && cityTracker < 0 && e.text == "MoveTo 1034,269") cityTracker = e.t;
    }
    ASSERT_EQ(trackerClicks.size(), 2u) << "two tracker clicks before the dragonfly";
    EXPECT_GE(trackerClicks[1] - trackerClicks[0], 5000 + 200);
    EXPECT_LE(trackerClicks[1] - trackerClicks[0], 5000 + 800 + 3 * 300 + 800);
    ASSERT_GE(panelRest, 0);
    // 200 ms before the confirmation, 200 ms after the flight, Phoenix city's first 1000 ms;
    // the searches between take 10 ms each.
    EXPECT_GE(cityTracker - panelRest, 200 + 200 + 1000);
    EXPECT_LT(cityTracker - panelRest, 200 + 200 + 1000 + 100);
    rt->threads().stopAll();
    ASSERT_TRUE(finishAll());
}

TEST_F(ExamsTest, ResumedRunLeavesAfterTheFarewellOrTheLastAcceptAndFliesOn) {
    struct Case {
        const char* what;
        bool farewell;
        Texts box;  // statuses of the box loop
    };
    const std::vector<Case> cases = {
        {"farewell", true, {"已经点击起号箱子", "已经点击起号箱子皇室", "已经点击起号箱子皇室告别"}},
        {"last accept",
         false,
         {"已经点击起号箱子", "已经点击起号箱子皇室", "已经点击最后一个接受任务",
          "即将退出清源村猴子箱子任务循环"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        screen(1).hideAll();
        showMartialExamEnd();
        screen(1).show(Q("起号玉佩告答题文考.bmp"), 500, 200);
        screen(1).show(Q("起号玉佩告答题何以.bmp"), 600, 200);
        screen(1).show(Q("起号武考接受任务.bmp"), 700, 200);
        screen(1).show(kBox, 200, 400);
        screen(1).show(kBoxRoyal, 300, 400);
        if (c.farewell)
            screen(1).show(kFarewell, 400, 400);
        else
            screen(1).show(Q("起号接受任务.bmp"), 900, 560);
        showReadyDragonflyPanel();
        auto worker = startOnRow(1, ResumeFromExam);
        ASSERT_TRUE(awaitStatus("进入凤凰城任务1逻辑"));
        const Texts statuses = log.statuses(1);
        auto from = std::find(statuses.begin(), statuses.end(), "等待打猴子箱子任务");
        auto to = std::find(statuses.begin(), statuses.end(), "已退出清源村猴子箱子任务准备飞");
        ASSERT_NE(from, statuses.end());
        EXPECT_EQ(Texts(from + 1, to), c.box);
        EXPECT_EQ(statuses.front(), "已经点击文考") << "the resumed run starts at the martial exam";
        EXPECT_TRUE(clicked("900,560") != c.farewell);
        rt->threads().stopAll();
        ASSERT_TRUE(finishAll());
    }
}

}  // namespace
}  // namespace orlo::test
