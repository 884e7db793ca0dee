#include "orlo/base/system.h"

// The Windows side: code page 936 through the system's own tables, UTF-16 for the
// environment and the executable's path, GetProcessTimes, the process's working set, and a
// console control handler for Ctrl-C, Ctrl-Break and closing the console.

#include <csignal>
#include <cstdlib>

#include <windows.h>

#include <psapi.h>  // after windows.h, which it needs

namespace orlo {
namespace {

constexpr UINT kGbkCodePage = 936;

// Multi-byte text of `codePage` as UTF-16; nullopt when a byte sequence is invalid.
std::optional<std::wstring> Widen(UINT codePage, std::string_view text) {
    if (text.empty()) return std::wstring();
    const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(),
                                      static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        wide.data(), n);
    return wide;
}

// UTF-16 as multi-byte text of `codePage`; nullopt when a character has no place in it (the
// system would otherwise put its default character, "?", in its place).
std::optional<std::string> Narrow(UINT codePage, const std::wstring& wide) {
    if (wide.empty()) return std::string();
    BOOL usedDefault = FALSE;
    BOOL* check = codePage == CP_UTF8 ? nullptr : &usedDefault;  // UTF-8 takes no default character
    const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    const int n = WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, check);
    if (n <= 0 || usedDefault) return std::nullopt;
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr,
                        nullptr);
    return text;
}

std::wstring WideOrEmpty(std::string_view utf8) { return Widen(CP_UTF8, utf8).value_or(std::wstring()); }

std::atomic<bool>* gFlag = nullptr;
std::atomic<int> gSignal{0};

BOOL WINAPI OnConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            gSignal = SIGINT;
            break;
        case CTRL_BREAK_EVENT:
            gSignal = SIGBREAK;
            break;
        default:  // the console closes, the user logs off, the system shuts down
            gSignal = SIGTERM;
            break;
    }
    if (gFlag) gFlag->store(true);
    return TRUE;
}

double Seconds(const FILETIME& t) {
    const auto ticks = (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    return static_cast<double>(ticks) / 1e7;  // 100 ns ticks
}

}  // namespace

std::tm LocalTimeOf(std::time_t time) {
    std::tm local{};
    localtime_s(&local, &time);
    return local;
}

std::optional<std::string> ConvertGbkToUtf8(std::string_view gbk) {
    const auto wide = Widen(kGbkCodePage, gbk);
    return wide ? Narrow(CP_UTF8, *wide) : std::nullopt;
}

std::optional<std::string> ConvertUtf8ToGbk(std::string_view utf8) {
    const auto wide = Widen(CP_UTF8, utf8);
    return wide ? Narrow(kGbkCodePage, *wide) : std::nullopt;
}

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(GetCurrentProcessId()); }

// _wputenv_s changes the C runtime's copy (getenv) and the process's own (what children get).
void SetEnvironmentValue(std::string_view name, std::string_view value) {
    _wputenv_s(WideOrEmpty(name).c_str(), WideOrEmpty(value).c_str());
}

void UnsetEnvironmentValue(std::string_view name) { _wputenv_s(WideOrEmpty(name).c_str(), L""); }

std::filesystem::path ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return std::filesystem::path(path);
        }
        path.resize(path.size() * 2);
    }
}

double ProcessCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    return Seconds(kernel) + Seconds(user);
}

ProcessMemory CurrentProcessMemory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return {};
    return {static_cast<double>(counters.WorkingSetSize) / 1048576.0,
            static_cast<double>(counters.PeakWorkingSetSize) / 1048576.0};
}

void LimitAllocatorArenas() {}

void CatchInterruptSignals(std::atomic<bool>& flag) {
    gFlag = &flag;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

int InterruptSignal() { return gSignal.load(); }

}  // namespace orlo
