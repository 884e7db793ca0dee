#pragma once
// What the layers above ask of the operating system itself, one source per platform
// (system_posix.cpp, system_win32.cpp): local time, the code page of Chinese files, this
// process's id, environment, executable, CPU time and memory, and the interrupt signals.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orlo {

// The local time of `time` (thread-safe).
std::tm LocalTimeOf(std::time_t time);

// Chinese text in code page 936 (GBK) and UTF-8, both ways; nullopt when the input is not
// valid in its encoding or a character has no place in the other.
std::optional<std::string> ConvertGbkToUtf8(std::string_view gbk);
std::optional<std::string> ConvertUtf8ToGbk(std::string_view utf8);

// This process's id.
std::uint32_t CurrentProcessId();

// Sets (replacing) or removes a variable of this process's environment, UTF-8 on every
// platform; the programs this process starts inherit it.
void SetEnvironmentValue(std::string_view name, std::string_view value);
void UnsetEnvironmentValue(std::string_view name);

// The running executable's path; empty when the system does not say.
std::filesystem::path ExecutablePath();

// CPU time this process has used, user and system, in seconds.
double ProcessCpuSeconds();

// Memory this process holds now and at most so far, in MB.
struct ProcessMemory {
    double residentMb = 0;
    double peakMb = 0;
};
ProcessMemory CurrentProcessMemory();

// Caps the C library's allocator at a few arenas, where it keeps one arena per allocating
// thread up to eight per reported core (glibc). With a thread per row, what the rows' searches
// free stays spread over that many arenas, each keeping what it once held: at 50 rows the peak
// RSS was 354 MB against 242 MB with two arenas. Called first thing in main, before any
// thread; an operator's MALLOC_ARENA_MAX or GLIBC_TUNABLES wins. Does nothing elsewhere.
void LimitAllocatorArenas();

// The signals that ask a run to end (SIGINT, SIGTERM and SIGHUP; Ctrl-C, Ctrl-Break and the
// console's close on Windows) set `flag` instead of ending the program, and a reader that
// goes away (SIGPIPE) just makes writes fail. `InterruptSignal()` is the last one caught, 0
// for none; a run it ended exits with 128 + that number.
void CatchInterruptSignals(std::atomic<bool>& flag);
int InterruptSignal();

}  // namespace orlo
