#pragma once
// Game-level moves every task shares: closing popups, the world map, dragonfly travel,
// reviving and mounting. Each acts on one row and returns when its goal is reached;
// those that honour the row's stop request say so.

#include "orlo/core/row.h"

#include <string_view>

namespace orlo {

// Close and cancel buttons. The empty entry between "叉号.bmp" and "红叉号1.bmp" is kept on
// purpose: it takes up an index, so the indices the search reports stay those of the full list.
// kWindowCloseButtons tells OpenWorldMap that some window has opened; ClosePopups clicks
// kPopupCloseButtons, which adds the rank map's close button.
inline constexpr std::string_view kWindowCloseButtons =
    "取消.bmp|取消1.bmp|取消2.bmp|取消4.bmp|取消3.bmp|关闭.bmp|关闭1.bmp|红叉号.bmp|叉号.bmp||红叉号1.bmp|"
    "叉号1.bmp|点关闭.bmp|叉号2.bmp|叉号3.bmp|叉号4.bmp|叉号5.bmp|叉号6.bmp|叉号7.bmp|叉号8.bmp|叉号9.bmp|"
    "叉号10.bmp|叉号11.bmp|叉号12.bmp|叉号13.bmp|叉号14.bmp|叉号15.bmp|叉号16.bmp|叉号17.bmp|叉号18.bmp|"
    "黑叉号1.bmp|黑叉号.bmp|叉号21.bmp|叉号22.bmp|叉号23.bmp";
inline constexpr std::string_view kPopupCloseButtons =
    "取消.bmp|取消1.bmp|取消2.bmp|取消4.bmp|取消3.bmp|关闭.bmp|关闭1.bmp|红叉号.bmp|叉号.bmp||红叉号1.bmp|"
    "叉号1.bmp|点关闭.bmp|叉号2.bmp|叉号3.bmp|叉号4.bmp|叉号5.bmp|叉号6.bmp|叉号7.bmp|叉号8.bmp|叉号9.bmp|"
    "叉号10.bmp|叉号11.bmp|叉号12.bmp|叉号13.bmp|叉号14.bmp|叉号15.bmp|叉号16.bmp|叉号17.bmp|叉号18.bmp|"
    "黑叉号1.bmp|黑叉号.bmp|叉号21.bmp|叉号22.bmp|叉号23.bmp|叉号段位地图.bmp";

inline constexpr std::string_view kNoDragonflyStatus = "这号没找到蜻蜓，执行不了下一步功能";

// Clicks close buttons (2 px right of each match) until none is visible. No stop check.
void ClosePopups(const Row& row);
// Moves the pointer off the button just clicked, to (683,193).
void ParkMouse(const Row& row);
// Presses M until the map marker or a closable window shows; honours a stop request.
void OpenWorldMap(const Row& row);
// The same loop for any window its key opens: presses `key` until `marker` shows in
// `markerRegion` or a closable window shows; honours a stop request.
void OpenWindowByKey(const Row& row, const Region& markerRegion, std::string_view marker, int key);
// Uses the dragonfly item until its panel is open; leaves the pointer at (204,199).
void OpenDragonfly(const Row& row);
// Confirms the teleport dialog until it is gone.
void ConfirmDragonflyTravel(const Row& row);

// The dragonfly panel's destinations: each lies a fixed distance below the anchor picture
// and shows its own picture when selected.
struct DragonflyDestination {
    std::string_view name;
    std::string_view selectedPicture;
    int entryOffset;
};
inline constexpr DragonflyDestination kKingCity{"王城", "蜻蜓王城.bmp", 24};
inline constexpr DragonflyDestination kPhoenixCity{"凤凰城", R"(新区功能\\起号任务\\蜻蜓\\蜻蜓凤凰城.bmp)", 37};
inline constexpr DragonflyDestination kSouthSuburb{"南郊", "蜻蜓南郊.bmp", 75};
inline constexpr DragonflyDestination kBorder{"边境", "蜻蜓边境.bmp", 108};
inline constexpr int kCoordinateBoxOffset = 210;

// Pauses of the selection and typing passes: random (a short pause each) or fixed.
struct DragonflyPacing {
    bool random = true;
    int afterEntryClick = 30;
    int afterPointerMove = 200;
    int afterInputClick = 200;
    int afterTyping = 200;
};
inline constexpr DragonflyPacing kRandomPacing{};
inline constexpr DragonflyPacing kFixedPacing{false};

// How a trip reacts to the row's stop request.
enum class TripStopRule {
    None,
    // A stop request after a selection or typing pass returns at once; the closing status
    // is written only without one.
    ReturnAtOnce,
    // A stop request at the start or after typing goes straight to the confirmation;
    // one after a selection pass goes on to the typed-coordinates check.
    SkipAhead,
};

struct DragonflyTrip {
    DragonflyDestination destination;
    std::string_view coordinates;
    DragonflyPacing pacing = kRandomPacing;
    TripStopRule stopRule = TripStopRule::None;
    bool shortPauseBeforeChecks = false;  // before every typed-coordinates check and the confirmation
    bool moveOffListAfterSelect = true;   // MoveTo (796,409) after selecting the destination
    int delayBeforeConfirm = 0;
    std::string_view arrivalStatus = {};  // written after the confirmation (unless stopped)
    int waitAfterTyping = 0;              // a fixed wait after typing, before the pacing's pause
};

inline constexpr DragonflyTrip kPalaceApproach{kKingCity, "471,469", kRandomPacing, TripStopRule::ReturnAtOnce,
                                               true, true, 0, "飞密室"};
inline constexpr DragonflyTrip kFlagPoint1{kKingCity, "747,764", kRandomPacing, TripStopRule::None, false, true, 200};
inline constexpr DragonflyTrip kFlagPoint2{kKingCity, "918,892"};
inline constexpr DragonflyTrip kFlagPoint3{kSouthSuburb, "110,109", kFixedPacing};
inline constexpr DragonflyTrip kFlagPoint4{kBorder, "135,187", kFixedPacing};
inline constexpr DragonflyTrip kFlagPoint5{kBorder, "253,107", DragonflyPacing{false, 30, 200, 30, 200}};
inline constexpr DragonflyTrip kBoundSilverTrip{kKingCity, "882,474", kRandomPacing, TripStopRule::SkipAhead,
                                                false, false, 200};
// From the novice village to Phoenix city, at the end of the village exams.
inline constexpr DragonflyTrip kPhoenixCityTrip{kPhoenixCity, "395,397", kRandomPacing, TripStopRule::None,
                                                false, true, 200, {}, 1000};

// Opens the dragonfly panel, selects the destination, types the coordinates and confirms.
void FlyByDragonfly(const Row& row, const DragonflyTrip& trip);

// One look for a revive button: clicks it and mounts when found.
void ReviveIfDead(const Row& row);
// Clicks safe-revive buttons (back to the city) until none is visible.
void SafeRevive(const Row& row);
// Presses the mount key T between two 500 ms pauses.
void Mount(const Row& row);
// Revives whenever dead until the row is asked to stop.
void ReviveLoop(const Row& row);

// Clicks the daily-activities button at the top of the game window, waiting for it as
// long as it takes (no stop check).
void OpenDailyActivities(const Row& row);

}  // namespace orlo
