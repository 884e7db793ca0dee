#include "run_control.h"

#include "orlo/base/system.h"

#include <cstdlib>

namespace orlo::tool {

bool ParseCount(const std::string& text, int lo, int hi, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < lo || value > hi) return false;
    out = static_cast<int>(value);
    return true;
}

std::atomic<bool>& CatchInterrupts() {
    static std::atomic<bool> interrupted{false};
    CatchInterruptSignals(interrupted);
    return interrupted;
}

int InterruptedStatus() { return 128 + InterruptSignal(); }

}  // namespace orlo::tool
