#include "orlo/tasks/daily_features.h"

#include "orlo/core/commands.h"
#include "orlo/core/keys.h"
#include "orlo/recognition/clicks.h"
#include "orlo/recognition/errands.h"
#include "orlo/recognition/moves.h"
#include "orlo/recognition/regions.h"
#include "orlo/recognition/status_text.h"

#include <array>
#include <string>

namespace orlo {
namespace {

// "功能" is one of the task commands that mark every checked row "开始运行1".
constexpr CommandStart kDailyFeatureCommandStart{StartMarker::TaskRows, ThreadListKind::Stoppable, 50};

// Brotherhood targets.
constexpr Region kTargetRegion{50, 50, 1120, 750};
constexpr std::string_view kMinister = R"(新区功能\\兄弟会任务\\大臣.bmp|新区功能\\兄弟会任务\\大臣1.bmp)";
constexpr std::string_view kFamilyCart = R"(新区功能\\兄弟会任务\\家族车.bmp|新区功能\\兄弟会任务\\家族车1.bmp|)"
                                         R"(新区功能\\兄弟会任务\\家族车2.bmp)";

// Encounter page of the daily-activities panel. The tab list ends with an empty entry, which
// matches nothing.
constexpr Region kEncounterTabRegion{512, 609, 721, 686};
constexpr std::string_view kEncounterTab = R"(日常活动\\奇遇.bmp|日常活动\\奇遇1.bmp|)";
constexpr Region kEncounterClaimRegion{908, 177, 1049, 240};
constexpr std::string_view kEncounterClaim = R"(日常活动\\奇遇活动领取.bmp)";
constexpr Region kEncounterChestRegion{328, 547, 479, 607};
constexpr std::string_view kEncounterChestOpen = R"(日常活动\\奇遇宝箱打开.bmp)";

// Daily-task page. The tab list ends with an empty entry too.
constexpr Region kDailyTaskTabRegion{177, 598, 336, 697};
constexpr std::string_view kDailyTaskTab =
    R"(日常活动\\每日任务\\每日任务.bmp|日常活动\\每日任务\\每日任务选中装填.bmp|)";
constexpr Region kActivityChestRegion{884, 524, 1264, 588};
constexpr std::string_view kActivityChest = R"(日常活动\\每日任务\\宝箱.bmp|日常活动\\每日任务\\宝箱1.bmp|)"
                                            R"(日常活动\\每日任务\\每日任务宝箱.bmp|日常活动\\每日任务\\每日任务宝箱1.bmp)";
constexpr int kActivityChestDx = 25, kActivityChestDy = 25;
constexpr Region kActivityClaimRegion{466, 344, 582, 398};
constexpr std::string_view kActivityClaim = R"(日常活动\\每日任务\\领取.bmp|日常活动\\每日任务\\日常活动领取.bmp)";

// Surprise chest in the bag (the window above the item bar) and its lottery.
constexpr Region kSurpriseChestRegion{0, 0, 1280, 709};
constexpr std::string_view kSurpriseChest = R"(日常活动\\宝箱.bmp|日常活动\\宝箱1.bmp)";
constexpr int kSurpriseChestDy = 20;
constexpr Region kLotteryRegion{199, 101, 1077, 659};
constexpr std::string_view kLotteryButton = R"(日常活动\\抽奖.bmp)";

// Status texts. Both brotherhood targets report with the minister's texts.
constexpr std::string_view kTargetFoundStatus = "已经找找到大臣";
constexpr std::string_view kTargetXStatus = "大臣x+";  // followed by x, then the y text and y
constexpr std::string_view kTargetYStatus = "大臣y";
constexpr std::string_view kTargetAttackedStatus = "已经攻击大臣";
constexpr std::string_view kChestClaimedStatus = "宝箱已领取哦";

constexpr ModeEntry<FlowJob> kDailyJobs[]{
    {"换绑银", {BoundSilverExchange, "所有号兑换到最大上限"}},
    {"日日惊喜宝箱30天", {OpenSurpriseChest, "抽奖完成"}},
    {"无限原地复活", {ReviveLoop, "打架结束了？"}},
    {"领奇遇宝箱开启", {ClaimEncounterChest}},
    {"活跃120宝箱领取", {ClaimActivityChest}},
    {"兄弟会砍大臣", {AttackMinister}},
    {"兄弟会砍家族车", {AttackFamilyCart}},
    {"按ESC点叉号集合", {EscapeAndClosePopups}},
};

// The minister is aimed at twice with a 2 s pause and its position shown; the family cart is
// clicked twice in a row.
struct Target {
    std::string_view pictures;
    bool aimTwice;
};
constexpr Target kMinisterTarget{.pictures = kMinister, .aimTwice = true};
constexpr Target kFamilyCartTarget{.pictures = kFamilyCart, .aimTwice = false};

void Attack(const Row& row, const Target& target) {
    std::optional<Found> hit;
    while (!(hit = row.find(kTargetRegion, target.pictures, kTolerantColour))) {
        if (row.stopRequested()) return;
        row.shortPause();
    }
    row.setStatus(kTargetFoundStatus);
    row.shortPause();
    ClickAt(row, hit->x, hit->y);
    row.shortPause();
    if (target.aimTwice) {
        row.setStatus(CornerText(kTargetXStatus, kTargetYStatus, *hit));
        row.pause(2000);
    }
    ClickAt(row, hit->x, hit->y);
    row.setStatus(kTargetAttackedStatus);
    row.press(keys::k1);
    row.shortPause();
    row.press(keys::kA);
    row.shortPause();
}

// The close-up of a chest pass that found what it wanted, or missed a tab or button.
void DismissAndClose(const Row& row) {
    DismissConfirmations(row);
    row.briefPause();
    ClosePopups(row);
    row.briefPause();
    ClosePopups(row);
    row.briefPause();
}

// The close-up of a chest pass that found no chest to open.
void CloseThreeTimes(const Row& row) {
    ClosePopups(row);
    row.briefPause();
    ClosePopups(row);
    row.briefPause();
    row.briefPause();
    ClosePopups(row);
}

// Every chest pass ends here, also on a stop request.
void EndPass(const Row& row) {
    row.briefPause();
    ClosePopups(row);
    row.briefPause();
}

// The steps of the encounter pass up to its close-up; returns the close-up to run before the
// end section (none on a stop request).
enum class CloseUp { None, DismissAndClose, CloseThreeTimes };

CloseUp EncounterPass(const Row& row) {
    OpenDailyActivities(row);
    row.pause(1000);
    if (row.stopRequested()) return CloseUp::None;

    const auto tab = row.find(kEncounterTabRegion, kEncounterTab, kTolerantColour);
    if (!tab) return CloseUp::DismissAndClose;
    if (row.stopRequested()) return CloseUp::None;
    row.pause(1000);
    ClickAt(row, tab->x, tab->y);
    row.briefPause();

    const auto claim = row.find(kEncounterClaimRegion, kEncounterClaim, kTolerantColour);
    if (!claim) return CloseUp::DismissAndClose;
    if (row.stopRequested()) return CloseUp::None;
    for (int i = 0; i < 3; ++i) {
        row.pause(1000);
        ClickAt(row, claim->x, claim->y);
    }
    row.pause(1000);
    row.briefPause();

    const auto open = row.find(kEncounterChestRegion, kEncounterChestOpen, kTolerantColour);
    if (!open) return CloseUp::CloseThreeTimes;
    if (row.stopRequested()) return CloseUp::None;
    row.pause(1000);
    ClickAt(row, open->x, open->y);
    row.briefPause();
    DismissConfirmations(row);
    return CloseUp::DismissAndClose;
}

CloseUp ActivityPass(const Row& row) {
    OpenDailyActivities(row);
    row.pause(1000);
    if (row.stopRequested()) return CloseUp::None;

    const auto tab = row.find(kDailyTaskTabRegion, kDailyTaskTab, kTolerantColour);
    if (!tab) return CloseUp::DismissAndClose;
    row.pause(1000);
    ClickAt(row, tab->x, tab->y);
    row.pause(1000);
    row.briefPause();

    if (const auto chest = row.find(kActivityChestRegion, kActivityChest, kTolerantColour)) {
        if (row.stopRequested()) return CloseUp::None;
        row.pause(1000);
        ClickAt(row, chest->x + kActivityChestDx, chest->y + kActivityChestDy);
        row.pause(1000);
    }

    row.briefPause();
    const auto claim = row.find(kActivityClaimRegion, kActivityClaim, kTolerantColour);
    if (!claim) return CloseUp::CloseThreeTimes;
    if (row.stopRequested()) return CloseUp::None;
    row.pause(1000);
    ClickAt(row, claim->x, claim->y);
    row.pause(1000);
    row.setStatus(kChestClaimedStatus);
    row.briefPause();
    row.briefPause();
    DismissConfirmations(row);
    if (row.stopRequested()) return CloseUp::None;
    return CloseUp::DismissAndClose;
}

void RunChestPass(const Row& row, CloseUp (*pass)(const Row&)) {
    switch (pass(row)) {
        case CloseUp::None: break;
        case CloseUp::DismissAndClose: DismissAndClose(row); break;
        case CloseUp::CloseThreeTimes: CloseThreeTimes(row); break;
    }
    EndPass(row);
}

}  // namespace

void DailyFeatureCommand(Runtime& rt) { RunCommandStart(rt, kDailyFeatureCommandStart, DailyFeatureTask); }

void DailyFeatureTask(Runtime& rt, int rowNumber) {
    const Row row(rt, rowNumber);
    if (const FlowJob* job = FindDailyJob(row.option(kDailyFeatureBox))) RunFlowJob(row, *job);
}

ModeTable<FlowJob> DailyJobTable() { return kDailyJobs; }

const FlowJob* FindDailyJob(std::string_view text) { return DailyJobTable().find(text); }

void AttackMinister(const Row& row) { Attack(row, kMinisterTarget); }

void AttackFamilyCart(const Row& row) { Attack(row, kFamilyCartTarget); }

void ClaimEncounterChest(const Row& row) { RunChestPass(row, EncounterPass); }

void ClaimActivityChest(const Row& row) { RunChestPass(row, ActivityPass); }

void OpenSurpriseChest(const Row& row) {
    ClosePopups(row);
    row.briefPause();
    ClosePopups(row);
    row.briefPause();
    row.press(keys::kB);
    row.briefPause();
    if (const auto chest = row.find(kSurpriseChestRegion, kSurpriseChest, kTolerantColour)) {
        row.briefPause();
        RightClickAt(row, chest->x, chest->y + kSurpriseChestDy);
        row.briefPause();
        if (const auto lottery = row.find(kLotteryRegion, kLotteryButton)) {
            row.briefPause();
            ClickAt(row, lottery->x, lottery->y);
        } else {
            row.briefPause();
            row.briefPause();
        }
        row.pause(5000);
    }
    ClosePopups(row);
    ClosePopups(row);
}

void EscapeAndClosePopups(const Row& row) {
    while (const auto button = row.find(kCloseButtonRegion, kPopupCloseButtons)) {
        row.press(keys::kEsc);
        row.shortPause();
        ClickAt(row, button->x + 2, button->y);
        ParkMouse(row);
        row.shortPause();
    }
}

}  // namespace orlo
