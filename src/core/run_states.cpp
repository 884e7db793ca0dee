#include "orlo/core/run_states.h"

namespace orlo {

std::string RunStates::get(int row) const {
    if (row < 1 || row > kMaxRows) return {};
    std::lock_guard lock(mutex_);
    return states_[row - 1];
}

void RunStates::set(int row, std::string text) {
    if (row < 1 || row > kMaxRows) return;
    std::lock_guard lock(mutex_);
    states_[row - 1] = std::move(text);
}

}  // namespace orlo
