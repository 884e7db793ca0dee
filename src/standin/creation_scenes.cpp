// The character creation of a fresh account and the quest dialog of the novice questline.
// Positions follow what the creation flows look at (client pixels of the game window):
//  - "新区功能\\一键创号\\荐字.bmp" inside (78,76)–(247,149) marks the creation screen;
//  - the name label "起号名字.bmp" inside (53,231)–(110,255), its box 20 px below the label's
//    corner; typing into the box raises the name confirmation "确定起号名字.bmp", whose click
//    takes the name and the keyboard focus away from the box;
//  - the country field "起号国家框.bmp" inside (62,516)–(252,693) at (219,648); a click opens
//    the country list above it, four rows of ten, scrolled by the wheel; a country shows white,
//    blue once chosen;
//  - the female icon 20 px above "选择女.bmp" inside (150,441)–(202,497) (male is the default);
//  - the confirm button "起号界面完成.bmp" and, once the character exists, the enter button
//    "进入游戏.bmp" of the creation screen inside (324,636)–(685,760);
//  - in the game, a click on the quest tracker (1034,269) walks to the next quest giver: its
//    dialog shows "起号完成任务.bmp", then after that click "起号接受任务.bmp", both inside
//    (808,518)–(1058,611); the accept click closes the dialog.
// The client records the name taken, each country chosen, the gender, the creation, the enter
// click and the quest buttons clicked.

#include "orlo/standin/scenes.h"

#include "orlo/image/image.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace orlo::standin {
namespace {

constexpr Rect kGameArea{0, 0, kGameWidth - 1, kGameHeight - 1};

// Mid-tone colours (see scene.h).
constexpr std::uint32_t kCreationBack = Rgb(108, 104, 128);
constexpr std::uint32_t kPanel = Rgb(132, 128, 140);
constexpr std::uint32_t kButton = Rgb(150, 128, 100);
constexpr std::uint32_t kChosen = Rgb(156, 144, 112);
constexpr std::uint32_t kListBack = Rgb(120, 124, 136);
constexpr std::uint32_t kDialog = Rgb(140, 140, 150);

constexpr std::string_view kFolder = R"(新区功能\\起号任务\\国家\\)";
constexpr std::array<std::string_view, 10> kCountries = {"楚国", "吴国", "魏国", "燕国", "齐国",
                                                         "宋国", "周国", "唐国", "赵国", "汉国"};

// Creation screen.
constexpr int kMarkX = 100, kMarkY = 100;
constexpr int kNameLabelX = 60, kNameLabelY = 235;
constexpr Rect kNameRect{56, 252, 250, 272};
constexpr Rect kMaleIcon{90, 430, 140, 458};
constexpr Rect kFemaleIcon{150, 430, 200, 458};
constexpr int kFemaleLabelX = 160, kFemaleLabelY = 462;
constexpr Rect kCountryRows{70, 520, 240, 607};  // four rows of 22
constexpr Rect kCountryField{62, 630, 250, 665};
constexpr int kCountryFieldX = 70, kCountryFieldY = 640;
constexpr Rect kConfirmButton{390, 690, 480, 725};
constexpr int kConfirmX = 400, kConfirmY = 700;
constexpr Rect kEnterButton{550, 690, 640, 725};
constexpr int kEnterX = 560, kEnterY = 700;

// Name confirmation.
constexpr Rect kNameConfirmArea{480, 330, 800, 470};
constexpr int kNameConfirmX = 600, kNameConfirmY = 420;
constexpr Rect kNameConfirmButton{600, 420, 660, 445};

// Quest tracker and dialog.
constexpr Rect kTracker{990, 250, 1270, 290};
constexpr Rect kQuestArea{790, 500, 1070, 630};
constexpr int kCompleteX = 840, kCompleteY = 560;
constexpr Rect kCompleteButton{840, 560, 900, 585};
constexpr int kAcceptX = 960, kAcceptY = 560;
constexpr Rect kAcceptButton{960, 560, 1020, 585};

Action Choose(std::string_view name, std::string_view value, std::string record = {}) {
    return {ActionKind::Choose, std::string(name) + "=" + std::string(value), std::move(record)};
}

std::string Is(std::string_view name, std::string_view value) {
    return std::string(name) + "=" + std::string(value);
}

Layer NewLayer(std::string_view name, Rect area, std::uint32_t background) {
    Layer l;
    l.name = std::string(name);
    l.window = WindowKind::Game;
    l.area = area;
    l.background = background;
    return l;
}

Layer CreationScene() {
    const std::string gender(kGenderChoice), country(kCountryChoice);
    const std::string female = Is(gender, "female");
    const std::string male = Is(gender, "male");
    const std::string listOpen = Is("countrylist", "open");
    const std::string created = Is("created", "yes");
    const std::string notCreated = Is("created", "no");

    Layer scene = NewLayer(kCreationScene, kGameArea, kCreationBack);
    scene.choices = {{gender, "male"}, {country, ""}, {"countrylist", "closed"}, {"created", "no"}};
    scene.panels = {{{60, 80, 260, 150}, kPanel, {}},
                    {kMaleIcon, kButton, {}},
                    {kMaleIcon, kChosen, male},
                    {kFemaleIcon, kButton, {}},
                    {kFemaleIcon, kChosen, female},
                    {{kCountryRows.x1 - 4, kCountryRows.y1 - 4, kCountryRows.x2 + 4, kCountryRows.y2 + 4},
                     kListBack,
                     listOpen},
                    {kCountryField, kPanel, {}},
                    {kConfirmButton, kButton, notCreated},
                    {kEnterButton, kButton, created}};
    scene.labels = {{20, 20, "Zhengtu (stand-in): create a character"},
                    {kNameRect.x1, kNameRect.y1 - 22, "Name"},
                    {kMaleIcon.x1 + 6, kMaleIcon.y1 + 18, "Male"},
                    {kFemaleIcon.x1 + 2, kFemaleIcon.y1 + 18, "Female"},
                    {kCountryField.x1 + 40, kCountryField.y1 + 22, "Country"},
                    {kConfirmButton.x1 + 30, kConfirmButton.y1 + 28, "Create"},
                    {kEnterButton.x1 + 30, kEnterButton.y1 + 28, "Enter"}};
    scene.boxes = {{std::string(kNameBox), kNameRect, false, 12, std::string(kNameConfirmPopup)}};
    scene.pictures = {
        {R"(新区功能\\一键创号\\荐字.bmp)", kMarkX, kMarkY, {}},
        {R"(新区功能\\一键创号\\起号名字.bmp)", kNameLabelX, kNameLabelY, {}},
        {R"(新区功能\\一键创号\\选择女.bmp)", kFemaleLabelX, kFemaleLabelY, gender + "!=female"},
        {R"(新区功能\\一键创号\\已选择女.bmp)", kFemaleLabelX, kFemaleLabelY, female},
        {std::string(kFolder) + "起号国家框.bmp", kCountryFieldX, kCountryFieldY, {}},
        {std::string(kFolder) + "起号界面完成.bmp", kConfirmX, kConfirmY, notCreated},
        {std::string(kFolder) + "进入游戏.bmp", kEnterX, kEnterY, created}};
    scene.hotspots = {
        {kNameRect, Gesture::Click, {ActionKind::Focus, std::string(kNameBox)}},
        {kMaleIcon, Gesture::Click, Choose(gender, "male", "gender")},
        {kFemaleIcon, Gesture::Click, Choose(gender, "female", "gender")},
        {kCountryField, Gesture::Click, Choose("countrylist", "open")},
        {kConfirmButton, Gesture::Click, Choose("created", "yes", "create"), notCreated},
        {kEnterButton, Gesture::Click, {ActionKind::GoTo, std::string(kGameScene), "enter"}, created},
    };

    ListBox list;
    list.name = country;
    list.area = kCountryRows;
    list.rowHeight = 22;
    list.visibleRows = 4;
    list.pictureDx = 10;
    list.pictureDy = 3;
    list.when = listOpen;
    list.record = "country";
    for (std::string_view c : kCountries) {
        const std::string stem = std::string(kFolder) + "起号" + std::string(c);
        list.entries.push_back({std::string(c), stem + "白.bmp", stem + "蓝.bmp"});
    }
    scene.lists = {std::move(list)};
    return scene;
}

Layer NameConfirmation() {
    Layer popup = NewLayer(kNameConfirmPopup, kNameConfirmArea, kDialog);
    popup.labels = {{kNameConfirmArea.x1 + 12, kNameConfirmArea.y1 + 20, "Use this name?"}};
    popup.pictures = {{"确定起号名字.bmp", kNameConfirmX, kNameConfirmY, {}}};
    popup.hotspots = {{kNameConfirmButton, Gesture::Click, {ActionKind::Blur, {}, "name"}}};
    return popup;
}

Layer QuestDialog() {
    const std::string quest(kQuestChoice);
    Layer popup = NewLayer(kQuestPopup, kQuestArea, kDialog);
    popup.choices = {{quest, "complete"}};
    popup.labels = {{kQuestArea.x1 + 12, kQuestArea.y1 + 20, "Quest"}};
    popup.panels = {{kCompleteButton, kButton, Is(quest, "complete")},
                    {kAcceptButton, kButton, Is(quest, "accept")}};
    popup.pictures = {
        {R"(新区功能\\起号任务\\起号完成任务.bmp)", kCompleteX, kCompleteY, Is(quest, "complete")},
        {R"(新区功能\\起号任务\\起号接受任务.bmp)", kAcceptX, kAcceptY, Is(quest, "accept")}};
    popup.hotspots = {
        {kCompleteButton, Gesture::Click, Choose(quest, "accept", "quest-complete"), Is(quest, "complete")},
        {kAcceptButton, Gesture::Click, {ActionKind::ClosePopup, {}, "quest-accept"}, Is(quest, "accept")},
    };
    return popup;
}

}  // namespace

void AddCreationScenes(SceneBook& book) {
    auto game = std::find_if(book.scenes.begin(), book.scenes.end(),
                             [](const Layer& l) { return l.name == kGameScene; });
    if (game == book.scenes.end()) throw std::logic_error("the creation scenes need the game scene");
    game->hotspots.push_back(
        {kTracker, Gesture::Click, {ActionKind::OpenPopup, std::string(kQuestPopup), "tracker"}});
    book.scenes.push_back(CreationScene());
    book.popups.push_back(NameConfirmation());
    book.popups.push_back(QuestDialog());
}

}  // namespace orlo::standin
