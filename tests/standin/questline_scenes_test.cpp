// The village, the dragonfly panel, Phoenix city and the escort react to the input the
// questline and escort flows send: each step below is what a flow does (search a picture or a
// word in the region it searches, press at the match plus its offset) and is checked on the
// rendered frame, so a picture drawn outside its task's region, or a hotspot off the point the
// task presses, fails here.

#include "orlo/standin/questline_scenes.h"

#include "orlo_test/village_end_state.h"
#include "standin_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace orlo::standin {
namespace {

constexpr SearchRect kOpening{396, 289, 928, 610};
constexpr SearchRect kDialogue{100, 100, 1195, 679};
constexpr SearchRect kBag{204, 60, 1195, 679};
constexpr SearchRect kWindow{0, 0, 1279, 799};
constexpr SearchRect kItemBar{78, 660, 1166, 798};
constexpr SearchRect kFlyList{199, 101, 1077, 659};
constexpr SearchRect kFlyPanel{108, 101, 1206, 681};

enum class Do { Click, RightClick, Look, Again, Key, Type };

// One thing a flow does: find `name` (a picture, or a word in `colours`) inside `region` and
// press at its corner plus (dx, dy); press again off the corner found last (Again); or press
// the key `keysym`, or type the text `name`.
struct Step {
    Do what;
    std::string name;
    SearchRect region = kDialogue;
    int dx = 0, dy = 0;
    std::string colours = {};
    std::uint32_t keysym = 0;
};

std::string Q(std::string_view name) { return R"(新区功能\\起号任务\\)" + std::string(name); }

Step Click(std::string name, SearchRect region = kDialogue, int dx = 0, int dy = 0) {
    return {Do::Click, std::move(name), region, dx, dy};
}
Step RightClick(std::string name, SearchRect region = kBag) {
    return {Do::RightClick, std::move(name), region};
}
Step Look(std::string name, SearchRect region) { return {Do::Look, std::move(name), region}; }
Step ClickWord(std::string word, std::string colours) {
    return {Do::Click, std::move(word), {0, 0, 1260, 656}, 0, 0, std::move(colours)};
}
Step Key(std::uint32_t keysym) { return {Do::Key, {}, kDialogue, 0, 0, {}, keysym}; }
Step Again(int dx, int dy) { return {Do::Again, {}, kDialogue, dx, dy}; }
Step Type(std::string text) { return {Do::Type, std::move(text)}; }
Step ClosePopup() { return Click("叉号.bmp", {3, 0, 1272, 795}, 2, 0); }

// Plays the steps on a client and keeps its records; a step whose search fails stops the walk.
struct Walk {
    ClientState state;
    std::int64_t now = 0;
    std::vector<Record> records;
    int lastX = 0, lastY = 0;  // the corner found last

    explicit Walk(std::string_view scene) : state(test::Start(scene)) {}

    void press(int x, int y, int button) {
        const auto r = state.press(x, y, button, now += 1000);  // a second apart: no double clicks
        records.insert(records.end(), r.records.begin(), r.records.end());
    }
    void key(std::uint32_t keysym) {
        const auto r = state.key(keysym, false);
        records.insert(records.end(), r.records.begin(), r.records.end());
    }

    ::testing::AssertionResult play(const std::vector<Step>& steps) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            if (s.what == Do::Key) {
                key(s.keysym);
                continue;
            }
            if (s.what == Do::Again) {
                press(lastX + s.dx, lastY + s.dy, 1);
                continue;
            }
            if (s.what == Do::Type) {
                for (char c : s.name) key(static_cast<unsigned char>(c));
                continue;
            }
            const Image screen = test::RenderState(state);
            const auto hit = s.colours.empty() ? test::FindPicture(screen, s.name, s.region, "505050")
                                               : test::FindWord(screen, s.name, s.region, s.colours);
            if (!hit)
                return ::testing::AssertionFailure() << "step " << i << " on " << state.scene().name << ": "
                                                     << s.name << " not found where the flow looks";
            lastX = hit->x;
            lastY = hit->y;
            if (s.what == Do::Click) press(hit->x + s.dx, hit->y + s.dy, 1);
            if (s.what == Do::RightClick) press(hit->x + s.dx, hit->y + s.dy, 3);
        }
        return ::testing::AssertionSuccess();
    }

    std::string last(std::string_view kind, std::string_view field) const {
        for (auto r = records.rbegin(); r != records.rend(); ++r)
            if (r->kind == kind)
                for (const auto& [k, v] : r->fields)
                    if (k == field) return v;
        return "<none>";
    }
};

std::vector<Step> Dialogue(const std::vector<std::pair<std::string, std::pair<int, int>>>& pictures) {
    std::vector<Step> steps;
    for (const auto& [name, offset] : pictures)
        steps.push_back(Click(Q(name), kDialogue, offset.first, offset.second));
    return steps;
}

std::vector<Step> Concat(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The dragonfly panel: the city `offset` below the anchor, its selection, the coordinates and
// the teleport's confirmation.
std::vector<Step> Flight(const std::string& selected, int offset, const std::string& coordinates) {
    return {Click("蜻蜓王城白.bmp", kFlyList, 0, offset),
            Look(selected, kFlyList),
            Click("蜻蜓王城白.bmp", kFlyList, 0, 210),
            Type(coordinates),
            Look("逗号坐标.bmp", kFlyList),
            Look("蜻蜓确定.bmp", kFlyPanel),
            Click("确定.bmp", kWindow)};
}

TEST(QuestlineScenes, TheVillageFlowsWalkToTheFlightAndPhoenixCityToTheEvent) {
    const std::vector<Step> opening = {
        Click(Q("起号踏上征途.bmp"), kOpening),
        Click(Q("起号能力解封.bmp"), kOpening),
        Click(Q("起号棍字.bmp"), {199, 200, 786, 596}),
        Click(Q("起号职业棍确定.bmp"), {316, 478, 582, 585}, 20, 10),
        Click(Q("起号我这就去.bmp"), {865, 552, 1064, 620}),
        Click(Q("起号完成任务1.bmp"), {316, 478, 582, 585}),
        Key('b'),
        RightClick(Q("经验丹.bmp")),
        Look(Q("经验丹1.bmp"), {0, 0, 185, 101}),
        ClosePopup(),
    };
    const std::vector<Step> village = Dialogue({
        {"起号画师任务.bmp", {0, 0}},       {"起号画师任务画图.bmp", {0, 0}},
        {"起号画师任务什么字.bmp", {0, 0}}, {"起号天书.bmp", {0, 0}},
        {"起号画师任务什么字.bmp", {0, 0}}, {"起号天书.bmp", {0, 0}},
        {"起号天书玉佩.bmp", {0, 0}},       {"起号天书识字.bmp", {0, 0}},
        {"起号天书我这便去.bmp", {0, 0}},   {"起号天书识字.bmp", {10, 2}},
        {"起号识字师傅.bmp", {0, 0}},       {"起号识字识字.bmp", {0, 0}},
        {"起号天书我这便去.bmp", {0, 0}},   {"起号玉佩告诉我.bmp", {0, 0}},
        {"起号天书玉佩.bmp", {0, 0}},       {"起号玉佩告诉我.bmp", {0, 0}},
        {"起号玉佩告疑难.bmp", {0, 0}},     {"起号玉佩告诉我.bmp", {0, 0}},
        {"起号玉佩告疑难.bmp", {0, 0}},
    });
    const std::vector<Step> bag = {
        Key('b'),
        RightClick(Q("元宝.bmp")),
        RightClick(Q("龙之魔力.bmp")),
        RightClick(Q("起号炫彩衣服男.bmp")),  // opens the package
        RightClick(Q("起号炫彩衣服男.bmp")),  // wears the outfit
        RightClick(Q("子画.bmp")),
        Click(Q("起号商店商.bmp"), kBag),
        Click(Q(R"(蜻蜓\\商会蜻蜓.bmp)"), kBag),
        Type("222"),
        Key(kKeyReturn),
        ClosePopup(),
        ClosePopup(),
        Key('b'),
        Click(Q(R"(蜻蜓\\蜻蜓.bmp)"), kBag),
        Again(170 - 760, 722 - 400),  // drops it on the item bar's slot (170,722)
    };
    const std::vector<Step> exams = Dialogue({
        {"起号玉佩告答题.bmp", {55, 61}},
        {"起号玉佩告答题8重.bmp", {33, 77}},
        {"起号玉佩告答题清源村.bmp", {35, 39}},
        {"起号玉佩告答题本善.bmp", {43, 76}},
        {"起号玉佩告答题做任务.bmp", {31, 40}},
        {"起号玉佩告答题通过.bmp", {0, 0}},
        {"起号玉佩告答题文考.bmp", {0, 0}},
        {"起号玉佩告答题何以.bmp", {0, 0}},
        {"起号武考接受任务.bmp", {0, 0}},
        {"起号玉佩告答题文考.bmp", {0, 0}},
        {"起号玉佩告答题何以.bmp", {0, 0}},
        {"起号玉佩告答题何以.bmp", {0, 0}},
        {"起号武考接受任务.bmp", {0, 0}},
        {"起号完成任务武考.bmp", {0, 0}},
        {"起号武考皇族.bmp", {0, 0}},
        {"起号武考接受任务.bmp", {0, 0}},
        {"起号箱子.bmp", {0, 0}},
        {"起号箱子皇室.bmp", {0, 0}},
        {"起号箱子皇室告别.bmp", {0, 0}},
    });

    Walk walk(kVillageScene);
    ASSERT_TRUE(walk.play(Concat({opening, village, bag, exams})));
    EXPECT_EQ(walk.last("buy", kShopCountBox), "222");
    ASSERT_TRUE(walk.play({Look("蜻蜓.bmp", kItemBar), RightClick("蜻蜓.bmp", kItemBar)}));
    EXPECT_EQ(walk.last("village", kStepChoice), "flight");
    for (const auto& [item, state] : orlo_test::VillageItemsAtFlight())
        EXPECT_EQ(walk.last("village", item), state) << item;

    ASSERT_EQ(walk.state.scene().name, kVillageFlyScene);
    ASSERT_TRUE(walk.play(Flight(Q(R"(蜻蜓\\蜻蜓凤凰城.bmp)"), 37, "395,397")));
    EXPECT_EQ(walk.last("fly", kCoordinatesBox), "395,397");
    EXPECT_EQ(walk.last("fly", "city"), "凤凰城");

    ASSERT_EQ(walk.state.scene().name, kPhoenixScene);
    const Step fly = Click(Q(R"(蜻蜓\\起号寻路蜻蜓.bmp)"));
    const Step staff = Click(Q("起号出村棍子.bmp"));
    const Step staffAnswer = Again(18, 113);  // 18 right of and 113 below the staff picture
    ASSERT_TRUE(walk.play({
        Click(Q("起号出村.bmp")),
        staff,
        staffAnswer,
        Click(Q("凤凰城学艺.bmp"), kDialogue, 47, 147),
        Click(Q("起号出村苦练.bmp")),
        fly,
        Click(Q("起号出村学艺.bmp")),
        Click(Q("起号出村文先生.bmp")),
        Click(Q("起号出村同去.bmp")),
        fly,
        fly,
        Click(Q("起号出村猎狐.bmp")),
        Click(Q("起号出村猎狐教导.bmp")),
        Click(Q("起号出村猎狐同伴.bmp")),
        Click(Q("起号努力.bmp")),
        fly,
        staff,
        staffAnswer,
        Click(Q("起号出村偷猎.bmp")),
        Click(Q("起号出村偷猎此意.bmp")),
        fly,
        fly,
        Click(Q("起号出村偷猎.bmp")),
        Click(Q("起号出村偷猎过奖.bmp")),
        Click(Q("开服狂欢新子.bmp"), {600, 0, 850, 120}),
        Click(Q("一键202.bmp"), {595, 549, 825, 627}),
    }));
    EXPECT_EQ(walk.last("phoenix", kStepChoice), kLastStep);
}

TEST(QuestlineScenes, TheEscortFliesToTheRoyalCityAndTakesTheReward) {
    Walk walk(kEscortScene);
    ASSERT_TRUE(walk.play({RightClick("蜻蜓.bmp", kItemBar)}));
    ASSERT_EQ(walk.state.scene().name, kEscortFlyScene);
    ASSERT_TRUE(walk.play(Flight("蜻蜓王城.bmp", 24, "792,486")));
    EXPECT_EQ(walk.last("fly", "city"), "王城");
    ASSERT_EQ(walk.state.scene().name, kKingCityScene);
    ASSERT_TRUE(walk.play({
        Click(R"(新区功能\\帮会繁荣度\\镖头.bmp)", {169, 140, 1130, 731}),
        Click(R"(新区功能\\帮会繁荣度\\家族运镖.bmp)", {0, 0, 1130, 731}),
        ClickWord("无敌镖车", "00ff46-7b4918|00ff00-7b4918"),
        Click(R"(新区功能\\帮会繁荣度\\自动运镖.bmp)", {0, 0, 1130, 731}),
        ClickWord("离开", "cca50a-874c21"),
        ClickWord("接受奖励", "00ff00-7e4c21"),
        Click("确定.bmp", kWindow),
    }));
    EXPECT_EQ(walk.last("escort", kStepChoice), kLastStep);
}

// Along the walk no picture shows that the screen does not draw, and a bag item shows only
// while the bag is open and the item is in it.
TEST(QuestlineScenes, BagItemsShowOnlyInTheOpenBagAndOnlyUntilUsed) {
    Walk walk(kVillageScene);
    const std::string pill = Q("经验丹.bmp");
    EXPECT_FALSE(test::Shows(walk.state, pill)) << "the bag is closed";
    walk.key('b');
    EXPECT_TRUE(test::Shows(walk.state, pill));
    walk.key('b');
    EXPECT_TRUE(test::Shows(walk.state, pill)) << "B leaves the open bag open";
    ASSERT_TRUE(walk.play({RightClick(pill), ClosePopup(), Key('b')}));
    EXPECT_FALSE(test::Shows(walk.state, pill)) << "a used pill is gone";
    EXPECT_TRUE(test::Shows(walk.state, Q("元宝.bmp")));

    const std::vector<std::string> all = StandinPictureNames();
    const Frame frame = walk.state.frame();
    const Image screen = test::RenderState(walk.state);
    for (const auto& name : all) {
        const bool drawn = std::any_of(frame.ops.begin(), frame.ops.end(), [&](const DrawOp& op) {
            return op.kind == DrawOp::Kind::Picture && op.name == name;
        });
        EXPECT_EQ(test::FindPicture(screen, name, test::WholeOf(screen), "505050", 0.8).has_value(), drawn)
            << name;
    }
}

}  // namespace
}  // namespace orlo::standin
