#pragma once
// Processes by image name, starting programs and ending them (Linux: /proc, posix_spawn, signals).
//
// The image name of a process is the file name of the program it runs. The kernel keeps only
// the first 15 bytes of it in /proc/PID/comm, so longer names are completed from the
// executable's path (or argv[0] for interpreted programs).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orlo {

using ProcessId = int;  // pid_t

// Ids of the running processes whose image name equals `imageName` ignoring ASCII letter
// case, in ascending order. Ended processes that are not yet reaped (zombies) are not listed,
// nor are processes that end while the scan reads them. Never throws.
std::vector<ProcessId> FindProcessesByName(std::string_view imageName);
// The same over another /proc tree (tests).
std::vector<ProcessId> FindProcessesByName(std::string_view imageName, const std::filesystem::path& procRoot);

// One variable of the environment a process started with (/proc/PID/environ).
struct EnvironmentValue {
    bool readable = false;  // false: no such process, its environment may not be read, or is
                            // empty (a kernel thread, or a program in the middle of its exec)
    bool set = false;       // the variable is present
    std::string value;
};
EnvironmentValue ProcessEnvironmentValue(ProcessId pid, std::string_view name,
                                         const std::filesystem::path& procRoot = "/proc");

// The image name of a running process; empty when there is no such process.
std::string ProcessImageName(ProcessId pid);

// True while the process runs (a zombie does not count).
bool ProcessExists(ProcessId pid);

// What a process is doing now: whether every one of its threads sleeps (waits for input, a
// timer or a signal; a thread that runs or waits for a processor does not), and the CPU time
// its threads have used so far. Nothing when the process does not run.
struct ProcessActivity {
    bool sleeping = false;
    std::uint64_t cpuNs = 0;
};
std::optional<ProcessActivity> ReadProcessActivity(ProcessId pid);

// Starts `program` with `args` (argv[1..]; no shell, nothing is interpreted). The working
// directory is `workingDir`, or the program's own folder when empty. The child gets
// /dev/null as standard input, keeps standard output and error, inherits no other open
// file, runs in its own process group and starts with default signal dispositions. Its
// environment is ours with the `environment` variables set (replacing ours of that name).
// Returns the new process id, or nothing when the program could not be started.
std::optional<ProcessId> LaunchProcess(
    const std::filesystem::path& program, const std::vector<std::string>& args = {},
    const std::filesystem::path& workingDir = {},
    const std::vector<std::pair<std::string, std::string>>& environment = {});

// True while `pid` is a child that LaunchProcess started and that has not been reaped yet:
// its id cannot have been given to another process.
bool IsLaunchedChild(ProcessId pid);

// Ends the process at once (SIGKILL). With `expectedImage`, only a process of that image name
// (ignoring case) is ended, so a stale id that the system gave to another program is left
// alone. A child started by LaunchProcess is reaped before this returns. False when the id
// is not a running process (ids ≤ 0 included), does not match, or may not be signalled.
bool KillProcess(ProcessId pid, std::string_view expectedImage = {});

}  // namespace orlo
