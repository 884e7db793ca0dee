#include "run_control.h"

#include <csignal>
#include <cstdlib>

namespace orlo::tool {
namespace {

std::atomic<bool> gInterrupted{false};
volatile std::sig_atomic_t gSignal = 0;

extern "C" void OnInterrupt(int signal) {
    gSignal = signal;
    gInterrupted.store(true);
}

}  // namespace

bool ParseCount(const std::string& text, int lo, int hi, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < lo || value > hi) return false;
    out = static_cast<int>(value);
    return true;
}

std::atomic<bool>& CatchInterrupts() {
    static_assert(std::atomic<bool>::is_always_lock_free);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: waits wake up
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return gInterrupted;
}

int InterruptedStatus() { return 128 + static_cast<int>(gSignal); }

}  // namespace orlo::tool
