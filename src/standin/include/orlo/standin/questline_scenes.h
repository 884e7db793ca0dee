#pragma once
// The stand-in's screens for the long roads: Qingyuan village with the opening screens, the
// class choice, the village quests, the bag and its shop, the exams and the monkey's box;
// Phoenix city with its quests up to the server-opening event; the royal city's escort
// master and a whole guild escort; and the dragonfly panel that flies from the village to
// Phoenix city and from the escort's start to the royal city.
//
// Each of the village, the city and the escort is one scene whose choice `step` names the
// dialogue that shows; a click where the task clicks it shows the next one and writes a
// record of the scene's kind with every choice (village, phoenix, escort).

#include "orlo/standin/scene.h"

#include <string_view>

namespace orlo::standin {

inline constexpr std::string_view kVillageScene = "village";
inline constexpr std::string_view kVillageFlyScene = "village-fly";
inline constexpr std::string_view kVillageFlyConfirmPopup = "village-fly-confirm";
inline constexpr std::string_view kPhoenixScene = "phoenix";
inline constexpr std::string_view kEscortScene = "escort";
inline constexpr std::string_view kEscortFlyScene = "escort-fly";
inline constexpr std::string_view kEscortFlyConfirmPopup = "escort-fly-confirm";
inline constexpr std::string_view kKingCityScene = "king-city";

// The choice that names the dialogue a questline scene shows, and the value it ends at.
inline constexpr std::string_view kStepChoice = "step";
inline constexpr std::string_view kLastStep = "done";
// The text box of the shop's quantity and of the dragonfly panel's coordinates.
inline constexpr std::string_view kShopCountBox = "count";
inline constexpr std::string_view kCoordinatesBox = "coordinates";

// The colours of the escort's chat texts.
inline constexpr std::uint32_t kInvincibleCartColour = 0x00ff46;
inline constexpr std::uint32_t kLeaveColour = 0xcca50a;
inline constexpr std::uint32_t kRewardColour = 0x00ff00;

// Adds the scenes and popups above to the book.
void AddQuestlineScenes(SceneBook& book);

}  // namespace orlo::standin
