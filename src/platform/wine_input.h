#pragma once
// Input to the windows of Windows programs running under Wine.
//
// Wine differs from a plain X client in three ways that matter to synthetic input:
// - it takes keys only for the window it treats as active; keys sent to another window of
//   the same prefix are lost. A WM_TAKE_FOCUS message makes a window active inside Wine; sent
//   with the oldest possible time, the X focus change Wine asks for in return is refused by
//   the server, so the desktop's focus and stacking stay as they are;
// - it ignores the Shift bit of a synthetic key event and uses its own key state: Shift is sent
//   as real press and release events;
// - it decodes a key's character when the program translates the key message, later than the
//   event arrives, with the keyboard mapping of that moment; and it gives a virtual key only to
//   keycodes it saw mapped when it last read the mapping (in keycode order, until its spare
//   virtual keys run out). So a borrowed keycode stays mapped until the program has read and
//   translated the key, only the lowest spare keycodes are borrowed for Wine, and the first
//   borrowed text is preceded by a harmless key (a Shift release) that makes Wine's Xlib
//   follow mapping changes.
// Wine answers _NET_WM_PING when the thread that owns the window looks at its X events: at
// once when it is idle, and otherwise only once it has taken every queued message and waits
// again. Two round trips in a row therefore prove that the program has read and handled the
// input sent before them.
// Activating one window of a prefix drops the keys another window of it has queued but not
// yet taken, and a click activates too: every input to a prefix's windows takes that prefix's
// turn, held until the program has handled what it was sent. Different prefixes and native clients never wait for
// one another.

#include "x11_internal.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace orlo::x11 {

class WineInput {
public:
    // Spare keycodes a text to a Wine window may borrow at once (the lowest ones).
    static constexpr std::size_t kBorrowedKeycodes = 4;
    // How long a program may take to answer one round trip before the input counts as failed.
    static constexpr std::chrono::milliseconds kRoundTripLimit{3000};

    // The input of the prefix whose program shows `window`; null when the window's process
    // (its _NET_WM_PID) does not run under Wine. Call with `connection`'s lock held.
    static std::shared_ptr<WineInput> ForWindow(X11Connection& connection, Window window);

    ~WineInput();
    WineInput(const WineInput&) = delete;
    WineInput& operator=(const WineInput&) = delete;

    // One input at a time to the windows of this prefix.
    std::unique_lock<std::mutex> turn() { return std::unique_lock(turn_); }

    // Makes `window` the window Wine sends keys to, without taking the X focus. Sent on
    // `connection` (the one the keys follow on), with its lock held.
    static void Activate(X11Connection& connection, Window window);

    // Waits until the program behind `window` has read every event sent to it before (the
    // caller has synced the connection it sent them on), `times` round trips in a row; false
    // when it does not answer within kRoundTripLimit each, or the display is gone.
    bool roundTrips(Window window, int times);

    const std::string& prefix() const { return prefix_; }

private:
    WineInput(std::shared_ptr<X11Connection> connection, std::string prefix);
    bool roundTrip(Window window);

    std::shared_ptr<X11Connection> connection_;  // its own: it listens on the root for answers
    std::string prefix_;
    std::mutex turn_;
    long nextStamp_ = 1;
};

}  // namespace orlo::x11
