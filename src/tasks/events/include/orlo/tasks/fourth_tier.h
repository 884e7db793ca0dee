#pragma once
// The fourth-tier exchange command "装改": on every checked row, the job named in 组合框11 —
// open the seal exchange's fourth-tier page, or one of the daily jobs the same selector names
// (the surprise chest, endless revive in place, the encounter chest, the activity chest).

#include "orlo/core/mode_table.h"
#include "orlo/core/row.h"
#include "orlo/core/runtime.h"

#include <string_view>

namespace orlo {

inline constexpr CommandInfo kFourthTierCommand{"装改"};

void FourthTierCommand(Runtime& rt);
void FourthTierTask(Runtime& rt, int row);
// The job 组合框11 names under `text` (its own, or a daily job as "功能" runs it), or null.
const FlowJob* FindFourthTierJob(std::string_view text);

// Opens the seal exchange and clicks its fourth-tier tab, waiting for it as long as it takes
// (no stop check). Leaves the page open.
void OpenFourthTierExchange(const Row& row);

}  // namespace orlo
