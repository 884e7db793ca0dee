#pragma once
// The X11 surfaces and the connection they share (internal to the platform layer).

// Orlo's headers come before Xlib's: Xlib defines KeyPress and friends as macros.
#include "orlo/platform/x11_window_system.h"

#include "image_grabber.h"
#include "keyboard_mapper.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace orlo::x11 {

// What a connection knows of the changes to one bound window: a Damage object reporting
// drawing into the window's pixels, and structure events (resized, unmapped, destroyed).
// Every such event counts one more generation.
struct WindowWatch {
    unsigned long damage = 0;  // the Damage object (one per window and connection)
    int users = 0;             // surfaces of the connection bound to the window
    std::atomic<std::uint64_t> generation{1};
    unsigned long lastEventSerial = 0;  // request serial of the latest change event; connection lock
    // Wakes the surfaces waiting for this window to change (waited on with the channel's
    // waitMutex): a change of one window wakes no waiter of the connection's other windows.
    std::condition_variable_any changed;
};

// One X connection with what its surfaces share: the capture segment, the extensions found on
// the server, the process-wide keyboard mapper of that server, and the change tracking of the
// bound windows.
struct Channel {
    std::shared_ptr<X11Connection> connection;
    std::unique_ptr<ImageGrabber> grabber;  // used with connection->mutex() held
    bool composite = false;
    bool xtest = false;
    int damageEvent = -1;  // event base of the Damage extension; −1 when the server has none
    std::shared_ptr<KeyboardMapper> keyboard;

    static std::shared_ptr<Channel> Open(const std::string& display, bool useSharedMemory,
                                         std::shared_ptr<KeyboardMapper> keyboard);
    ~Channel();

    // Change tracking of `window`, shared by the connection's surfaces bound to it; null when
    // the server cannot report damage. Call with the connection's lock held.
    std::shared_ptr<WindowWatch> watch(unsigned long window);
    void unwatch(unsigned long window);

    // Waiting for a change: the event handler bumps a watch and notifies its waiters under
    // waitMutex; a lost connection notifies the waiters of every watch.
    std::mutex waitMutex;

private:
    void onEvent(XEvent& event);
    void readEvents();

    std::unordered_map<unsigned long, std::shared_ptr<WindowWatch>> watches_;  // connection lock
    // Reads the events nobody else reads (while no surface makes a request) as they come.
    std::thread reader_;
    int wakeFd_ = -1;  // ends the reader
};

// A surface bound to `window`, or null when the window does not exist.
std::unique_ptr<X11Surface> BindWindowSurface(std::shared_ptr<Channel> channel, Window window);
std::unique_ptr<X11Surface> DesktopSurface(std::shared_ptr<Channel> channel);

}  // namespace orlo::x11
