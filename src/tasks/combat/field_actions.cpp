#include "orlo/tasks/field_actions.h"

#include "orlo/core/commands.h"
#include "orlo/core/keys.h"
#include "orlo/recognition/clicks.h"
#include "orlo/recognition/errands.h"
#include "orlo/recognition/moves.h"
#include "orlo/recognition/regions.h"
#include "orlo/tasks/card_route.h"
#include "orlo/tasks/siege.h"

#include "orlo/core/mode_table.h"

namespace orlo {
namespace {

constexpr CommandStart kFieldActionCommandStart{StartMarker::OwnRow, ThreadListKind::Stoppable, 50};

// Only the first of the chariot bar's icons starts an invitation (the card route takes either).
constexpr std::string_view kInvitingChariotIcon = "战车1.bmp";
// The invitation's clicks, in order.
constexpr Point kInvitationClicks[]{{483, 722}, {255, 150}, {377, 438}};
// The task-card claim's clicks in the daily-activities panel, in order.
constexpr Point kTaskCardClicks[]{{391, 659}, {349, 457}};

constexpr std::string_view kCardRouteRunningStatus = "猜拳运行中";

void CtrlChord(const Row& row, int letter) {
    row.shortPause();
    row.keyDown(keys::kCtrl);
    row.briefPause();
    row.press(letter);
    row.briefPause();
    row.keyUp(keys::kCtrl);
}

void StartCardRoute(const Row& row) {
    row.setStatus(kCardRouteRunningStatus);
    CardRoute(row);
}

// 组合框1 lists all but "无敌测试" and "换绑银", which are typed into its edit field.
constexpr ModeEntry<FlowJob> kFieldActions[]{
    {"上马", {Mount, "上马完毕"}},
    {"国旗1", {[](const Row& r) { FlyByDragonfly(r, kFlagPoint1); }, "国旗1到达"}},
    {"国旗2", {[](const Row& r) { FlyByDragonfly(r, kFlagPoint2); }, "国旗2到达"}},
    {"一键猜拳", {StartCardRoute, "猜拳完毕"}},
    {"叉号", {ClosePopups, "叉号完毕"}},
    {"国旗3", {[](const Row& r) { FlyByDragonfly(r, kFlagPoint3); }, "国旗3到达"}},
    {"国旗4", {[](const Row& r) { FlyByDragonfly(r, kFlagPoint4); }, "国旗4到达"}},
    {"国旗5", {FlyToFlagPoint5AndCheckIn, "国旗5到达"}},
    {"下一点", {NextPointSignal}},
    {"确定", {DismissConfirmations, "点击确定完毕"}},
    {"召唤战车", {SummonChariot, "召唤战车完毕"}},
    {"锁人tab", {TargetLock, "打人中！"}},
    {"安全复活", {SafeRevive, "回王城复活"}},
    {"原地复活", {ReviveIfDead, "原地复活"}},
    {"邀请坐车", {InviteIntoChariot, "已发送"}},
    {"下战车", {LeaveChariot, "下车成功"}},
    {"一键点数车", {ClaimTaskCard, "任务卡一键成功"}},
    {"无敌测试", {InvincibilitySkillLoop, "无敌释放成功"}},
    {"一键所有号自动打怪", {AutoFight, "自动打怪中"}},
    {"换绑银", {BoundSilverExchange, "所有号兑换到最大上限"}},
};

}  // namespace

void FieldActionCommand(Runtime& rt) {
    CommandStart start = kFieldActionCommandStart;
    start.besideRunningWorkers = rt.options.text(kFieldActionBox) == kNextPointText;
    RunCommandStart(rt, start, FieldActionDispatcher);
}

void FieldActionDispatcher(Runtime& rt, int rowNumber) {
    const Row row(rt, rowNumber);
    if (const FlowJob* action = FieldActionTable().find(row.option(kFieldActionBox)))
        RunFlowJob(row, *action);
}

ModeTable<FlowJob> FieldActionTable() { return kFieldActions; }

void NextPointSignal(const Row& row) {
    const std::vector<Row> rows = row.workerRows();
    auto signalPass = [&] {
        for (const Row& other : rows) {
            if (!other.checked()) continue;
            other.setStatusUnlessStopped(kNextPointText);
            other.copyStatusToRunState();
        }
    };
    signalPass();
    signalPass();
    for (const Row& other : rows)
        if (other.checked()) other.setStatus(kNextPointText);

    // Checked rows that missed the signal because they are stopped are told so in their
    // own status cells, where the operator looks for them.
    for (const Row& other : rows)
        if (other.checked() && other.stopRequested()) other.setStatus(kUnfinishedRowsStatus);
}

void SummonChariot(const Row& row) { CtrlChord(row, keys::kW); }

void LeaveChariot(const Row& row) { CtrlChord(row, keys::kQ); }

void AutoFight(const Row& row) {
    CtrlChord(row, keys::kZ);
    DismissConfirmations(row);
    row.briefPause();
}

void TargetLock(const Row& row) {
    row.shortPause();
    row.press(keys::kTab);
    row.shortPause();
    row.press(keys::k1);
    row.randomPause(500, 1000);
}

void InviteIntoChariot(const Row& row) {
    if (!row.find(kChariotBarRegion, kInvitingChariotIcon, kTolerantColour, 0.9, 3)) return;
    const auto& [first, second, third] = kInvitationClicks;
    ClickAt(row, first.x, first.y);
    row.pause(1000);
    ClickAt(row, second.x, second.y);
    row.pause(1000);
    ClickAt(row, third.x, third.y);
    row.pause(500);
    ClosePopups(row);
    row.pause(500);
}

void ClaimTaskCard(const Row& row) {
    ClosePopups(row);
    row.shortPause();
    OpenDailyActivities(row);
    row.shortPause();
    const auto& [first, second] = kTaskCardClicks;
    ClickAt(row, first.x, first.y);
    row.pause(1500);
    ClickAt(row, second.x, second.y);
    row.pause(1500);
    DismissConfirmations(row);
    row.pause(1000);
    ClosePopups(row);
}

}  // namespace orlo
