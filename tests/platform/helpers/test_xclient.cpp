// Test helper: a plain Xlib client that shows a window painted with a known picture and logs
// the input it receives, decoded the way ordinary Xlib programs decode it.
//
//   test_xclient --log FILE [--geometry X,Y,W,H] [--seed N | --solid RRGGBB] [--title UTF8]
//                [--wm-name UTF8] [--class NAME] [--no-pid] [--transient] [--hidden-helper]
//
// Log lines: "ready MAIN DIALOG HELPER" (window ids, 0 when absent) once everything is shown,
// then "press|release WINDOW BUTTON X Y STATE SYNTHETIC", "motion WINDOW X Y",
// "key WINDOW KEYSYM STATE TEXT" and "keyup WINDOW KEYSYM" (WINDOW is main or dialog, KEYSYM
// in hex, TEXT what Xutf8LookupString returns), and "mapping FIRST COUNT" for each change of
// the keyboard mapping.
#include "../pattern.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/prctl.h>
#include <unistd.h>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

FILE* gLog = nullptr;

void Log(const std::string& line) {
    std::fprintf(gLog, "%s\n", line.c_str());
    std::fflush(gLog);
}

Pixmap MakeBackground(Display* d, Window w, int width, int height, int seed, long solid) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] =
                solid >= 0 ? static_cast<std::uint32_t>(solid) : orlo::test::PatternPixel(x, y, seed);
    const int screen = DefaultScreen(d);
    Pixmap pixmap = XCreatePixmap(d, w, width, height, DefaultDepth(d, screen));
    XImage* image = XCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels.data()), width, height, 32, 0);
    GC gc = XCreateGC(d, pixmap, 0, nullptr);
    XPutImage(d, pixmap, gc, image, 0, 0, 0, 0, width, height);
    XFreeGC(d, gc);
    image->data = nullptr;
    XDestroyImage(image);
    return pixmap;
}

void SetPid(Display* d, Window w) {
    long pid = getpid();
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
}

}  // namespace

int main(int argc, char** argv) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    std::setlocale(LC_ALL, "C.UTF-8");
    XSetLocaleModifiers("@im=none");

    std::string logPath, title, wmName, className = "OrloTestClient";
    int gx = 100, gy = 100, gw = 320, gh = 200, seed = 1;
    long solid = -1;
    bool pid = true, transient = false, helper = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--log")
            logPath = next();
        else if (a == "--geometry")
            std::sscanf(next().c_str(), "%d,%d,%d,%d", &gx, &gy, &gw, &gh);
        else if (a == "--seed")
            seed = std::atoi(next().c_str());
        else if (a == "--solid")
            solid = std::strtol(next().c_str(), nullptr, 16);
        else if (a == "--title")
            title = next();
        else if (a == "--wm-name")
            wmName = next();
        else if (a == "--class")
            className = next();
        else if (a == "--no-pid")
            pid = false;
        else if (a == "--transient")
            transient = true;
        else if (a == "--hidden-helper")
            helper = true;
    }
    gLog = std::fopen(logPath.c_str(), "a");
    if (!gLog) return 2;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 3;
    const int screen = DefaultScreen(d);
    const Window root = RootWindow(d, screen);
    const long mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                      KeyReleaseMask | StructureNotifyMask;

    auto makeWindow = [&](int x, int y, int w, int h, int windowSeed, long color) {
        Window win = XCreateSimpleWindow(d, root, x, y, w, h, 0, 0, 0);
        XSetWindowBackgroundPixmap(d, win, MakeBackground(d, win, w, h, windowSeed, color));
        XSelectInput(d, win, mask);
        XClassHint hint{const_cast<char*>("orlo-test-client"), const_cast<char*>(className.c_str())};
        XSetClassHint(d, win, &hint);
        if (pid) SetPid(d, win);
        return win;
    };

    Window main = makeWindow(gx, gy, gw, gh, seed, solid);
    if (!title.empty())
        XChangeProperty(d, main, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False),
                        8, PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                        static_cast<int>(title.size()));
    if (!wmName.empty()) {
        XTextProperty tp{};
        char* list[] = {wmName.data()};
        if (Xutf8TextListToTextProperty(d, list, 1, XStdICCTextStyle, &tp) == Success) {
            XSetWMName(d, main, &tp);
            XFree(tp.value);
        }
    }
    XMapWindow(d, main);

    Window dialog = None, hidden = None;
    if (transient) {
        dialog = makeWindow(gx + 20, gy + 20, 160, 100, seed + 1, -1);
        XSetTransientForHint(d, dialog, main);
        XMapWindow(d, dialog);
    }
    if (helper) hidden = makeWindow(0, 0, 1, 1, 0, 0);  // created last: topmost, never shown

    XIM im = XOpenIM(d, nullptr, nullptr, nullptr);
    XIC ic = im ? XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, main,
                            XNFocusWindow, main, nullptr)
                : nullptr;
    if (!ic) Log("no-input-method");

    int waiting = dialog ? 2 : 1;
    while (waiting > 0) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == MapNotify) --waiting;
    }
    XSync(d, False);
    Log("ready " + std::to_string(main) + " " + std::to_string(dialog) + " " + std::to_string(hidden));

    auto name = [&](Window w) { return std::string(w == dialog ? "dialog" : "main"); };
    for (;;) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (XFilterEvent(&ev, None)) continue;
        char line[512];
        switch (ev.type) {
            case ButtonPress:
            case ButtonRelease:
                std::snprintf(line, sizeof line, "%s %s %u %d %d %u %d",
                              ev.type == ButtonPress ? "press" : "release", name(ev.xbutton.window).c_str(),
                              ev.xbutton.button, ev.xbutton.x, ev.xbutton.y, ev.xbutton.state,
                              ev.xbutton.send_event);
                Log(line);
                break;
            case MotionNotify:
                std::snprintf(line, sizeof line, "motion %s %d %d", name(ev.xmotion.window).c_str(),
                              ev.xmotion.x, ev.xmotion.y);
                Log(line);
                break;
            case KeyPress: {
                char text[64] = {};
                KeySym ks = NoSymbol;
                int n = 0;
                if (ic) {
                    Status status = 0;
                    n = Xutf8LookupString(ic, &ev.xkey, text, sizeof text - 1, &ks, &status);
                    if (status != XLookupChars && status != XLookupBoth) n = 0;
                } else {
                    n = XLookupString(&ev.xkey, text, sizeof text - 1, &ks, nullptr);
                }
                text[n > 0 ? n : 0] = '\0';
                std::snprintf(line, sizeof line, "key %s %lx %u %s", name(ev.xkey.window).c_str(), ks,
                              ev.xkey.state, text);
                Log(line);
                break;
            }
            case KeyRelease:
                std::snprintf(line, sizeof line, "keyup %s %lx", name(ev.xkey.window).c_str(),
                              XLookupKeysym(&ev.xkey, 0));
                Log(line);
                break;
            case MappingNotify:
                XRefreshKeyboardMapping(&ev.xmapping);
                if (ev.xmapping.request == MappingKeyboard)
                    Log("mapping " + std::to_string(ev.xmapping.first_keycode) + " " +
                        std::to_string(ev.xmapping.count));
                break;
            default: break;
        }
    }
}
