#pragma once
// Connects the console's command buttons to the commands of the login and task layers.

#include "orlo/app/app_services.h"
#include "orlo/console/main_window.h"

namespace orlo {

void BindCommands(MainWindow& window, Runtime& rt, AppServices& services);

}  // namespace orlo
