// The event commands "执行", "段位", "功能" and "装改" against stand-in clients on a private X
// server: the real engine and window layer, one run of each command. Each test starts its own
// clients and ends exactly those.

#include "orlo/app/app_services.h"
#include "orlo/core/options.h"
#include "orlo/core/runtime.h"
#include "orlo/platform/process.h"
#include "orlo/tasks/daily_features.h"
#include "orlo/tasks/exchange.h"
#include "orlo/tasks/fourth_tier.h"
#include "orlo/tasks/ranked_arena.h"
#include "orlo_test/eventually.h"
#include "orlo_test/standin.h"
#include "orlo_test/x_server.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace orlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kClientImage = "zhengtu.dat";

class EventsEndToEnd : public test::StandinTest {
protected:
    void TearDown() override {
        StandinTest::TearDown();  // ends the workers before their clients go
        for (ProcessId pid : pids_) KillProcess(pid, kClientImage);
    }

    // Starts a stand-in at `scene` and gives it a checked row with a bound engine instance.
    ProcessId addClient(std::string_view scene) {
        ::setenv("ORLO_STANDIN_START", std::string(scene).c_str(), 1);
        const auto pid = LaunchProcess(fs::path(ProgramDirectory()) / std::string(kClientImage));
        EXPECT_TRUE(pid);
        if (!pid) return 0;
        pids_.push_back(*pid);
        const WindowHandle window =
            test::WaitForClientWindow(*real_->services.clients, static_cast<std::uint32_t>(*pid));
        EXPECT_NE(window, 0u);
        EXPECT_TRUE(test::AddBoundRow(rt(), window));
        return *pid;
    }

    // The stand-in's log, and which of our clients still run (for failure messages).
    std::string standinLog() const {
        std::ifstream in(standin_.log());
        std::stringstream all;
        all << in.rdbuf();
        for (ProcessId pid : pids_) all << "client " << pid << " " << clientState(pid) << "\n";
        return all.str();
    }
    bool logHas(ProcessId pid, std::string_view kind, std::string_view fields) const {
        return standinLog().find(std::string(kind) + "\tpid=" + std::to_string(pid) + "\t" + std::string(fields)) !=
               std::string::npos;
    }
    bool sceneShown(ProcessId pid, std::string_view scene) const {
        return logHas(pid, "scene", "name=" + std::string(scene) + "\n");
    }
    // "runs", or how our client ended (it is our child: its exit status is ours to read).
    static std::string clientState(ProcessId pid) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) != pid) return ProcessExists(pid) ? "runs" : "has ended";
        if (WIFSIGNALED(status)) return "was ended by signal " + std::to_string(WTERMSIG(status));
        return "exited with " + std::to_string(WEXITSTATUS(status));
    }
    std::string lastScene(ProcessId pid) const {
        const std::string log = standinLog();
        const std::string key = "scene\tpid=" + std::to_string(pid) + "\tname=";
        const auto at = log.rfind(key);
        if (at == std::string::npos) return {};
        const auto start = at + key.size();
        return log.substr(start, log.find('\n', start) - start);
    }
    bool statusWritten(const std::string& text) const { return statuses_->written(text); }
    bool workersDone() { return rt().threads().runningCount() == 0; }

    std::vector<ProcessId> pids_;
};

TEST_F(EventsEndToEnd, ExchangeTypesTheQuantityFromTheEditBoxIntoEveryClient) {
    const ProcessId a = addClient("town");
    const ProcessId b = addClient("town");
    options().setText(kExchangeModeBox, "封印换列仙传");
    options().setText(kExchangeQuantityBox, "37");
    rt().runCommand(ExchangeCommand);
    ASSERT_TRUE(awaitState(
        "the workers done and client A's bag showing the used items",
        [&] { return workersDone() && sceneShown(a, "bag-liexian-used"); }, 150s))
        << standinLog();
    ASSERT_TRUE(test::Eventually([&] { return sceneShown(b, "bag-liexian-used"); }, 30s)) << standinLog();
    for (ProcessId pid : {a, b})
        EXPECT_TRUE(logHas(pid, "submit", "scene=seal-liexian-quantity\tquantity=37\n")) << standinLog();
    EXPECT_TRUE(statusWritten("已经兑换37个"));
    for (int row : {1, 2}) EXPECT_EQ(rt().table.status(row), "兑换完成，即将打开包裹吃");
}

TEST_F(EventsEndToEnd, SalaryExchangeUsesAPackUntilTheSalaryShowsInTheChat) {
    const ProcessId pid = addClient("town");
    options().setText(kExchangeModeBox, "换一阶工资包");
    options().setText(kExchangeQuantityBox, "12");
    rt().runCommand(ExchangeCommand);
    ASSERT_TRUE(awaitState(
        "the worker done with row 1 at 已经扫描到吃了工资包，退出功能",
        [&] { return workersDone() && rt().table.status(1) == "已经扫描到吃了工资包，退出功能"; }, 150s))
        << standinLog();
    EXPECT_TRUE(logHas(pid, "submit", "scene=seal-salary-quantity\tquantity=12\n")) << standinLog();
    EXPECT_TRUE(sceneShown(pid, "bag-salary-used")) << standinLog();
    EXPECT_TRUE(sceneShown(pid, "town-paid")) << "the bag closed over the chat's salary line";
    EXPECT_TRUE(statusWritten("已经兑换12个"));
    EXPECT_TRUE(statusWritten("兑换完成，即将打开包裹吃"));
}

TEST_F(EventsEndToEnd, ArenaEntersTheNoviceBracketThenSignsUpUntilStopped) {
    const ProcessId pid = addClient("town");
    options().setText(kArenaModeBox, "初级场");
    rt().runCommand(RankedArenaCommand);
    ASSERT_TRUE(awaitState(
        "the worker done with row 1 at 已经进入初级场",
        [&] { return workersDone() && rt().table.status(1) == "已经进入初级场"; }, 90s))
        << standinLog();
    EXPECT_TRUE(sceneShown(pid, "arena"));

    options().setText(kArenaModeBox, "会自动继续报名剩下所有场次");
    rt().runCommand(RankedArenaCommand);
    ASSERT_TRUE(test::Eventually([&] { return sceneShown(pid, "arena-queue"); }, 60s)) << standinLog();
    rt().runStates.set(1, "停止");  // a stop request: the flow returns from its continue loop
    ASSERT_TRUE(test::Eventually([&] { return workersDone(); }, 30s));
    EXPECT_EQ(rt().table.status(1), "已经打完");
    EXPECT_TRUE(statusWritten("已经找到段位报名字体"));
    const auto statuses = statuses_->all();
    EXPECT_TRUE(std::any_of(statuses.begin(), statuses.end(),
                            [](const std::string& s) { return s.rfind("开始段位时间", 0) == 0 && s.size() > 18; }));
}

TEST_F(EventsEndToEnd, DailyFeatureClaimsTheActivityChest) {
    const ProcessId pid = addClient("town");
    options().setText(kDailyFeatureBox, "活跃120宝箱领取");
    rt().runCommand(DailyFeatureCommand);
    ASSERT_TRUE(awaitState(
        "the worker done", [&] { return workersDone(); }, 90s))
        << standinLog();
    EXPECT_TRUE(sceneShown(pid, "daily-chest-claimed")) << standinLog();
    EXPECT_TRUE(sceneShown(pid, "daily-tasks-done")) << "the confirmation was dismissed";
    // The panel was closed: the client's last scene is the town again.
    EXPECT_TRUE(test::Eventually([&] { return lastScene(pid) == "town"; }, 10s)) << standinLog();
    EXPECT_EQ(rt().table.status(1), "宝箱已领取哦");
}

TEST_F(EventsEndToEnd, FourthTierOpensItsExchangePage) {
    const ProcessId pid = addClient("town");
    options().setText(kFourthTierBox, "兑换风火蒲团*100券");
    rt().runCommand(FourthTierCommand);
    ASSERT_TRUE(awaitState(
        "the worker done", [&] { return workersDone(); }, 90s))
        << standinLog();
    // The worker ends right after its last click; the client answers it a moment later.
    EXPECT_TRUE(test::Eventually([&] { return sceneShown(pid, "seal-tier4"); }, 10s)) << standinLog();
    EXPECT_EQ(rt().table.status(1), "所有号兑换到最大上限");
}

}  // namespace
}  // namespace orlo
