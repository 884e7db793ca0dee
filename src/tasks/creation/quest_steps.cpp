#include "quest_steps.h"

namespace orlo::quest {

void TrackerClick(const Row& row) {
    row.automation().MoveTo(kTrackerX, kTrackerY);
    row.randomPause(200, 800);
    ClickAt(row, kTrackerX, kTrackerY);
    row.randomPause(200, 800);
}

void TrackerDoubleClick(const Row& row) {
    TrackerClick(row);
    ClickAt(row, kTrackerX, kTrackerY);
    row.randomPause(200, 800);
}

void TrackerDoubleClickAndRest(const Row& row) {
    row.automation().MoveTo(kTrackerX, kTrackerY);
    row.randomPause(200, 800);
    ClickAt(row, kTrackerX, kTrackerY);
    row.randomPause(200, 800);
    ClickAt(row, kTrackerX, kTrackerY);
    row.automation().MoveTo(kTrackerX, kTrackerY);
}

void Approach(const Row& row, int x, int y, bool slow) {
    row.briefPause();
    row.automation().MoveTo(x, y);
    for (int i = 0; i < 2; ++i) {
        if (slow)
            row.randomPause(500, 800);
        else
            row.briefPause();
    }
}

}  // namespace orlo::quest
