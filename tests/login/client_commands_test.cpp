// "关所有游戏", "停止登录" and "开标题序号".

#include "orlo/login/client_commands.h"
#include "login_fixture.h"
#include "orlo/core/commands.h"

#include <gtest/gtest.h>

#include <list>

namespace orlo::test {
namespace {

using Texts = std::vector<std::string>;

class ClientCommandsTest : public LoginTest {
protected:
    // Threads end before the per-case client systems go.
    ~ClientCommandsTest() override {
        rt->threads().stopAll();
        finishAll();
    }
    std::list<FakeClientSystem> caseClients_;

    // Rows with recorded clients, as a login leaves them.
    void rowsWithClients(const std::vector<bool>& checked) {
        addRows(checked);
        std::vector<std::uint32_t> pids;
        for (int r = 1; r <= static_cast<int>(checked.size()); ++r)
            pids.push_back(clients.addClient(static_cast<WindowHandle>(1000 + r)));
        rt->gameProcessIds.assign(pids);
    }
    bool closeClients() {
        return finish(rt->runCommand([this](Runtime& r) { CloseClients(r, clients); }));
    }
};

TEST_F(ClientCommandsTest, CloseClientsEndsTheCheckedRowsClientsOnly) {
    rowsWithClients({true, true, false});
    const auto pids = rt->gameProcessIds.snapshot();

    ASSERT_TRUE(closeClients());

    EXPECT_EQ(clients.killed(), (std::vector<std::uint32_t>{pids[0], pids[1]}));
    EXPECT_EQ(clients.FindProcessesByName("zhengtu.dat"), (std::vector<std::uint32_t>{pids[2]}));
    // Marker A for each row: its status is written once per checked row.
    EXPECT_EQ(log.statuses(1), (Texts{"开始运行", "开始运行"}));
    EXPECT_EQ(log.statuses(2), (Texts{"开始运行", "开始运行"}));
    EXPECT_EQ(rt->table.status(3), "未绑定");
    EXPECT_EQ(rt->runStates.get(1), "开始运行");
    // The lists stay as they were until the next login.
    EXPECT_EQ(rt->gameWindows.size(), 3u);
    EXPECT_EQ(rt->gameProcessIds.snapshot(), pids);
}

// While the login launches a row's client, the row has no window yet: 关所有游戏 still ends
// the client started for it, and the launch does not start it again.
TEST_F(ClientCommandsTest, CloseClientsEndsAClientTheLaunchStartedBeforeItsRowHasAWindow) {
    accounts({"a1=p1"});
    // A launcher that never reaches its account/password screen.
    clients.onLaunch = [this](std::uint32_t) { desktop().show("陆.bmp", 1300, 700); };
    auto command = login();
    advance(3000);
    ASSERT_EQ(clients.launchedPids().size(), 1u);
    ASSERT_TRUE(rt->gameWindows.empty());

    ASSERT_TRUE(closeClients());
    EXPECT_EQ(clients.killed(), clients.launchedPids());
    ASSERT_TRUE(finish(command));
    EXPECT_EQ(clients.launches().size(), 1u) << "the client closed is not launched again";
    EXPECT_LT(now(), kLaunchTimeLimitMs) << "the launch saw its client end";
    EXPECT_TRUE(rt->gameWindows.empty());
}

TEST_F(ClientCommandsTest, CloseClientsBeforeAnyLoginDoesNothing) {
    addRows(2);
    rt->gameWindows.clear();
    clients.addClient(7001);
    ASSERT_TRUE(closeClients());
    EXPECT_TRUE(clients.killed().empty());
    EXPECT_TRUE(log.statuses().empty());
    EXPECT_EQ(now(), 0);
}

TEST_F(ClientCommandsTest, StopLoginMarksEveryRowThatIsNotStopped) {
    addRows(3);
    rt->table.setStatus(2, "停止");
    rt->runStates.set(2, "停止");
    rt->runStates.set(3, "停止打开");
    StopLogin(*rt);
    EXPECT_EQ(statusColumn(), (Texts{"停止打开", "停止", "停止打开"}));
    EXPECT_EQ(rt->runStates.get(1), "");
    EXPECT_EQ(rt->runStates.get(2), "停止");
}

// "停止登录" ends the login wherever it stands — launching, or logging rows in — and only the
// login: every row not stopped reads "停止打开" and nothing of the login acts afterwards.
TEST_F(ClientCommandsTest, StopLoginEndsTheLoginWhereverItStands) {
    struct Case {
        const char* name;
        bool clientsRunning;  // false: the launch stage is still clicking the first launcher
    };
    const Case cases[] = {{"during the launch", false}, {"while the rows log in", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshScreens();
        FakeClientSystem& caseClients = caseClients_.emplace_back();
        services.clients = &caseClients;
        rt->table.clear();
        accounts({"a1=p1", "a2=p2"});
        if (c.clientsRunning) {
            caseClients.addClient(7001);
            caseClients.addClient(7002);
            for (int r = 1; r <= 2; ++r) screen(r).show("账号输入框", 800, 270, 120, 16);  // never logs in
        } else {
            caseClients.onLaunch = [this](std::uint32_t) { desktop().show("陆.bmp", 1300, 700); };
        }
        auto command = login();
        ASSERT_TRUE(command);
        advance(3000);
        ASSERT_TRUE(rt->commandRunning("一键登录"));
        auto other = rt->startWorker([](Runtime& r, int row) { for (;;) Row(r, row).pause(1000); }, 2);

        ASSERT_TRUE(finish(rt->runCommand(StopLogin)));
        EXPECT_TRUE(command->finished());
        EXPECT_FALSE(rt->commandRunning("一键登录"));
        EXPECT_EQ(statusColumn(), (Texts{"停止打开", "停止打开"}));
        EXPECT_FALSE(other->finished()) << "another command's worker goes on";
        other->requestStop();
        log.clear();
        advance(10000);
        EXPECT_TRUE(log.inputs().empty());
        EXPECT_TRUE(log.statuses().empty());
        EXPECT_EQ(caseClients.launches().size(), c.clientsRunning ? 0u : 1u);
        ASSERT_TRUE(finishAll());
        services.clients = &clients;
    }
}

TEST_F(ClientCommandsTest, NumberTitles) {
    rt->gameWindows.assign({7001, 0, 7003});
    NumberTitles(*rt, clients);
    EXPECT_EQ(clients.titles(), (std::map<WindowHandle, std::string>{{7001, "1"}, {7003, "3"}}));
}

}  // namespace
}  // namespace orlo::test
