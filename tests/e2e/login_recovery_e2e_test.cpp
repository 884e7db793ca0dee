// An interrupted login against stand-in clients on a private X server: "一键登录", then "停止"
// wherever the login stands, then "一键登录" again logs every row in, with no client left over.
// Many quick start/stop pairs leave nothing behind either.
//
// The tests count and end only the clients they launched themselves.

#include "orlo/core/commands.h"
#include "orlo/core/runtime.h"
#include "orlo/login/client_commands.h"
#include "orlo/login/login.h"
#include "orlo_test/eventually.h"
#include "orlo_test/standin.h"
#include "orlo_test/x_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace orlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::OwnClients;
using test::ReadStandinLog;

constexpr int kRows = 3;

class LoginRecoveryEndToEnd : public test::StandinTest {
protected:
    void SetUp() override {
        StandinTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        own_ = std::make_unique<OwnClients>(*real_->services.clients);
        const fs::path accounts = standin_.dir() / "accounts.txt";
        std::ofstream(accounts, std::ios::binary) << "alpha=pw1\r\nbravo=pw2\r\ncharlie=pw3\r\n";
        options().setText("编辑框1", accounts.string());
        options().setText("编辑框2", (fs::path(ProgramDirectory()) / std::string(kClientImageName)).string());
        login_.clients = own_.get();
        login_.tell = [](std::string_view) {};  // nothing here is for an operator
    }

    void TearDown() override {
        StandinTest::TearDown();  // stops and joins every worker first
        own_.reset();             // ends the clients this test launched
    }

    // The clients this test launched that still run.
    std::vector<std::uint32_t> running() { return own_->FindProcessesByName(kClientImageName); }

    WorkerRef startLogin() { return StartLoginCommand(rt(), login_); }

    // "停止" as the console presses it, and the login and its workers ended.
    ::testing::AssertionResult stopAndAwaitTheEnd(const WorkerRef& command) {
        if (!StopCommand(rt())->waitFinished(30s)) return ::testing::AssertionFailure() << "停止 did not end";
        if (command && !command->waitFinished(30s))
            return ::testing::AssertionFailure() << "the login did not end at 停止\n" << stateReport();
        return awaitState(
            "every worker ended", [&] { return rt().threads().runningCount() == 0; }, 30s);
    }

    bool everyRowReads(const std::string& text) {
        if (rt().table.rowCount() != kRows) return false;
        for (int row = 1; row <= kRows; ++row)
            if (rt().table.status(row) != text) return false;
        return true;
    }

    // Every row logged in, each into a client of its own that shows its game window, and no
    // other client of ours runs.
    void expectEveryRowLoggedInWithNoClientLeftOver() {
        const auto pids = running();
        EXPECT_EQ(pids.size(), static_cast<std::size_t>(kRows)) << "clients running: orphans or missing";
        EXPECT_EQ(rt().gameProcessIds.snapshot(), pids);
        const auto windows = rt().gameWindows.snapshot();
        EXPECT_EQ(windows, own_->FindWindowsOfProcesses(pids));
        EXPECT_EQ(std::set<WindowHandle>(windows.begin(), windows.end()).size(), windows.size());
        EXPECT_EQ(std::count(windows.begin(), windows.end(), WindowHandle{0}), 0);
        for (const std::uint32_t pid : pids) EXPECT_FALSE(own_->AtLauncher(pid)) << pid;
    }

    int linesOfKind(const std::string& kind) {
        int n = 0;
        for (const auto& line : ReadStandinLog(standin_.log())) n += line.kind == kind;
        return n;
    }

    // Below the suite's limit per test, so a login that never ends fails with a report.
    static constexpr auto kLoginDeadline = 150s;

    std::unique_ptr<OwnClients> own_;  // over real_'s client services: goes before them
    LoginServices login_;
};

// 一键登录, 停止 at a point of the login found by what the login or the clients show, then
// 一键登录 again: every row logs in, and only its own client runs.
TEST_F(LoginRecoveryEndToEnd, AfterAStopAnywhereTheNextLoginLogsEveryRowIn) {
    // What the rows and the clients showed before the case began: each case looks at what
    // came after.
    std::vector<std::size_t> statusesBefore(kRows + 1, 0);
    int launchersBefore = 0, confirmationsBefore = 0;
    const auto logged = [&](const std::string& kind, const std::string& field, const std::string& value) {
        int n = 0;
        for (const auto& line : ReadStandinLog(standin_.log()))
            n += line.kind == kind && line.fields.count(field) && line.fields.at(field) == value;
        return n;
    };
    const auto launchers = [&] { return logged("window", "kind", "launcher"); };
    const auto confirmations = [&] { return logged("scene", "name", "confirm"); };
    const auto wroteSinceCaseBegan = [&](int row, const std::string& text) {
        const auto texts = statuses_->ofRow(row);
        return std::find(
                   texts.begin() + static_cast<std::ptrdiff_t>(std::min(statusesBefore[row], texts.size())),
                   texts.end(), text) != texts.end();
    };
    struct Case {
        const char* when;
        std::function<bool()> state;
    };
    const Case cases[] = {
        {"right after the launch starts (row 1 reads 正在打开窗口)",
         [&] { return wroteSinceCaseBegan(1, "正在打开窗口"); }},
        {"a few seconds in (row 1 reads 账密界面, the second launcher shows)",
         [&] { return wroteSinceCaseBegan(1, "账密界面") && launchers() >= launchersBefore + 2; }},
        {"at the password step (every row has read 密码框, a client shows its login confirmation)",
         [&] {
             for (int row = 1; row <= kRows; ++row)
                 if (!wroteSinceCaseBegan(row, "密码框")) return false;
             return confirmations() > confirmationsBefore;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        for (int row = 1; row <= kRows; ++row) statusesBefore[row] = statuses_->ofRow(row).size();
        launchersBefore = launchers();
        confirmationsBefore = confirmations();
        const auto first = startLogin();
        ASSERT_TRUE(first);
        ASSERT_TRUE(awaitState(c.when, c.state, kLoginDeadline));
        ASSERT_TRUE(stopAndAwaitTheEnd(first));

        const auto second = startLogin();
        ASSERT_TRUE(second) << "一键登录 again";
        ASSERT_TRUE(awaitState(
            "every row reads 游戏已登录", [&] { return everyRowReads("游戏已登录"); }, kLoginDeadline));
        ASSERT_TRUE(second->waitFinished(30s)) << stateReport();
        expectEveryRowLoggedInWithNoClientLeftOver();

        // The next case starts from no client at all: 关所有游戏 with every row checked.
        ASSERT_TRUE(rt().runCommand([&](Runtime& r) { CloseClients(r, *own_); })->waitFinished(30s));
        ASSERT_TRUE(awaitState(
            "关所有游戏 ended every client", [&] { return running().empty(); }, 20s));
    }
}

// Fifty quick 一键登录/停止 pairs, each stopped at one of three points of the launch, leave no
// client running; one 一键登录 after them logs every row in.
TEST_F(LoginRecoveryEndToEnd, FiftyQuickStartStopPairsThenOneLoginLogsEveryRowIn) {
    constexpr int kPairs = 50;
    for (int pair = 0; pair < kPairs; ++pair) {
        SCOPED_TRACE("pair " + std::to_string(pair + 1));
        const int launchesBefore = static_cast<int>(own_->owned().size());
        const auto command = startLogin();
        ASSERT_TRUE(command);
        switch (pair % 3) {
            case 0:  // the launch has begun
                ASSERT_TRUE(awaitState(
                    "row 1 reads 正在打开窗口", [&] { return rt().table.status(1) == "正在打开窗口"; }, 30s));
                break;
            case 1:  // a client has been started
                ASSERT_TRUE(awaitState(
                    "a client started",
                    [&] { return static_cast<int>(own_->owned().size()) > launchesBefore; }, 30s));
                break;
            case 2:  // a launcher is on the screen
                ASSERT_TRUE(awaitState(
                    "a launcher window shown",
                    [&] {
                        return static_cast<int>(own_->owned().size()) > launchesBefore &&
                               !running().empty() && own_->AtLauncher(running().back());
                    },
                    30s));
                break;
        }
        ASSERT_TRUE(stopAndAwaitTheEnd(command));
        ASSERT_TRUE(awaitState(
            "no client of a stopped launch left running", [&] { return running().empty(); }, 20s))
            << running().size() << " clients left";
    }
    EXPECT_GT(own_->owned().size(), 0u) << "the pairs launched clients";

    const auto command = startLogin();
    ASSERT_TRUE(command);
    ASSERT_TRUE(awaitState(
        "every row reads 游戏已登录", [&] { return everyRowReads("游戏已登录"); }, kLoginDeadline));
    ASSERT_TRUE(command->waitFinished(30s)) << stateReport();
    expectEveryRowLoggedInWithNoClientLeftOver();
    EXPECT_GE(linesOfKind("login"), kRows);
}

}  // namespace
}  // namespace orlo
