#pragma once
// The field-action command "开始执行": on every checked row, one action chosen in 组合框1
// (mount, a flag-point trip, revive, the war chariot, target lock, closing popups,
// confirming, auto-fight, the card route, ...) followed by its closing status. The item
// "下一点" is a signal to the card route running in other workers, not a game action.

#include "orlo/core/mode_table.h"
#include "orlo/core/row.h"
#include "orlo/core/runtime.h"

namespace orlo {

inline constexpr CommandInfo kFieldActionCommand{"开始执行"};
inline constexpr std::string_view kUnfinishedRowsStatus = "有未完成遍历的账号，重新检查...";

// The command. With "下一点" it is a signal for the workers that run, so rows that have one
// get the signal worker beside it; any other action leaves such rows alone.
void FieldActionCommand(Runtime& rt);
void FieldActionDispatcher(Runtime& rt, int row);
// The actions of 组合框1, each with its closing status.
ModeTable<FlowJob> FieldActionTable();

// Tells rows 1 to N (N = the kept thread handles) that are checked to move on: their
// status and run-state read "下一点", except that a stopped row keeps its run-state.
void NextPointSignal(const Row& row);

void SummonChariot(const Row& row);  // Ctrl+W
void LeaveChariot(const Row& row);   // Ctrl+Q
void AutoFight(const Row& row);      // Ctrl+Z, then confirmations
void TargetLock(const Row& row);     // Tab, then 1
void InviteIntoChariot(const Row& row);
void ClaimTaskCard(const Row& row);

}  // namespace orlo
