#pragma once
// The small commands around the login: numbering the clients' window titles ("开标题序号"),
// ending the checked rows' clients ("关所有游戏") and marking the rows "停止打开" ("停止登录").

#include "orlo/core/runtime.h"
#include "orlo/login/client_system.h"

#include <string_view>

namespace orlo {

inline constexpr std::string_view kStopOpeningText = "停止打开";

// Sets each recorded window's title to its 1-based position ("1", "2", ...); rows without
// a window are passed over.
void NumberTitles(Runtime& rt, ClientSystem& clients);

// For every row up to the length of GameWindows that is checked: start marker A for the row
// ("开始运行"), then ends the row's client. GameWindows, GameProcessIds and the bindings stay
// as they are. Pauses on the runtime's clock: run it on a command thread.
void CloseClients(Runtime& rt, ClientSystem& clients);

// "停止登录": ends the login command (its launch and binding stages) and every login worker,
// all at once, waits for them together (at most Runtime::stopWaitLimit), then writes "停止打开"
// into the status of every row whose run-state is not "停止"; run-states stay. Other commands'
// workers go on. It waits: run it on a thread of its own.
void StopLogin(Runtime& rt);

}  // namespace orlo
