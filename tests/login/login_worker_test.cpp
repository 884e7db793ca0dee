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
    advance(60000);
    EXPECT_FALSE(worker->finished());
    const auto inputs = log.inputs(1);
    EXPECT_GT(std::count(inputs.begin(), inputs.end(), "MoveTo 882,304"), 50);
    rt->runStates.set(1, "停止");
    ASSERT_TRUE(finish(worker));
    EXPECT_EQ(log.statuses(1), (Texts{"账号登录中", "账号框"}));
}

// Left alone, a login that never reaches the game gives up at its time limit, says so on its
// row and ends: a login always ends.
TEST_F(LoginWorkerTest, ALoginThatNeverReachesTheGameGivesUpAtItsTimeLimit) {
    screen(1).show("账号输入框", 800, 270, 120, 16);  // nothing ever shows the soft keyboard
    ASSERT_TRUE(runWorker());
    EXPECT_EQ(log.statuses(1), (Texts{"账号登录中", "账号框", "登录超时"}));
    EXPECT_GE(now(), kLoginTimeLimitMs);
    EXPECT_LT(now(), kLoginTimeLimitMs + 2000);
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
