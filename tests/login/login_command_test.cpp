// The login command on a scripted desktop and scripted rows: launch, window discovery,
// binding and the start of the workers.

#include "login_fixture.h"
#include "orlo/base/log.h"
#include "orlo/core/commands.h"
#include "orlo_test/temp_dir.h"

#include <gtest/gtest.h>

namespace orlo::test {
namespace {

using Kind = Event::Kind;
using Texts = std::vector<std::string>;
using Paths = std::vector<std::filesystem::path>;

const std::string kBindCall =
    "BindWindowEx {} gdi2 "
    "dx.mouse.position.lock.api|dx.mouse.clip.lock.api|dx.mouse.input.lock.api|"
    "dx.mouse.state.api|dx.mouse.api|dx.mouse.cursor windows dx.public.active.api 0";
std::string BindCall(WindowHandle window) {
    std::string call = kBindCall;
    return call.replace(call.find("{}"), 2, std::to_string(window));
}
const Texts kSetUpCalls{"SetPath /opt/orlo", "SetDict 0,zk.txt"};
Texts Plus(Texts a, const Texts& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class LoginCommandTest : public LoginTest {};

TEST_F(LoginCommandTest, ThreeRowsWithOneClientRunningLaunchTwo) {
    accounts({"a1=p1", "a2=p2", "a3=p3"});
    const std::uint32_t running = clients.addClient(7001);
    launcherShowsBothScreens();
    everyRowInGame(3);

    ASSERT_TRUE(finish(login()));
    ASSERT_TRUE(finishAll());

    EXPECT_EQ(clients.launches(), (Paths{"/games/zt/zhengtu.dat", "/games/zt/zhengtu.dat"}));
    const Texts launched{"未绑定", "正在打开窗口", "账密界面", "成功", "游戏已登录"};
    EXPECT_EQ(log.statuses(1), launched);
    EXPECT_EQ(log.statuses(2), launched);
    // Start marker A writes the last row once per checked row; row 3 gets no launch.
    EXPECT_EQ(log.statuses(3), (Texts{"未绑定", "开始运行", "开始运行", "开始运行", "成功", "游戏已登录"}));

    // Each launch is clicked through on the desktop; then the (empty) taskbar is looked at.
    EXPECT_EQ(log.inputs(kDesktop),
              (Texts{"MoveTo 1482,716", "LeftClick", "MoveTo 1356,119", "LeftClick", "MoveTo 1482,716",
                     "LeftClick", "MoveTo 1356,119", "LeftClick", "MoveTo 1643,323"}));

    // Rows follow the process order: the client that was already running is row 1's.
    const auto pids = rt->gameProcessIds.snapshot();
    ASSERT_EQ(pids.size(), 3u);
    EXPECT_EQ(pids[0], running);
    EXPECT_LT(pids[1], pids[2]);
    EXPECT_EQ(rt->gameWindows.snapshot(),
              (std::vector<WindowHandle>{7001, clients.windowOf(pids[1]), clients.windowOf(pids[2])}));
    EXPECT_EQ(recorded(1).calls(), Plus(kSetUpCalls, {BindCall(7001)}));

    // Clients already in the game: nothing is typed.
    EXPECT_EQ(workerRows(), (std::vector<int>{1, 2, 3}));
    for (int r = 1; r <= 3; ++r) EXPECT_TRUE(log.inputs(r).empty()) << r;
}

TEST_F(LoginCommandTest, WithEveryClientRunningNothingIsLaunchedAndTheTaskbarIsStillClicked) {
    accounts({"a1=p1", "a2=p2"});
    clients.addClient(7001);
    clients.addClient(7002);
    desktop().show("工具栏征途.bmp", 100, 1050);
    desktop().show("工具栏征途.bmp", 300, 1050);
    everyRowInGame(2);

    ASSERT_TRUE(finish(login()));
    ASSERT_TRUE(finishAll());

    EXPECT_TRUE(clients.launches().empty());
    EXPECT_EQ(log.statuses(1), (Texts{"未绑定", "成功", "游戏已登录"}));
    EXPECT_EQ(log.statuses(2), (Texts{"未绑定", "开始运行", "开始运行", "成功", "游戏已登录"}));
    EXPECT_EQ(log.inputs(kDesktop),
              (Texts{"MoveTo 100,1050", "MoveTo 100,1050", "MoveTo 100,1050", "LeftClick", "MoveTo 300,1050",
                     "MoveTo 300,1050", "MoveTo 300,1050", "LeftClick", "MoveTo 1643,323"}));
    EXPECT_EQ(rt->gameWindows.snapshot(), (std::vector<WindowHandle>{7001, 7002}));
}

TEST_F(LoginCommandTest, StopDuringTheLaunchEndsTheCommand) {
    accounts({"a1=p1", "a2=p2", "a3=p3"});
    // A launcher that never reaches its account/password screen.
    clients.onLaunch = [this](std::uint32_t) { desktop().show("陆.bmp", 1300, 700); };

    auto command = login();
    advance(5000);
    EXPECT_FALSE(command->finished());
    EXPECT_EQ(clients.launches().size(), 1u);

    StopCommand(*rt);
    ASSERT_TRUE(finish(command));
    ASSERT_TRUE(finishAll());

    EXPECT_EQ(clients.launches().size(), 1u);
    // The client launched for row 1 is held by no row: the stop ends it.
    EXPECT_EQ(clients.killed(), clients.launchedPids());
    EXPECT_EQ(statusColumn(), (Texts{"停止", "停止", "停止"}));
    EXPECT_TRUE(rt->gameWindows.empty());
    EXPECT_EQ(rt->stoppableThreads.size(), 0u);
    for (int r = 1; r <= 3; ++r) EXPECT_TRUE(recorded(r).calls().empty()) << r;
    EXPECT_LE(now(), 5000 + 1500) << "the launch loop looks at the run-state every pass";
}

TEST_F(LoginCommandTest, AProgramThatCannotStartEndsTheCommandAndSaysSo) {
    accounts({"a1=p1", "a2=p2"});
    clients.launchFails = true;

    ASSERT_TRUE(finish(login()));

    EXPECT_EQ(clients.launches().size(), 1u);
    EXPECT_EQ(statusColumn(), (Texts{"游戏启动失败", "正在打开窗口"}));
    EXPECT_EQ(rt->rowOutcomes.get(1).outcome, Outcome::Failed);
    EXPECT_EQ(told(), (Texts{"无法启动游戏程序：/games/zt/zhengtu.dat"}));
    EXPECT_EQ(log.count(Kind::Find, kDesktop), 0u);
    EXPECT_TRUE(rt->gameWindows.empty());
}

TEST_F(LoginCommandTest, ALostDisplayEndsTheLaunchAtOnce) {
    accounts({"a1=p1", "a2=p2", "a3=p3"});
    // A launcher that never reaches its account/password screen; the display goes meanwhile.
    clients.onLaunch = [this](std::uint32_t) { desktop().show("陆.bmp", 1300, 700); };

    auto command = login();
    advance(3000);
    EXPECT_FALSE(command->finished());
    clients.displayAvailable = false;
    ASSERT_TRUE(finish(command));

    EXPECT_EQ(clients.launches().size(), 1u) << "no further client";
    EXPECT_EQ(statusColumn(), (Texts{"显示已断开", "正在打开窗口", "正在打开窗口"}));
    EXPECT_TRUE(told().empty()) << "the display watch tells the operator, once";
    EXPECT_TRUE(rt->gameWindows.empty());
    EXPECT_EQ(rt->stoppableThreads.size(), 0u);
    EXPECT_LE(now(), 3000 + 1500) << "the launch loop looks at the display every pass";
}

TEST_F(LoginCommandTest, WithoutADisplayNothingStartsAndTheOperatorIsTold) {
    accounts({"a1=p1"});
    ASSERT_TRUE(ApplyAccountImport(*rt, ParseAccountFile("old=1\r\n", false)));
    clients.displayAvailable = false;

    ASSERT_TRUE(finish(login()));

    EXPECT_EQ(told(), (Texts{"没有可用的 X 显示：无法启动和操作游戏窗口"}));
    EXPECT_TRUE(clients.launches().empty());
    EXPECT_EQ(rt->table.rowCount(), 1);
    EXPECT_EQ(rt->table.cell(1, 1), "old");
}

TEST_F(LoginCommandTest, AnAccountFileThatCannotBeReadKeepsTheTable) {
    test::TempDir dir;
    ASSERT_TRUE(ApplyAccountImport(*rt, ParseAccountFile("old1=1\r\nold2=2\r\n", false)));
    options.setText(kAccountFileBox, dir.path().string());  // a folder

    ASSERT_TRUE(finish(login()));

    EXPECT_EQ(told(),
              (Texts{"账号文件读不到，账号表没有改动：" + dir.path().string() + "（这是一个文件夹）"}));
    ASSERT_EQ(rt->table.rowCount(), 2);
    EXPECT_EQ(rt->table.cell(2, 1), "old2");
    EXPECT_EQ(rt->accountLines.snapshot(), (Texts{"old1=1", "old2=2"}));
    EXPECT_TRUE(clients.launches().empty());
}

TEST_F(LoginCommandTest, LaunchClient) {
    struct Case {
        const char* name;
        bool launcherFirst;    // the launcher shows "陆.bmp" before "密码陆.bmp"
        bool stoppedBefore;    // the row's run-state reads "停止" when the client starts
        bool stopOnLastClick;  // ... once the account/password entry is clicked
        LaunchOutcome outcome;
        Texts desktopInputs;
        Texts statuses;
    };
    const Case cases[] = {
        {"both launcher screens",
         true,
         false,
         false,
         LaunchOutcome::AtLoginScreen,
         {"MoveTo 1482,716", "LeftClick", "MoveTo 1356,119", "LeftClick"},
         {"账密界面"}},
        {"straight to the password launcher",
         false,
         false,
         false,
         LaunchOutcome::AtLoginScreen,
         {"MoveTo 1356,119", "LeftClick"},
         {"账密界面"}},
        {"stopped before", true, true, false, LaunchOutcome::Stopped, {}, {}},
        {"stopped while clicking through",
         true,
         false,
         true,
         LaunchOutcome::AtLoginScreen,
         {"MoveTo 1482,716", "LeftClick", "MoveTo 1356,119", "LeftClick"},
         {}},
    };
    addRows(1);
    for (const auto& c : cases) {
        freshScreens();
        rt->runStates.set(1, c.stoppedBefore ? "停止" : "");
        launcherShowsBothScreens();
        if (!c.launcherFirst)
            clients.onLaunch = [this](std::uint32_t) {
                desktop().show("密码陆.bmp", 1130, 435);
                desktop().show("账密入口", 1340, 100, 40, 40);
            };
        if (c.stopOnLastClick)
            desktop().onClick("账密入口", [this](ScriptedScreen&) { rt->runStates.set(1, "停止"); });
        log.clear();
        const auto launchesBefore = clients.launches().size();

        LaunchOutcome outcome{};
        const auto start = now();
        ASSERT_TRUE(runOnRow(1, [&](Row&) {
            outcome = LaunchClient(*rt, clients, "/games/zt/zhengtu.dat", 1);
        })) << c.name;
        EXPECT_EQ(outcome, c.outcome) << c.name;
        EXPECT_EQ(clients.launches().size(), launchesBefore + 1) << c.name;
        EXPECT_EQ(log.inputs(kDesktop), c.desktopInputs) << c.name;
        EXPECT_EQ(log.statuses(1), c.statuses) << c.name;
        if (c.outcome == LaunchOutcome::AtLoginScreen && c.launcherFirst) {
            // 500 ms before and after each pointer move, 500 ms after the last click.
            const auto inputs = log.events(Kind::Input, kDesktop);
            EXPECT_EQ(inputs[0].t - start, 500) << c.name;
            EXPECT_EQ(inputs[1].t - inputs[0].t, 500) << c.name;
            EXPECT_EQ(inputs[2].t - inputs[1].t, 500) << c.name;
            EXPECT_EQ(inputs[3].t - inputs[2].t, 500) << c.name;
            EXPECT_EQ(now() - inputs[3].t, 500) << c.name;
        }
    }
}

// After starting a client the launch waits until the client is ready for input, at most
// 1000 ms, and then looks for its launcher: not a fixed second, and not before the client
// has drawn it (a launcher searched for too early costs a 500 ms pass of the loop).
TEST_F(LoginCommandTest, TheLaunchWaitsUntilTheClientIsReadyAtMostOneSecond) {
    struct Case {
        const char* name;
        std::int64_t readyAfterMs;  // -1: never
        std::int64_t firstSearchAt;  // after the start, on the virtual clock
    };
    const Case cases[] = {
        {"ready at once", 0, 0},
        {"ready after 230 ms", 230, 230},
        {"ready after 235 ms: looked at every 10 ms", 235, 240},
        {"never ready: one second at most", -1, 1000},
    };
    addRows(1);
    for (const auto& c : cases) {
        freshScreens();
        rt->runStates.set(1, "");
        launcherShowsBothScreens();
        std::int64_t launchedAt = -1;
        std::vector<std::uint32_t> asked;
        const auto showLauncher = clients.onLaunch;
        clients.onLaunch = [&](std::uint32_t pid) {
            launchedAt = now();
            showLauncher(pid);
        };
        clients.ready = [&](std::uint32_t pid) {
            asked.push_back(pid);
            return c.readyAfterMs >= 0 && now() - launchedAt >= c.readyAfterMs;
        };
        log.clear();

        const auto start = now();
        LaunchOutcome outcome{};
        ASSERT_TRUE(runOnRow(1, [&](Row&) { outcome = LaunchClient(*rt, clients, "/games/zt/zhengtu.dat", 1); }))
            << c.name;
        EXPECT_EQ(outcome, LaunchOutcome::AtLoginScreen) << c.name;
        const auto searches = log.events(Kind::Find, kDesktop);
        ASSERT_FALSE(searches.empty()) << c.name;
        EXPECT_EQ(searches.front().t - start, c.firstSearchAt) << c.name;
        // Then the launcher is clicked through as before: 500 ms before the first move.
        const auto inputs = log.events(Kind::Input, kDesktop);
        ASSERT_FALSE(inputs.empty()) << c.name;
        EXPECT_EQ(inputs.front().t - start, c.firstSearchAt + 500) << c.name;
        ASSERT_FALSE(asked.empty()) << c.name;
        EXPECT_EQ(asked.front(), clients.launchedPids().back()) << "the new client is the one asked about";
    }
    clients.ready = nullptr;
}

TEST_F(LoginCommandTest, ActivateClientsClicksEachTaskbarButtonOnce) {
    struct Case {
        const char* name;
        std::vector<int> buttons;  // x of each taskbar button
        int rows;
        std::vector<int> clicked;
    };
    const Case cases[] = {
        {"two buttons", {100, 300}, 3, {100, 300}},
        {"no more passes than rows", {100, 300}, 1, {100}},
        {"the next search starts 20 px right of the last button", {100, 110}, 3, {100}},
        {"no button", {}, 2, {}},
    };
    for (const auto& c : cases) {
        rt->table.clear();
        addRows(c.rows);
        desktop().hideAll();
        for (int x : c.buttons) desktop().show("工具栏征途.bmp", x, 1050);
        log.clear();
        ASSERT_TRUE(runOnRow(1, [&](Row&) { ActivateClients(*rt); })) << c.name;
        Texts expected;
        for (int x : c.clicked) {
            const std::string move = "MoveTo " + std::to_string(x) + ",1050";
            expected.insert(expected.end(), {move, move, move, "LeftClick"});
        }
        expected.push_back("MoveTo 1643,323");
        EXPECT_EQ(log.inputs(kDesktop), expected) << c.name;
    }
    // Pauses: 30, 30 and 200 ms between the moves and the click; 70 + 100 ms after it.
    rt->table.clear();
    addRows(2);
    desktop().show("工具栏征途.bmp", 100, 1050);
    log.clear();
    ASSERT_TRUE(runOnRow(1, [&](Row&) { ActivateClients(*rt); }));
    const auto timed = log.events(Kind::Input, kDesktop);
    ASSERT_EQ(timed.size(), 5u);
    EXPECT_EQ(timed[1].t - timed[0].t, 30);
    EXPECT_EQ(timed[2].t - timed[1].t, 30);
    EXPECT_EQ(timed[3].t - timed[2].t, 200);
    EXPECT_EQ(timed[4].t - timed[3].t, 170);
}

TEST_F(LoginCommandTest, BindingStopsAtTheFirstRowWithoutAWindow) {
    accounts({"a1=p1", "a2=p2", "a3=p3"});
    clients.addClient(7001);
    clients.addClient(0);  // a client without a window
    clients.addClient(7003);
    everyRowInGame(3);

    ASSERT_TRUE(finish(login()));
    ASSERT_TRUE(finishAll());

    EXPECT_EQ(rt->gameWindows.snapshot(), (std::vector<WindowHandle>{7001, 0, 7003}));
    EXPECT_EQ(recorded(1).calls(), Plus(kSetUpCalls, {BindCall(7001)}));
    EXPECT_EQ(recorded(2).calls(), kSetUpCalls);
    EXPECT_TRUE(recorded(3).calls().empty());
    // Unbound rows get no worker: they would type into whatever window has the focus.
    EXPECT_EQ(workerRows(), (std::vector<int>{1}));
    EXPECT_EQ(statusColumn(), (Texts{"游戏已登录", "未绑定", "未绑定"}));
    EXPECT_EQ(log.count(Kind::Find, 3), 0u);
}

TEST_F(LoginCommandTest, AFailedBindingKeepsItsStatusAndGetsNoWorker) {
    accounts({"a1=p1", "a2=p2", "a3=p3"});
    for (WindowHandle w : {7001, 7002, 7003}) clients.addClient(w);
    recorded(2).setBindResult(0);
    everyRowInGame(3);

    ASSERT_TRUE(finish(login()));
    ASSERT_TRUE(finishAll());

    EXPECT_EQ(recorded(3).calls(), Plus(kSetUpCalls, {BindCall(7003)}));
    EXPECT_EQ(workerRows(), (std::vector<int>{1, 3}));
    EXPECT_EQ(statusColumn(), (Texts{"游戏已登录", "失败", "游戏已登录"}));
}

// After 按 → 停止 the rows' run-states still read "停止". A new login starts afresh: every
// client is launched and clicked through one after another, every row is bound and logs in.
TEST_F(LoginCommandTest, AStopLeftByAnEarlierCommandDoesNotSpoilTheNextLogin) {
    accounts({"a1=p1", "a2=p2", "a3=p3"});
    for (int r = 1; r <= 3; ++r) rt->runStates.set(r, "停止");
    launcherShowsBothScreens();
    everyRowInGame(3);

    auto command = login();
    ASSERT_TRUE(command);
    ASSERT_TRUE(finish(command));
    ASSERT_TRUE(finishAll());

    EXPECT_EQ(clients.launches().size(), 3u);
    const Texts clickedThrough{"MoveTo 1482,716", "LeftClick", "MoveTo 1356,119", "LeftClick"};
    Texts expected;
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), clickedThrough.begin(), clickedThrough.end());
    expected.push_back("MoveTo 1643,323");
    EXPECT_EQ(log.inputs(kDesktop), expected);
    EXPECT_EQ(workerRows(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(statusColumn(), (Texts{"游戏已登录", "游戏已登录", "游戏已登录"}));
}

// A client that never reaches its account/password screen is given up after the time limit:
// Orlo ends it, its row says why, the operator is told, and the launch goes on. The row left
// without a client at the end reads why, too.
// A client that does not reach its login screen in time is ended and launched once more; the
// row is given up only when the second one fails too, and the other rows log in either way.
struct LaunchRetryCase {
    int stuckLaunches;  // of row 2's launches, the first ones that show nothing
    std::vector<std::string> statuses;
    std::vector<std::string> told;
    std::size_t windows;
    std::vector<Outcome> outcomes;  // rows 1 to 3 once every thread has ended
};

class LaunchRetryTest : public LoginTest, public ::testing::WithParamInterface<LaunchRetryCase> {};

TEST_P(LaunchRetryTest, AClientThatNeverReachesItsLoginScreenIsLaunchedOnceMoreThenGivenUp) {
    const LaunchRetryCase& c = GetParam();
    accounts({"a1=p1", "a2=p2", "a3=p3"});
    launcherShowsBothScreens();
    const auto showLauncher = clients.onLaunch;
    std::vector<std::uint32_t> stuck;
    clients.onLaunch = [&](std::uint32_t pid) {
        const std::size_t n = clients.launches().size();
        if (n >= 2 && n < 2 + static_cast<std::size_t>(c.stuckLaunches))
            stuck.push_back(pid);  // shows nothing the launch stage knows
        else
            showLauncher(pid);
    };
    everyRowInGame(3);

    ASSERT_TRUE(finish(login()));
    ASSERT_TRUE(finishAll());

    EXPECT_EQ(clients.launches().size(), 4u) << "row 2 is launched twice, the others once";
    EXPECT_EQ(stuck.size(), static_cast<std::size_t>(c.stuckLaunches));
    EXPECT_EQ(clients.killed(), stuck);
    EXPECT_EQ(told(), c.told);
    EXPECT_EQ(rt->gameWindows.size(), c.windows);
    EXPECT_EQ(statusColumn(), c.statuses);
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(rt->rowOutcomes.get(r).outcome, c.outcomes[static_cast<std::size_t>(r - 1)])
            << "row " << r << ": " << OutcomeText(rt->rowOutcomes.get(r).outcome);
    // The row says why its client is opened again while it is.
    const auto row2 = log.statuses(2);
    EXPECT_EQ(std::count(row2.begin(), row2.end(),
                         "正在打开窗口（再开一次：上一个60秒内没有到账号密码界面，已关闭）"),
              1);
    EXPECT_GE(now(), kLaunchTimeLimitMs * c.stuckLaunches);
    EXPECT_LT(now(), kLaunchTimeLimitMs * c.stuckLaunches + 20000);
}

INSTANTIATE_TEST_SUITE_P(
    Launch, LaunchRetryTest,
    ::testing::Values(LaunchRetryCase{1,
                                      {"游戏已登录", "游戏已登录", "游戏已登录"},
                                      {},
                                      3,
                                      {Outcome::Done, Outcome::Done, Outcome::Done}},
                      LaunchRetryCase{
                          2,
                          {"游戏已登录", "游戏已登录", "打开窗口超时"},
                          {"1个游戏窗口在60秒内没有打开账号密码界面，已把它们关闭；没有窗口的行不登录。"},
                          2,
                          {Outcome::Done, Outcome::Done, Outcome::Failed}}));

// A login finds row 1's client wherever an earlier, interrupted login (or the operator) left
// it and carries on from there; a client at its launcher is ended and launched afresh, and its
// launcher window is never bound to a row. Rows 2 and 3 get new clients either way.
enum class Stands { AtLauncher, AtAccountScreen, AtConfirmation, AtCharacterList, InGame };
struct WhereItStandsCase {
    const char* name;
    Stands stands;
    bool endedAndRelaunched;
    bool typed;  // row 1's account and password were typed
};

class WhereItStandsTest : public LoginTest, public ::testing::WithParamInterface<WhereItStandsCase> {};

TEST_P(WhereItStandsTest, ALoginCarriesOnFromWhereTheClientStandsOrLaunchesItAfresh) {
    const WhereItStandsCase& c = GetParam();
    accounts({"a1=p1", "a2=p2", "a3=p3"});
    constexpr WindowHandle kStanding = 6001;
    const std::uint32_t standing = c.stands == Stands::AtLauncher ? clients.addClientAtLauncher(kStanding)
                                                                  : clients.addClient(kStanding);
    launcherShowsBothScreens();
    scriptLoginClient(1, {});
    ScriptedScreen& row1 = screen(1);
    switch (c.stands) {
        case Stands::AtLauncher:
        case Stands::AtAccountScreen:
            break;
        case Stands::AtConfirmation:
            row1.hide("账号输入框");
            row1.hide("密码输入框");
            row1.show("登录确定.bmp", 480, 380, 70, 40);
            break;
        case Stands::AtCharacterList:
            row1.hide("账号输入框");
            row1.hide("密码输入框");
            row1.show("进入游戏.bmp", 500, 720);
            row1.show("角色选择", 600, 300);
            row1.show("第一个角色", 200, 340, 120, 50);
            break;
        case Stands::InGame:
            row1.show("包裹栏.bmp", 500, 740);
            break;
    }
    for (int r = 2; r <= 3; ++r) screen(r).show("包裹栏.bmp", 500, 740);

    ASSERT_TRUE(finish(login()));
    ASSERT_TRUE(finishAll());

    EXPECT_EQ(clients.killed(),
              c.endedAndRelaunched ? std::vector<std::uint32_t>{standing} : std::vector<std::uint32_t>{});
    EXPECT_EQ(clients.launches().size(), c.endedAndRelaunched ? 3u : 2u);
    const auto windows = rt->gameWindows.snapshot();
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(std::count(windows.begin(), windows.end(), kStanding), c.endedAndRelaunched ? 0 : 1)
        << "a launcher window is never a row's";
    EXPECT_EQ(std::count(windows.begin(), windows.end(), WindowHandle{0}), 0);
    const auto inputs = log.inputs(1);
    EXPECT_EQ(std::count(inputs.begin(), inputs.end(), "SendString a1"), c.typed ? 1 : 0);
    EXPECT_EQ(statusColumn(), (Texts{"游戏已登录", "游戏已登录", "游戏已登录"}));
}

INSTANTIATE_TEST_SUITE_P(
    Login, WhereItStandsTest,
    ::testing::Values(WhereItStandsCase{"at its launcher", Stands::AtLauncher, true, true},
                      WhereItStandsCase{"at its account screen", Stands::AtAccountScreen, false, true},
                      WhereItStandsCase{"at its login confirmation", Stands::AtConfirmation, false, false},
                      WhereItStandsCase{"at its character list", Stands::AtCharacterList, false, false},
                      WhereItStandsCase{"in the game", Stands::InGame, false, false}),
    [](const auto& info) {
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

// A double click on "一键登录" starts one login: the second start is refused and told.
TEST_F(LoginCommandTest, ASecondLoginWhileOneRunsIsRefused) {
    accounts({"a1=p1", "a2=p2", "a3=p3"});
    launcherShowsBothScreens();
    everyRowInGame(3);

    auto first = login();
    ASSERT_TRUE(first);
    EXPECT_FALSE(login());
    ASSERT_TRUE(finish(first));
    ASSERT_TRUE(finishAll());

    EXPECT_EQ(clients.launches().size(), 3u);
    EXPECT_EQ(told(), (Texts{"“一键登录”还在运行：等它结束，或先按“停止”。"}));
    EXPECT_EQ(statusColumn(), (Texts{"游戏已登录", "游戏已登录", "游戏已登录"}));
}

TEST_F(LoginCommandTest, ARejectedAccountFileEndsTheCommandBeforeAnyLaunch) {
    test::TempDir dir;
    test::WriteBytes(dir.path() / "accounts.txt", "a1=p1\r\nbroken\r\n");
    options.setText(kAccountFileBox, (dir.path() / "accounts.txt").string());

    ASSERT_TRUE(finish(login()));

    EXPECT_EQ(told(), (Texts{"请输入正确的账号密码路径和格式！！（第2行）"}));
    EXPECT_EQ(rt->table.rowCount(), 0);
    EXPECT_TRUE(clients.launches().empty());
    EXPECT_EQ(log.count(Kind::Find, kDesktop), 0u);
}

TEST_F(LoginCommandTest, AFullLoginFromTheAccountFileNeverLogsThePassword) {
    test::TempDir dir;
    test::WriteBytes(dir.path() / "accounts.txt", "player1=s3cret-Pw=x\r\n");
    options.setText(kAccountFileBox, (dir.path() / "accounts.txt").string());
    options.setChecked(kMaskAccountsBox, true);
    launcherShowsBothScreens();
    scriptLoginClient(1, {});

    std::mutex linesMutex;
    Texts lines;
    const LogSink previous = SetLogSink([&](LogLevel, std::string_view line) {
        std::lock_guard lock(linesMutex);
        lines.emplace_back(line);
    });
    const auto command = login();
    const bool ended = finish(command) && finishAll();
    SetLogSink(previous);
    ASSERT_TRUE(ended);

    EXPECT_EQ(rt->table.cell(1, 2), "我是你爸，千变万化");
    EXPECT_EQ(rt->table.status(1), "游戏已登录");
    const auto inputs = log.inputs(1);
    EXPECT_EQ(std::count(inputs.begin(), inputs.end(), "SendString player1"), 1);
    EXPECT_EQ(std::count(inputs.begin(), inputs.end(), "SendString s3cret-Pw"), 1);
    EXPECT_FALSE(lines.empty()) << "the import writes a line";
    for (const auto& line : lines) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

}  // namespace
}  // namespace orlo::test
