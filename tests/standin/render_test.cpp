// Every picture and word a screen shows is found by the tasks' searches inside the region
// they search, at every colour deviation they use, and nowhere else on the screen.

#include "standin_fixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace orlo::standin {
namespace {

using test::FindPicture;
using test::FindWord;
using test::RenderState;
using test::Start;
using test::WholeOf;

// The launcher window drawn where it opens on a 1920 × 1080 desktop.
Image Desktop(const ClientState& launcher) {
    const Image window = RenderState(launcher);
    Image desktop(1920, 1080, 0x7f7f7f);
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x)
            desktop.at(kLauncherGeometry.x1 + x, kLauncherGeometry.y1 + y) = window.at(x, y);
    return desktop;
}

struct Expectation {
    const char* what;
    std::string_view scene;
    std::vector<std::pair<int, int>> clicks;  // game window clicks before looking
    std::string picture;
    SearchRect region;  // what the task searches
    std::string delta;
};

TEST(StandinRender, PicturesAreFoundWhereTheTasksLook) {
    const std::vector<Expectation> cases = {
        {"soft keyboard", kLoginScene, {{882, 304}}, "小键盘回车.bmp", {74, 204, 941, 690}, "000000"},
        {"login confirmation", kConfirmScene, {}, "登录确定.bmp", {394, 301, 624, 462}, "000000"},
        {"character list", kCharacterListScene, {}, "进入游戏.bmp", {410, 697, 862, 796}, "000000"},
        {"in-game bar", kGameScene, {}, "包裹栏.bmp", {410, 697, 862, 796}, "000000"},
        {"popup close button", kGameScene, {}, "叉号.bmp", {3, -10, 1272, 795}, "000000"},
    };
    for (const auto& c : cases) {
        ClientState state = Start(c.scene);
        if (c.picture == "叉号.bmp") state.key(kKeyF12, false);
        for (auto [x, y] : c.clicks) state.press(x, y, 1, 0);
        const Image screen = RenderState(state);
        for (const char* delta : {"000000", "050505", "505050"}) {
            const auto hit = FindPicture(screen, c.picture, c.region, delta);
            ASSERT_TRUE(hit) << c.what << " " << delta;
            // Found in the whole window at the same place and nowhere else: blot it out and look again.
            const auto anywhere = FindPicture(screen, c.picture, WholeOf(screen), delta);
            ASSERT_TRUE(anywhere);
            EXPECT_EQ(anywhere->x, hit->x);
            EXPECT_EQ(anywhere->y, hit->y);
            Image blotted = screen;
            for (int y = hit->y; y < hit->y + kPlaceholderHeight; ++y)
                for (int x = hit->x; x < hit->x + kPlaceholderWidth; ++x) blotted.at(x, y) = 0x808080;
            EXPECT_FALSE(FindPicture(blotted, c.picture, WholeOf(blotted), delta)) << c.what << " " << delta;
        }
    }
}

TEST(StandinRender, NoPictureShowsOnAScreenThatDoesNotDrawIt) {
    // Every picture the stand-in knows, searched on every screen at the most tolerant deviation
    // and the lowest similarity the tasks use: each is found only on the screens that draw it.
    const std::vector<std::string> all = StandinPictureNames();
    struct Screen {
        std::string_view scene;
        bool passwordFocus;
        bool popup;
    };
    const Screen screens[] = {{kLoginScene, false, false},
                              {kLoginScene, true, false},
                              {kConfirmScene, false, false},
                              {kCharacterListScene, false, false},
                              {kGameScene, false, true}};
    for (const auto& s : screens) {
        ClientState state = Start(s.scene);
        if (s.passwordFocus) state.press(882, 304, 1, 0);
        if (s.popup) state.key(kKeyF12, false);
        const Frame frame = state.frame();
        const Image screen = RenderState(state);
        for (const auto& name : all) {
            const bool drawn = std::any_of(frame.ops.begin(), frame.ops.end(), [&](const DrawOp& op) {
                return op.kind == DrawOp::Kind::Picture && op.name == name;
            });
            EXPECT_EQ(FindPicture(screen, name, WholeOf(screen), "505050", 0.8).has_value(), drawn)
                << s.scene << ": " << name;
        }
    }
}

TEST(StandinRender, SoftKeyboardIsAbsentWhileTheAccountBoxHasFocus) {
    ClientState state = Start(kLoginScene);
    state.press(861, 278, 1, 0);
    EXPECT_FALSE(FindPicture(RenderState(state), "小键盘回车.bmp", {74, 204, 941, 690}));
}

TEST(StandinRender, CharacterListTitleIsReadable) {
    ClientState state = Start(kCharacterListScene);
    const Image screen = RenderState(state);
    const auto hit = FindWord(screen, "角色选择", {547, 260, 733, 360});
    ASSERT_TRUE(hit);
    // The title lies wholly inside the region the sweep reads.
    const Glyph g = PlaceholderGlyph("角色选择");
    EXPECT_LE(hit->x + g.width - 1, 733);
    EXPECT_LE(hit->y + g.height - 1, 360);
    // Other words of the dictionary are not on this screen; the game screen has no title.
    EXPECT_FALSE(FindWord(screen, "国标绑银", WholeOf(screen)));
    EXPECT_FALSE(FindWord(RenderState(Start(kGameScene)), "角色选择", {547, 260, 733, 360}));
}

TEST(StandinRender, LauncherPicturesLieInTheDesktopRegions) {
    ClientState state = Start(kLauncherScene);
    Image desktop = Desktop(state);
    EXPECT_TRUE(FindPicture(desktop, "陆.bmp", {1292, 670, 1481, 757}, "050505"));
    EXPECT_FALSE(FindPicture(desktop, "密码陆.bmp", {1126, 432, 1190, 461}, "050505"));

    state.press(1482 - kLauncherGeometry.x1, 716 - kLauncherGeometry.y1, 1, 0);
    desktop = Desktop(state);
    EXPECT_FALSE(FindPicture(desktop, "陆.bmp", {1292, 670, 1481, 757}, "050505"));
    EXPECT_TRUE(FindPicture(desktop, "密码陆.bmp", {1126, 432, 1190, 461}, "050505"));
}

TEST(StandinRender, MissingFilesAreDrawnAsAMarkAndReportedOnce) {
    Assets assets(std::map<std::string, Image, std::less<>>{}, std::make_shared<Dictionary>());
    ClientState state = Start(kGameScene);
    Image img;
    Render(state.frame(), assets, img);
    Render(state.frame(), assets, img);
    const auto problems = assets.takeProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("包裹栏.bmp"), std::string::npos);
    EXPECT_EQ(img.at(560, 750), kMissingPictureColour);
    EXPECT_TRUE(assets.takeProblems().empty());
}

TEST(StandinRender, AssetsReadTheDataFolder) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("orlo-standin-assets-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const std::vector<std::string> names = {"新区功能\\\\一键创号\\\\荐字.bmp", "包裹栏.bmp"};
    const std::vector<std::string> words = {"角色选择"};
    DataFolderReport report;
    std::string error;
    ASSERT_TRUE(WriteDataFolder(dir, names, words, {}, report, error)) << error;

    Assets assets(dir);
    const Image* nested = assets.picture("新区功能\\\\一键创号\\\\荐字.bmp");
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->pixels, PlaceholderPicture("新区功能/一键创号/荐字.bmp").pixels);
    ASSERT_NE(assets.glyph("角色选择"), nullptr);
    EXPECT_EQ(assets.glyph("南郊"), nullptr);
    EXPECT_EQ(assets.picture("nothing.bmp"), nullptr);
    EXPECT_EQ(assets.takeProblems().size(), 2u);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orlo::standin

namespace orlo::standin {
namespace {

// The window program draws only the part of the window that changed. Redrawing that part of
// the earlier frame must give exactly the later frame, for every kind of change a client makes.
TEST(StandinRender, RedrawingTheChangedAreaGivesTheWholeNewFrame) {
    struct Step {
        const char* what;
        std::string_view scene;
        std::function<void(ClientState&)> setUp, act;
        bool small;  // the change covers less than a quarter of the window
    };
    auto none = [](ClientState&) {};
    auto openPopup = [](ClientState& s) { s.key(kKeyF12, false); };
    auto closePopup = [](ClientState& s) {
        const Image screen = test::RenderState(s);
        const auto hit = test::FindPicture(screen, "叉号.bmp", test::WholeOf(screen));
        ASSERT_TRUE(hit);
        s.press(hit->x + 2, hit->y + 2, 1, 0);
    };
    const std::vector<Step> steps = {
        {"a popup opens", kGameScene, none, openPopup, true},
        {"a popup closes", kGameScene, openPopup, closePopup, true},
        {"the soft keyboard opens", kLoginScene, none, [](ClientState& s) { s.press(882, 304, 1, 0); }, false},
        {"a letter is typed into the account box", kLoginScene, [](ClientState& s) { s.press(861, 278, 1, 0); },
         [](ClientState& s) { s.key(0x61, false); }, true},
        {"nothing changes", kGameScene, none, none, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ClientState state = test::Start(step.scene);
        step.setUp(state);
        Assets assets = test::PlaceholderAssets();
        const Frame before = state.frame();
        Image image;
        Render(before, assets, image);
        step.act(state);
        const Frame after = state.frame();
        EXPECT_EQ(before == after, std::string_view(step.what) == "nothing changes");
        const Rect area = ChangedArea(before, after, assets);
        Render(after, assets, image, area);

        Image whole;
        Render(after, assets, whole);
        ASSERT_EQ(image.width, whole.width);
        ASSERT_EQ(image.height, whole.height);
        EXPECT_TRUE(image.pixels == whole.pixels);
        if (before == after) {
            EXPECT_TRUE(area.x2 < area.x1);
        }
        const long long changed = area.x2 < area.x1 ? 0LL : 1LL * area.width() * area.height();
        if (step.small) {
            EXPECT_LT(changed * 4, 1LL * whole.width * whole.height);
        }
    }
}

TEST(StandinRender, ChangedAreaCoversALabelAndEverythingOnAResize) {
    Assets assets = test::PlaceholderAssets();
    Frame a{WindowKind::Game, 100, 80, {{DrawOp::Kind::Fill, {0, 0, 99, 79}, 0x101010, "", false}}};
    Frame b = a;
    b.ops.push_back({DrawOp::Kind::Label, {10, 40, 10, 40}, 0, "abc", false});
    const Rect label = ChangedArea(a, b, assets);
    EXPECT_TRUE(label.contains(10, 40 - 10)) << "the text's ascent";
    EXPECT_TRUE(label.contains(10 + 3 * 6, 40)) << "three characters of the 6-pixel font";
    Frame c = a;
    c.width = 120;
    EXPECT_EQ(ChangedArea(a, c, assets), (Rect{0, 0, 119, 79}));
}

}  // namespace
}  // namespace orlo::standin
