#include "orlo/core/threads.h"

#include "orlo/base/log.h"
#include "orlo/core/thread_context.h"

#include <exception>
#include <string>

namespace orlo {

bool WorkerHandle::finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

bool WorkerHandle::waitFinished(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return done_.wait_for(lock, timeout, [this] { return finished_; });
}

void WorkerHandle::markFinished() {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    done_.notify_all();
}

bool WaitAllFinished(const std::vector<WorkerRef>& workers, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool all = true;
    for (const WorkerRef& worker : workers) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Past the deadline each remaining thread is only looked at, not waited for.
        if (!worker->waitFinished(std::max(left, std::chrono::milliseconds(0)))) all = false;
    }
    return all;
}

void ThreadList::clear() {
    std::lock_guard lock(mutex_);
    items_.clear();
}

void ThreadList::append(WorkerRef worker) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(worker));
}

std::size_t ThreadList::size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

WorkerRef ThreadList::at(std::size_t index) const {
    std::lock_guard lock(mutex_);
    return index < items_.size() ? items_[index] : nullptr;
}

std::vector<WorkerRef> ThreadList::snapshot() const {
    std::lock_guard lock(mutex_);
    return items_;
}

ThreadHost::ThreadHost(Clock& clock) : clock_(clock) {}

ThreadHost::~ThreadHost() {
    stopAll();
    std::list<std::pair<std::jthread, WorkerRef>> threads;
    {
        std::lock_guard lock(mutex_);
        threads.swap(threads_);
    }
    threads.clear();  // joins
}

WorkerRef ThreadHost::start(ThreadInfo info, Entry entry, const std::function<void(const WorkerRef&)>& onCreated) {
    const ThreadContext& caller = ThisThread();
    if (info.command.empty()) info.command = caller.command;
    const int row = info.row;
    auto handle = std::make_shared<WorkerHandle>(row, info.role, info.command);
    std::list<std::pair<std::jthread, WorkerRef>> ended;  // joined after the lock is released
    {
        // Checked under the lock that requestStopWhere() holds: a thread asked to stop
        // starts nothing more.
        std::lock_guard lock(mutex_);
        if (caller.stop.stop_requested()) throw WorkerCancelled{};
        if (onCreated) onCreated(handle);
        if (startObserver_) startObserver_(*handle);
        const std::int64_t counter = seed_ + 7919 * started_++;
        clock_.threadStarting();
        std::jthread thread([this, handle, row, counter, entry = std::move(entry)] {
            ThreadContext context{&clock_, handle->source_.get_token(), Rng(counter), handle->command()};
            {
                ThreadContextScope scope(context);
                ThreadEnd end = ThreadEnd::Normal;
                std::string reason;
                try {
                    entry(row);
                } catch (const WorkerCancelled&) {
                    // Stopped: the task ends where it stood, writing nothing more.
                    end = ThreadEnd::Stopped;
                } catch (const std::exception& e) {
                    Log(LogLevel::Error, "worker for row " + std::to_string(row) + " failed: " + e.what());
                    end = ThreadEnd::Failed;
                    reason = std::string("出错：") + e.what();
                } catch (...) {
                    Log(LogLevel::Error, "worker for row " + std::to_string(row) + " failed");
                    end = ThreadEnd::Failed;
                    reason = "出错";
                }
                // Still inside the thread's context: `ended` may write as the thread.
                if (endObserver_) endObserver_(*handle, end, reason);
            }
            handle->markFinished();
            notify();
            clock_.threadFinished();
        });
        reapFinished(ended);
        threads_.emplace_back(std::move(thread), handle);
    }
    notify();
    return handle;
}

void ThreadHost::observe(StartObserver started, EndObserver ended) {
    std::lock_guard lock(mutex_);
    startObserver_ = std::move(started);
    endObserver_ = std::move(ended);
}

void ThreadHost::stopAll() {
    std::lock_guard lock(mutex_);
    for (auto& [thread, handle] : threads_) handle->requestStop();
}

std::vector<WorkerRef> ThreadHost::requestStopWhere(const Select& select) {
    std::vector<WorkerRef> picked;
    std::lock_guard lock(mutex_);
    for (auto& [thread, handle] : threads_)
        if (!handle->finished() && select(*handle)) picked.push_back(handle);
    for (const WorkerRef& handle : picked) handle->requestStop();
    return picked;
}

std::vector<WorkerRef> ThreadHost::live() const {
    std::vector<WorkerRef> out;
    std::lock_guard lock(mutex_);
    for (auto& [thread, handle] : threads_)
        if (!handle->finished()) out.push_back(handle);
    return out;
}

bool ThreadHost::waitAll(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        WorkerRef pending;
        {
            std::lock_guard lock(mutex_);
            for (auto& [thread, handle] : threads_)
                if (!handle->finished()) {
                    pending = handle;
                    break;
                }
        }
        if (!pending) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !pending->waitFinished(left)) return false;
    }
}

std::size_t ThreadHost::runningCount() const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (auto& [thread, handle] : threads_) n += handle->finished() ? 0 : 1;
    return n;
}

int ThreadHost::subscribe(Listener listener) {
    std::lock_guard lock(listenersMutex_);
    const int id = nextListenerId_++;
    listeners_.emplace_back(id, std::make_shared<Listener>(std::move(listener)));
    return id;
}

void ThreadHost::unsubscribe(int id) {
    std::lock_guard lock(listenersMutex_);
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void ThreadHost::notify() {
    std::vector<std::shared_ptr<Listener>> listeners;
    {
        std::lock_guard lock(listenersMutex_);
        for (const auto& entry : listeners_) listeners.push_back(entry.second);
    }
    for (const auto& listener : listeners) (*listener)();
}

void ThreadHost::reapFinished(std::list<std::pair<std::jthread, WorkerRef>>& ended) {
    // The list stays as long as the running set. An ended thread may still be finishing its
    // last steps (listeners), so the caller joins it without the host's lock held.
    for (auto it = threads_.begin(); it != threads_.end();) {
        auto next = std::next(it);
        if (it->second->finished()) ended.splice(ended.end(), threads_, it);
        it = next;
    }
}

}  // namespace orlo
