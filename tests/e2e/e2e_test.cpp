// Orlo against stand-in game clients on a private X server: the login from an account
// file, a stop during the launch stage, closing clients, one field action, a lost display,
// and orlo-tool demo interrupted and run twice at once.

#include "orlo/app/app_services.h"
#include "orlo/app/headless_login.h"
#include "orlo/core/commands.h"
#include "orlo/core/options.h"
#include "orlo/core/runtime.h"
#include "orlo/login/client_commands.h"
#include "orlo/login/login.h"
#include "orlo/login/platform_client_system.h"
#include "orlo/platform/process.h"
#include "orlo/tasks/field_actions.h"
#include "orlo/tasks/smash_cart.h"
#include "orlo_test/eventually.h"
#include "orlo_test/standin.h"
#include "orlo_test/x_server.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

namespace orlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kClientImage = "zhengtu.dat";

// The clients on one display, as Orlo on that display sees them.
std::vector<std::uint32_t> ClientsOn(const std::string& display) {
    return PlatformClientSystem(nullptr, std::string(kClientImage), display)
        .FindProcessesByName(kClientImage);
}

fs::path StandIn() { return fs::path(ProgramDirectory()) / std::string(kClientImage); }

// Every test runs while another Orlo's clients run on another display: none of them may be
// counted, bound or ended by the test.
class EndToEnd : public test::XServerTest {
protected:
    static void SetUpTestSuite() {
        XServerTest::SetUpTestSuite();
        if (!XvfbServer::Available()) return;
        otherServer_ = XvfbServer::Start(XvfbServer::Options{}, &otherError_);
        if (!otherServer_) return;
        for (int i = 0; i < 2; ++i)
            if (auto pid = LaunchProcess(StandIn(), {}, {}, {{"DISPLAY", otherServer_->display()}}))
                otherClients_.push_back(*pid);
    }
    static void TearDownTestSuite() {
        for (ProcessId pid : otherClients_) KillProcess(pid, kClientImage);  // started above
        otherClients_.clear();
        otherServer_.reset();
        XServerTest::TearDownTestSuite();
    }

    void SetUp() override {
        XServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(otherServer_) << otherError_;
        ASSERT_EQ(otherClients_.size(), 2u);
        ASSERT_TRUE(ourClients().empty()) << "a client of an earlier test is still on this test display";
        // The other display's clients were launched a moment ago: wait until both are there.
        ASSERT_TRUE(test::Eventually([] { return ClientsOn(otherServer_->display()).size() == 2u; }, 20s))
            << ClientsOn(otherServer_->display()).size() << " of the other display's 2 clients";
    }

    void TearDown() override {
        ::unsetenv("ORLO_STANDIN_START");
        ::unsetenv("ORLO_STANDIN_POPUPS");
        ::unsetenv("ORLO_STANDIN_SEA");
        if (!otherServer_) return;
        // The test display is private to these tests: every client on it is one of ours.
        PlatformClientSystem ours(nullptr, std::string(kClientImage), display());
        for (std::uint32_t pid : ours.FindProcessesByName(kClientImage)) ours.KillProcess(pid);
        for (ProcessId pid : otherClients_)
            EXPECT_TRUE(ProcessExists(pid)) << "the other display's client " << pid << " was ended";
        EXPECT_EQ(ClientsOn(otherServer_->display()).size(), 2u);
    }

    static std::vector<std::uint32_t> ourClients() { return ClientsOn(display()); }

    // Starts a stand-in on the test display: its window, or 0 when it did not start or show.
    static WindowHandle launchClientWindow(test::RealRuntime& real) {
        const auto pid = LaunchProcess(StandIn());
        if (!pid) return 0;
        return test::WaitForClientWindow(*real.services.clients, static_cast<std::uint32_t>(*pid));
    }

    fs::path writeAccounts(const std::string& text) {
        const auto file = standin_.dir() / "accounts.txt";
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    std::string standinLog() {
        std::ifstream in(standin_.log());
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    test::StandinLogFolder standin_;  // the test's folder, with the stand-ins' log
    static inline std::unique_ptr<XvfbServer> otherServer_;  // another Orlo's display
    static inline std::vector<ProcessId> otherClients_;
    static inline std::string otherError_;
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
    EXPECT_TRUE(ourClients().empty()) << "the run ends the clients it launched";
}

// A runtime on the real engine and window system, as the console builds it.
using test::RealRuntime;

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
    ASSERT_TRUE(test::Eventually([&] { return ourClients().size() == 1; }, 20s));
    EXPECT_FALSE(command->finished());

    const auto launched = ourClients();
    StopCommand(rt);  // from the console: no game windows yet, so every row reads "停止"
    ASSERT_TRUE(command->waitFinished(20s)) << "the launch stage ended at the stop";
    // The client it launched is held by no row: the stop ends it, and launches no other.
    EXPECT_TRUE(test::Eventually([&] { return ourClients().empty(); }, 20s))
        << ourClients().size() << " clients left";
    for (const std::uint32_t pid : launched) EXPECT_FALSE(ProcessExists(static_cast<ProcessId>(pid)));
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
    const WindowHandle window = launchClientWindow(real);
    ASSERT_NE(window, 0u);
    AutomationObject* bound = test::AddBoundRow(rt, window);
    ASSERT_TRUE(bound);
    AutomationObject& dm = *bound;
    const auto popupShows = [&] { return dm.FindPicE(3, -10, 1272, 795, "叉号.bmp", "000000", 0.9, 0) != kNotFound; };
    ASSERT_TRUE(test::Eventually(popupShows, 10s)) << "the stand-in opened its popup";

    real.options.setText("组合框1", "叉号");
    auto command = rt.runCommand(FieldActionCommand);
    ASSERT_TRUE(command->waitFinished(20s));
    ASSERT_TRUE(test::Eventually([&] { return rt.table.status(1) == "叉号完毕"; }, 30s)) << rt.table.status(1);
    EXPECT_FALSE(popupShows());
    EXPECT_NE(dm.FindPicE(410, 697, 862, 796, "包裹栏.bmp", "000000", 0.9, 0), kNotFound);
}

TEST_F(EndToEnd, ALostDisplayEndsTheLoginEveryRowSaysSoAndTheOperatorIsToldOnce) {
    // A display of this test's own, which it takes away during the launch stage.
    std::string error;
    auto lost = XvfbServer::Start(XvfbServer::Options{}, &error);
    ASSERT_TRUE(lost) << error;
    const std::string lostDisplay = lost->display();
    ::setenv("ORLO_STANDIN_START", "login", 1);  // the launch stage keeps clicking at row 1
    ::setenv("DISPLAY", lostDisplay.c_str(), 1);
    std::mutex linesMutex;
    std::vector<std::string> lines;
    HeadlessLoginOptions options;
    options.accounts = writeAccounts("a=1\r\nb=2\r\nc=3\r\n");
    options.timeout = 200s;
    options.print = [&](std::string_view line) {
        std::lock_guard lock(linesMutex);
        lines.emplace_back(line);
    };
    const auto started = std::chrono::steady_clock::now();
    auto run = std::async(std::launch::async, [&] { return RunHeadlessLogin(options); });
    const bool launched = test::Eventually([&] { return !ClientsOn(lostDisplay).empty(); }, 60s);
    ::setenv("DISPLAY", display().c_str(), 1);
    lost.reset();  // the X server goes away under the running login
    const HeadlessLoginResult result = run.get();
    ASSERT_TRUE(launched);

    EXPECT_LT(std::chrono::steady_clock::now() - started, 100s)
        << "ended by the lost display, not its time-out";
    EXPECT_TRUE(result.displayLost);
    EXPECT_FALSE(result.allLoggedIn);
    EXPECT_NE(result.error.find("lost"), std::string::npos) << result.error;
    ASSERT_EQ(result.table.size(), 3u);
    for (const auto& row : result.table) EXPECT_EQ(row.cells[AccountTable::kStatusColumn], "显示已断开");
    std::vector<std::string> messages;
    for (const auto& line : lines)
        if (line.starts_with("message: ")) messages.push_back(line);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(lostDisplay), std::string::npos) << messages[0];
    EXPECT_TRUE(ClientsOn(lostDisplay).empty());
}

// orlo-tool demo, run as the operator runs it: with no display it starts its own Xvfb.
class DemoRun {
public:
    // `closedOutput`: the demo writes into a pipe nobody reads (a reader that went away).
    DemoRun(const fs::path& dir, const std::string& name, std::vector<std::string> args,
            std::vector<std::string> environment = {}, bool closedOutput = false)
        : out_(dir / (name + ".out")), tmp_(dir / (name + "-tmp")) {
        fs::create_directories(tmp_);
        std::vector<std::string> argText = {ORLO_TOOL_PATH, "demo"};
        argText.insert(argText.end(), args.begin(), args.end());
        std::vector<std::string> envText;
        for (char** e = environ; *e; ++e) {
            const std::string_view entry(*e);
            if (!entry.starts_with("DISPLAY=") && !entry.starts_with("TMPDIR=")) envText.emplace_back(entry);
        }
        envText.push_back("TMPDIR=" + tmp_.string());
        envText.insert(envText.end(), environment.begin(), environment.end());
        std::vector<char*> argv, envp;
        for (auto& a : argText) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int pipeEnds[2] = {-1, -1};
        if (closedOutput && ::pipe2(pipeEnds, O_CLOEXEC) == 0) {
            posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        for (int end : pipeEnds)
            if (end >= 0) ::close(end);  // the read end too: the demo's first write finds no reader
    }
    ~DemoRun() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    pid_t pid() const { return pid_; }
    // The exit status, or nothing when it did not end in time.
    std::optional<int> wait(std::chrono::seconds limit) {
        int status = 0;
        const bool ended = test::Eventually([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
        if (!ended) return std::nullopt;
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string output() const {
        std::ifstream in(out_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Whether the demo's temporary folder (orlo-demo-XXXXXX in its own TMPDIR) is there.
    bool hasTempFolder() const {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(tmp_, ec))
            if (entry.path().filename().string().starts_with("orlo-demo-")) return true;
        return false;
    }
    // The running processes of `image` that this demo started, whoever their parent is now
    // (they inherited its TMPDIR).
    std::vector<ProcessId> started(std::string_view image) const {
        std::vector<ProcessId> pids;
        for (ProcessId pid : FindProcessesByName(image)) {
            const auto tmp = ProcessEnvironmentValue(pid, "TMPDIR");
            if (tmp.readable && tmp.set && tmp.value == tmp_.string()) pids.push_back(pid);
        }
        return pids;
    }

private:
    fs::path out_, tmp_;
    pid_t pid_ = 0;
    bool exited_ = false;
};

// The running children of `parent` with the given image name.
std::vector<ProcessId> ChildrenOf(pid_t parent, std::string_view image) {
    std::vector<ProcessId> children;
    for (ProcessId pid : FindProcessesByName(image)) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent) children.push_back(pid);
    }
    return children;
}

TEST_F(EndToEnd, InterruptingTheDemoEndsItsXvfbItsClientsAndItsTemporaryFolder) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        DemoRun demo(standin_.dir(), "demo" + std::to_string(signal),
                     {"--rows", "2", "--timeout", "200", "--screenshot", (standin_.dir() / "demo.png").string()},
                     {"ORLO_STANDIN_START=login"});  // the launch stage keeps clicking at row 1
        ASSERT_GT(demo.pid(), 0);
        std::vector<ProcessId> xvfb, clients;
        const bool running = test::Eventually(
            [&] {
                xvfb = ChildrenOf(demo.pid(), "Xvfb");
                clients = ChildrenOf(demo.pid(), kClientImage);
                return !xvfb.empty() && !clients.empty() && demo.hasTempFolder();
            },
            90s);
        ASSERT_TRUE(running) << demo.output();

        ::kill(demo.pid(), signal);
        const auto status = demo.wait(60s);
        ASSERT_TRUE(status) << "the demo did not end\n" << demo.output();
        EXPECT_EQ(*status, 128 + signal) << demo.output();
        std::vector<ProcessId> left;
        for (ProcessId pid : xvfb)
            if (ProcessExists(pid)) left.push_back(pid);
        for (ProcessId pid : clients)
            if (ProcessExists(pid)) left.push_back(pid);
        EXPECT_TRUE(left.empty()) << "left running: " << ::testing::PrintToString(left) << "\n"
                                  << demo.output();
        EXPECT_FALSE(demo.hasTempFolder());
        // What the demo left is this test's to end.
        for (ProcessId pid : xvfb) KillProcess(pid, "Xvfb");
        for (ProcessId pid : clients) KillProcess(pid, kClientImage);
    }
}

// A reader of its output that goes away (`orlo-tool demo | head`) does not end the demo before
// it has ended what it started.
TEST_F(EndToEnd, ADemoWhoseOutputIsNoLongerReadStillEndsItsXvfbAndItsClients) {
    DemoRun demo(standin_.dir(), "closed",
                 {"--rows", "1", "--timeout", "200", "--screenshot", (standin_.dir() / "closed.png").string()},
                 {}, true);
    ASSERT_GT(demo.pid(), 0);
    EXPECT_TRUE(test::Eventually([&] { return !demo.started(kClientImage).empty(); }, 90s))
        << "it launches its client";
    const auto status = demo.wait(240s);
    ASSERT_TRUE(status) << "the demo did not end";
    EXPECT_NE(*status, 128 + SIGPIPE);
    const auto xvfb = demo.started("Xvfb"), clients = demo.started(kClientImage);
    EXPECT_TRUE(xvfb.empty() && clients.empty())
        << "left running: " << ::testing::PrintToString(xvfb) << ::testing::PrintToString(clients);
    EXPECT_FALSE(demo.hasTempFolder());
    // What the demo left is this test's to end.
    for (ProcessId pid : xvfb) KillProcess(pid, "Xvfb");
    for (ProcessId pid : clients) KillProcess(pid, kClientImage);
}

TEST_F(EndToEnd, TwoDemosAtOnceEachLogAllTheirRowsIn) {
    std::vector<std::unique_ptr<DemoRun>> demos;
    for (const char* name : {"first", "second"})
        demos.push_back(std::make_unique<DemoRun>(
            standin_.dir(), name,
            std::vector<std::string>{"--rows", "2", "--timeout", "240", "--screenshot",
                                     (standin_.dir() / (std::string(name) + ".png")).string()}));
    for (auto& demo : demos) {
        ASSERT_GT(demo->pid(), 0);
        const auto status = demo->wait(280s);
        ASSERT_TRUE(status) << demo->output();
        EXPECT_EQ(*status, 0) << demo->output();
        const std::string out = demo->output();
        EXPECT_NE(out.find("every row reads 游戏已登录"), std::string::npos) << out;
        // The table masks passwords.
        EXPECT_NE(out.find("orlo1\t******"), std::string::npos) << out;
        EXPECT_EQ(out.find("demo1"), std::string::npos) << out;
        EXPECT_FALSE(demo->hasTempFolder());
    }
}

// The monsters the stand-in logged for its sea: "seamonster ... x1=.. y1=.. x2=.. y2=.." (inclusive).
struct LoggedBox {
    int x1, y1, x2, y2;
};
std::vector<LoggedBox> SeaMonstersLogged(const std::string& log) {
    std::vector<LoggedBox> boxes;
    std::stringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("seamonster\t", 0) != 0) continue;
        LoggedBox b{};
        for (auto [key, at] : {std::pair{"\tx1=", &b.x1}, {"\ty1=", &b.y1}, {"\tx2=", &b.x2}, {"\ty2=", &b.y2}})
            *at = std::atoi(line.c_str() + line.find(key) + 4);
        boxes.push_back(b);
    }
    return boxes;
}

TEST_F(EndToEnd, SeaMonsterDetectionShowsWhatTheClientTitled1Drew) {
    ::setenv("ORLO_STANDIN_START", "sea", 1);
    ::setenv("ORLO_STANDIN_SEA", "200,150,0;640,380,1;1000,600,2;1240,90,1", 1);
    RealRuntime real;
    ASSERT_TRUE(real.services.windows) << real.problem;
    Runtime& rt = *real.rt;
    const WindowHandle window = launchClientWindow(real);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(real.services.clients->SetWindowTitle(window, "1"));
    AutomationObject* bound = test::AddBoundRow(rt, window);
    ASSERT_TRUE(bound);
    AutomationObject& dm = *bound;
    ASSERT_TRUE(test::Eventually([&] { return dm.FindPicE(0, 0, 400, 300, R"(海域\\海面.png)", "000000", 0.9, 0) != kNotFound; },
                          10s))
        << "the sea is drawn";

    std::mutex m;
    std::vector<std::string> shown;
    rt.messageBox = [&](std::string_view caption, std::string_view text) {
        std::lock_guard lock(m);
        shown.push_back(std::string(caption) + "\n" + std::string(text));
    };
    real.options.setText("组合框12", "海妖AI打");
    auto command = rt.runCommand(SmashCartCommand);
    ASSERT_TRUE(command->waitFinished(20s));
    ASSERT_TRUE(test::Eventually(
        [&] {
            std::lock_guard lock(m);
            return !shown.empty();
        },
        120s));
    EXPECT_EQ(rt.table.status(1), "绑定窗口成功！窗口是：" + std::to_string(window));

    std::lock_guard lock(m);
    ASSERT_EQ(shown.size(), 1u);
    const std::string caption = "信息：\n";
    ASSERT_EQ(shown[0].rfind(caption, 0), 0u) << shown[0];
    std::vector<std::array<double, 4>> found;
    std::stringstream entries(shown[0].substr(caption.size()));
    std::string entry;
    while (std::getline(entries, entry, '|')) {
        std::array<double, 4> b{};
        ASSERT_EQ(std::sscanf(entry.c_str(), "海妖,%*f,%lf,%lf,%lf,%lf", &b[0], &b[1], &b[2], &b[3]), 4) << entry;
        found.push_back(b);
    }
    const auto truth = SeaMonstersLogged(standinLog());
    ASSERT_EQ(truth.size(), 4u);
    EXPECT_EQ(found.size(), truth.size()) << shown[0];
    for (const LoggedBox& t : truth) {
        double best = 0;
        for (const auto& f : found) {
            const double iw = std::min(f[2], t.x2 + 1.0) - std::max(f[0], double(t.x1));
            const double ih = std::min(f[3], t.y2 + 1.0) - std::max(f[1], double(t.y1));
            if (iw <= 0 || ih <= 0) continue;
            const double inter = iw * ih;
            const double uni = (f[2] - f[0]) * (f[3] - f[1]) + (t.x2 - t.x1 + 1.0) * (t.y2 - t.y1 + 1.0) - inter;
            best = std::max(best, inter / uni);
        }
        EXPECT_GE(best, 0.5) << "monster at " << t.x1 << "," << t.y1 << " in " << shown[0];
    }
}

TEST_F(EndToEnd, NationalCartsAreClickedUntilNoneIsLeft) {
    ::setenv("ORLO_STANDIN_START", "carts", 1);
    RealRuntime real;
    ASSERT_TRUE(real.services.windows) << real.problem;
    Runtime& rt = *real.rt;
    const WindowHandle window = launchClientWindow(real);
    ASSERT_NE(window, 0u);
    AutomationObject* bound = test::AddBoundRow(rt, window);
    ASSERT_TRUE(bound);
    AutomationObject& dm = *bound;
    const std::string carts = R"(|国家车\\1.bmp|国家车\\2.bmp|国家车\\3.bmp|国家车\\4.bmp|国家车\\5.bmp|国家车\\6.bmp|国家车\\7.bmp|国家车\\8.bmp)";
    const auto cartInView = [&] { return dm.FindPicE(183, 125, 1280, 800, carts, "000000", 0.3, 0) != kNotFound; };
    ASSERT_TRUE(test::Eventually(cartInView, 10s)) << "the carts are drawn";

    real.options.setText("组合框12", "发家致富功能");
    auto command = rt.runCommand(SmashCartCommand);
    ASSERT_TRUE(command->waitFinished(20s));
    ASSERT_TRUE(test::Eventually([&] { return rt.table.status(1) == "当前屏幕没有国家车哦"; }, 60s)) << rt.table.status(1);
    EXPECT_FALSE(cartInView());
    const std::string log = standinLog();
    // Each cart destroyed once (the log escapes each backslash of a name).
    for (const char* cart : {R"(picture=国家车\\\\2.bmp)", R"(picture=国家车\\\\5.bmp)", R"(picture=国家车\\\\8.bmp)"})
        EXPECT_NE(log.find(cart), std::string::npos) << cart << " in " << log;
    std::size_t removed = 0;
    for (std::size_t at = log.find("\nremoved\t"); at != std::string::npos; at = log.find("\nremoved\t", at + 1))
        ++removed;
    EXPECT_EQ(removed, 3u) << log;
}

}  // namespace
}  // namespace orlo
