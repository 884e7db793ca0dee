#pragma once
// The process and window services the login needs from the system: finding the running
// clients, starting one more, finding a client's window, numbering window titles, ending a
// client and telling whether the display is still there. The program uses the platform's implementation (platform_client_system.h);
// tests use a fake.

#include "orlo/automation/automation_object.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace orlo {

// The game client's process image name.
inline constexpr std::string_view kClientImageName = "zhengtu.dat";
// The title of a client's launcher window, which comes before its game window and is never
// a row's window: the login clicks it through on the desktop.
inline constexpr std::string_view kLauncherTitle = "征途登录器";

class ClientSystem {
public:
    virtual ~ClientSystem() = default;

    // Ids of the running processes whose image name equals `imageName` ignoring letter case,
    // in ascending process-id order.
    virtual std::vector<std::uint32_t> FindProcessesByName(std::string_view imageName) = 0;

    // Starts the program at `path` from an argument vector (no shell, no arguments) with the
    // path's folder as working directory, and returns at once: the launch stage waits for
    // the client to be ready (ClientReady) on the runtime's clock. The new process id, or
    // nothing when the program could not be started.
    virtual std::optional<std::uint32_t> LaunchClient(const std::filesystem::path& path) = 0;

    // Whether the client just launched is ready for input: its window is mapped and it has
    // handled what it had to do to show it (it waits for input now). The launch stage asks
    // this after each launch until it says yes, at most 1000 ms. By default: the process
    // shows a window.
    virtual bool ClientReady(std::uint32_t pid) { return FindWindowOfProcess(pid) != 0; }

    // The root owner of the process's first top-level window in the window system's order,
    // its launcher window passed over; 0 when the process has none but its launcher.
    virtual WindowHandle FindWindowOfProcess(std::uint32_t pid) = 0;

    // Whether the client stands at its launcher: it shows its launcher window and no other.
    // By default no client does.
    virtual bool AtLauncher(std::uint32_t) { return false; }

    // FindWindowOfProcess of each id, in order. By default one look per process; a system
    // may look once for all of them.
    virtual std::vector<WindowHandle> FindWindowsOfProcesses(const std::vector<std::uint32_t>& pids) {
        std::vector<WindowHandle> windows;
        for (const std::uint32_t pid : pids) windows.push_back(FindWindowOfProcess(pid));
        return windows;
    }

    // Whether the process with this id (a client launched a moment ago, whose image name may
    // not read as the client's yet) still runs. By default a system cannot tell: yes.
    virtual bool ClientRunning(std::uint32_t) { return true; }

    // False when the window does not exist.
    virtual bool SetWindowTitle(WindowHandle window, std::string_view title) = 0;

    // Ends the client process with this id; false when there is no such client or it could
    // not be ended.
    virtual bool KillProcess(std::uint32_t pid) = 0;

    // False when the display the clients run on is gone, or there never was one: nothing
    // launched there can show a window.
    virtual bool DisplayAvailable() { return true; }
};

}  // namespace orlo
