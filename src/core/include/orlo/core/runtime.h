#pragma once
// The process-wide state every command and worker shares. One Runtime lives for the
// program's run (tests make their own); row i uses entry i − 1 of every per-row table.

#include "orlo/automation/automation_object.h"
#include "orlo/core/account_table.h"
#include "orlo/core/automation_pool.h"
#include "orlo/core/clock.h"
#include "orlo/core/options.h"
#include "orlo/core/run_states.h"
#include "orlo/core/sync_list.h"
#include "orlo/core/threads.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace orlo {

class Runtime {
public:
    Runtime(Clock& clock, OptionSource& options, const AutomationFactory& factory = NullAutomationFactory());
    ~Runtime();  // stops every thread it started and waits for them
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    Clock& clock;
    OptionSource& options;

    AccountTable table;
    RunStates runStates;
    AutomationPool pool;
    SyncList<WindowHandle> gameWindows;
    SyncList<std::uint32_t> gameProcessIds;
    SyncList<std::string> accountLines;
    ThreadList stoppableThreads;
    ThreadList sideThreads;
    std::mutex stopLock;
    std::string startupDirectory;
    std::string programDirectory;  // the program's own folder: pictures and "zk.txt" live there

    // Starts a worker for `row` running entry(runtime, row); with `list`, the handle is
    // appended there before the worker runs.
    WorkerRef startWorker(std::function<void(Runtime&, int)> entry, int row, ThreadList* list = nullptr);

    // Runs a command off the GUI thread; the returned handle ends when the command's own
    // part is done (its workers go on).
    WorkerRef runCommand(std::function<void(Runtime&)> command);

    ThreadHost& threads() { return threads_; }

private:
    ThreadHost threads_;  // last member: threads are joined before the state they use goes
};

}  // namespace orlo
