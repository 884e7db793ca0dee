#include "orlo/tasks/smash_cart.h"

#include "orlo/core/commands.h"
#include "orlo/core/keys.h"
#include "orlo/core/mode_table.h"
#include "orlo/recognition/clicks.h"
#include "orlo/recognition/moves.h"
#include "orlo/recognition/status_text.h"
#include "orlo/tasks/daily_features.h"

#include <mutex>
#include <string>

namespace orlo {
namespace {

constexpr CommandStart kSmashCartCommandStart{StartMarker::TaskRows, ThreadListKind::Stoppable, 50};

constexpr Region kNationalCartRegion{183, 125, 1280, 800};
// The list starts with an empty entry before the first bar: it matches nothing, and the
// carts keep the indices 1..8.
constexpr std::string_view kNationalCarts =
    R"(|国家车\\1.bmp|国家车\\2.bmp|国家车\\3.bmp|国家车\\4.bmp|国家车\\5.bmp|国家车\\6.bmp|国家车\\7.bmp|国家车\\8.bmp)";
constexpr double kNationalCartSimilarity = 0.3;

constexpr Region kEscortMasterRegion{169, 140, 1130, 731};
constexpr std::string_view kEscortMaster = R"(新区功能\\帮会繁荣度\\镖头.bmp|新区功能\\帮会繁荣度\\镖头1.bmp)";
constexpr Region kEscortDialogRegion{0, 0, 1130, 731};
constexpr std::string_view kFamilyEscortOption = R"(新区功能\\帮会繁荣度\\家族运镖.bmp)";
constexpr std::string_view kAutoEscortButton = R"(新区功能\\帮会繁荣度\\自动运镖.bmp)";

constexpr Region kEscortTextRegion{0, 0, 1260, 656};
constexpr std::string_view kInvincibleCartText = "无敌镖车";
constexpr std::string_view kInvincibleCartColours = "00ff46-7b4918|00ff00-7b4918";
constexpr std::string_view kLeaveText = "离开";
constexpr std::string_view kLeaveColours = "cca50a-874c21";
constexpr std::string_view kRewardText = "接受奖励";
constexpr std::string_view kRewardColours = "00ff00-7e4c21";
// The middle of the game window, clicked after the hand-in.
constexpr Point kWindowCentre{640, 400};

// The escort master stands in 王城.
constexpr DragonflyTrip kEscortTrip{.destination = kKingCity,
                                    .coordinates = "792,486",
                                    .pacing = kRandomPacing,
                                    .stopRule = TripStopRule::None,
                                    .shortPauseBeforeChecks = false,
                                    .moveOffListAfterSelect = true,
                                    .delayBeforeConfirm = 200};

constexpr Region kAiDetectionRegion{0, 0, 1280, 800};
constexpr double kAiConfidence = 0.6;
constexpr double kAiOverlap = 0.45;

// Status texts.
constexpr std::string_view kNoCartStatus = "当前屏幕没有国家车哦";
constexpr std::string_view kCartXStatus = "打出国家车x";
constexpr std::string_view kCartYStatus = "打出国家车y";
constexpr std::string_view kAiModuleLoadedStatus = "加载AI模块成功";
constexpr std::string_view kAiModelSetStatus = "设置模块成功";
constexpr std::string_view kAiWindowBoundStatus = "绑定窗口成功！窗口是：";
constexpr std::string_view kEscortMissingStatus = "没找接无敌镖车一会在找不到你手动接一下";
constexpr std::string_view kAutoEscortClickedStatus = "已经点击自动运镖";
constexpr std::string_view kLeftAcceptStatus = "已经退出接车功能";
constexpr std::string_view kCartArrivedStatus = "车辆到达，准备交车";
constexpr std::string_view kEscortingStatus = "等待运镖中";
constexpr std::string_view kRewardReadyStatus = "准备接受奖励";
constexpr std::string_view kRewardAcceptedStatus = "已经点击接受奖励";

// MoveTo the match, settle, click it and wait a second.
void SettleAndClick(const Row& row, const Found& at) {
    row.automation().MoveTo(at.x, at.y);
    row.settlePause();
    ClickAt(row, at.x, at.y);
    row.pause(1000);
}

// Reports where the match is, clicks it and lets the dialog settle.
void ReportAndClick(const Row& row, const Found& at, std::string_view xLabel, std::string_view yLabel) {
    row.briefPause();
    row.setStatus(CornerText(xLabel, yLabel, at));
    row.pause(500);
    SettleAndClick(row, at);
    row.settlePause();
    row.settlePause();
}

// Clicks a text of the escort's chat: `status`, where the text is, the click, and the
// pointer left on it for a second.
void ClickChatText(const Row& row, const Found& at, std::string_view status, std::string_view xLabel,
                   std::string_view yLabel) {
    row.briefPause();
    row.setStatus(status);
    row.setStatus(CornerText(xLabel, yLabel, at));
    SettleAndClick(row, at);
    row.automation().MoveTo(at.x, at.y);
    row.pause(1000);
}

std::string DetectOnWindow1(const Row& row);

// The tasks of 组合框12 come first; the chest jobs named in 组合框11 (kFourthTierBox) run only
// when 组合框12 names no task. Neither writes a closing status.
constexpr ModeEntry<FlowJob> kSmashCartTasks[]{
    {"发家致富功能", {SmashNationalCarts}},
    {"海妖AI打", {RunAiDetection}},
    {"拉繁荣度", {RaiseProsperity}},
};
constexpr ModeEntry<FlowJob> kSmashCartChestJobs[]{
    {"领奇遇宝箱开启", {ClaimEncounterChest}},
    {"活跃120宝箱领取", {ClaimActivityChest}},
};

}  // namespace

void SmashCartCommand(Runtime& rt) { RunCommandStart(rt, kSmashCartCommandStart, SmashCartTask); }

void SmashCartTask(Runtime& rt, int rowNumber) {
    const Row row(rt, rowNumber);
    const std::string task = row.option(kSmashCartTaskBox);
    const std::string chestJob = row.option(kFourthTierBox);
    const FlowJob* job = SmashCartTaskTable().find(task);
    if (!job) job = ModeTable<FlowJob>(kSmashCartChestJobs).find(chestJob);
    if (job) RunFlowJob(row, *job);
}

ModeTable<FlowJob> SmashCartTaskTable() { return kSmashCartTasks; }

void SmashNationalCarts(const Row& row) {
    for (;;) {
        if (row.stopRequested()) return;
        row.briefPause();
        const auto cart = row.find(kNationalCartRegion, kNationalCarts, kExactColour, kNationalCartSimilarity);
        if (!cart) {
            row.setStatus(kNoCartStatus);
            return;
        }
        row.briefPause();
        row.automation().MoveTo(cart->x, cart->y);
        ReportCorner(row, kCartXStatus, kCartYStatus, *cart);
        ClickAt(row, cart->x, cart->y);
        row.pause(500);
        row.press(keys::k2);
        row.pause(500);
        row.press(keys::kA);
        row.pause(500);
    }
}

void RunAiDetection(const Row& row) {
    // The AI instance is one engine for every row, and an engine serves one thread at a time:
    // rows that run the pass together take turns (the message boxes are shown outside).
    static std::mutex aiTurn;
    std::string result;
    {
        std::lock_guard turn(aiTurn);
        result = DetectOnWindow1(row);
    }
    row.showMessage(kAiResultCaption, result);
}

namespace {
std::string DetectOnWindow1(const Row& row) {
    AutomationObject& ai = row.aiAutomation();
    if (ai.LoadAi(kAiModuleFile) == 1) row.setStatus(kAiModuleLoadedStatus);
    ai.AiYoloSetVersion(kAiModelVersion);
    if (ai.AiYoloSetModel(0, kAiModelFile, kAiModelPassword) == 1) row.setStatus(kAiModelSetStatus);
    const WindowHandle window = ai.FindWindow("", kAiWindowTitle);
    if (ai.BindWindow(window, "gdi", "windows", "windows", 0) == 1)
        row.setStatus(std::string(kAiWindowBoundStatus) + std::to_string(window));
    ai.AiYoloUseModel(0);
    return ai.AiYoloDetectObjects(kAiDetectionRegion.x1, kAiDetectionRegion.y1, kAiDetectionRegion.x2,
                                  kAiDetectionRegion.y2, kAiConfidence, kAiOverlap);
}
}  // namespace

void RaiseProsperity(const Row& row) {
    // Escorting is two states: watching for the leave text (step 7) and for the reward
    // (step 9); a hand-in without a reward resumes at the reward.
    enum class State { Accept, WatchLeave, WatchReward, HandIn, Reward };

    FlyByDragonfly(row, kEscortTrip);
    State state = State::Accept;
    std::optional<Found> at;
    for (;;) {
        switch (state) {
        case State::Accept: {
            const auto master = row.find(kEscortMasterRegion, kEscortMaster);
            if (!master) break;
            ReportAndClick(row, *master, "镖头x：", "镖头y:");

            const auto option = row.find(kEscortDialogRegion, kFamilyEscortOption);
            if (!option) break;
            ReportAndClick(row, *option, "家族运镖x：", "家族运镖y:");

            const auto invincible = row.findText(kEscortTextRegion, kInvincibleCartText, kInvincibleCartColours);
            if (!invincible) {
                row.setStatus(kEscortMissingStatus);
                break;
            }
            row.briefPause();
            row.setStatus(CornerText("无敌运镖x：", "无敌运镖y:", *invincible));
            SettleAndClick(row, *invincible);
            row.automation().MoveTo(invincible->x, invincible->y);

            const auto autoEscort = row.find(kEscortDialogRegion, kAutoEscortButton);
            if (!autoEscort) {
                row.setStatus(kEscortMissingStatus);
                break;
            }
            row.briefPause();
            row.pause(500);
            SettleAndClick(row, *autoEscort);
            row.settlePause();
            row.setStatus(kAutoEscortClickedStatus);
            row.settlePause();

            row.setStatus(kLeftAcceptStatus);
            row.pause(1000);
            state = State::WatchLeave;
            break;
        }
        case State::WatchLeave:
            at = row.findText(kEscortTextRegion, kLeaveText, kLeaveColours);
            state = at ? State::HandIn : State::WatchReward;
            break;
        case State::WatchReward:
            at = row.findText(kEscortTextRegion, kRewardText, kRewardColours);
            if (at) {
                state = State::Reward;
            } else {
                row.setStatus(kEscortingStatus);
                state = State::WatchLeave;
            }
            break;
        case State::HandIn:
            ClickChatText(row, *at, kCartArrivedStatus, "离开x：", "离开y:");
            row.automation().MoveTo(kWindowCentre.x, kWindowCentre.y);
            row.pause(800);
            ClickAt(row, kWindowCentre.x, kWindowCentre.y);
            at = row.findText(kEscortTextRegion, kRewardText, kRewardColours);
            state = at ? State::Reward : State::WatchReward;
            break;
        case State::Reward:
            ClickChatText(row, *at, kRewardReadyStatus, "接受x：", "接受y:");
            DismissConfirmations(row);
            row.setStatus(kRewardAcceptedStatus);
            return;
        }
    }
}

}  // namespace orlo
