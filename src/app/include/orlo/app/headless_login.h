#pragma once
// The login command without the console: imports an account file, launches and logs in one
// game client per row on the current display, and reports the account table as it changes.
// `orlo-tool demo` and the end-to-end tests run it.

#include "orlo/core/account_table.h"
#include "orlo/platform/wine.h"

#include <atomic>
#include <chrono>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlo {

class Runtime;

struct HeadlessLoginOptions {
    int rows = 3;                     // accounts to generate when no file is given
    std::filesystem::path accounts;   // empty: a generated file of `rows` accounts
    std::filesystem::path game;       // empty: the stand-in client beside this program
    // A Windows game path runs through Wine with these settings. `windowsStandin`: the
    // default game is the Win32 stand-in (win32/zhengtu.dat beside this program).
    WineSettings wine = DefaultWineSettings();
    bool windowsStandin = false;
    // Unset: DefaultLoginTimeout of the table's row count.
    std::optional<std::chrono::seconds> timeout;
    std::filesystem::path screenshot;  // empty: none; else a PNG of the desktop at the end
    bool keepClients = false;          // leave the clients it launched running (not when interrupted)
    // Once every row is in the game: one polling loop per row for this long (the row searches
    // for confirmations to dismiss and searches again at once), then the figures of the
    // polling (CPU, searches per second) as progress lines. 0: none.
    std::chrono::seconds poll{0};
    std::function<void(std::string_view line)> print;  // progress lines; unset: none
    // Set from outside (a signal handler) to end the run early; it ends what it started.
    const std::atomic<bool>* interrupted = nullptr;
    // Called once the login is over with at least one row reading 游戏已登录 (every row in
    // the game, or the others given up by the login), while the runtime and its bound rows
    // still live (a task run on the logged-in rows, LoggedInRows of the table); the run ends
    // after it returns.
    std::function<void(Runtime& rt)> whileLoggedIn;
};

// How long a headless login of `rows` rows may take by default: a base for the start and the
// last logins (60 s) and for one client that never reaches its account screen, launched twice
// before its row is given up (twice kLaunchTimeLimitMs), plus twice the measured launch time
// per client (about 3.1 s each, one after another) for each row.
inline constexpr std::chrono::seconds kLoginTimeoutBase{180};  // 60 s + 2 × 60 s
inline constexpr std::chrono::seconds kLoginTimeoutPerRow{6};
inline constexpr std::chrono::seconds DefaultLoginTimeout(int rows) {
    return kLoginTimeoutBase + kLoginTimeoutPerRow * std::max(rows, 0);
}

struct HeadlessLoginResult {
    bool allLoggedIn = false;
    bool displayLost = false;  // the X display went away during the run
    bool interrupted = false;  // the run was ended through `interrupted`
    std::vector<TableRow> table;
    std::string error;  // why it could not run, if it could not
};

// The rows (numbered from 1) that read 游戏已登录.
std::vector<int> LoggedInRows(const std::vector<TableRow>& table);

// Runs the login on the current display. Whatever way it ends (success, time-out, a lost
// display, an interruption, an error), it ends the clients it launched (unless asked to keep
// them) and removes the folder of the generated account file. It counts and ends only
// clients on its own display.
HeadlessLoginResult RunHeadlessLogin(const HeadlessLoginOptions& options);

// The table as text lines: the five cells of each row joined by tabs. Passwords are shown
// as kHiddenPassword unless `showPasswords`.
inline constexpr std::string_view kHiddenPassword = "******";
std::vector<std::string> FormatTable(const std::vector<TableRow>& table, bool showPasswords = false);

// Writes an RGB picture as PNG; false with `error` when it cannot.
bool SaveDesktopPng(const std::filesystem::path& file, std::string& error);

}  // namespace orlo
