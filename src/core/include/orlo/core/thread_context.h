#pragma once
// What a thread started by the runtime knows about itself: the clock it waits on, its
// stop token and its random generator. Every wait and every automation call is a
// cancellation point: once the thread's stop is requested it throws WorkerCancelled,
// which unwinds the task and is caught only by the thread's entry.

#include "orlo/core/clock.h"
#include "orlo/core/random.h"

#include <stop_token>
#include <string>

namespace orlo {

// Deliberately not a std::exception, so task code that catches std::exception does not
// swallow a cancellation.
struct WorkerCancelled {};

struct ThreadContext {
    Clock* clock = &SystemClock::instance();
    std::stop_token stop;
    Rng rng;
    std::string command;  // the command this thread works for (empty: none)
};

// The calling thread's context; threads the runtime did not start get a default one
// (system clock, never stopped).
ThreadContext& ThisThread();

// Installs `context` as the calling thread's context for the scope's lifetime.
class ThreadContextScope {
public:
    explicit ThreadContextScope(ThreadContext& context);
    ~ThreadContextScope();
    ThreadContextScope(const ThreadContextScope&) = delete;
    ThreadContextScope& operator=(const ThreadContextScope&) = delete;

private:
    ThreadContext* previous_;
};

// Throws WorkerCancelled when the calling thread has been asked to stop.
void CancellationPoint();

// Waits amount × unit (0 ms, 1 s, 2 min, 3 h) on the thread's clock; true when the wait
// ran its course. Throws WorkerCancelled when the thread is stopped meanwhile.
bool PreciseDelay(std::int64_t amount, int unit = 0);

}  // namespace orlo
