#include "orlo/tasks/card_route.h"

#include "orlo/core/keys.h"
#include "orlo/recognition/clicks.h"
#include "orlo/recognition/moves.h"
#include "orlo/recognition/regions.h"

#include <array>
#include <string>

namespace orlo {
namespace {

// Either icon in the chariot bar: the row still rides with the chariot.
constexpr std::string_view kRidingChariotIcons = "战车1.bmp|战车2.bmp";
constexpr Region kRevivePromptRegion{238, 125, 1148, 656};
constexpr std::string_view kRevivePrompt = "复活.bmp";
constexpr Region kScissorsRegion{436, 121, 952, 654};
constexpr std::string_view kScissors = "剪刀.bmp|剪刀2.bmp|cq.bmp";
constexpr Point kScissorsChoice{661, 576};
constexpr Region kRedPacketRegion{1026, 378, 1079, 558};
constexpr std::string_view kRedPacket = "红包橙色.bmp";
// Claiming the red packet: the first click, then the second twice.
constexpr Point kRedPacketFirstClick{912, 452};
constexpr Point kRedPacketSecondClick{639, 490};
// The middle of the game window (CentreClick).
constexpr Point kWindowCentre{640, 397};
constexpr Region kCultivationRegion{1082, 500, 1260, 656};
constexpr std::string_view kCultivationWords = "jc|jc1|jc3|检测|检测1";
constexpr Region kEndOfRouteRegion{1088, 437, 1260, 656};
constexpr std::string_view kEndOfRouteWords = "jc|国标绑银|jc3|检测|检测1";
constexpr std::string_view kWordColours =
    "00ff46-000000|00ff00-000000|da70d6-000000|00ff46-000000|da70d6-000000";
constexpr Region kSouthSuburbNameRegion{1084, -9, 1255, 193};
constexpr Region kBorderNameRegion{1201, 1, 1235, 24};
constexpr std::string_view kMapNameColour = "ffffff-000000";

constexpr std::string_view kSouthSuburbName = "南郊";
constexpr std::string_view kBorderName = "边境";

// The run-state a check-in writes when it takes the next-point signal, so the signal acts once.
constexpr std::string_view kSignalTakenRunState = "1";

// Status texts; those of single checkpoints stand in the checkpoint table.
constexpr std::string_view kAtRevivePromptStatus = "程序执行到复活处";
constexpr std::string_view kCheckInStoppedByHandStatus = "手动停止识别打卡";
constexpr std::string_view kLookingForCultivationStatus = "修为识别中";
constexpr std::string_view kNoFingerGuessingStatus = "卡未进行猜拳";  // after the checkpoint's number
constexpr std::string_view kPastCultivationStatus = "程序跳过修为处";
constexpr std::string_view kLookingForScissorsStatus = "剪刀识别中";
constexpr std::string_view kScissorsFoundStatus = "进入剪刀识别";
constexpr std::string_view kScissorsClickedStatus = "已经点击剪刀";
constexpr std::string_view kLookingForRedPacketStatus = "红包识别中";
constexpr std::string_view kRedPacketSkippedStatus = "跳过红包识别";
constexpr std::string_view kRedPacketClaimedStatus = "已领取红包";
constexpr std::string_view kFingerGuessingOverStatus = "猜拳停止";
constexpr std::string_view kWaitingForChariotStatus = "点等车";  // after the checkpoint's number
constexpr std::string_view kCheckInClosedStatus = "自动打卡程序关闭";

struct Checkpoint;
using RideShape = void (*)(const Row&, const Checkpoint&);
void RideByMapClick(const Row& row, const Checkpoint& cp);
void RideAcrossMaps(const Row& row, const Checkpoint& cp);
void RideByTwoMapClicks(const Row& row, const Checkpoint& cp);

// One checkpoint of the route and how each of its steps is paced. A checkpoint is reached
// either riding with the chariot (its icon shows) or, the chariot lost, by reviving and
// flying to the checkpoint's flag point; the check-in follows either way.
struct Checkpoint {
    int n;
    int x, y;  // world-map point
    const DragonflyTrip* flagPoint;

    // Riding: the shape of the ride, the walk into the checkpoint's map (RideAcrossMaps),
    // the status it writes, a short pause after that status, and its closing pause.
    RideShape ride;
    void (*walk)(const Row&) = nullptr;
    std::string_view rideStatus = {};
    bool pauseAfterRideStatus = false;
    int rideMs = 0;

    // Chariot lost: a stop check (else a short pause) first, the revive, a short pause
    // and a fixed pause after it, and whether landing goes straight into the check-in.
    bool stopCheckBeforeRevive = true;
    void (*revive)(const Row&) = SafeRevive;
    bool shortPauseAfterRevive = true;
    int afterReviveMs = 0;
    bool checkInOnLanding = false;

    // Check-in: a status before it, a wait, a stop check and a short pause before it;
    // after it a closing status, a fixed and a short pause, and rounds of closing popups
    // (each followed by a short pause).
    std::string_view leadStatus = {};
    int waitBeforeCheckIn = 0;
    bool stopCheckBeforeCheckIn = false;
    bool shortPauseBeforeCheckIn = false;
    std::string_view doneStatus = {};
    int afterDoneMs = 0;
    bool shortPauseAfterDone = false;
    int closeRounds = 0;
};

constexpr std::array<Checkpoint, 5> kCheckpoints{{
    {.n = 1, .x = 939, .y = 558, .flagPoint = &kFlagPoint1,
     .ride = RideByMapClick, .rideStatus = "走往1卡中", .rideMs = 1000,
     .stopCheckBeforeRevive = false, .shortPauseAfterRevive = false, .afterReviveMs = 3000},
    {.n = 2, .x = 1154, .y = 636, .flagPoint = &kFlagPoint2,
     .ride = RideByMapClick, .rideStatus = "走往二卡中", .rideMs = 20000,
     .stopCheckBeforeRevive = false, .shortPauseAfterRevive = false, .afterReviveMs = 3000,
     .doneStatus = "任务2卡执行完成。", .shortPauseAfterDone = true, .closeRounds = 2},
    {.n = 3, .x = 347, .y = 249, .flagPoint = &kFlagPoint3,
     .ride = RideAcrossMaps, .walk = WalkToSouthSuburb, .rideStatus = "准备执行王进南。",
     .revive = ReviveIfDead, .shortPauseAfterRevive = false, .afterReviveMs = 3000,
     .waitBeforeCheckIn = 10000, .stopCheckBeforeCheckIn = true,
     .doneStatus = "任务3卡执行完成。", .closeRounds = 1},
    {.n = 4, .x = 429, .y = 450, .flagPoint = &kFlagPoint4,
     .ride = RideAcrossMaps, .walk = WalkToBorder, .rideStatus = "准备执行南进边。", .pauseAfterRideStatus = true,
     .afterReviveMs = 1000,
     .waitBeforeCheckIn = 20000, .stopCheckBeforeCheckIn = true,
     .doneStatus = "任务4卡执行完成。", .afterDoneMs = 1000, .shortPauseAfterDone = true, .closeRounds = 1},
    {.n = 5, .x = 798, .y = 324, .flagPoint = &kFlagPoint5,
     .ride = RideByTwoMapClicks, .rideMs = 10000,
     .checkInOnLanding = true,
     .leadStatus = "蜻蜓飞总镖头", .stopCheckBeforeCheckIn = true, .shortPauseBeforeCheckIn = true},
}};

std::string Numbered(int n, std::string_view text) { return std::to_string(n) + std::string(text); }
std::string JumpTo(int n) { return "跳到" + std::to_string(n) + "点"; }

bool NextPointSignalled(const Row& row) { return row.runState() == kNextPointText; }

// Chariot lost: revive, then fly to the checkpoint's flag point.
bool ReviveAndFly(const Row& row, const Checkpoint& cp) {
    if (cp.stopCheckBeforeRevive) {
        if (row.stopRequested()) return false;
    } else {
        row.shortPause();
    }
    ClosePopups(row);
    row.shortPause();
    cp.revive(row);
    if (cp.shortPauseAfterRevive) row.shortPause();
    if (cp.afterReviveMs > 0) row.pause(cp.afterReviveMs);
    ClosePopups(row);
    row.shortPause();
    if (cp.checkInOnLanding)
        FlyToFlagPoint5AndCheckIn(row);
    else
        FlyByDragonfly(row, *cp.flagPoint);
    return true;
}

void ClickOnWorldMap(const Row& row, int x, int y) {
    OpenWorldMap(row);
    row.shortPause();
    ClickAt(row, x, y);
    row.shortPause();
}

// The checkpoint lies on the current map: one map click.
void RideByMapClick(const Row& row, const Checkpoint& cp) {
    ClickOnWorldMap(row, cp.x, cp.y);
    row.setStatus(cp.rideStatus);
    row.shortPause();
    ClosePopups(row);
    row.pause(cp.rideMs);
}

// The checkpoint lies on the next map: walk there first.
void RideAcrossMaps(const Row& row, const Checkpoint& cp) {
    row.shortPause();
    row.setStatus(cp.rideStatus);
    if (cp.pauseAfterRideStatus) row.shortPause();
    cp.walk(row);
    row.shortPause();
    ClosePopups(row);
    row.shortPause();
    ClickOnWorldMap(row, cp.x, cp.y);
}

// The last checkpoint: the map click twice, the second followed by the long pause.
void RideByTwoMapClicks(const Row& row, const Checkpoint& cp) {
    row.shortPause();
    for (int pass = 0; pass < 2; ++pass) {
        ClickOnWorldMap(row, cp.x, cp.y);
        ClosePopups(row);
        if (pass == 0)
            row.shortPause();
        else
            row.pause(cp.rideMs);
    }
    ClosePopups(row);
}

// What follows the approach; false when the route ends at a stop check.
bool CheckInAt(const Row& row, const Checkpoint& cp) {
    if (!cp.leadStatus.empty()) row.setStatus(cp.leadStatus);
    if (cp.waitBeforeCheckIn > 0) row.pause(cp.waitBeforeCheckIn);
    if (cp.stopCheckBeforeCheckIn && row.stopRequested()) return false;
    if (cp.shortPauseBeforeCheckIn) row.shortPause();
    CardCheckIn(row, cp.x, cp.y, cp.n);
    if (cp.doneStatus.empty()) return true;
    row.setStatus(cp.doneStatus);
    if (cp.afterDoneMs > 0) row.pause(cp.afterDoneMs);
    if (cp.shortPauseAfterDone) row.shortPause();
    for (int i = 0; i < cp.closeRounds; ++i) {
        ClosePopups(row);
        row.shortPause();
    }
    return true;
}

// How a check-in's waiting ends: quietly, or with the closing status.
enum class CheckInEnd { Quiet, Close };

void ClickRevivePrompt(const Row& row, bool announce) {
    if (auto prompt = row.find(kRevivePromptRegion, kRevivePrompt)) {
        if (announce) {
            row.setStatus(kAtRevivePromptStatus);
            row.shortPause();
        }
        row.hoverAndClick(prompt->x, prompt->y);
    }
}

// Hands the next-point signal on: every row still signalled is told where it jumps.
CheckInEnd TakeNextPointSignal(const Row& row, int n) {
    row.randomPause(200, 400);
    row.setRunState(kSignalTakenRunState);
    for (const Row& other : row.workerRows()) {
        if (NextPointSignalled(other)) other.setStatus(JumpTo(n + 1));
        row.shortPause();
    }
    row.shortPause();
    row.setStatus(kCheckInStoppedByHandStatus);
    row.shortPause();
    return CheckInEnd::Close;
}

CheckInEnd JumpOnSignal(const Row& row, int n) {
    row.setRunState(kSignalTakenRunState);
    row.setStatus(JumpTo(n + 1));
    return CheckInEnd::Close;
}

// Checkpoints 1 to 4: wait for finger-guessing or a cultivation check.
CheckInEnd AwaitMiniGame(const Row& row, int n) {
    for (;;) {
        if (row.stopRequested()) return CheckInEnd::Quiet;
        row.randomPause(800, 1800);
        if (NextPointSignalled(row)) return TakeNextPointSignal(row, n);

        row.shortPause();
        ClickRevivePrompt(row, true);
        row.shortPause();
        row.shortPause();

        const bool cultivation = row.findText(kCultivationRegion, kCultivationWords, kWordColours).has_value();
        row.setStatus(kLookingForCultivationStatus);
        if (NextPointSignalled(row)) return JumpOnSignal(row, n);
        if (cultivation) {
            ClosePopups(row);
            row.shortPause();
            ReviveIfDead(row);
            if (!row.stopRequested()) {
                row.setStatus(Numbered(n, kNoFingerGuessingStatus));
                row.pause(2000);
            }
            row.pause(1000);
            return CheckInEnd::Close;
        }

        row.shortPause();
        row.setStatus(kPastCultivationStatus);
        row.shortPause();
        const bool scissors = row.find(kScissorsRegion, kScissors).has_value();
        row.setStatus(kLookingForScissorsStatus);
        if (NextPointSignalled(row)) return JumpOnSignal(row, n);
        if (!scissors) {
            row.pause(1500);
            continue;
        }

        row.setStatus(kScissorsFoundStatus);
        if (row.find(kScissorsRegion, kScissors)) {
            ReviveIfDead(row);
            row.shortPause();
            ClickAt(row, kScissorsChoice.x, kScissorsChoice.y);
        } else {
            ClosePopups(row);
            row.shortPause();
            ReviveIfDead(row);
        }
        row.shortPause();
        row.setStatus(kScissorsClickedStatus);
        row.pause(1000);
        return CheckInEnd::Quiet;
    }
}

// The last checkpoint: claim the red packet until it is gone or the route's end shows.
CheckInEnd ClaimRedPackets(const Row& row) {
    for (;;) {
        if (row.stopRequested()) return CheckInEnd::Quiet;
        ClosePopups(row);
        row.shortPause();
        ClickRevivePrompt(row, false);
        row.shortPause();

        const bool packet = row.find(kRedPacketRegion, kRedPacket).has_value();
        row.setStatus(kLookingForRedPacketStatus);
        if (row.stopRequested()) return CheckInEnd::Quiet;

        if (packet) {
            for (;;) {
                const bool stillThere = row.find(kRedPacketRegion, kRedPacket).has_value();
                if (row.stopRequested() || !stillThere) {
                    row.setStatus(kRedPacketSkippedStatus);
                    return CheckInEnd::Close;
                }
                DismissConfirmations(row);
                row.pause(50);
                ClickAt(row, kRedPacketFirstClick.x, kRedPacketFirstClick.y);
                row.shortPause();
                ClickAt(row, kRedPacketSecondClick.x, kRedPacketSecondClick.y);
                row.shortPause();
                ClickAt(row, kRedPacketSecondClick.x, kRedPacketSecondClick.y);
                row.shortPause();
                row.setStatus(kRedPacketClaimedStatus);
                row.shortPause();
                if (row.stopRequested()) {
                    row.setStatus(kRedPacketSkippedStatus);
                    return CheckInEnd::Close;
                }
                row.randomPause(1000, 1500);
            }
        }

        row.shortPause();
        if (row.findText(kEndOfRouteRegion, kEndOfRouteWords, kWordColours)) {
            row.setStatusUnlessStopped(kFingerGuessingOverStatus);
            return CheckInEnd::Close;
        }
        row.randomPause(1000, 1500);
    }
}

}  // namespace

void CardRoute(const Row& row) {
    for (int i = 0; i < 3; ++i) {
        ClosePopups(row);
        row.shortPause();
    }
    for (const Checkpoint& cp : kCheckpoints) {
        if (row.find(kChariotBarRegion, kRidingChariotIcons, kTolerantColour)) {
            cp.ride(row, cp);
        } else if (!ReviveAndFly(row, cp)) {
            return;
        }
        if (!CheckInAt(row, cp)) return;
    }
}

void CardCheckIn(const Row& row, int x, int y, int n) {
    GoToCardPoint(row, x, y);
    row.shortPause();
    if (!row.stopRequested()) {
        row.randomPause(200, 500);
        row.setStatus(Numbered(n, kWaitingForChariotStatus));
    }
    const CheckInEnd end = n >= 5 ? ClaimRedPackets(row) : AwaitMiniGame(row, n);
    if (end == CheckInEnd::Close) row.setStatus(kCheckInClosedStatus);
}

void GoToCardPoint(const Row& row, int x, int y) {
    CentreClick(row);
    row.shortPause();
    ClickOnWorldMap(row, x, y);
    ClosePopups(row);
    row.shortPause();
    row.pause(5000);
}

void CentreClick(const Row& row) {
    ClickAt(row, kWindowCentre.x, kWindowCentre.y);
    row.pause(200);
    ClickAt(row, kWindowCentre.x, kWindowCentre.y);
    row.pause(200);
    ClosePopups(row);
}

void WalkToSouthSuburb(const Row& row) {
    for (;;) {
        row.shortPause();
        ClickOnWorldMap(row, 1195, 677);
        OpenWorldMap(row);
        row.shortPause();
        row.pause(5000);
        if (row.findText(kSouthSuburbNameRegion, kSouthSuburbName, kMapNameColour)) {
            row.shortPause();
            return;
        }
        row.shortPause();
    }
}

void WalkToBorder(const Row& row) {
    for (;;) {
        if (row.stopRequested()) return;
        row.shortPause();
        ClickOnWorldMap(row, 1222, 258);
        OpenWorldMap(row);
        row.shortPause();
        row.pause(10000);
        if (row.findText(kBorderNameRegion, kBorderName, kMapNameColour)) return;
        row.shortPause();
        if (row.stopRequested()) return;
    }
}

void FlyToFlagPoint5AndCheckIn(const Row& row) {
    FlyByDragonfly(row, kFlagPoint5);
    const Checkpoint& last = kCheckpoints.back();
    CardCheckIn(row, last.x, last.y, last.n);
}

}  // namespace orlo
