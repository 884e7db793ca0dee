#pragma once
// Private helpers of the X11 side of the platform layer (Xlib types in scope).

#include "orlo/platform/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>
#include <string>
#include <vector>

namespace orlo::x11 {

inline Display* Dpy(const X11Connection& c) { return c.display(); }

// Interned atom (cached per display by Xlib itself).
inline Atom Intern(Display* d, const char* name) { return XInternAtom(d, name, False); }

// A window property of `type` and 8/32-bit format as raw bytes or longs; nothing when absent.
std::optional<std::vector<unsigned char>> GetProperty8(Display* d, Window w, Atom property, Atom type);
std::optional<std::vector<unsigned long>> GetProperty32(Display* d, Window w, Atom property, Atom type);

// The X server a display name names: ":1" and ":1.0" are the same server (the screen part is
// left out), the key per-server state is kept under.
inline std::string ServerName(const std::string& display) {
    const auto colon = display.rfind(':');
    const auto dot = display.find('.', colon == std::string::npos ? 0 : colon);
    return dot == std::string::npos ? display : display.substr(0, dot);
}

// The client window inside a window manager's frame (the one carrying WM_STATE, searched
// breadth first); the window itself when there is none.
Window ClientWindow(Display* d, Window top);

}  // namespace orlo::x11
