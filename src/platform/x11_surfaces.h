#pragma once
// The X11 surfaces and the connection they share (internal to the platform layer).

// Orlo's headers come before Xlib's: Xlib defines KeyPress and friends as macros.
#include "orlo/platform/x11_window_system.h"

#include "image_grabber.h"
#include "keyboard_mapper.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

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

    // Where the window was drawn, look by look (connection lock). Each look (a capture, or a
    // question about the changes) clears the window's damage into `pending`, a region on the
    // server, and is numbered by `looks`; `pending` is read back only when a surface asks what
    // changed, into one entry of `areas` for the looks since the last read.
    unsigned long cleared = 0;  // XFixes region: the damage taken by the latest clear
    unsigned long pending = 0;  // XFixes region: the damage of the looks not read back yet
    std::uint64_t looks = 0;
    std::uint64_t readUpTo = 0;  // `pending` holds the damage of the looks after this one
    // The first look that a resize, a map or an unmap may have come before: what changed
    // since an earlier look is not known.
    std::uint64_t structureLook = 0;
    struct Areas {
        std::uint64_t after = 0, upTo = 0;  // drawn after look `after`, up to look `upTo`
        std::vector<PixelRect> rects;
    };
    std::deque<Areas> areas;  // the latest first; at most kKeptAreas
    static constexpr std::size_t kKeptAreas = 32;
    // Looks that nobody asked about let `pending` grow on the server: after kMostUnread of
    // them it is dropped, and what changed before the latest of them is no longer known.
    static constexpr std::uint64_t kMostUnread = 64;
    std::uint64_t forgottenUpTo = 0;
    // A look: clears the damage so far (its pixels are read after this) and returns its number.
    std::uint64_t look(Display* d);
    // What was drawn since look `stamp`, up to the latest look; false when unknown.
    bool changedSince(Display* d, std::uint64_t stamp, std::vector<PixelRect>& out);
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
    bool regions = false;  // XFixes regions: where a window was drawn can be read back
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
