#pragma once
// Steps that the questline flows share: the quest tracker, the bag, tolerant searches, the
// quest buttons and the signals in the run-state.

#include "orlo/core/keys.h"
#include "orlo/core/row.h"
#include "orlo/recognition/clicks.h"

#include <optional>
#include <string_view>

namespace orlo::quest {

// Where the quest dialogs and answers show.
inline constexpr Region kDialogueRegion{100, 100, 1195, 679};
// Where the quest complete and accept buttons show.
inline constexpr Region kQuestButtonRegion{808, 518, 1058, 611};

inline constexpr std::string_view kCompleteButton =
    R"(新区功能\\起号任务\\起号完成任务1.bmp|新区功能\\起号任务\\起号完成任务.bmp)";
inline constexpr std::string_view kAcceptButton = R"(新区功能\\起号任务\\起号接受任务.bmp)";

// The quest tracker on the right edge of the game screen: a click walks the character to the
// current quest's next target.
inline constexpr int kTrackerX = 1034, kTrackerY = 269;

// The questline's searches: colour deviation "505050", similarity 0.9, direction 0.
inline std::optional<Found> Find(const Row& row, const Region& region, std::string_view pictures) {
    return row.find(region, pictures, kTolerantColour);
}

// MoveTo the tracker; pause 200–800; click it; pause 200–800.
void TrackerClick(const Row& row);
// The same with a second click and pause.
void TrackerDoubleClick(const Row& row);
// Two clicks without the closing pause, then the pointer rests on the tracker.
void TrackerDoubleClickAndRest(const Row& row);

inline void OpenBag(const Row& row) { row.press(keys::kB); }

inline bool NextPointSignalled(const Row& row) { return row.runState() == kNextPointText; }
inline bool AnySignal(const Row& row) { return row.stopRequested() || NextPointSignalled(row); }

// Pause 100–200 and MoveTo the point, then two pauses of 500–800 (`slow`: bag items) or of
// 100–200 (errand answers), so the game shows the item's tip; the caller clicks next.
void Approach(const Row& row, int x, int y, bool slow);

}  // namespace orlo::quest
