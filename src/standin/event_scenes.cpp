// The event screens (client pixels of the 1280 × 800 game window). Every picture lies inside
// the region its task searches, and every click point the tasks use lands on a hotspot:
//  - top row: "段位赛的图\\玩法活动.bmp" inside (555,2)–(666,44), clicked 10 px right and below
//    its corner; "日常活动\\日常活动.bmp" inside (615,5)–(722,48), clicked at (x+10, y+2);
//  - arena: competition tab inside (185,615)–(309,688), ranked entry inside (197,171)–(532,335),
//    novice bracket inside (437,285)–(754,536) clicked 15 px below its corner, the ranked panel
//    button inside (1174,288)–(1269,585), the sign-up button inside (759,567)–(888,596);
//  - daily panel: seal-exchange entry inside (183,125)–(322,178), encounter tab inside
//    (512,609)–(721,686), daily-task tab inside (177,598)–(336,697); the activity chest inside
//    (884,524)–(1264,588) clicked at (x+25, y+25), its claim button inside (466,344)–(582,398);
//    the encounter claim button inside (908,177)–(1049,240), the chest open button inside
//    (328,547)–(479,607);
//  - seal exchange: tier-1 tab inside (180,172)–(287,218), tier-4 tab inside (495,189)–(580,215),
//    the 列仙传 offer and the quantity box inside (199,248)–(1073,599), the salary offer inside
//    (169,140)–(1130,731), the coupon inside (524,598)–(685,680), the custom-quantity button
//    inside (807,666)–(974,721);
//  - bag (key B): items inside (255,111)–(1200,700); the use-列仙传 entry clicked 30 px right of
//    and 2 px above its corner, the use-salary-pack entry 5 px right and 57 px below; the
//    surprise chest right-clicked 20 px below its corner, the lottery button inside
//    (199,101)–(1077,659); the salary line "你得到工资" inside (1082,500)–(1260,656).
// Every panel has a close button "叉号.bmp" that goes back to the town, and confirmations show
// "确定.bmp".

#include "orlo/standin/event_scenes.h"

#include "orlo/image/image.h"

#include <string>

namespace orlo::standin {
namespace {

constexpr Rect kGameArea{0, 0, 1279, 799};
constexpr std::uint32_t kKeyB = 0x62;  // X keysym of the B key

// Mid-tone colours (see scene.h).
constexpr std::uint32_t kTownBack = Rgb(108, 128, 110);
constexpr std::uint32_t kBar = Rgb(120, 110, 100);
constexpr std::uint32_t kPanel = Rgb(136, 126, 116);
constexpr std::uint32_t kPage = Rgb(126, 136, 146);
constexpr std::uint32_t kDialog = Rgb(146, 140, 150);
constexpr std::uint32_t kHighlight = Rgb(156, 146, 110);
constexpr std::uint32_t kMenu = Rgb(100, 104, 120);

// A picture of the size the placeholders have, as a click target.
constexpr Rect Spot(int x, int y) { return {x, y, x + 23, y + 15}; }

// Top row and bars.
constexpr Rect kTopBar{540, 0, 740, 50};
constexpr Rect kBottomBar{410, 720, 862, 790};
constexpr int kActivitiesX = 580, kActivitiesY = 12;
constexpr int kDailyX = 650, kDailyY = 12;

// Arena.
constexpr Rect kActivitiesPanel{150, 100, 1130, 700};
constexpr int kActivitiesCloseX = 1100, kActivitiesCloseY = 105;
constexpr int kCompetitionX = 200, kCompetitionY = 630;
constexpr int kRankedEntryX = 230, kRankedEntryY = 200;
constexpr int kNoviceX = 470, kNoviceY = 300;
constexpr Rect kNoviceHotspot{kNoviceX, kNoviceY, kNoviceX + 50, kNoviceY + 30};
constexpr int kRankedButtonX = 1200, kRankedButtonY = 300;
constexpr Rect kArenaPanel{700, 400, 950, 640};
constexpr int kSignUpX = 790, kSignUpY = 575;

// Daily activities.
constexpr Rect kDailyPanel{170, 90, 1270, 710};
constexpr int kDailyCloseX = 1240, kDailyCloseY = 95;
constexpr int kSealEntryX = 200, kSealEntryY = 140;
constexpr int kEncounterTabX = 540, kEncounterTabY = 630;
constexpr int kTaskTabX = 200, kTaskTabY = 620;
constexpr Rect kTaskPage{180, 160, 1260, 600};
constexpr int kChestX = 900, kChestY = 540;
constexpr Rect kChestHotspot{kChestX, kChestY, kChestX + 50, kChestY + 40};
constexpr Rect kClaimDialog{440, 330, 720, 460};
constexpr int kClaimX = 480, kClaimY = 360;
constexpr int kConfirmX = 600, kConfirmY = 420;
constexpr int kEncounterClaimX = 930, kEncounterClaimY = 190;
constexpr int kEncounterOpenX = 350, kEncounterOpenY = 560;

// Seal exchange.
constexpr Rect kSealPanel{170, 120, 1140, 740};
constexpr int kSealCloseX = 1110, kSealCloseY = 125;
constexpr int kTier1TabX = 200, kTier1TabY = 185;
constexpr int kTier4TabX = 520, kTier4TabY = 192;
constexpr Rect kOfferPage{190, 240, 1080, 660};
constexpr int kLiexianOfferX = 260, kLiexianOfferY = 300;
constexpr int kSalaryOfferX = 420, kSalaryOfferY = 300;
constexpr int kCouponX = 560, kCouponY = 620;
constexpr int kCustomQuantityX = 830, kCustomQuantityY = 680;
constexpr Rect kQuantityDialog{420, 400, 760, 540};
constexpr int kQuantityX = 440, kQuantityY = 450;
constexpr Rect kQuantityRect{480, 445, 600, 470};
constexpr int kQuantityConfirmX = 640, kQuantityConfirmY = 500;

// Bag.
constexpr Rect kBagPanel{250, 100, 1200, 700};
constexpr int kBagCloseX = 1170, kBagCloseY = 105;
constexpr int kBagLiexianX = 700, kBagLiexianY = 300;
constexpr int kBagSalaryX = 760, kBagSalaryY = 300;
constexpr int kBagChestX = 820, kBagChestY = 300;
constexpr Rect kBagChestHotspot{kBagChestX, kBagChestY, kBagChestX + 23, kBagChestY + 30};
constexpr Rect kUseMenu{700, 320, 900, 460};
constexpr int kUseLiexianX = 720, kUseLiexianY = 330;
constexpr Rect kUseLiexianHotspot{kUseLiexianX + 25, kUseLiexianY - 8, kUseLiexianX + 70, kUseLiexianY + 8};
constexpr int kUseSalaryX = 780, kUseSalaryY = 330;
constexpr Rect kUseSalaryHotspot{kUseSalaryX, kUseSalaryY + 50, kUseSalaryX + 40, kUseSalaryY + 65};
constexpr Rect kLotteryDialog{560, 380, 760, 480};
constexpr int kLotteryX = 600, kLotteryY = 400;
constexpr int kSalaryTextX = 1100, kSalaryTextY = 520;

constexpr std::string_view kClose = "叉号.bmp";
constexpr std::string_view kConfirm = "确定.bmp";

Action GoTo(std::string_view scene) { return {ActionKind::GoTo, std::string(scene)}; }

Hotspot ClickTo(Rect rect, std::string_view scene) { return {rect, Gesture::Click, GoTo(scene)}; }

void Picture(Layer& l, std::string_view name, int x, int y) { l.pictures.push_back({std::string(name), x, y, {}}); }

// A panel with its close button, which goes back to `closesTo`.
void AddPanel(Layer& l, Rect panel, std::string_view caption, int closeX, int closeY,
              std::string_view closesTo = kTownScene) {
    l.panels.push_back({panel, kPanel, {}});
    l.labels.push_back({panel.x1 + 12, panel.y1 + 20, std::string(caption)});
    Picture(l, kClose, closeX, closeY);
    l.hotspots.push_back(ClickTo(Spot(closeX, closeY), closesTo));
}

// The game screen every event scene starts from: the bars, the top row's buttons and B.
Layer Town(std::string_view name) {
    Layer l;
    l.name = std::string(name);
    l.window = WindowKind::Game;
    l.area = kGameArea;
    l.background = kTownBack;
    l.panels = {{kTopBar, kBar, {}}, {kBottomBar, kBar, {}}};
    l.labels = {{20, 20, "Zhengtu (stand-in): town"}, {430, 745, "Bag"}};
    Picture(l, "包裹栏.bmp", 560, 750);
    Picture(l, R"(段位赛的图\\玩法活动.bmp)", kActivitiesX, kActivitiesY);
    Picture(l, R"(日常活动\\日常活动.bmp)", kDailyX, kDailyY);
    l.hotspots = {ClickTo(Spot(kActivitiesX, kActivitiesY), kActivitiesScene),
                  ClickTo(Spot(kDailyX, kDailyY), kDailyScene)};
    l.keys = {{kKeyB, GoTo(kBagScene)}};
    return l;
}

// Hotspots of a layer are tried in order: those added later sit under those added earlier,
// so panels add theirs before the town's.
Layer Over(std::string_view name, Layer base) {
    base.name = std::string(name);
    return base;
}

void AddFirst(Layer& l, std::vector<Hotspot> hotspots) {
    hotspots.insert(hotspots.end(), l.hotspots.begin(), l.hotspots.end());
    l.hotspots = std::move(hotspots);
}

Layer ActivitiesPanel(std::string_view name, std::string_view page) {
    Layer l = Town(name);
    AddPanel(l, kActivitiesPanel, page, kActivitiesCloseX, kActivitiesCloseY);
    return l;
}

Layer DailyPanel(std::string_view name) {
    Layer l = Town(name);
    AddPanel(l, kDailyPanel, "Daily activities", kDailyCloseX, kDailyCloseY);
    Picture(l, R"(新区功能\\封印兑换\\新区封印兑换.bmp)", kSealEntryX, kSealEntryY);
    Picture(l, R"(日常活动\\奇遇.bmp)", kEncounterTabX, kEncounterTabY);
    Picture(l, R"(日常活动\\每日任务\\每日任务.bmp)", kTaskTabX, kTaskTabY);
    AddFirst(l, {ClickTo(Spot(kSealEntryX, kSealEntryY), kSealExchangeScene),
                 ClickTo(Spot(kEncounterTabX, kEncounterTabY), kEncounterScene),
                 ClickTo(Spot(kTaskTabX, kTaskTabY), kDailyTasksScene)});
    return l;
}

Layer SealPanel(std::string_view name) {
    Layer l = Town(name);
    AddPanel(l, kSealPanel, "Seal exchange", kSealCloseX, kSealCloseY);
    Picture(l, R"(新区功能\\封印兑换\\一阶\\1阶封印.bmp)", kTier1TabX, kTier1TabY);
    Picture(l, R"(新区功能\\封印兑换\\四阶\\标题4.bmp)", kTier4TabX, kTier4TabY);
    AddFirst(l, {ClickTo(Spot(kTier1TabX, kTier1TabY), kSealTier1Scene),
                 ClickTo(Spot(kTier4TabX, kTier4TabY), kSealTier4Scene)});
    return l;
}

// The tier-1 page; `chosen` highlights an offer, after which the custom-quantity button opens
// the quantity scene `quantityScene`.
Layer Tier1(std::string_view name, int chosenX = -1, int chosenY = -1, std::string_view quantityScene = {}) {
    Layer l = SealPanel(name);
    l.panels.push_back({kOfferPage, kPage, {}});
    if (chosenX >= 0) l.panels.push_back({{chosenX - 6, chosenY - 6, chosenX + 29, chosenY + 21}, kHighlight, {}});
    l.labels.push_back({kOfferPage.x1 + 10, kOfferPage.y1 + 20, "Tier 1 seals"});
    Picture(l, R"(新区功能\\封印兑换\\一阶\\列仙传.bmp)", kLiexianOfferX, kLiexianOfferY);
    Picture(l, R"(新区功能\\封印兑换\\一阶\\工资包.bmp)", kSalaryOfferX, kSalaryOfferY);
    Picture(l, R"(新区功能\\封印兑换\\一阶\\券.bmp)", kCouponX, kCouponY);
    Picture(l, R"(新区功能\\封印兑换\\一阶\\自选数量.bmp)", kCustomQuantityX, kCustomQuantityY);
    std::vector<Hotspot> spots{ClickTo(Spot(kLiexianOfferX, kLiexianOfferY), kSealLiexianScene),
                               ClickTo(Spot(kSalaryOfferX, kSalaryOfferY), kSealSalaryScene)};
    if (!quantityScene.empty()) spots.push_back(ClickTo(Spot(kCustomQuantityX, kCustomQuantityY), quantityScene));
    AddFirst(l, std::move(spots));
    return l;
}

// The quantity dialog over a chosen offer: the box has the focus; the confirm button submits
// the typed quantity (the log records it) and goes back to the offers.
Layer Quantity(std::string_view name, Layer offers, std::string_view back) {
    Layer l = Over(name, std::move(offers));
    l.panels.push_back({kQuantityDialog, kDialog, {}});
    l.labels.push_back({kQuantityDialog.x1 + 12, kQuantityDialog.y1 + 20, "Quantity"});
    l.boxes = {{std::string(kQuantityBox), kQuantityRect, false, 9}};
    l.focus = std::string(kQuantityBox);
    Picture(l, R"(新区功能\\封印兑换\\一阶\\兑换数量.bmp)", kQuantityX, kQuantityY);
    Picture(l, kConfirm, kQuantityConfirmX, kQuantityConfirmY);
    // Input inside the dialog goes to it alone.
    AddFirst(l, {{Spot(kQuantityConfirmX, kQuantityConfirmY), Gesture::Click, {ActionKind::Submit, std::string(back)}},
                 {kQuantityDialog, Gesture::Click, {}},
                 {kQuantityDialog, Gesture::RightClick, {}}});
    l.keys.clear();  // keys type into the box
    return l;
}

Layer Bag(std::string_view name, bool withLiexian = true) {
    Layer l = Town(name);
    AddPanel(l, kBagPanel, "Bag", kBagCloseX, kBagCloseY);
    std::vector<Hotspot> spots;
    if (withLiexian) {
        Picture(l, R"(新区功能\\封印兑换\\一阶\\包裹内列仙传.bmp)", kBagLiexianX, kBagLiexianY);
        spots.push_back({Spot(kBagLiexianX, kBagLiexianY), Gesture::RightClick, GoTo(kBagLiexianMenuScene)});
    }
    Picture(l, R"(新区功能\\封印兑换\\一阶\\工资.bmp)", kBagSalaryX, kBagSalaryY);
    Picture(l, R"(日常活动\\宝箱.bmp)", kBagChestX, kBagChestY);
    spots.push_back({Spot(kBagSalaryX, kBagSalaryY), Gesture::RightClick, GoTo(kBagSalaryMenuScene)});
    spots.push_back({kBagChestHotspot, Gesture::RightClick, GoTo(kBagLotteryScene)});
    AddFirst(l, std::move(spots));
    l.keys = {{kKeyB, GoTo(kTownScene)}};
    return l;
}

void SalaryLine(Layer& l) { l.texts.push_back({"你得到工资", kSalaryTextX, kSalaryTextY, kSalaryTextColour, {}}); }

void AddArena(SceneBook& book) {
    Layer activities = ActivitiesPanel(kActivitiesScene, "Activities");
    Picture(activities, R"(段位赛的图\\竞技的竞.bmp)", kCompetitionX, kCompetitionY);
    AddFirst(activities, {ClickTo(Spot(kCompetitionX, kCompetitionY), kCompetitionScene)});
    book.scenes.push_back(std::move(activities));

    Layer competition = ActivitiesPanel(kCompetitionScene, "Competition");
    Picture(competition, R"(段位赛的图\\段位位.bmp)", kRankedEntryX, kRankedEntryY);
    AddFirst(competition, {ClickTo(Spot(kRankedEntryX, kRankedEntryY), kBracketsScene)});
    book.scenes.push_back(std::move(competition));

    Layer brackets = ActivitiesPanel(kBracketsScene, "Ranked brackets");
    Picture(brackets, R"(段位赛的图\\初级段位.bmp)", kNoviceX, kNoviceY);
    AddFirst(brackets, {ClickTo(kNoviceHotspot, kArenaScene)});
    book.scenes.push_back(std::move(brackets));

    Layer arena = Town(kArenaScene);
    arena.labels[0].text = "Zhengtu (stand-in): ranked arena";
    Picture(arena, R"(段位赛的图\\段位里段.bmp)", kRankedButtonX, kRankedButtonY);
    AddFirst(arena, {ClickTo(Spot(kRankedButtonX, kRankedButtonY), kArenaPanelScene)});

    Layer panel = Over(kArenaPanelScene, arena);
    AddPanel(panel, kArenaPanel, "Ranked match", kArenaPanel.x2 - 30, kArenaPanel.y1 + 5, kArenaScene);
    Picture(panel, R"(段位赛的图\\段位报名.bmp)", kSignUpX, kSignUpY);
    AddFirst(panel, {ClickTo(Spot(kSignUpX, kSignUpY), kArenaQueueScene)});

    Layer queue = Over(kArenaQueueScene, arena);
    queue.labels.push_back({kArenaPanel.x1, kArenaPanel.y1, "Signed up: waiting for a match"});
    book.scenes.push_back(std::move(arena));
    book.scenes.push_back(std::move(panel));
    book.scenes.push_back(std::move(queue));
}

void AddDaily(SceneBook& book) {
    book.scenes.push_back(DailyPanel(kDailyScene));

    Layer tasks = DailyPanel(kDailyTasksScene);
    tasks.panels.push_back({kTaskPage, kPage, {}});
    tasks.labels.push_back({kTaskPage.x1 + 10, kTaskPage.y1 + 20, "Daily tasks: activity 120"});
    Layer done = Over(kDailyTasksDoneScene, tasks);
    Picture(tasks, R"(日常活动\\每日任务\\宝箱.bmp)", kChestX, kChestY);
    AddFirst(tasks, {ClickTo(kChestHotspot, kDailyChestScene)});

    Layer chest = Over(kDailyChestScene, tasks);
    chest.panels.push_back({kClaimDialog, kDialog, {}});
    Picture(chest, R"(日常活动\\每日任务\\领取.bmp)", kClaimX, kClaimY);
    AddFirst(chest, {ClickTo(Spot(kClaimX, kClaimY), kDailyChestClaimedScene)});

    Layer claimed = Over(kDailyChestClaimedScene, done);
    claimed.panels.push_back({kClaimDialog, kDialog, {}});
    claimed.labels.push_back({kClaimDialog.x1 + 12, kClaimDialog.y1 + 20, "Chest claimed"});
    Picture(claimed, kConfirm, kConfirmX, kConfirmY);
    AddFirst(claimed, {ClickTo(Spot(kConfirmX, kConfirmY), kDailyTasksDoneScene)});
    book.scenes.push_back(std::move(tasks));
    book.scenes.push_back(std::move(chest));
    book.scenes.push_back(std::move(claimed));
    book.scenes.push_back(std::move(done));

    Layer encounter = DailyPanel(kEncounterScene);
    encounter.labels.push_back({kTaskPage.x1 + 10, kTaskPage.y1 + 20, "Encounters"});
    Layer encounterClaimed = Over(kEncounterClaimedScene, encounter);
    Picture(encounter, R"(日常活动\\奇遇活动领取.bmp)", kEncounterClaimX, kEncounterClaimY);
    AddFirst(encounter, {ClickTo(Spot(kEncounterClaimX, kEncounterClaimY), kEncounterClaimedScene)});
    Picture(encounterClaimed, R"(日常活动\\奇遇宝箱打开.bmp)", kEncounterOpenX, kEncounterOpenY);
    AddFirst(encounterClaimed, {ClickTo(Spot(kEncounterOpenX, kEncounterOpenY), kEncounterChestOpenedScene)});

    Layer opened = DailyPanel(kEncounterChestOpenedScene);
    opened.panels.push_back({kClaimDialog, kDialog, {}});
    opened.labels.push_back({kClaimDialog.x1 + 12, kClaimDialog.y1 + 20, "Encounter chest opened"});
    Picture(opened, kConfirm, kConfirmX, kConfirmY);
    AddFirst(opened, {ClickTo(Spot(kConfirmX, kConfirmY), kDailyScene)});
    book.scenes.push_back(std::move(encounter));
    book.scenes.push_back(std::move(encounterClaimed));
    book.scenes.push_back(std::move(opened));
}

void AddSealExchange(SceneBook& book) {
    book.scenes.push_back(SealPanel(kSealExchangeScene));
    book.scenes.push_back(Tier1(kSealTier1Scene));
    Layer liexian = Tier1(kSealLiexianScene, kLiexianOfferX, kLiexianOfferY, kSealLiexianQuantityScene);
    Layer salary = Tier1(kSealSalaryScene, kSalaryOfferX, kSalaryOfferY, kSealSalaryQuantityScene);
    book.scenes.push_back(Quantity(kSealLiexianQuantityScene, liexian, kSealLiexianScene));
    book.scenes.push_back(Quantity(kSealSalaryQuantityScene, salary, kSealSalaryScene));
    book.scenes.push_back(std::move(liexian));
    book.scenes.push_back(std::move(salary));

    Layer tier4 = SealPanel(kSealTier4Scene);
    tier4.panels.push_back({kOfferPage, kPage, {}});
    tier4.labels.push_back({kOfferPage.x1 + 10, kOfferPage.y1 + 20, "Tier 4 seals: coupons"});
    book.scenes.push_back(std::move(tier4));
}

void AddBag(SceneBook& book) {
    book.scenes.push_back(Bag(kBagScene));

    Layer liexianMenu = Bag(kBagLiexianMenuScene);
    liexianMenu.panels.push_back({kUseMenu, kMenu, {}});
    Picture(liexianMenu, R"(新区功能\\封印兑换\\一阶\\使用列仙传.bmp)", kUseLiexianX, kUseLiexianY);
    AddFirst(liexianMenu, {ClickTo(kUseLiexianHotspot, kBagLiexianUsedScene)});
    book.scenes.push_back(std::move(liexianMenu));
    book.scenes.push_back(Bag(kBagLiexianUsedScene, false));

    Layer salaryMenu = Bag(kBagSalaryMenuScene);
    salaryMenu.panels.push_back({kUseMenu, kMenu, {}});
    Picture(salaryMenu, R"(新区功能\\封印兑换\\一阶\\使用工资包.bmp)", kUseSalaryX, kUseSalaryY);
    AddFirst(salaryMenu, {ClickTo(kUseSalaryHotspot, kBagSalaryUsedScene)});
    book.scenes.push_back(std::move(salaryMenu));

    // The chat keeps the salary line once the bag is closed.
    Layer salaryUsed = Bag(kBagSalaryUsedScene);
    SalaryLine(salaryUsed);
    for (auto& h : salaryUsed.hotspots)
        if (h.action.target == kTownScene) h.action.target = std::string(kTownPaidScene);
    book.scenes.push_back(std::move(salaryUsed));
    Layer paid = Town(kTownPaidScene);
    SalaryLine(paid);
    book.scenes.push_back(std::move(paid));

    Layer lottery = Bag(kBagLotteryScene);
    lottery.panels.push_back({kLotteryDialog, kDialog, {}});
    Picture(lottery, R"(日常活动\\抽奖.bmp)", kLotteryX, kLotteryY);
    AddFirst(lottery, {ClickTo(Spot(kLotteryX, kLotteryY), kBagLotteryDrawnScene)});
    book.scenes.push_back(std::move(lottery));
    Layer drawn = Bag(kBagLotteryDrawnScene);
    drawn.labels.push_back({kLotteryDialog.x1, kLotteryDialog.y1, "Surprise chest drawn"});
    book.scenes.push_back(std::move(drawn));
}

}  // namespace

void AddEventScenes(SceneBook& book) {
    book.scenes.push_back(Town(kTownScene));
    AddArena(book);
    AddDaily(book);
    AddSealExchange(book);
    AddBag(book);
}

}  // namespace orlo::standin
