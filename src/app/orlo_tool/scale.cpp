// orlo-tool scale: a scale run. Logs N stand-in clients in with the real login command (as
// `orlo-tool demo` does), then runs a polling task on every row for a while and reports what
// it cost: login time, Orlo's processor share and peak memory, searches per second per row,
// how fast a row clicks a popup that its stand-in shows, and, with the console's main window
// live over the same runtime, how late its GUI thread's event loop handles what reaches it
// meanwhile (and how late an idle thread of Orlo wakes up).

#include "orlo/app/headless_login.h"
#include "orlo/automation/find_result.h"
#include "orlo/base/file_write.h"
#include "orlo/base/system.h"
#include "orlo/core/row.h"
#include "orlo/core/runtime.h"
#include "orlo/platform/xvfb_server.h"
#include "run_control.h"
#include "scale_console.h"
#include "tool_command.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace orlo::tool {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kUsage = "--rows N [--seconds S] [--pulse MS] [--game PATH]";

// The polling task: what ClosePopups does, without pauses, for as long as the run lasts: look
// for the popup's close button over the whole window ("search again at once") and click it
// 2 px right of its corner when it shows. Each click writes the row's status (the count of
// popups it closed), so that the console's table changes as the rows work.
constexpr int kRegionX1 = 3, kRegionY1 = -10, kRegionX2 = 1272, kRegionY2 = 795;
constexpr std::string_view kCloseButton = "叉号.bmp";

int Usage(const char* problem) {
    std::fprintf(stderr, "orlo-tool scale: %s\nusage: orlo-tool scale %s\n", problem, kUsage);
    return 2;
}

std::int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// Processor time a process has used (user + system), from /proc/PID/stat; 0 when it is gone.
double CpuSecondsOf(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {  // fields 14 and 15: utime, stime
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double ProcessesCpuSeconds(const std::vector<int>& pids) {
    double sum = 0;
    for (const int pid : pids) sum += CpuSecondsOf(pid);
    return sum;
}

// Nearest-rank percentile of `values` (sorted here); -1 when empty.
double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    std::size_t rank = static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size()) + 0.999999);
    rank = std::clamp<std::size_t>(rank, 1, values.size());
    return values[rank - 1];
}

std::string Field(const std::string& line, const std::string& name) {
    const std::string key = "\t" + name + "=";
    const auto at = line.find(key);
    if (at == std::string::npos) return {};
    const auto start = at + key.size();
    return line.substr(start, line.find('\t', start) - start);
}

// The popups the stand-ins showed during [from, to) and how long each stayed until a click.
struct Reactions {
    int shown = 0;
    std::vector<double> latencyMs;
};

Reactions ReadReactions(const std::filesystem::path& log, std::int64_t fromUs, std::int64_t toUs) {
    Reactions r;
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("pulse\t", 0) != 0) continue;
        if (const auto shown = Field(line, "shown_us"); !shown.empty()) {
            const std::int64_t t = std::stoll(shown);
            if (t >= fromUs && t < toUs) ++r.shown;
        } else if (const auto latency = Field(line, "latency_us"); !latency.empty()) {
            const std::int64_t closed = std::stoll(Field(line, "closed_us"));
            const std::int64_t us = std::stoll(latency);
            if (closed - us >= fromUs && closed - us < toUs) r.latencyMs.push_back(static_cast<double>(us) / 1000.0);
        }
    }
    return r;
}

// How late a thread of Orlo that sleeps 10 ms at a time wakes up: what the GUI thread's event
// loop waits, at the least, before it handles an event.
class WakeProbe {
public:
    WakeProbe()
        : thread_([this](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  const auto due = Clock::now() + std::chrono::milliseconds(10);
                  std::this_thread::sleep_until(due);
                  const double late =
                      std::chrono::duration<double, std::milli>(Clock::now() - due).count();
                  std::lock_guard lock(mutex_);
                  late_.push_back(late);
              }
          }) {}
    std::vector<double> lateness() {
        thread_.request_stop();
        thread_.join();
        std::lock_guard lock(mutex_);
        return late_;
    }

private:
    std::mutex mutex_;
    std::vector<double> late_;
    std::jthread thread_;
};

struct Figures {
    int rows = 0;
    std::vector<int> polled;  // the rows that logged in; the others failed
    std::string failed;       // the failed rows and what they read, empty when none
    double loginSeconds = 0;
    double loginCpuPercent = 0;
    double launchSecondsPerClient = 0;  // one client after another, at its account/password screen
    double launchCpuMsFirstHalf = 0, launchCpuMsSecondHalf = 0;
    double pollSeconds = 0;
    double pollCpuPercent = 0;
    double xServerCpuPercent = 0;  // the private Xvfb while the rows poll
    double clientsCpuPercent = 0;  // all stand-in clients together, meanwhile
    double peakRssMb = 0;
    double peakRssLoginMb = 0;  // once every row is logged in, before the console is made
    double searchesPerSecondPerRow = 0;
    Reactions reactions;
    std::vector<double> wakeLateMs;
    GuiLatency gui;
};

struct ScaleOptions {
    int rows = 0, seconds = 30, pulseMs = 1000;
    std::filesystem::path game;
};

// Reads the command line into `o`; what is wrong with it, or empty.
std::string ParseOptions(const std::vector<std::string>& args, ScaleOptions& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (i + 1 >= args.size()) return "missing value after " + arg;
        if (arg == "--rows") {
            if (!ParseCount(args[++i], 1, 200, o.rows)) return "--rows takes a number from 1 to 200";
        } else if (arg == "--seconds") {
            if (!ParseCount(args[++i], 1, 3600, o.seconds)) return "--seconds takes 1 to 3600";
        } else if (arg == "--pulse") {
            if (!ParseCount(args[++i], 100, 60000, o.pulseMs)) return "--pulse takes 100 to 60000 ms";
        } else if (arg == "--game") {
            o.game = args[++i];
        } else {
            return "unknown option " + arg;
        }
    }
    if (o.rows == 0) return "--rows is needed";
    return {};
}

// Always a private display: the figures must not depend on what else a desktop shows, and the
// run must touch nothing but its own clients. Null (the problem printed) when there is none.
std::unique_ptr<XvfbServer> StartPrivateDisplay() {
    std::string error;
    auto xvfb = XvfbServer::Start(XvfbServer::Options{}, &error);
    if (!xvfb) {
        std::fprintf(stderr, "orlo-tool scale: no private Xvfb: %s\n", error.c_str());
        return nullptr;
    }
    ::setenv("DISPLAY", xvfb->display().c_str(), 1);
    // The console's window draws offscreen; should a platform be chosen in QT_QPA_PLATFORM,
    // the private Xvfb is still the only display it can reach.
    ::unsetenv("WAYLAND_DISPLAY");
    return xvfb;
}

// The run's temporary folder (the stand-ins' log, the console's settings), removed with it.
class RunFolder {
public:
    // A new private folder orlo-scale-XXXXXX in the temp folder (a name nobody can plant in
    // advance); ok() false (the problem printed) when it cannot be made.
    RunFolder() {
        std::string error;
        path_ = MakePrivateTempFolder("orlo-scale-", &error);
        if (path_.empty()) std::fprintf(stderr, "orlo-tool scale: %s\n", error.c_str());
        ok_ = !path_.empty();
    }
    ~RunFolder() {
        if (!ok_) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    bool ok() const { return ok_; }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path standinLog() const { return path_ / "standin.log"; }

private:
    std::filesystem::path path_;
    bool ok_ = false;
};

// The launch pace: when each client reached its account/password screen, and Orlo's processor
// time then. Written from the login's threads.
class LaunchPace {
public:
    void clientAtLoginScreen() {
        std::lock_guard lock(mutex_);
        atLoginScreen_.push_back(Clock::now());
        cpuAtLoginScreen_.push_back(ProcessCpuSeconds());
    }
    // From the first client at its account/password screen to the last.
    void fill(Figures& f) {
        std::lock_guard lock(mutex_);
        const std::size_t n = atLoginScreen_.size();
        if (n >= 2)
            f.launchSecondsPerClient =
                std::chrono::duration<double>(atLoginScreen_.back() - atLoginScreen_.front()).count() /
                static_cast<double>(n - 1);
        // Processor time per launch in the first and in the second half of the launches:
        // equal when a launch costs the same however many clients run already.
        if (n >= 3) {
            const std::size_t mid = n / 2;
            f.launchCpuMsFirstHalf =
                1000.0 * (cpuAtLoginScreen_[mid] - cpuAtLoginScreen_[0]) / static_cast<double>(mid);
            f.launchCpuMsSecondHalf = 1000.0 * (cpuAtLoginScreen_[n - 1] - cpuAtLoginScreen_[mid]) /
                                      static_cast<double>(n - 1 - mid);
        }
    }

private:
    std::mutex mutex_;
    std::vector<Clock::time_point> atLoginScreen_;
    std::vector<double> cpuAtLoginScreen_;
};

// Starts the polling task on each of `rows`; each counts its searches in searches[row].
void StartPolling(Runtime& rt, const std::vector<int>& rows,
                  std::deque<std::atomic<std::int64_t>>& searches) {
    for (const int row : rows) {
        rt.threads().start(row, [&rt, &searches](int r) {
            AutomationObject& automation = rt.pool.forRow(r);
            const Row self(rt, r);
            int closed = 0;
            for (;;) {  // ends at the stop: every call is a cancellation point
                const auto hit = ParseFindResult(automation.FindPicE(
                    kRegionX1, kRegionY1, kRegionX2, kRegionY2, kCloseButton, "000000", 0.9, 0));
                searches[static_cast<std::size_t>(r)].fetch_add(1, std::memory_order_relaxed);
                if (hit) {
                    automation.MoveTo(hit->x + 2, hit->y);
                    automation.LeftClick();
                    self.setStatus("已关闭弹窗 " + std::to_string(++closed));
                }
            }
        });
    }
}

// The rows poll for `seconds` (less when interrupted) with the console live over the runtime,
// then stop; what it cost goes into `f`.
void PollWithTheConsole(Runtime& rt, const ScaleOptions& o, const XvfbServer& xvfb, const RunFolder& folder,
                        const std::atomic<bool>& interrupted, Figures& f) {
    // The console over the same runtime, made before the rows poll: its table shows their
    // status texts as they change.
    ScaleConsole console(rt, folder.path());

    std::deque<std::atomic<std::int64_t>> searches(static_cast<std::size_t>(o.rows) + 1);
    std::vector<int> clientPids;
    for (const std::uint32_t pid : rt.gameProcessIds.snapshot()) clientPids.push_back(static_cast<int>(pid));
    const double xBefore = CpuSecondsOf(xvfb.pid());
    const double clientsBefore = ProcessesCpuSeconds(clientPids);
    const double cpuBefore = ProcessCpuSeconds();
    const auto pollStart = Clock::now();
    const std::int64_t pollStartUs = NowUs();
    WakeProbe probe;
    StartPolling(rt, f.polled, searches);
    const auto pollEnd = pollStart + std::chrono::seconds(o.seconds);
    f.gui = console.runUntil([&] { return Clock::now() >= pollEnd || interrupted; });
    const std::int64_t pollEndUs = NowUs();
    f.wakeLateMs = probe.lateness();
    f.pollSeconds = std::chrono::duration<double>(Clock::now() - pollStart).count();
    f.xServerCpuPercent = 100.0 * (CpuSecondsOf(xvfb.pid()) - xBefore) / f.pollSeconds;
    f.clientsCpuPercent = 100.0 * (ProcessesCpuSeconds(clientPids) - clientsBefore) / f.pollSeconds;
    rt.threads().stopAll();
    rt.threads().waitAll(std::chrono::seconds(10));
    f.pollCpuPercent = 100.0 * (ProcessCpuSeconds() - cpuBefore) / f.pollSeconds;
    std::int64_t total = 0;
    for (const auto& count : searches) total += count.load();
    f.searchesPerSecondPerRow =
        static_cast<double>(total) / f.pollSeconds / static_cast<double>(f.polled.size());
    // A popup shown in the last second may not have been answered before the stop.
    f.reactions = ReadReactions(folder.standinLog(), pollStartUs, pollEndUs - 1000000);
}

// The rows not in the game, by number and status (never a password): "row 7 reads …, …".
std::string FailedRows(const std::vector<TableRow>& table) {
    const std::vector<int> in = LoggedInRows(table);
    std::string text;
    for (int row = 1; row <= static_cast<int>(table.size()); ++row) {
        if (std::find(in.begin(), in.end(), row) != in.end()) continue;
        const std::string& status =
            table[static_cast<std::size_t>(row - 1)].cells[AccountTable::kStatusColumn];
        text += (text.empty() ? "" : ", ") + std::string("row ") + std::to_string(row) + " reads " +
                (status.empty() ? std::string("nothing") : status);
    }
    return text;
}

// The scale goals (docs/performance.md), for 200 rows.
constexpr double kReactionP99LimitMs = 100, kPollCpuLimitPercent = 100, kPeakRssLimitMb = 400;

void PrintFigures(const Figures& f) {
    const int rows = f.rows;
    const double p50 = Percentile(f.reactions.latencyMs, 50), p99 = Percentile(f.reactions.latencyMs, 99);
    const double wake99 = Percentile(f.wakeLateMs, 99);
    const double gui50 = Percentile(f.gui.postedMs, 50), gui99 = Percentile(f.gui.postedMs, 99),
                 guiMax = Percentile(f.gui.postedMs, 100), timer99 = Percentile(f.gui.timerLateMs, 99);
    const int failed = rows - static_cast<int>(f.polled.size());
    std::printf("rows: %zu of %d logged in, %d failed%s%s\n", f.polled.size(), rows, failed,
                f.failed.empty() ? "" : ": ", f.failed.c_str());
    if (failed > 0)
        std::printf("the polling figures below are those of the %zu rows that logged in\n", f.polled.size());
    std::printf("login: %.1f s in all, %.2f s per row (launch: %.2f s per client), Orlo's CPU %.0f %%\n",
                f.loginSeconds, f.loginSeconds / rows, f.launchSecondsPerClient, f.loginCpuPercent);
    std::printf("launch CPU per client: %.1f ms over the first half of the launches, %.1f ms over the second\n",
                f.launchCpuMsFirstHalf, f.launchCpuMsSecondHalf);
    std::printf("polling: %.1f s, Orlo's CPU %.0f %% (100 %% = one core), %.1f searches per second per row\n",
                f.pollSeconds, f.pollCpuPercent, f.searchesPerSecondPerRow);
    std::printf("meanwhile: the X server's CPU %.0f %%, all stand-in clients' %.0f %%\n", f.xServerCpuPercent,
                f.clientsCpuPercent);
    std::printf("reaction: %zu of %d popups clicked, p50 %.1f ms, p99 %.1f ms\n", f.reactions.latencyMs.size(),
                f.reactions.shown, p50, p99);
    std::printf("GUI event-loop latency (the console's window live, a post every 10 ms from another thread "
                "to its handling): p50 %.1f ms, p99 %.1f ms, max %.1f ms over %zu posts\n",
                gui50, gui99, guiMax, f.gui.postedMs.size());
    std::printf("the GUI thread's 10 ms precise timer fires late by p99 %.1f ms; the account table refreshed %d "
                "times, its view painted %d times\n",
                timer99, f.gui.tableRefreshes, f.gui.tablePaints);
    std::printf("an idle thread of Orlo wakes late by p99 %.1f ms (sleeps of 10 ms)\n", wake99);
    std::printf("peak RSS: %.0f MB (%.0f MB once logged in, before the console was made)\n", f.peakRssMb,
                f.peakRssLoginMb);
    // The goals of a 200-row run, beside the figures of this one.
    std::printf(
        "goals: reaction p99 %.1f ms (limit %.0f ms), Orlo's CPU while polling %.0f %% (limit %.0f %%), peak "
        "RSS "
        "%.0f MB (limit %.0f MB)%s\n",
        p99, kReactionP99LimitMs, f.pollCpuPercent, kPollCpuLimitPercent, f.peakRssMb, kPeakRssLimitMb,
        p99 > kReactionP99LimitMs || f.pollCpuPercent > kPollCpuLimitPercent || f.peakRssMb > kPeakRssLimitMb
            ? ": over"
            : "");
    // One line for scripts.
    std::printf(
        "SCALE rows=%d failed_rows=%d login_s=%.1f login_per_row_s=%.2f launch_per_client_s=%.2f "
        "launch_cpu_ms_first=%.1f launch_cpu_ms_second=%.1f login_cpu_pct=%.0f poll_s=%.1f poll_cpu_pct=%.0f "
        "xserver_cpu_pct=%.0f clients_cpu_pct=%.0f peak_rss_mb=%.0f peak_rss_login_mb=%.0f "
        "searches_per_s_per_row=%.1f popups=%d clicked=%zu react_p50_ms=%.1f "
        "react_p99_ms=%.1f wake_late_p99_ms=%.1f gui_late_p50_ms=%.1f gui_late_p99_ms=%.1f "
        "gui_late_max_ms=%.1f "
        "gui_timer_late_p99_ms=%.1f table_paints=%d\n",
        rows, failed, f.loginSeconds, f.loginSeconds / rows, f.launchSecondsPerClient, f.launchCpuMsFirstHalf,
        f.launchCpuMsSecondHalf, f.loginCpuPercent, f.pollSeconds, f.pollCpuPercent, f.xServerCpuPercent,
        f.clientsCpuPercent, f.peakRssMb, f.peakRssLoginMb, f.searchesPerSecondPerRow, f.reactions.shown,
        f.reactions.latencyMs.size(), p50, p99, wake99, gui50, gui99, guiMax, timer99, f.gui.tablePaints);
}

int RunScale(const std::vector<std::string>& args) {
    ScaleOptions o;
    if (const std::string problem = ParseOptions(args, o); !problem.empty()) return Usage(problem.c_str());
    std::atomic<bool>& interrupted = CatchInterrupts();
    const auto xvfb = StartPrivateDisplay();
    if (!xvfb) return 1;
    const RunFolder folder;
    if (!folder.ok()) return 1;
    // The stand-ins inherit these: where they log the popups and how often they show one.
    ::setenv("ORLO_STANDIN_LOG", folder.standinLog().c_str(), 1);
    ::setenv("ORLO_STANDIN_PULSE", std::to_string(o.pulseMs).c_str(), 1);

    std::printf(
        "scale run: %d rows on a private Xvfb at %s, then %d s of polling (a popup every %d ms "
        "per client)\n",
        o.rows, xvfb->display().c_str(), o.seconds, o.pulseMs);
    std::fflush(stdout);

    Figures f;
    f.rows = o.rows;
    HeadlessLoginOptions options;
    options.rows = o.rows;
    options.game = o.game;
    options.interrupted = &interrupted;
    LaunchPace pace;
    options.print = [&](std::string_view line) {
        if (line.rfind("message: ", 0) == 0)
            std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
        if (line.ends_with("\t账密界面")) pace.clientAtLoginScreen();
    };
    const auto start = Clock::now();
    const double cpuAtStart = ProcessCpuSeconds();
    options.whileLoggedIn = [&](Runtime& rt) {
        f.loginSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        f.loginCpuPercent = 100.0 * (ProcessCpuSeconds() - cpuAtStart) / f.loginSeconds;
        f.peakRssLoginMb = CurrentProcessMemory().peakMb;
        pace.fill(f);
        f.polled = LoggedInRows(rt.table.snapshot());
        std::printf("logged in: %zu of %d rows in %.1f s\n", f.polled.size(), o.rows, f.loginSeconds);
        std::fflush(stdout);
        PollWithTheConsole(rt, o, *xvfb, folder, interrupted, f);
    };
    HeadlessLoginResult result;
    try {
        result = RunHeadlessLogin(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orlo-tool scale: %s\n", e.what());
        return 1;
    }
    if (result.interrupted || interrupted) {
        std::fprintf(stderr, "orlo-tool scale: interrupted; the clients it launched are ended\n");
        return 130;
    }
    if (f.polled.empty()) {  // no row logged in: no figures to give
        std::fprintf(stderr, "orlo-tool scale: %s\n", result.error.c_str());
        return 1;
    }
    // Rows given up by the login: the figures are those of the others, and the run fails.
    if (!result.allLoggedIn) f.failed = FailedRows(result.table);
    f.peakRssMb = CurrentProcessMemory().peakMb;
    PrintFigures(f);
    if (!result.allLoggedIn) {
        std::fprintf(stderr, "orlo-tool scale: %s\n", result.error.c_str());
        return 1;
    }
    return 0;
}

const RegisterToolCommand kScale{{
    "scale",
    kUsage,
    "a scale run on a private Xvfb: log N stand-in clients in with the real login command, then poll for "
    "a popup on every row for S seconds (default 30; each stand-in shows one every MS ms, default 1000) and "
    "print the login time, Orlo's CPU share and peak RSS, searches per second per row, the reaction "
    "time p50/p99 and the latency of the console's GUI event loop (its main window live over the run, "
    "offscreen); ends the clients, the Xvfb and its temporary folder on every way out",
    RunScale,
}};

}  // namespace
}  // namespace orlo::tool
