#include "orlo/platform/process.h"

// Processes on Windows: a Toolhelp snapshot by image name, CreateProcess with a quoted command
// line and a block of its own environment, and TerminateProcess of a checked image. Orlo keeps
// a handle to every process it launched until it has ended: Windows does not give an id to a
// new process while a handle to the old one is open, so a launched id can never name another
// program meanwhile.

#include "orlo/base/file_read.h"

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace orlo {
namespace {

std::string Utf8(const wchar_t* text) { return Utf8Text(std::filesystem::path(text)); }

std::wstring Wide(std::string_view utf8) { return Utf8Path(utf8).wstring(); }

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

class Handle {
public:
    explicit Handle(HANDLE h = nullptr) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~Handle() {
        if (h_) CloseHandle(h_);
    }
    Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        std::swap(h_, other.h_);
        return *this;
    }
    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    HANDLE h_;
};

bool Running(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

// The processes LaunchProcess started, by id, with the handle that keeps the id theirs. An
// ended one is forgotten (and its handle closed) the next time anyone asks.
class Launched {
public:
    void add(ProcessId pid, Handle process) {
        std::lock_guard lock(mutex_);
        children_[pid] = std::move(process);
    }
    bool running(ProcessId pid) {
        std::lock_guard lock(mutex_);
        const auto it = children_.find(pid);
        if (it == children_.end()) return false;
        if (Running(it->second.get())) return true;
        children_.erase(it);
        return false;
    }

private:
    std::mutex mutex_;
    std::map<ProcessId, Handle> children_;
};

Launched& LaunchedChildren() {
    static Launched launched;
    return launched;
}

// One argument as the C runtime's command line parser reads it back: quoted when it holds a
// space, tab or quote (or is empty), backslashes doubled only before a quote.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
    if (!line.empty()) line += L' ';
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            line.append(backslashes * 2 + 1, L'\\');
        else
            line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// Our environment with `overrides` set (names compare ignoring case, as Windows does), as the
// sorted, double-NUL-terminated block CreateProcessW takes.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& overrides) {
    auto upper = [](std::wstring s) {
        for (auto& c : s) c = static_cast<wchar_t>(towupper(c));
        return s;
    };
    std::map<std::wstring, std::wstring> vars;  // upper-case name -> "Name=value"
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
            const std::wstring entry = p;
            const std::size_t eq = entry.find(L'=', 1);  // "=C:=C:\..." entries start with '='
            if (eq != std::wstring::npos) vars[upper(entry.substr(0, eq))] = entry;
        }
        FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : overrides) vars[upper(Wide(name))] = Wide(name) + L"=" + Wide(value);
    std::wstring out;
    for (const auto& [name, entry] : vars) {
        out += entry;
        out += L'\0';
    }
    out += L'\0';
    return out;
}

}  // namespace

std::vector<ProcessId> FindProcessesByName(std::string_view imageName) {
    std::vector<ProcessId> ids;
    if (imageName.empty()) return ids;
    const Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return ids;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry))
        if (SameIgnoringAsciiCase(Utf8(entry.szExeFile), imageName))
            ids.push_back(static_cast<ProcessId>(entry.th32ProcessID));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// From the snapshot, as FindProcessesByName sees it (Wine answers QueryFullProcessImageName
// with a path of its own for some processes).
std::string ProcessImageName(ProcessId pid) {
    if (pid <= 0) return {};
    const Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return {};
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry))
        if (entry.th32ProcessID == static_cast<DWORD>(pid))
            return ProcessExists(pid) ? Utf8(entry.szExeFile) : "";
    return {};
}

bool ProcessExists(ProcessId pid) {
    if (pid <= 0) return false;
    const Handle process(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
    return process && Running(process.get());
}

EnvironmentValue ProcessEnvironmentValue(ProcessId, std::string_view, const std::filesystem::path&) {
    return {};  // another process's environment is not read on Windows
}

std::optional<ProcessActivity> ReadProcessActivity(ProcessId pid) {
    if (pid <= 0) return std::nullopt;
    // WaitForInputIdle needs the full query right: with the limited one it fails (Wine says
    // "access denied"), which read as "never idle".
    const Handle process(
        OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
    if (!process || !Running(process.get())) return std::nullopt;
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process.get(), &created, &exited, &kernel, &user)) return std::nullopt;
    auto ticks = [](const FILETIME& t) { return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
    ProcessActivity activity;
    activity.cpuNs = (ticks(kernel) + ticks(user)) * 100;
    // Windows says itself when a program waits for input with none pending: its message
    // loop is idle. A process without a message loop never is.
    activity.sleeping = WaitForInputIdle(process.get(), 0) == 0;
    return activity;
}

std::optional<ProcessId> LaunchProcess(const std::filesystem::path& program,
                                       const std::vector<std::string>& args,
                                       const std::filesystem::path& workingDir,
                                       const std::vector<std::pair<std::string, std::string>>& environment) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(program, ec);
    if (ec || !std::filesystem::is_regular_file(absolute, ec)) return std::nullopt;
    const std::filesystem::path folder = workingDir.empty() ? absolute.parent_path() : workingDir;

    std::wstring line;
    AppendQuoted(line, absolute.wstring());
    for (const auto& arg : args) AppendQuoted(line, Wide(arg));
    std::wstring block = EnvironmentBlock(environment);

    // Standard input from NUL; output and error ours; no other handle is inherited.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const Handle nul(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr));
    HANDLE handles[3] = {nul.get(), GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE)};
    std::vector<HANDLE> inherited;
    for (HANDLE h : handles) {
        DWORD flags = 0;
        if (h && h != INVALID_HANDLE_VALUE && GetHandleInformation(h, &flags) &&
            std::find(inherited.begin(), inherited.end(), h) == inherited.end()) {
            SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
            inherited.push_back(h);
        }
    }
    SIZE_T attributeSize = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeSize);
    std::vector<char> attributeBuffer(attributeSize);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
    const bool listed =
        InitializeProcThreadAttributeList(attributes, 1, 0, &attributeSize) &&
        (inherited.empty() ||
         UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                   inherited.size() * sizeof(HANDLE), nullptr, nullptr));
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = handles[0];
    startup.StartupInfo.hStdOutput = handles[1];
    startup.StartupInfo.hStdError = handles[2];
    if (listed) startup.lpAttributeList = attributes;
    PROCESS_INFORMATION started{};
    // Its own process group: a Ctrl-C in Orlo's console does not end the game clients.
    const DWORD flags =
        CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
    const BOOL ok =
        CreateProcessW(absolute.c_str(), line.data(), nullptr, nullptr, listed && !inherited.empty(), flags,
                       block.data(), folder.c_str(), &startup.StartupInfo, &started);
    if (listed) DeleteProcThreadAttributeList(attributes);
    if (!ok) return std::nullopt;
    CloseHandle(started.hThread);
    const auto pid = static_cast<ProcessId>(started.dwProcessId);
    LaunchedChildren().add(pid, Handle(started.hProcess));
    return pid;
}

bool IsLaunchedChild(ProcessId pid) { return pid > 0 && LaunchedChildren().running(pid); }

bool KillProcess(ProcessId pid, std::string_view expectedImage) {
    if (pid <= 0) return false;
    const Handle process(OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE,
                                     FALSE, static_cast<DWORD>(pid)));
    if (!process || !Running(process.get())) return false;
    if (!expectedImage.empty() && !SameIgnoringAsciiCase(ProcessImageName(pid), expectedImage)) return false;
    if (!TerminateProcess(process.get(), 1)) return false;
    // Gone when this returns, as a reaped child is on Linux.
    WaitForSingleObject(process.get(), 5000);
    LaunchedChildren().running(pid);
    return true;
}

}  // namespace orlo
