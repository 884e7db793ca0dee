#pragma once
// Window services on Windows: the top-level windows of the session in z-order (EnumWindows),
// the process that made each (GetWindowThreadProcessId), titles in UTF-8 (UTF-16 on the
// system side), class names, whether a window is shown or minimized, and lookup by class and
// title. The Windows counterpart of the X11 services in windows.h, for the Win32 window system.

#include "orlo/automation/automation_object.h"
#include "orlo/platform/process.h"

#include <string>
#include <string_view>
#include <vector>

namespace orlo::win32 {

// Top-level windows, topmost first (shown or not).
std::vector<WindowHandle> ListTopLevelWindows();

// The process that created the window; 0 when the window does not exist.
ProcessId WindowPid(WindowHandle window);

// The title in UTF-8; "" when none or the window does not exist.
std::string WindowTitle(WindowHandle window);
// False when the window does not exist.
bool SetWindowTitle(WindowHandle window, std::string_view utf8);

// The window class name (e.g. "Notepad"); "" when the window does not exist.
std::string WindowClass(WindowHandle window);

bool WindowExists(WindowHandle window);
bool WindowVisible(WindowHandle window);    // shown (minimized windows are shown)
bool WindowMinimized(WindowHandle window);  // iconic

// The first shown (visible or minimized) top-level window of the process without an owner,
// topmost first: the main window, as the login binds it; 0 when it shows none. A window titled
// `passOver` (when not empty) is not taken: the login passes over the client's launcher.
WindowHandle FindWindowOfProcess(ProcessId pid, std::string_view passOver = {});

// The first top-level window, topmost first, whose class equals `className` and whose title
// equals `title`; an empty argument matches any. 0 when none.
WindowHandle FindWindow(std::string_view className, std::string_view title);

// Whether the process runs in the session this program runs in (its desktop, its windows);
// false when there is no such process.
bool InCurrentSession(ProcessId pid);

}  // namespace orlo::win32
