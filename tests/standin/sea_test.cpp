// The sea scene: monster lists from the environment, the part of each on screen, and the
// sprites drawn with their corner colour transparent over the tiled sea.

#include "orlo/standin/carts.h"
#include "orlo/standin/render.h"
#include "orlo/standin/scenes.h"
#include "orlo/standin/sea.h"

#include <gtest/gtest.h>

namespace orlo::standin {
namespace {

TEST(Sea, MonsterListsFromText) {
    struct Case {
        const char* text;
        std::optional<std::vector<SeaMonster>> monsters;
    } cases[] = {
        {"", std::vector<SeaMonster>{}},
        {"10,20", std::vector<SeaMonster>{{10, 20, 0}}},
        {"10,20,2;-30,790,1;", std::vector<SeaMonster>{{10, 20, 2}, {-30, 790, 1}}},
        {"10", std::nullopt},
        {"10,20,3", std::nullopt},  // three sprites only
        {"10,20,1,4", std::nullopt},
        {"a,b", std::nullopt},
        {"10, 20", std::nullopt},
        {"99999,0", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseSeaMonsters(c.text), c.monsters) << c.text;
}

TEST(Sea, TheBoxIsThePartOnScreen) {
    struct Case {
        SeaMonster m;
        std::optional<Rect> box;
    } cases[] = {
        {{100, 200}, Rect{100, 200, 163, 255}},
        {{1240, 420}, Rect{1240, 420, 1279, 475}},  // over the right edge
        {{-20, -16}, Rect{0, 0, 43, 39}},           // over the top-left corner
        {{600, 770}, Rect{600, 770, 663, 799}},     // over the bottom
        {{1280, 100}, std::nullopt},                // wholly off screen
        {{-64, 100}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SeaMonsterBox(c.m), c.box) << c.m.x << "," << c.m.y;
}

TEST(Sea, SpritesAreDrawnWithTheirCornerColourTransparent) {
    const std::uint32_t key = 0xff00ff, sea = 0x64788c, body = 0x783c96;
    Image sprite(4, 3, key);
    sprite.at(1, 1) = body;
    Image tile(kSeaTileWidth, kSeaTileHeight, sea);
    std::map<std::string, Image, std::less<>> pictures;
    pictures.emplace(std::string(kSeaTilePicture), tile);
    for (auto name : kSeaMonsterPictures) pictures.emplace(std::string(name), sprite);
    Assets assets(std::move(pictures), nullptr);

    const std::vector<SeaMonster> monsters = {{10, 20, 0}, {1278, 798, 2}};
    const SceneBook book = WithSeaMonsters(StandinScenes(), monsters);
    EXPECT_EQ(book.check(), std::vector<std::string>{});
    ClientOptions options;
    options.startScene = std::string(kSeaScene);
    Image out;
    Render(ClientState(book, options).frame(), assets, out);
    ASSERT_EQ(out.width, kGameWidth);
    EXPECT_EQ(out.at(11, 21), body);
    EXPECT_EQ(out.at(10, 20), sea);  // transparent corner
    EXPECT_EQ(out.at(1279, 799), body);  // the part of the second one on screen
    EXPECT_EQ(out.at(1278, 798), sea);
    EXPECT_EQ(out.at(640, 400), sea);
    EXPECT_TRUE(assets.takeProblems().empty());
}

TEST(Carts, AClickSelectsACartAndTheAKeyDestroysIt) {
    ClientOptions options;
    options.startScene = std::string(kCartsScene);
    ClientState state(StandinScenes(), options);
    const auto cartsDrawn = [&] {
        int n = 0;
        for (const DrawOp& op : state.frame().ops) n += op.kind == DrawOp::Kind::Picture;
        return n;
    };
    ASSERT_EQ(cartsDrawn(), 3);
    EXPECT_FALSE(state.key('a', false).removed) << "nothing selected";
    state.press(700, 420, 1, 0);  // the match corner of "国家车\\5.bmp"
    EXPECT_FALSE(state.key('2', false).changed);
    const auto hit = state.key('a', false);
    ASSERT_TRUE(hit.removed);
    EXPECT_EQ(*hit.removed, R"(国家车\\5.bmp)");
    EXPECT_EQ(cartsDrawn(), 2);
    EXPECT_FALSE(state.key('A', false).removed) << "the selection went with the cart";
    state.press(300, 200, 1, 1000);
    state.key('A', false);
    state.press(1100, 650, 1, 2000);
    state.key('a', false);
    EXPECT_EQ(cartsDrawn(), 0);
}

}  // namespace
}  // namespace orlo::standin
