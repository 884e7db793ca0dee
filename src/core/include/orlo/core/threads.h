#pragma once
// Worker threads. Every thread the runtime starts runs with a ThreadContext (clock, stop
// token, random generator, the command it works for) and is owned by the ThreadHost until
// it ends. The host knows every live thread, whatever list a command keeps it in, so the stop
// command can end all of them; command lists (StoppableThreads, SideThreads) hold shared
// handles that the tasks themselves read.

#include "orlo/core/clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orlo {

// What a thread of the runtime is, for the stop commands and the console's buttons.
enum class ThreadRole {
    Worker,   // a task worker or one of its helper threads, working for one row
    Command,  // a command that starts workers (the login, a task's start loop): "停止" ends it
    Control,  // the stop commands and other short commands: nothing ends them from outside
};

// How a thread ended: its entry returned, it was stopped (WorkerCancelled), or an error
// escaped it.
enum class ThreadEnd { Normal, Stopped, Failed };

// Who a new thread is: its row (0 for commands), its role, and the command it works for
// (empty: the command of the thread that starts it).
struct ThreadInfo {
    int row = 0;
    ThreadRole role = ThreadRole::Worker;
    std::string command;
};

class WorkerHandle {
public:
    explicit WorkerHandle(int row, ThreadRole role = ThreadRole::Worker, std::string command = {})
        : row_(row), role_(role), command_(std::move(command)) {}

    int row() const { return row_; }
    ThreadRole role() const { return role_; }
    const std::string& command() const { return command_; }
    void requestStop() { source_.request_stop(); }
    bool stopRequested() const { return source_.stop_requested(); }
    bool finished() const;
    // Waits until the thread has ended; false on time-out.
    bool waitFinished(std::chrono::milliseconds timeout) const;

private:
    friend class ThreadHost;
    void markFinished();

    int row_;
    ThreadRole role_;
    std::string command_;
    std::stop_source source_;
    mutable std::mutex mutex_;
    mutable std::condition_variable done_;
    bool finished_ = false;
};

using WorkerRef = std::shared_ptr<WorkerHandle>;

// Waits until every one of `workers` has ended, all within one time limit; false when some
// had not ended by then.
bool WaitAllFinished(const std::vector<WorkerRef>& workers, std::chrono::milliseconds limit);

// A command's list of thread handles; appends from several threads are serialised.
class ThreadList {
public:
    void clear();
    void append(WorkerRef worker);
    std::size_t size() const;
    WorkerRef at(std::size_t index) const;  // null past the end
    std::vector<WorkerRef> snapshot() const;

private:
    mutable std::mutex mutex_;
    std::vector<WorkerRef> items_;
};

class ThreadHost {
public:
    using Entry = std::function<void(int row)>;
    using Select = std::function<bool(const WorkerHandle&)>;
    using Listener = std::function<void()>;
    using StartObserver = std::function<void(const WorkerHandle&)>;
    using EndObserver = std::function<void(const WorkerHandle&, ThreadEnd, std::string_view reason)>;

    explicit ThreadHost(Clock& clock);
    ~ThreadHost();  // asks every thread still running to stop, then joins it
    ThreadHost(const ThreadHost&) = delete;
    ThreadHost& operator=(const ThreadHost&) = delete;

    // Starts a thread that calls entry(row). `onCreated` sees the handle before the thread
    // runs (so a command can list it first). A WorkerCancelled thrown inside ends the
    // thread quietly; any other escaping exception is logged. A thread whose stop has been
    // requested starts nothing more: the call throws WorkerCancelled instead.
    WorkerRef start(ThreadInfo info, Entry entry, const std::function<void(const WorkerRef&)>& onCreated = {});
    WorkerRef start(int row, Entry entry, const std::function<void(const WorkerRef&)>& onCreated = {}) {
        return start(ThreadInfo{row, ThreadRole::Worker, {}}, std::move(entry), onCreated);
    }

    // Seeds the generators of threads started from now on (tests make runs repeatable).
    void setSeed(std::int64_t seed) { seed_ = seed; }

    void stopAll();
    // Asks every live thread that `select` picks to stop, all at once, and returns them. No
    // picked thread starts another one afterwards (see start()), so nothing a picked thread
    // would have started escapes the request.
    std::vector<WorkerRef> requestStopWhere(const Select& select);
    // The threads that have not ended yet, in start order.
    std::vector<WorkerRef> live() const;
    // Waits until every thread started so far has ended; false on time-out.
    bool waitAll(std::chrono::milliseconds timeout);
    std::size_t runningCount() const;
    // How many threads were ever started, ended ones included.
    std::int64_t startedCount() const { return started_.load(); }

    // Set once, before the first thread starts: `started` sees each thread before it runs,
    // `ended` sees how it ended, on that thread, before it counts as finished (so whoever
    // waits for it sees what `ended` did).
    void observe(StartObserver started, EndObserver ended);

    // Listeners run whenever a thread starts or ends, on that thread, without the host's
    // lock held; they must not block.
    int subscribe(Listener listener);
    void unsubscribe(int id);

private:
    void reapFinished(std::list<std::pair<std::jthread, WorkerRef>>& ended);
    void notify();

    Clock& clock_;
    StartObserver startObserver_;
    EndObserver endObserver_;
    std::atomic<std::int64_t> seed_{0};
    std::atomic<std::int64_t> started_{0};
    mutable std::mutex mutex_;
    std::list<std::pair<std::jthread, WorkerRef>> threads_;

    std::mutex listenersMutex_;
    std::vector<std::pair<int, std::shared_ptr<Listener>>> listeners_;
    int nextListenerId_ = 1;
};

}  // namespace orlo
