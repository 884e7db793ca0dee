#include "wine_input.h"

#include "orlo/platform/process.h"

#include <poll.h>

#include <filesystem>
#include <map>

namespace orlo::x11 {
namespace {

constexpr long kOldestTime = 1;  // older than any focus change: the server refuses it

// Whether the process runs Wine's loader (wine, wine64, wine64-preloader, ...).
bool RunsWine(ProcessId pid) {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    return !ec && exe.filename().string().rfind("wine", 0) == 0;
}

// The prefix a Wine process uses: $WINEPREFIX, else ~/.wine, as a canonical path.
std::string PrefixOf(ProcessId pid) {
    std::filesystem::path prefix;
    if (auto v = ProcessEnvironmentValue(pid, "WINEPREFIX"); v.set && !v.value.empty())
        prefix = v.value;
    else if (auto home = ProcessEnvironmentValue(pid, "HOME"); home.set && !home.value.empty())
        prefix = std::filesystem::path(home.value) / ".wine";
    else
        prefix = "~/.wine";
    std::error_code ec;
    auto canonical = std::filesystem::weakly_canonical(prefix, ec);
    return (ec ? prefix : canonical).string();
}

}  // namespace

std::shared_ptr<WineInput> WineInput::ForWindow(X11Connection& connection, Window window) {
    Display* d = Dpy(connection);
    const auto pids = GetProperty32(d, window, Intern(d, "_NET_WM_PID"), XA_CARDINAL);
    if (!pids || pids->empty() || (*pids)[0] == 0 || (*pids)[0] > 0x7fffffff) return nullptr;
    const auto pid = static_cast<ProcessId>((*pids)[0]);
    if (!RunsWine(pid)) return nullptr;

    static std::mutex registryMutex;
    static std::map<std::string, std::weak_ptr<WineInput>> registry;
    const std::string prefix = PrefixOf(pid);
    const std::string key = ServerName(connection.name()) + "|" + prefix;
    std::lock_guard lock(registryMutex);
    if (auto existing = registry[key].lock()) return existing;
    auto own = X11Connection::Open(connection.name());
    if (!own) return nullptr;
    {
        std::lock_guard ownLock(own->mutex());
        // Wine answers a ping by sending it to the root with SubstructureNotify.
        XSelectInput(Dpy(*own), own->root(), SubstructureNotifyMask);
        XFlush(Dpy(*own));
    }
    std::shared_ptr<WineInput> input(new WineInput(std::move(own), prefix));
    registry[key] = input;
    return input;
}

WineInput::WineInput(std::shared_ptr<X11Connection> connection, std::string prefix)
    : connection_(std::move(connection)), prefix_(std::move(prefix)) {}

WineInput::~WineInput() = default;

void WineInput::Activate(X11Connection& connection, Window window) {
    Display* d = Dpy(connection);
    XEvent ev{};
    XClientMessageEvent& c = ev.xclient;
    c.type = ClientMessage;
    c.window = window;
    c.message_type = Intern(d, "WM_PROTOCOLS");
    c.format = 32;
    c.data.l[0] = static_cast<long>(Intern(d, "WM_TAKE_FOCUS"));
    c.data.l[1] = kOldestTime;
    XSendEvent(d, window, False, NoEventMask, &ev);
}

bool WineInput::roundTrips(Window window, int times) {
    for (int i = 0; i < times; ++i)
        if (!roundTrip(window)) return false;
    return true;
}

bool WineInput::roundTrip(Window window) {
    std::lock_guard lock(connection_->mutex());
    if (!connection_->alive()) return false;
    Display* d = Dpy(*connection_);
    const Atom protocols = Intern(d, "WM_PROTOCOLS");
    const Atom ping = Intern(d, "_NET_WM_PING");
    const long stamp = nextStamp_++;
    {
        X11ErrorTrap trap(*connection_);  // the window may be gone
        XEvent ev{};
        XClientMessageEvent& c = ev.xclient;
        c.type = ClientMessage;
        c.window = window;
        c.message_type = protocols;
        c.format = 32;
        c.data.l[0] = static_cast<long>(ping);
        c.data.l[1] = stamp;
        c.data.l[2] = static_cast<long>(window);
        XSendEvent(d, window, False, NoEventMask, &ev);
        if (trap.sync() != 0) return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kRoundTripLimit;
    for (;;) {
        while (XPending(d) > 0) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type == ClientMessage && ev.xclient.message_type == protocols &&
                static_cast<Atom>(ev.xclient.data.l[0]) == ping && ev.xclient.data.l[1] == stamp &&
                static_cast<Window>(ev.xclient.data.l[2]) == window)
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !connection_->alive()) return false;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 20))) > 0) continue;
        // A window that went meanwhile (a launcher closed by the click) answers nothing.
        X11ErrorTrap trap(*connection_);
        XWindowAttributes wa;
        if (!XGetWindowAttributes(d, window, &wa) || trap.sync() != 0) return false;
    }
}

}  // namespace orlo::x11
