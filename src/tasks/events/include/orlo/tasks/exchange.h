#pragma once
// The exchange command "执行": on every checked row, one job chosen in 组合框15 — trading tier-1
// seals in the seal-exchange panel for 列仙传 or for salary packs, the quantity typed from
// 编辑框8, then opening the bag and using one item received; or watching the chat for the
// salary message; or a key press or a popup sweep. Also the steps that open the seal exchange,
// its tier-1 page and the bag, which the fourth-tier exchange shares.

#include "orlo/core/mode_table.h"
#include "orlo/core/row.h"
#include "orlo/core/runtime.h"

#include <string_view>

namespace orlo {

inline constexpr CommandInfo kExchangeCommand{"执行"};

void ExchangeCommand(Runtime& rt);
void ExchangeTask(Runtime& rt, int row);
// The jobs of 组合框15, each with its closing status.
ModeTable<FlowJob> ExchangeJobTable();

// A quantity the game's quantity box can take: one or more digits, not all zeros.
bool IsExchangeQuantity(std::string_view text);

// Both exchanges: choose the offer, type the quantity, confirm; then open the bag and use one
// item received. A picture missing in a phase restarts that phase; no stop check.
void ExchangeForLiexian(const Row& row);
void ExchangeForSalaryPacks(const Row& row);
// Reads the chat until the salary text shows. No stop check.
void WatchSalaryText(const Row& row);

// Opens the daily activities and clicks the seal-exchange entry, waiting for it as long as it
// takes (no stop check).
void OpenSealExchange(const Row& row);
// Opens the seal exchange and clicks its tier-1 tab, waiting for it as long as it takes.
void OpenTierOneSeals(const Row& row);
// Presses B until the bag's marker or a closable window shows; honours a stop request.
void OpenBag(const Row& row);
void WheelDownTimes(const Row& row, int count);

// Waits (a brief pause between looks, no stop check) for a picture of the seal exchange,
// shows its corner in the status and clicks it there.
void ClickSealExchangePicture(const Row& row, const Region& region, std::string_view pictures);

}  // namespace orlo
