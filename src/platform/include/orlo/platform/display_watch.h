#pragma once
// Notices at once when an X display goes away (its server ended or the connection broke).
//
// The watch keeps a connection of its own and a thread that waits on that connection's
// socket without polling: when the server closes it, the thread calls `onLost` once and
// ends. Nothing else is sent on the connection, so a watch costs the server one client slot.

#include "orlo/platform/x11_connection.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace orlo {

class DisplayWatch {
public:
    // Watches `display` (empty: $DISPLAY); null when it cannot be reached now. `onLost` runs
    // on the watch's own thread.
    static std::unique_ptr<DisplayWatch> Start(const std::string& display, std::function<void()> onLost);

    ~DisplayWatch();  // stops watching; waits for an `onLost` that is running
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;

    bool lost() const { return lost_.load(); }
    const std::string& display() const { return connection_->name(); }

private:
    DisplayWatch(std::shared_ptr<X11Connection> connection, std::function<void()> onLost, int wakeRead,
                 int wakeWrite);
    void run();

    std::shared_ptr<X11Connection> connection_;
    std::function<void()> onLost_;
    int wakeRead_, wakeWrite_;  // a pipe that ends the wait when the watch goes
    std::atomic<bool> lost_{false};
    std::thread thread_;
};

}  // namespace orlo
