// The login worker against a scripted login client.

#include "login_fixture.h"

#include <gtest/gtest.h>

namespace orlo::test {
namespace {

using Kind = Event::Kind;
using Texts = std::vector<std::string>;

void Append(Texts& to, const Texts& more) { to.insert(to.end(), more.begin(), more.end()); }

Texts Click(int x, int y, const char* press = "LeftClick") {
    const std::string move = "MoveTo " + std::to_string(x) + "," + std::to_string(y);
    return {move, move, press};
}

Texts Repeat(int times, const Texts& what) {
    Texts out;
    for (int i = 0; i < times; ++i) Append(out, what);
    return out;
}

class LoginWorkerTest : public LoginTest {
protected:
    void SetUp() override {
        addRows(1);
        rt->accountLines.assign({"user1=pass1"});
    }
    bool runWorker(int r = 1) {
        return runOnRow(r, [this](Row& row) { LoginWorker(row, services.createCharacter); });
    }
};

TEST_F(LoginWorkerTest, TypesAccountAndPasswordAndEntersTheGame) {
    struct Case {
        const char* name;
        ClientScript script;
    };
    const Case cases[] = {
        {"plain", {}},
        {"the password box had the focus", {.startInPasswordBox = true, .accountClicksNeeded = 2}},
        {"the password box takes two clicks", {.passwordClicksNeeded = 2}},
        {"the confirmation takes two clicks", {.confirmClicksNeeded = 2}},
        {"the character list needs more Esc", {.escsToLeaveList = 10}},
    };
    for (const auto& c : cases) {
        freshScreens();
        scriptLoginClient(1, c.script);

        ASSERT_TRUE(runWorker()) << c.name;

        Texts expected = Repeat(c.script.accountClicksNeeded, Click(861, 278));
        Append(expected, Repeat(25, {"KeyPress 8", "KeyPress 46"}));
        Append(expected, {"SendString user1"});
        Append(expected, Repeat(c.script.passwordClicksNeeded, Click(882, 304)));
        Append(expected, Repeat(20, {"KeyPress 8"}));
        Append(expected, {"SendString pass1"});
        Append(expected, Click(772, 375));
        Append(expected, {"KeyPress 13"});
        Append(expected, Repeat(c.script.confirmClicksNeeded, Click(514, 399)));
        Append(expected, Click(262, 363, "LeftDoubleClick"));
        Append(expected, {"MoveTo 600,400", "LeftClick"});  // the confirm button in the game
        Append(expected, Repeat(std::max(6, c.script.escsToLeaveList), {"KeyPress 27"}));
        EXPECT_EQ(log.inputs(1), expected) << c.name;
        EXPECT_EQ(log.statuses(1), (Texts{"账号登录中", "账号框", "密码框", "账号登录完毕", "游戏已登录"}))
            << c.name;
    }
}

TEST_F(LoginWorkerTest, KeyPausesOfTheTyping) {
    scriptLoginClient(1, {});
    ASSERT_TRUE(runWorker());
    const auto inputs = log.events(Kind::Input, 1);
    // Backspace, 10 ms, Delete, at once the next Backspace.
    ASSERT_EQ(inputs[3].text, "KeyPress 8");
    EXPECT_EQ(inputs[4].t - inputs[3].t, 10);
    EXPECT_EQ(inputs[5].t - inputs[4].t, 0);
    // After the account: 50 ms to the click on the password box.
    const auto account = std::find_if(inputs.begin(), inputs.end(),
                                      [](const Event& e) { return e.text == "SendString user1"; });
    ASSERT_NE(account, inputs.end());
    EXPECT_EQ((account + 1)->t - account->t, 50);
}

TEST_F(LoginWorkerTest, AClientAlreadyInTheGameIsNotTyped) {
    screen(1).show("包裹栏.bmp", 500, 740);
    ASSERT_TRUE(runWorker());
    EXPECT_TRUE(log.inputs(1).empty());
    EXPECT_EQ(log.statuses(1), (Texts{"游戏已登录"}));
}

TEST_F(LoginWorkerTest, OnlyTheFirstTwoFieldsOfTheLineCount) {
    rt->accountLines.assign({"a=b=c"});
    scriptLoginClient(1, {});
    ASSERT_TRUE(runWorker());
    const auto inputs = log.inputs(1);
    Texts typed;
    std::copy_if(inputs.begin(), inputs.end(), std::back_inserter(typed),
                 [](const std::string& t) { return t.rfind("SendString", 0) == 0; });
    EXPECT_EQ(typed, (Texts{"SendString a", "SendString b"}));
}

TEST_F(LoginWorkerTest, SplitAccountLine) {
    struct Case {
        const char* line;
        const char* account;
        const char* password;
    };
    const Case cases[] = {
        {"abc=123", "abc", "123"}, {"a=b=c", "a", "b"},           {"abc=", "abc", ""},
        {"=pw", "", "pw"},         {"张三=密码", "张三", "密码"},
    };
    for (const auto& c : cases) {
        const Credentials credentials = SplitAccountLine(c.line);
        EXPECT_EQ(credentials.account, c.account) << c.line;
        EXPECT_EQ(credentials.password, c.password) << c.line;
    }
}

TEST_F(LoginWorkerTest, AStopAfterTheAccountEndsTheLoginWithoutAClosingStatus) {
    scriptLoginClient(1, {});
    screen(1).onSendString([this](ScriptedScreen&) { rt->runStates.set(1, "停止"); });
    ASSERT_TRUE(runWorker());
    const auto inputs = log.inputs(1);
    EXPECT_EQ(inputs.back(), "SendString user1") << "the password box is never clicked";
    EXPECT_EQ(log.statuses(1), (Texts{"账号登录中", "账号框"}));
}

TEST_F(LoginWorkerTest, ALoginScreenWithoutASoftKeyboardKeepsClickingThePasswordBoxUntilStopped) {
    screen(1).show("账号输入框", 800, 270, 120, 16);  // nothing ever shows the soft keyboard
    auto worker = startOnRow(1, [this](Row& row) { LoginWorker(row, {}); });
    advance(kLoginStepLimitMs - 10000);
    EXPECT_FALSE(worker->finished());
    const auto inputs = log.inputs(1);
    EXPECT_GT(std::count(inputs.begin(), inputs.end(), "MoveTo 882,304"), 40);
    rt->runStates.set(1, "停止");
    ASSERT_TRUE(finish(worker));
    EXPECT_EQ(log.statuses(1), (Texts{"账号登录中", "账号框"}));
}

// A login carries on from wherever the row's client stands, and one that gets no step further
// says on its row where it stopped and why, well within a minute, and ends.
TEST_F(LoginWorkerTest, ALoginCarriesOnFromWhereTheClientStandsOrSaysWhereItStopped) {
    struct Case {
        const char* name;
        std::function<void()> client;  // what row 1's client shows and does
        int typed;                     // of the account and the password, how many were typed
        std::string lastStatus;
    };
    const auto atConfirmation = [this] {
        scriptLoginClient(1, {});
        for (const char* box : {"账号输入框", "密码输入框"}) screen(1).hide(box);
        screen(1).show("登录确定.bmp", 480, 380, 70, 40);
    };
    const auto atCharacterList = [this] {
        scriptLoginClient(1, {});
        for (const char* box : {"账号输入框", "密码输入框"}) screen(1).hide(box);
        screen(1).show("进入游戏.bmp", 500, 720);
        screen(1).show("角色选择", 600, 300);
        screen(1).show("第一个角色", 200, 340, 120, 50);
    };
    // A login screen whose Enter does nothing (a refused login): the boxes take the focus.
    const auto enterDoesNothing = [this] {
        ScriptedScreen& s = screen(1);
        s.show("账号输入框", 800, 270, 120, 16);
        s.show("密码输入框", 800, 296, 120, 16);
        s.onClick("账号输入框", [](ScriptedScreen& screen) { screen.hide("小键盘回车.bmp"); });
        s.onClick("密码输入框", [](ScriptedScreen& screen) { screen.show("小键盘回车.bmp", 400, 500); });
    };
    const Case cases[] = {
        {"at the account screen", [this] { scriptLoginClient(1, {}); }, 2, "游戏已登录"},
        {"at the login confirmation", atConfirmation, 0, "游戏已登录"},
        {"at the character list", atCharacterList, 0, "游戏已登录"},
        {"in the game", [this] { screen(1).show("包裹栏.bmp", 500, 740); }, 0, "游戏已登录"},
        {"a window that shows nothing the login knows", [] {}, 1,
         "登录超时：停在密码框（点了密码框，一直没有出现小键盘）"},
        {"a soft keyboard that never goes", [this] { screen(1).show("小键盘回车.bmp", 400, 500); }, 0,
         "登录超时：停在账号框（点了账号框，小键盘一直没有消失）"},
        {"a login that Enter does not take", enterDoesNothing, 2,
         "登录超时：停在密码框（回车以后没有出现登录确定或角色选择）"},
        {"a confirmation that never goes", [this] { screen(1).show("登录确定.bmp", 480, 380, 70, 40); }, 0,
         "登录超时：停在登录确定（点了确定，它一直没有消失）"},
    };
    for (const auto& c : cases) {
        freshScreens();
        c.client();
        const auto start = now();

        ASSERT_TRUE(runWorker()) << c.name;

        const auto inputs = log.inputs(1);
        EXPECT_EQ(std::count(inputs.begin(), inputs.end(), "SendString user1") > 0, c.typed >= 1) << c.name;
        EXPECT_EQ(std::count(inputs.begin(), inputs.end(), "SendString pass1") > 0, c.typed == 2) << c.name;
        ASSERT_FALSE(log.statuses(1).empty()) << c.name;
        EXPECT_EQ(log.statuses(1).back(), c.lastStatus) << c.name;
        EXPECT_EQ(screen(1).visible("包裹栏.bmp"), c.lastStatus == "游戏已登录") << c.name;
        EXPECT_LT(now() - start, 60000) << c.name << ": the row says where it stopped within a minute";
        if (c.lastStatus != "游戏已登录") {
            EXPECT_GE(now() - start, kLoginStepLimitMs) << c.name << ": not before the limit";
        }
    }
}

TEST_F(LoginWorkerTest, CreatingCharactersRunsTheHookInsteadOfTheLogin) {
    options.setChecked(kCreateCharactersBox, true);
    scriptLoginClient(1, {});
    std::vector<int> created;
    services.createCharacter = [&created](const Row& row) { created.push_back(row.number()); };
    ASSERT_TRUE(runWorker());
    EXPECT_EQ(created, (std::vector<int>{1}));
    EXPECT_TRUE(log.inputs(1).empty());
    EXPECT_TRUE(log.statuses(1).empty());

    // Without a creation flow wired in, the row logs in as usual.
    log.clear();
    services.createCharacter = nullptr;
    ASSERT_TRUE(runWorker());
    EXPECT_FALSE(log.inputs(1).empty());
    EXPECT_EQ(log.statuses(1).back(), "游戏已登录");
}

TEST_F(LoginWorkerTest, EscSweep) {
    struct Case {
        const char* name;
        bool titleShown;
        int escsToLeave;  // the title goes with this Esc press
        int presses;
        std::size_t looks;
    };
    const Case cases[] = {
        {"no character list", false, 0, 6, 1},
        {"gone within the six", true, 4, 6, 1},
        {"two more", true, 8, 8, 3},
    };
    for (const auto& c : cases) {
        freshScreens();
        if (c.titleShown) screen(1).show("角色选择", 600, 300);
        int escs = 0;
        screen(1).onKey(27, [&escs, c](ScriptedScreen& s) {
            if (++escs == c.escsToLeave) s.hide("角色选择");
        });
        ASSERT_TRUE(runOnRow(1, EscSweep)) << c.name;
        EXPECT_EQ(log.inputs(1), Repeat(c.presses, {"KeyPress 27"})) << c.name;
        EXPECT_EQ(log.count(Kind::FindText, 1), c.looks) << c.name;
    }
}

}  // namespace
}  // namespace orlo::test
