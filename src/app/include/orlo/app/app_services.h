#pragma once
// What the programs need from the machine: the window system the engine captures and drives
// windows through (X11, or Win32 on Windows), the game-client services of the login, and the
// factory of automation instances (our engine, each checked for its version as it is created).

#include "orlo/bootstrap/bootstrap.h"
#include "orlo/core/automation_pool.h"
#include "orlo/core/runtime.h"
#include "orlo/login/launching_client_system.h"
#include "orlo/platform/native_window_system.h"

#include <functional>
#include <memory>
#include <string>

namespace orlo {

struct AppServices {
    std::unique_ptr<NativeWindowSystem> windows;  // null without a display
    std::unique_ptr<LaunchingClientSystem> clients;
    // The display the clients show on, as messages name it: the X display's name; on Windows
    // the session's desktop.
    std::string display;
    // Watches the display: `onLost` runs once, on a thread of the watch's, when it goes away;
    // the watch ends with the returned holder. Null where it cannot be watched or never goes
    // (the desktop of a Windows session).
    std::function<std::shared_ptr<void>(std::function<void()> onLost)> watchDisplay;
    AutomationBootstrap bootstrap;
    AutomationFactory engines;  // unchecked engine instances
    AutomationFactory checked;  // the same, each checked for its version

    // Opens the display (empty: $DISPLAY). Without one, instances capture nothing and
    // client windows are never found; `error` says why.
    static AppServices Open(const std::string& display, std::string& error);

    // Our engine over `windows` as the instances' factory, unchecked and checked; each
    // platform's Open ends with it.
    void makeEngines();
};

// Prepares a fresh runtime the way the console does at start: the probe instance is
// checked again, and the desktop instance points at the program's folder and dictionary.
void PrepareRuntime(Runtime& rt, AppServices& services);

// The folder of the running executable.
std::string ProgramDirectory();

// The data folder (pictures, "zk.txt"): the program's own folder, or the folder above it when
// the program sits in a folder of its own beside a build's data (bin/win32 of the Windows
// cross build, as the Win32 stand-in finds its data too).
std::string DataDirectory();

}  // namespace orlo
