// orlo-tool demo: the login command without the console, against stand-in clients.

#include "display/demo_display.h"
#include "orlo/app/headless_login.h"
#include "run_control.h"
#include "tool_command.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

namespace orlo::tool {
namespace {

constexpr const char* kUsage =
    "--rows N [--accounts FILE] [--game PATH] [--timeout SECONDS] [--screenshot FILE] [--keep] "
    "[--show-passwords] [--poll SECONDS] [--wine] [--wine-command CMD] [--wine-prefix DIR]";

int Usage(const char* problem) {
    std::fprintf(stderr, "orlo-tool demo: %s\nusage: orlo-tool demo %s\n", problem, kUsage);
    return 2;
}

int RunDemo(const std::vector<std::string>& args) {
    HeadlessLoginOptions options;
    options.screenshot = "orlo-demo.png";
    bool showPasswords = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--keep") {
            options.keepClients = true;
        } else if (arg == "--show-passwords") {
            showPasswords = true;
        } else if (arg == "--wine") {
            options.windowsStandin = true;
        } else if (!hasValue) {
            return Usage(("missing value after " + arg).c_str());
        } else if (arg == "--rows") {
            if (!ParseCount(args[++i], 1, 200, options.rows)) return Usage("--rows takes a number from 1 to 200");
        } else if (arg == "--accounts") {
            options.accounts = args[++i];
        } else if (arg == "--game") {
            options.game = args[++i];
        } else if (arg == "--wine-command") {
            options.wine.command = args[++i];
        } else if (arg == "--wine-prefix") {
            options.wine.prefix = args[++i];
        } else if (arg == "--screenshot") {
            options.screenshot = args[++i];
        } else if (arg == "--poll") {
            int seconds = 0;
            if (!ParseCount(args[++i], 1, 3600, seconds)) return Usage("--poll takes seconds from 1 to 3600");
            options.poll = std::chrono::seconds(seconds);
        } else if (arg == "--timeout") {
            int seconds = 0;
            if (!ParseCount(args[++i], 1, 3600, seconds)) return Usage("--timeout takes seconds from 1 to 3600");
            options.timeout = std::chrono::seconds(seconds);
        } else {
            return Usage(("unknown option " + arg).c_str());
        }
    }
    std::atomic<bool>& interrupted = CatchInterrupts();
    options.interrupted = &interrupted;

    // The display the clients show on (without one on Linux, a private Xvfb). It ends with
    // this function, on every way out.
    std::string displayError;
    const std::unique_ptr<DemoDisplay> shown = OpenDemoDisplay(displayError);
    if (!shown) {
        std::fprintf(stderr, "orlo-tool demo: %s\n", displayError.c_str());
        return interrupted ? InterruptedStatus() : 1;
    }
    if (!shown->note().empty()) {
        std::printf("%s\n", shown->note().c_str());
        std::fflush(stdout);
    }
    if (interrupted) return InterruptedStatus();

    options.print = [](std::string_view line) {
        std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
        std::fflush(stdout);
    };
    HeadlessLoginResult result;
    try {
        result = RunHeadlessLogin(options);
    } catch (const std::exception& e) {
        // Caught here so that everything the run started is ended on the way out.
        std::fprintf(stderr, "orlo-tool demo: %s\n", e.what());
        return 1;
    }
    std::printf("\naccount table:\n");
    for (const auto& line : FormatTable(result.table, showPasswords)) std::printf("%s\n", line.c_str());
    if (result.interrupted) {
        std::fprintf(stderr, "orlo-tool demo: interrupted; the clients it launched are ended\n");
        return InterruptedStatus();
    }
    if (!result.allLoggedIn) {
        std::fprintf(stderr, "orlo-tool demo: %s\n", result.error.c_str());
        return 1;
    }
    std::printf("every row reads 游戏已登录\n");
    return 0;
}

// The help text names these figures.
static_assert(DefaultLoginTimeout(10) == std::chrono::seconds(240) &&
              DefaultLoginTimeout(50) == std::chrono::seconds(480) &&
              DefaultLoginTimeout(200) == std::chrono::seconds(1380));

const RegisterToolCommand kDemo{{
    "demo",
    kUsage,
    "log in N stand-in clients with the real login command, without the console (on a private Xvfb when "
    "there is no display); saves a desktop screenshot (default orlo-demo.png) and exits 0 only when every "
    "row reads 游戏已登录. The table shows passwords as ****** unless --show-passwords. --poll then runs a "
    "polling loop on every row for SECONDS and prints Orlo's CPU, searches per second and memory. "
    "SIGINT/SIGTERM end the clients, the Xvfb and the temporary folder it started. --timeout defaults to "
    "180 s (the start, the last logins and one client launched twice before its row is given up) + 6 s per "
    "row of the account table (twice the measured launch time of one client, about 3.1 s, per row): 240 s "
    "for "
    "10 rows, 480 s for 50, 1380 s for 200. --wine logs in the Win32 stand-in "
    "(win32/zhengtu.dat) under Wine instead; a Windows program given with --game runs under Wine too. "
    "--wine-command names the Wine program (default: wine from PATH), --wine-prefix the prefix (default: "
    "$WINEPREFIX, else ~/.wine)",
    RunDemo,
}};

}  // namespace
}  // namespace orlo::tool
