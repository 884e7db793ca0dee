#pragma once
// A row context: what every task step needs about the account row it works on. Task
// code takes a Row and reads like its steps: find, click, pause, write the status.

#include "orlo/automation/find_result.h"
#include "orlo/core/runtime.h"

#include <optional>
#include <string>
#include <string_view>

namespace orlo {

// A search rectangle in client pixels, (x1,y1)–(x2,y2) inclusive.
struct Region {
    int x1, y1, x2, y2;
};

inline constexpr std::string_view kExactColour = "000000";
inline constexpr std::string_view kTolerantColour = "505050";

class Row {
public:
    Row(Runtime& rt, int number) : rt_(rt), number_(number) {}

    int number() const { return number_; }
    Runtime& runtime() const { return rt_; }
    AutomationObject& dm() const { return rt_.pool.forRow(number_); }
    WindowHandle window() const { return rt_.gameWindows.forRow(number_).value_or(0); }

    std::optional<Found> find(const Region& region, std::string_view pictures,
                              std::string_view delta = kExactColour, double sim = 0.9, int dir = 0) const;
    std::optional<Found> findText(const Region& region, std::string_view text, std::string_view colours,
                                  double sim = 0.9) const;

    // Writes the status cell. A cancellation point: a stopped worker writes nothing more.
    void setStatus(std::string_view text) const;
    std::string status() const { return rt_.table.status(number_); }

    std::string runState() const { return rt_.runStates.get(number_); }
    void setRunState(std::string_view text) const { rt_.runStates.set(number_, std::string(text)); }
    void copyStatusToRunState() const { rt_.runStates.set(number_, status()); }
    bool stopRequested() const { return rt_.runStates.stopRequested(number_); }

    std::string option(std::string_view controlId) const { return rt_.options.text(controlId); }
    bool optionChecked(std::string_view controlId) const { return rt_.options.isChecked(controlId); }

    // Random numbers: every draw reseeds the thread's generator from the tick count first.
    int random(int lo, int hi) const;

    void pause(int ms) const;                   // PreciseDelay in milliseconds
    void randomPause(int lo, int hi) const;     // PreciseDelay of a fresh random lo..hi ms
    void shortPause() const { randomPause(100, 300); }
    void briefPause() const { randomPause(100, 200); }
    void settlePause() const { randomPause(500, 800); }
    void longPause() const { randomPause(200, 800); }

private:
    Runtime& rt_;
    int number_;
};

}  // namespace orlo
