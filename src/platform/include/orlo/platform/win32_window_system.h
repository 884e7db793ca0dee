#pragma once
// The engine's window system on Windows.
//
// A bound surface reads its window's client area, even where other windows cover it, and its
// input is posted window messages in client coordinates (WM_MOUSEMOVE, the button messages,
// WM_KEYDOWN/WM_KEYUP with the lParam the keyboard would give, WM_CHAR for text): the
// operator's pointer, keyboard and focus stay where they are. The desktop surface reads the
// whole screen and drives the real pointer and keyboard (SendInput, screen coordinates).
//
// Capture of a bound window, into a DIB section of the surface's own, two ways:
// - WindowDc (the default): BitBlt from the window's DC. Where the system composites its
//   windows (Windows with its desktop window manager, Wine on a composited X server) that is
//   the window's own pixels, covered or not; where it does not, what the screen shows there.
//   It never waits for the client.
// - PrintWindow: the client draws itself into our DC (PW_CLIENTONLY | PW_RENDERFULLCONTENT),
//   for clients the compositor cannot read (drawn by the GPU). The call waits until the
//   client's thread has drawn; Wine hands the DC to another process's window as a handle that
//   means nothing there, so under Wine it draws nothing for another program's window.
// docs/windows.md has the two measured against each other.

#include "orlo/automation/surface.h"

#include <memory>
#include <string_view>

namespace orlo {

enum class Win32Capture { PrintWindow, WindowDc };

struct Win32WindowSystemOptions {
    Win32Capture capture = Win32Capture::WindowDc;
};

class Win32Surface : public Surface {
public:
    virtual WindowHandle window() const = 0;  // 0 for the desktop
};

class Win32WindowSystem : public WindowSystem {
public:
    static std::unique_ptr<Win32WindowSystem> Open(const Win32WindowSystemOptions& options);
    static std::unique_ptr<Win32WindowSystem> Open() { return Open(Win32WindowSystemOptions{}); }
    ~Win32WindowSystem() override;

    std::unique_ptr<Surface> bindWindow(WindowHandle window) override { return bind(window); }
    std::unique_ptr<Surface> desktop() override { return openDesktop(); }
    WindowHandle findWindow(std::string_view className, std::string_view title) override;

    std::unique_ptr<Win32Surface> bind(WindowHandle window);
    std::unique_ptr<Win32Surface> openDesktop();

private:
    explicit Win32WindowSystem(Win32WindowSystemOptions options) : options_(options) {}
    Win32WindowSystemOptions options_;
};

}  // namespace orlo
