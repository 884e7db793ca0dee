#pragma once
// The login command without the console: imports an account file, launches and logs in one
// game client per row on the current display, and reports the account table as it changes.
// `orlo-tool demo` and the end-to-end tests run it.

#include "orlo/core/account_table.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orlo {

struct HeadlessLoginOptions {
    int rows = 3;                     // accounts to generate when no file is given
    std::filesystem::path accounts;   // empty: a generated file of `rows` accounts
    std::filesystem::path game;       // empty: the stand-in client beside this program
    std::chrono::seconds timeout{180};
    std::filesystem::path screenshot;  // empty: none; else a PNG of the desktop at the end
    bool keepClients = false;          // leave the clients it launched running
    std::function<void(std::string_view line)> print;  // progress lines; unset: none
};

struct HeadlessLoginResult {
    bool allLoggedIn = false;
    std::vector<TableRow> table;
    std::string error;  // why it could not run, if it could not
};

HeadlessLoginResult RunHeadlessLogin(const HeadlessLoginOptions& options);

// The table as text lines: the five cells of each row joined by tabs.
std::vector<std::string> FormatTable(const std::vector<TableRow>& table);

// Writes an RGB picture as PNG; false with `error` when it cannot.
bool SaveDesktopPng(const std::filesystem::path& file, std::string& error);

}  // namespace orlo
