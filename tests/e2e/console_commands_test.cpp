// The console's buttons against stand-in clients on a private X server: a command pressed
// twice and then "停止" leaves no worker thread behind, and "一键登录" logs every client in under
// a window manager that decorates the windows.

#include "orlo/app/command_bindings.h"
#include "orlo/app/app_services.h"
#include "orlo/app/headless_login.h"
#include "orlo/console/control_options.h"
#include "orlo/console/main_window.h"
#include "orlo/core/clock.h"
#include "orlo/core/runtime.h"
#include "orlo/platform/process.h"
#include "orlo_test/temp_dir.h"
#include "orlo_test/x_server.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace orlo::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kClientImage = "zhengtu.dat";

fs::path StandIn() { return fs::path(ProgramDirectory()) / std::string(kClientImage); }

// Waits for what other threads and processes do, keeping the console's events flowing.
bool WaitProcessing(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// This process's threads but those of Qt's global thread pool ("Thread (pooled)"), which Qt
// starts for its own work (image conversions) and keeps for 30 s after their last job: they
// are no worker of Orlo's.
std::size_t ThreadsOfThisProcess() {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        n += name != "Thread (pooled)";
    }
    return n;
}

// The names of this process's threads, for a report.
std::string ThreadNames() {
    std::string names;
    for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names += name + " ";
    }
    return names;
}

// The program on PATH with this name, or nothing.
std::optional<fs::path> OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const fs::path candidate = fs::path(rest.substr(0, colon)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string::npos) break;
        rest.erase(0, colon + 1);
    }
    return std::nullopt;
}

class ConsoleEndToEnd : public XServerTest {
protected:
    static void SetUpTestSuite() {
        XServerTest::SetUpTestSuite();
        if (app_) return;
        // The console's own window needs no X server: the clients and the engine use the private
        // one, and the console stays off it, so nothing of Qt's acts on the display under test.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app_ = new QApplication(argc_, argv_);
    }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
        XServerTest::TearDownTestSuite();
    }

    void TearDown() override {
        ::unsetenv("ORLO_STANDIN_START");
        for (ProcessId pid : clients_) KillProcess(pid, kClientImage);  // the clients this test started
    }

    ProcessId launchClient() {
        const auto pid = LaunchProcess(StandIn());
        if (pid) clients_.push_back(*pid);
        return pid.value_or(0);
    }

    std::vector<ProcessId> clients_;

private:
    static inline int argc_ = 1;
    static inline char arg0_[] = "orlo_console_e2e_tests";
    static inline char* argv_[] = {arg0_, nullptr};
    static inline QApplication* app_ = nullptr;
};

// The console as the program builds it, over the real engine and window system, in a start-up
// folder of its own.
struct RealConsole {
    explicit RealConsole(const fs::path& folder) : previousDir(QDir::currentPath()) {
        QDir::setCurrent(QString::fromStdString(folder.string()));
        rt = std::make_unique<Runtime>(clock, options, services.checked);
        PrepareRuntime(*rt, services);
        window = std::make_unique<MainWindow>(*rt, options);
        BindCommands(*window, *rt, *services.clients);
        window->show();
    }
    ~RealConsole() {
        window.reset();
        rt.reset();  // stops and joins every thread it started
        QDir::setCurrent(previousDir);
    }

    template <typename T = QWidget>
    T* control(const char* id) const {
        return window->control<T>(id);
    }
    QString cell(int row, int column) const {
        return window->tableModel().index(row - 1, column).data().toString();
    }
    std::vector<QString> openMessages() const {
        std::vector<QString> texts;
        for (QMessageBox* box : window->findChildren<QMessageBox*>())
            if (box->isVisible()) texts.push_back(box->text());
        return texts;
    }
    void closeMessages() {
        for (QMessageBox* box : window->findChildren<QMessageBox*>()) box->close();
    }
    bool everyRowBusy(int rows) const {
        for (int row = 1; row <= rows; ++row)
            if (!rt->rowBusy(row)) return false;
        return true;
    }

    QString previousDir;
    std::string problem;
    AppServices services = AppServices::Open({}, problem);
    SystemClock clock;
    ControlOptions options;
    std::unique_ptr<Runtime> rt;
    std::unique_ptr<MainWindow> window;
};

// Pressed twice and then "停止": the second press starts nothing beside the running workers,
// and the stop ends every worker and helper thread of both; every checked row reads "停止".
// "一键猜拳" keeps its rows busy with the card route, "到图腾" keeps them busy looking for the
// dragonfly (the siege's workers are listed in SideThreads).
TEST_F(ConsoleEndToEnd, PressedTwiceThenStoppedLeavesNoWorkerThread) {
    ::setenv("ORLO_STANDIN_START", "game", 1);
    TempDir folder;
    RealConsole console(folder.path());
    ASSERT_TRUE(console.services.windows) << console.problem;
    Runtime& rt = *console.rt;

    constexpr int kRows = 3;
    for (int row = 1; row <= kRows; ++row) {
        const ProcessId pid = launchClient();
        ASSERT_NE(pid, 0);
        WindowHandle window = 0;
        ASSERT_TRUE(WaitProcessing(
            [&] { return (window = console.services.clients->FindWindowOfProcess(static_cast<std::uint32_t>(pid))) != 0; },
            10s));
        rt.table.appendRow();
        rt.table.setCell(row, 0, std::to_string(row));
        rt.table.setChecked(row, 1);
        rt.gameProcessIds.push_back(static_cast<std::uint32_t>(pid));
        rt.gameWindows.push_back(window);
        AutomationObject& dm = rt.pool.forRow(row);
        dm.SetPath(rt.programDirectory);
        dm.SetDict(0, "zk.txt");
        ASSERT_EQ(dm.BindWindowEx(window, bind_modes::kDisplay, bind_modes::kMouse, bind_modes::kKeypad,
                                  bind_modes::kPublic, 0),
                  1);
    }

    struct Case {
        const char* button;
        const char* modeBox;
        const char* mode;
    };
    const Case cases[] = {
        {"按钮_开始游戏", "组合框1", "一键猜拳"},
        {"枪王", "组合框3", "到图腾"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        console.closeMessages();
        console.control<QComboBox>(c.modeBox)->setCurrentText(QString::fromUtf8(c.mode));
        auto* button = console.control<QPushButton>(c.button);
        ASSERT_TRUE(WaitProcessing([&] { return rt.threads().live().empty(); }, 10s));
        const std::size_t threadsBefore = ThreadsOfThisProcess();

        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(button->isEnabled()) << "disabled while its command starts the rows";
        ASSERT_TRUE(WaitProcessing([&] { return console.everyRowBusy(kRows) && button->isEnabled(); }, 20s));
        const std::size_t workersAfterFirst = rt.threads().live().size();

        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(WaitProcessing([&] { return !console.openMessages().empty(); }, 20s));
        EXPECT_EQ(console.openMessages().front(),
                  QString::fromUtf8("第1、2、3行已有任务在运行，没有再启动：要换任务，先按“停止”。"));
        EXPECT_LE(rt.threads().live().size(), workersAfterFirst) << "no row got a second worker";

        QTest::mouseClick(console.control<QPushButton>("全部停止"), Qt::LeftButton);
        ASSERT_TRUE(WaitProcessing([&] { return rt.threads().live().empty(); }, 20s))
            << rt.threads().live().size() << " threads of the runtime still run";
        EXPECT_TRUE(WaitProcessing([&] { return ThreadsOfThisProcess() <= threadsBefore; }, 5s))
            << ThreadsOfThisProcess() << " threads, " << threadsBefore
            << " before the first press: " << ThreadNames();
        for (int row = 1; row <= kRows; ++row)
            EXPECT_TRUE(WaitProcessing([&] { return console.cell(row, 4) == QString::fromUtf8("停止"); }, 5s))
                << "row " << row << " reads " << console.cell(row, 4).toStdString();
    }
}

// Under openbox, which draws title bars and borders, the launcher still opens where the
// desktop searches look, and three stand-in clients log in.
TEST_F(ConsoleEndToEnd, LogsThreeClientsInUnderADecoratingWindowManager) {
    const auto openbox = OnPath("openbox");
    if (!openbox) GTEST_SKIP() << "openbox is not installed (Debian package openbox)";
    // The login counts only the clients on its own display (this test's private X server).
    const auto wm = LaunchProcess(*openbox, {"--sm-disable"});
    ASSERT_TRUE(wm);
    struct EndWindowManager {
        ProcessId pid;
        ~EndWindowManager() { KillProcess(pid, "openbox"); }
    } endWm{*wm};

    const std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_TRUE(connection);
    Display* x = connection.get();
    const Atom supportingCheck = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    const auto managed = [&] {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool found = XGetWindowProperty(x, DefaultRootWindow(x), supportingCheck, 0, 1, False, XA_WINDOW, &type,
                                              &format, &count, &after, &data) == Success &&
                           count == 1;
        if (data) XFree(data);
        return found;
    };
    ASSERT_TRUE(WaitProcessing(managed, 15s)) << "openbox did not take the display";

    TempDir folder;
    const fs::path accounts = folder / "accounts.txt";
    std::ofstream(accounts, std::ios::binary) << "alpha=pw-a1\r\nbravo=pw-b2\r\ncharlie=pw-c3\r\n";
    const fs::path standinLog = folder / "standin.log";
    ::setenv("ORLO_STANDIN_LOG", standinLog.c_str(), 1);
    HeadlessLoginOptions options;
    options.accounts = accounts;
    options.timeout = 240s;
    options.keepClients = true;  // looked at below, then ended
    std::vector<std::string> progress;
    options.print = [&progress](std::string_view line) { progress.emplace_back(line); };
    const HeadlessLoginResult result = RunHeadlessLogin(options);
    // Ours are the clients with a window on this private display; only this test starts any here.
    std::string problem;
    AppServices services = AppServices::Open({}, problem);
    for (ProcessId pid : FindProcessesByName(kClientImage))
        if (services.clients->FindWindowOfProcess(static_cast<std::uint32_t>(pid)) != 0) clients_.push_back(pid);

    ::unsetenv("ORLO_STANDIN_LOG");
    std::string story;  // the rows' statuses and the clients' scenes, for a failure
    for (const auto& line : progress) story += line + "\n";
    std::ifstream clientLog(standinLog);
    for (std::string line; std::getline(clientLog, line);)
        if (line.rfind("login", 0) != 0) story += "client: " + line + "\n";  // login lines hold passwords
    ASSERT_TRUE(result.allLoggedIn) << result.error << "\n" << story;
    ASSERT_EQ(result.table.size(), 3u);
    ASSERT_EQ(clients_.size(), 3u);

    // The clients' windows are framed: openbox gave them title bars.
    const Atom frameExtents = XInternAtom(x, "_NET_FRAME_EXTENTS", False);
    for (ProcessId pid : clients_) {
        const WindowHandle window = services.clients->FindWindowOfProcess(static_cast<std::uint32_t>(pid));
        ASSERT_NE(window, 0u);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long top = 0;
        if (XGetWindowProperty(x, static_cast<Window>(window), frameExtents, 0, 4, False, XA_CARDINAL, &type, &format,
                               &count, &after, &data) == Success &&
            count == 4)
            top = reinterpret_cast<long*>(data)[2];
        if (data) XFree(data);
        EXPECT_GT(top, 0) << "client " << pid << " has no title bar";
    }
}

}  // namespace
}  // namespace orlo::test
