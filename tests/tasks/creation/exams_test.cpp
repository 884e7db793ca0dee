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
