#pragma once
// The ranked-arena command "段位": on every checked row, one flow chosen in 组合框2 — walk the
// menus to the novice bracket, sign up and keep pressing the continue sign-up button for the
// following matches, or leave the arena and travel back to the king city.

#include "orlo/core/clock.h"
#include "orlo/core/mode_table.h"
#include "orlo/core/row.h"
#include "orlo/core/runtime.h"

#include <string>
#include <string_view>

namespace orlo {

inline constexpr int kContinueSignUps = 16;

inline constexpr CommandInfo kRankedArenaCommand{"段位"};

void RankedArenaCommand(Runtime& rt);
void RankedArenaTask(Runtime& rt, int row);
// The flows of 组合框2, each with its closing status.
ModeTable<FlowJob> ArenaFlowTable();

// Activities button, competition tab, ranked entry, novice bracket. A stop request abandons
// the step that waits and runs the rest with one look each.
void EnterNoviceBracket(const Row& row);
// Opens the ranked panel, signs up once and presses the continue button for 16 matches, two
// minutes apart; ends early on a stop request. Shows its start time before and after.
void AutoContinueSignUp(const Row& row);
// Uses a return scroll, walks to the coachman and clicks the return icon twice; a stop request
// while waiting ends it.
void LeaveArena(const Row& row);
// One look for the return scroll in the item bar; uses it when there.
void UseReturnScroll(const Row& row);

// "2025年1月3日9时5分": the date, then the time without its trailing zero parts (none at
// midnight).
std::string StartTimeText(const LocalDateTime& t);

}  // namespace orlo
