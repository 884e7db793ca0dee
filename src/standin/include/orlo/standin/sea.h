#pragma once
// The sea scene: open water with sea monsters ("海妖") on it, for the object-detection pass.
// Its pictures live in the data folder under "海域\\": the sea tile "海面.png", tiled over the
// window, and three monster sprites "海妖1.png".."海妖3.png" (64 × 56, their corner colour
// transparent). The same files are what the detector's model was trained on
// (scripts/model/), so the stand-in draws exactly what the model knows.

#include "orlo/standin/scene.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orlo::standin {

inline constexpr std::string_view kSeaScene = "sea";
inline constexpr std::string_view kSeaTilePicture = "海域\\海面.png";
inline constexpr std::string_view kSeaMonsterPictures[] = {"海域\\海妖1.png", "海域\\海妖2.png", "海域\\海妖3.png"};
inline constexpr int kSeaTileWidth = 320, kSeaTileHeight = 200;
inline constexpr int kSeaMonsterWidth = 64, kSeaMonsterHeight = 56;

struct SeaMonster {
    int x = 0, y = 0;  // top-left corner of the sprite (may lie off the window)
    int variant = 0;   // 0..2: which of the three sprites
    bool operator==(const SeaMonster&) const = default;
};

// The monsters the sea shows unless told otherwise: six, one of them over the right edge.
std::vector<SeaMonster> DefaultSeaMonsters();

// The part of a monster inside the 1280 × 800 window (inclusive corners); nullopt when none.
std::optional<Rect> SeaMonsterBox(const SeaMonster& monster);

// The sea scene with these monsters.
Layer SeaLayer(std::span<const SeaMonster> monsters);

// The book with its sea scene showing these monsters instead.
SceneBook WithSeaMonsters(const SceneBook& book, std::span<const SeaMonster> monsters);

// "X,Y[,V];X,Y[,V];..." (V the variant, default 0); nullopt when malformed. "" is no monster.
std::optional<std::vector<SeaMonster>> ParseSeaMonsters(std::string_view text);

}  // namespace orlo::standin
