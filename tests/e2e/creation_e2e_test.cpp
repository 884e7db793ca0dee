// Character creation and the quest accept thread against stand-in clients on a private X
// server: the login command with 选择框7 checked creates a character on every client, and
// "到30级" starts the accept thread that clicks the quest buttons the client shows.
//
// The tests count and end only the clients they launched themselves.

#include "orlo/app/app_services.h"
#include "orlo/core/commands.h"
#include "orlo/core/options.h"
#include "orlo/core/runtime.h"
#include "orlo/login/login.h"
#include "orlo/platform/process.h"
#include "orlo/tasks/creation.h"
#include "orlo_test/eventually.h"
#include "orlo_test/standin.h"
#include "orlo_test/temp_dir.h"
#include "orlo_test/x_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace orlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::OwnClients;
using test::ReadStandinLog;
using test::StandinLogLine;

class CreationEndToEnd : public test::StandinTest {
protected:
    void SetUp() override {
        StandinTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        own_ = std::make_unique<OwnClients>(*real_->services.clients);
    }

    void TearDown() override {
        StandinTest::TearDown();  // stops and joins every worker first
        own_.reset();  // ends the clients this test launched
        ::unsetenv("ORLO_STANDIN_NEW_ACCOUNT");
    }

    std::vector<std::string> statusesOf(int row) const { return statuses_->ofRow(row); }

    // Below the suite's limit per test, so a login that never ends fails with a report.
    static constexpr auto kLoginDeadline = 240s;

    static fs::path StandIn() { return fs::path(ProgramDirectory()) / std::string(kClientImageName); }

    std::unique_ptr<OwnClients> own_;  // over real_'s client services: goes before them
};

TEST_F(CreationEndToEnd, LoginWithOneClickCreationNamesEveryCharacterAfterItsRow) {
    ::setenv("ORLO_STANDIN_NEW_ACCOUNT", "1", 1);
    const fs::path accounts = standin_.dir() / "accounts.txt";
    std::ofstream(accounts, std::ios::binary) << "alpha=pw1\r\nbravo=pw2\r\ncharlie=pw3\r\n";
    options().setText("编辑框1", accounts.string());
    options().setText("编辑框2", StandIn().string());
    options().setChecked("选择框7", true);
    options().setText("编辑框28", "清风");
    options().setText("组合框6", "周国");  // far enough down the list to scroll
    LoginServices login;
    login.clients = own_.get();
    login.createCharacter = CreateCharacter;
    auto command = StartLoginCommand(rt(), login);

    auto entered = [&] {
        int n = 0;
        for (const auto& line : ReadStandinLog(standin_.log())) n += line.kind == "enter";
        return n;
    };
    ASSERT_TRUE(awaitState(
        "three created characters entering the game", [&] { return entered() == 3; }, kLoginDeadline))
        << "clients that entered the game: " << entered();
    ASSERT_TRUE(command->waitFinished(10s)) << stateReport();
    ASSERT_TRUE(awaitState(
        "every worker ended", [&] { return rt().threads().runningCount() == 0; }, 30s));

    // The row of each client: the account it logged in with.
    const std::map<std::string, int> rowOfAccount = {{"alpha", 1}, {"bravo", 2}, {"charlie", 3}};
    std::map<std::string, int> rowOfPid;
    std::map<int, StandinLogLine> created;
    std::map<int, std::string> names;
    for (const auto& line : ReadStandinLog(standin_.log())) {
        const std::string pid = line.fields.count("pid") ? line.fields.at("pid") : "";
        if (line.kind == "login") rowOfPid[pid] = rowOfAccount.at(line.fields.at("account"));
        if (!rowOfPid.count(pid)) continue;
        if (line.kind == "create") created[rowOfPid[pid]] = line;
        if (line.kind == "name") names[rowOfPid[pid]] = line.fields.at("name");
    }
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        ASSERT_TRUE(created.count(row));
        const auto& fields = created[row].fields;
        EXPECT_EQ(names[row], "清风" + std::to_string(row)) << "the name confirmed";
        EXPECT_EQ(fields.at("name"), "清风" + std::to_string(row));
        EXPECT_EQ(fields.at("country"), "周国");
        EXPECT_EQ(fields.at("gender"), row % 2 == 1 ? "male" : "female");
        const auto statuses = statusesOf(row);
        EXPECT_NE(std::find(statuses.begin(), statuses.end(), "没找到周国白"), statuses.end());
        EXPECT_NE(std::find(statuses.begin(), statuses.end(), "找到周国蓝，准备点击完成"), statuses.end());
    }
}

TEST_F(CreationEndToEnd, LevelToThirtyStartsTheAcceptThreadThatClicksTheQuestButtons) {
    ::setenv("ORLO_STANDIN_START", "game", 1);
    auto pid = own_->LaunchClient(StandIn());
    ASSERT_TRUE(pid);
    const WindowHandle window = test::WaitForClientWindow(*own_, *pid);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(test::AddBoundRow(rt(), window));

    options().setText("组合框5", "到30级");
    ASSERT_TRUE(rt().runCommand(CreationCommand)->waitFinished(10s));
    auto clicked = [&](const std::string& kind) {
        int n = 0;
        for (const auto& line : ReadStandinLog(standin_.log())) n += line.kind == kind;
        return n;
    };
    ASSERT_TRUE(awaitState(
        "two quest accepts", [&] { return clicked("quest-accept") >= 2; }, 120s))
        << "complete: " << clicked("quest-complete") << ", accept: " << clicked("quest-accept");
    const auto statuses = statusesOf(1);
    ASSERT_GE(statuses.size(), 2u);
    EXPECT_EQ(statuses[0], "开始运行1");
    EXPECT_EQ(statuses[1], "窗口1调用接受完成任务线程");
    // In the client's log every accept follows a complete.
    std::string previous;
    for (const auto& line : ReadStandinLog(standin_.log())) {
        if (line.kind == "quest-accept") {
            EXPECT_EQ(previous, "quest-complete");
        }
        if (line.kind.rfind("quest-", 0) == 0) previous = line.kind;
    }
    ASSERT_EQ(rt().stoppableThreads.size(), 2u);

    // The stop command ends the flow and its accept thread.
    ASSERT_TRUE(StopCommand(rt())->waitFinished(30s));
    EXPECT_TRUE(test::Eventually([&] { return rt().threads().runningCount() == 0; }, 10s));
    EXPECT_EQ(rt().table.status(1), "停止");
}

}  // namespace
}  // namespace orlo
