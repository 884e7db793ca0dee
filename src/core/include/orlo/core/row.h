#pragma once
// A row context: what every task step needs about the account row it works on. Task
// code takes a Row and reads like its steps: find, click, pause, write the status.

#include "orlo/automation/find_result.h"
#include "orlo/core/runtime.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlo {

// A search rectangle in client pixels, (x1,y1)–(x2,y2) inclusive.
struct Region {
    int x1, y1, x2, y2;
};

// A point in client pixels: where a flow clicks.
struct Point {
    int x, y;
};

inline constexpr std::string_view kExactColour = "000000";
inline constexpr std::string_view kTolerantColour = "505050";

class Row {
public:
    Row(Runtime& rt, int number) : rt_(rt), number_(number) {}

    int number() const { return number_; }
    // The whole runtime, for commands and dispatchers; flows use the helpers below.
    Runtime& runtime() const { return rt_; }
    // The row's automation instance, bound to its game window.
    AutomationObject& automation() const { return rt_.pool.forRow(number_); }
    // The one object-detection instance, shared by every row (not bound to this row's window).
    AutomationObject& aiAutomation() const { return rt_.pool.ai(); }
    // A modal message box for the operator; returns once it is closed.
    void showMessage(std::string_view caption, std::string_view text) const;
    WindowHandle window() const { return rt_.gameWindows.forRow(number_).value_or(0); }
    // The row's account line "account=password…" as the login read it; "" when there is none.
    std::string accountLine() const { return rt_.accountLines.forRow(number_).value_or(std::string()); }
    // How many game windows the login recorded (all rows).
    int gameWindowCount() const { return static_cast<int>(rt_.gameWindows.size()); }

    std::optional<Found> find(const Region& region, std::string_view pictures,
                              std::string_view delta = kExactColour, double sim = 0.9, int dir = 0) const;
    std::optional<Found> findText(const Region& region, std::string_view text, std::string_view colours,
                                  double sim = 0.9) const;

    // Writes the status cell. A cancellation point: a stopped worker writes nothing more.
    void setStatus(std::string_view text) const;
    // Writes the status cell unless the row's run-state reads "停止", so that the stop
    // command's "停止" stays where the operator sees it.
    void setStatusUnlessStopped(std::string_view text) const;
    std::string status() const { return rt_.table.status(number_); }
    // The flow failed, and says why (in the operator's words): the row's outcome once its
    // threads have ended, beside whatever its status reads.
    void reportFailure(std::string_view reason) const { rt_.rowOutcomes.reportFailure(number_, reason); }

    std::string runState() const { return rt_.runStates.get(number_); }
    void setRunState(std::string_view text) const { rt_.runStates.set(number_, std::string(text)); }
    void copyStatusToRunState() const { rt_.runStates.set(number_, status()); }
    bool stopRequested() const { return rt_.runStates.stopRequested(number_); }

    // Whether the row's check box is ticked now.
    bool checked() const { return rt_.table.isChecked(number_) != 0; }
    // Rows 1 to N, N being the number of handles StoppableThreads holds now: the rows the
    // last stoppable command started workers for. Callers check each row's state as they go.
    std::vector<Row> workerRows() const;
    // Starts `routine` on a helper worker of this row, kept in StoppableThreads so that the
    // stop command ends it with the row's other workers.
    WorkerRef startHelper(std::function<void(const Row&)> routine) const;

    // The option boxes of the console (names in orlo/core/control_ids.h).
    template <TextControlId Id>
    std::string option(Id box) const {
        return rt_.options.text(box);
    }
    bool optionChecked(CheckBoxId box) const { return rt_.options.isChecked(box); }

    // Input on the row's window.
    void press(int key) const { automation().KeyPress(key); }  // a code from orlo/core/keys.h
    void keyDown(int key) const { automation().KeyDown(key); }
    void keyUp(int key) const { automation().KeyUp(key); }
    void typeText(std::string_view text) const { automation().SendString(window(), text); }
    // Moves the pointer to (x,y), lets the game register the hover, then left-clicks:
    // a short pause, or `hoverMs` milliseconds.
    void hoverAndClick(int x, int y) const;
    void hoverAndClick(int x, int y, int hoverMs) const;

    // Random numbers: every draw reseeds the thread's generator from the tick count first.
    int random(int lo, int hi) const;

    void pause(int ms) const;                   // PreciseDelay in milliseconds
    void randomPause(int lo, int hi) const;     // PreciseDelay of a fresh random lo..hi ms
    void shortPause() const { randomPause(100, 300); }
    void briefPause() const { randomPause(100, 200); }
    void settlePause() const { randomPause(500, 800); }  // lets a panel settle after a click
    void longPause() const { randomPause(200, 800); }

private:
    Runtime& rt_;
    int number_;
};

}  // namespace orlo
