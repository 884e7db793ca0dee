#pragma once
// The login's process and window services on this system: POSIX processes and X11 windows.

#include "orlo/login/client_system.h"

#include <memory>
#include <string>

namespace orlo {

class X11Connection;

class PlatformClientSystem final : public ClientSystem {
public:
    // `x` may be null (no display): windows are then never found. Only processes whose image
    // name is `clientImage` are ever ended, so a stale id that the system has given to
    // another program since is left alone.
    explicit PlatformClientSystem(std::shared_ptr<X11Connection> x,
                                  std::string clientImage = std::string(kClientImageName));

    std::vector<std::uint32_t> FindProcessesByName(std::string_view imageName) override;
    std::optional<std::uint32_t> LaunchClient(const std::filesystem::path& path) override;
    WindowHandle FindWindowOfProcess(std::uint32_t pid) override;
    bool SetWindowTitle(WindowHandle window, std::string_view title) override;
    bool KillProcess(std::uint32_t pid) override;

private:
    std::shared_ptr<X11Connection> x_;
    std::string clientImage_;
};

}  // namespace orlo
