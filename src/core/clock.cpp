#include "orlo/core/clock.h"

#include "orlo/base/system.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>

namespace orlo {
namespace {

std::int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

LocalDateTime SystemLocalTime() {
    const std::time_t now = std::time(nullptr);
    const std::tm local = LocalTimeOf(now);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

SystemClock::SystemClock() : start_(SteadyMs()) {}

std::int64_t SystemClock::nowMs() const { return SteadyMs() - start_; }

bool SystemClock::sleepFor(std::int64_t ms, const std::stop_token& stop) {
    if (ms <= 0) return !stop.stop_requested();
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, stop, std::chrono::milliseconds(ms), [] { return false; });
    return !stop.stop_requested();
}

SystemClock& SystemClock::instance() {
    static SystemClock clock;
    return clock;
}

}  // namespace orlo
