#pragma once
// The login's process and window services on this system: POSIX processes and X11 windows.
//
// Clients belong to a display. This system counts, binds and ends only the clients on its
// own display, so a second Orlo (or a test suite) on another display is never touched:
// - a client is on our display when the environment it started with names our display in
//   DISPLAY (":5", ":5.0" and "unix:5" alike);
// - when that environment cannot be read (another user's process) or has no DISPLAY, when
//   one of our display's top-level windows carries its process id (_NET_WM_PID).
// A client the operator started by hand on our display is found like one we launched. The
// clients we launch get our display in their environment, whatever $DISPLAY says.

#include "orlo/login/launching_client_system.h"
#include "orlo/platform/wine.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orlo {

class X11Connection;
class NewWindowWatch;

class PlatformClientSystem final : public LaunchingClientSystem {
public:
    // `x` may be null (no display): windows are then never found. `display` names our
    // display; empty: the connection's name, without a connection $DISPLAY. Only processes
    // whose image name is `clientImage` and that run on our display are ever ended, so a
    // stale id that the system has given to another program since is left alone.
    explicit PlatformClientSystem(std::shared_ptr<X11Connection> x,
                                  std::string clientImage = std::string(kClientImageName),
                                  std::string display = {});
    ~PlatformClientSystem() override;

    // Only clients on our display.
    std::vector<std::uint32_t> FindProcessesByName(std::string_view imageName) override;
    // A Windows program (a PE image) is started through Wine (setWine): `WINE PATH`, with the
    // prefix in WINEPREFIX when one is set; its window carries the id of the process started.
    std::optional<std::uint32_t> LaunchClient(const std::filesystem::path& path) override;
    void setWine(WineSettings wine) override;
    WineSettings wine() const override;
    // Ready: the client shows a window, every thread of it sleeps and it has used no
    // processor time since the previous look, at least one look before (it has drawn what
    // it shows and waits for input). The window of the client launched last is looked for
    // among the windows created since its launch alone.
    bool ClientReady(std::uint32_t pid) override;
    // Windows titled kLauncherTitle are passed over.
    WindowHandle FindWindowOfProcess(std::uint32_t pid) override;
    // One walk over the display's windows for all of them.
    std::vector<WindowHandle> FindWindowsOfProcesses(const std::vector<std::uint32_t>& pids) override;
    bool AtLauncher(std::uint32_t pid) override;
    // The process runs (a zombie does not), whatever its image name reads.
    bool ClientRunning(std::uint32_t pid) override;
    bool SetWindowTitle(WindowHandle window, std::string_view title) override;
    bool KillProcess(std::uint32_t pid) override;
    // Looks at the connection now: false without one and once the server has gone.
    bool DisplayAvailable() override;

    const std::string& display() const { return display_; }
    // Whether the process runs on our display (see above).
    bool OnOurDisplay(std::uint32_t pid);
    // The clients this system launched that still run, ascending.
    std::vector<std::uint32_t> LaunchedClients() override;

private:
    bool OnOurDisplay(std::uint32_t pid, std::optional<std::vector<int>>& windowPids);

    std::shared_ptr<X11Connection> x_;
    std::string clientImage_;
    mutable std::mutex wineMutex_;
    WineSettings wine_ = DefaultWineSettings();
    std::string display_;
    std::mutex launchedMutex_;
    std::vector<std::uint32_t> launched_;

    // The windows created since the last launch, and the previous look at its client.
    std::mutex readyMutex_;
    std::unique_ptr<NewWindowWatch> newWindows_;
    std::uint32_t lastLaunched_ = 0;
    struct Look {
        std::uint32_t pid = 0;
        std::uint64_t cpuNs = 0;
    };
    std::optional<Look> lastLook_;
};

}  // namespace orlo
