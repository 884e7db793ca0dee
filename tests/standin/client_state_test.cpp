// The stand-in's screens react to the clicks and keys the login flow sends, at the points it
// sends them, and nowhere else.

#include "standin_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orlo::standin {
namespace {

struct Input {
    enum Kind { Press, DoublePress, SlowPair, Key, CtrlKey } kind = Press;
    int x = 0, y = 0;
    std::uint32_t keysym = 0;
    int button = 1;
};

Input At(int x, int y, int button = 1) { return {Input::Press, x, y, 0, button}; }
// A point given in screen pixels of the launcher's desktop.
Input OnScreen(int x, int y) { return At(x - kLauncherGeometry.x1, y - kLauncherGeometry.y1); }
Input Double(int x, int y) { return {Input::DoublePress, x, y, 0, 1}; }
Input Slow(int x, int y) { return {Input::SlowPair, x, y, 0, 1}; }
Input Key(std::uint32_t keysym) { return {Input::Key, 0, 0, keysym, 1}; }
Input Ctrl(std::uint32_t keysym) { return {Input::CtrlKey, 0, 0, keysym, 1}; }

// Plays inputs; separate presses lie a second apart, the two of a double press 30 ms apart.
struct Player {
    explicit Player(ClientState& s) : state(s) {}
    ClientState& state;
    std::int64_t now = 0;
    std::vector<Submission> submitted;
    bool windowChanged = false;

    void note(const ClientState::Result& r) {
        if (r.submitted) submitted.push_back(*r.submitted);
        windowChanged |= r.windowChanged;
    }
    void play(const Input& in) {
        switch (in.kind) {
        case Input::Press:
            note(state.press(in.x, in.y, in.button, now += 1000));
            break;
        case Input::DoublePress:
            note(state.press(in.x, in.y, 1, now += 1000));
            note(state.press(in.x, in.y, 1, now += 30));
            break;
        case Input::SlowPair:
            note(state.press(in.x, in.y, 1, now += 1000));
            note(state.press(in.x, in.y, 1, now += 500));
            break;
        case Input::Key:
        case Input::CtrlKey:
            note(state.key(in.keysym, in.kind == Input::CtrlKey));
            break;
        }
    }
    void play(const std::vector<Input>& inputs) {
        for (const auto& in : inputs) play(in);
    }
    void type(std::u32string_view text) {
        for (char32_t c : text) play(Key(c < 0x100 ? c : 0x01000000u + c));
    }
};

using test::Shows;
using test::Start;

TEST(StandinScenes, BookIsSound) { EXPECT_EQ(StandinScenes().check(), std::vector<std::string>{}); }

TEST(StandinScenes, CheckFindsBrokenBooks) {
    struct Case {
        const char* what;
        std::function<void(SceneBook&)> breakIt;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"unknown scene", [](SceneBook& b) { b.scenes[0].hotspots[0].action.target = "nowhere"; },
         "unknown scene"},
        {"other window", [](SceneBook& b) { b.scenes[0].hotspots[0].action.target = "game"; },
         "another window"},
        {"unknown box",
         [](SceneBook& b) {
             b.scenes[2].hotspots[0].action = {ActionKind::Focus, "nothing"};
         },
         "unknown text box"},
        {"hotspot outside",
         [](SceneBook& b) {
             b.scenes[5].hotspots.push_back({{1270, 790, 1290, 810}, {}, {}});
         },
         "hotspot outside"},
        {"scene closing itself",
         [](SceneBook& b) {
             b.scenes[5].keys.push_back({kKeyEscape, {ActionKind::ClosePopup, {}}});
         },
         "only a popup"},
        {"bad condition", [](SceneBook& b) { b.scenes[2].pictures[0].when = "focus=nothing"; },
         "bad condition"},
        {"name twice", [](SceneBook& b) { b.scenes.push_back(b.scenes[0]); }, "used twice"},
    };
    for (const auto& c : cases) {
        SceneBook book = StandinScenes();
        ASSERT_EQ(book.scenes[2].name, kLoginScene);
        ASSERT_EQ(book.scenes[5].name, kGameScene);
        c.breakIt(book);
        const auto problems = book.check();
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [&](const std::string& p) {
            return p.find(c.expected) != std::string::npos;
        })) << c.what;
    }
}

TEST(ClientState, InputMovesBetweenScenes) {
    const Input typeA = Key('a');
    struct Case {
        const char* what;
        std::string_view start;
        std::vector<Input> inputs;
        std::string_view scene;
        std::string focus;
    };
    const std::vector<Case> cases = {
        {"launcher start button", kLauncherScene, {OnScreen(1482, 716)}, kLauncherLoginScene, ""},
        {"launcher: a click beside the button", kLauncherScene, {OnScreen(1425, 716)}, kLauncherScene, ""},
        {"launcher play button opens the game", kLauncherLoginScene, {OnScreen(1356, 119)}, kLoginScene, ""},
        {"launcher: the start button is gone",
         kLauncherLoginScene,
         {OnScreen(1482, 716)},
         kLauncherLoginScene,
         ""},
        {"account box", kLoginScene, {At(861, 278)}, kLoginScene, "account"},
        {"password box", kLoginScene, {At(882, 304)}, kLoginScene, "password"},
        {"focus stays on a click beside the boxes",
         kLoginScene,
         {At(882, 304), At(600, 100)},
         kLoginScene,
         "password"},
        {"login button", kLoginScene, {At(861, 278), typeA, At(772, 375)}, kConfirmScene, ""},
        {"Enter", kLoginScene, {At(861, 278), typeA, At(882, 304), Key(kKeyReturn)}, kConfirmScene, ""},
        {"keypad Enter", kLoginScene, {At(861, 278), typeA, Key(kKeyKpEnter)}, kConfirmScene, ""},
        {"no login without an account",
         kLoginScene,
         {At(882, 304), typeA, At(772, 375)},
         kLoginScene,
         "password"},
        {"confirmation button", kConfirmScene, {At(514, 399)}, kCharacterListScene, ""},
        {"Enter does not confirm", kConfirmScene, {Key(kKeyReturn)}, kConfirmScene, ""},
        {"double click enters the game", kCharacterListScene, {Double(262, 363)}, kGameScene, ""},
        {"one click only selects", kCharacterListScene, {At(262, 363)}, kCharacterListScene, ""},
        {"a slow pair is two clicks", kCharacterListScene, {Slow(262, 363)}, kCharacterListScene, ""},
        {"right clicks do not select",
         kCharacterListScene,
         {At(262, 363, 3), Key(kKeyEscape)},
         kCharacterListScene,
         ""},
        {"Esc without a selection stays", kCharacterListScene, {Key(kKeyEscape)}, kCharacterListScene, ""},
        {"Esc after a selection enters",
         kCharacterListScene,
         {At(262, 363), Key(kKeyEscape)},
         kGameScene,
         ""},
        {"enter button needs a selection", kCharacterListScene, {At(612, 748)}, kCharacterListScene, ""},
        {"enter button after a selection", kCharacterListScene, {At(262, 363), At(612, 748)}, kGameScene, ""},
        {"Esc in the game does nothing", kGameScene, {Key(kKeyEscape)}, kGameScene, ""},
    };
    for (const auto& c : cases) {
        ClientState state = Start(c.start);
        Player{state}.play(c.inputs);
        EXPECT_EQ(state.scene().name, c.scene) << c.what;
        EXPECT_EQ(state.focus(), c.focus) << c.what;
    }
}

TEST(ClientState, LauncherGivesWayToTheGameWindow) {
    ClientState state = Start(kLauncherScene);
    EXPECT_EQ(state.window(), WindowKind::Launcher);
    Player p{state};
    p.play({OnScreen(1482, 716)});
    EXPECT_FALSE(p.windowChanged);
    p.play({OnScreen(1356, 119)});
    EXPECT_TRUE(p.windowChanged);
    EXPECT_EQ(state.window(), WindowKind::Game);
    const Frame f = state.frame();
    EXPECT_EQ(f.width, kGameWidth);
    EXPECT_EQ(f.height, kGameHeight);
}

TEST(ClientState, SoftKeyboardShowsOnlyWhilePasswordHasFocus) {
    ClientState state = Start(kLoginScene);
    Player p{state};
    EXPECT_FALSE(Shows(state, "小键盘回车.bmp"));
    p.play({At(882, 304)});
    EXPECT_TRUE(Shows(state, "小键盘回车.bmp"));
    p.play({At(861, 278)});
    EXPECT_FALSE(Shows(state, "小键盘回车.bmp"));
}

TEST(ClientState, TypingEditsTheFocusedBox) {
    ClientState state = Start(kLoginScene);
    Player p{state};
    p.type(U"lost");  // no box has the focus yet
    EXPECT_EQ(state.boxText(kAccountBox), "");

    p.play({At(861, 278)});
    p.type(U"Ab é中文");
    EXPECT_EQ(state.boxText(kAccountBox), "Ab é中文");
    p.play({Key(kKeyBackSpace)});
    EXPECT_EQ(state.boxText(kAccountBox), "Ab é中");
    p.play({Key(kKeyDelete), Ctrl('x'), Key(0xffbe /* F1 */)});
    EXPECT_EQ(state.boxText(kAccountBox), "Ab é中");
    for (int i = 0; i < 25; ++i) p.play({Key(kKeyBackSpace), Key(kKeyDelete)});
    EXPECT_EQ(state.boxText(kAccountBox), "");

    p.play({At(882, 304), Key(0xffb7 /* KP_7 */)});
    p.type(U"x");
    EXPECT_EQ(state.boxText(kPasswordBox), "7x");
    EXPECT_EQ(state.boxText(kAccountBox), "");
    // The password shows as stars.
    const Frame f = state.frame();
    auto box = std::find_if(f.ops.begin(), f.ops.end(),
                            [](const DrawOp& op) { return op.kind == DrawOp::Kind::Box && op.focused; });
    ASSERT_NE(box, f.ops.end());
    EXPECT_EQ(box->name, "**");
}

TEST(ClientState, BoxesHoldAtMostTheirLength) {
    ClientState state = Start(kLoginScene);
    Player p{state};
    p.play({At(861, 278)});
    p.type(std::u32string(40, U'中'));
    EXPECT_EQ(Utf8Length(state.boxText(kAccountBox)), 32u);
}

// The whole login worker's input, as LoginAccount, EscSweep and ClosePopups send it.
TEST(ClientState, LoginWorkerSequenceEndsInTheGame) {
    ClientOptions options;
    options.popupsOnEntry[std::string(kGameScene)] = {std::string(kClosePopup)};
    ClientState state = Start(kLoginScene, options);
    Player p{state};
    p.play({At(861, 278)});
    ASSERT_FALSE(Shows(state, "小键盘回车.bmp"));
    for (int i = 0; i < 25; ++i) p.play({Key(kKeyBackSpace), Key(kKeyDelete)});
    p.type(U"玩家01");
    p.play({At(882, 304)});
    ASSERT_TRUE(Shows(state, "小键盘回车.bmp"));
    for (int i = 0; i < 20; ++i) p.play({Key(kKeyBackSpace)});
    p.type(U"pa=ss 密");
    p.play({At(772, 375), Key(kKeyReturn)});
    ASSERT_TRUE(Shows(state, "登录确定.bmp"));
    p.play({At(514, 399)});
    ASSERT_TRUE(Shows(state, "进入游戏.bmp"));
    p.play({Double(262, 363)});
    for (int i = 0; i < 6; ++i) p.play({Key(kKeyEscape)});
    EXPECT_EQ(state.scene().name, kGameScene);
    ASSERT_TRUE(Shows(state, "叉号.bmp"));  // Esc leaves the popup open ...
    p.play({At(810 + 2, 186)});             // ... its close button closes it
    EXPECT_FALSE(Shows(state, "叉号.bmp"));
    EXPECT_TRUE(Shows(state, "包裹栏.bmp"));

    ASSERT_EQ(p.submitted.size(), 1u);  // the click and the Enter after it log in once
    EXPECT_EQ(p.submitted[0].scene, kLoginScene);
    const std::vector<std::pair<std::string, std::string>> fields = {{"account", "玩家01"},
                                                                     {"password", "pa=ss 密"}};
    EXPECT_EQ(p.submitted[0].fields, fields);
}

TEST(ClientState, PopupsTakeInputInsideTheirArea) {
    ClientState state = Start(kGameScene);
    Player p{state};
    EXPECT_TRUE(state.popups().empty());
    p.play({Key(kKeyF12)});
    ASSERT_EQ(state.popups().size(), 1u);
    p.play({Key(kKeyF12)});  // already open
    EXPECT_EQ(state.popups().size(), 1u);
    p.play({At(600, 300), At(834, 186), At(812, 202)});  // inside the popup, beside its close button
    EXPECT_EQ(state.popups().size(), 1u);
    p.play({At(833, 201)});  // the button's bottom-right pixel
    EXPECT_TRUE(state.popups().empty());
}

TEST(ClientState, PopupsOnEntryOpenEachTimeTheSceneShows) {
    ClientOptions options;
    options.popupsOnEntry[std::string(kGameScene)] = {std::string(kClosePopup)};
    ClientState state = Start(kCharacterListScene, options);
    EXPECT_TRUE(state.popups().empty());
    Player{state}.play({Double(262, 363)});
    EXPECT_EQ(state.popups().size(), 1u);
}

TEST(ClientState, UnknownNamesAreRefused) {
    EXPECT_THROW(Start("nowhere"), std::invalid_argument);
    ClientOptions options;
    options.popupsOnEntry["game"] = {"nothing"};
    EXPECT_THROW(Start(kGameScene, options), std::invalid_argument);
}

TEST(ClientState, KeysymsTypeTheirCharacters) {
    struct Case {
        std::uint32_t keysym;
        char32_t cp;
    };
    const Case cases[] = {{'a', U'a'},     {0xe9, U'é'},    {0x01004e2d, U'中'}, {0x0101f600, U'😀'},
                          {0xffb3, U'3'},  {kKeyReturn, 0}, {0x1000007, 0},      {0x0100d800, 0},
                          {0x01110000, 0}, {0x7f, 0},       {0xff, U'ÿ'},        {0x0100, 0}};
    for (const auto& c : cases) EXPECT_EQ(KeysymToCodepoint(c.keysym), c.cp) << std::hex << c.keysym;
}

TEST(ClientState, PopUtf8RemovesWholeCharacters) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {{"", ""},
                          {"a", ""},
                          {"ab", "a"},
                          {"a中", "a"},
                          {"a😀", "a"},
                          {"a\xe4\xb8", "a\xe4"},
                          {"\x80\x80", "\x80"},
                          {"é", ""}};
    for (const auto& c : cases) {
        std::string s = c.in;
        PopUtf8(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

}  // namespace
}  // namespace orlo::standin
