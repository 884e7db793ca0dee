// Orlo against the Win32 stand-in under Wine, on a private Xvfb with openbox, in a Wine prefix
// the suite makes for itself (wineboot) and shuts down at its end (wineserver -k): the login
// with passwords of capitals, digits and symbols, one-click creation with Chinese names,
// orlo-tool demo through Wine, orlo-tool.exe demo under Wine through the Win32 layer, and the stop and "关所有游戏" ending only Orlo's own clients.

#include "orlo/app/app_services.h"
#include "orlo/app/headless_login.h"
#include "orlo/core/commands.h"
#include "orlo/login/client_commands.h"
#include "orlo/login/login.h"
#include "orlo/login/platform_client_system.h"
#include "orlo/platform/process.h"
#include "orlo/platform/wine.h"
#include "orlo/tasks/creation.h"
#include "orlo_test/eventually.h"
#include "orlo_test/program_run.h"
#include "orlo_test/standin.h"
#include "orlo_test/temp_dir.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xcomposite.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace orlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::OwnClients;
using test::ReadStandinLog;

fs::path WindowsStandIn() { return fs::path(ProgramDirectory()) / "win32" / std::string(kClientImageName); }

// Accounts whose passwords need Shift for capitals and symbols.
const std::map<std::string, std::string> kAccounts = {
    {"alpha", "Ab!9#xZ"}, {"Bravo2", "Q@w3$E%r("}, {"charlie", "x^Y&z*1)_+"}};

std::string AccountFile(const std::map<std::string, std::string>& accounts) {
    std::string text;
    for (const auto& [account, password] : accounts) text += account + "=" + password + "\r\n";
    return text;
}

// The programs Wine's processes run, and the ids of the prefix's helpers (wineserver and the
// services it starts): they are never Orlo's clients.
std::set<ProcessId> WineHelpers(const std::string& prefix) {
    std::set<ProcessId> helpers;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto pid = static_cast<ProcessId>(std::stol(name));
        const std::string image = ProcessImageName(pid);
        if (image == kClientImageName || image.empty()) continue;
        const auto env = ProcessEnvironmentValue(pid, "WINEPREFIX");
        if (env.set && env.value == prefix) helpers.insert(pid);
    }
    return helpers;
}

class WineEndToEnd : public test::StandinTest {
protected:
    static void SetUpTestSuite() {
        StandinTest::SetUpTestSuite();
        if (const fs::path openbox = FindProgram("openbox"); !openbox.empty() && XvfbServer::Available()) {
            windowManager_ = LaunchProcess(openbox, {"--sm-disable"});
            managed_ = windowManager_ && test::Eventually(WindowManagerRuns, 20s);
        }
        wine_ = FindProgram("wine");
        const fs::path wineboot = FindProgram("wineboot");
        if (wine_.empty() || wineboot.empty() || !fs::exists(WindowsStandIn())) return;
        prefixDir_.emplace();
        prefix_ = (prefixDir_->path() / "prefix").string();
        ::setenv("WINEPREFIX", prefix_.c_str(), 1);
        ::setenv("WINEDEBUG", "fixme-all", 1);  // errors and crashes still reach the log
        // A new prefix: wineboot makes it and returns when it is ready.
        const auto boot = LaunchProcess(wineboot, {"-i"}, {}, {});
        if (boot) test::Eventually([&] { return !ProcessExists(*boot); }, 180s);
        booted_ = boot && !ProcessExists(*boot) && fs::exists(fs::path(prefix_) / "drive_c" / "windows");
    }

    static void TearDownTestSuite() {
        if (prefixDir_) {
            // The prefix's wineserver and its services end with it.
            if (const fs::path server = FindProgram("wineserver"); !server.empty())
                if (const auto kill = LaunchProcess(server, {"-k"}, {}, {}))
                    test::Eventually([&] { return !ProcessExists(*kill); }, 30s);
            test::Eventually([] { return WineHelpers(prefix_).empty(); }, 30s);
            ::unsetenv("WINEPREFIX");
            prefixDir_.reset();
        }
        if (windowManager_) KillProcess(*windowManager_, "openbox");
        StandinTest::TearDownTestSuite();
    }

    void SetUp() override {
        StandinTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (wine_.empty()) GTEST_SKIP() << "Wine is not installed (Debian packages wine, wine64)";
        if (!fs::exists(WindowsStandIn()))
            GTEST_SKIP() << "no Win32 stand-in (" << WindowsStandIn() << "): mingw-w64 is not installed";
        ASSERT_TRUE(booted_) << "wineboot did not make the prefix " << prefix_;
        if (!FindProgram("openbox").empty()) {
            ASSERT_TRUE(managed_) << "openbox did not take the test display";
        }
        real_->services.clients->setWine(WineSettings{wine_.string(), prefix_});
        own_ = std::make_unique<OwnClients>(*real_->services.clients);
    }

    void TearDown() override {
        StandinTest::TearDown();
        own_.reset();  // ends the clients this test launched
        ::unsetenv("ORLO_STANDIN_NEW_ACCOUNT");
    }

    fs::path writeAccounts(const std::map<std::string, std::string>& accounts) {
        const auto file = standin_.dir() / "accounts.txt";
        std::ofstream(file, std::ios::binary) << AccountFile(accounts);
        return file;
    }

    // The account and password of every login the stand-ins logged.
    std::map<std::string, std::string> loggedLogins() {
        std::map<std::string, std::string> logins;
        for (const auto& line : ReadStandinLog(standin_.log()))
            if (line.kind == "login") logins[line.fields.at("account")] = line.fields.at("password");
        return logins;
    }

    // Each client this test launched: whether it runs and shows a window.
    std::string clientsReport() {
        std::string out;
        for (const std::uint32_t pid : own_->owned())
            out += "client " + std::to_string(pid) +
                   (ProcessExists(static_cast<ProcessId>(pid)) ? " runs" : " ended") + ", shown window " +
                   std::to_string(own_->FindWindowOfProcess(pid)) + "\n";
        return out;
    }

    static constexpr auto kLoginDeadline = 240s;

    // Whether a window manager has taken the display (_NET_SUPPORTING_WM_CHECK on the root).
    static bool WindowManagerRuns() {
        Display* x = XOpenDisplay(nullptr);
        if (!x) return false;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool found =
            XGetWindowProperty(x, DefaultRootWindow(x), XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False), 0,
                               1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            count == 1;
        if (data) XFree(data);
        XCloseDisplay(x);
        return found;
    }

    static inline std::optional<ProcessId> windowManager_;
    static inline bool managed_ = false;
    static inline fs::path wine_;
    static inline std::optional<test::TempDir> prefixDir_;
    static inline std::string prefix_;
    static inline bool booted_ = false;
    std::unique_ptr<OwnClients> own_;
};

TEST_F(WineEndToEnd, LogsThreeClientsInWithEveryCapitalDigitAndSymbolOfTheirPasswords) {
    options().setText("编辑框1", writeAccounts(kAccounts).string());
    options().setText("编辑框2", WindowsStandIn().string());
    LoginServices login;
    login.clients = own_.get();
    auto command = StartLoginCommand(rt(), login);
    ASSERT_TRUE(awaitState(
        "every row logged in",
        [&] {
            for (int row = 1; row <= 3; ++row)
                if (rt().table.status(row) != "游戏已登录") return false;
            return rt().table.rowCount() == 3;
        },
        kLoginDeadline));
    EXPECT_EQ(loggedLogins(), kAccounts) << stateReport();
    // Each row is bound to its own client's game window, found by the pid Wine gives it.
    const auto pids = rt().gameProcessIds.snapshot();
    ASSERT_EQ(pids.size(), 3u);
    for (std::size_t i = 0; i < pids.size(); ++i)
        EXPECT_EQ(rt().gameWindows.snapshot().at(i), real_->services.clients->FindWindowOfProcess(pids[i]));
    ASSERT_TRUE(command->waitFinished(30s));
}

TEST_F(WineEndToEnd, OneClickCreationTypesEveryChineseNameExactly) {
    ::setenv("ORLO_STANDIN_NEW_ACCOUNT", "1", 1);
    options().setText("编辑框1", writeAccounts(kAccounts).string());
    options().setText("编辑框2", WindowsStandIn().string());
    options().setChecked("选择框7", true);
    options().setText("编辑框28", "清风明月");
    options().setText("组合框6", "周国");
    LoginServices login;
    login.clients = own_.get();
    login.createCharacter = CreateCharacter;
    auto command = StartLoginCommand(rt(), login);
    auto created = [&] {
        std::map<std::string, std::string> names;  // pid → name
        for (const auto& line : ReadStandinLog(standin_.log()))
            if (line.kind == "create") names[line.fields.at("pid")] = line.fields.at("name");
        return names;
    };
    ASSERT_TRUE(awaitState(
        "three characters created", [&] { return created().size() == 3; }, kLoginDeadline))
        << clientsReport();
    std::set<std::string> names;
    for (const auto& [pid, name] : created()) names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"清风明月1", "清风明月2", "清风明月3"})) << stateReport();
    StopCommand(rt());
    ASSERT_TRUE(command->waitFinished(30s));
}

TEST_F(WineEndToEnd, DemoLogsTwentyClientsOfOnePrefixInWithEveryPasswordExact) {
    std::map<std::string, std::string> accounts;
    const std::string symbols = "!@#$%^&*()_+-~";  // '=' ends a password in the account file
    for (int i = 1; i <= 20; ++i)
        accounts["Wa" + std::to_string(i)] = "P" + std::to_string(i * 7) + symbols.substr(i % 12, 3) + "zQ";
    const auto file = writeAccounts(accounts);
    const auto shot = standin_.dir() / "demo.png";
    const auto run =
        test::RunProgram(ORLO_TOOL_PATH, {"demo", "--rows", "20", "--wine", "--wine-prefix", prefix_,
                                          "--accounts", file.string(), "--screenshot", shot.string()});
    EXPECT_EQ(run.exit, 0) << run.out;
    EXPECT_EQ(loggedLogins(), accounts) << run.out;
    EXPECT_TRUE(WineHelpers(prefix_).size() > 0) << "the prefix's wineserver and services are left running";
}

// Every window of the test's display keeps pixels of its own (Composite, automatic
// redirection), as Windows' desktop window manager keeps every window's: a Windows program
// that reads a covered window through its DC then gets that window's pixels, not the ones on
// top. For as long as the object lives (the redirection ends with its connection).
class CompositedDesktop {
public:
    CompositedDesktop() : x_(XOpenDisplay(nullptr)) {
        int event = 0, error = 0;
        if (!x_ || !XCompositeQueryExtension(x_, &event, &error)) return;
        XCompositeRedirectSubwindows(x_, DefaultRootWindow(x_), CompositeRedirectAutomatic);
        XSync(x_, False);
        redirected_ = true;
    }
    ~CompositedDesktop() {
        if (x_) XCloseDisplay(x_);
    }
    CompositedDesktop(const CompositedDesktop&) = delete;
    CompositedDesktop& operator=(const CompositedDesktop&) = delete;
    bool redirected() const { return redirected_; }

private:
    Display* x_;
    bool redirected_ = false;
};

// The rows of the account table orlo-tool demo prints at its end, by account. A Windows
// program's standard output ends its lines with "\r\n".
std::map<std::string, std::string> DemoTableStatuses(std::string out) {
    std::erase(out, '\r');
    std::map<std::string, std::string> statuses;
    const auto table = out.find("account table:\n");
    if (table == std::string::npos) return statuses;
    std::stringstream lines(out.substr(table));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::stringstream parts(line);
        for (std::string cell; std::getline(parts, cell, '\t');) cells.push_back(cell);
        if (cells.size() == 5) statuses[cells[1]] = cells[4];
    }
    return statuses;
}

// orlo-tool.exe itself under Wine: its Win32 window system and client services launch the
// Win32 stand-ins, click through their launchers on the desktop (SendInput) and log every row
// in through posted messages to each bound window, reading covered windows through their DCs.
TEST_F(WineEndToEnd, OrloToolExeDemoLogsThreeRowsInThroughTheWin32Layer) {
    const fs::path tool = fs::path(ProgramDirectory()) / "win32" / "orlo-tool.exe";
    if (!fs::exists(tool)) GTEST_SKIP() << "no cross-built orlo-tool.exe (" << tool << ")";
    const CompositedDesktop composited;
    ASSERT_TRUE(composited.redirected()) << "the test display has no Composite extension";
    const auto file = writeAccounts(kAccounts);
    const auto shot = standin_.dir() / "demo-exe.png";
    // Wine reads the Unix folders on its drive Z:.
    const auto run =
        test::RunProgram(wine_.string(), {tool.string(), "demo", "--rows", "3", "--accounts",
                                          "Z:" + file.string(), "--screenshot", "Z:" + shot.string()});
    const std::string report = run.out + "\nthe desktop at the end: " + shot.string();
    EXPECT_EQ(run.exit, 0) << report;
    const std::map<std::string, std::string> inGame = {
        {"Bravo2", "游戏已登录"}, {"alpha", "游戏已登录"}, {"charlie", "游戏已登录"}};
    EXPECT_EQ(DemoTableStatuses(run.out), inGame) << report;
    EXPECT_EQ(loggedLogins(), kAccounts) << report;
    EXPECT_EQ(run.out.find(kAccounts.at("alpha")), std::string::npos) << "a password in the demo's output";
    // The tool ended the clients it launched: none of the stand-ins that logged runs.
    std::set<ProcessId> standins;
    for (const auto& line : ReadStandinLog(standin_.log())) standins.insert(std::stoi(line.fields.at("pid")));
    EXPECT_EQ(standins.size(), 3u);
    for (const ProcessId pid : standins)
        EXPECT_TRUE(test::Eventually([&] { return !ProcessExists(pid); }, 30s))
            << "stand-in " << pid << " runs";
}

TEST_F(WineEndToEnd, StopAndCloseGamesEndOnlyOrlosOwnClientsAndNoneOfWinesHelpers) {
    // Another Orlo's client in the same prefix, on its own display.
    std::string error;
    auto other = XvfbServer::Start(XvfbServer::Options{}, &error);
    ASSERT_TRUE(other) << error;
    const auto foreign = LaunchProcess(wine_, {WindowsStandIn().string()}, {},
                                       {{"DISPLAY", other->display()}, {"WINEPREFIX", prefix_}});
    ASSERT_TRUE(foreign);
    ASSERT_TRUE(test::Eventually([&] { return ProcessImageName(*foreign) == kClientImageName; }, 60s));

    options().setText("编辑框1", writeAccounts(kAccounts).string());
    options().setText("编辑框2", WindowsStandIn().string());
    LoginServices login;
    login.clients = real_->services.clients.get();
    auto command = StartLoginCommand(rt(), login);
    ASSERT_TRUE(awaitState(
        "the first row typing its account",
        [&] {
            const auto s = statuses_->ofRow(1);
            return std::find(s.begin(), s.end(), "账号框") != s.end();
        },
        kLoginDeadline));
    // Wine's helpers that live as long as the prefix is in use (the foreign client keeps it in
    // use). winedevice.exe is left out: Wine ends a driver host by itself once its drivers stop.
    std::set<ProcessId> helpers;
    std::map<ProcessId, std::string> helperNames;
    for (const ProcessId pid : WineHelpers(prefix_)) {
        const std::string image = ProcessImageName(pid);
        std::string lower = image;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (lower == "winedevice.exe") continue;
        helpers.insert(pid);
        helperNames[pid] = image;
    }
    ASSERT_TRUE(std::any_of(helperNames.begin(), helperNames.end(),
                            [](const auto& helper) { return helper.second.rfind("wineserver", 0) == 0; }))
        << "awaited the prefix's wineserver among its helpers, " << [&] {
               std::string names;
               for (const auto& [pid, name] : helperNames) names += " " + name;
               return names;
           }();

    StopCommand(rt());
    ASSERT_TRUE(command->waitFinished(30s)) << stateReport();
    auto closing = rt().runCommand([&](Runtime& r) { CloseClients(r, *real_->services.clients); });
    ASSERT_TRUE(closing->waitFinished(30s));
    EXPECT_TRUE(awaitState(
        "no client left on the test's display",
        [&] {
            return PlatformClientSystem(nullptr, std::string(kClientImageName), display())
                .FindProcessesByName(kClientImageName)
                .empty();
        },
        30s));
    EXPECT_TRUE(ProcessExists(*foreign)) << "the other display's client was ended";
    for (const ProcessId pid : helpers)
        EXPECT_TRUE(ProcessExists(pid)) << "Wine's " << helperNames[pid] << " (" << pid << ") was ended";
    KillProcess(*foreign, std::string(kClientImageName));
}

}  // namespace
}  // namespace orlo
