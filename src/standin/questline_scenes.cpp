// The long roads of the novice questline and the guild escort (client pixels of the 1280 × 800
// game window). Every picture lies inside the region its task searches, every click point the
// tasks use lands on a hotspot, and a dialogue's next picture never sits where the one before
// it was clicked (the tasks click some of them twice):
//  - village, opening: "起号踏上征途.bmp" and "起号能力解封.bmp" inside (396,289)–(928,610);
//    the staff class "起号棍字.bmp" inside (199,200)–(786,596), its confirm button inside
//    (316,478)–(582,585) clicked 20 px right and 10 px below its corner; the collector's
//    answer "起号我这就去.bmp" inside (865,552)–(1064,620), then the complete button
//    "起号完成任务1.bmp" inside (316,478)–(582,585);
//  - village dialogue, pendant quiz, martial exam and monkey's box: one picture at a time in
//    (100,100)–(1195,679), on a grid left of the bag, clicked at the offsets the flows use;
//  - bag (key B): (700,300)–(1000,520), items right-clicked at their corners, the shop button
//    "起号商店商.bmp" that opens the shop (300,120)–(600,300) with its dragonflies, whose click
//    gives the quantity box the focus (Enter buys); the experience buff "经验丹1.bmp" inside
//    (0,0)–(185,101) once the pill is used; the bag's dragonfly, clicked and dropped on the
//    item bar's slot at (170,722), then shows as "蜻蜓.bmp" inside (78,660)–(1166,798);
//  - dragonfly panel: "a11.bmp" inside (108,101)–(1206,681), the anchor "蜻蜓王城白.bmp"
//    inside (199,101)–(1077,659) at (300,150), a destination 37 px (凤凰城) or 24 px (王城)
//    below it, the coordinates box 210 px below it; typing raises "逗号坐标.bmp" and the
//    teleport's confirmation "蜻蜓确定.bmp" with its "确定.bmp";
//  - Phoenix city: the dialogues in (100,100)–(1195,679), the fly-there button among them, the
//    event icon "开服狂欢新子.bmp" inside (600,0)–(850,120) and "一键202.bmp" inside
//    (595,549)–(825,627);
//  - royal city: the escort master inside (169,140)–(1130,731), "家族运镖.bmp" and
//    "自动运镖.bmp" inside (0,0)–(1130,731), the chat texts "无敌镖车", "离开" and "接受奖励"
//    inside (0,0)–(1260,656) in their colours, and the reward's "确定.bmp".

#include "orlo/standin/questline_scenes.h"

#include "orlo/image/image.h"
#include "orlo/standin/scenes.h"

#include <string>
#include <vector>

namespace orlo::standin {
namespace {

constexpr Rect kGameArea{0, 0, kGameWidth - 1, kGameHeight - 1};
constexpr std::uint32_t kKeyB = 0x62;  // X keysym of the B key

// Mid-tone colours (see scene.h).
constexpr std::uint32_t kVillageBack = Rgb(112, 132, 100);
constexpr std::uint32_t kCityBack = Rgb(124, 120, 108);
constexpr std::uint32_t kRoyalBack = Rgb(118, 112, 128);
constexpr std::uint32_t kBar = Rgb(120, 110, 100);
constexpr std::uint32_t kPanel = Rgb(136, 126, 116);
constexpr std::uint32_t kShop = Rgb(126, 136, 146);
constexpr std::uint32_t kDialog = Rgb(146, 140, 150);

constexpr Rect kBottomBar{410, 720, 862, 790};
constexpr Rect kItemBar{100, 700, 400, 750};
constexpr Rect kItemSlot{150, 706, 200, 740};
constexpr int kItemBarDragonflyX = 160, kItemBarDragonflyY = 715;

// Bag and shop.
constexpr Rect kBagPanel{700, 300, 1000, 520};
constexpr int kBagCloseX = 970, kBagCloseY = 306;
constexpr Rect kShopPanel{300, 120, 600, 300};
constexpr int kShopCloseX = 570, kShopCloseY = 126;
constexpr int kShopGoodsX = 350, kShopGoodsY = 180;
constexpr Rect kShopCountRect{340, 230, 440, 250};

// Dragonfly panel.
constexpr Rect kFlyPanel{120, 100, 1000, 600};
constexpr int kAnchorX = 300, kAnchorY = 150;
constexpr Rect kCoordinatesRect{290, 352, 420, 372};  // 210 px below the anchor
constexpr Rect kFlyConfirmArea{500, 420, 800, 560};

constexpr std::string_view kClose = "叉号.bmp";
constexpr std::string_view kConfirm = "确定.bmp";
constexpr std::string_view kItemBarDragonfly = "蜻蜓.bmp";

// A picture of the size the placeholders have, as a click target.
constexpr Rect Spot(int x, int y) { return {x, y, x + 23, y + 15}; }
// A click target around a point that lies off its picture.
constexpr Rect Around(int x, int y) { return {x - 6, y - 6, x + 6, y + 6}; }

// Where the dialogues show: a grid inside the dialogue region, left of the bag.
struct Point {
    int x, y;
};
constexpr Point Slot(int i) { return {130 + 110 * (i % 5), 330 + 70 * ((i / 5) % 5)}; }

std::string Is(std::string_view name, std::string_view value) {
    return std::string(name) + "=" + std::string(value);
}

Action Choose(std::string_view name, std::string_view value, std::string_view record) {
    return {ActionKind::Choose, Is(name, value), std::string(record)};
}

Layer NewLayer(std::string_view name, Rect area, std::uint32_t background) {
    Layer l;
    l.name = std::string(name);
    l.window = WindowKind::Game;
    l.area = area;
    l.background = background;
    return l;
}

// One dialogue of a chain: while the step choice reads `id`, `picture` (or the dictionary
// word `word`, in `colour`) shows at (x, y), and a click at (x + dx, y + dy) shows step `next`.
// A step without picture or word waits for a second click off the one before it.
struct ChainStep {
    std::string id;
    std::string_view picture;
    Point at;
    int dx = 0, dy = 0;
    std::string next;
    std::string_view word = {};
    std::uint32_t colour = 0;
};

void AddChain(Layer& l, std::string_view record, const std::vector<ChainStep>& steps) {
    for (const ChainStep& s : steps) {
        const std::string when = Is(kStepChoice, s.id);
        if (!s.picture.empty()) l.pictures.push_back({std::string(s.picture), s.at.x, s.at.y, when});
        if (!s.word.empty()) l.texts.push_back({std::string(s.word), s.at.x, s.at.y, s.colour, when});
        const int x = s.at.x + s.dx, y = s.at.y + s.dy;
        const Rect target = s.dx == 0 && s.dy == 0 ? Spot(x, y) : Around(x, y);
        l.hotspots.push_back({target, Gesture::Click, Choose(kStepChoice, s.next, record), when});
    }
}

#define Q(name) R"(新区功能\\起号任务\\)" name
constexpr std::string_view kFlyThere = R"(新区功能\\起号任务\\蜻蜓\\起号寻路蜻蜓.bmp)";

// The village's dialogues, from the opening screens to the monkey's farewell.
std::vector<ChainStep> VillageSteps() {
    std::vector<ChainStep> steps = {
        {"setout", Q("起号踏上征途.bmp"), {420, 320}, 0, 0, "unseal"},
        {"unseal", Q("起号能力解封.bmp"), {600, 440}, 0, 0, "class"},
        {"class", Q("起号棍字.bmp"), {250, 330}, 0, 0, "class-confirm"},
        {"class-confirm", Q("起号职业棍确定.bmp"), {400, 500}, 20, 10, "errand"},
        {"errand", Q("起号我这就去.bmp"), {1020, 590}, 0, 0, "errand-complete"},
        {"errand-complete", Q("起号完成任务1.bmp"), {480, 540}, 0, 0, "d1"},
    };
    // The village dialogue: painter, heavenly book, literacy, jade pendant.
    const std::vector<std::pair<std::string_view, Point>> dialogue = {
        {Q("起号画师任务.bmp"), {0, 0}},       {Q("起号画师任务画图.bmp"), {0, 0}},
        {Q("起号画师任务什么字.bmp"), {0, 0}}, {Q("起号天书.bmp"), {0, 0}},
        {Q("起号画师任务什么字.bmp"), {0, 0}}, {Q("起号天书.bmp"), {0, 0}},
        {Q("起号天书玉佩.bmp"), {0, 0}},       {Q("起号天书识字.bmp"), {0, 0}},
        {Q("起号天书我这便去.bmp"), {0, 0}},   {Q("起号天书识字.bmp"), {10, 2}},
        {Q("起号识字师傅.bmp"), {0, 0}},       {Q("起号识字识字.bmp"), {0, 0}},
        {Q("起号天书我这便去.bmp"), {0, 0}},   {Q("起号玉佩告诉我.bmp"), {0, 0}},
        {Q("起号天书玉佩.bmp"), {0, 0}},       {Q("起号玉佩告诉我.bmp"), {0, 0}},
        {Q("起号玉佩告疑难.bmp"), {0, 0}},     {Q("起号玉佩告诉我.bmp"), {0, 0}},
        {Q("起号玉佩告疑难.bmp"), {0, 0}},
    };
    // The pendant quiz, the martial exam and the monkey's box.
    const std::vector<std::pair<std::string_view, Point>> exams = {
        {Q("起号玉佩告答题.bmp"), {55, 61}},
        {Q("起号玉佩告答题8重.bmp"), {33, 77}},
        {Q("起号玉佩告答题清源村.bmp"), {35, 39}},
        {Q("起号玉佩告答题本善.bmp"), {43, 76}},
        {Q("起号玉佩告答题做任务.bmp"), {31, 40}},
        {Q("起号玉佩告答题通过.bmp"), {0, 0}},
        {Q("起号玉佩告答题文考.bmp"), {0, 0}},
        {Q("起号玉佩告答题何以.bmp"), {0, 0}},
        {Q("起号武考接受任务.bmp"), {0, 0}},
        // The martial exam.
        {Q("起号玉佩告答题文考.bmp"), {0, 0}},
        {Q("起号玉佩告答题何以.bmp"), {0, 0}},
        {Q("起号玉佩告答题何以.bmp"), {0, 0}},
        {Q("起号武考接受任务.bmp"), {0, 0}},
        {Q("起号完成任务武考.bmp"), {0, 0}},
        {Q("起号武考皇族.bmp"), {0, 0}},
        {Q("起号武考接受任务.bmp"), {0, 0}},
        // The monkey's box.
        {Q("起号箱子.bmp"), {0, 0}},
        {Q("起号箱子皇室.bmp"), {0, 0}},
        {Q("起号箱子皇室告别.bmp"), {0, 0}},
    };
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < dialogue.size(); ++i) ids.push_back("d" + std::to_string(i + 1));
    for (std::size_t i = 0; i < 9; ++i) ids.push_back("quiz" + std::to_string(i + 1));
    for (std::size_t i = 0; i < 7; ++i) ids.push_back("exam" + std::to_string(i + 1));
    for (std::size_t i = 0; i < 3; ++i) ids.push_back("box" + std::to_string(i + 1));
    ids.push_back("flight");
    std::size_t n = 0;
    for (const auto* part : {&dialogue, &exams})
        for (const auto& [picture, offset] : *part) {
            steps.push_back({ids[n], picture, Slot(static_cast<int>(n)), offset.x, offset.y, ids[n + 1]});
            ++n;
        }
    return steps;
}

// The bag, its shop and the item bar of the village.
void AddBag(Layer& l) {
    const std::string open = Is("bag", "open");
    auto item = [&](std::string_view choice, std::string_view value, std::string_view picture, int x, int y,
                    std::string_view then, Gesture gesture = Gesture::RightClick) {
        const std::string when = open + "&" + Is(choice, value);
        l.pictures.push_back({std::string(picture), x, y, when});
        l.hotspots.push_back({Spot(x, y), gesture, Choose(choice, then, "village"), when});
    };
    const std::string shopOpen = Is("shop", "open");
    // The shop lies over the village, so its hotspots come first.
    l.panels.push_back({kShopPanel, kShop, shopOpen});
    l.pictures.push_back({std::string(kClose), kShopCloseX, kShopCloseY, shopOpen});
    l.pictures.push_back({R"(新区功能\\起号任务\\蜻蜓\\商会蜻蜓.bmp)", kShopGoodsX, kShopGoodsY, shopOpen});
    l.hotspots.push_back(
        {Spot(kShopCloseX, kShopCloseY), Gesture::Click, Choose("shop", "closed", {}), shopOpen});
    l.hotspots.push_back({Spot(kShopGoodsX, kShopGoodsY),
                          Gesture::Click,
                          {ActionKind::Focus, std::string(kShopCountBox)},
                          shopOpen});
    l.boxes.push_back({std::string(kShopCountBox), kShopCountRect, false, 4});
    // Enter buys what the quantity box holds.
    l.keys.push_back({kKeyReturn, Choose("dragonflies", "bought", "buy")});

    l.panels.push_back({kBagPanel, kPanel, open});
    l.pictures.push_back({std::string(kClose), kBagCloseX, kBagCloseY, open});
    l.hotspots.push_back({Spot(kBagCloseX, kBagCloseY), Gesture::Click, Choose("bag", "closed", {}), open});
    item("pill", "bag", Q("经验丹.bmp"), 720, 340, "used");
    item("ingot", "bag", Q("元宝.bmp"), 760, 340, "used");
    item("might", "bag", Q("龙之魔力.bmp"), 800, 340, "used");
    item("outfit", "packed", Q("起号炫彩衣服男.bmp"), 840, 340, "opened");
    item("outfit", "opened", Q("起号炫彩衣服男.bmp"), 880, 340, "worn");
    item("painting", "bag", Q("子画.bmp"), 720, 400, "worn");
    // Once bought, a click on the dragonflies picks one up.
    const std::string bought = open + "&" + Is("dragonflies", "bought");
    l.pictures.push_back({Q(R"(蜻蜓\\蜻蜓.bmp)"), 760, 400, bought});
    l.hotspots.push_back({Spot(760, 400), Gesture::Click, Choose("held", "dragonfly", "village"), bought});
    l.pictures.push_back({Q("起号商店商.bmp"), 900, 470, open});
    l.hotspots.push_back({Spot(900, 470), Gesture::Click, Choose("shop", "open", {}), open});
    l.keys.push_back({kKeyB, Choose("bag", "open", {})});

    l.pictures.push_back({Q("经验丹1.bmp"), 20, 40, Is("pill", "used")});
    // The item bar: the dragonfly held is dropped on its slot; using it opens the dragonfly panel.
    l.panels.push_back({kItemBar, kBar, {}});
    const std::string onBar = Is("bar", "dragonfly");
    l.hotspots.push_back(
        {kItemSlot, Gesture::Click, Choose("bar", "dragonfly", "village"), Is("held", "dragonfly")});
    l.pictures.push_back({std::string(kItemBarDragonfly), kItemBarDragonflyX, kItemBarDragonflyY, onBar});
}

Layer Village() {
    Layer l = NewLayer(kVillageScene, kGameArea, kVillageBack);
    l.choices = {{std::string(kStepChoice), "setout"},
                 {"bag", "closed"},
                 {"shop", "closed"},
                 {"pill", "bag"},
                 {"ingot", "bag"},
                 {"might", "bag"},
                 {"outfit", "packed"},
                 {"painting", "bag"},
                 {"dragonflies", "none"},
                 {"held", "none"},
                 {"bar", "empty"}};
    l.panels = {{kBottomBar, kBar, {}}};
    l.labels = {{20, 20, "Zhengtu (stand-in): Qingyuan village"}, {430, 745, "Bag"}, {1000, 262, "Quest"}};
    l.pictures = {{"包裹栏.bmp", 560, 750, {}}};
    AddBag(l);
    AddChain(l, "village", VillageSteps());
    l.hotspots.push_back({Spot(kItemBarDragonflyX, kItemBarDragonflyY),
                          Gesture::RightClick,
                          {ActionKind::GoTo, std::string(kVillageFlyScene), "village"},
                          Is("bar", "dragonfly")});
    return l;
}

// The dragonfly panel: a click `entryOffset` below the anchor chooses `city`, which then shows
// `selected`; typing into the coordinates box raises the confirmation popup `confirm`.
Layer FlyPanel(std::string_view name, std::string_view city, std::string_view selected, int entryOffset,
               std::string_view confirm) {
    Layer l = NewLayer(name, kGameArea, kVillageBack);
    l.choices = {{"city", ""}};
    l.panels = {{kFlyPanel, kPanel, {}}};
    l.labels = {{20, 20, "Zhengtu (stand-in): dragonfly"},
                {kCoordinatesRect.x1, kCoordinatesRect.y1 - 8, "X,Y"}};
    l.pictures = {{"a11.bmp", 130, 110, {}},
                  {"蜻蜓王城白.bmp", kAnchorX, kAnchorY, {}},
                  {std::string(selected), kAnchorX + 80, kAnchorY + entryOffset, Is("city", city)}};
    l.boxes = {{std::string(kCoordinatesBox), kCoordinatesRect, false, 16, std::string(confirm)}};
    const int entryY = kAnchorY + entryOffset;
    l.hotspots = {{{kAnchorX - 10, entryY - 6, kAnchorX + 60, entryY + 6},
                   Gesture::Click,
                   Choose("city", city, "city")},
                  {kCoordinatesRect, Gesture::Click, {ActionKind::Focus, std::string(kCoordinatesBox)}}};
    return l;
}

// The teleport's confirmation: its button flies to `arrival`.
Layer FlyConfirmation(std::string_view name, std::string_view arrival) {
    Layer l = NewLayer(name, kFlyConfirmArea, kDialog);
    l.labels = {{kFlyConfirmArea.x1 + 12, kFlyConfirmArea.y1 + 14, "Fly there?"}};
    l.pictures = {{"逗号坐标.bmp", 520, 440, {}},
                  {"蜻蜓确定.bmp", 600, 470, {}},
                  {std::string(kConfirm), 620, 520, {}}};
    l.hotspots = {{Spot(620, 520), Gesture::Click, {ActionKind::GoTo, std::string(arrival), "fly"}}};
    return l;
}

// Phoenix city's dialogues, from leaving the village to the server-opening event.
std::vector<ChainStep> PhoenixSteps() {
    struct Line {
        std::string_view picture;
        int dx = 0, dy = 0;
    };
    // An empty picture is the staff answer's second click: 18 px right of and 113 px below
    // the staff picture of the step before it.
    const std::vector<Line> lines = {
        {Q("起号出村.bmp")},
        {Q("起号出村棍子.bmp")},
        {{}, 18, 113},
        {Q("凤凰城学艺.bmp"), 47, 147},
        {Q("起号出村苦练.bmp")},
        {kFlyThere},
        {Q("起号出村学艺.bmp")},
        {Q("起号出村文先生.bmp")},
        {Q("起号出村同去.bmp")},
        {kFlyThere},
        {kFlyThere},
        {Q("起号出村猎狐.bmp")},
        {Q("起号出村猎狐教导.bmp")},
        {Q("起号出村猎狐同伴.bmp")},
        {Q("起号努力.bmp")},
        {kFlyThere},
        {Q("起号出村棍子.bmp")},
        {{}, 18, 113},
        {Q("起号出村偷猎.bmp")},
        {Q("起号出村偷猎此意.bmp")},
        {kFlyThere},
        {kFlyThere},
        {Q("起号出村偷猎.bmp")},
        {Q("起号出村偷猎过奖.bmp")},
    };
    std::vector<std::string> ids;
    for (std::size_t i = 0; i <= lines.size() + 1; ++i) ids.push_back("city" + std::to_string(i + 1));
    std::vector<ChainStep> steps;
    int slot = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        // The second click of a staff answer belongs to the picture of the step before.
        if (!line.picture.empty()) ++slot;
        steps.push_back({ids[i], line.picture, Slot(slot), line.dx, line.dy, ids[i + 1]});
    }
    // The server-opening event: its icon, then its 一键202 button.
    const std::size_t n = lines.size();
    steps.push_back({ids[n], Q("开服狂欢新子.bmp"), {700, 30}, 0, 0, ids[n + 1]});
    steps.push_back({ids[n + 1], Q("一键202.bmp"), {650, 580}, 0, 0, std::string(kLastStep)});
    return steps;
}

Layer PhoenixCity() {
    Layer l = NewLayer(kPhoenixScene, kGameArea, kCityBack);
    l.choices = {{std::string(kStepChoice), "city1"}};
    l.panels = {{kBottomBar, kBar, {}}, {kItemBar, kBar, {}}};
    l.labels = {{20, 20, "Zhengtu (stand-in): Phoenix city"}, {430, 745, "Bag"}, {1000, 262, "Quest"}};
    l.pictures = {{"包裹栏.bmp", 560, 750, {}},
                  {std::string(kItemBarDragonfly), kItemBarDragonflyX, kItemBarDragonflyY, {}}};
    AddChain(l, "phoenix", PhoenixSteps());
    return l;
}

// The escort's start: a dragonfly on the item bar, whose use opens the dragonfly panel.
Layer EscortStart() {
    Layer l = NewLayer(kEscortScene, kGameArea, kCityBack);
    l.panels = {{kBottomBar, kBar, {}}, {kItemBar, kBar, {}}};
    l.labels = {{20, 20, "Zhengtu (stand-in): guild escort"}, {430, 745, "Bag"}};
    l.pictures = {{"包裹栏.bmp", 560, 750, {}},
                  {std::string(kItemBarDragonfly), kItemBarDragonflyX, kItemBarDragonflyY, {}}};
    l.hotspots = {{Spot(kItemBarDragonflyX, kItemBarDragonflyY),
                   Gesture::RightClick,
                   {ActionKind::GoTo, std::string(kEscortFlyScene)}}};
    return l;
}

// The royal city: the escort master, the guild escort and the invincible cart, the
// auto-escort button, the cart's arrival, its hand-in and the reward.
Layer KingCity() {
    Layer l = NewLayer(kKingCityScene, kGameArea, kRoyalBack);
    l.choices = {{std::string(kStepChoice), "master"}};
    l.panels = {{kBottomBar, kBar, {}}};
    l.labels = {{20, 20, "Zhengtu (stand-in): royal city"}, {430, 745, "Bag"}};
    l.pictures = {{"包裹栏.bmp", 560, 750, {}}};
    AddChain(l, "escort",
             {
                 {"master", R"(新区功能\\帮会繁荣度\\镖头.bmp)", {400, 300}, 0, 0, "guild"},
                 {"guild", R"(新区功能\\帮会繁荣度\\家族运镖.bmp)", {500, 200}, 0, 0, "cart"},
                 {"cart", {}, {520, 450}, 0, 0, "auto", "无敌镖车", kInvincibleCartColour},
                 {"auto", R"(新区功能\\帮会繁荣度\\自动运镖.bmp)", {300, 520}, 0, 0, "arrived"},
                 {"arrived", {}, {900, 300}, 0, 0, "reward", "离开", kLeaveColour},
                 {"reward", {}, {900, 200}, 0, 0, "confirm", "接受奖励", kRewardColour},
                 {"confirm", kConfirm, {620, 560}, 0, 0, std::string(kLastStep)},
             });
    return l;
}

#undef Q

}  // namespace

void AddQuestlineScenes(SceneBook& book) {
    book.scenes.push_back(Village());
    book.scenes.push_back(FlyPanel(kVillageFlyScene, "凤凰城", R"(新区功能\\起号任务\\蜻蜓\\蜻蜓凤凰城.bmp)",
                                   37, kVillageFlyConfirmPopup));
    book.popups.push_back(FlyConfirmation(kVillageFlyConfirmPopup, kPhoenixScene));
    book.scenes.push_back(PhoenixCity());
    book.scenes.push_back(EscortStart());
    book.scenes.push_back(FlyPanel(kEscortFlyScene, "王城", "蜻蜓王城.bmp", 24, kEscortFlyConfirmPopup));
    book.popups.push_back(FlyConfirmation(kEscortFlyConfirmPopup, kKingCityScene));
    book.scenes.push_back(KingCity());
}

}  // namespace orlo::standin
