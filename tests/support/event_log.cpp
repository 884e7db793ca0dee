#include "orlo_test/event_log.h"

namespace orlo::test {

void EventLog::add(Event event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
}

std::vector<Event> EventLog::all() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<Event> EventLog::events(Event::Kind kind, int row) const {
    std::lock_guard lock(mutex_);
    std::vector<Event> out;
    for (const auto& e : events_)
        if (e.kind == kind && (row == 0 || e.row == row)) out.push_back(e);
    return out;
}

std::vector<std::string> EventLog::texts(Event::Kind kind, int row) const {
    std::vector<std::string> out;
    for (const auto& e : events(kind, row)) out.push_back(e.text);
    return out;
}

void EventLog::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

}  // namespace orlo::test
