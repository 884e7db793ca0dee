#pragma once
// The X11 surfaces and the connection they share (internal to the platform layer).

// Orlo's headers come before Xlib's: Xlib defines KeyPress and friends as macros.
#include "orlo/platform/x11_window_system.h"

#include "image_grabber.h"
#include "keyboard_mapper.h"

#include <memory>

namespace orlo::x11 {

// One X connection with what its surfaces share: the capture segment, the extensions found on
// the server and the process-wide keyboard mapper of that server.
struct Channel {
    std::shared_ptr<X11Connection> connection;
    std::unique_ptr<ImageGrabber> grabber;  // used with connection->mutex() held
    bool composite = false;
    bool xtest = false;
    std::shared_ptr<KeyboardMapper> keyboard;

    static std::shared_ptr<Channel> Open(const std::string& display, bool useSharedMemory,
                                         std::shared_ptr<KeyboardMapper> keyboard);
    ~Channel();
};

// A surface bound to `window`, or null when the window does not exist.
std::unique_ptr<X11Surface> BindWindowSurface(std::shared_ptr<Channel> channel, Window window);
std::unique_ptr<X11Surface> DesktopSurface(std::shared_ptr<Channel> channel);

}  // namespace orlo::x11
