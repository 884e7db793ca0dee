#pragma once
// One connection to the X server, safe to share between threads through its mutex.
//
// Xlib's default error handler ends the process on any protocol error (a window that vanished,
// BadMatch on an unmapped window, BadAccess when shared memory cannot be attached), and its
// default I/O error handler ends it when the server goes away. Opening the first connection
// replaces both, once for the whole process: protocol errors are recorded on the connection
// they belong to and read through an X11ErrorTrap; a lost server marks the connection lost and
// every later call on it fails instead of ending the program.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

struct _XDisplay;
union _XEvent;

namespace orlo {

class X11Connection {
public:
    // Connects to `displayName` (empty: $DISPLAY); null when no server answers.
    static std::shared_ptr<X11Connection> Open(const std::string& displayName = {});

    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    _XDisplay* display() const { return display_; }
    std::uint32_t root() const { return root_; }
    int screen() const { return screen_; }
    const std::string& name() const { return name_; }  // the display string, e.g. ":1"

    // Every use of display() holds this lock (Xlib objects are not shared across threads
    // without it).
    std::mutex& mutex() const { return mutex_; }

    // False once the server connection broke; calls then fail quietly.
    bool alive() const { return !lost_.load(); }

    // Looks at the connection now without sending anything: reads what the server sent and
    // notices a server that closed the connection. False once it is lost. Takes the lock.
    bool checkAlive();

    // An X server timestamp for synthetic input: the server's time at the first call plus the
    // time elapsed since. Call with the lock held.
    std::uint32_t serverTime();

    // Reads pending events (keyboard mapping changes reach every client unasked) so they do
    // not pile up. Call with the lock held.
    void drainEvents();

    // Sees every event drainEvents reads (called with the lock held). The surfaces use it to
    // learn of changes to their windows. Set before the connection is shared.
    void setEventHandler(std::function<void(_XEvent&)> handler) { eventHandler_ = std::move(handler); }

private:
    X11Connection() = default;
    friend class X11ErrorTrap;
    friend struct X11ErrorHandlers;

    _XDisplay* display_ = nullptr;
    std::uint32_t root_ = 0;
    int screen_ = 0;
    std::string name_;
    mutable std::mutex mutex_;
    std::atomic<bool> lost_{false};
    std::function<void(_XEvent&)> eventHandler_;

    // Error trapping: errors whose request serial is at or after trapStart_ are recorded.
    std::atomic<unsigned long> trapStart_{~0ul};
    std::atomic<int> trapError_{0};

    std::uint32_t timeWindow_ = 0;
    bool timeKnown_ = false;
    std::uint32_t timeBase_ = 0;
    std::chrono::steady_clock::time_point timeBaseAt_;
};

// Whether two display names ($DISPLAY values) name the same X server: ":5", ":5.0",
// "unix:5" and "/tmp/.X11-unix/X5" are the same local display; ":5" and ":50" are not; names
// with another host are compared by host and number. The screen part is ignored.
bool SameDisplay(std::string_view a, std::string_view b);

// Catches the protocol errors of the requests made on a connection while it lives. Create it
// with the connection's lock held. Traps nest: an inner trap's errors are not reported to the
// outer one.
//
//     std::lock_guard lock(conn.mutex());
//     X11ErrorTrap trap(conn);
//     XGetWindowAttributes(...);
//     if (trap.sync() != 0) ...   // X error code, 0 = none
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(X11Connection& connection);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Waits until the server has handled every request made so far; the first error since the
    // trap began (0 = none), or -1 when the connection is lost.
    int sync();
    // The first error seen so far without a round trip (after calls that wait for a reply).
    int check() const;

private:
    X11Connection& connection_;
    unsigned long outerStart_;
    int outerError_;
};

}  // namespace orlo
