#include "orlo/core/thread_context.h"

namespace orlo {
namespace {

thread_local ThreadContext tDefaultContext;
thread_local ThreadContext* tCurrent = nullptr;

}  // namespace

ThreadContext& ThisThread() { return tCurrent ? *tCurrent : tDefaultContext; }

ThreadContextScope::ThreadContextScope(ThreadContext& context) : previous_(tCurrent) {
    tCurrent = &context;
}

ThreadContextScope::~ThreadContextScope() { tCurrent = previous_; }

void CancellationPoint() {
    if (ThisThread().stop.stop_requested()) throw WorkerCancelled{};
}

bool PreciseDelay(std::int64_t amount, int unit) {
    static constexpr std::int64_t kMultiplier[] = {1, 1000, 60000, 3600000};
    const std::int64_t multiplier = unit >= 0 && unit <= 3 ? kMultiplier[unit] : 1;
    ThreadContext& self = ThisThread();
    CancellationPoint();
    if (!self.clock->sleepFor(amount * multiplier, self.stop)) throw WorkerCancelled{};
    return true;
}

}  // namespace orlo
