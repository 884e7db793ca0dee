#pragma once
// The key-cycling command "按": on every checked row, one keyboard routine chosen in
// 组合框10 — a single key press, the skill rotation, the F1–F9 cycle, or one of the two
// fight loops of the "战天斗地" event.

#include "orlo/core/row.h"
#include "orlo/core/runtime.h"

namespace orlo {

inline constexpr CommandInfo kKeyCyclingCommand{"按"};

// The command: marks the checked rows ("开始运行1") and starts one dispatcher per row.
void KeyCyclingCommand(Runtime& rt);

// Runs the routine named by 组合框10 for one row; an endless routine gets a worker of its
// own in StoppableThreads, and the dispatcher ends.
void KeyCyclingDispatcher(Runtime& rt, int row);

// The endless routines. Each ends at its stop checks with its closing status texts.
void TargetFightLoop(const Row& row);  // "战天斗地自动打人"
void HoldAFightLoop(const Row& row);   // "战天斗地自动打怪"
void F1ToF9Cycle(const Row& row);      // "循环按F1到F9"
void SkillRotation(const Row& row);    // "循环按F1到F3"

}  // namespace orlo
