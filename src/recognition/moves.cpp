#include "orlo/recognition/moves.h"

#include "orlo/core/keys.h"
#include "orlo/recognition/clicks.h"
#include "orlo/recognition/regions.h"

namespace orlo {
namespace {

constexpr Region kMapMarkerRegion{1186, 37, 1279, 353};
constexpr Region kPanelRegion{108, 101, 1206, 681};
constexpr Region kItemBarRegion{78, 660, 1166, 798};
constexpr Region kDragonflyListRegion{199, 101, 1077, 659};

constexpr std::string_view kMapMarker = "地图显.bmp";
constexpr std::string_view kDragonflyItem = "蜻蜓.bmp|蜻蜓1.bmp";
constexpr std::string_view kDragonflyPanelMarker = "a11.bmp";
constexpr std::string_view kDragonflyAnchor = "蜻蜓王城白.bmp";
constexpr std::string_view kCoordinatesTypedMarker = "逗号坐标.bmp";
constexpr std::string_view kDragonflyConfirmation = "蜻蜓确定.bmp|蜻蜓确定2.bmp";
constexpr std::string_view kReviveButtons =
    "fh.bmp|fh1.bmp|fh2.bmp|复活.bmp|原地康复中间绿.bmp|帮会原地1.bmp|帮会原地.bmp|原地康复中间.bmp|原地康复下面.bmp";
constexpr std::string_view kSafeReviveButtons = "安全复活.bmp|安全复活1.bmp|安全复活3.bmp";

constexpr Region kDailyActivitiesRegion{615, 5, 722, 48};
constexpr std::string_view kDailyActivitiesButton = R"(日常活动\\日常活动.bmp|日常活动\\日常活动1.bmp)";
// Followed by the button's x and y: where the click goes, for the operator.
constexpr std::string_view kDailyActivitiesXStatus = "打出日常x";
constexpr std::string_view kDailyActivitiesYStatus = "打出日常y";

constexpr int kParkX = 683, kParkY = 193;
constexpr int kPanelRestX = 204, kPanelRestY = 199;
constexpr int kOffListX = 796, kOffListY = 409;

void TripPause(const Row& row, const DragonflyPacing& pacing, int fixedMs) {
    if (pacing.random)
        row.shortPause();
    else
        row.pause(fixedMs);
}

// The anchor's top-left corner, or the not-found coordinates (−1,−1): the trip clicks
// relative to whatever the search returned and looks again on the next pass.
Found AnchorOf(const Row& row) {
    return row.find(kDragonflyListRegion, kDragonflyAnchor).value_or(Found{-1, -1, -1});
}

}  // namespace

void ClosePopups(const Row& row) {
    while (auto button = row.find(kCloseButtonRegion, kPopupCloseButtons)) {
        row.shortPause();
        ClickAt(row, button->x + 2, button->y);
        ParkMouse(row);
        row.shortPause();
    }
}

void ParkMouse(const Row& row) {
    row.automation().MoveTo(kParkX, kParkY);
    row.shortPause();
}

void OpenWorldMap(const Row& row) { OpenWindowByKey(row, kMapMarkerRegion, kMapMarker, keys::kM); }

void OpenWindowByKey(const Row& row, const Region& markerRegion, std::string_view marker, int key) {
    for (;;) {
        if (row.find(markerRegion, marker)) return;
        row.press(key);
        row.shortPause();
        row.shortPause();
        if (row.find(kGameWindowRegion, kWindowCloseButtons)) return;  // a window has opened
        row.shortPause();
        if (row.stopRequested()) return;
        row.shortPause();
    }
}

void OpenDragonfly(const Row& row) {
    for (;;) {
        if (row.find(kPanelRegion, kDragonflyPanelMarker)) {
            row.automation().MoveTo(kPanelRestX, kPanelRestY);
            return;
        }
        if (auto item = row.find(kItemBarRegion, kDragonflyItem)) {
            RightClickAt(row, item->x, item->y);  // using the item opens the panel
            row.shortPause();
        } else {
            row.setStatus(kNoDragonflyStatus);  // and look again at once
        }
    }
}

void ConfirmDragonflyTravel(const Row& row) {
    while (row.find(kPanelRegion, kDragonflyConfirmation)) {
        DismissConfirmations(row);
        row.pause(50);
        row.pause(200);
    }
}

void FlyByDragonfly(const Row& row, const DragonflyTrip& trip) {
    const DragonflyPacing& pacing = trip.pacing;
    const bool returnOnStop = trip.stopRule == TripStopRule::ReturnAtOnce;
    const bool skipOnStop = trip.stopRule == TripStopRule::SkipAhead;

    if (!(skipOnStop && row.stopRequested())) {
        OpenDragonfly(row);
        bool checkSelection = true;
        for (;;) {
            if (checkSelection && !row.find(kDragonflyListRegion, trip.destination.selectedPicture)) {
                const Found anchor = AnchorOf(row);
                ClickAt(row, anchor.x, anchor.y + trip.destination.entryOffset);
                TripPause(row, pacing, pacing.afterEntryClick);
                if (trip.moveOffListAfterSelect) {
                    row.automation().MoveTo(kOffListX, kOffListY);
                    TripPause(row, pacing, pacing.afterPointerMove);
                }
                if (returnOnStop && row.stopRequested()) return;
                // With SkipAhead a stop request goes on to the typed-coordinates check.
                checkSelection = !(skipOnStop && row.stopRequested());
                continue;
            }
            checkSelection = true;
            if (trip.shortPauseBeforeChecks) row.shortPause();
            if (row.find(kDragonflyListRegion, kCoordinatesTypedMarker)) break;
            const Found anchor = AnchorOf(row);
            ClickAt(row, anchor.x, anchor.y + kCoordinateBoxOffset);
            TripPause(row, pacing, pacing.afterInputClick);
            row.typeText(trip.coordinates);
            if (trip.waitAfterTyping > 0) row.pause(trip.waitAfterTyping);
            TripPause(row, pacing, pacing.afterTyping);
            if (returnOnStop && row.stopRequested()) return;
            if (skipOnStop && row.stopRequested()) break;
        }
    }

    if (trip.shortPauseBeforeChecks) row.shortPause();
    if (trip.delayBeforeConfirm > 0) row.pause(trip.delayBeforeConfirm);
    ConfirmDragonflyTravel(row);
    if (!trip.arrivalStatus.empty()) row.setStatusUnlessStopped(trip.arrivalStatus);
}

void ReviveIfDead(const Row& row) {
    if (auto button = row.find(kReviveButtonRegion, kReviveButtons)) {
        row.hoverAndClick(button->x, button->y);
        row.shortPause();
        Mount(row);
    }
}

void SafeRevive(const Row& row) {
    while (auto button = row.find(kReviveButtonRegion, kSafeReviveButtons)) {
        row.shortPause();
        row.hoverAndClick(button->x, button->y);
        row.shortPause();
    }
}

void Mount(const Row& row) {
    row.pause(500);
    row.press(keys::kT);
    row.pause(500);
}

void ReviveLoop(const Row& row) {
    for (;;) {
        if (row.stopRequested()) return;
        ReviveIfDead(row);
        row.randomPause(100, 500);
        row.randomPause(100, 500);
        if (row.stopRequested()) return;
        ReviveIfDead(row);
    }
}

void OpenDailyActivities(const Row& row) {
    row.shortPause();
    std::optional<Found> button;
    do {
        row.briefPause();
        button = row.find(kDailyActivitiesRegion, kDailyActivitiesButton, kTolerantColour);
    } while (!button);
    row.briefPause();
    const int x = button->x + 10, y = button->y + 2;
    row.automation().MoveTo(x, y);
    row.setStatus(std::string(kDailyActivitiesXStatus) + std::to_string(button->x));
    row.pause(500);
    row.setStatus(std::string(kDailyActivitiesYStatus) + std::to_string(button->y));
    ClickAt(row, x, y);
}

}  // namespace orlo
