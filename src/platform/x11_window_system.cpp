#include "orlo/platform/x11_window_system.h"

#include "orlo/platform/windows.h"
#include "x11_surfaces.h"

#include <algorithm>
#include <vector>

namespace orlo {

struct X11WindowSystem::Impl {
    X11WindowSystemOptions options;
    std::shared_ptr<X11Connection> connection;
    std::shared_ptr<x11::KeyboardMapper> keyboard;
    mutable std::mutex poolMutex;
    std::vector<std::shared_ptr<x11::Channel>> channels;

    bool lost = false;  // the server went away: no connection is opened again

    // The connection for a new surface: an idle one, else a new one while under the limit,
    // else the one with the fewest surfaces. None once the server is gone: by then its display
    // name may belong to another server, and that server's windows are not ours.
    std::shared_ptr<x11::Channel> channel() {
        std::lock_guard lock(poolMutex);
        lost = lost || !connection->checkAlive() ||
               std::any_of(channels.begin(), channels.end(), [](const auto& c) { return !c->connection->alive(); });
        if (lost) {
            channels.clear();
            return nullptr;
        }
        auto fewest = std::min_element(channels.begin(), channels.end(), [](const auto& a, const auto& b) {
            return a.use_count() < b.use_count();
        });
        if (fewest != channels.end() && fewest->use_count() == 1) return *fewest;
        if (static_cast<int>(channels.size()) < std::max(1, options.maxConnections)) {
            if (auto c = x11::Channel::Open(connection->name(), options.useSharedMemory, keyboard)) {
                channels.push_back(c);
                return c;
            }
        }
        return fewest == channels.end() ? nullptr : *fewest;
    }
};

X11WindowSystem::X11WindowSystem(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
X11WindowSystem::~X11WindowSystem() = default;

std::unique_ptr<X11WindowSystem> X11WindowSystem::Open(const X11WindowSystemOptions& options) {
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    impl->connection = X11Connection::Open(options.display);
    if (!impl->connection) return nullptr;
    impl->keyboard = x11::KeyboardMapper::ForDisplay(impl->connection->name());
    return std::unique_ptr<X11WindowSystem>(new X11WindowSystem(std::move(impl)));
}

WindowHandle X11WindowSystem::findWindow(std::string_view className, std::string_view title) {
    return FindWindow(*impl_->connection, className, title);
}

std::unique_ptr<X11Surface> X11WindowSystem::bind(WindowHandle window) {
    if (window == 0) return nullptr;
    return x11::BindWindowSurface(impl_->channel(), window);
}

std::unique_ptr<X11Surface> X11WindowSystem::openDesktop() { return x11::DesktopSurface(impl_->channel()); }

X11Connection& X11WindowSystem::connection() { return *impl_->connection; }

int X11WindowSystem::surfaceConnections() const {
    std::lock_guard lock(impl_->poolMutex);
    return static_cast<int>(impl_->channels.size());
}

}  // namespace orlo
