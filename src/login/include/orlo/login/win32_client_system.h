#pragma once
// The login's process and window services on Windows: Toolhelp, CreateProcess and
// TerminateProcess for the processes, EnumWindows for their windows.
//
// Clients belong to a session: this system counts, binds and ends only clients of the session
// it runs in (under Wine, a wineserver and its prefix, which sees no other), and ends only
// processes whose image name is the client's.

#include "orlo/login/launching_client_system.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orlo {

class Win32ClientSystem final : public LaunchingClientSystem {
public:
    explicit Win32ClientSystem(std::string clientImage = std::string(kClientImageName));

    // Only clients of our session.
    std::vector<std::uint32_t> FindProcessesByName(std::string_view imageName) override;
    // The program runs natively (Wine settings are kept, not used), in its own folder.
    std::optional<std::uint32_t> LaunchClient(const std::filesystem::path& path) override;
    // Ready: the client shows its main window, waits for input with none pending, and has
    // used no processor time since the previous look, at least one look before.
    bool ClientReady(std::uint32_t pid) override;
    WindowHandle FindWindowOfProcess(std::uint32_t pid) override;
    bool AtLauncher(std::uint32_t pid) override;
    bool ClientRunning(std::uint32_t pid) override;
    bool SetWindowTitle(WindowHandle window, std::string_view title) override;
    bool KillProcess(std::uint32_t pid) override;

    void setWine(WineSettings wine) override;
    WineSettings wine() const override;
    std::vector<std::uint32_t> LaunchedClients() override;

    // Whether the process runs in our session.
    bool InOurSession(std::uint32_t pid) const;

private:
    std::string clientImage_;
    mutable std::mutex mutex_;
    WineSettings wine_;
    std::vector<std::uint32_t> launched_;
    struct Look {
        std::uint32_t pid = 0;
        std::uint64_t cpuNs = 0;
    };
    std::optional<Look> lastLook_;
};

}  // namespace orlo
