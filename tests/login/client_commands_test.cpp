// "关所有游戏", "停止登录" and "开标题序号".

#include "orlo/login/client_commands.h"
#include "login_fixture.h"
#include "orlo/core/commands.h"

#include <gtest/gtest.h>

namespace orlo::test {
namespace {

using Texts = std::vector<std::string>;

class ClientCommandsTest : public LoginTest {
protected:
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

TEST_F(ClientCommandsTest, StopLoginDoesNotStopARunningLaunch) {
    accounts({"a1=p1", "a2=p2"});
    clients.onLaunch = [this](std::uint32_t) { desktop().show("陆.bmp", 1300, 700); };
    auto command = login();
    advance(3000);
    StopLogin(*rt);
    advance(10000);
    EXPECT_FALSE(command->finished());
    EXPECT_EQ(statusColumn(), (Texts{"停止打开", "停止打开"}));
    StopCommand(*rt);
    ASSERT_TRUE(finish(command));
    EXPECT_EQ(clients.launches().size(), 1u);
}

TEST_F(ClientCommandsTest, NumberTitles) {
    rt->gameWindows.assign({7001, 0, 7003});
    NumberTitles(*rt, clients);
    EXPECT_EQ(clients.titles(), (std::map<WindowHandle, std::string>{{7001, "1"}, {7003, "3"}}));
}

}  // namespace
}  // namespace orlo::test
