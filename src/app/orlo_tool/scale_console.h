#pragma once
// The console beside `orlo-tool scale`: the operator's main window over the run's runtime, live
// in the same process, and how late its GUI thread handles what reaches it while the rows poll.

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace orlo {
class Runtime;
}

namespace orlo::tool {

struct GuiLatency {
    // From a post by another thread (every 10 ms) to its handling on the GUI thread: what a
    // status change, a message or an input event waits before the console sees it.
    std::vector<double> postedMs;
    // How late a 10 ms precise timer of the GUI thread fires: the table's repaints are paced by
    // such timers.
    std::vector<double> timerLateMs;
    int tableRefreshes = 0;  // the account table model's refreshes from the runtime's table
    int tablePaints = 0;     // paint events of the table view
};

class ScaleConsole {
public:
    // Makes the Qt application (Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise)
    // and the main window over `rt`, shown, with `startupDir` as its start-up directory: the
    // window reads and writes its settings files there, never in the current directory.
    ScaleConsole(Runtime& rt, const std::filesystem::path& startupDir);
    // The window goes (saving into `startupDir`), then the application.
    ~ScaleConsole();
    ScaleConsole(const ScaleConsole&) = delete;
    ScaleConsole& operator=(const ScaleConsole&) = delete;

    // Runs the GUI thread's event loop, measuring its latency, until `done()` (asked every
    // 50 ms) returns true.
    GuiLatency runUntil(const std::function<bool()>& done);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace orlo::tool
