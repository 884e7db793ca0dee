// Launch stage of the login command: one client per account row, each clicked through to
// its account/password screen with DesktopAutomation in screen pixels of a 1920 × 1080
// desktop, then one GameWindows entry per running client in process order.

#include "orlo/base/log.h"
#include "orlo/core/account_import.h"
#include "orlo/core/commands.h"
#include "orlo/core/lost_display.h"
#include "orlo/core/thread_context.h"
#include "orlo/login/login.h"

namespace orlo {
namespace {

constexpr std::string_view kLaunchColour = "050505";

constexpr Region kLauncherRegion{1292, 670, 1481, 757};
constexpr std::string_view kLauncherButton = "陆.bmp";
constexpr int kLauncherClickX = 1482, kLauncherClickY = 716;

constexpr Region kPasswordLauncherRegion{1126, 432, 1190, 461};
constexpr std::string_view kPasswordLauncherButton = "密码陆.bmp";
constexpr int kLoginScreenClickX = 1356, kLoginScreenClickY = 119;

constexpr int kTaskbarFirstX = 30, kTaskbarTop = 1045, kTaskbarRight = 1669, kTaskbarBottom = 1079;
constexpr std::string_view kTaskbarButton = "工具栏征途.bmp";
constexpr int kActivatedRestX = 1643, kActivatedRestY = 323;

std::optional<Found> FindOnDesktop(Runtime& rt, const Region& r, std::string_view pictures,
                                   std::string_view delta) {
    return ParseFindResult(rt.pool.desktop().FindPicE(r.x1, r.y1, r.x2, r.y2, pictures, delta, 0.9, 0));
}

void Tell(Runtime& rt, const LoginServices& services, std::string_view text) {
    if (services.tell)
        services.tell(text);
    else
        rt.tell(text);
}

bool ImportAccounts(Runtime& rt, const LoginServices& services) {
    if (services.importAccounts) return services.importAccounts(rt);
    return ImportAccountsFromOptions(rt, [&rt, &services](std::string_view text) { Tell(rt, services, text); });
}

// After a launch: until the client is ready for input (its window shown and drawn), at most
// kReadyWaitMs, looking every kReadyPollMs. A launcher searched for before it has drawn
// itself is not found, and the launch loop would pause 500 ms before it looks again.
constexpr std::int64_t kReadyWaitMs = 1000;
constexpr int kReadyPollMs = 10;
// How often the launch looks for the game window once the launcher was clicked through.
constexpr int kGameWindowPollMs = 50;

void WaitUntilReady(Runtime& rt, ClientSystem& clients, std::uint32_t pid) {
    const std::int64_t start = rt.clock.nowMs();
    while (!clients.ClientReady(pid) && rt.clock.nowMs() - start < kReadyWaitMs) PreciseDelay(kReadyPollMs);
}

// The running clients' ids into GameProcessIds, in process order.
void FindClients(Runtime& rt, ClientSystem& clients) {
    rt.gameProcessIds.assign(clients.FindProcessesByName(kClientImageName));
}

// Clients that stand at their launcher (left by a login stopped while clicking them through,
// or started by hand) are ended: a launcher is no window to bind a row to, and left open it
// would take the desktop clicks meant for the launcher of the next client launched. Their
// rows get new clients. The running clients' ids stay in GameProcessIds.
void EndClientsAtTheirLauncher(Runtime& rt, ClientSystem& clients) {
    std::vector<std::uint32_t> kept;
    for (const std::uint32_t pid : rt.gameProcessIds.snapshot()) {
        if (!clients.AtLauncher(pid)) {
            kept.push_back(pid);
            continue;
        }
        Log(LogLevel::Info,
            "client " + std::to_string(pid) + " stood at its launcher: ended, its row gets a new one");
        clients.KillProcess(pid);
    }
    rt.gameProcessIds.assign(std::move(kept));
}

}  // namespace

std::string LaunchRetryStatus() {
    return std::string(kOpeningWindowText) + "（再开一次：上一个" +
           std::to_string(kLaunchTimeLimitMs / 1000) + "秒内没有到账号密码界面，已关闭）";
}

bool ImportAccountsFromOptions(Runtime& rt, const OperatorMessage& tell) {
    const AccountImport import =
        ReadAccountFile(rt.options.text(kAccountFileBox), rt.options.isChecked(kMaskAccountsBox));
    if (!ApplyAccountImport(rt, import)) {
        if (tell) tell(import.message());
        return false;
    }
    if (import.leftOutCount > 0 && tell) tell(import.leftOutNote());
    return true;
}

std::optional<int> LaunchStage(Runtime& rt, const LoginServices& services) {
    ClientSystem& clients = *services.clients;
    if (!clients.DisplayAvailable()) {
        Tell(rt, services, kNoDisplayMessage);
        return std::nullopt;
    }
    // The import replaces the table as a whole; a file that cannot be read or is rejected
    // leaves the table as it was (and the operator is told), instead of emptying it.
    if (!ImportAccounts(rt, services)) return std::nullopt;
    const int rows = rt.table.rowCount();
    // A new login starts afresh: a stop request left in a run-state by an earlier command
    // would end it at once, or stop its launch loops before their first look.
    for (int row = 1; row <= rows; ++row) rt.runStates.set(row, rt.table.status(row));
    MarkRowsStarted(rt, rows, StartMarker::OwnRow);
    rt.gameWindows.clear();
    FindClients(rt, clients);
    EndClientsAtTheirLauncher(rt, clients);

    const int missing = rows - static_cast<int>(rt.gameProcessIds.size());
    for (int row = 1; row <= missing; ++row) rt.table.setStatus(row, std::string(kOpeningWindowText));
    const std::filesystem::path gamePath(rt.options.text(kGamePathBox));
    // A stage that does not end with its rows' clients (a stop, which may unwind it from any
    // wait, a failed launch, a lost display) ends the clients it launched: no row holds them,
    // and left running they would be counted as rows' clients by the next login, at whatever
    // screen they stand.
    struct EndUnheldClients {
        Runtime& rt;
        ClientSystem& clients;
        std::vector<std::uint32_t> launched;
        bool held = false;
        ~EndUnheldClients() {
            if (held) return;
            std::vector<std::uint32_t> ids = rt.gameProcessIds.snapshot();
            for (const std::uint32_t pid : launched) {
                clients.KillProcess(pid);
                std::erase(ids, pid);
            }
            rt.gameProcessIds.assign(std::move(ids));
        }
    } unheld{rt, clients, {}};
    int gaveUp = 0;
    for (int row = 1; row <= missing; ++row) {
        if (rt.table.status(row) == kStopText) return std::nullopt;
        LaunchOutcome outcome = LaunchOutcome::TimedOut;
        for (int attempt = 1; attempt <= kLaunchAttempts && outcome == LaunchOutcome::TimedOut; ++attempt) {
            if (attempt > 1) rt.table.setStatus(row, LaunchRetryStatus());
            outcome = LaunchClient(rt, clients, gamePath, row, &unheld.launched);
        }
        switch (outcome) {
            case LaunchOutcome::AtLoginScreen: break;
            case LaunchOutcome::Stopped: return std::nullopt;
            case LaunchOutcome::NotStarted:
                rt.table.setStatus(row, std::string(kLaunchFailedText));
                rt.rowOutcomes.set(row, Outcome::Failed, "无法启动游戏程序");
                Tell(rt, services, "无法启动游戏程序：" + gamePath.string());
                return std::nullopt;
            case LaunchOutcome::DisplayLost:
                // The display watch ends the other commands and tells the operator.
                rt.table.setStatus(row, std::string(kDisplayLostText));
                rt.rowOutcomes.set(row, Outcome::Failed, kDisplayLostText);
                return std::nullopt;
            case LaunchOutcome::TimedOut:
                rt.table.setStatus(row, std::string(kLaunchTimedOutText));
                rt.rowOutcomes.set(row, Outcome::Failed, kLaunchTimedOutText);
                ++gaveUp;
                break;
            case LaunchOutcome::Ended:
                // 关所有游戏 ended it: the operator does not want it; the launch goes on.
                Log(LogLevel::Info, "the client launched for row " + std::to_string(row) +
                                        " was ended before it reached its account screen");
                break;
        }
    }
    if (gaveUp > 0)
        Tell(rt, services, std::to_string(gaveUp) + "个游戏窗口在" + std::to_string(kLaunchTimeLimitMs / 1000) +
                           "秒内没有打开账号密码界面，已把它们关闭；没有窗口的行不登录。");

    PreciseDelay(200);
    ActivateClients(rt);

    FindClients(rt, clients);
    for (const WindowHandle window : clients.FindWindowsOfProcesses(rt.gameProcessIds.snapshot()))
        rt.gameWindows.push_back(window);
    unheld.held = true;  // the rows hold them now: a later stop leaves them to 关所有游戏
    return gaveUp;
}

LaunchOutcome LaunchClient(Runtime& rt, ClientSystem& clients, const std::filesystem::path& gamePath, int row,
                           std::vector<std::uint32_t>* launched) {
    const auto pid = clients.LaunchClient(gamePath);
    if (!pid) return LaunchOutcome::NotStarted;
    if (launched) {
        launched->push_back(*pid);
        rt.gameProcessIds.push_back(*pid);
    }
    // A client this launch ends is no row's any more.
    const auto endOwnClient = [&] {
        clients.KillProcess(*pid);
        if (!launched) return;
        std::vector<std::uint32_t> ids = rt.gameProcessIds.snapshot();
        std::erase(ids, *pid);
        rt.gameProcessIds.assign(std::move(ids));
    };
    const std::int64_t launchedAt = rt.clock.nowMs();
    WaitUntilReady(rt, clients, *pid);
    AutomationObject& desktop = rt.pool.desktop();
    for (;;) {
        if (rt.runStates.stopRequested(row)) return LaunchOutcome::Stopped;
        if (!clients.DisplayAvailable()) return LaunchOutcome::DisplayLost;
        if (rt.clock.nowMs() - launchedAt >= kLaunchTimeLimitMs) {
            endOwnClient();  // ours: left running it would take a row's place
            return LaunchOutcome::TimedOut;
        }
        if (!clients.ClientRunning(*pid)) return LaunchOutcome::Ended;
        if (FindOnDesktop(rt, kLauncherRegion, kLauncherButton, kLaunchColour)) {
            PreciseDelay(500);
            desktop.MoveTo(kLauncherClickX, kLauncherClickY);
            PreciseDelay(500);
            desktop.LeftClick();
        }
        const bool passwordLauncher =
            FindOnDesktop(rt, kPasswordLauncherRegion, kPasswordLauncherButton, kLaunchColour).has_value();
        PreciseDelay(500);
        if (passwordLauncher) {
            desktop.MoveTo(kLoginScreenClickX, kLoginScreenClickY);
            PreciseDelay(500);
            desktop.LeftClick();
            PreciseDelay(500);
            // The launcher closes and the game window opens: the client stands at its
            // account/password screen once that shows.
            while (clients.FindWindowOfProcess(*pid) == 0) {
                if (rt.runStates.stopRequested(row)) return LaunchOutcome::Stopped;
                if (!clients.DisplayAvailable()) return LaunchOutcome::DisplayLost;
                if (rt.clock.nowMs() - launchedAt >= kLaunchTimeLimitMs) {
                    endOwnClient();
                    return LaunchOutcome::TimedOut;
                }
                if (!clients.ClientRunning(*pid)) return LaunchOutcome::Ended;
                PreciseDelay(kGameWindowPollMs);
            }
            if (!rt.runStates.stopRequested(row)) rt.table.setStatus(row, std::string(kLoginScreenText));
            return LaunchOutcome::AtLoginScreen;
        }
    }
}

void ActivateClients(Runtime& rt) {
    AutomationObject& desktop = rt.pool.desktop();
    int x = kTaskbarFirstX;
    const int rows = rt.table.rowCount();
    for (int pass = 0; pass < rows; ++pass) {
        const auto button = FindOnDesktop(rt, {x, kTaskbarTop, kTaskbarRight, kTaskbarBottom}, kTaskbarButton,
                                          kTolerantColour);
        if (!button) break;
        desktop.MoveTo(button->x, button->y);
        PreciseDelay(30);
        desktop.MoveTo(button->x, button->y);
        PreciseDelay(30);
        desktop.MoveTo(button->x, button->y);
        PreciseDelay(200);
        desktop.LeftClick();
        PreciseDelay(70);
        x = button->x + 20;
        PreciseDelay(100);
    }
    desktop.MoveTo(kActivatedRestX, kActivatedRestY);
}

}  // namespace orlo
