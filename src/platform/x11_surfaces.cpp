#include "x11_surfaces.h"

#include "orlo/platform/keymap.h"

#include "wine_input.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>

namespace orlo::x11 {

std::shared_ptr<Channel> Channel::Open(const std::string& display, bool useSharedMemory,
                                       std::shared_ptr<KeyboardMapper> keyboard) {
    auto connection = X11Connection::Open(display);
    if (!connection) return nullptr;
    auto channel = std::make_shared<Channel>();
    channel->connection = connection;
    channel->keyboard = std::move(keyboard);
    {
        std::lock_guard lock(connection->mutex());
        Display* d = Dpy(*connection);
        int event = 0, error = 0, major = 0, minor = 0;
        // Naming a window's pixmap needs Composite 0.2.
        channel->composite = XCompositeQueryExtension(d, &event, &error) &&
                             XCompositeQueryVersion(d, &major, &minor) && (major > 0 || minor >= 2);
        channel->xtest = XTestQueryExtension(d, &event, &error, &major, &minor);
        if (XDamageQueryExtension(d, &event, &error) && XDamageQueryVersion(d, &major, &minor))
            channel->damageEvent = event;
        // Regions (to read back where a window was drawn) need XFixes 2.
        channel->regions =
            XFixesQueryExtension(d, &event, &error) && XFixesQueryVersion(d, &major, &minor) && major >= 2;
        // The channel outlives its connection's use: the handler goes with it (~Channel).
        connection->setEventHandler([c = channel.get()](XEvent& ev) { c->onEvent(ev); });
    }
    channel->grabber = std::make_unique<ImageGrabber>(*connection, useSharedMemory);
    return channel;
}

Channel::~Channel() {
    if (reader_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
        reader_.join();
    }
    if (wakeFd_ >= 0) ::close(wakeFd_);
    {
        std::lock_guard lock(connection->mutex());
        connection->setEventHandler(nullptr);
    }
    grabber.reset();
}

std::uint64_t WindowWatch::look(Display* d) {
    if (pending && looks - readUpTo >= kMostUnread) {
        XFixesSetRegion(d, pending, nullptr, 0);
        areas.clear();
        readUpTo = forgottenUpTo = looks;
    }
    if (pending) {
        XDamageSubtract(d, damage, None, cleared);  // `cleared` gets the damage taken
        XFixesUnionRegion(d, pending, pending, cleared);
    } else {
        XDamageSubtract(d, damage, None, None);
    }
    return ++looks;
}

bool WindowWatch::changedSince(Display* d, std::uint64_t stamp, std::vector<PixelRect>& out) {
    out.clear();
    if (!pending || stamp == 0 || stamp <= structureLook || stamp < forgottenUpTo || stamp > looks)
        return false;
    if (readUpTo < looks) {  // read back the looks' damage not read yet (one round trip)
        int count = 0;
        XRectangle* rects = XFixesFetchRegion(d, pending, &count);
        Areas read{readUpTo, looks, {}};
        for (int i = 0; rects && i < count; ++i)
            read.rects.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
        if (rects) XFree(rects);
        XFixesSetRegion(d, pending, nullptr, 0);
        areas.push_front(std::move(read));
        if (areas.size() > kKeptAreas) areas.pop_back();
        readUpTo = looks;
    }
    // The entries from the latest back to the one that holds look `stamp`; an entry read
    // across it (drawn partly before the look) is taken whole.
    for (const Areas& a : areas) {
        if (a.upTo <= stamp) return true;
        out.insert(out.end(), a.rects.begin(), a.rects.end());
        if (a.after <= stamp) return true;
    }
    return false;  // the entries that far back are no longer kept
}

std::shared_ptr<WindowWatch> Channel::watch(unsigned long window) {
    if (damageEvent < 0 || !connection->alive()) return nullptr;
    if (auto it = watches_.find(window); it != watches_.end()) {
        ++it->second->users;
        return it->second;
    }
    Display* d = Dpy(*connection);
    X11ErrorTrap trap(*connection);
    auto w = std::make_shared<WindowWatch>();
    // One event when the window's damage goes from none to some; each capture clears it
    // (XDamageSubtract) so that the next drawing reports again.
    w->damage = XDamageCreate(d, window, XDamageReportNonEmpty);
    XSelectInput(d, window, StructureNotifyMask);
    if (trap.sync() != 0) {
        XDamageDestroy(d, w->damage);
        XSelectInput(d, window, NoEventMask);
        trap.sync();
        return nullptr;
    }
    if (regions) {
        w->cleared = XFixesCreateRegion(d, nullptr, 0);
        w->pending = XFixesCreateRegion(d, nullptr, 0);
    }
    w->users = 1;
    watches_.emplace(window, w);
    if (!reader_.joinable()) {
        wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
        if (wakeFd_ >= 0) reader_ = std::thread([this] { readEvents(); });
    }
    return w;
}

void Channel::unwatch(unsigned long window) {
    auto it = watches_.find(window);
    if (it == watches_.end() || --it->second->users > 0) return;
    if (connection->alive()) {
        X11ErrorTrap trap(*connection);  // the window and its Damage object may be gone already
        XDamageDestroy(Dpy(*connection), it->second->damage);
        if (it->second->pending) {
            XFixesDestroyRegion(Dpy(*connection), it->second->cleared);
            XFixesDestroyRegion(Dpy(*connection), it->second->pending);
        }
        XSelectInput(Dpy(*connection), window, NoEventMask);
        trap.sync();
    }
    watches_.erase(it);
}

void Channel::onEvent(XEvent& ev) {
    unsigned long window = 0;
    if (damageEvent >= 0 && ev.type == damageEvent + XDamageNotify)
        window = reinterpret_cast<XDamageNotifyEvent&>(ev).drawable;
    else if (ev.type == ConfigureNotify || ev.type == MapNotify || ev.type == UnmapNotify ||
             ev.type == DestroyNotify)
        window = ev.xany.window;  // the watched window the event is reported on
    if (window == 0) return;
    auto it = watches_.find(window);
    if (it == watches_.end()) return;
    WindowWatch& w = *it->second;
    w.lastEventSerial = std::max(w.lastEventSerial, ev.xany.serial);
    // A resize, map or unmap read now may have come after any look so far.
    if (ev.type == ConfigureNotify || ev.type == MapNotify || ev.type == UnmapNotify ||
        ev.type == DestroyNotify)
        w.structureLook = w.looks;
    {
        std::lock_guard lock(waitMutex);
        w.generation.fetch_add(1);
    }
    w.changed.notify_all();
}

// Reads the connection's events as they arrive while no surface is making a request (a
// surface reads them itself then, with the replies). Waiters are woken by onEvent.
void Channel::readEvents() {
    const int xfd = ConnectionNumber(Dpy(*connection));
    for (;;) {
        pollfd fds[2] = {{xfd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) break;  // the channel closes
        bool alive = true;
        {
            std::lock_guard lock(connection->mutex());
            connection->drainEvents();
            alive = connection->alive();
        }
        if (!alive || (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
            // The server is gone: wake the waiters, which then see the connection lost.
            std::lock_guard lock(connection->mutex());
            { std::lock_guard wait(waitMutex); }
            for (auto& [window, watch] : watches_) watch->changed.notify_all();
            break;
        }
    }
}

namespace {

// The connection's lock for a surface's requests. Events that came in with the replies are
// handed to the change tracking before the lock goes, so none wait unread in Xlib's queue.
class Session {
public:
    explicit Session(X11Connection& connection) : connection_(connection), lock_(connection.mutex()) {}
    ~Session() { connection_.drainEvents(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    X11Connection& connection_;
    std::lock_guard<std::mutex> lock_;
};

constexpr PixelRect kWholeWindow{0, 0, 1 << 30, 1 << 30};

// The part of `r` inside a width × height window; empty when none.
PixelRect ClipRegion(const PixelRect& r, int width, int height) {
    const long long x1 = std::max(r.x, 0), y1 = std::max(r.y, 0);
    const long long x2 = std::min<long long>(static_cast<long long>(r.x) + std::max(r.width, 0), width);
    const long long y2 = std::min<long long>(static_cast<long long>(r.y) + std::max(r.height, 0), height);
    if (x1 >= x2 || y1 >= y2) return {};
    return {static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2 - x1), static_cast<int>(y2 - y1)};
}

// A region that lies wholly outside the window reads nothing: an empty frame.
void EmptyFrame(Image& frame) {
    frame.width = frame.height = frame.stride = 0;
    frame.pixels.clear();
}

unsigned ModifierMask(int vk) {
    switch (vk) {
        case 16:
        case 160:
        case 161: return ShiftMask;
        case 17:
        case 162:
        case 163: return ControlMask;
        case 18:
        case 164:
        case 165: return Mod1Mask;
        default: return 0;
    }
}

// Keyboard input shared by both surfaces: virtual keys and text become keycodes through the
// server's keyboard mapper; the surface sends them its own way.
class SurfaceBase : public X11Surface {
public:
    explicit SurfaceBase(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}

    bool keyDown(int vk) override { return key(vk, true); }
    bool keyUp(int vk) override { return key(vk, false); }

    bool typeText(std::string_view utf8) override {
        auto text = DecodeUtf8(utf8);
        if (!text) return false;
        std::vector<std::uint32_t> keysyms;
        for (std::size_t i = 0; i < text->size(); ++i) {
            if ((*text)[i] == U'\r' && i + 1 < text->size() && (*text)[i + 1] == U'\n')
                continue;  // CR LF: one Return
            std::uint32_t ks = CodepointToKeysym((*text)[i]);
            if (ks == 0) return false;  // nothing is typed when part of the text cannot be
            keysyms.push_back(ks);
        }
        if (!channel_->keyboard) return false;
        const auto turn = inputTurn();
        std::span<const std::uint32_t> rest(keysyms);
        while (!rest.empty()) {
            auto lease = channel_->keyboard->lock();
            if (!beforeBorrowing(rest)) return false;
            const auto keys = channel_->keyboard->prepare(rest, borrowLimit());
            if (keys.empty()) return false;
            const bool anyShift =
                std::any_of(keys.begin(), keys.end(), [](const auto& k) { return k.shift; });
            const bool anyBorrowed =
                std::any_of(keys.begin(), keys.end(), [](const auto& k) { return k.borrowed; });
            const unsigned shiftKey = anyShift ? shiftKeycode() : 0;
            bool ok = true;
            {
                Session lock(conn());
                X11ErrorTrap trap(conn());
                beforeKeys();
                for (const auto& k : keys)
                    if (!sendKey(k.keycode, true, k.shift, shiftKey) ||
                        !sendKey(k.keycode, false, k.shift, shiftKey))
                        return false;
                ok = trap.sync() == 0;
                conn().drainEvents();
            }
            // A borrowed keycode keeps its character until the receiver has read the keys.
            ok = ok && afterInput(anyBorrowed);
            channel_->keyboard->sent();
            if (!ok) return false;
            rest = rest.subspan(keys.size());
        }
        return true;
    }

    bool usesSharedMemory() const override {
        std::lock_guard lock(channel_->connection->mutex());
        return channel_->grabber->usesSharedMemory();
    }

protected:
    X11Connection& conn() const { return *channel_->connection; }
    Display* dpy() const { return Dpy(*channel_->connection); }

    // Sends one key event; called with the connection's lock held and a trap active.
    virtual bool sendKey(unsigned keycode, bool press, bool shift, unsigned shiftKeycode) = 0;

    // What a surface adds around its input (the Wine windows' needs; nothing by default):
    // a turn held for a whole input, a cap on the spare keycodes a text may borrow, what is
    // sent before a text borrows keycodes (with the keyboard lease held), what is sent before
    // keys (with the connection's lock held), and a wait until the receiver has handled an
    // input (keys, a text or a click).
    virtual std::unique_lock<std::mutex> inputTurn() { return {}; }
    virtual std::size_t borrowLimit() const { return SIZE_MAX; }
    virtual bool beforeBorrowing(std::span<const std::uint32_t>) { return true; }
    virtual void beforeKeys() {}
    virtual bool afterInput(bool /*borrowedKeys*/) { return true; }

    // Called with the keyboard lease held.
    unsigned shiftKeycode() {
        auto k = channel_->keyboard->keyFor(XK_Shift_L);
        return k ? k->keycode : 0;
    }

    std::shared_ptr<Channel> channel_;
    unsigned modifiers_ = 0;  // modifier keys held through keyDown, guarded by the connection's lock

private:
    bool key(int vk, bool press) {
        const std::uint32_t ks = VirtualKeyToKeysym(vk);
        if (ks == 0 || !channel_->keyboard) return false;
        const auto turn = inputTurn();
        auto lease = channel_->keyboard->lock();
        auto k = channel_->keyboard->keyFor(ks);
        if (!k) return false;
        unsigned shiftKey = k->shift ? shiftKeycode() : 0;
        bool ok = false;
        {
            Session lock(conn());
            X11ErrorTrap trap(conn());
            beforeKeys();
            if (!sendKey(k->keycode, press, k->shift, shiftKey)) return false;
            ok = trap.sync() == 0;
            if (ok) {
                if (press)
                    modifiers_ |= ModifierMask(vk);
                else
                    modifiers_ &= ~ModifierMask(vk);
            }
            conn().drainEvents();
        }
        ok = ok && afterInput(false);
        channel_->keyboard->sent();
        return ok;
    }
};

class BoundSurface final : public SurfaceBase {
public:
    BoundSurface(std::shared_ptr<Channel> channel, Window window)
        : SurfaceBase(std::move(channel)), window_(window) {}

    // Checks the window and redirects it off-screen; false when it does not exist.
    bool bind() {
        Session lock(conn());
        if (!conn().alive()) return false;
        X11ErrorTrap trap(conn());
        XWindowAttributes wa;
        if (!XGetWindowAttributes(dpy(), window_, &wa)) return false;
        if (channel_->composite) {
            XCompositeRedirectWindow(dpy(), window_, CompositeRedirectAutomatic);
            redirected_ = trap.sync() == 0;
        }
        // Changes are tracked only where the window's own pixels are read: unredirected, a
        // capture shows whatever covers the window, which the window's damage does not report.
        if (redirected_) watch_ = channel_->watch(window_);
        wine_ = WineInput::ForWindow(conn(), window_);
        return true;
    }

    ~BoundSurface() override {
        Session lock(conn());
        if (watch_) channel_->unwatch(window_);
        if (!redirected_ || !conn().alive()) return;
        X11ErrorTrap trap(conn());  // the window may be gone already
        XCompositeUnredirectWindow(dpy(), window_, CompositeRedirectAutomatic);
        trap.sync();
    }

    WindowHandle window() const override { return static_cast<WindowHandle>(window_); }

    std::uint64_t generation() override {
        // A lost connection tracks nothing: every search captures, and fails.
        return watch_ && conn().alive() ? watch_->generation.load() : 0;
    }

    std::uint64_t capturedGeneration() const override { return captured_; }

    std::uint64_t waitForChange(std::uint64_t seen, std::chrono::steady_clock::time_point deadline,
                                std::stop_token stop) override {
        if (!watch_) return 0;
        {
            std::unique_lock lock(channel_->waitMutex);
            watch_->changed.wait_until(lock, stop, deadline, [&] {
                return watch_->generation.load() != seen || !conn().alive();
            });
        }
        return generation();
    }

    // With change tracking, the window's damage is cleared before its pixels are read, so any
    // drawing after the clear reports anew: the pixels read belong to the generation counted
    // after the read, unless a change was reported from after the clear (then their
    // generation is unknown).
    bool capture(Image& frame) override {
        RegionCapture out;
        return captureRegion(frame, kWholeWindow, out);
    }

    // Only the region's rows and columns are read (XShmGetImage / XGetImage of the
    // sub-rectangle) and copied.
    bool captureRegion(Image& frame, PixelRect region, RegionCapture& out) override {
        captured_ = 0;
        Session lock(conn());
        if (!conn().alive()) return false;
        conn().drainEvents();
        X11ErrorTrap trap(conn());
        XWindowAttributes wa;
        // An unmapped window has no pixels to read.
        if (!XGetWindowAttributes(dpy(), window_, &wa) || wa.map_state != IsViewable) return false;
        out = {wa.width, wa.height, ClipRegion(region, wa.width, wa.height)};
        unsigned long cleared = 0;
        std::uint64_t look = 0;
        if (watch_) {
            cleared = NextRequest(dpy());
            look = watch_->look(dpy());
        }
        if (!read(wa, out.rect, frame, trap)) return false;
        conn().drainEvents();
        if (watch_ && watch_->lastEventSerial < cleared) captured_ = watch_->generation.load();
        captureStamp_ = look;
        return true;
    }

    std::uint64_t captureStamp() const override { return captureStamp_; }

    // A look without a capture: the damage so far is cleared and read back with the rest since
    // look `stamp` (one round trip).
    bool changedSince(std::uint64_t stamp, std::vector<PixelRect>& areas, ChangeLook& out) override {
        out = {};
        areas.clear();
        Session lock(conn());
        if (!watch_ || !conn().alive()) return false;
        conn().drainEvents();
        X11ErrorTrap trap(conn());
        const unsigned long cleared = NextRequest(dpy());
        out.stamp = watch_->look(dpy());
        bool known = watch_->changedSince(dpy(), stamp, areas);
        conn().drainEvents();
        if (trap.check() != 0) return false;  // the window is gone
        known = known && stamp > watch_->structureLook;
        if (watch_->lastEventSerial < cleared) out.generation = watch_->generation.load();
        return known;
    }

    bool moveTo(int x, int y) override {
        Session lock(conn());
        if (!conn().alive()) return false;
        X11ErrorTrap trap(conn());
        x_ = x;
        y_ = y;
        if (!updateRootPosition()) return false;
        XEvent ev{};
        XMotionEvent& m = ev.xmotion;
        m.type = MotionNotify;
        fill(m);
        m.is_hint = NotifyNormal;
        m.state = modifiers_;
        XSendEvent(dpy(), window_, False, PointerMotionMask, &ev);
        return finish(trap);
    }

    bool click(MouseButton button) override {
        return clickButton(button == MouseButton::Left ? Button1 : Button3);
    }

    bool doubleClick() override { return clickButton(Button1) && clickButton(Button1); }

    bool wheelDown() override { return clickButton(Button5); }

protected:
    // A shifted key goes between real Shift press and release events, unless Shift is held
    // already: some clients (Wine) ignore the Shift bit of a synthetic event's state.
    bool sendKey(unsigned keycode, bool press, bool shift, unsigned shiftKeycode) override {
        const bool realShift = shift && shiftKeycode != 0 && !(modifiers_ & ShiftMask);
        bool ok = true;
        if (realShift && press) ok &= sendOne(shiftKeycode, true, modifiers_);
        ok &= sendOne(keycode, press, modifiers_ | (shift ? ShiftMask : 0));
        if (realShift && !press) ok &= sendOne(shiftKeycode, false, modifiers_ | ShiftMask);
        return ok;
    }

    std::unique_lock<std::mutex> inputTurn() override {
        return wine_ ? wine_->turn() : std::unique_lock<std::mutex>{};
    }

    std::size_t borrowLimit() const override { return wine_ ? WineInput::kBorrowedKeycodes : SIZE_MAX; }

    // Wine's Xlib follows mapping changes only once it has looked up a key: the first text
    // that borrows keycodes is preceded by a Shift release, read before the mapping changes.
    bool beforeBorrowing(std::span<const std::uint32_t> keysyms) override {
        if (!wine_ || warmed_ || channel_->keyboard->allOnKeyboard(keysyms)) return true;
        const unsigned shiftKey = shiftKeycode();
        {
            Session lock(conn());
            X11ErrorTrap trap(conn());
            if (shiftKey == 0 || !sendOne(shiftKey, false, modifiers_) || trap.sync() != 0) return false;
        }
        warmed_ = wine_->roundTrips(window_, 1);
        return warmed_;
    }

    void beforeKeys() override {
        if (wine_) WineInput::Activate(conn(), window_);
    }

    // Wine answers a round trip when it looks at its X events: the first answer says it has
    // read the input (the messages are queued), the second comes once the program has taken
    // every queued message and waits again: the keys are translated, with this mapping, and no
    // other window of the prefix can be activated before they are. (A program busy with more
    // than 200 messages looks earlier; one more trip covers a borrowed keycode's text then.)
    bool afterInput(bool borrowedKeys) override {
        if (!wine_) return true;
        return wine_->roundTrips(window_, borrowedKeys ? 3 : 2);
    }

private:
    bool sendOne(unsigned keycode, bool press, unsigned state) {
        XEvent ev{};
        XKeyEvent& k = ev.xkey;
        k.type = press ? KeyPress : KeyRelease;
        fill(k);
        k.state = state;
        k.keycode = keycode;
        return XSendEvent(dpy(), window_, False, press ? KeyPressMask : KeyReleaseMask, &ev) != 0;
    }

    // Common fields of pointer and key events at the current pointer position.
    template <typename E>
    void fill(E& e) {
        e.display = dpy();
        e.window = window_;
        e.root = conn().root();
        e.subwindow = None;
        e.time = conn().serverTime();
        e.x = x_;
        e.y = y_;
        e.x_root = rootX_;
        e.y_root = rootY_;
        e.same_screen = True;
    }

    bool updateRootPosition() {
        Window child = None;
        return XTranslateCoordinates(dpy(), window_, conn().root(), x_, y_, &rootX_, &rootY_, &child) != 0;
    }

    bool finish(X11ErrorTrap& trap) {
        const bool ok = trap.sync() == 0;
        conn().drainEvents();
        return ok;
    }

    // A click activates a Wine window: it takes the prefix's turn until Wine has read it.
    bool clickButton(unsigned button) {
        const auto turn = inputTurn();
        bool ok = false;
        {
            Session lock(conn());
            if (!conn().alive()) return false;
            X11ErrorTrap trap(conn());
            if (!updateRootPosition()) return false;  // the window moved or vanished
            XEvent ev{};
            XButtonEvent& b = ev.xbutton;
            b.type = ButtonPress;
            fill(b);
            b.state = modifiers_;
            b.button = button;
            XSendEvent(dpy(), window_, False, ButtonPressMask, &ev);
            b.type = ButtonRelease;
            b.state = modifiers_ | (Button1Mask << (button - Button1));
            XSendEvent(dpy(), window_, False, ButtonReleaseMask, &ev);
            ok = finish(trap);
        }
        return ok && afterInput(false);
    }

    bool read(const XWindowAttributes& wa, const PixelRect& r, Image& frame, X11ErrorTrap& trap) {
        if (r.empty()) {
            EmptyFrame(frame);
            return trap.check() == 0;
        }
        if (!redirected_) {
            return channel_->grabber->grab(window_, r.x, r.y, wa.visual, wa.depth, r.width, r.height,
                                           frame) &&
                   trap.check() == 0;
        }
        // The window's own pixmap holds what it draws, whatever covers it; it includes the border.
        Pixmap pixmap = XCompositeNameWindowPixmap(dpy(), window_);
        const bool ok = channel_->grabber->grab(pixmap, wa.border_width + r.x, wa.border_width + r.y,
                                                wa.visual, wa.depth, r.width, r.height, frame) &&
                        trap.check() == 0;
        XFreePixmap(dpy(), pixmap);
        return ok;
    }

    Window window_;
    bool redirected_ = false;
    std::shared_ptr<WindowWatch> watch_;  // null: changes not tracked
    std::shared_ptr<WineInput> wine_;     // null: not a Wine window
    bool warmed_ = false;                 // Wine follows mapping changes for this window
    std::uint64_t captured_ = 0;          // the generation of the last capture's pixels
    std::uint64_t captureStamp_ = 0;      // the look of the last capture (WindowWatch::look)
    int x_ = 0, y_ = 0, rootX_ = 0, rootY_ = 0;
};

class Desktop final : public SurfaceBase {
public:
    using SurfaceBase::SurfaceBase;

    WindowHandle window() const override { return 0; }

    bool capture(Image& frame) override {
        RegionCapture out;
        return captureRegion(frame, kWholeWindow, out);
    }

    bool captureRegion(Image& frame, PixelRect region, RegionCapture& out) override {
        Session lock(conn());
        if (!conn().alive()) return false;
        conn().drainEvents();
        X11ErrorTrap trap(conn());
        XWindowAttributes wa;
        if (!XGetWindowAttributes(dpy(), conn().root(), &wa)) return false;
        out = {wa.width, wa.height, ClipRegion(region, wa.width, wa.height)};
        if (out.rect.empty()) {
            EmptyFrame(frame);
            return true;
        }
        return channel_->grabber->grab(conn().root(), out.rect.x, out.rect.y, wa.visual, wa.depth,
                                       out.rect.width, out.rect.height, frame) &&
               trap.check() == 0;
    }

    bool moveTo(int x, int y) override {
        return run([&] { return XTestFakeMotionEvent(dpy(), conn().screen(), x, y, CurrentTime) != 0; });
    }

    bool click(MouseButton button) override {
        return clickButton(button == MouseButton::Left ? Button1 : Button3);
    }
    bool doubleClick() override { return clickButton(Button1) && clickButton(Button1); }
    bool wheelDown() override { return clickButton(Button5); }

protected:
    bool sendKey(unsigned keycode, bool press, bool shift, unsigned shiftKeycode) override {
        if (!channel_->xtest) return false;
        bool ok = true;
        if (shift && press && shiftKeycode)
            ok &= XTestFakeKeyEvent(dpy(), shiftKeycode, True, CurrentTime) != 0;
        ok &= XTestFakeKeyEvent(dpy(), keycode, press ? True : False, CurrentTime) != 0;
        if (shift && !press && shiftKeycode)
            ok &= XTestFakeKeyEvent(dpy(), shiftKeycode, False, CurrentTime) != 0;
        return ok;
    }

private:
    template <typename F>
    bool run(F&& request) {
        Session lock(conn());
        if (!conn().alive() || !channel_->xtest) return false;
        X11ErrorTrap trap(conn());
        if (!request()) return false;
        const bool ok = trap.sync() == 0;
        conn().drainEvents();
        return ok;
    }

    // A real click activates the Wine window under the pointer: it takes that window's prefix
    // turn until Wine has handled it, as a click on a bound window does.
    bool clickButton(unsigned button) {
        Window target = None;
        std::shared_ptr<WineInput> wine;
        {
            Session lock(conn());
            if (!conn().alive()) return false;
            X11ErrorTrap trap(conn());
            Window root = None, child = None;
            int rx = 0, ry = 0, wx = 0, wy = 0;
            unsigned mask = 0;
            if (XQueryPointer(dpy(), conn().root(), &root, &child, &rx, &ry, &wx, &wy, &mask) &&
                child != None) {
                target = ClientWindow(dpy(), child);
                wine = WineInput::ForWindow(conn(), target);
            }
            trap.sync();
        }
        const auto turn = wine ? wine->turn() : std::unique_lock<std::mutex>{};
        const bool ok = run([&] {
            return XTestFakeButtonEvent(dpy(), button, True, CurrentTime) != 0 &&
                   XTestFakeButtonEvent(dpy(), button, False, CurrentTime) != 0;
        });
        // The click may close the window (a launcher's button): then there is nothing to wait for.
        if (ok && wine) wine->roundTrips(target, 2);
        return ok;
    }
};

}  // namespace

std::unique_ptr<X11Surface> BindWindowSurface(std::shared_ptr<Channel> channel, Window window) {
    if (!channel || window == None) return nullptr;
    auto surface = std::make_unique<BoundSurface>(std::move(channel), window);
    if (!surface->bind()) return nullptr;
    return surface;
}

std::unique_ptr<X11Surface> DesktopSurface(std::shared_ptr<Channel> channel) {
    if (!channel) return nullptr;
    return std::make_unique<Desktop>(std::move(channel));
}

}  // namespace orlo::x11
