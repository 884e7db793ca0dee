#pragma once
// Worker threads. Every thread the runtime starts runs with a ThreadContext (clock, stop
// token, random generator) and is owned by the ThreadHost until it ends; command lists
// (StoppableThreads, SideThreads) hold shared handles through which a thread is asked to
// stop and awaited.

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
#include <thread>
#include <vector>

namespace orlo {

class WorkerHandle {
public:
    explicit WorkerHandle(int row) : row_(row) {}

    int row() const { return row_; }
    void requestStop() { source_.request_stop(); }
    bool stopRequested() const { return source_.stop_requested(); }
    bool finished() const;
    // Waits until the thread has ended; false on time-out.
    bool waitFinished(std::chrono::milliseconds timeout) const;

private:
    friend class ThreadHost;
    void markFinished();

    int row_;
    std::stop_source source_;
    mutable std::mutex mutex_;
    mutable std::condition_variable done_;
    bool finished_ = false;
};

using WorkerRef = std::shared_ptr<WorkerHandle>;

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

    explicit ThreadHost(Clock& clock);
    ~ThreadHost();  // asks every thread still running to stop, then joins it
    ThreadHost(const ThreadHost&) = delete;
    ThreadHost& operator=(const ThreadHost&) = delete;

    // Starts a thread that calls entry(row). `onCreated` sees the handle before the thread
    // runs (so a command can list it first). A WorkerCancelled thrown inside ends the
    // thread quietly; any other escaping exception is logged.
    WorkerRef start(int row, Entry entry, const std::function<void(const WorkerRef&)>& onCreated = {});

    // Seeds the generators of threads started from now on (tests make runs repeatable).
    void setSeed(std::int64_t seed) { seed_ = seed; }

    void stopAll();
    // Waits until every thread started so far has ended; false on time-out.
    bool waitAll(std::chrono::milliseconds timeout);
    std::size_t runningCount() const;

private:
    void reapFinished();

    Clock& clock_;
    std::atomic<std::int64_t> seed_{0};
    std::atomic<std::int64_t> started_{0};
    mutable std::mutex mutex_;
    std::list<std::pair<std::jthread, WorkerRef>> threads_;
};

}  // namespace orlo
