#pragma once
// Processes by image name, starting programs and ending them (Linux: /proc, posix_spawn, signals).
//
// The image name of a process is the file name of the program it runs. The kernel keeps only
// the first 15 bytes of it in /proc/PID/comm, so longer names are completed from the
// executable's path (or argv[0] for interpreted programs).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlo {

using ProcessId = int;  // pid_t

// Ids of the running processes whose image name equals `imageName` ignoring ASCII letter
// case, in ascending order. Ended processes that are not yet reaped (zombies) are not listed.
std::vector<ProcessId> FindProcessesByName(std::string_view imageName);

// The image name of a running process; empty when there is no such process.
std::string ProcessImageName(ProcessId pid);

// True while the process runs (a zombie does not count).
bool ProcessExists(ProcessId pid);

// Starts `program` with `args` (argv[1..]; no shell, nothing is interpreted). The working
// directory is `workingDir`, or the program's own folder when empty. The child gets
// /dev/null as standard input, keeps standard output and error, inherits no other open
// file, runs in its own process group and starts with default signal dispositions.
// Returns the new process id, or nothing when the program could not be started.
std::optional<ProcessId> LaunchProcess(const std::filesystem::path& program,
                                       const std::vector<std::string>& args = {},
                                       const std::filesystem::path& workingDir = {});

// Ends the process at once (SIGKILL). With `expectedImage`, only a process of that image name
// (ignoring case) is ended, so a stale id that the system gave to another program is left
// alone. A child started by LaunchProcess is reaped before this returns. False when the id
// is not a running process (ids ≤ 0 included), does not match, or may not be signalled.
bool KillProcess(ProcessId pid, std::string_view expectedImage = {});

}  // namespace orlo
