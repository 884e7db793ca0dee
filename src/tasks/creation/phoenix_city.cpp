// The Phoenix city quests (出村, 学艺, 猎狐, 同伴, 吕飞烟, 偷猎) up to level 30, and the
// server-opening event's 一键202 button. Stages loop without pauses between passes; a failed
// search starts the stage's next pass from its first step unless a step says otherwise.

#include "orlo/recognition/status_text.h"
#include "orlo/tasks/creation.h"
#include "quest_steps.h"

#include <array>

namespace orlo {
namespace {

using namespace quest;

constexpr std::string_view kFlyButton =
    R"(新区功能\\起号任务\\蜻蜓\\起号寻路蜻蜓.bmp|新区功能\\起号任务\\蜻蜓\\起号寻路蜻蜓1.bmp|新区功能\\起号任务\\蜻蜓\\家族寻路蜻蜓3.bmp)";
constexpr std::string_view kStaffAnswer = R"(新区功能\\起号任务\\起号出村棍子.bmp)";

constexpr std::string_view kLeaveVillage = R"(新区功能\\起号任务\\起号出村.bmp)";
constexpr std::string_view kLearnTrade = R"(新区功能\\起号任务\\凤凰城学艺.bmp)";
constexpr std::string_view kPractiseHard = R"(新区功能\\起号任务\\起号出村苦练.bmp)";
constexpr std::string_view kTradeLearnt = R"(新区功能\\起号任务\\起号出村学艺.bmp)";
constexpr std::string_view kMrWen = R"(新区功能\\起号任务\\起号出村文先生.bmp)";
constexpr std::string_view kGoTogether = R"(新区功能\\起号任务\\起号出村同去.bmp)";
constexpr std::string_view kFoxHunt = R"(新区功能\\起号任务\\起号出村猎狐.bmp)";
constexpr std::string_view kMastersTeaching = R"(新区功能\\起号任务\\起号出村猎狐教导.bmp)";
constexpr std::string_view kCompanion = R"(新区功能\\起号任务\\起号出村猎狐同伴.bmp)";
constexpr std::string_view kWorkHard = R"(新区功能\\起号任务\\起号努力.bmp)";
constexpr std::string_view kPoaching = R"(新区功能\\起号任务\\起号出村偷猎.bmp)";
constexpr std::string_view kJustMyIntent = R"(新区功能\\起号任务\\起号出村偷猎此意.bmp)";
constexpr std::string_view kPoachingPraise = R"(新区功能\\起号任务\\起号出村偷猎过奖.bmp)";
constexpr Region kEventIconRegion{600, 0, 850, 120};
constexpr std::string_view kEventIcon = R"(新区功能\\起号任务\\开服狂欢新子.bmp)";
constexpr Region kOneClickRegion{595, 549, 825, 627};
constexpr std::string_view kOneClick202 = R"(新区功能\\起号任务\\一键202.bmp)";

// Status texts.
constexpr std::string_view kStaffChosenStatus = "已经选择完棍子";
constexpr std::string_view kLeaveVillageStageStatus = "进入凤凰城任务1逻辑";
constexpr std::string_view kLeftVillageStatus = "已经点击完成任务：出村";
constexpr std::string_view kFirstStaffAnswerStatus = "已经点击我定要创番事业";
constexpr std::string_view kLearnTradeStageStatus = "进入凤凰城任务2学艺逻辑";
constexpr std::string_view kTradeChosenStatus = "已经点击完成愿学成万夫莫敌之勇";
constexpr std::string_view kPractiseHardStatus = "已经点击，我一定刻苦练功";
constexpr std::string_view kTradeLearntStatus = "已经点击完成任务：学艺";
constexpr std::string_view kMrWenStatus = "已经点击闻先生";
constexpr std::string_view kGoTogetherStatus = "已经点击我与你同去";
constexpr std::string_view kFoxHuntAcceptedStatus = "已经点击接受任务：猎狐";
constexpr std::string_view kFoxHuntDoneStatus = "已经完成任务：猎狐";
constexpr std::string_view kMastersTeachingStatus = "已经完成任务：多亏师傅教导";
constexpr std::string_view kCompanionStatus = "已经任务：同伴";
constexpr std::string_view kWorkHardStatus = "已经点击徒儿一定努力练功决不懈怠";
constexpr std::string_view kSecondStaffStageStatus = "进入凤凰城棍子2逻辑";
constexpr std::string_view kSecondStaffAnswerStatus = "已经点击过奖了";
constexpr std::string_view kLevelThirtyStatus = "30级咯，你看看到没到";
constexpr std::string_view kPoachingAcceptedStatus = "已经任务：偷猎";
constexpr std::string_view kJustMyIntentStatus = "已经任务：正有此意";
constexpr std::string_view kPoachingDoneStatus = "已经完成任务：偷猎";
constexpr std::string_view kPoachingPraiseStatus = "已经点击偷猎过奖了";
constexpr std::string_view kEventNextStatus = "30级咯，即将进入一键202";
constexpr std::string_view kEventOpenedStatus = "已经点击开服狂欢";
constexpr std::string_view kOneClick202Status = "已经点击一键202";
// Followed by the corner of the fly-there button, the staff answer and the event icon.
constexpr std::string_view kFlyXStatus = "蜻蜓x=";
constexpr std::string_view kFlyYStatus = "蜻蜓y=";
constexpr std::string_view kStaffXStatus = "棍子x=";
constexpr std::string_view kStaffYStatus = "棍子y=";
constexpr std::string_view kEventXStatus = "新x=";
constexpr std::string_view kEventYStatus = "新y=";

// The six presses of the quest's fly-there button, each with its own status.
constexpr std::array<std::string_view, 6> kFlyPressStatus{
    "已经点击蜻蜓飞第一次",          "已经点击蜻蜓飞第二次打猎狐", "已经点击蜻蜓第三次找吕思凌汇报",
    "已经点击蜻蜓第4次找吕飞烟汇报", "已经点击蜻蜓第5次打豹子",    "已经点击蜻蜓第6次交豹子任务",
};

// The click of a city step at a point, ending with its status.
void CityClick(const Row& row, int x, int y, std::string_view status) {
    row.briefPause();
    row.automation().MoveTo(x, y);
    row.randomPause(500, 800);
    ClickAt(row, x, y);
    row.pause(1000);
    row.randomPause(500, 800);
    row.setStatus(status);
}

// Searches the picture in the dialogue region and clicks it, `dx`,`dy` from its corner.
bool CityStep(const Row& row, std::string_view picture, std::string_view status, int dx = 0, int dy = 0) {
    const auto hit = Find(row, kDialogueRegion, picture);
    if (!hit) return false;
    CityClick(row, hit->x + dx, hit->y + dy, status);
    return true;
}

// Dragonfly press n (1 to 6): the quest's fly-there button, if it shows.
bool FlyPress(const Row& row, int n) {
    const auto hit = Find(row, kDialogueRegion, kFlyButton);
    if (!hit) return false;
    row.briefPause();
    row.setStatus(CornerText(kFlyXStatus, kFlyYStatus, *hit));
    row.pause(1000);
    CityClick(row, hit->x, hit->y, kFlyPressStatus[static_cast<std::size_t>(n - 1)]);
    return true;
}

// The staff answer: the picture itself, then the answer 18 right and 113 below its corner.
bool StaffAnswer(const Row& row, std::string_view status) {
    const auto hit = Find(row, kDialogueRegion, kStaffAnswer);
    if (!hit) return false;
    row.briefPause();
    row.setStatus(CornerText(kStaffXStatus, kStaffYStatus, *hit));
    row.pause(1000);
    CityClick(row, hit->x, hit->y, kStaffChosenStatus);
    CityClick(row, hit->x + 18, hit->y + 113, status);
    return true;
}

void ScrollPair(const Row& row) {
    row.pause(1000);
    row.automation().WheelDown();
    row.randomPause(500, 800);
    row.automation().WheelDown();
    row.randomPause(500, 800);
}

// Tracker click and a wait, `times` times.
void WalkOn(const Row& row, int times, int waitMs = 1000) {
    for (int i = 0; i < times; ++i) {
        TrackerClick(row);
        row.pause(waitMs);
    }
}

// S1: leaving the village.
void LeaveVillage(const Row& row) {
    for (;;) {
        row.setStatus(kLeaveVillageStageStatus);
        if (!CityStep(row, kLeaveVillage, kLeftVillageStatus)) continue;
        if (StaffAnswer(row, kFirstStaffAnswerStatus)) break;
    }
    row.pause(1000);
    TrackerClick(row);
    row.pause(2000);
    WalkOn(row, 3);
}

// S2: learning the trade.
void LearnTheTrade(const Row& row) {
    for (;;) {
        row.setStatus(kLearnTradeStageStatus);
        if (!CityStep(row, kLearnTrade, kTradeChosenStatus, 47, 147)) continue;
        if (CityStep(row, kPractiseHard, kPractiseHardStatus)) break;
    }
    row.pause(1000);
    TrackerClick(row);
    row.pause(1000);
    FlyPress(row, 1);
}

// S3: the fox hunt. The run-state's "下一点" is not tested here: these stages leave only on
// a stop request, by going on with the next stage.
void FoxHunt(const Row& row) {
    for (;;) {
        if (row.stopRequested()) break;
        CityStep(row, kTradeLearnt, kTradeLearntStatus);
        if (CityStep(row, kMrWen, kMrWenStatus) && CityStep(row, kGoTogether, kGoTogetherStatus)) {
            row.pause(1000);
            break;
        }
        CityStep(row, kFoxHunt, kFoxHuntAcceptedStatus);
        if (row.stopRequested()) break;
    }
    row.pause(1000);
    TrackerClick(row);
    row.pause(1000);
    FlyPress(row, 2);
    row.pause(17000);  // the fox fight
    TrackerClick(row);
    row.pause(3000);
    WalkOn(row, 2);
    FlyPress(row, 3);
}

// S4: the fox-hunt report.
void FoxHuntReport(const Row& row) {
    for (;;) {
        if (row.stopRequested()) break;
        CityStep(row, kFoxHunt, kFoxHuntDoneStatus);
        if (CityStep(row, kMastersTeaching, kMastersTeachingStatus)) break;
    }
    WalkOn(row, 2);
}

// S5: the companion.
void Companion(const Row& row) {
    for (;;) {
        if (row.stopRequested()) return;
        if (!CityStep(row, kCompanion, kCompanionStatus)) continue;
        ScrollPair(row);
        if (!CityStep(row, kWorkHard, kWorkHardStatus)) continue;
        ScrollPair(row);
        return;
    }
}

// S6: the report to 吕飞烟.
void ReportToLuFeiyan(const Row& row) {
    FlyPress(row, 4);
    WalkOn(row, 1);
}

// S7: the second staff answer.
void SecondStaffAnswer(const Row& row) {
    for (;;) {
        if (CityStep(row, kCompanion, kCompanionStatus)) ScrollPair(row);
        row.setStatus(kSecondStaffStageStatus);
        if (!StaffAnswer(row, kSecondStaffAnswerStatus)) continue;
        row.pause(1000);
        break;
    }
    row.setStatus(kLevelThirtyStatus);
    WalkOn(row, 3);
}

// S8: poaching, with its two leopard fights.
void Poaching(const Row& row) {
    for (;;) {
        if (!CityStep(row, kPoaching, kPoachingAcceptedStatus)) continue;
        ScrollPair(row);
        if (!CityStep(row, kJustMyIntent, kJustMyIntentStatus)) continue;
        ScrollPair(row);
        WalkOn(row, 1);
        if (!FlyPress(row, 5)) continue;
        row.pause(21000);  // the leopard fight
        WalkOn(row, 1);
        if (FlyPress(row, 6)) row.pause(21000);
        if (!CityStep(row, kPoaching, kPoachingDoneStatus)) continue;
        row.pause(1000);
        row.randomPause(500, 800);
        if (!CityStep(row, kPoachingPraise, kPoachingPraiseStatus)) continue;
        row.pause(1000);
        row.randomPause(500, 800);
        return;
    }
}

// S9: the server-opening event panel and its 一键202 button. The button is looked for only in
// a pass that found and clicked the event's icon: without the icon the pass starts again.
void ServerOpeningEvent(const Row& row) {
    row.setStatus(kEventNextStatus);
    for (;;) {
        const auto icon = Find(row, kEventIconRegion, kEventIcon);
        if (!icon) continue;
        row.briefPause();
        row.setStatus(CornerText(kEventXStatus, kEventYStatus, *icon));
        row.pause(1000);
        CityClick(row, icon->x, icon->y, kEventOpenedStatus);
        row.randomPause(500, 800);
        if (const auto button = Find(row, kOneClickRegion, kOneClick202)) {
            CityClick(row, button->x, button->y, kOneClick202Status);
            row.randomPause(500, 800);
            return;
        }
    }
}

}  // namespace

void PhoenixCityQuests(const Row& row) {
    row.pause(1000);  // S0
    WalkOn(row, 1);
    LeaveVillage(row);
    LearnTheTrade(row);
    FoxHunt(row);
    FoxHuntReport(row);
    Companion(row);
    ReportToLuFeiyan(row);
    SecondStaffAnswer(row);
    Poaching(row);
    ServerOpeningEvent(row);
    WalkOn(row, 1);  // S10
}

}  // namespace orlo
