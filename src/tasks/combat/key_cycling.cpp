#include "orlo/tasks/key_cycling.h"

#include "orlo/core/commands.h"
#include "orlo/core/keys.h"
#include "orlo/recognition/errands.h"

#include <array>

namespace orlo {
namespace {

// "按" is one of the task commands that mark every checked row "开始运行1".
constexpr CommandStart kKeyCyclingCommandStart{StartMarker::TaskRows, ThreadListKind::Stoppable, 50};

constexpr Region kTargetFrameRegion{350, 0, 461, 85};
constexpr std::string_view kTargetFrame = R"(新区功能\\打架\\战斗目标.bmp|新区功能\\打架\\战斗目标蓝1.bmp)";
constexpr Region kSkillBarRegion{138, 750, 277, 801};

// A skill of the rotation: its icon, its key, how many presses (each after a short
// pause), whether a short pause follows the last press, and the status once cast.
struct Skill {
    std::string_view icon;
    int key;
    int presses;
    bool pauseAfter;
    std::string_view status;
};
// clang-format off
constexpr std::array<Skill, 3> kRotation{{
    {.icon = R"(新区功能\\打架\\龙震.bmp)", .key = keys::kF1, .presses = 2, .pauseAfter = false, .status = "释放龙震"},
    {.icon = R"(新区功能\\打架\\无敌.bmp)", .key = keys::kF2, .presses = 3, .pauseAfter = false, .status = "释放无敌"},
    {.icon = R"(新区功能\\打架\\虎狼.bmp)", .key = keys::kF3, .presses = 1, .pauseAfter = true, .status = "释放虎狼"},
}};
// clang-format on

struct SingleKey {
    std::string_view mode;
    int key;
    std::string_view status;
};
constexpr std::array<SingleKey, 4> kSingleKeys{{
    {"1键", keys::k1, "已经按1了"},
    {"2键", keys::k2, "已经按2了"},
    {"F2键", keys::kF2, "已经按F2了"},
    {"F1键", keys::kF1, "已经按F1了"},
}};

using Routine = void (*)(const Row&);
struct EndlessMode {
    std::string_view mode;
    int delayBeforeStart;
    Routine routine;
};
// "无限按A" ("hold A forever") runs the hold-A loop of "战天斗地自动打怪": that is what
// an operator picking it expects.
constexpr std::array<EndlessMode, 5> kEndlessModes{{
    {.mode = "战天斗地自动打人", .delayBeforeStart = 500, .routine = TargetFightLoop},
    {.mode = "循环按F1到F9", .delayBeforeStart = 500, .routine = F1ToF9Cycle},
    {.mode = "战天斗地自动打怪", .delayBeforeStart = 500, .routine = HoldAFightLoop},
    {.mode = "循环按F1到F3", .delayBeforeStart = 0, .routine = SkillRotation},
    {.mode = "无限按A", .delayBeforeStart = 500, .routine = HoldAFightLoop},
}};

// Status texts of the endless routines.
constexpr std::string_view kTargetFoundStatus = "找到目标，不按技能揍他中";
constexpr std::string_view kNoTargetStatus = "没目标即将按TAB";
constexpr std::string_view kTargetFightEndedStatus = "战天斗地自动打人线程被关闭";
constexpr std::string_view kHoldALeftStatus = "退出无线按A";
constexpr std::string_view kHoldAFightEndedStatus = "战天斗地自动打怪线程被关闭";
constexpr std::string_view kF1ToF9RunningStatus = "执行功能，按F1-F9";
constexpr std::string_view kF1ToF9LeftStatus = "退出F1-F9";
constexpr std::string_view kRotationRunningStatus = "执行功能，按F1-F3";
constexpr std::string_view kRotationLeftStatus = "退出F1-F3龙震无敌虎狼";

void FightPause(const Row& row) { row.randomPause(100, 500); }

}  // namespace

void KeyCyclingCommand(Runtime& rt) { RunCommandStart(rt, kKeyCyclingCommandStart, KeyCyclingDispatcher); }

void KeyCyclingDispatcher(Runtime& rt, int rowNumber) {
    const Row row(rt, rowNumber);
    const std::string mode = row.option(kKeyCyclingModeBox);
    for (const auto& single : kSingleKeys) {
        if (mode != single.mode) continue;
        PressSingleKey(row, single.key);
        row.setStatus(single.status);
        return;
    }
    for (const auto& endless : kEndlessModes) {
        if (mode != endless.mode) continue;
        if (endless.delayBeforeStart > 0) row.pause(endless.delayBeforeStart);
        row.startHelper(endless.routine);
        return;
    }
}

void TargetFightLoop(const Row& row) {
    if (!row.stopRequested()) {
        do {
            if (row.find(kTargetFrameRegion, kTargetFrame, kTolerantColour, 0.9, 3)) {
                row.setStatus(kTargetFoundStatus);
                FightPause(row);
                for (int i = 0; i < 4; ++i) {
                    row.press(keys::k2);
                    FightPause(row);
                }
                for (int i = 0; i < 4; ++i) {
                    if (i > 0) FightPause(row);
                    row.press(keys::k3);
                }
            } else {
                row.setStatus(kNoTargetStatus);
                row.press(keys::kTab);
                FightPause(row);
            }
        } while (!row.stopRequested());
    }
    row.setStatus(kTargetFightEndedStatus);
}

void HoldAFightLoop(const Row& row) {
    while (!row.stopRequested()) {
        FightPause(row);
        row.keyDown(keys::kA);
        FightPause(row);  // A stays held for one pause
        row.keyUp(keys::kA);
        if (row.stopRequested()) break;
        for (int i = 0; i < 4; ++i) {
            if (i > 0) FightPause(row);
            row.press(keys::k3);
        }
    }
    row.setStatus(kHoldALeftStatus);
    row.pause(1000);
    row.setStatus(kHoldAFightEndedStatus);
}

void F1ToF9Cycle(const Row& row) {
    for (;;) {
        row.setStatus(kF1ToF9RunningStatus);
        if (row.stopRequested()) break;
        for (int key = keys::kF1; key <= keys::kF9; ++key) {
            row.pause(500);
            row.press(key);
        }
        if (row.stopRequested()) break;
    }
    row.setStatus(kF1ToF9LeftStatus);
    row.pause(1000);
}

void SkillRotation(const Row& row) {
    row.setStatus(kRotationRunningStatus);
    while (!row.stopRequested()) {
        for (std::size_t i = 0; i < kRotation.size(); ++i) {
            const Skill& skill = kRotation[i];
            if (row.find(kSkillBarRegion, skill.icon, kTolerantColour)) {
                for (int p = 0; p < skill.presses; ++p) {
                    row.shortPause();
                    row.press(skill.key);
                }
                if (skill.pauseAfter) row.shortPause();
                // A stop request here only silences the status; the pass runs on.
                row.setStatusUnlessStopped(skill.status);
            }
            if (i + 1 < kRotation.size()) row.pause(3000);
        }
        if (row.stopRequested()) break;
        row.pause(3000);
    }
    row.setStatus(kRotationLeftStatus);
    row.pause(1000);
}

}  // namespace orlo
