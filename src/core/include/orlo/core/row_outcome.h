#pragma once
// How a row stands by its status text: the console's status bar counts rows this way, and the
// fleet publishes each row's outcome and the machine's counts the same way.

#include "orlo/core/account_table.h"

#include <string_view>

namespace orlo {

enum class RowOutcome { Idle, Running, Done, Stopped, Failed };
// `anyThreadLive`: some thread of the runtime still runs (a status that names no end counts as
// running then, as idle otherwise).
RowOutcome ClassifyStatus(std::string_view status, bool anyThreadLive);

// The outcome as the status bar names it: "空闲", "运行", "完成", "停止", "失败".
std::string_view OutcomeText(RowOutcome outcome);

struct RowTally {
    int running = 0, done = 0, stopped = 0, failed = 0;
};

RowTally TallyRows(const AccountTable& table, bool anyThreadLive);

}  // namespace orlo
