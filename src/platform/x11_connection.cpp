#include "orlo/platform/x11_connection.h"

#include "x11_internal.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <unordered_map>

namespace orlo {

// The process-wide Xlib handlers. Each connection registers its Display here; the handlers
// route an error to the connection it belongs to. Xlib calls them from inside the call that
// read the error, on the thread that holds the connection, so the registry lock is never
// taken around an Xlib call.
struct X11ErrorHandlers {
    static std::mutex& RegistryMutex() {
        static std::mutex m;
        return m;
    }
    static std::unordered_map<Display*, X11Connection*>& Registry() {
        static std::unordered_map<Display*, X11Connection*> r;
        return r;
    }

    static int OnError(Display* d, XErrorEvent* e) {
        std::lock_guard lock(RegistryMutex());
        auto it = Registry().find(d);
        if (it == Registry().end()) {
            std::fprintf(stderr, "orlo: X error %d (request %d) on a foreign connection, ignored\n",
                         e->error_code, e->request_code);
            return 0;
        }
        X11Connection* c = it->second;
        int none = 0;
        if (e->serial >= c->trapStart_.load()) c->trapError_.compare_exchange_strong(none, e->error_code);
        return 0;
    }

    static int OnIOError(Display* d) {
        std::lock_guard lock(RegistryMutex());
        auto it = Registry().find(d);
        if (it != Registry().end()) it->second->lost_ = true;
        return 0;  // our connections carry an exit handler that keeps the process running
    }

    // Replaces Xlib's exit(): the connection is marked lost and the call that found the broken
    // connection returns a failure.
    static void OnIOExit(Display* d, void* data) {
        static_cast<X11Connection*>(data)->lost_ = true;
        // Xlib takes the display's user lock before it gives up on the connection and never
        // gives it back; release it, or the next call from another thread would wait forever.
        // (On this path libX11 1.8 also releases its internal display mutex twice; harmless
        // with glibc's default mutexes, and no other thread is inside Xlib on this display
        // because every use holds the connection's lock.)
        XUnlockDisplay(d);
    }

    static void InstallOnce() {
        static std::once_flag once;
        std::call_once(once, [] {
            XInitThreads();
            XSetErrorHandler(&OnError);
            XSetIOErrorHandler(&OnIOError);
        });
    }
};

std::shared_ptr<X11Connection> X11Connection::Open(const std::string& displayName) {
    X11ErrorHandlers::InstallOnce();
    Display* d = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!d) return nullptr;
    std::shared_ptr<X11Connection> c(new X11Connection());
    c->display_ = d;
    c->screen_ = DefaultScreen(d);
    c->root_ = static_cast<std::uint32_t>(RootWindow(d, c->screen_));
    c->name_ = DisplayString(d);
    {
        std::lock_guard lock(X11ErrorHandlers::RegistryMutex());
        X11ErrorHandlers::Registry()[d] = c.get();
    }
    XSetIOErrorExitHandler(d, &X11ErrorHandlers::OnIOExit, c.get());
    return c;
}

X11Connection::~X11Connection() {
    if (!display_) return;
    if (timeWindow_ && alive()) XDestroyWindow(display_, timeWindow_);
    XCloseDisplay(display_);
    // A connection opened meanwhile may have been given the same address: leave its entry.
    std::lock_guard lock(X11ErrorHandlers::RegistryMutex());
    auto it = X11ErrorHandlers::Registry().find(display_);
    if (it != X11ErrorHandlers::Registry().end() && it->second == this)
        X11ErrorHandlers::Registry().erase(it);
}

void X11Connection::drainEvents() {
    if (!alive()) return;
    while (XPending(display_) > 0) {
        XEvent ev;
        XNextEvent(display_, &ev);
        if (ev.type == MappingNotify) XRefreshKeyboardMapping(&ev.xmapping);
        if (eventHandler_) eventHandler_(ev);
    }
}

bool X11Connection::checkAlive() {
    std::lock_guard lock(mutex_);
    if (!alive()) return false;
    drainEvents();
    // Xlib may have read everything there was without seeing the end of the stream: peek.
    char byte;
    const ssize_t n = ::recv(ConnectionNumber(display_), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) lost_ = true;
    return alive();
}

std::uint32_t X11Connection::serverTime() {
    using namespace std::chrono;
    if (!timeKnown_ && alive()) {
        // The server stamps a property change with its current time: change a property on a
        // private window and read the stamp from the notification.
        X11ErrorTrap trap(*this);
        XSetWindowAttributes attrs{};
        attrs.event_mask = PropertyChangeMask;
        Window w = XCreateWindow(display_, root_, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                 CWEventMask, &attrs);
        Atom stamp = x11::Intern(display_, "_ORLO_TIME_STAMP");
        XChangeProperty(display_, w, stamp, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
        XEvent ev;
        bool ok = trap.sync() == 0;
        if (ok) {
            XWindowEvent(display_, w, PropertyChangeMask, &ev);
            timeBase_ = static_cast<std::uint32_t>(ev.xproperty.time);
            timeBaseAt_ = steady_clock::now();
            timeKnown_ = true;
            timeWindow_ = static_cast<std::uint32_t>(w);
        }
    }
    if (!timeKnown_) return CurrentTime;
    auto elapsed = duration_cast<milliseconds>(steady_clock::now() - timeBaseAt_).count();
    return timeBase_ + static_cast<std::uint32_t>(elapsed);
}

namespace {

struct DisplayKey {
    std::string host;  // empty for the local machine's sockets
    long number = -1;
};

std::optional<DisplayKey> ParseDisplay(std::string_view name) {
    constexpr std::string_view kSocketDir = "/tmp/.X11-unix/X";
    DisplayKey key;
    std::string_view number;
    if (name.starts_with(kSocketDir)) {
        number = name.substr(kSocketDir.size());
    } else {
        const std::size_t colon = name.rfind(':');
        if (colon == std::string_view::npos) return std::nullopt;
        key.host = std::string(name.substr(0, colon));
        if (key.host == "unix") key.host.clear();
        number = name.substr(colon + 1);
        if (const std::size_t dot = number.find('.'); dot != std::string_view::npos)
            number = number.substr(0, dot);
    }
    if (number.empty() || number.size() > 9) return std::nullopt;
    long value = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    key.number = value;
    return key;
}

}  // namespace

bool SameDisplay(std::string_view a, std::string_view b) {
    const auto ka = ParseDisplay(a), kb = ParseDisplay(b);
    if (!ka || !kb) return !a.empty() && a == b;
    return ka->host == kb->host && ka->number == kb->number;
}

X11ErrorTrap::X11ErrorTrap(X11Connection& connection)
    : connection_(connection),
      outerStart_(connection.trapStart_.load()),
      outerError_(connection.trapError_.load()) {
    connection_.trapError_ = 0;
    connection_.trapStart_ = NextRequest(connection_.display_);
}

X11ErrorTrap::~X11ErrorTrap() {
    connection_.trapStart_ = outerStart_;
    connection_.trapError_ = outerError_;
}

int X11ErrorTrap::sync() {
    if (!connection_.alive()) return -1;
    XSync(connection_.display_, False);
    return check();
}

int X11ErrorTrap::check() const {
    if (!connection_.alive()) return -1;
    return connection_.trapError_.load();
}

namespace x11 {

namespace {
template <typename T>
std::optional<std::vector<T>> GetProperty(Display* d, Window w, Atom property, Atom type, int format) {
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 1 << 20, False, type, &actualType, &actualFormat, &count,
                           &after, &data) != Success)
        return std::nullopt;
    std::optional<std::vector<T>> out;
    if (data && actualType == type && actualFormat == format) {
        auto* items = reinterpret_cast<const T*>(data);
        out.emplace(items, items + count);
    }
    if (data) XFree(data);
    return out;
}
}  // namespace

std::optional<std::vector<unsigned char>> GetProperty8(Display* d, Window w, Atom property, Atom type) {
    return GetProperty<unsigned char>(d, w, property, type, 8);
}

std::optional<std::vector<unsigned long>> GetProperty32(Display* d, Window w, Atom property, Atom type) {
    // Xlib hands 32-bit properties over as longs.
    return GetProperty<unsigned long>(d, w, property, type, 32);
}

}  // namespace x11
}  // namespace orlo
