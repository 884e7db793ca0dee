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

WorkerRef ThreadHost::start(int row, Entry entry, const std::function<void(const WorkerRef&)>& onCreated) {
    auto handle = std::make_shared<WorkerHandle>(row);
    if (onCreated) onCreated(handle);
    const std::int64_t counter = seed_ + 7919 * started_++;
    clock_.threadStarting();
    std::jthread thread([this, handle, row, counter, entry = std::move(entry)] {
        ThreadContext context{&clock_, handle->source_.get_token(), Rng(counter)};
        {
            ThreadContextScope scope(context);
            try {
                entry(row);
            } catch (const WorkerCancelled&) {
                // Stopped: the task ends where it stood, writing nothing more.
            } catch (const std::exception& e) {
                Log(LogLevel::Error, "worker for row " + std::to_string(row) + " failed: " + e.what());
            } catch (...) {
                Log(LogLevel::Error, "worker for row " + std::to_string(row) + " failed");
            }
        }
        handle->markFinished();
        clock_.threadFinished();
    });
    std::lock_guard lock(mutex_);
    reapFinished();
    threads_.emplace_back(std::move(thread), handle);
    return handle;
}

void ThreadHost::stopAll() {
    std::lock_guard lock(mutex_);
    for (auto& [thread, handle] : threads_) handle->requestStop();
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

void ThreadHost::reapFinished() {
    // Joining a finished thread returns at once; the list stays as long as the running set.
    threads_.remove_if([](auto& entry) { return entry.second->finished(); });
}

}  // namespace orlo
