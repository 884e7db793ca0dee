#pragma once
// The stand-in client's screens: a launcher window placed for a 1920 × 1080 desktop, then a
// 1280 × 800 game window with the account/password screen, the login confirmation, the
// character list and the game itself, the character creation of a fresh account and the quest
// dialog of the novice questline. Later screens are added here as more layers.

#include "orlo/standin/scene.h"

#include <string>
#include <vector>

namespace orlo::standin {

// The launcher's place on the screen (screen pixels, inclusive).
inline constexpr Rect kLauncherGeometry{1100, 90, 1539, 789};
inline constexpr int kGameWidth = 1280;
inline constexpr int kGameHeight = 800;

// Scene and popup names.
inline constexpr std::string_view kLauncherScene = "launcher";
inline constexpr std::string_view kLauncherLoginScene = "launcher-login";
inline constexpr std::string_view kLoginScene = "login";
inline constexpr std::string_view kConfirmScene = "confirm";
inline constexpr std::string_view kCharacterListScene = "charlist";
inline constexpr std::string_view kGameScene = "game";
inline constexpr std::string_view kClosePopup = "叉号";
inline constexpr std::string_view kCreationScene = "create";
inline constexpr std::string_view kNameConfirmPopup = "确定起号名字";
inline constexpr std::string_view kQuestPopup = "任务";

// Text boxes of the login scene.
inline constexpr std::string_view kAccountBox = "account";
inline constexpr std::string_view kPasswordBox = "password";
// Text box and choices of the character creation.
inline constexpr std::string_view kNameBox = "name";
inline constexpr std::string_view kCountryChoice = "country";
inline constexpr std::string_view kGenderChoice = "gender";
// Choice of the quest dialog: which of its buttons shows ("complete", then "accept").
inline constexpr std::string_view kQuestChoice = "quest";

// The colour the game draws the character list's title in.
inline constexpr std::uint32_t kTitleColour = 0xffc800;

const SceneBook& StandinScenes();

// Adds the character creation (scene and name confirmation) and the quest dialog that the
// tracker point of the game scene opens; the game scene must be in the book already.
void AddCreationScenes(SceneBook& book);

// Every picture and dictionary word the scenes draw (sorted, without repeats).
std::vector<std::string> StandinPictureNames();
std::vector<std::string> StandinWords();

}  // namespace orlo::standin
