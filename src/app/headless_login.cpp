#include "orlo/app/headless_login.h"

#include "orlo/app/app_services.h"
#include "orlo/automation/search_journal.h"
#include "orlo/base/file_write.h"
#include "orlo/base/system.h"
#include "orlo/core/clock.h"
#include "orlo/core/lost_display.h"
#include "orlo/core/options.h"
#include "orlo/core/row.h"
#include "orlo/core/runtime.h"
#include "orlo/login/login.h"
#include "orlo/platform/process.h"
#include "orlo/recognition/clicks.h"

#include "orlo/vision/image_codec.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

namespace orlo {
namespace {

constexpr std::string_view kLoggedIn = "游戏已登录";
constexpr std::string_view kClientImage = "zhengtu.dat";
constexpr int kPasswordColumn = 2;

// The folder of a generated account file, removed with it on every way out.
class GeneratedAccounts {
public:
    ~GeneratedAccounts() {
        if (dir_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Writes `rows` accounts into a new private folder orlo-demo-XXXXXX in the temp folder;
    // the file, or empty with `error`.
    std::filesystem::path write(int rows, std::string& error) {
        const auto dir = MakePrivateTempFolder("orlo-demo-", &error);
        if (dir.empty()) return {};
        dir_ = dir;
        std::string accounts;
        for (int i = 1; i <= rows; ++i)
            accounts += "orlo" + std::to_string(i) + "=demo" + std::to_string(i) + "\r\n";
        const auto file = dir / "accounts.txt";
        if (!WriteNewFile(file, accounts, FileAccess::Private, &error)) return {};
        return file;
    }

private:
    std::filesystem::path dir_;
};

// Ends the clients this run launched when the run ends, however it ends.
class LaunchedClientsEnd {
public:
    explicit LaunchedClientsEnd(LaunchingClientSystem* clients) : clients_(clients) {}
    ~LaunchedClientsEnd() {
        if (!clients_ || keep_) return;
        for (const std::uint32_t pid : clients_->LaunchedClients()) clients_->KillProcess(pid);
    }
    void keep() { keep_ = true; }

private:
    LaunchingClientSystem* clients_;
    bool keep_ = false;
};

static_assert(kLoginTimeoutBase == std::chrono::seconds(60 + 2 * kLaunchTimeLimitMs / 1000),
              "the base leaves room for one client launched twice");

bool AllLoggedIn(const std::vector<TableRow>& table) {
    return !table.empty() && std::all_of(table.begin(), table.end(), [](const TableRow& row) {
        return row.cells[AccountTable::kStatusColumn] == kLoggedIn;
    });
}

// Resident and peak resident memory of this process, in MB.
std::pair<double, double> ResidentMb() {
    const ProcessMemory memory = CurrentProcessMemory();
    return {memory.residentMb, memory.peakMb};
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// One polling loop per row: the row dismisses confirmations and looks again at once, as the
// flows' waits do. Prints Orlo's CPU and the searches per second per row over the time.
template <typename Interrupted, typename Say>
void PollRows(Runtime& rt, int rows, std::chrono::seconds length, Interrupted interrupted, Say say) {
    const auto [rss, peak] = ResidentMb();
    say("logged in: RSS " + Fixed(rss, 1) + " MB (" + Fixed(rss / rows, 2) + " MB per row), peak " +
        Fixed(peak, 1) + " MB");
    auto searches = [&] {
        std::uint64_t n = 0;
        for (int r = 1; r <= rows; ++r)
            if (SearchJournal* j = rt.pool.forRow(r).searchJournal()) n += j->recordCount();
        return n;
    };
    const std::uint64_t searchesBefore = searches();
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::vector<WorkerRef> workers;
    for (int r = 1; r <= rows; ++r)
        workers.push_back(rt.startWorker(
            [](Runtime& runtime, int row) {
                const Row self(runtime, row);
                for (;;) DismissConfirmations(self);
            },
            r));
    const auto until = start + length;
    while (std::chrono::steady_clock::now() < until && !interrupted())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    const std::uint64_t made = searches() - searchesBefore;
    for (auto& w : workers)
        if (w) w->requestStop();
    WaitAllFinished(workers, std::chrono::seconds(10));
    const auto [rssAfter, peakAfter] = ResidentMb();
    say("polling: " + std::to_string(rows) + " rows for " + Fixed(seconds, 1) + " s: CPU " +
        Fixed(100.0 * cpu / seconds, 1) + " % of one core, " + Fixed(static_cast<double>(made) / seconds / rows, 1) +
        " searches per second per row; RSS " + Fixed(rssAfter, 1) + " MB, peak " + Fixed(peakAfter, 1) + " MB");
}

// A listener of the table's changes for as long as it lives.
class TableSubscription {
public:
    TableSubscription(AccountTable& table, AccountTable::Listener listener)
        : table_(table), id_(table.subscribe(std::move(listener))) {}
    ~TableSubscription() { table_.unsubscribe(id_); }
    TableSubscription(const TableSubscription&) = delete;
    TableSubscription& operator=(const TableSubscription&) = delete;

private:
    AccountTable& table_;
    int id_;
};

// A lost display ends every command at once: the rows say so, the operator is told once,
// whether the watch or the launch stage notices it first.
class LostDisplay {
public:
    // Starts watching the services' display.
    LostDisplay(Runtime& rt, AppServices& services, std::function<void(std::string_view)> tell)
        : rt_(rt),
          display_(services.display),
          tell_(std::move(tell)),
          watch_(services.watchDisplay ? services.watchDisplay([this] { handle(); }) : nullptr) {}

    void handle() {
        std::call_once(handled_, [&] {
            EndCommandsOnLostDisplay(rt_, display_, tell_);
            lost_ = true;
        });
    }
    bool happened() const { return lost_; }
    // At the end of the run: handles a display found gone that the watch has not reported, and
    // ends the watch, so that a lost display is handled in full before the table is read.
    void settle(ClientSystem& clients) {
        if (!lost_ && !clients.DisplayAvailable()) handle();
        watch_.reset();
    }

private:
    Runtime& rt_;
    const std::string display_;
    const std::function<void(std::string_view)> tell_;
    std::atomic<bool> lost_{false};
    std::once_flag handled_;
    std::shared_ptr<void> watch_;  // last: it goes first
};

// Waits until every row is in the game, the login has nothing left to wait for, `ended()`, or
// the time is up. Without a time limit of its own the run may take longer the more rows the
// table has (known once the account file is imported).
template <typename Ended>
void AwaitLogin(Runtime& rt, const WorkerHandle& command, std::optional<std::chrono::seconds> timeout,
                Ended ended) {
    const auto started = std::chrono::steady_clock::now();
    auto deadline = [&] { return started + (timeout ? *timeout : DefaultLoginTimeout(rt.table.rowCount())); };
    while (std::chrono::steady_clock::now() < deadline()) {
        if (ended()) break;
        if (AllLoggedIn(rt.table.snapshot())) break;
        if (command.finished() && rt.threads().runningCount() == 0) break;  // nothing left to wait for
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Why a run that ended did not bring every row into the game; empty when it did.
std::string WhyNotAllIn(const HeadlessLoginResult& result, const std::string& display, bool commandFinished) {
    if (result.displayLost) return "the X display " + display + " was lost; the login ended";
    if (result.interrupted) return "interrupted";
    if (result.allLoggedIn) return {};
    std::string why = commandFinished ? "the login ended before every row was in the game"
                                      : "timed out waiting for every row to reach " + std::string(kLoggedIn);
    // The rows that did not make it, by number and status (never a password).
    std::string rows;
    for (std::size_t i = 0; i < result.table.size(); ++i) {
        const std::string& status = result.table[i].cells[AccountTable::kStatusColumn];
        if (status == kLoggedIn) continue;
        rows += (rows.empty() ? "" : ", ") + std::string("row ") + std::to_string(i + 1) + " reads " +
                (status.empty() ? std::string("nothing") : status);
    }
    return rows.empty() ? why : why + ": " + rows;
}

// The login command on `rt`, its rows' statuses printed as they change, until it is done;
// then, with every row in the game, the polling and the caller's task. How it went goes into
// `result`; false when the login could not start.
template <typename Say, typename Interrupted>
bool LogIn(Runtime& rt, AppServices& services, const HeadlessLoginOptions& options, const Say& say,
           const Interrupted& interrupted, HeadlessLoginResult& result) {
    const std::string display = services.display;
    const TableSubscription statusLines(rt.table, [&](const TableChange& change) {
        if (change.kind != TableChange::Kind::Cell || change.column != AccountTable::kStatusColumn) return;
        say("row " + std::to_string(change.row) + "\t" + change.text);
    });
    auto tell = [&](std::string_view text) { say(std::string("message: ") + std::string(text)); };
    LostDisplay lost(rt, services, tell);

    LoginServices login;
    login.clients = services.clients.get();
    login.tell = tell;
    auto command = StartLoginCommand(rt, login);
    if (!command) {
        result.error = "the login could not start";
        return false;
    }
    AwaitLogin(rt, *command, options.timeout, [&] { return interrupted() || lost.happened(); });
    if (options.poll.count() > 0 && AllLoggedIn(rt.table.snapshot()) && !interrupted() && !lost.happened())
        PollRows(rt, static_cast<int>(rt.table.snapshot().size()), options.poll, interrupted, say);
    lost.settle(*services.clients);
    result.displayLost = lost.happened();
    result.interrupted = !result.displayLost && interrupted();
    result.table = rt.table.snapshot();
    result.allLoggedIn = !result.displayLost && !result.interrupted && AllLoggedIn(result.table);
    // The login is over when every row is in the game or nothing is left running that could
    // still bring one in (a row given up says why in its status).
    const bool over = result.allLoggedIn || (!result.displayLost && !result.interrupted &&
                                             command->finished() && rt.threads().runningCount() == 0);
    if (over && !LoggedInRows(result.table).empty() && options.whileLoggedIn) options.whileLoggedIn(rt);
    result.error = WhyNotAllIn(result, display, command->finished());
    return true;
}

// The desktop as a PNG at the end of the run, when asked for.
template <typename Say>
void SaveScreenshot(const std::filesystem::path& file, const Say& say) {
    if (file.empty()) return;
    std::string error;
    if (SaveDesktopPng(file, error))
        say("screenshot: " + file.string());
    else
        say("screenshot failed: " + error);
}

}  // namespace

std::vector<int> LoggedInRows(const std::vector<TableRow>& table) {
    std::vector<int> rows;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].cells[AccountTable::kStatusColumn] == kLoggedIn) rows.push_back(static_cast<int>(i) + 1);
    return rows;
}

std::vector<std::string> FormatTable(const std::vector<TableRow>& table, bool showPasswords) {
    std::vector<std::string> lines;
    for (const auto& row : table) {
        std::string line;
        for (int c = 0; c < AccountTable::kColumnCount; ++c) {
            if (c > 0) line += '\t';
            line += c == kPasswordColumn && !showPasswords ? std::string(kHiddenPassword) : row.cells[c];
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

bool SaveDesktopPng(const std::filesystem::path& file, std::string& error) {
    std::string problem;
    auto services = AppServices::Open({}, problem);
    if (!services.windows) {
        error = problem;
        return false;
    }
    auto desktop = services.windows->desktop();
    Image frame;
    if (!desktop || !desktop->capture(frame)) {
        error = "cannot capture the desktop";
        return false;
    }
    return SavePng(file.string(), frame, error);
}

HeadlessLoginResult RunHeadlessLogin(const HeadlessLoginOptions& options) {
    HeadlessLoginResult result;
    std::mutex printing;
    auto say = [&](std::string_view line) {
        std::lock_guard lock(printing);
        if (options.print) options.print(line);
    };
    auto interrupted = [&] { return options.interrupted && options.interrupted->load(); };

    std::string problem;
    AppServices services = AppServices::Open({}, problem);
    if (!services.windows) {
        result.error = problem;
        return result;
    }

    const std::string programDir = ProgramDirectory();
    const auto standin = options.windowsStandin ? std::filesystem::path(programDir) / "win32" / kClientImage
                                                : std::filesystem::path(programDir) / kClientImage;
    const auto game = options.game.empty() ? standin : options.game;
    services.clients->setWine(options.wine);
    GeneratedAccounts generated;
    auto accounts = options.accounts;
    if (accounts.empty()) accounts = generated.write(options.rows, result.error);
    if (!result.error.empty()) return result;

    LaunchedClientsEnd endClients(services.clients.get());
    SystemClock clock;
    MapOptions controls;
    controls.setText(kAccountFileBox, accounts.string());
    controls.setText(kGamePathBox, game.string());
    {
        Runtime rt(clock, controls, services.checked);
        rt.programDirectory = DataDirectory();
        PrepareRuntime(rt, services);
        if (!LogIn(rt, services, options, say, interrupted, result)) return result;
    }  // the runtime asks its threads to stop and waits for them

    if (!result.displayLost && !result.interrupted) SaveScreenshot(options.screenshot, say);
    if (options.keepClients && !result.interrupted) endClients.keep();
    return result;
}

}  // namespace orlo
