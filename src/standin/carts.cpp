#include "orlo/standin/carts.h"

#include "orlo/image/image.h"
#include "orlo/standin/scenes.h"

#include <string>

namespace orlo::standin {
namespace {

constexpr std::uint32_t kFieldColour = Rgb(120, 136, 104);
constexpr int kCartWidth = 24, kCartHeight = 16;  // the placeholders' size

// Three carts inside the task's search region (183,125)–(1280,800).
struct CartPlace {
    const char* picture;
    int x, y;
};
constexpr CartPlace kCarts[] = {
    {R"(国家车\\2.bmp)", 300, 200},
    {R"(国家车\\5.bmp)", 700, 420},
    {R"(国家车\\8.bmp)", 1100, 650},
};

}  // namespace

Layer CartsLayer() {
    Layer l;
    l.name = std::string(kCartsScene);
    l.window = WindowKind::Game;
    l.area = {0, 0, kGameWidth - 1, kGameHeight - 1};
    l.background = kFieldColour;
    l.labels = {{20, 20, "Zhengtu (stand-in): national carts"}};
    for (const CartPlace& c : kCarts) {
        l.pictures.push_back({c.picture, c.x, c.y, {}});
        l.hotspots.push_back({{c.x, c.y, c.x + kCartWidth - 1, c.y + kCartHeight - 1},
                              Gesture::Click,
                              {ActionKind::Select, c.picture}});
    }
    l.keys = {{'2', {}}, {'a', {ActionKind::RemoveSelected, {}}}, {'A', {ActionKind::RemoveSelected, {}}}};
    return l;
}

}  // namespace orlo::standin
