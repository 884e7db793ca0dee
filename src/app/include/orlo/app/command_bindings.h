#pragma once
// What every button of the console does, in one table: the commands of the core, login and
// task layers, and the window's own actions (account import, file choosers, selection).

#include "orlo/console/main_window.h"
#include "orlo/core/runtime.h"
#include "orlo/login/client_system.h"

namespace orlo {

void BindCommands(MainWindow& window, Runtime& rt, ClientSystem& clients);

}  // namespace orlo
