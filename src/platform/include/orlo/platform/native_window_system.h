#pragma once
// The window system of the system this build is for: X11 on Linux, Win32 on Windows. The
// programs open it through the one name, so nothing above platform/ asks which it is.

#if defined(_WIN32)
#include "orlo/platform/win32_window_system.h"
namespace orlo {
using NativeWindowSystem = Win32WindowSystem;
}  // namespace orlo
#else
#include "orlo/platform/x11_window_system.h"
namespace orlo {
using NativeWindowSystem = X11WindowSystem;
}  // namespace orlo
#endif
