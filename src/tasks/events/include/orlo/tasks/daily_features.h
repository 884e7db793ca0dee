#pragma once
// The daily feature command "功能": on every checked row, one short daily job chosen in 组合框9 —
// attacking a brotherhood target (the minister or the family cart), claiming the encounter
// chest or the activity-120 chest from the daily-activities panel, opening the surprise chest
// from the bag, exchanging bound silver, reviving in place until stopped, or closing every open
// window with Escape. The chest jobs, the surprise chest and endless revive are also started by
// the "装改" and "砸车" commands.

#include "orlo/core/mode_table.h"
#include "orlo/core/row.h"
#include "orlo/core/runtime.h"

#include <string_view>

namespace orlo {

inline constexpr CommandInfo kDailyFeatureCommand{"功能"};

void DailyFeatureCommand(Runtime& rt);
void DailyFeatureTask(Runtime& rt, int row);

// The jobs of 组合框9, each with its closing status.
ModeTable<FlowJob> DailyJobTable();
// The job 组合框9 offers under `text`, or null.
const FlowJob* FindDailyJob(std::string_view text);

// Looks for the target until it shows (a short pause between looks) or the row is asked to
// stop; clicks it, then presses 1 and A.
void AttackMinister(const Row& row);
void AttackFamilyCart(const Row& row);

// One pass through the daily-activities panel: the encounter page's claim button (three
// clicks) and chest, or the daily-task page's activity chest and its claim button. A missing
// tab or button ends the pass; either way the pass closes what it opened. Honour a stop request.
void ClaimEncounterChest(const Row& row);
void ClaimActivityChest(const Row& row);

// Opens the bag, right-clicks the surprise chest and draws its lottery; closes the bag.
void OpenSurpriseChest(const Row& row);

// Presses Escape and clicks a close button until none is visible. No stop check.
void EscapeAndClosePopups(const Row& row);

}  // namespace orlo
