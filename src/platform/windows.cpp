#include "orlo/platform/windows.h"

#include "x11_internal.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <thread>

namespace orlo {
namespace x11 {
namespace {

bool HasWmState(Display* d, Window w) {
    Atom wmState = Intern(d, "WM_STATE");
    return GetProperty32(d, w, wmState, wmState).has_value();
}

}  // namespace

Window ClientWindow(Display* d, Window top) {
    if (HasWmState(d, top)) return top;
    std::deque<std::pair<Window, int>> queue{{top, 0}};
    while (!queue.empty()) {
        auto [w, depth] = queue.front();
        queue.pop_front();
        Window rootReturn = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, w, &rootReturn, &parent, &children, &count)) continue;
        std::vector<Window> list(children, children + count);
        if (children) XFree(children);
        for (Window c : list) {
            if (HasWmState(d, c)) return c;
            if (depth < 3) queue.emplace_back(c, depth + 1);
        }
    }
    return top;
}

}  // namespace x11

namespace {

using namespace x11;

std::vector<Window> TopLevels(Display* d, Window root) {
    Window rootReturn = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> out;
    if (!XQueryTree(d, root, &rootReturn, &parent, &children, &count)) return out;
    std::vector<Window> list(children, children + count);  // bottom to top
    if (children) XFree(children);
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        out.push_back(ClientWindow(d, *it));
    return out;
}

ProcessId PidOf(Display* d, Window w) {
    auto value = GetProperty32(d, w, Intern(d, "_NET_WM_PID"), XA_CARDINAL);
    if (!value || value->empty()) return 0;
    return static_cast<ProcessId>((*value)[0]);
}

bool Shown(Display* d, Window w) {
    XWindowAttributes wa;
    if (!XGetWindowAttributes(d, w, &wa)) return false;
    if (wa.map_state == IsViewable) return true;
    Atom wmState = Intern(d, "WM_STATE");
    auto state = GetProperty32(d, w, wmState, wmState);
    return state && !state->empty() && (*state)[0] == IconicState;
}

Window OwnerChainEnd(Display* d, Window root, Window w) {
    XWindowAttributes wa;
    if (!XGetWindowAttributes(d, w, &wa)) return None;
    std::set<Window> seen{w};
    for (int hop = 0; hop < 64; ++hop) {
        Window owner = None;
        if (!XGetTransientForHint(d, w, &owner) || owner == None || owner == root || seen.count(owner)) break;
        if (!XGetWindowAttributes(d, owner, &wa)) break;  // owner already gone
        seen.insert(owner);
        w = owner;
    }
    return w;
}

std::string Latin1ToUtf8(const std::vector<unsigned char>& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string TitleOf(Display* d, Window w) {
    Atom utf8 = Intern(d, "UTF8_STRING");
    if (auto name = GetProperty8(d, w, Intern(d, "_NET_WM_NAME"), utf8))
        return std::string(name->begin(), name->end());
    if (auto name = GetProperty8(d, w, XA_WM_NAME, XA_STRING)) return Latin1ToUtf8(*name);
    if (auto name = GetProperty8(d, w, XA_WM_NAME, utf8)) return std::string(name->begin(), name->end());
    // Any other encoding (COMPOUND_TEXT): let Xlib convert it.
    XTextProperty tp{};
    if (!XGetWMName(d, w, &tp) || !tp.value) return {};
    std::string out;
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(d, &tp, &list, &count) >= Success && list) {
        for (int i = 0; i < count; ++i)
            out += list[i];
        XFreeStringList(list);
    }
    XFree(tp.value);
    return out;
}

// Latin-1 bytes of `utf8`, or nothing when it holds characters beyond U+00FF.
std::optional<std::string> Utf8ToLatin1(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

bool ClassMatches(Display* d, Window w, std::string_view className) {
    XClassHint hint{};
    if (!XGetClassHint(d, w, &hint)) return false;
    bool match =
        (hint.res_class && className == hint.res_class) || (hint.res_name && className == hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    if (hint.res_name) XFree(hint.res_name);
    return match;
}

}  // namespace

std::vector<WindowHandle> ListTopLevelWindows(X11Connection& x) {
    std::lock_guard lock(x.mutex());
    X11ErrorTrap trap(x);
    auto windows = TopLevels(Dpy(x), x.root());
    return {windows.begin(), windows.end()};
}

ProcessId WindowPid(X11Connection& x, WindowHandle window) {
    std::lock_guard lock(x.mutex());
    X11ErrorTrap trap(x);
    return PidOf(Dpy(x), window);
}

std::vector<ProcessId> WindowPids(X11Connection& x) {
    std::lock_guard lock(x.mutex());
    X11ErrorTrap trap(x);
    Display* d = Dpy(x);
    std::vector<ProcessId> pids;
    for (Window w : TopLevels(d, x.root()))
        if (const ProcessId pid = PidOf(d, w); pid > 0) pids.push_back(pid);
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    return pids;
}

WindowHandle RootOwner(X11Connection& x, WindowHandle window) {
    std::lock_guard lock(x.mutex());
    X11ErrorTrap trap(x);
    return static_cast<WindowHandle>(OwnerChainEnd(Dpy(x), x.root(), window));
}

WindowHandle FindWindowOfProcess(X11Connection& x, ProcessId pid, std::string_view passOverTitle) {
    if (pid <= 0) return 0;
    std::lock_guard lock(x.mutex());
    X11ErrorTrap trap(x);
    Display* d = Dpy(x);
    for (Window w : TopLevels(d, x.root())) {
        if (PidOf(d, w) == pid && Shown(d, w) && (passOverTitle.empty() || TitleOf(d, w) != passOverTitle))
            return static_cast<WindowHandle>(OwnerChainEnd(d, x.root(), w));
    }
    return 0;
}

std::vector<WindowHandle> FindWindowsOfProcesses(X11Connection& x, const std::vector<ProcessId>& pids,
                                                 std::string_view passOverTitle) {
    std::vector<WindowHandle> windows(pids.size(), 0);
    std::map<ProcessId, WindowHandle> found;
    for (const ProcessId pid : pids)
        if (pid > 0) found.emplace(pid, 0);
    if (found.empty()) return windows;
    {
        std::lock_guard lock(x.mutex());
        X11ErrorTrap trap(x);
        Display* d = Dpy(x);
        std::size_t left = found.size();
        for (Window w : TopLevels(d, x.root())) {
            const auto it = found.find(PidOf(d, w));
            if (it == found.end() || it->second != 0 || !Shown(d, w)) continue;
            if (!passOverTitle.empty() && TitleOf(d, w) == passOverTitle) continue;
            it->second = static_cast<WindowHandle>(OwnerChainEnd(d, x.root(), w));
            if (--left == 0) break;
        }
    }
    for (std::size_t i = 0; i < pids.size(); ++i)
        if (const auto it = found.find(pids[i]); it != found.end()) windows[i] = it->second;
    return windows;
}

WindowHandle WaitForWindowOfProcess(X11Connection& x, ProcessId pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (WindowHandle w = FindWindowOfProcess(x, pid)) return w;
        if (!ProcessExists(pid) || !x.alive() || std::chrono::steady_clock::now() >= deadline) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string WindowTitle(X11Connection& x, WindowHandle window) {
    std::lock_guard lock(x.mutex());
    X11ErrorTrap trap(x);
    return TitleOf(Dpy(x), window);
}

bool SetWindowTitle(X11Connection& x, WindowHandle window, std::string_view utf8) {
    std::lock_guard lock(x.mutex());
    X11ErrorTrap trap(x);
    Display* d = Dpy(x);
    XWindowAttributes wa;
    if (!XGetWindowAttributes(d, window, &wa)) return false;
    const std::string text(utf8);
    Atom utf8Type = Intern(d, "UTF8_STRING");
    XChangeProperty(d, window, Intern(d, "_NET_WM_NAME"), utf8Type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    // WM_NAME in the encodings older clients read: Latin-1 when it fits, else compound text.
    if (auto latin1 = Utf8ToLatin1(text)) {
        XChangeProperty(d, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(latin1->data()),
                        static_cast<int>(latin1->size()));
    } else {
        XTextProperty tp{};
        char* list[] = {const_cast<char*>(text.c_str())};
        if (Xutf8TextListToTextProperty(d, list, 1, XCompoundTextStyle, &tp) == Success && tp.value) {
            XSetWMName(d, window, &tp);
            XFree(tp.value);
        } else {
            XChangeProperty(d, window, XA_WM_NAME, utf8Type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
        }
    }
    return trap.sync() == 0;
}

std::string WindowClass(X11Connection& x, WindowHandle window) {
    std::lock_guard lock(x.mutex());
    X11ErrorTrap trap(x);
    XClassHint hint{};
    if (!XGetClassHint(Dpy(x), window, &hint)) return {};
    std::string out = hint.res_class ? hint.res_class : "";
    if (hint.res_class) XFree(hint.res_class);
    if (hint.res_name) XFree(hint.res_name);
    return out;
}

WindowHandle FindWindow(X11Connection& x, std::string_view className, std::string_view title) {
    std::lock_guard lock(x.mutex());
    X11ErrorTrap trap(x);
    Display* d = Dpy(x);
    for (Window w : TopLevels(d, x.root())) {
        if (!className.empty() && !ClassMatches(d, w, className)) continue;
        if (!title.empty() && TitleOf(d, w) != title) continue;
        return static_cast<WindowHandle>(w);
    }
    return 0;
}

bool WindowExists(X11Connection& x, WindowHandle window) {
    if (window == 0) return false;
    std::lock_guard lock(x.mutex());
    X11ErrorTrap trap(x);
    XWindowAttributes wa;
    return XGetWindowAttributes(Dpy(x), window, &wa) != 0;
}

}  // namespace orlo

namespace orlo {

bool RaiseWindow(X11Connection& x, WindowHandle window) {
    std::lock_guard lock(x.mutex());
    X11ErrorTrap trap(x);
    Display* d = Dpy(x);
    XWindowAttributes wa;
    if (!XGetWindowAttributes(d, window, &wa)) return false;
    XMapRaised(d, window);
    // Window managers decide the stacking themselves; _NET_ACTIVE_WINDOW asks them.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = Intern(d, "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager: the request comes from the operator
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    return trap.sync() == 0;
}

}  // namespace orlo

namespace orlo {

NewWindowWatch::NewWindowWatch(std::shared_ptr<X11Connection> x) : x_(std::move(x)) {}

NewWindowWatch::~NewWindowWatch() = default;

std::unique_ptr<NewWindowWatch> NewWindowWatch::Open(const std::string& display) {
    auto x = X11Connection::Open(display);
    if (!x) return nullptr;
    {
        std::lock_guard lock(x->mutex());
        X11ErrorTrap trap(*x);
        // Creation and destruction of the root's children; other clients may select these too.
        XSelectInput(Dpy(*x), x->root(), SubstructureNotifyMask);
        if (trap.sync() != 0) return nullptr;
    }
    return std::unique_ptr<NewWindowWatch>(new NewWindowWatch(std::move(x)));
}

void NewWindowWatch::readEvents() {
    Display* d = Dpy(*x_);
    while (x_->alive() && XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == CreateNotify && event.xcreatewindow.parent == x_->root()) {
            created_.push_back({event.xcreatewindow.window, 0});
        } else if (event.type == DestroyNotify) {
            // A window id may be given out again once its window is gone.
            std::erase_if(created_, [&](const Created& c) { return c.window == event.xdestroywindow.window; });
        }
    }
}

void NewWindowWatch::restart() {
    std::lock_guard lock(x_->mutex());
    created_.clear();
    if (!x_->alive()) return;
    X11ErrorTrap trap(*x_);
    // Everything created up to now has been announced once the server has answered.
    XSync(Dpy(*x_), False);
    readEvents();
    created_.clear();
}

WindowHandle NewWindowWatch::findWindowOf(ProcessId pid) {
    if (pid <= 0) return 0;
    std::lock_guard lock(x_->mutex());
    if (!x_->alive()) return 0;
    X11ErrorTrap trap(*x_);
    readEvents();
    Display* d = Dpy(*x_);
    for (Created& c : created_) {
        if (c.pid == 0) {
            c.pid = PidOf(d, c.window);
            ++windowsRead_;
        }
        if (c.pid == pid && Shown(d, c.window)) return static_cast<WindowHandle>(OwnerChainEnd(d, x_->root(), c.window));
    }
    return 0;
}

std::size_t NewWindowWatch::windowsRead() const {
    std::lock_guard lock(x_->mutex());
    return windowsRead_;
}

}  // namespace orlo
