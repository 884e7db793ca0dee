#pragma once
// The process-wide state every command and worker shares. One Runtime lives for the
// program's run (tests make their own); row i uses entry i − 1 of every per-row table.

#include "orlo/automation/automation_object.h"
#include "orlo/core/account_table.h"
#include "orlo/core/automation_pool.h"
#include "orlo/core/clock.h"
#include "orlo/core/options.h"
#include "orlo/core/row_outcomes.h"
#include "orlo/core/run_states.h"
#include "orlo/core/sync_list.h"
#include "orlo/core/threads.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace orlo {

// A command that starts workers, as the console's buttons know it.
struct CommandInfo {
    std::string_view name;  // the button's caption, e.g. "开始执行"
    // The command counts as running while any thread it started lives (the login, whose
    // workers belong to it), not only while its own start runs.
    bool holdsWorkers = false;
    // The command rebuilds the table and the bindings (the login): refused while any worker runs.
    bool needsIdleRows = false;
};

using MessageSink = std::function<void(std::string_view)>;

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
    // How each row's work stands (running, done, failed and why, stopped), kept from its
    // threads' starts and ends, the commands' marks and the stop commands.
    RowOutcomes rowOutcomes;
    AutomationPool pool;
    SyncList<WindowHandle> gameWindows;
    SyncList<std::uint32_t> gameProcessIds;
    SyncList<std::string> accountLines;
    ThreadList stoppableThreads;
    ThreadList sideThreads;
    std::mutex stopLock;
    std::string startupDirectory;
    std::string programDirectory;  // the program's own folder: pictures and "zk.txt" live there
    // How long a stop waits, in all, for the threads it ends to unwind.
    std::chrono::milliseconds stopWaitLimit{10000};
    // The local date and time that tasks show in their status (tests set their own).
    std::function<LocalDateTime()> localTime = SystemLocalTime;
    // Shows a modal message box for a worker and returns once the operator has closed it.
    // The console shows a real box (its window stays live meanwhile); tests answer it
    // themselves. Unset, the text goes to the log and the call returns at once.
    std::function<void(std::string_view caption, std::string_view text)> messageBox;

    // Starts a worker for `row` running entry(runtime, row); with `list`, the handle is
    // appended there before the worker runs. The worker belongs to the calling thread's
    // command. A thread whose stop was requested cannot start one (WorkerCancelled).
    WorkerRef startWorker(std::function<void(Runtime&, int)> entry, int row, ThreadList* list = nullptr);

    // Runs a short command off the GUI thread; the returned handle ends when the command's
    // own part is done. Nothing ends it from outside.
    WorkerRef runCommand(std::function<void(Runtime&)> command);

    // Starts a command that starts workers, on a command thread the stop command ends. Refused,
    // with a message for the operator and a null result, while the same command runs or
    // while another such command is still starting.
    WorkerRef startCommand(const CommandInfo& info, std::function<void(Runtime&)> command);
    // Why startCommand would refuse the command now (the text it would tell); empty when it
    // would start it.
    std::string startRefusal(const CommandInfo& info) const;
    bool commandRunning(std::string_view name) const;
    // The name of a command that runs (see commandRunning), or empty when none does.
    std::string runningCommand() const;
    // True while a worker or helper thread of `row` lives.
    bool rowBusy(int row) const;

    // A message for the operator (the console shows it; without one, the log).
    void tell(std::string_view text) const;
    void setMessageSink(MessageSink sink);

    ThreadHost& threads() { return threads_; }

private:
    bool runningLocked(std::string_view name) const;
    std::string refusalLocked(const CommandInfo& info) const;  // with commandMutex_ held

    mutable std::recursive_mutex commandMutex_;  // listeners may ask while a start notifies
    std::map<std::string, bool, std::less<>> holdsWorkers_;
    mutable std::mutex messageMutex_;
    MessageSink messageSink_;
    ThreadHost threads_;  // last member: threads are joined before the state they use goes
};

}  // namespace orlo
