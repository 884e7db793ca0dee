// One-click character creation on a scripted client: the login, the name, the country loop
// and the gender.

#include "creation_fixture.h"

namespace orlo::test {
namespace {

const std::string kCreationMark = R"(新区功能\\一键创号\\荐字.bmp)";
const std::string kNameLabel = R"(新区功能\\一键创号\\起号名字.bmp)";
const std::string kCountryField = Q(R"(国家\\起号国家框.bmp)");
const std::string kCountryFieldSearch = kCountryField + "|" + Q(R"(国家\\起号国家框1.bmp)");
const std::string kFemaleIcon = R"(新区功能\\一键创号\\选择女.bmp)";
const std::string kConfirm = Q(R"(国家\\起号界面完成.bmp)");
const std::string kEnter = Q(R"(国家\\进入游戏.bmp)");

std::string Country(const std::string& name, const std::string& colour) {
    return Q(R"(国家\\起号)" + name + colour + ".bmp");
}

class CreateCharacterTest : public CreationTest {
protected:
    void SetUp() override { options.setText("编辑框28", "清风"); }

    // The creation screen of a row: its mark, the name label and the country field.
    void showCreationScreen(int row) {
        ScriptedScreen& s = screen(row);
        s.show(kCreationMark, 100, 100);
        s.show(kNameLabel, 60, 235);
        s.show(kCountryField, 70, 640, 20, 16);
    }

    // A login screen: the soft keyboard shows while the password box has the focus, Enter
    // raises the login confirmation and its button leads to the creation screen (unless
    // `confirmationStays`).
    void scriptLoginScreen(int row, bool confirmationStays = false) {
        rt->accountLines.push_back("acc" + std::to_string(row) + "=pw" + std::to_string(row) + "=x");
        ScriptedScreen& s = screen(row);
        s.show("account box", 861, 278, 1, 1);
        s.show("password box", 882, 304, 1, 1);
        s.onClick("password box", [](ScriptedScreen& sc) { sc.show("小键盘回车.bmp", 640, 570); });
        s.onClick("account box", [](ScriptedScreen& sc) { sc.hide("小键盘回车.bmp"); });
        s.onKey(13, [](ScriptedScreen& sc) {
            sc.show("登录确定.bmp", 502, 392);
            sc.show("confirm button", 514, 399, 1, 1);
        });
        s.onClick("confirm button", [this, row, confirmationStays](ScriptedScreen& sc) {
            if (confirmationStays) return;
            sc.hide("登录确定.bmp");
            sc.hide("confirm button");
            sc.hide("account box");
            sc.hide("password box");
            showCreationScreen(row);
        });
    }

    // The inputs of a row from the first text typed to `until` (exclusive).
    static Texts between(const Texts& inputs, const std::string& from, const std::string& until) {
        auto a = std::find(inputs.begin(), inputs.end(), from);
        auto b = std::find(a, inputs.end(), until);
        return Texts(a, b);
    }
};

TEST_F(CreateCharacterTest, CharacterNameIsThePrefixAndTheRowNumber) {
    struct Case {
        const char* prefix;
        int row;
        const char* name;
    };
    const Case cases[] = {
        {"abc", 12, "abc12"}, {"abc", 7, "abc7"}, {"清风", 1, "清风1"}, {"", 3, "3"}, {"a b", 200, "a b200"}};
    for (const auto& c : cases) EXPECT_EQ(CharacterName(c.prefix, c.row), c.name) << c.prefix << c.row;
}

TEST_F(CreateCharacterTest, LoginTypesTheAccountAndPasswordIntoClearedBoxes) {
    addRows(1);
    scriptLoginScreen(1);
    ASSERT_TRUE(runOnRow(1, [](Row& r) { CreationLogin(r, "acc1=pw1=x"); }));
    EXPECT_EQ(log.statuses(1),
              (Texts{"账号登录中", "没有找到角色创建界面", "账号框", "密码框", "账号登录完毕"}));
    const Texts inputs = log.inputs(1);
    // 25 Backspace-and-Delete pairs before the account, 20 Backspaces before the password.
    Texts account = between(inputs, "KeyPress 8", "SendString acc1");
    Texts pairs;
    for (int i = 0; i < 25; ++i) pairs.insert(pairs.end(), {"KeyPress 8", "KeyPress 46"});
    EXPECT_EQ(account, pairs);
    const auto afterAccount = std::find(inputs.begin(), inputs.end(), "SendString acc1");
    const Texts password = between(Texts(afterAccount, inputs.end()), "KeyPress 8", "SendString pw1");
    EXPECT_EQ(password, Texts(20, "KeyPress 8"));
    EXPECT_EQ(clickPoints(), (Texts{"861,278", "882,304", "772,375", "514,399"}));
    EXPECT_NE(std::find(inputs.begin(), inputs.end(), "KeyPress 13"), inputs.end());
}

TEST_F(CreateCharacterTest, LoginOnTheCreationScreenTypesNothing) {
    addRows(1);
    showCreationScreen(1);
    ASSERT_TRUE(runOnRow(1, [](Row& r) { CreationLogin(r, "a=b"); }));
    EXPECT_EQ(log.statuses(1), (Texts{"账号登录中", "账号登录完毕"}));
    EXPECT_TRUE(log.inputs(1).empty());
}

TEST_F(CreateCharacterTest, LoginConfirmationIsClickedAtMostOncePerAttempt) {
    addRows(1);
    scriptLoginScreen(1, true);
    auto worker = startOnRow(1, [](Row& r) { CreationLogin(r, "acc1=pw1"); });
    ASSERT_TRUE(awaitStatus("密码框", 3));
    const Texts clicks = clickPoints();
    EXPECT_EQ(std::count(clicks.begin(), clicks.end(), "514,399"), 2);
    EXPECT_EQ(std::count(clicks.begin(), clicks.end(), "861,278"), 3);
    worker->requestStop();
    ASSERT_TRUE(finish(worker));
}

// A client that is already in the game, or gets there at some step of the login, is taken
// into the game (the double click on the first character slot and the sweep) and the login
// ends there: nothing more is typed or clicked.
TEST_F(CreateCharacterTest, LoginEntersTheGameWhereverTheGameShows) {
    struct Case {
        const char* where;
        const char* showsAfter;  // the click that makes the game show; "" : it shows from the start
        Texts statuses;
        Texts clicksBefore;  // the left clicks before the double click
    };
    const std::vector<Case> cases = {
        {"step 3: already in the game", "", {"账号登录中", "没有找到角色创建界面"}, {}},
        {"step 6: at the password box",
         "882,304",
         {"账号登录中", "没有找到角色创建界面", "账号框", "没有找到角色创建界面"},
         {"861,278", "882,304"}},
        {"step 8: at the login button",
         "772,375",
         {"账号登录中", "没有找到角色创建界面", "账号框", "密码框"},
         {"861,278", "882,304", "772,375"}},
        {"step 10: after the confirmation",
         "514,399",
         {"账号登录中", "没有找到角色创建界面", "账号框", "密码框", "没有找到角色创建界面"},
         {"861,278", "882,304", "772,375", "514,399"}},
    };
    addRows(static_cast<int>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const int row = static_cast<int>(i) + 1;  // a screen of its own for each case
        SCOPED_TRACE(c.where);
        ScriptedScreen& s = screen(row);
        const std::string trigger = c.showsAfter;
        auto showGame = [](ScriptedScreen& sc) { sc.show("包裹栏.bmp", 560, 750); };
        s.show("account box", 861, 278, 1, 1);
        s.show("password box", 882, 304, 1, 1);
        s.show("login button", 772, 375, 1, 1);
        // The soft keyboard shows at the password box unless the game shows there instead.
        s.onClick("password box", [trigger, showGame](ScriptedScreen& sc) {
            if (trigger == "882,304")
                showGame(sc);
            else
                sc.show("小键盘回车.bmp", 640, 570);
        });
        s.onClick("login button", [trigger, showGame](ScriptedScreen& sc) {
            if (trigger == "772,375") showGame(sc);
        });
        s.onKey(13, [](ScriptedScreen& sc) {
            sc.show("登录确定.bmp", 502, 392);
            sc.show("confirm button", 514, 399, 1, 1);
        });
        s.onClick("confirm button", [trigger, showGame](ScriptedScreen& sc) {
            sc.hide("登录确定.bmp");
            if (trigger == "514,399") showGame(sc);
        });
        if (trigger.empty()) showGame(s);
        ASSERT_TRUE(runOnRow(row, [](Row& r) { CreationLogin(r, "acc1=pw1"); }));
        EXPECT_EQ(log.statuses(row), c.statuses);
        Texts clicks = clickPoints(row);
        ASSERT_FALSE(clicks.empty());
        EXPECT_EQ(clicks.back(), "262,363") << "the double click on the first character is the last click";
        clicks.pop_back();
        EXPECT_EQ(clicks, c.clicksBefore);
        const Texts inputs = log.inputs(row);
        EXPECT_EQ(std::count(inputs.begin(), inputs.end(), "LeftDoubleClick"), 1);
        const auto entered = std::find(inputs.begin(), inputs.end(), "LeftDoubleClick");
        // The sweep after it: Esc six times, and nothing typed.
        EXPECT_EQ(std::count(entered, inputs.end(), "KeyPress 27"), 6);
        EXPECT_EQ(std::count_if(entered, inputs.end(),
                                [](const std::string& in) { return in.rfind("SendString", 0) == 0; }),
                  0);
    }
}

// A creation that ends on the character list (or in the game) enters with a double click on
// the first character slot and skips the cleanup.
TEST_F(CreateCharacterTest, CreationEndingOnTheCharacterListDoubleClicksTheFirstCharacter) {
    addRows(1);
    rt->accountLines.push_back("a=b");
    showCreationScreen(1);
    screen(1).show("进入游戏.bmp", 600, 740);
    ASSERT_TRUE(runOnRow(1, CreateCharacter));
    const Texts inputs = log.inputs(1);
    ASSERT_GE(inputs.size(), 2u);
    EXPECT_EQ(inputs.back(), "LeftDoubleClick");
    EXPECT_EQ(clickPoints().back(), "262,363");
    EXPECT_EQ(std::count(inputs.begin(), inputs.end(), "KeyPress 27"), 0) << "no sweep";
    EXPECT_EQ(log.statuses(1).back(), "选择角色男完成") << "no closing 账号登录完毕";
}

TEST_F(CreateCharacterTest, StopRequestEndsTheLoginWithoutAClosingStatus) {
    addRows(1);
    rt->accountLines.push_back("a=b");
    rt->runStates.set(1, "停止");
    ASSERT_TRUE(runOnRow(1, [](Row& r) { CreationLogin(r, "a=b"); }));
    EXPECT_EQ(log.statuses(1), (Texts{"没有找到角色创建界面"}));
    EXPECT_TRUE(log.inputs(1).empty());
}

TEST_F(CreateCharacterTest, TheNameIsTypedOncePerGameWindow) {
    addRows(3);
    showCreationScreen(1);
    rt->accountLines.push_back("a=b");
    ASSERT_TRUE(runOnRow(1, CreateCharacter));
    const Texts inputs = log.inputs(1);
    EXPECT_EQ(std::count(inputs.begin(), inputs.end(), "SendString 清风1"), 3);
    EXPECT_TRUE(clicked("60,255")) << "the name box, 20 px below the label";
    Texts typing;
    for (const auto& s : log.statuses(1))
        if (s == "点击输入框" || s == "输入角色名称中") typing.push_back(s);
    EXPECT_EQ(typing, (Texts{"点击输入框", "输入角色名称中", "输入角色名称中"}));
    // No country field answers, the male default has no confirm button, and neither the enter
    // button nor the bag shows: the cleanup ends the flow.
    EXPECT_EQ(log.statuses(1).back(), "账号登录完毕");
}

TEST_F(CreateCharacterTest, ThePrefixAbcOnRowTwelveNamesTheCharacterAbc12) {
    addRows(12);
    options.setText("编辑框28", "abc");
    showCreationScreen(12);
    ASSERT_TRUE(runOnRow(12, CreateCharacter));
    const Texts inputs = log.inputs(12);
    EXPECT_EQ(std::count(inputs.begin(), inputs.end(), "SendString abc12"), 12);
    EXPECT_EQ(std::count_if(inputs.begin(), inputs.end(),
                            [](const std::string& i) { return i.rfind("SendString", 0) == 0; }),
              12);
}

struct CountryCase {
    const char* country;
    std::int64_t waitAtStart;
    int wheels;
    bool statusFirst;
    std::int64_t minReopen, maxReopen;  // from "没找到…白" to the pointer on the field again
};

TEST_F(CreateCharacterTest, CountryLoopFollowsTheCountryTableWhenNeitherEntryShows) {
    const CountryCase cases[] = {
        {"楚国", 4000, 1, false, 3100, 3300}, {"吴国", 4000, 1, false, 3100, 3300},
        {"魏国", 4000, 1, false, 3100, 3300}, {"燕国", 4000, 1, false, 3100, 3300},
        {"齐国", 4000, 2, false, 3100, 3300}, {"宋国", 4000, 2, false, 3100, 3300},
        {"周国", 0, 2, true, 3200, 3600},     {"唐国", 0, 2, false, 3100, 3300},
        {"赵国", 0, 2, false, 4600, 4800},    {"汉国", 0, 2, false, 4000, 4000},
    };
    addRows(1);
    showCreationScreen(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.country);
        log.clear();
        options.setText("组合框6", c.country);
        const std::string notFound = std::string("没找到") + c.country + "白";
        auto worker = startOnRow(1, ChooseCountryAndGender);
        ASSERT_TRUE(awaitStatus(notFound, 2));
        worker->requestStop();
        ASSERT_TRUE(finish(worker));

        const auto all = log.all();
        const auto fieldSearch = timeOf(Event::Kind::Find, kCountryFieldSearch);
        const auto blueSearch = timeOf(Event::Kind::Find, Country(c.country, "蓝"));
        EXPECT_EQ(blueSearch - fieldSearch, c.waitAtStart);

        // Inputs from the status of the first pass to the field click that reopens the list.
        std::vector<std::string> pass;
        bool inPass = false;
        std::size_t statusIndex = 0, firstWheel = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const auto& e = all[i];
            if (e.kind == Event::Kind::Status && e.text == notFound && statusIndex == 0) statusIndex = i;
            if (e.kind == Event::Kind::Input && e.text == "WheelDown" && firstWheel == 0) firstWheel = i;
            if (e.kind == Event::Kind::Find && e.text == Country(c.country, "白")) inPass = true;
            if (inPass && e.kind == Event::Kind::Input) {
                pass.push_back(e.text);
                if (e.text == "LeftClick") break;
            }
        }
        EXPECT_EQ(std::count(pass.begin(), pass.end(), "WheelDown"), c.wheels);
        EXPECT_EQ(statusIndex < firstWheel, c.statusFirst);
        const auto status = statusTime(notFound);
        std::int64_t reopened = -1;
        for (const auto& e : log.events(Event::Kind::Input, 1))
            if (e.t >= status && e.text == "MoveTo 219,648") {
                reopened = e.t;
                break;
            }
        const auto reopen = reopened - status;
        EXPECT_GE(reopen, c.minReopen);
        EXPECT_LE(reopen, c.maxReopen);
        // No input goes to the failed search's (−1,−1).
        for (const auto& input : log.inputs(1)) EXPECT_EQ(input.find("-1"), std::string::npos) << input;
        EXPECT_EQ(pass.back(), "LeftClick");
        EXPECT_EQ(clickPoints(), (Texts{"219,648", "219,648"}));
    }
}

TEST_F(CreateCharacterTest, AWhiteEntryIsClickedAndTheBlueOneEndsTheLoop) {
    addRows(1);
    showCreationScreen(1);
    options.setText("组合框6", "楚国");
    screen(1).show(Country("楚国", "白"), 80, 523);
    screen(1).onClick(Country("楚国", "白"), [](ScriptedScreen& s) {
        s.hide(Country("楚国", "白"));
        s.show(Country("楚国", "蓝"), 80, 523);
    });
    ASSERT_TRUE(runOnRow(1, ChooseCountryAndGender));
    const Texts statuses = log.statuses(1);
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ(Texts(statuses.begin(), statuses.begin() + 3),
              (Texts{"楚字x=80楚字y=523", "找到楚国蓝，准备点击完成", "执行测试完毕"}));
    EXPECT_EQ(clickPoints(), (Texts{"219,648", "80,523"}));
}

TEST_F(CreateCharacterTest, ABlueEntryAlreadyShowingEndsTheLoopAfterItsWaits) {
    addRows(1);
    showCreationScreen(1);
    options.setText("组合框6", "楚国");
    screen(1).show(Country("楚国", "蓝"), 80, 545);
    ASSERT_TRUE(runOnRow(1, ChooseCountryAndGender));
    const auto found = statusTime("找到楚国蓝，准备点击完成");
    EXPECT_EQ(found - timeOf(Event::Kind::Find, kCountryFieldSearch), 4000);
    EXPECT_EQ(statusTime("执行测试完毕") - found, 2000);
    EXPECT_EQ(clickPoints(), (Texts{"219,648"}));
}

TEST_F(CreateCharacterTest, CountryOutsideTheTableOrNoFieldChoosesNone) {
    addRows(1);
    for (const char* text : {"", "秦国", "楚"}) {
        log.clear();
        showCreationScreen(1);
        options.setText("组合框6", text);
        ASSERT_TRUE(runOnRow(1, ChooseCountryAndGender)) << text;
        EXPECT_EQ(log.statuses(1).front(), "执行测试完毕") << text;
    }
    log.clear();
    screen(1).hide(kCountryField);
    options.setText("组合框6", "楚国");
    ASSERT_TRUE(runOnRow(1, ChooseCountryAndGender));
    EXPECT_EQ(log.count(Event::Kind::Find, 1), 2u) << "the field, then the male confirm button";
}

TEST_F(CreateCharacterTest, OddRowsKeepTheMaleDefaultEvenRowsPickFemale) {
    struct Case {
        int row;
        bool femaleIcon;
        Texts statuses;
        Texts clicks;
    };
    const std::vector<Case> cases = {
        {1, true, {"执行测试完毕", "选择角色男完成", "男完成x:400男完成x:700"}, {"400,700", "560,700"}},
        {3, false, {"执行测试完毕", "选择角色男完成", "男完成x:400男完成x:700"}, {"400,700", "560,700"}},
        {2,
         true,
         {"执行测试完毕", "女x:160女y:462", "选择角色女完成", "女完成x:400女完成x:700"},
         {"160,442", "400,700", "560,700"}},
        {4, false, {"执行测试完毕", "没有找到选择女性的图标"}, {}},
    };
    addRows(4);
    for (const auto& c : cases) {
        log.clear();
        rt->runStates.set(c.row, "停止");  // skips the country
        ScriptedScreen& s = screen(c.row);
        s.show(kConfirm, 400, 700);
        s.show(kEnter, 560, 700);
        if (c.femaleIcon) s.show(kFemaleIcon, 160, 462);
        ASSERT_TRUE(runOnRow(c.row, ChooseCountryAndGender)) << c.row;
        EXPECT_EQ(log.statuses(c.row), c.statuses) << c.row;
        EXPECT_EQ(clickPoints(c.row), c.clicks) << c.row;
    }
}

TEST_F(CreateCharacterTest, AStopRequestSkipsTheCountry) {
    addRows(1);
    showCreationScreen(1);
    options.setText("组合框6", "楚国");
    rt->runStates.set(1, "停止");
    ASSERT_TRUE(runOnRow(1, ChooseCountryAndGender));
    const Texts inputs = log.inputs(1);
    EXPECT_EQ(std::find(inputs.begin(), inputs.end(), "MoveTo 219,648"), inputs.end());
    EXPECT_EQ(log.statuses(1), (Texts{"执行测试完毕", "选择角色男完成"}));
}

}  // namespace
}  // namespace orlo::test
