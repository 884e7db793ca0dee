#pragma once
// What the programs need from the machine: the X11 window system the engine captures and
// drives windows through, the game-client services of the login, and the factory of
// automation instances (our engine, each checked for its version as it is created).

#include "orlo/bootstrap/bootstrap.h"
#include "orlo/core/automation_pool.h"
#include "orlo/core/runtime.h"
#include "orlo/login/platform_client_system.h"
#include "orlo/platform/x11_window_system.h"

#include <memory>
#include <string>

namespace orlo {

struct AppServices {
    std::unique_ptr<X11WindowSystem> windows;  // null without a display
    std::unique_ptr<PlatformClientSystem> clients;
    AutomationBootstrap bootstrap;
    AutomationFactory engines;  // unchecked engine instances
    AutomationFactory checked;  // the same, each checked for its version

    // Opens the display (empty: $DISPLAY). Without one, instances capture nothing and
    // client windows are never found; `error` says why.
    static AppServices Open(const std::string& display, std::string& error);
};

// Prepares a fresh runtime the way the console does at start: the probe instance is
// checked again, and the desktop instance points at the program's folder and dictionary.
void PrepareRuntime(Runtime& rt, AppServices& services);

// The folder of the running executable.
std::string ProgramDirectory();

}  // namespace orlo
