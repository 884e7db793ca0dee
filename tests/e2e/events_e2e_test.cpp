// The event commands "执行", "段位", "功能" and "装改" against stand-in clients on a private X
// server: the real engine and window layer, one run of each command. Each test starts its own
// clients and ends exactly those.

#include "orlo/app/app_services.h"
#include "orlo/core/options.h"
#include "orlo/core/runtime.h"
#include "orlo/platform/process.h"
#include "orlo/platform/xvfb_server.h"
#include "orlo/tasks/daily_features.h"
#include "orlo/tasks/exchange.h"
#include "orlo/tasks/fourth_tier.h"
#include "orlo/tasks/ranked_arena.h"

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

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

class EventsEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!XvfbServer::Available()) return;
        server_ = XvfbServer::Start(XvfbServer::Options{}, &startError_);
        if (server_) ::setenv("DISPLAY", server_->display().c_str(), 1);
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        if (!XvfbServer::Available()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server_) << startError_;
        dir_ = fs::temp_directory_path() / ("orlo-events-e2e-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        standinLog_ = dir_ / "standin.log";
        ::setenv("ORLO_STANDIN_LOG", standinLog_.c_str(), 1);
        services_ = AppServices::Open({}, problem_);
        ASSERT_TRUE(services_.windows) << problem_;
        rt_ = std::make_unique<Runtime>(clock_, options_, services_.checked);
        PrepareRuntime(*rt_, services_);
        listener_ = rt_->table.subscribe([this](const TableChange& change) {
            if (change.kind != TableChange::Kind::Cell || change.column != AccountTable::kStatusColumn) return;
            std::lock_guard lock(statusMutex_);
            statuses_.push_back(change.text);
        });
    }

    void TearDown() override {
        if (rt_) {
            rt_->table.unsubscribe(listener_);
            rt_.reset();  // ends the workers before their clients go
        }
        for (ProcessId pid : pids_) KillProcess(pid, kClientImage);
        ::unsetenv("ORLO_STANDIN_LOG");
        ::unsetenv("ORLO_STANDIN_START");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Starts a stand-in at `scene` and gives it a checked row with a bound engine instance.
    ProcessId addClient(std::string_view scene) {
        ::setenv("ORLO_STANDIN_START", std::string(scene).c_str(), 1);
        const auto pid = LaunchProcess(fs::path(ProgramDirectory()) / std::string(kClientImage));
        EXPECT_TRUE(pid);
        if (!pid) return 0;
        pids_.push_back(*pid);
        WindowHandle window = 0;
        EXPECT_TRUE(WaitUntil(
            [&] { return (window = services_.clients->FindWindowOfProcess(static_cast<std::uint32_t>(*pid))) != 0; },
            10s));
        const int row = rt_->table.appendRow() + 1;
        rt_->table.setChecked(row, 1);
        rt_->gameWindows.push_back(window);
        AutomationObject& dm = rt_->pool.forRow(row);
        dm.SetPath(rt_->programDirectory);
        dm.SetDict(0, "zk.txt");
        EXPECT_EQ(dm.BindWindowEx(window, bind_modes::kDisplay, bind_modes::kMouse, bind_modes::kKeypad,
                                  bind_modes::kPublic, 0),
                  1);
        return *pid;
    }

    // The stand-in's log, and which of our clients still run (for failure messages).
    std::string standinLog() const {
        std::ifstream in(standinLog_);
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
    bool statusWritten(const std::string& text) {
        std::lock_guard lock(statusMutex_);
        return std::find(statuses_.begin(), statuses_.end(), text) != statuses_.end();
    }
    bool workersDone() { return rt_->threads().runningCount() == 0; }

    SystemClock clock_;
    MapOptions options_;
    AppServices services_;
    std::string problem_;
    std::unique_ptr<Runtime> rt_;
    std::vector<ProcessId> pids_;
    fs::path dir_;
    fs::path standinLog_;
    int listener_ = 0;
    std::mutex statusMutex_;
    std::vector<std::string> statuses_;
    static inline std::unique_ptr<XvfbServer> server_;
    static inline std::string startError_;
};

TEST_F(EventsEndToEnd, ExchangeTypesTheQuantityFromTheEditBoxIntoEveryClient) {
    const ProcessId a = addClient("town");
    const ProcessId b = addClient("town");
    options_.setText(kExchangeModeBox, "封印换列仙传");
    options_.setText(kExchangeQuantityBox, "37");
    rt_->runCommand(ExchangeCommand);
    ASSERT_TRUE(WaitUntil([&] { return workersDone() && sceneShown(a, "bag-liexian-used"); }, 150s))
        << standinLog();
    ASSERT_TRUE(WaitUntil([&] { return sceneShown(b, "bag-liexian-used"); }, 30s)) << standinLog();
    for (ProcessId pid : {a, b})
        EXPECT_TRUE(logHas(pid, "submit", "scene=seal-liexian-quantity\tquantity=37\n")) << standinLog();
    EXPECT_TRUE(statusWritten("已经兑换37个"));
    for (int row : {1, 2}) EXPECT_EQ(rt_->table.status(row), "兑换完成，即将打开包裹吃");
}

TEST_F(EventsEndToEnd, ArenaEntersTheNoviceBracketThenSignsUpUntilStopped) {
    const ProcessId pid = addClient("town");
    options_.setText(kArenaModeBox, "初级场");
    rt_->runCommand(RankedArenaCommand);
    ASSERT_TRUE(WaitUntil([&] { return workersDone() && rt_->table.status(1) == "已经进入初级场"; }, 90s))
        << rt_->table.status(1) << "\n" << standinLog();
    EXPECT_TRUE(sceneShown(pid, "arena"));

    options_.setText(kArenaModeBox, "会自动继续报名剩下所有场次");
    rt_->runCommand(RankedArenaCommand);
    ASSERT_TRUE(WaitUntil([&] { return sceneShown(pid, "arena-queue"); }, 60s)) << standinLog();
    rt_->runStates.set(1, "停止");  // a stop request: the flow returns from its continue loop
    ASSERT_TRUE(WaitUntil([&] { return workersDone(); }, 30s));
    EXPECT_EQ(rt_->table.status(1), "已经打完");
    EXPECT_TRUE(statusWritten("已经找到段位报名字体"));
    std::lock_guard lock(statusMutex_);
    EXPECT_TRUE(std::any_of(statuses_.begin(), statuses_.end(),
                            [](const std::string& s) { return s.rfind("开始段位时间", 0) == 0 && s.size() > 18; }));
}

TEST_F(EventsEndToEnd, DailyFeatureClaimsTheActivityChest) {
    const ProcessId pid = addClient("town");
    options_.setText(kDailyFeatureBox, "活跃120宝箱领取");
    rt_->runCommand(DailyFeatureCommand);
    ASSERT_TRUE(WaitUntil([&] { return workersDone(); }, 90s)) << standinLog();
    EXPECT_TRUE(sceneShown(pid, "daily-chest-claimed")) << standinLog();
    EXPECT_TRUE(sceneShown(pid, "daily-tasks-done")) << "the confirmation was dismissed";
    // The panel was closed: the client's last scene is the town again.
    EXPECT_TRUE(WaitUntil([&] { return lastScene(pid) == "town"; }, 10s)) << standinLog();
    EXPECT_EQ(rt_->table.status(1), "宝箱已领取哦");
}

TEST_F(EventsEndToEnd, FourthTierOpensItsExchangePage) {
    const ProcessId pid = addClient("town");
    options_.setText(kFourthTierBox, "兑换风火蒲团*100券");
    rt_->runCommand(FourthTierCommand);
    ASSERT_TRUE(WaitUntil([&] { return workersDone(); }, 90s)) << standinLog();
    // The worker ends right after its last click; the client answers it a moment later.
    EXPECT_TRUE(WaitUntil([&] { return sceneShown(pid, "seal-tier4"); }, 10s)) << standinLog();
    EXPECT_EQ(rt_->table.status(1), "所有号兑换到最大上限");
}

}  // namespace
}  // namespace orlo
