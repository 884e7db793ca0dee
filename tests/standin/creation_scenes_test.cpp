// The character creation and the quest dialog react to the input the creation flows send, at
// the points they send it, and record what they received.

#include "standin_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orlo::standin {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

constexpr std::string_view kCountryFolder = R"(新区功能\\起号任务\\国家\\)";

std::string CountryPicture(std::string_view country, std::string_view colour) {
    return std::string(kCountryFolder) + "起号" + std::string(country) + std::string(colour) + ".bmp";
}

// Feeds presses a second apart (no double clicks) and keeps the records.
struct Player {
    explicit Player(ClientState& s) : state(s) {}
    ClientState& state;
    std::int64_t now = 0;
    std::vector<Record> records;

    void note(const ClientState::Result& r) {
        records.insert(records.end(), r.records.begin(), r.records.end());
    }
    void click(int x, int y) { note(state.press(x, y, 1, now += 1000)); }
    void wheel(int times) {
        for (int i = 0; i < times; ++i) note(state.press(219, 648, 5, now += 1000));
    }
    void type(std::u32string_view text) {
        for (char32_t c : text) note(state.key(c < 0x100 ? c : 0x01000000u + c, false));
    }
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const auto& r : records) out.push_back(r.kind);
        return out;
    }
    std::string field(std::size_t record, std::string_view name) const {
        for (const auto& [k, v] : records.at(record).fields)
            if (k == name) return v;
        return "<none>";
    }
};

using test::Shows;
using test::Start;

// Where a visible list row's picture sits: the flow clicks that corner.
std::pair<int, int> RowCorner(int visibleRow) { return {70 + 10, 520 + 22 * visibleRow + 3}; }

TEST(CreationScene, TheFlowsInputCreatesTheCharacterItNames) {
    ClientState state = Start(kCreationScene);
    Player p{state};
    ASSERT_TRUE(Shows(state, R"(新区功能\\一键创号\\荐字.bmp)"));

    // The name box lies 20 px below the label's corner; typing raises the name confirmation.
    p.click(60, 235 + 20);
    p.type(U"清风2");
    EXPECT_EQ(state.boxText(kNameBox), "清风2");
    ASSERT_TRUE(Shows(state, "确定起号名字.bmp"));
    p.click(600, 420);  // DismissConfirmations clicks the picture's corner
    EXPECT_FALSE(Shows(state, "确定起号名字.bmp"));
    p.type(U"清风2");  // a second attempt finds no focused box
    EXPECT_EQ(state.boxText(kNameBox), "清风2");

    // The field opens the list; 周国 is the seventh of ten, four rows show at a time.
    EXPECT_FALSE(Shows(state, CountryPicture("楚国", "白")));
    p.click(219, 648);
    ASSERT_TRUE(Shows(state, CountryPicture("楚国", "白")));
    EXPECT_FALSE(Shows(state, CountryPicture("周国", "白")));
    p.wheel(2);
    EXPECT_EQ(state.listOffset(kCountryChoice), 2);
    EXPECT_FALSE(Shows(state, CountryPicture("周国", "白")));
    p.wheel(2);
    ASSERT_TRUE(Shows(state, CountryPicture("周国", "白")));
    const auto [cx, cy] = RowCorner(2);  // 齐 宋 周 唐
    p.click(cx, cy);
    EXPECT_TRUE(Shows(state, CountryPicture("周国", "蓝")));
    EXPECT_FALSE(Shows(state, CountryPicture("周国", "白")));
    p.click(219, 648);  // the field again: the list stays open where it was
    EXPECT_EQ(state.listOffset(kCountryChoice), 4);

    // The female icon is clicked 20 px above its picture's corner.
    ASSERT_TRUE(Shows(state, R"(新区功能\\一键创号\\选择女.bmp)"));
    p.click(160, 462 - 20);
    EXPECT_TRUE(Shows(state, R"(新区功能\\一键创号\\已选择女.bmp)"));

    const std::string enter = std::string(kCountryFolder) + "进入游戏.bmp";
    EXPECT_FALSE(Shows(state, enter));
    p.click(400, 700);
    ASSERT_TRUE(Shows(state, enter));
    p.click(560, 700);
    EXPECT_EQ(state.scene().name, kGameScene);

    EXPECT_EQ(p.kinds(), (std::vector<std::string>{"name", "country", "gender", "create", "enter"}));
    const std::size_t create = 3;
    EXPECT_EQ(p.field(create, "name"), "清风2");
    EXPECT_EQ(p.field(create, "country"), "周国");
    EXPECT_EQ(p.field(create, "gender"), "female");
}

TEST(CreationScene, ListScrollsWithinItsEntriesAndOnlyWhileItShows) {
    struct Case {
        const char* what;
        bool open;
        int wheelDowns;
        int wheelUps;
        int offset;
    };
    const Case cases[] = {
        {"closed list does not scroll", false, 3, 0, 0},
        {"one down", true, 1, 0, 1},
        {"stops at the last four", true, 9, 0, 6},
        {"up again", true, 3, 1, 2},
        {"not above the top", true, 1, 4, 0},
    };
    for (const auto& c : cases) {
        ClientState state = Start(kCreationScene);
        Player p{state};
        if (c.open) p.click(219, 648);
        p.wheel(c.wheelDowns);
        for (int i = 0; i < c.wheelUps; ++i) state.press(219, 648, 4, p.now += 1000);
        EXPECT_EQ(state.listOffset(kCountryChoice), c.offset) << c.what;
    }
}

TEST(CreationScene, CountryRowsChooseTheEntryUnderThePointer) {
    struct Case {
        int wheelDowns;
        int row;
        const char* country;
    };
    const Case cases[] = {{0, 0, "楚国"}, {0, 3, "燕国"}, {1, 3, "齐国"}, {6, 3, "汉国"}, {6, 0, "周国"}};
    for (const auto& c : cases) {
        ClientState state = Start(kCreationScene);
        Player p{state};
        p.click(219, 648);
        p.wheel(c.wheelDowns);
        const auto [x, y] = RowCorner(c.row);
        p.click(x, y);
        EXPECT_EQ(state.choice(kCountryChoice), c.country) << c.wheelDowns << "/" << c.row;
        ASSERT_EQ(p.kinds(), std::vector<std::string>{"country"});
    }
}

TEST(CreationScene, MaleIsTheDefaultAndTheCreateButtonWaitsForNothing) {
    ClientState state = Start(kCreationScene);
    Player p{state};
    p.click(400, 700);
    ASSERT_EQ(p.kinds(), std::vector<std::string>{"create"});
    EXPECT_EQ(p.field(0, "gender"), "male");
    EXPECT_EQ(p.field(0, "name"), "");
    p.click(400, 700);  // the button is gone once the character exists
    EXPECT_EQ(p.records.size(), 1u);
}

TEST(CreationScene, AFreshAccountMeetsTheCreationOnceInsteadOfTheCharacterList) {
    ClientOptions options;
    options.sceneInstead[std::string(kCharacterListScene)] = std::string(kCreationScene);
    ClientState state = Start(kConfirmScene, options);
    Player p{state};
    p.click(514, 399);
    EXPECT_EQ(state.scene().name, kCreationScene);

    ClientOptions wrong;
    wrong.sceneInstead["charlist"] = "nowhere";
    EXPECT_THROW(Start(kConfirmScene, wrong), std::invalid_argument);
}

TEST(QuestDialog, TrackerOpensItAndItsButtonsShowInTurn) {
    ClientState state = Start(kGameScene);
    Player p{state};
    const std::string complete = R"(新区功能\\起号任务\\起号完成任务.bmp)";
    const std::string accept = R"(新区功能\\起号任务\\起号接受任务.bmp)";
    p.click(960, 560);  // no dialog yet
    EXPECT_TRUE(p.records.empty());
    p.click(1034, 269);
    ASSERT_TRUE(Shows(state, complete));
    EXPECT_FALSE(Shows(state, accept));
    p.click(960, 560);  // the accept button is not there yet
    p.click(840, 560);
    EXPECT_FALSE(Shows(state, complete));
    ASSERT_TRUE(Shows(state, accept));
    p.click(1034, 269);  // walking on while the dialog shows changes nothing
    p.click(960, 560);
    EXPECT_TRUE(state.popups().empty());
    p.click(1034, 269);  // the next quest giver
    EXPECT_TRUE(Shows(state, complete));
    EXPECT_EQ(p.kinds(),
              (std::vector<std::string>{"tracker", "quest-complete", "tracker", "quest-accept", "tracker"}));
}

TEST(CreationScene, PicturesAreFoundWhereTheFlowsLook) {
    struct Case {
        const char* what;
        std::string picture;
        SearchRect region;
        std::function<void(Player&)> before;
    };
    const auto nothing = [](Player&) {};
    const auto openList = [](Player& p) { p.click(219, 648); };
    const std::vector<Case> cases = {
        {"creation mark", R"(新区功能\\一键创号\\荐字.bmp)", {78, 76, 247, 149}, nothing},
        {"name label", R"(新区功能\\一键创号\\起号名字.bmp)", {53, 231, 110, 255}, nothing},
        {"name confirmation",
         "确定起号名字.bmp",
         {3, 2, 1272, 795},
         [](Player& p) {
             p.click(60, 255);
             p.type(U"x");
         }},
        {"country field", std::string(kCountryFolder) + "起号国家框.bmp", {62, 516, 252, 693}, nothing},
        {"first country", CountryPicture("楚国", "白"), {62, 516, 252, 693}, openList},
        {"last country",
         CountryPicture("汉国", "白"),
         {62, 516, 252, 693},
         [](Player& p) {
             p.click(219, 648);
             p.wheel(6);
         }},
        {"chosen country",
         CountryPicture("楚国", "蓝"),
         {62, 516, 252, 693},
         [](Player& p) {
             p.click(219, 648);
             p.click(80, 523);
         }},
        {"female icon", R"(新区功能\\一键创号\\选择女.bmp)", {150, 441, 202, 497}, nothing},
        {"female chosen",
         R"(新区功能\\一键创号\\已选择女.bmp)",
         {150, 441, 202, 497},
         [](Player& p) { p.click(160, 442); }},
        {"confirm", std::string(kCountryFolder) + "起号界面完成.bmp", {324, 636, 685, 760}, nothing},
        {"enter",
         std::string(kCountryFolder) + "进入游戏.bmp",
         {324, 636, 685, 760},
         [](Player& p) { p.click(400, 700); }},
    };
    for (const auto& c : cases) {
        ClientState state = Start(kCreationScene);
        Player p{state};
        c.before(p);
        const Image screen = test::RenderState(state);
        for (const char* delta : {"000000", "505050"}) {
            const auto hit = test::FindPicture(screen, c.picture, c.region, delta);
            EXPECT_TRUE(hit) << c.what << " " << delta;
        }
    }
    for (const auto& [picture, x] : {std::pair{std::string(R"(新区功能\\起号任务\\起号完成任务.bmp)"), 0},
                                     std::pair{std::string(R"(新区功能\\起号任务\\起号接受任务.bmp)"), 1}}) {
        ClientState state = Start(kGameScene);
        Player p{state};
        p.click(1034, 269);
        if (x == 1) p.click(840, 560);
        EXPECT_TRUE(test::FindPicture(test::RenderState(state), picture, {808, 518, 1058, 611}, "505050"))
            << picture;
    }
}

TEST(CreationScene, NoPictureShowsThatTheScreenDoesNotDraw) {
    const std::vector<std::string> all = StandinPictureNames();
    const std::vector<std::function<void(Player&)>> screens = {
        [](Player&) {},
        [](Player& p) {
            p.click(60, 255);
            p.type(U"x");
            p.click(219, 648);
            p.wheel(3);
            p.click(80, 523);
            p.click(160, 442);
        },
        [](Player& p) { p.click(400, 700); },
    };
    for (std::size_t i = 0; i < screens.size(); ++i) {
        ClientState state = Start(kCreationScene);
        Player p{state};
        screens[i](p);
        const Frame frame = state.frame();
        const Image screen = test::RenderState(state);
        for (const auto& name : all) {
            const bool drawn = std::any_of(frame.ops.begin(), frame.ops.end(), [&](const DrawOp& op) {
                return op.kind == DrawOp::Kind::Picture && op.name == name;
            });
            EXPECT_EQ(test::FindPicture(screen, name, test::WholeOf(screen), "505050", 0.8).has_value(),
                      drawn)
                << "screen " << i << ": " << name;
        }
    }
}

TEST(CreationScene, CheckFindsBrokenChoices) {
    struct Case {
        const char* what;
        std::function<void(Layer&)> breakIt;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"unknown choice", [](Layer& l) { l.hotspots[1].action.target = "colour=red"; }, "unknown choice"},
        {"not a choice", [](Layer& l) { l.hotspots[1].action.target = "gender"; }, "NAME=VALUE"},
        {"condition on an unknown choice", [](Layer& l) { l.pictures[0].when = "mood=good"; },
         "bad condition"},
        {"joined condition with an unknown choice",
         [](Layer& l) { l.pictures[0].when = "gender=male&mood=good"; }, "bad condition"},
        {"joined condition missing a part", [](Layer& l) { l.hotspots[1].when = "gender=male&"; },
         "bad condition"},
        {"list without its choice", [](Layer& l) { l.lists[0].name = "land"; }, "sets no choice"},
        {"list outside", [](Layer& l) { l.lists[0].area.y1 = 790; }, "outside"},
        {"unknown popup on typing", [](Layer& l) { l.boxes[0].popupOnType = "nothing"; }, "unknown popup"},
    };
    for (const auto& c : cases) {
        SceneBook book = StandinScenes();
        auto it = std::find_if(book.scenes.begin(), book.scenes.end(),
                               [](const Layer& l) { return l.name == kCreationScene; });
        ASSERT_NE(it, book.scenes.end());
        c.breakIt(*it);
        const auto problems = book.check();
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [&](const std::string& p) {
            return p.find(c.expected) != std::string::npos;
        })) << c.what;
    }
}

}  // namespace
}  // namespace orlo::standin
