#include "x11_surfaces.h"

#include "orlo/platform/keymap.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/keysym.h>

#include <algorithm>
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
    }
    channel->grabber = std::make_unique<ImageGrabber>(*connection, useSharedMemory);
    return channel;
}

Channel::~Channel() { grabber.reset(); }

namespace {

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
        std::span<const std::uint32_t> rest(keysyms);
        while (!rest.empty()) {
            auto lease = channel_->keyboard->lock();
            const auto keys = channel_->keyboard->prepare(rest);
            if (keys.empty()) return false;
            const bool anyShift =
                std::any_of(keys.begin(), keys.end(), [](const auto& k) { return k.shift; });
            const unsigned shiftKey = anyShift ? shiftKeycode() : 0;
            std::lock_guard lock(conn().mutex());
            X11ErrorTrap trap(conn());
            for (const auto& k : keys)
                if (!sendKey(k.keycode, true, k.shift, shiftKey) ||
                    !sendKey(k.keycode, false, k.shift, shiftKey))
                    return false;
            const bool ok = trap.sync() == 0;
            channel_->keyboard->sent();
            conn().drainEvents();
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

    std::shared_ptr<Channel> channel_;
    unsigned modifiers_ = 0;  // modifier keys held through keyDown, guarded by the connection's lock

private:
    // Called with the keyboard lease held.
    unsigned shiftKeycode() {
        auto k = channel_->keyboard->keyFor(XK_Shift_L);
        return k ? k->keycode : 0;
    }

    bool key(int vk, bool press) {
        const std::uint32_t ks = VirtualKeyToKeysym(vk);
        if (ks == 0 || !channel_->keyboard) return false;
        auto lease = channel_->keyboard->lock();
        auto k = channel_->keyboard->keyFor(ks);
        if (!k) return false;
        unsigned shiftKey = k->shift ? shiftKeycode() : 0;
        std::lock_guard lock(conn().mutex());
        X11ErrorTrap trap(conn());
        if (!sendKey(k->keycode, press, k->shift, shiftKey)) return false;
        const bool ok = trap.sync() == 0;
        channel_->keyboard->sent();
        if (ok) {
            if (press)
                modifiers_ |= ModifierMask(vk);
            else
                modifiers_ &= ~ModifierMask(vk);
        }
        conn().drainEvents();
        return ok;
    }
};

class BoundSurface final : public SurfaceBase {
public:
    BoundSurface(std::shared_ptr<Channel> channel, Window window)
        : SurfaceBase(std::move(channel)), window_(window) {}

    // Checks the window and redirects it off-screen; false when it does not exist.
    bool bind() {
        std::lock_guard lock(conn().mutex());
        if (!conn().alive()) return false;
        X11ErrorTrap trap(conn());
        XWindowAttributes wa;
        if (!XGetWindowAttributes(dpy(), window_, &wa)) return false;
        if (channel_->composite) {
            XCompositeRedirectWindow(dpy(), window_, CompositeRedirectAutomatic);
            redirected_ = trap.sync() == 0;
        }
        return true;
    }

    ~BoundSurface() override {
        std::lock_guard lock(conn().mutex());
        if (!redirected_ || !conn().alive()) return;
        X11ErrorTrap trap(conn());  // the window may be gone already
        XCompositeUnredirectWindow(dpy(), window_, CompositeRedirectAutomatic);
        trap.sync();
    }

    WindowHandle window() const override { return static_cast<WindowHandle>(window_); }

    bool capture(Image& frame) override {
        std::lock_guard lock(conn().mutex());
        if (!conn().alive()) return false;
        conn().drainEvents();
        X11ErrorTrap trap(conn());
        XWindowAttributes wa;
        // An unmapped window has no pixels to read.
        if (!XGetWindowAttributes(dpy(), window_, &wa) || wa.map_state != IsViewable) return false;
        if (!redirected_) {
            return channel_->grabber->grab(window_, 0, 0, wa.visual, wa.depth, wa.width, wa.height, frame) &&
                   trap.check() == 0;
        }
        // The window's own pixmap holds what it draws, whatever covers it; it includes the border.
        Pixmap pixmap = XCompositeNameWindowPixmap(dpy(), window_);
        const bool ok = channel_->grabber->grab(pixmap, wa.border_width, wa.border_width, wa.visual, wa.depth,
                                                wa.width, wa.height, frame) &&
                        trap.check() == 0;
        XFreePixmap(dpy(), pixmap);
        return ok;
    }

    bool moveTo(int x, int y) override {
        std::lock_guard lock(conn().mutex());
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
    bool sendKey(unsigned keycode, bool press, bool shift, unsigned) override {
        XEvent ev{};
        XKeyEvent& k = ev.xkey;
        k.type = press ? KeyPress : KeyRelease;
        fill(k);
        k.state = modifiers_ | (shift ? ShiftMask : 0);
        k.keycode = keycode;
        return XSendEvent(dpy(), window_, False, press ? KeyPressMask : KeyReleaseMask, &ev) != 0;
    }

private:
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

    bool clickButton(unsigned button) {
        std::lock_guard lock(conn().mutex());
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
        return finish(trap);
    }

    Window window_;
    bool redirected_ = false;
    int x_ = 0, y_ = 0, rootX_ = 0, rootY_ = 0;
};

class Desktop final : public SurfaceBase {
public:
    using SurfaceBase::SurfaceBase;

    WindowHandle window() const override { return 0; }

    bool capture(Image& frame) override {
        std::lock_guard lock(conn().mutex());
        if (!conn().alive()) return false;
        conn().drainEvents();
        X11ErrorTrap trap(conn());
        XWindowAttributes wa;
        if (!XGetWindowAttributes(dpy(), conn().root(), &wa)) return false;
        return channel_->grabber->grab(conn().root(), 0, 0, wa.visual, wa.depth, wa.width, wa.height,
                                       frame) &&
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
        std::lock_guard lock(conn().mutex());
        if (!conn().alive() || !channel_->xtest) return false;
        X11ErrorTrap trap(conn());
        if (!request()) return false;
        const bool ok = trap.sync() == 0;
        conn().drainEvents();
        return ok;
    }

    bool clickButton(unsigned button) {
        return run([&] {
            return XTestFakeButtonEvent(dpy(), button, True, CurrentTime) != 0 &&
                   XTestFakeButtonEvent(dpy(), button, False, CurrentTime) != 0;
        });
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
