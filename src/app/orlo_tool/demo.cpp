// orlo-tool demo: the login command without the console, against stand-in clients.

#include "orlo/app/headless_login.h"
#include "orlo/platform/xvfb_server.h"
#include "tool_command.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace orlo::tool {
namespace {

int Usage(const char* problem) {
    std::fprintf(stderr, "orlo-tool demo: %s\nusage: orlo-tool demo --rows N [--accounts FILE] [--game PATH] "
                         "[--timeout SECONDS] [--screenshot FILE] [--keep]\n", problem);
    return 2;
}

bool ParseCount(const std::string& text, int lo, int hi, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < lo || value > hi) return false;
    out = static_cast<int>(value);
    return true;
}

int RunDemo(const std::vector<std::string>& args) {
    HeadlessLoginOptions options;
    options.screenshot = "orlo-demo.png";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--keep") {
            options.keepClients = true;
        } else if (!hasValue) {
            return Usage(("missing value after " + arg).c_str());
        } else if (arg == "--rows") {
            if (!ParseCount(args[++i], 1, 200, options.rows)) return Usage("--rows takes a number from 1 to 200");
        } else if (arg == "--accounts") {
            options.accounts = args[++i];
        } else if (arg == "--game") {
            options.game = args[++i];
        } else if (arg == "--screenshot") {
            options.screenshot = args[++i];
        } else if (arg == "--timeout") {
            int seconds = 0;
            if (!ParseCount(args[++i], 1, 3600, seconds)) return Usage("--timeout takes seconds from 1 to 3600");
            options.timeout = std::chrono::seconds(seconds);
        } else {
            return Usage(("unknown option " + arg).c_str());
        }
    }

    // Without a display, a private virtual one: the launch stage expects a 1920×1080 desktop.
    std::unique_ptr<XvfbServer> xvfb;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::string error;
        xvfb = XvfbServer::Start(XvfbServer::Options{}, &error);
        if (!xvfb) {
            std::fprintf(stderr, "orlo-tool demo: no display and no private Xvfb: %s\n", error.c_str());
            return 1;
        }
        ::setenv("DISPLAY", xvfb->display().c_str(), 1);
        std::printf("no display: running on a private Xvfb at %s\n", xvfb->display().c_str());
    }

    options.print = [](std::string_view line) {
        std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
        std::fflush(stdout);
    };
    const HeadlessLoginResult result = RunHeadlessLogin(options);
    std::printf("\naccount table:\n");
    for (const auto& line : FormatTable(result.table)) std::printf("%s\n", line.c_str());
    if (!result.allLoggedIn) {
        std::fprintf(stderr, "orlo-tool demo: %s\n", result.error.c_str());
        return 1;
    }
    std::printf("every row reads 游戏已登录\n");
    return 0;
}

const RegisterToolCommand kDemo{{
    "demo",
    "--rows N [--accounts FILE] [--game PATH] [--timeout SECONDS] [--screenshot FILE] [--keep]",
    "log in N stand-in clients with the real login command, without the console (on a private Xvfb when "
    "there is no display); saves a desktop screenshot (default orlo-demo.png) and exits 0 only when every "
    "row reads 游戏已登录",
    RunDemo,
}};

}  // namespace
}  // namespace orlo::tool
