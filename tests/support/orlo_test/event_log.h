#pragma once
// One ordered log of what the rows did: searches, inputs and status writes, each stamped
// with the virtual time and the row.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace orlo::test {

struct Event {
    enum class Kind { Find, FindText, Input, Status };
    std::int64_t t = 0;
    int row = 0;
    Kind kind = Kind::Input;
    std::string text;  // "MoveTo 683,193", "LeftClick", "KeyPress 77", "SendString 471,469", a status text
};

class EventLog {
public:
    void add(Event event);
    std::vector<Event> all() const;
    // The texts of one row's events of one kind, in order (row 0 = every row).
    std::vector<std::string> texts(Event::Kind kind, int row = 0) const;
    std::vector<std::string> inputs(int row = 0) const { return texts(Event::Kind::Input, row); }
    std::vector<std::string> statuses(int row = 0) const { return texts(Event::Kind::Status, row); }
    std::vector<Event> events(Event::Kind kind, int row = 0) const;
    std::size_t count(Event::Kind kind, int row = 0) const { return texts(kind, row).size(); }
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

}  // namespace orlo::test
