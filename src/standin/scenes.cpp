// The stand-in client's screens. Positions follow what the login flow looks at:
//  - launcher (screen pixels of a 1920 × 1080 desktop): "陆.bmp" inside (1292,670)–(1481,757)
//    on the start button that a click at (1482,716) presses; then "密码陆.bmp" inside
//    (1126,432)–(1190,461), and the button at (1356,119) opens the game window;
//  - game window (client pixels): account box at (861,278), password box at (882,304), the
//    soft keyboard "小键盘回车.bmp" inside (74,204)–(941,690) while the password box has the
//    focus, the login button at (772,375) (Enter works too), the confirmation "登录确定.bmp"
//    inside (394,301)–(624,462) with its button at (514,399), the character list with
//    "进入游戏.bmp" inside (410,697)–(862,796), the title "角色选择" in ffc800 inside
//    (547,260)–(733,360) and the first character at (262,363), and the game with "包裹栏.bmp"
//    inside (410,697)–(862,796).

#include "orlo/standin/scenes.h"

#include "orlo/standin/carts.h"
#include "orlo/standin/event_scenes.h"
#include "orlo/standin/questline_scenes.h"
#include "orlo/standin/sea.h"

#include "orlo/image/image.h"

#include <algorithm>
#include <set>

namespace orlo::standin {
namespace {

constexpr int kLx = kLauncherGeometry.x1, kLy = kLauncherGeometry.y1;

// Launcher layers are written in screen pixels and stored in window pixels.
constexpr Rect OnLauncher(Rect screen) {
    return {screen.x1 - kLx, screen.y1 - kLy, screen.x2 - kLx, screen.y2 - kLy};
}
constexpr int LauncherX(int screenX) { return screenX - kLx; }
constexpr int LauncherY(int screenY) { return screenY - kLy; }

constexpr Rect kLauncherArea{0, 0, kLauncherGeometry.width() - 1, kLauncherGeometry.height() - 1};
constexpr Rect kGameArea{0, 0, kGameWidth - 1, kGameHeight - 1};

// Mid-tone colours (see scene.h).
constexpr std::uint32_t kLauncherBack = Rgb(112, 120, 144);
constexpr std::uint32_t kLauncherBanner = Rgb(128, 136, 156);
constexpr std::uint32_t kButton = Rgb(150, 128, 100);
constexpr std::uint32_t kLoginBack = Rgb(100, 110, 130);
constexpr std::uint32_t kDialog = Rgb(140, 140, 150);
constexpr std::uint32_t kSoftKeyboard = Rgb(120, 132, 120);
constexpr std::uint32_t kListBack = Rgb(104, 100, 120);
constexpr std::uint32_t kSlot = Rgb(130, 120, 100);
constexpr std::uint32_t kSlotSelected = Rgb(156, 144, 112);
constexpr std::uint32_t kGameBack = Rgb(110, 130, 105);
constexpr std::uint32_t kBar = Rgb(120, 110, 100);
constexpr std::uint32_t kPopup = Rgb(140, 130, 120);

// Launcher, first screen: the start button carries "陆.bmp".
constexpr Rect kStartButton{1430, 700, 1520, 735};
constexpr int kLuX = 1440, kLuY = 710;
// Launcher, second screen: the password-login tab carries "密码陆.bmp"; the button at the top
// opens the game.
constexpr Rect kPasswordTab{1130, 434, 1188, 459};
constexpr int kMimaLuX = 1140, kMimaLuY = 438;
constexpr Rect kEnterGameButton{1320, 105, 1400, 135};

// Login screen.
constexpr Rect kLoginDialog{700, 240, 1000, 400};
constexpr Rect kAccountRect{790, 268, 960, 289};
constexpr Rect kPasswordRect{790, 294, 960, 315};
constexpr Rect kLoginButton{740, 362, 810, 388};
constexpr Rect kSoftKeyboardPanel{300, 420, 700, 600};
constexpr int kSoftKeyboardEnterX = 640, kSoftKeyboardEnterY = 570;

// Login confirmation.
constexpr Rect kConfirmDialog{404, 320, 614, 450};
constexpr Rect kConfirmButton{490, 385, 540, 414};
constexpr int kConfirmX = 502, kConfirmY = 392;

// Character list.
constexpr Rect kListTitlePanel{560, 280, 720, 330};
constexpr int kTitleX = 590, kTitleY = 300;
constexpr Rect kCharacterSlot{180, 330, 360, 400};
constexpr Rect kBottomBar{410, 720, 862, 790};
constexpr Rect kEnterButton{590, 732, 634, 764};
constexpr int kEnterX = 600, kEnterY = 740;

// Game.
constexpr int kBagX = 560, kBagY = 750;
constexpr Rect kPopupArea{440, 180, 840, 480};
constexpr int kCloseX = 810, kCloseY = 186;
constexpr Rect kCloseButton{kCloseX, kCloseY, kCloseX + 23, kCloseY + 15};

Action GoTo(std::string_view scene) { return {ActionKind::GoTo, std::string(scene)}; }

Layer NewLayer(std::string_view name, WindowKind window, Rect area, std::uint32_t background) {
    Layer l;
    l.name = std::string(name);
    l.window = window;
    l.area = area;
    l.background = background;
    return l;
}

SceneBook Build() {
    SceneBook book;
    const Rect banner = OnLauncher({1110, 100, 1529, 160});

    Layer launcher = NewLayer(kLauncherScene, WindowKind::Launcher, kLauncherArea, kLauncherBack);
    launcher.panels = {{banner, kLauncherBanner, {}}, {OnLauncher(kStartButton), kButton, {}}};
    launcher.labels = {{20, 40, "Zhengtu launcher"}, {LauncherX(1470), LauncherY(727), "Start"}};
    launcher.pictures = {{"陆.bmp", LauncherX(kLuX), LauncherY(kLuY), {}}};
    launcher.hotspots = {{OnLauncher(kStartButton), Gesture::Click, GoTo(kLauncherLoginScene)}};
    book.scenes.push_back(std::move(launcher));

    Layer launcherLogin = NewLayer(kLauncherLoginScene, WindowKind::Launcher, kLauncherArea, kLauncherBack);
    launcherLogin.panels = {{banner, kLauncherBanner, {}},
                            {OnLauncher(kEnterGameButton), kButton, {}},
                            {OnLauncher(kPasswordTab), kButton, {}}};
    launcherLogin.labels = {{20, 40, "Zhengtu launcher"},
                            {LauncherX(1330), LauncherY(124), "Play"},
                            {LauncherX(1130), LauncherY(480), "Password login"}};
    launcherLogin.pictures = {{"密码陆.bmp", LauncherX(kMimaLuX), LauncherY(kMimaLuY), {}}};
    launcherLogin.hotspots = {
        {OnLauncher(kEnterGameButton), Gesture::Click, {ActionKind::OpenGame, std::string(kLoginScene)}}};
    book.scenes.push_back(std::move(launcherLogin));

    const std::string passwordFocus = "focus=" + std::string(kPasswordBox);
    Layer login = NewLayer(kLoginScene, WindowKind::Game, kGameArea, kLoginBack);
    login.panels = {{kLoginDialog, kDialog, {}},
                    {kLoginButton, kButton, {}},
                    {kSoftKeyboardPanel, kSoftKeyboard, passwordFocus}};
    login.labels = {{712, 258, "Zhengtu login"},
                    {712, 283, "Account"},
                    {712, 309, "Password"},
                    {758, 380, "Login"},
                    {310, 438, "Soft keyboard"}};
    login.boxes = {{std::string(kAccountBox), kAccountRect, false, 32},
                   {std::string(kPasswordBox), kPasswordRect, true, 32}};
    login.pictures = {{"小键盘回车.bmp", kSoftKeyboardEnterX, kSoftKeyboardEnterY, passwordFocus}};
    login.hotspots = {{kAccountRect, Gesture::Click, {ActionKind::Focus, std::string(kAccountBox)}},
                      {kPasswordRect, Gesture::Click, {ActionKind::Focus, std::string(kPasswordBox)}},
                      {kLoginButton, Gesture::Click, {ActionKind::Submit, std::string(kConfirmScene)}}};
    login.keys = {{kKeyReturn, {ActionKind::Submit, std::string(kConfirmScene)}},
                  {kKeyKpEnter, {ActionKind::Submit, std::string(kConfirmScene)}}};
    book.scenes.push_back(std::move(login));

    Layer confirm = NewLayer(kConfirmScene, WindowKind::Game, kGameArea, kLoginBack);
    confirm.panels = {
        {kLoginDialog, kDialog, {}}, {kConfirmDialog, kDialog, {}}, {kConfirmButton, kButton, {}}};
    confirm.labels = {{712, 258, "Zhengtu login"}, {420, 345, "Logged in. Continue?"}};
    confirm.pictures = {{"登录确定.bmp", kConfirmX, kConfirmY, {}}};
    confirm.hotspots = {{kConfirmButton, Gesture::Click, GoTo(kCharacterListScene)}};
    book.scenes.push_back(std::move(confirm));

    Layer list = NewLayer(kCharacterListScene, WindowKind::Game, kGameArea, kListBack);
    list.panels = {{kListTitlePanel, kDialog, {}},
                   {kCharacterSlot, kSlot, {}},
                   {kCharacterSlot, kSlotSelected, "selected"},
                   {kBottomBar, kBar, {}},
                   {kEnterButton, kButton, {}}};
    list.labels = {{200, 370, "Character 1"}, {430, 745, "Enter the game"}};
    list.pictures = {{"进入游戏.bmp", kEnterX, kEnterY, {}}};
    list.texts = {{"角色选择", kTitleX, kTitleY, kTitleColour, {}}};
    list.hotspots = {{kCharacterSlot, Gesture::Click, {ActionKind::Select, "character 1"}},
                     {kCharacterSlot, Gesture::DoubleClick, GoTo(kGameScene)},
                     {kEnterButton, Gesture::Click, {ActionKind::GoToIfSelected, std::string(kGameScene)}}};
    // Esc (or Enter) leaves the list for the game once a character is selected.
    list.keys = {{kKeyEscape, {ActionKind::GoToIfSelected, std::string(kGameScene)}},
                 {kKeyReturn, {ActionKind::GoToIfSelected, std::string(kGameScene)}}};
    book.scenes.push_back(std::move(list));

    Layer game = NewLayer(kGameScene, WindowKind::Game, kGameArea, kGameBack);
    game.panels = {{kBottomBar, kBar, {}}};
    game.labels = {{20, 20, "Zhengtu (stand-in): in game"}, {430, 745, "Bag"}};
    game.pictures = {{"包裹栏.bmp", kBagX, kBagY, {}}};
    game.keys = {{kKeyF12, {ActionKind::OpenPopup, std::string(kClosePopup)}}};
    book.scenes.push_back(std::move(game));

    // A window of the game that only its close button ("叉号.bmp") closes; Esc leaves it open.
    Layer popup = NewLayer(kClosePopup, WindowKind::Game, kPopupArea, kPopup);
    popup.labels = {{kPopupArea.x1 + 12, kPopupArea.y1 + 20, "A game window"}};
    popup.pictures = {{"叉号.bmp", kCloseX, kCloseY, {}}};
    popup.hotspots = {{kCloseButton, Gesture::Click, {ActionKind::ClosePopup, {}}}};
    book.popups.push_back(std::move(popup));
    AddCreationScenes(book);
    AddEventScenes(book);
    AddQuestlineScenes(book);
    book.scenes.push_back(SeaLayer(DefaultSeaMonsters()));
    book.scenes.push_back(CartsLayer());
    return book;
}

template <typename Get>
std::vector<std::string> Collect(Get get) {
    std::set<std::string> names;
    const SceneBook& book = StandinScenes();
    for (const auto* layers : {&book.scenes, &book.popups})
        for (const Layer& layer : *layers) get(layer, names);
    return {names.begin(), names.end()};
}

}  // namespace

const SceneBook& StandinScenes() {
    static const SceneBook book = Build();
    return book;
}

std::vector<std::string> StandinPictureNames() {
    return Collect([](const Layer& l, std::set<std::string>& out) {
        for (const auto& p : l.pictures) out.insert(p.picture);
        for (const auto& list : l.lists)
            for (const auto& e : list.entries) {
                out.insert(e.picture);
                out.insert(e.chosenPicture);
            }
        for (const auto& p : l.sprites) out.insert(p.picture);
    });
}

std::vector<std::string> StandinWords() {
    return Collect([](const Layer& l, std::set<std::string>& out) {
        for (const auto& t : l.texts) out.insert(t.word);
    });
}

}  // namespace orlo::standin
