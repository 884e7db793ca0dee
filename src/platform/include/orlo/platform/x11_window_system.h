#pragma once
// The engine's window system on X11.
//
// A bound surface reads its window's own pixels, even where other windows cover it or it
// reaches past the screen edge: the window is redirected off-screen (Composite, automatic
// mode) when it is bound, and each capture reads the window's pixmap, through shared memory
// (MIT-SHM) when the server can attach a segment, else with a plain GetImage request. Its input
// is synthetic (XSendEvent to the window, in window coordinates): the operator's pointer and
// focus stay where they are. The desktop surface reads the whole screen and drives the real
// pointer and keyboard (XTest).
//
// Connections: surfaces share a small set of X connections (`maxConnections`), so 200 bound
// rows do not use up the server's client limit (256 by default) next to 200 game clients.
// Each connection carries its surfaces' redirections and one shared-memory segment; its lock
// serialises their requests. Different surfaces can be used from different threads at once.

#include "orlo/automation/surface.h"
#include "orlo/platform/x11_connection.h"

#include <memory>
#include <string>

namespace orlo {

struct X11WindowSystemOptions {
    std::string display;          // empty: $DISPLAY
    bool useSharedMemory = true;  // false: always read with plain GetImage requests
    int maxConnections = 8;       // X connections shared by the surfaces
};

class X11Surface : public Surface {
public:
    virtual WindowHandle window() const = 0;  // 0 for the desktop
    // Whether captures go through shared memory (false after attaching it failed).
    virtual bool usesSharedMemory() const = 0;
};

class X11WindowSystem : public WindowSystem {
public:
    // Null when the X server cannot be reached.
    static std::unique_ptr<X11WindowSystem> Open(const X11WindowSystemOptions& options);
    static std::unique_ptr<X11WindowSystem> Open() { return Open(X11WindowSystemOptions{}); }
    ~X11WindowSystem() override;

    std::unique_ptr<Surface> bindWindow(WindowHandle window) override { return bind(window); }
    std::unique_ptr<Surface> desktop() override { return openDesktop(); }
    WindowHandle findWindow(std::string_view className, std::string_view title) override;

    std::unique_ptr<X11Surface> bind(WindowHandle window);
    std::unique_ptr<X11Surface> openDesktop();

    // The system's own connection, for the window services of windows.h.
    X11Connection& connection();

    // Connections opened for surfaces so far (diagnostics, tests).
    int surfaceConnections() const;

    struct Impl;

private:
    explicit X11WindowSystem(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace orlo
