#include "orlo/standin/sea.h"

#include "orlo/standin/scenes.h"

#include <algorithm>
#include <charconv>

namespace orlo::standin {

std::vector<SeaMonster> DefaultSeaMonsters() {
    return {{150, 120, 0}, {520, 300, 1}, {900, 180, 2}, {300, 560, 2}, {760, 620, 0}, {1240, 420, 1}};
}

std::optional<Rect> SeaMonsterBox(const SeaMonster& m) {
    const Rect r{std::max(m.x, 0), std::max(m.y, 0), std::min(m.x + kSeaMonsterWidth - 1, kGameWidth - 1),
                 std::min(m.y + kSeaMonsterHeight - 1, kGameHeight - 1)};
    if (r.x2 < r.x1 || r.y2 < r.y1) return std::nullopt;
    return r;
}

Layer SeaLayer(std::span<const SeaMonster> monsters) {
    Layer sea;
    sea.name = std::string(kSeaScene);
    sea.window = WindowKind::Game;
    sea.area = {0, 0, kGameWidth - 1, kGameHeight - 1};
    sea.background = 0x64788c;
    for (int y = 0; y < kGameHeight; y += kSeaTileHeight)
        for (int x = 0; x < kGameWidth; x += kSeaTileWidth)
            sea.pictures.push_back({std::string(kSeaTilePicture), x, y, {}});
    for (const SeaMonster& m : monsters) {
        const auto variant = static_cast<std::size_t>(std::clamp(m.variant, 0, 2));
        sea.sprites.push_back({std::string(kSeaMonsterPictures[variant]), m.x, m.y, {}});
    }
    return sea;
}

SceneBook WithSeaMonsters(const SceneBook& book, std::span<const SeaMonster> monsters) {
    SceneBook out = book;
    for (Layer& l : out.scenes)
        if (l.name == kSeaScene) l = SeaLayer(monsters);
    return out;
}

std::optional<std::vector<SeaMonster>> ParseSeaMonsters(std::string_view text) {
    std::vector<SeaMonster> out;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(';'), text.size());
        std::string_view item = text.substr(0, end);
        text = end < text.size() ? text.substr(end + 1) : std::string_view{};
        if (item.empty()) continue;
        int values[3] = {0, 0, 0};
        int count = 0;
        const char* p = item.data();
        const char* last = item.data() + item.size();
        while (count < 3) {
            auto [next, ec] = std::from_chars(p, last, values[count]);
            if (ec != std::errc{}) return std::nullopt;
            ++count;
            p = next;
            if (p == last) break;
            if (*p != ',') return std::nullopt;
            ++p;
        }
        if (p != last || count < 2 || values[2] < 0 || values[2] > 2) return std::nullopt;
        if (values[0] < -4096 || values[0] > 4096 || values[1] < -4096 || values[1] > 4096) return std::nullopt;
        out.push_back({values[0], values[1], values[2]});
    }
    return out;
}

}  // namespace orlo::standin
