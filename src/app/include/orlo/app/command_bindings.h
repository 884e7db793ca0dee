#pragma once
// What every button of the console does, in one table: the commands of the core, login and
// task layers, and the window's own actions (account import, file choosers, selection).

#include "orlo/console/main_window.h"
#include "orlo/core/runtime.h"
#include "orlo/fleet/fleet_link.h"
#include "orlo/login/client_system.h"

namespace orlo {

void BindCommands(MainWindow& window, Runtime& rt, ClientSystem& clients);

// What a command from the fleet does on this console: it presses the button the command names
// ("一键登录", "停止", "停止登录", "关所有游戏", or the task button whose mode box lists the
// command's mode text, that text chosen first), on the GUI thread, as the operator would, with
// the command's rows checked ("all": every row). A press the console would refuse is not made:
// the answer says why. The login and "停止登录" work on every account, so they take no rows.
FleetCommandRunner ConsoleFleetRunner(MainWindow& window, Runtime& rt);

}  // namespace orlo
