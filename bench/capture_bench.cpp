// Window capture and synthetic input on a private Xvfb (1920×1080×24): one bound 1280×800
// game-sized window, half covered by another window, read through shared memory and through
// plain GetImage requests, whole and a 250×100 region of it (what a search of that region
// reads); the whole desktop for comparison; a bound click.
#include "orlo/platform/x11_window_system.h"
#include "orlo/platform/xvfb_server.h"

#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace orlo {
namespace {

// The X server and the windows, shared by all benchmarks and ended at exit.
struct Scene {
    std::unique_ptr<XvfbServer> server;
    Display* display = nullptr;
    Window game = 0;
    std::string error;

    static Scene& Get() {
        static Scene scene;
        return scene;
    }

    Scene() {
        server = XvfbServer::Start(XvfbServer::Options{}, &error);
        if (!server) return;
        setenv("DISPLAY", server->display().c_str(), 1);
        display = XOpenDisplay(nullptr);
        if (!display) {
            error = "cannot connect to the private Xvfb";
            return;
        }
        game = Painted(100, 100, 1280, 800, false);
        Painted(700, 400, 800, 600, true);  // covers the lower right part of the game window
        XSync(display, False);
    }
    ~Scene() {
        if (display) XCloseDisplay(display);
    }

    Window Painted(int x, int y, int w, int h, bool solid) {
        const int screen = DefaultScreen(display);
        Window win = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, w, h, 0, 0, 0);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const auto r = static_cast<std::uint32_t>((i * 3) & 0xFF),
                           g = static_cast<std::uint32_t>((j * 5) & 0xFF);
                pixels[static_cast<std::size_t>(j) * w + i] =
                    solid ? 0x336699u : (r << 16 | g << 8 | static_cast<std::uint32_t>((i ^ j) & 0xFF));
            }
        Pixmap pixmap = XCreatePixmap(display, win, w, h, DefaultDepth(display, screen));
        XImage* image = XCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                                     ZPixmap, 0, reinterpret_cast<char*>(pixels.data()), w, h, 32, 0);
        GC gc = XCreateGC(display, pixmap, 0, nullptr);
        XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, w, h);
        XFreeGC(display, gc);
        image->data = nullptr;
        XDestroyImage(image);
        XSetWindowBackgroundPixmap(display, win, pixmap);
        XSelectInput(display, win, ButtonPressMask | ButtonReleaseMask | PointerMotionMask);
        XMapWindow(display, win);
        return win;
    }
};

std::unique_ptr<X11WindowSystem> OpenSystem(benchmark::State& state, bool sharedMemory) {
    Scene& scene = Scene::Get();
    if (!scene.server || !scene.display) {
        state.SkipWithError(("no X server: " + scene.error).c_str());
        return nullptr;
    }
    X11WindowSystemOptions options;
    options.useSharedMemory = sharedMemory;
    auto system = X11WindowSystem::Open(options);
    if (!system) state.SkipWithError("cannot open the window system");
    return system;
}

// The region lies in the covered part of the game window.
constexpr PixelRect kRegion{900, 500, 250, 100};

void Capture(benchmark::State& state, bool sharedMemory, bool desktop, bool region = false) {
    auto system = OpenSystem(state, sharedMemory);
    if (!system) return;
    auto surface =
        desktop ? system->openDesktop() : system->bind(static_cast<WindowHandle>(Scene::Get().game));
    Image frame;
    RegionCapture read;
    auto capture = [&] {
        return region ? surface->captureRegion(frame, kRegion, read) : surface->capture(frame);
    };
    if (!surface || !capture() || surface->usesSharedMemory() != sharedMemory ||
        (region && !(read.rect == kRegion && frame.width == kRegion.width))) {
        state.SkipWithError("capture path not available");
        return;
    }
    for (auto _ : state) {
        if (!capture()) state.SkipWithError("capture failed");
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * frame.width * frame.height * 4);
    state.counters["width"] = frame.width;
    state.counters["height"] = frame.height;
}

void BM_BoundWindowCapture_SharedMemory(benchmark::State& state) { Capture(state, true, false); }
void BM_BoundWindowCapture_Plain(benchmark::State& state) { Capture(state, false, false); }
void BM_BoundRegionCapture_SharedMemory(benchmark::State& state) { Capture(state, true, false, true); }
void BM_BoundRegionCapture_Plain(benchmark::State& state) { Capture(state, false, false, true); }
void BM_DesktopCapture_SharedMemory(benchmark::State& state) { Capture(state, true, true); }
void BM_DesktopCapture_Plain(benchmark::State& state) { Capture(state, false, true); }

BENCHMARK(BM_BoundWindowCapture_SharedMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundWindowCapture_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundRegionCapture_SharedMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoundRegionCapture_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesktopCapture_SharedMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesktopCapture_Plain)->Unit(benchmark::kMillisecond);

// MoveTo + LeftClick on the bound window: three synthetic events and two round trips.
void BM_BoundClick(benchmark::State& state) {
    auto system = OpenSystem(state, true);
    if (!system) return;
    auto surface = system->bind(static_cast<WindowHandle>(Scene::Get().game));
    if (!surface) {
        state.SkipWithError("bind failed");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        ++i;
        if (!surface->moveTo(i % 1280, i % 800) || !surface->click(MouseButton::Left))
            state.SkipWithError("click failed");
    }
}
BENCHMARK(BM_BoundClick)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orlo

BENCHMARK_MAIN();
