// The end of the village questline: the jade pendant's quiz, the wild dogs, the martial exam,
// the monkey's box and its farewell, and the dragonfly flight to Phoenix city.

#include "orlo/recognition/clicks.h"
#include "orlo/recognition/moves.h"
#include "orlo/tasks/creation.h"
#include "quest_steps.h"

#include <array>

namespace orlo {
namespace {

using namespace quest;

// How a quiz or exam answer is clicked: the exam pattern, or the slow one (the first quiz
// step settles longer after its click than the other slow steps).
enum class Pace { Exam, Slow, SlowFirst };

void ClickAnswer(const Row& row, int x, int y, Pace pace, std::string_view status) {
    row.briefPause();
    row.automation().MoveTo(x, y);
    if (pace == Pace::Exam) {
        ClickAt(row, x, y);
        row.pause(3000);
        row.briefPause();
    } else {
        row.randomPause(500, 800);
        ClickAt(row, x, y);
        row.pause(1000);
        if (pace == Pace::SlowFirst)
            row.randomPause(500, 800);
        else
            row.briefPause();
    }
    row.setStatus(status);
}

// Searches the picture in the dialogue region and clicks it with the exam pattern.
bool ExamStep(const Row& row, std::string_view picture, std::string_view status) {
    const auto hit = Find(row, kDialogueRegion, picture);
    if (!hit) return false;
    ClickAnswer(row, hit->x, hit->y, Pace::Exam, status);
    return true;
}

struct QuizStep {
    std::string_view picture;
    int dx, dy;
    Pace pace;
    std::string_view status;
};

// Q2. Any answer but the first that does not show starts the quiz again.
constexpr std::array<QuizStep, 9> kPendantQuiz{{
    {R"(新区功能\\起号任务\\起号玉佩告答题.bmp)", 55, 61, Pace::SlowFirst, "已经点击玉佩答题"},
    {R"(新区功能\\起号任务\\起号玉佩告答题8重.bmp)", 33, 77, Pace::Slow, "已经点击8种"},
    {R"(新区功能\\起号任务\\起号玉佩告答题清源村.bmp)", 35, 39, Pace::Slow, "已经点击清源村"},
    {R"(新区功能\\起号任务\\起号玉佩告答题本善.bmp)", 43, 76, Pace::Exam, "已经点击人性本善良"},
    {R"(新区功能\\起号任务\\起号玉佩告答题做任务.bmp)", 31, 40, Pace::Exam, "已经点击做任务.bmp"},
    // The pass answer repeats the status of the answer before it.
    {R"(新区功能\\起号任务\\起号玉佩告答题通过.bmp)", 0, 0, Pace::Exam, "已经点击做任务.bmp"},
    {R"(新区功能\\起号任务\\起号玉佩告答题文考.bmp)", 0, 0, Pace::Exam, "已经点击文考"},
    {R"(新区功能\\起号任务\\起号玉佩告答题何以.bmp)", 0, 0, Pace::Exam, "已经点击告答题何以"},
    {R"(新区功能\\起号任务\\起号武考接受任务.bmp)", 0, 0, Pace::Exam, "已经点击武考接受任务"},
}};

struct ExamStepRow {
    std::string_view picture;
    std::string_view status;
    int onFail;  // index of the step a failed search goes to
};

// Q4. Index 7 is the closing step that writes the hint and starts the next pass.
constexpr int kExamHint = 7;
constexpr std::array<ExamStepRow, 7> kMartialExam{{
    {R"(新区功能\\起号任务\\起号玉佩告答题文考.bmp)", "已经点击文考", 4},
    {R"(新区功能\\起号任务\\起号玉佩告答题何以.bmp)", "已经玉佩告答题何以", 4},
    {R"(新区功能\\起号任务\\起号玉佩告答题何以.bmp)", "已经点击答题何以", 4},
    {R"(新区功能\\起号任务\\起号武考接受任务.bmp)", "已经点击武考接受任务", 4},
    {R"(新区功能\\起号任务\\起号完成任务武考.bmp)", "已经点击武考完成任务", kExamHint},
    {R"(新区功能\\起号任务\\起号武考皇族.bmp)", "已经点击起号武考皇族", kExamHint},
    {R"(新区功能\\起号任务\\起号武考接受任务.bmp)", "已经点击起号凭证接受任务", kExamHint},
}};

constexpr std::string_view kBox = R"(新区功能\\起号任务\\起号箱子.bmp)";
constexpr std::string_view kBoxRoyal = R"(新区功能\\起号任务\\起号箱子皇室.bmp)";
constexpr std::string_view kBoxFarewell = R"(新区功能\\起号任务\\起号箱子皇室告别.bmp)";

// Status texts.
constexpr std::string_view kQuizStartStatus = "进入答题测试阶段";
constexpr std::string_view kWildDogsStatus = "打野狗中";
constexpr std::string_view kExamBlockedStatus = "可能有广告挡住了最后一个接收任务哦";
constexpr std::string_view kWaitingForMonkeyStatus = "等待打猴子箱子任务";
constexpr std::string_view kBoxLoopLeftByHandStatus = "手动跳出打猴子箱子任务";
constexpr std::string_view kBoxHandedOverStatus = "已经点击交出小箱子";
constexpr std::string_view kRoyalDescentStatus = "已经点击原来我真是皇室之后";
constexpr std::string_view kBoxClickedStatus = "已经点击起号箱子";
constexpr std::string_view kBoxRoyalClickedStatus = "已经点击起号箱子皇室";
constexpr std::string_view kFarewellStatus = "已经点击起号箱子皇室告别";
constexpr std::string_view kLastAcceptStatus = "已经点击最后一个接受任务";
constexpr std::string_view kLeavingBoxLoopStatus = "即将退出清源村猴子箱子任务循环";
constexpr std::string_view kReadyToFlyStatus = "已退出清源村猴子箱子任务准备飞";

// Q1 and Q2.
void PendantQuiz(const Row& row) {
    row.setStatus(kQuizStartStatus);
    row.pause(1000);
    TrackerClick(row);
    row.pause(1000);
    TrackerClick(row);
    while (!row.stopRequested()) {
        bool passed = true;
        for (std::size_t i = 0; i < kPendantQuiz.size(); ++i) {
            const QuizStep& step = kPendantQuiz[i];
            const auto hit = Find(row, kDialogueRegion, step.picture);
            if (!hit) {
                if (i == 0) continue;  // the quiz may already be open
                passed = false;
                break;
            }
            ClickAnswer(row, hit->x + step.dx, hit->y + step.dy, step.pace, step.status);
        }
        if (passed) return;
    }
}

// Q3.
void WildDogs(const Row& row) {
    row.setStatus(kWildDogsStatus);
    ClosePopups(row);
    row.automation().MoveTo(kTrackerX, kTrackerY);
    for (int i = 0; i < 3; ++i) {
        row.pause(10000);
        TrackerClick(row);
    }
    row.pause(30000);
}

// Q4.
void MartialExam(const Row& row) {
    for (;;) {
        for (int i = 0; i < kExamHint;) {
            const ExamStepRow& step = kMartialExam[static_cast<std::size_t>(i)];
            if (!ExamStep(row, step.picture, step.status)) {
                i = step.onFail;
                continue;
            }
            if (i == kExamHint - 1) {
                row.pause(1500);
                row.pause(5000);
                return;
            }
            ++i;
        }
        row.setStatus(kExamBlockedStatus);
        if (row.stopRequested()) return;
    }
}

// Q5.
void WaitForTheMonkey(const Row& row) {
    row.setStatus(kWaitingForMonkeyStatus);
    row.pause(60000);
    TrackerClick(row);
    row.pause(5000);
}

// The signal tests at the start of a monkey-box pass; true when the loop is to be left.
bool LeaveBoxLoop(const Row& row) {
    if (row.stopRequested()) return true;
    if (NextPointSignalled(row)) {
        row.setStatus(kBoxLoopLeftByHandStatus);
        return true;
    }
    return false;
}

// Q6.
void MonkeyBox(const Row& row) {
    while (!LeaveBoxLoop(row)) {
        if (ExamStep(row, kBox, kBoxHandedOverStatus)) ExamStep(row, kBoxRoyal, kRoyalDescentStatus);
        if (ExamStep(row, kBoxFarewell, kFarewellStatus)) row.pause(10000);
        if (row.status() == kFarewellStatus) {
            row.setStatus(kLeavingBoxLoopStatus);
            row.pause(5000);
            return;
        }
    }
}

// Q6′: the box loop of a resumed run, which clicks the last accept button itself.
void MonkeyBoxResumed(const Row& row) {
    while (!LeaveBoxLoop(row)) {
        ExamStep(row, kBox, kBoxClickedStatus);
        ExamStep(row, kBoxRoyal, kBoxRoyalClickedStatus);
        if (ExamStep(row, kBoxFarewell, kFarewellStatus)) {
            row.pause(10000);
            return;
        }
        if (const auto accept = Find(row, kQuestButtonRegion, kAcceptButton)) {
            row.briefPause();
            row.automation().MoveTo(accept->x, accept->y);
            ClickAt(row, accept->x, accept->y);
            row.pause(3000);
            DismissConfirmations(row);
            row.setStatus(kLastAcceptStatus);
            row.pause(5000);
        }
        if (row.status() == kLastAcceptStatus) {
            row.setStatus(kLeavingBoxLoopStatus);
            return;
        }
    }
}

}  // namespace

void ExamAndMonkeyBox(const Row& row) {
    PendantQuiz(row);
    WildDogs(row);
    MartialExam(row);
    WaitForTheMonkey(row);
    MonkeyBox(row);
    // Q7.
    row.setStatus(kReadyToFlyStatus);
    for (int i = 0; i < 4; ++i) {
        TrackerClick(row);
        row.pause(2000);
    }
    FlyByDragonfly(row, kPhoenixCityTrip);
}

void ResumeFromExam(const Row& row) {
    MartialExam(row);
    WaitForTheMonkey(row);
    MonkeyBoxResumed(row);
    // Q7′.
    row.setStatus(kReadyToFlyStatus);
    TrackerClick(row);
    row.pause(5000);
    TrackerClick(row);
    FlyByDragonfly(row, kPhoenixCityTrip);
    row.pause(200);
    PhoenixCityQuests(row);
}

}  // namespace orlo
