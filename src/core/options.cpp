#include "orlo/core/options.h"

namespace orlo {

std::string MapOptions::text(std::string_view controlId) const {
    std::lock_guard lock(mutex_);
    auto it = texts_.find(controlId);
    return it == texts_.end() ? std::string{} : it->second;
}

bool MapOptions::isChecked(std::string_view controlId) const {
    std::lock_guard lock(mutex_);
    auto it = checks_.find(controlId);
    return it != checks_.end() && it->second;
}

void MapOptions::setText(std::string_view controlId, std::string text) {
    std::lock_guard lock(mutex_);
    texts_.insert_or_assign(std::string(controlId), std::move(text));
}

void MapOptions::setChecked(std::string_view controlId, bool checked) {
    std::lock_guard lock(mutex_);
    checks_.insert_or_assign(std::string(controlId), checked);
}

}  // namespace orlo
