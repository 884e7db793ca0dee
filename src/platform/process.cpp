#include "orlo/platform/process.h"

#include "orlo/base/file_read.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <set>
#include <thread>

extern char** environ;

namespace orlo {
namespace {

constexpr std::size_t kCommLength = 15;  // TASK_COMM_LEN - 1

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

constexpr std::size_t kMaxProcEntry = std::size_t{1} << 20;

const std::filesystem::path& DefaultProcRoot() {
    static const std::filesystem::path root("/proc");
    return root;
}

std::filesystem::path ProcEntry(const std::filesystem::path& procRoot, ProcessId pid, const char* entry) {
    return procRoot / std::to_string(pid) / entry;
}

// A /proc entry's text; empty when it cannot be read. A process may end at any moment of a
// scan: its entries then vanish or fail to read (ESRCH), which is no error here.
std::string ReadEntry(const std::filesystem::path& path) {
    FileRead file = ReadRegularFile(path, kMaxProcEntry);
    return file.ok() ? std::move(file.bytes) : std::string{};
}

struct ProcStat {
    std::string comm;
    char state = 0;
};

// /proc/PID/stat: "pid (comm) S ...". The name may itself hold ") ", so the last ')' ends it.
std::optional<ProcStat> ReadStat(const std::filesystem::path& procRoot, ProcessId pid) {
    std::string text = ReadEntry(ProcEntry(procRoot, pid, "stat"));
    auto open = text.find('(');
    auto close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open || close + 2 >= text.size())
        return std::nullopt;
    return ProcStat{text.substr(open + 1, close - open - 1), text[close + 2]};
}

bool Running(const ProcStat& stat) { return stat.state != 'Z' && stat.state != 'X' && stat.state != 'x'; }

std::string BaseName(std::string path) {
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The full image name behind a comm value: comm itself when it is shorter than the kernel's
// limit, otherwise the executable's or argv[0]'s file name that starts with comm.
std::string ImageNameFrom(const std::filesystem::path& procRoot, ProcessId pid, const std::string& comm) {
    if (comm.size() < kCommLength) return comm;
    std::error_code ec;
    std::vector<std::string> candidates;
    auto exe = std::filesystem::read_symlink(ProcEntry(procRoot, pid, "exe"), ec);
    if (!ec) candidates.push_back(BaseName(exe.string()));
    std::string cmdline = ReadEntry(ProcEntry(procRoot, pid, "cmdline"));
    if (!cmdline.empty()) {
        const std::string argv0 = BaseName(cmdline.substr(0, cmdline.find('\0')));
        candidates.push_back(argv0);
        // A Windows program under Wine runs as Wine's loader (exe) with its Windows path as
        // argv[0]: "C:\\Games\\zhengtu.dat".
        if (const auto backslash = argv0.rfind('\\'); backslash != std::string::npos)
            candidates.push_back(argv0.substr(backslash + 1));
    }
    for (const auto& name : candidates)
        if (name.size() >= comm.size() && name.compare(0, comm.size(), comm) == 0) return name;
    return comm;
}

// Children started by LaunchProcess. They are reaped here so that an ended client does not
// linger as a zombie (which would still own its id) for as long as the program runs.
std::mutex gChildrenMutex;
std::set<ProcessId> gChildren;

void ReapChildren() {
    std::lock_guard lock(gChildrenMutex);
    for (auto it = gChildren.begin(); it != gChildren.end();) {
        int status = 0;
        pid_t r = waitpid(*it, &status, WNOHANG);
        if (r == *it || (r < 0 && errno == ECHILD))
            it = gChildren.erase(it);
        else
            ++it;
    }
}

// Reaps ended children every 200 ms even when no scan asks about them: a client that ends
// while nothing looks (the display went, no command runs) must not stay a zombie. Started by
// the first launch; it ends with the program.
void StartReaper() {
    static std::once_flag once;
    std::call_once(once, [] {
        static std::jthread reaper([](std::stop_token stop) {
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            while (!stop.stop_requested()) {
                ReapChildren();
                wake.wait_for(lock, stop, std::chrono::milliseconds(200), [] { return false; });
            }
        });
    });
}

bool IsChild(ProcessId pid) {
    std::lock_guard lock(gChildrenMutex);
    return gChildren.count(pid) != 0;
}

// Waits (bounded) for an ended child and reaps it.
void ReapChild(ProcessId pid) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(5);
    while (steady_clock::now() < deadline) {
        {
            std::lock_guard lock(gChildrenMutex);
            int status = 0;
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid || (r < 0 && errno == ECHILD)) {
                gChildren.erase(pid);
                return;
            }
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
}

struct SpawnActions {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnActions() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnActions() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
};

}  // namespace

std::vector<ProcessId> FindProcessesByName(std::string_view imageName,
                                           const std::filesystem::path& procRoot) {
    ReapChildren();
    std::vector<ProcessId> found;
    if (imageName.empty()) return found;
    // Entries come and go while the folder is read: every step takes an error code, and a
    // process that ends between its listing and its reads is passed over.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(procRoot, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        ProcessId pid = 0;
        const auto [rest, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (name.empty() || error != std::errc() || rest != name.data() + name.size() || pid <= 0) continue;
        auto stat = ReadStat(procRoot, pid);
        if (!stat || !Running(*stat)) continue;
        // Cheap rejection on the kernel's short name before any further reads.
        const std::size_t prefix = std::min(imageName.size(), kCommLength);
        if (stat->comm.size() != prefix || !EqualIgnoringCase(stat->comm, imageName.substr(0, prefix)))
            continue;
        if (EqualIgnoringCase(ImageNameFrom(procRoot, pid, stat->comm), imageName)) found.push_back(pid);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<ProcessId> FindProcessesByName(std::string_view imageName) {
    return FindProcessesByName(imageName, DefaultProcRoot());
}

std::string ProcessImageName(ProcessId pid) {
    if (pid <= 0) return {};
    auto stat = ReadStat(DefaultProcRoot(), pid);
    if (!stat || !Running(*stat)) return {};
    return ImageNameFrom(DefaultProcRoot(), pid, stat->comm);
}

std::optional<ProcessActivity> ReadProcessActivity(ProcessId pid) {
    if (pid <= 0) return std::nullopt;
    const auto taskDir = ProcEntry(DefaultProcRoot(), pid, "task");
    std::error_code ec;
    std::filesystem::directory_iterator tasks(taskDir, ec);
    if (ec) return std::nullopt;
    ProcessActivity activity{true, 0};
    bool anyThread = false;
    for (const auto& entry : tasks) {
        // task/TID/stat: "tid (comm) S ..."; task/TID/schedstat: "<ns on a processor> ...".
        const std::string stat = ReadEntry(entry.path() / "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size()) continue;  // ended meanwhile
        const char state = stat[close + 2];
        if (state == 'Z' || state == 'X') continue;
        anyThread = true;
        if (state != 'S') activity.sleeping = false;
        const std::string sched = ReadEntry(entry.path() / "schedstat");
        std::uint64_t ns = 0;
        std::from_chars(sched.data(), sched.data() + sched.size(), ns);
        activity.cpuNs += ns;
    }
    if (!anyThread) return std::nullopt;
    return activity;
}

bool ProcessExists(ProcessId pid) {
    if (pid <= 0) return false;
    ReapChildren();
    auto stat = ReadStat(DefaultProcRoot(), pid);
    return stat && Running(*stat);
}

EnvironmentValue ProcessEnvironmentValue(ProcessId pid, std::string_view name,
                                         const std::filesystem::path& procRoot) {
    EnvironmentValue result;
    if (pid <= 0 || name.empty()) return result;
    // /proc/PID/environ holds the environment the program started with, NUL-separated; only
    // the process's owner (or a privileged reader) may read it.
    const FileRead file = ReadRegularFile(ProcEntry(procRoot, pid, "environ"), kMaxProcEntry);
    // Empty: a kernel thread, or a program in the middle of its exec (the new environment is
    // not in place yet): nothing to go by.
    if (!file.ok() || file.bytes.empty()) return result;
    result.readable = true;
    std::string_view rest = file.bytes;
    while (!rest.empty()) {
        const std::size_t zero = rest.find('\0');
        const std::string_view entry = rest.substr(0, zero);
        rest = zero == std::string_view::npos ? std::string_view{} : rest.substr(zero + 1);
        if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
            result.set = true;
            result.value = std::string(entry.substr(name.size() + 1));
            break;
        }
    }
    return result;
}

std::optional<ProcessId> LaunchProcess(const std::filesystem::path& program,
                                       const std::vector<std::string>& args,
                                       const std::filesystem::path& workingDir,
                                       const std::vector<std::pair<std::string, std::string>>& environment) {
    std::error_code ec;
    // The child changes directory before exec, so a relative program path must be resolved here.
    const std::filesystem::path exe = std::filesystem::absolute(program, ec);
    if (ec || exe.empty()) return std::nullopt;
    const std::filesystem::path dir = workingDir.empty() ? exe.parent_path() : workingDir;

    std::vector<std::string> argvText;
    argvText.reserve(args.size() + 1);
    argvText.push_back(exe.string());
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child's environment: ours, with the given variables set or replaced.
    std::vector<std::string> envText;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const auto& v) {
            return entry.size() > v.first.size() && entry.starts_with(v.first) &&
                   entry[v.first.size()] == '=';
        });
        if (!replaced) envText.emplace_back(entry);
    }
    for (const auto& [name, value] : environment) envText.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    SpawnActions spawn;
    if (posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0) != 0)
        return std::nullopt;
    if (posix_spawn_file_actions_addchdir_np(&spawn.actions, dir.c_str()) != 0) return std::nullopt;
    if (posix_spawn_file_actions_addclosefrom_np(&spawn.actions, 3) != 0) return std::nullopt;

    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&spawn.attr, &none);
    posix_spawnattr_setsigdefault(&spawn.attr, &defaults);
    posix_spawnattr_setpgroup(&spawn.attr, 0);
    posix_spawnattr_setflags(&spawn.attr,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t pid = 0;
    // Registered under the lock so that a concurrent ReapChildren cannot miss the new child.
    std::lock_guard lock(gChildrenMutex);
    if (posix_spawn(&pid, exe.c_str(), &spawn.actions, &spawn.attr, argv.data(), envp.data()) != 0)
        return std::nullopt;
    gChildren.insert(pid);
    StartReaper();
    return pid;
}

bool IsLaunchedChild(ProcessId pid) { return pid > 0 && IsChild(pid); }

bool KillProcess(ProcessId pid, std::string_view expectedImage) {
    if (pid <= 0 || !ProcessExists(pid)) return false;
    if (!expectedImage.empty() && !EqualIgnoringCase(ProcessImageName(pid), expectedImage)) return false;
    if (kill(pid, SIGKILL) != 0) return false;
    if (IsChild(pid)) ReapChild(pid);
    return true;
}

}  // namespace orlo
