// zhengtu.dat: the stand-in game client. A plain Xlib program that shows the screens of
// orlo/standin/scenes.h, drawn from the picture files and "zk.txt" of its data folder, and
// reacts to clicks and keys, synthetic (XSendEvent) or real (XTest, a keyboard and mouse).
//
// Its settings come from the environment (orlo/standin/program.h).

#include "orlo/standin/client_state.h"
#include "orlo/standin/program.h"
#include "orlo/standin/render.h"
#include "orlo/standin/scenes.h"
#include "orlo/standin/sea.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace orlo;
using namespace orlo::standin;

constexpr const char* kProgram = kProgramName;
constexpr const char* kClass = kWindowClass;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::filesystem::path ProgramFolder(const char* argv0) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv0, ec);
    return exe.parent_path();
}

std::int64_t NowUs() { return SteadyMicroseconds(); }
std::int64_t NowMs() { return SteadyMilliseconds(); }

class EventLog {
public:
    explicit EventLog(const std::string& path) {
        if (path.empty()) return;
        fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) std::fprintf(stderr, "%s: cannot open the log file %s\n", kProgram, path.c_str());
    }
    ~EventLog() {
        if (fd_ >= 0) ::close(fd_);
    }
    // One write per line, so lines of several clients sharing the file do not interleave.
    void line(const std::string& kind, const std::vector<std::pair<std::string, std::string>>& fields) {
        if (fd_ < 0) return;
        const std::string text = LogLine(kind, ::getpid(), fields);
        [[maybe_unused]] auto written = ::write(fd_, text.data(), text.size());
    }
    void lines(const std::vector<Record>& records) {
        for (const Record& r : records) line(r.kind, r.fields);
    }

private:
    int fd_ = -1;
};

int IgnoreXError(Display*, XErrorEvent*) { return 0; }
int ServerGone(Display*) { std::_Exit(0); }

class Client {
public:
    Client(Display* d, ClientState& state, Assets& assets, EventLog& log,
           std::optional<std::pair<int, int>> gamePos, std::vector<SeaMonster> monsters)
        : d_(d),
          state_(state),
          assets_(assets),
          log_(log),
          gamePos_(gamePos),
          monsters_(std::move(monsters)) {
        screen_ = DefaultScreen(d_);
        visual_ = DefaultVisual(d_, screen_);
        depth_ = DefaultDepth(d_, screen_);
        deleteWindow_ = XInternAtom(d_, "WM_DELETE_WINDOW", False);
    }

    bool start() {
        if (visual_->c_class != TrueColor || depth_ < 15) {
            std::fprintf(stderr, "%s: the display needs a TrueColor visual\n", kProgram);
            return false;
        }
        open();
        logScene();
        return true;
    }

    // A popup every `ms` ms on the game scene (0: none).
    void setPulse(int ms) {
        pulseMs_ = ms;
        if (ms <= 0) return;
        std::minstd_rand random(static_cast<unsigned>(::getpid()));
        nextPulseUs_ = NowUs() + static_cast<std::int64_t>(random() % static_cast<unsigned>(ms)) * 1000;
    }

    int run() {
        const int fd = ConnectionNumber(d_);
        for (;;) {
            if (pulseMs_ > 0 && XPending(d_) == 0) {
                const std::int64_t waitUs = nextPulseUs_ - NowUs();
                if (waitUs <= 0) {
                    pulse();
                    continue;
                }
                pollfd p{fd, POLLIN, 0};
                ::poll(&p, 1, static_cast<int>(waitUs / 1000) + 1);
                continue;
            }
            XEvent ev;
            XNextEvent(d_, &ev);
            if (ev.xany.window != window_ && ev.type != MappingNotify) continue;
            switch (ev.type) {
                case Expose:
                    if (ev.xexpose.count == 0) present(true);
                    break;
                case ButtonPress:
                    apply(state_.press(ev.xbutton.x, ev.xbutton.y, static_cast<int>(ev.xbutton.button),
                                       NowMs()));
                    if (const auto closed = pulse_.pressed(state_)) log_.lines({*closed});
                    break;
                case KeyPress: {
                    char buf[32];
                    KeySym keysym = NoSymbol;
                    XLookupString(&ev.xkey, buf, sizeof buf, &keysym, nullptr);
                    if (keysym != NoSymbol)
                        apply(state_.key(static_cast<std::uint32_t>(keysym),
                                         (ev.xkey.state & ControlMask) != 0));
                    break;
                }
                case MappingNotify:
                    // Senders put characters that are not on the keyboard on spare keycodes: read the
                    // new mapping before decoding the next key.
                    XRefreshKeyboardMapping(&ev.xmapping);
                    break;
                case ClientMessage:
                    if (static_cast<Atom>(ev.xclient.data.l[0]) == deleteWindow_) return 0;
                    break;
                case DestroyNotify:
                    return 0;
                default:
                    break;
            }
        }
    }

private:
    void pulse() {
        nextPulseUs_ += static_cast<std::int64_t>(pulseMs_) * 1000;
        if (nextPulseUs_ < NowUs()) nextPulseUs_ = NowUs() + static_cast<std::int64_t>(pulseMs_) * 1000;
        if (!PulsePopup::MayOpen(state_)) return;
        apply(state_.key(XK_F12, false));
        if (state_.popups().empty()) return;
        XSync(d_, False);  // drawn: the server has the picture
        log_.lines({pulse_.shown()});
    }

    void apply(const ClientState::Result& r) {
        log_.lines(ResultRecords(r));
        if (r.windowChanged) {
            Window old = window_;
            open();
            XDestroyWindow(d_, old);
        } else if (r.changed) {
            present(false);
        }
        if (state_.scene().name != sceneLogged_) logScene();
    }

    void logScene() {
        sceneLogged_ = state_.scene().name;
        log_.lines(SceneRecords(sceneLogged_, monsters_));
    }

    void open() {
        const bool game = state_.window() == WindowKind::Game;
        const auto [gx, gy] = gamePos_ ? *gamePos_ : Cascade();
        const Rect g = game ? Rect{gx, gy, gx + kGameWidth - 1, gy + kGameHeight - 1} : kLauncherGeometry;
        XSetWindowAttributes a{};
        a.background_pixel = Pixel(0x808080);
        a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask |
                       StructureNotifyMask;
        window_ = XCreateWindow(d_, RootWindow(d_, screen_), g.x1, g.y1, static_cast<unsigned>(g.width()),
                                static_cast<unsigned>(g.height()), 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWBackPixel | CWEventMask, &a);
        const char* title = game ? kGameTitle : kLauncherTitle;
        const Atom utf8 = XInternAtom(d_, "UTF8_STRING", False);
        for (Atom name : {XInternAtom(d_, "_NET_WM_NAME", False), Atom{XA_WM_NAME}, Atom{XA_WM_ICON_NAME}})
            XChangeProperty(d_, window_, name, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(title),
                            static_cast<int>(std::strlen(title)));
        long pid = ::getpid();
        XChangeProperty(d_, window_, XInternAtom(d_, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&pid), 1);
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) == 0) {
            XChangeProperty(d_, window_, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<unsigned char*>(host), static_cast<int>(std::strlen(host)));
        }
        XClassHint cls{const_cast<char*>(kProgram), const_cast<char*>(kClass)};
        XSetClassHint(d_, window_, &cls);
        XSizeHints hints{};
        // Static gravity: the client area stays where it asks to be, whatever frame a window
        // manager draws around it, so the desktop searches find it where they look.
        hints.flags = USPosition | PPosition | PMinSize | PMaxSize | PWinGravity;
        hints.x = g.x1;
        hints.y = g.y1;
        hints.win_gravity = StaticGravity;
        hints.min_width = hints.max_width = g.width();
        hints.min_height = hints.max_height = g.height();
        XSetWMNormalHints(d_, window_, &hints);
        XSetWMProtocols(d_, window_, &deleteWindow_, 1);
        if (!gc_) gc_ = XCreateGC(d_, window_, 0, nullptr);
        shownValid_ = false;  // a new window: draw all of it
        XMapRaised(d_, window_);
        XFlush(d_);
        log_.line("window", {{"kind", game ? "game" : "launcher"}, {"id", std::to_string(window_)}});
    }

    // Under a window manager the game windows sit one level down, in the frames it made for
    // them.
    std::pair<int, int> Cascade() {
        int others = 0;
        forEachChild(RootWindow(d_, screen_), [&](Window top) {
            if (isShownGameWindow(top))
                ++others;
            else
                forEachChild(top, [&](Window framed) { others += isShownGameWindow(framed) ? 1 : 0; });
        });
        return CascadePosition(others);
    }

    template <typename Visit>
    void forEachChild(Window window, Visit visit) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d_, window, &root, &parent, &children, &count)) return;
        for (unsigned i = 0; i < count; ++i) visit(children[i]);
        if (children) XFree(children);
    }

    bool isShownGameWindow(Window window) {
        XWindowAttributes wa;
        XClassHint cls{};
        if (window == window_ || !XGetWindowAttributes(d_, window, &wa) || wa.map_state != IsViewable ||
            wa.width != kGameWidth || wa.height != kGameHeight || !XGetClassHint(d_, window, &cls))
            return false;
        const bool ours = cls.res_class && std::strcmp(cls.res_class, kClass) == 0;
        if (cls.res_name) XFree(cls.res_name);
        if (cls.res_class) XFree(cls.res_class);
        return ours;
    }

    unsigned long Pixel(std::uint32_t rgb) const {
        auto channel = [](std::uint32_t value8, unsigned long mask) -> unsigned long {
            if (!mask) return 0;
            int shift = 0;
            while (!((mask >> shift) & 1)) ++shift;
            int bits = 0;
            while ((mask >> (shift + bits)) & 1) ++bits;
            const unsigned long v = bits >= 8 ? value8 << (bits - 8) : value8 >> (8 - bits);
            return (v << shift) & mask;
        };
        return channel((rgb >> 16) & 0xFF, visual_->red_mask) |
               channel((rgb >> 8) & 0xFF, visual_->green_mask) | channel(rgb & 0xFF, visual_->blue_mask);
    }

    bool directLayout() const {
        return (depth_ == 24 || depth_ == 32) && visual_->red_mask == 0xFF0000 &&
               visual_->green_mask == 0xFF00 && visual_->blue_mask == 0xFF;
    }

    // Sends the rendered frame: the part that changed, or all of it. Only the changed part is
    // drawn again: a popup opening or closing costs its own area, not the whole window.
    void present(bool full) {
        const Frame f = state_.frame();
        Rect dirty{0, 0, f.width - 1, f.height - 1};
        if (full || !shownValid_ || image_.width != f.width || image_.height != f.height) {
            Render(f, assets_, image_);
        } else {
            dirty = ChangedArea(shownFrame_, f, assets_);
            Render(f, assets_, image_, dirty);
        }
        for (const auto& p : assets_.takeProblems()) std::fprintf(stderr, "%s: %s\n", kProgram, p.c_str());
        if (dirty.x2 >= dirty.x1 && dirty.y2 >= dirty.y1) putImage(dirty);
        drawText(f);
        XFlush(d_);
        shownValid_ = true;
        shownFrame_ = f;
    }

    void putImage(const Rect& r) {
        XImage* xi =
            XCreateImage(d_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                         static_cast<unsigned>(image_.width), static_cast<unsigned>(image_.height), 32, 0);
        if (!xi) return;
        std::vector<std::uint32_t> converted;
        if (directLayout() && xi->bits_per_pixel == 32) {
            const std::uint32_t probe = 1;
            xi->byte_order = *reinterpret_cast<const unsigned char*>(&probe) == 1 ? LSBFirst : MSBFirst;
            xi->bytes_per_line = image_.stride * 4;
            xi->data = reinterpret_cast<char*>(image_.pixels.data());
        } else {
            converted.resize(static_cast<std::size_t>(xi->bytes_per_line) * image_.height / 4 + 1);
            xi->data = reinterpret_cast<char*>(converted.data());
            for (int y = r.y1; y <= r.y2; ++y)
                for (int x = r.x1; x <= r.x2; ++x) XPutPixel(xi, x, y, Pixel(image_.at(x, y)));
        }
        XPutImage(d_, window_, gc_, xi, r.x1, r.y1, r.x1, r.y1, static_cast<unsigned>(r.width()),
                  static_cast<unsigned>(r.height()));
        xi->data = nullptr;
        XDestroyImage(xi);
    }

    // Labels and the boxes' texts, in the server's built-in font.
    void drawText(const Frame& f) {
        XSetForeground(d_, gc_, Pixel(kLabelColour));
        for (const FontText& t : FontTexts(f))
            XDrawString(d_, window_, gc_, t.x, t.y, t.ascii.data(), static_cast<int>(t.ascii.size()));
    }

    Display* d_;
    ClientState& state_;
    Assets& assets_;
    EventLog& log_;
    std::optional<std::pair<int, int>> gamePos_;
    int screen_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    Atom deleteWindow_ = 0;
    Window window_ = 0;
    GC gc_ = nullptr;
    Image image_;
    bool shownValid_ = false;  // the window shows image_ as rendered from shownFrame_
    Frame shownFrame_;
    std::string sceneLogged_;
    std::vector<SeaMonster> monsters_;
    int pulseMs_ = 0;
    std::int64_t nextPulseUs_ = 0;
    PulsePopup pulse_;
};

}  // namespace

int main(int argc, char** argv) {
    (void)argc;
    std::string error;
    std::optional<ProgramSetup> setup = ReadProgramSetup(Env, error);
    if (!setup) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return 2;
    }
    const std::filesystem::path data =
        setup->data.empty() ? ProgramFolder(argv[0]) : std::filesystem::path(setup->data);

    std::optional<ClientState> state;
    try {
        state.emplace(setup->book, setup->options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
        return 2;
    }

    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "%s: cannot open the display \"%s\"\n", kProgram, Env("DISPLAY").c_str());
        return 1;
    }
    XSetErrorHandler(IgnoreXError);
    XSetIOErrorHandler(ServerGone);

    Assets assets(data);
    EventLog log(setup->logPath);
    Client client(d, *state, assets, log, setup->gamePos, setup->monsters);
    if (!client.start()) return 1;
    client.setPulse(setup->pulseMs);
    return client.run();
}
