// The event screens react at the points the event tasks click, show each picture inside the
// region its task searches and nowhere else, and log the quantity typed into the exchange.

#include "orlo/standin/event_scenes.h"
#include "standin_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orlo::standin {
namespace {

using test::FindPicture;
using test::FindWord;
using test::RenderState;
using test::Start;
using test::WholeOf;

constexpr std::uint32_t kB = 0x62;

struct Input {
    int x = 0, y = 0;
    int button = 1;          // 1 left, 3 right; 0: a key
    std::uint32_t keysym = 0;
};
Input At(int x, int y) { return {x, y, 1, 0}; }
Input Right(int x, int y) { return {x, y, 3, 0}; }
Input Key(std::uint32_t keysym) { return {0, 0, 0, keysym}; }

// Plays inputs a second apart (never a double click); returns what was submitted.
std::vector<Submission> Play(ClientState& state, const std::vector<Input>& inputs) {
    std::vector<Submission> submitted;
    std::int64_t now = 0;
    for (const auto& in : inputs) {
        const auto r = in.button == 0 ? state.key(in.keysym, false) : state.press(in.x, in.y, in.button, now += 1000);
        if (r.submitted) submitted.push_back(*r.submitted);
    }
    return submitted;
}

TEST(EventScenes, ClicksAtTheTasksPointsMoveBetweenScreens) {
    struct Case {
        const char* what;
        std::string_view start;
        std::vector<Input> inputs;
        std::string_view scene;
    };
    const std::vector<Case> cases = {
        {"activities button at (x+10,y+10)", kTownScene, {At(590, 22)}, kActivitiesScene},
        {"daily button at (x+10,y+2)", kTownScene, {At(660, 14)}, kDailyScene},
        {"B opens the bag", kTownScene, {Key(kB)}, kBagScene},
        {"B closes the bag", kBagScene, {Key(kB)}, kTownScene},
        {"a click beside the buttons", kTownScene, {At(620, 22)}, kTownScene},
        // Ranked arena: competition tab, ranked entry clicked twice, novice bracket 15 px low.
        {"competition tab", kActivitiesScene, {At(200, 630)}, kCompetitionScene},
        {"ranked entry", kCompetitionScene, {At(230, 200), At(230, 200)}, kBracketsScene},
        {"novice bracket", kBracketsScene, {At(470, 315)}, kArenaScene},
        {"ranked panel button", kArenaScene, {At(1200, 300)}, kArenaPanelScene},
        {"sign-up button", kArenaPanelScene, {At(790, 575)}, kArenaQueueScene},
        {"activities panel closes", kActivitiesScene, {At(1102, 105)}, kTownScene},
        // Daily activities and the seal exchange, opened again from any page.
        {"seal-exchange entry", kDailyScene, {At(200, 140)}, kSealExchangeScene},
        {"daily button over the seal exchange", kSealTier1Scene, {At(660, 14)}, kDailyScene},
        {"tier-1 tab", kSealExchangeScene, {At(200, 185)}, kSealTier1Scene},
        {"tier-4 tab", kSealExchangeScene, {At(520, 192)}, kSealTier4Scene},
        {"custom quantity needs an offer", kSealTier1Scene, {At(830, 680)}, kSealTier1Scene},
        {"列仙传 offer, custom quantity", kSealTier1Scene, {At(260, 300), At(830, 680)}, kSealLiexianQuantityScene},
        {"salary offer, custom quantity", kSealTier1Scene, {At(420, 300), At(830, 680)}, kSealSalaryQuantityScene},
        {"seal exchange closes", kSealLiexianScene, {At(1112, 125)}, kTownScene},
        {"daily-task tab", kDailyScene, {At(200, 620)}, kDailyTasksScene},
        {"activity chest at (x+25,y+25)", kDailyTasksScene, {At(925, 565)}, kDailyChestScene},
        {"activity claim", kDailyChestScene, {At(480, 360)}, kDailyChestClaimedScene},
        {"claim confirmation", kDailyChestClaimedScene, {At(600, 420)}, kDailyTasksDoneScene},
        {"the chest is gone", kDailyTasksDoneScene, {At(925, 565)}, kDailyTasksDoneScene},
        {"encounter tab", kDailyScene, {At(540, 630)}, kEncounterScene},
        {"encounter claimed three times",
         kEncounterScene,
         {At(930, 190), At(930, 190), At(930, 190)},
         kEncounterClaimedScene},
        {"encounter chest opens", kEncounterClaimedScene, {At(350, 560)}, kEncounterChestOpenedScene},
        {"encounter confirmation", kEncounterChestOpenedScene, {At(600, 420)}, kDailyScene},
        {"daily panel closes", kDailyTasksScene, {At(1242, 95)}, kTownScene},
        // Bag: use menus at their offsets, the surprise chest 20 px below its corner.
        {"列仙传 right click", kBagScene, {Right(700, 300)}, kBagLiexianMenuScene},
        {"a left click does not open the menu", kBagScene, {At(700, 300)}, kBagScene},
        {"use 列仙传 at (x+30,y-2)", kBagLiexianMenuScene, {At(750, 328)}, kBagLiexianUsedScene},
        {"use 列仙传 at the corner does nothing", kBagLiexianMenuScene, {At(720, 330)}, kBagLiexianMenuScene},
        {"salary pack right click", kBagScene, {Right(760, 300)}, kBagSalaryMenuScene},
        {"use salary pack at (x+5,y+57)", kBagSalaryMenuScene, {At(785, 387)}, kBagSalaryUsedScene},
        {"the salary line stays after closing", kBagSalaryUsedScene, {At(1172, 105)}, kTownPaidScene},
        {"surprise chest at (x,y+20)", kBagScene, {Right(820, 320)}, kBagLotteryScene},
        {"lottery button", kBagLotteryScene, {At(600, 400)}, kBagLotteryDrawnScene},
        {"bag closes", kBagLotteryDrawnScene, {At(1172, 105)}, kTownScene},
    };
    for (const auto& c : cases) {
        ClientState state = Start(c.start);
        Play(state, c.inputs);
        EXPECT_EQ(state.scene().name, c.scene) << c.what;
    }
}

TEST(EventScenes, QuantityBoxTakesTheTypedNumberAndSubmitsIt) {
    ClientState state = Start(kSealTier1Scene);
    Play(state, {At(260, 300), At(830, 680)});
    ASSERT_EQ(state.scene().name, kSealLiexianQuantityScene);
    EXPECT_EQ(state.focus(), kQuantityBox);
    // Backspace twice, then the quantity; B types into the box instead of opening the bag.
    const auto submitted = Play(state, {Key('7'), Key(kKeyBackSpace), Key(kKeyBackSpace), Key('2'), Key('0'),
                                        Key(kB), Key(kKeyBackSpace), At(640, 500)});
    ASSERT_EQ(submitted.size(), 1u);
    EXPECT_EQ(submitted[0].scene, kSealLiexianQuantityScene);
    EXPECT_EQ(submitted[0].fields, (std::vector<std::pair<std::string, std::string>>{{"quantity", "20"}}));
    EXPECT_EQ(state.scene().name, kSealLiexianScene);

    // Clicks inside the dialog reach nothing beneath it.
    ClientState other = Start(kSealSalaryQuantityScene);
    Play(other, {At(440, 420), Right(500, 500)});
    EXPECT_EQ(other.scene().name, kSealSalaryQuantityScene);
}

struct Look {
    const char* what;
    std::string_view scene;
    std::string picture;
    SearchRect region;
    const char* delta;
};

TEST(EventScenes, PicturesAreFoundWhereTheTasksLook) {
    const std::vector<Look> looks = {
        {"activities button", kTownScene, R"(段位赛的图\\玩法活动.bmp)", {555, 2, 666, 44}, "505050"},
        {"daily button", kTownScene, R"(日常活动\\日常活动.bmp)", {615, 5, 722, 48}, "505050"},
        {"competition tab", kActivitiesScene, R"(段位赛的图\\竞技的竞.bmp)", {185, 615, 309, 688}, "505050"},
        {"ranked entry", kCompetitionScene, R"(段位赛的图\\段位位.bmp)", {197, 171, 532, 335}, "505050"},
        {"novice bracket", kBracketsScene, R"(段位赛的图\\初级段位.bmp)", {437, 285, 754, 536}, "505050"},
        {"ranked panel button", kArenaScene, R"(段位赛的图\\段位里段.bmp)", {1174, 288, 1269, 585}, "505050"},
        {"sign-up button", kArenaPanelScene, R"(段位赛的图\\段位报名.bmp)", {759, 567, 888, 596}, "505050"},
        {"seal-exchange entry", kDailyScene, R"(新区功能\\封印兑换\\新区封印兑换.bmp)", {183, 125, 322, 178}, "505050"},
        {"encounter tab", kDailyScene, R"(日常活动\\奇遇.bmp)", {512, 609, 721, 686}, "505050"},
        {"daily-task tab", kDailyScene, R"(日常活动\\每日任务\\每日任务.bmp)", {177, 598, 336, 697}, "505050"},
        {"activity chest", kDailyTasksScene, R"(日常活动\\每日任务\\宝箱.bmp)", {884, 524, 1264, 588}, "505050"},
        {"activity claim", kDailyChestScene, R"(日常活动\\每日任务\\领取.bmp)", {466, 344, 582, 398}, "505050"},
        {"encounter claim", kEncounterScene, R"(日常活动\\奇遇活动领取.bmp)", {908, 177, 1049, 240}, "505050"},
        {"encounter chest", kEncounterClaimedScene, R"(日常活动\\奇遇宝箱打开.bmp)", {328, 547, 479, 607}, "505050"},
        {"tier-1 tab", kSealExchangeScene, R"(新区功能\\封印兑换\\一阶\\1阶封印.bmp)", {180, 172, 287, 218}, "000000"},
        {"tier-4 tab", kSealExchangeScene, R"(新区功能\\封印兑换\\四阶\\标题4.bmp)", {495, 189, 580, 215}, "505050"},
        {"列仙传 offer", kSealTier1Scene, R"(新区功能\\封印兑换\\一阶\\列仙传.bmp)", {199, 248, 1073, 599}, "000000"},
        {"salary offer", kSealTier1Scene, R"(新区功能\\封印兑换\\一阶\\工资包.bmp)", {169, 140, 1130, 731}, "505050"},
        {"coupon", kSealTier1Scene, R"(新区功能\\封印兑换\\一阶\\券.bmp)", {524, 598, 685, 680}, "000000"},
        {"custom quantity", kSealTier1Scene, R"(新区功能\\封印兑换\\一阶\\自选数量.bmp)", {807, 666, 974, 721}, "000000"},
        {"quantity box", kSealLiexianQuantityScene, R"(新区功能\\封印兑换\\一阶\\兑换数量.bmp)", {199, 248, 1073, 599},
         "000000"},
        {"列仙传 in the bag", kBagScene, R"(新区功能\\封印兑换\\一阶\\包裹内列仙传.bmp)", {255, 111, 1200, 700}, "505050"},
        {"use 列仙传", kBagLiexianMenuScene, R"(新区功能\\封印兑换\\一阶\\使用列仙传.bmp)", {255, 111, 1279, 899},
         "505050"},
        {"salary pack in the bag", kBagScene, R"(新区功能\\封印兑换\\一阶\\工资.bmp)", {255, 111, 1200, 700}, "505050"},
        {"use salary pack", kBagSalaryMenuScene, R"(新区功能\\封印兑换\\一阶\\使用工资包.bmp)", {0, 0, 1279, 899},
         "505050"},
        {"surprise chest", kBagScene, R"(日常活动\\宝箱.bmp)", {0, 0, 1280, 709}, "505050"},
        {"lottery button", kBagLotteryScene, R"(日常活动\\抽奖.bmp)", {199, 101, 1077, 659}, "000000"},
        {"bag closes", kBagScene, "叉号.bmp", {3, 2, 1272, 795}, "000000"},
        {"quantity confirmation", kSealLiexianQuantityScene, "确定.bmp", {3, 2, 1272, 795}, "000000"},
        {"chest confirmation", kDailyChestClaimedScene, "确定.bmp", {3, 2, 1272, 795}, "000000"},
    };
    for (const auto& look : looks) {
        const Image screen = RenderState(Start(look.scene));
        const auto hit = FindPicture(screen, look.picture, look.region, look.delta);
        ASSERT_TRUE(hit) << look.what;
        const auto anywhere = FindPicture(screen, look.picture, WholeOf(screen), look.delta);
        ASSERT_TRUE(anywhere) << look.what;
        EXPECT_EQ(anywhere->x, hit->x) << look.what;
        EXPECT_EQ(anywhere->y, hit->y) << look.what;
    }
}

TEST(EventScenes, NoPictureShowsOnAScreenThatDoesNotDrawIt) {
    const std::vector<std::string> all = StandinPictureNames();
    // Every picture of the event screens is drawn on at least one of these.
    for (std::string_view scene :
         {kActivitiesScene, kCompetitionScene, kBracketsScene, kArenaPanelScene, kDailyChestScene, kEncounterScene,
          kEncounterClaimedScene, kSealLiexianQuantityScene, kBagLiexianMenuScene, kBagSalaryMenuScene,
          kBagLotteryScene}) {
        const ClientState state = Start(scene);
        const Frame frame = state.frame();
        const Image screen = RenderState(state);
        for (const auto& name : all) {
            const bool drawn = std::any_of(frame.ops.begin(), frame.ops.end(), [&](const DrawOp& op) {
                return op.kind == DrawOp::Kind::Picture && op.name == name;
            });
            // The confirm buttons are searched at 0.8, every other picture at 0.9.
            const double sim = name.rfind("确定", 0) == 0 ? 0.8 : 0.9;
            EXPECT_EQ(FindPicture(screen, name, WholeOf(screen), "505050", sim).has_value(), drawn)
                << scene << ": " << name;
        }
    }
}

TEST(EventScenes, SalaryLineIsReadableInTheChatOnceAPackIsUsed) {
    constexpr std::string_view kColours = "00ff46-000000|00ff00-000000|da70d6-000000|00ff46-000000";
    constexpr SearchRect kChat{1082, 500, 1260, 656};
    for (std::string_view scene : {kBagSalaryUsedScene, kTownPaidScene})
        EXPECT_TRUE(FindWord(RenderState(Start(scene)), "你得到工资", kChat, kColours)) << scene;
    for (std::string_view scene : {kTownScene, kBagScene, kBagSalaryMenuScene})
        EXPECT_FALSE(FindWord(RenderState(Start(scene)), "你得到工资", kChat, kColours)) << scene;
}

}  // namespace
}  // namespace orlo::standin
