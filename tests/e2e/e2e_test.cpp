// Orlo against stand-in game clients on a private X server: the login from an account
// file, a stop during the launch stage, closing clients, and one field action.

#include "orlo/app/app_services.h"
#include "orlo/app/headless_login.h"
#include "orlo/core/commands.h"
#include "orlo/core/options.h"
#include "orlo/core/runtime.h"
#include "orlo/login/client_commands.h"
#include "orlo/login/login.h"
#include "orlo/platform/process.h"
#include "orlo/tasks/field_actions.h"
#include "orlo_test/eventually.h"
#include "orlo_test/x_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace orlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kClientImage = "zhengtu.dat";

class EndToEnd : public test::XServerTest {
protected:
    void SetUp() override {
        XServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        dir_ = fs::temp_directory_path() / ("orlo-e2e-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        standinLog_ = dir_ / "standin.log";
        ::setenv("ORLO_STANDIN_LOG", standinLog_.c_str(), 1);
        const auto running = FindProcessesByName(kClientImage);
        ASSERT_TRUE(running.empty()) << "another stand-in client is running; these tests count clients";
    }

    void TearDown() override {
        ::unsetenv("ORLO_STANDIN_LOG");
        ::unsetenv("ORLO_STANDIN_START");
        ::unsetenv("ORLO_STANDIN_POPUPS");
        for (ProcessId pid : FindProcessesByName(kClientImage)) KillProcess(pid, kClientImage);  // ours only
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path writeAccounts(const std::string& text) {
        const auto file = dir_ / "accounts.txt";
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    std::string standinLog() {
        std::ifstream in(standinLog_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    static fs::path StandIn() { return fs::path(ProgramDirectory()) / std::string(kClientImage); }

    fs::path dir_;
    fs::path standinLog_;
};

TEST_F(EndToEnd, LogsInEveryAccountOfTheFileIntoItsOwnClient) {
    HeadlessLoginOptions options;
    options.accounts = writeAccounts("alpha=pw-a1\r\nbravo=pw-b2\r\ncharlie=pw-c3\r\n");
    options.timeout = 150s;
    const HeadlessLoginResult result = RunHeadlessLogin(options);
    ASSERT_TRUE(result.allLoggedIn) << result.error;
    ASSERT_EQ(result.table.size(), 3u);
    const std::string log = standinLog();
    for (const char* line : {"account=alpha\tpassword=pw-a1", "account=bravo\tpassword=pw-b2",
                             "account=charlie\tpassword=pw-c3"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_TRUE(FindProcessesByName(kClientImage).empty()) << "the run ends the clients it launched";
}

// A runtime on the real engine and window system, as the console builds it.
struct RealRuntime {
    std::string problem;
    AppServices services = AppServices::Open({}, problem);
    SystemClock clock;
    MapOptions options;
    std::unique_ptr<Runtime> rt;

    RealRuntime() {
        rt = std::make_unique<Runtime>(clock, options, services.checked);
        PrepareRuntime(*rt, services);
    }
};

TEST_F(EndToEnd, StopDuringTheLaunchStageEndsTheCommand) {
    // Clients that never show their launcher keep the launch stage clicking at the first row.
    ::setenv("ORLO_STANDIN_START", "login", 1);
    RealRuntime real;
    ASSERT_TRUE(real.services.windows) << real.problem;
    Runtime& rt = *real.rt;
    real.options.setText("编辑框1", writeAccounts("a=1\r\nb=2\r\nc=3\r\n").string());
    real.options.setText("编辑框2", StandIn().string());
    LoginServices login;
    login.clients = real.services.clients.get();
    auto command = StartLoginCommand(rt, login);
    ASSERT_TRUE(test::Eventually([&] { return FindProcessesByName(kClientImage).size() == 1; }, 20s));
    EXPECT_FALSE(command->finished());

    StopCommand(rt);  // from the console: no game windows yet, so every row reads "停止"
    ASSERT_TRUE(command->waitFinished(20s)) << "the launch stage ended at the stop";
    EXPECT_EQ(FindProcessesByName(kClientImage).size(), 1u) << "no further client was launched";
    for (int row = 1; row <= 3; ++row) EXPECT_EQ(rt.table.status(row), "停止") << row;
    EXPECT_EQ(rt.gameWindows.size(), 0u);
}

TEST_F(EndToEnd, CloseClientsEndsExactlyTheCheckedRowsClients) {
    ::setenv("ORLO_STANDIN_START", "game", 1);
    RealRuntime real;
    Runtime& rt = *real.rt;
    for (int row = 1; row <= 3; ++row) {
        auto pid = LaunchProcess(StandIn());
        ASSERT_TRUE(pid);
        rt.table.appendRow();
        rt.table.setChecked(row, row != 2);
        rt.gameProcessIds.push_back(static_cast<std::uint32_t>(*pid));
        rt.gameWindows.push_back(real.services.clients->FindWindowOfProcess(static_cast<std::uint32_t>(*pid)));
    }
    const auto pids = rt.gameProcessIds.snapshot();
    auto command = rt.runCommand([&](Runtime& r) { CloseClients(r, *real.services.clients); });
    ASSERT_TRUE(command->waitFinished(20s));
    EXPECT_FALSE(ProcessExists(static_cast<ProcessId>(pids[0])));
    EXPECT_TRUE(ProcessExists(static_cast<ProcessId>(pids[1])));
    EXPECT_FALSE(ProcessExists(static_cast<ProcessId>(pids[2])));
    EXPECT_EQ(rt.table.status(1), "开始运行");
    EXPECT_EQ(rt.table.status(2), "");
}

TEST_F(EndToEnd, FieldActionClosesTheClientsPopups) {
    ::setenv("ORLO_STANDIN_START", "game", 1);
    ::setenv("ORLO_STANDIN_POPUPS", "叉号", 1);
    RealRuntime real;
    Runtime& rt = *real.rt;
    auto pid = LaunchProcess(StandIn());
    ASSERT_TRUE(pid);
    WindowHandle window = 0;
    ASSERT_TRUE(test::Eventually(
        [&] { return (window = real.services.clients->FindWindowOfProcess(static_cast<std::uint32_t>(*pid))) != 0; },
        10s));
    rt.table.appendRow();
    rt.table.setChecked(1, 1);
    rt.gameWindows.push_back(window);
    AutomationObject& dm = rt.pool.forRow(1);
    dm.SetPath(rt.programDirectory);
    dm.SetDict(0, "zk.txt");
    ASSERT_EQ(dm.BindWindowEx(window, bind_modes::kDisplay, bind_modes::kMouse, bind_modes::kKeypad,
                              bind_modes::kPublic, 0),
              1);
    const auto popupShows = [&] { return dm.FindPicE(3, -10, 1272, 795, "叉号.bmp", "000000", 0.9, 0) != kNotFound; };
    ASSERT_TRUE(test::Eventually(popupShows, 10s)) << "the stand-in opened its popup";

    real.options.setText("组合框1", "叉号");
    auto command = rt.runCommand(FieldActionCommand);
    ASSERT_TRUE(command->waitFinished(20s));
    ASSERT_TRUE(test::Eventually([&] { return rt.table.status(1) == "叉号完毕"; }, 30s)) << rt.table.status(1);
    EXPECT_FALSE(popupShows());
    EXPECT_NE(dm.FindPicE(410, 697, 862, 796, "包裹栏.bmp", "000000", 0.9, 0), kNotFound);
}

}  // namespace
}  // namespace orlo
