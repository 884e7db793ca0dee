#include "pattern.h"
#include "platform_fixture.h"
#include "orlo_test/x_server.h"

#include "orlo/platform/windows.h"
#include "orlo/platform/x11_window_system.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <stop_token>

namespace orlo {
namespace {

using test::PatternPixel;
using test::TempDir;
using test::TestClient;

// Counts the pixels of `frame` that differ from the test client's picture of `seed`, the
// frame's (0, 0) being the window's (x0, y0).
int WrongPixels(const Image& frame, int seed, int x0 = 0, int y0 = 0) {
    int wrong = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (frame.at(x, y) != PatternPixel(x0 + x, y0 + y, seed)) ++wrong;
    return wrong;
}

// Every capture case runs twice: through shared memory and through plain GetImage requests.
class CaptureTest : public test::XServerTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        XServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        X11WindowSystemOptions options;
        options.useSharedMemory = GetParam();
        system_ = X11WindowSystem::Open(options);
        ASSERT_TRUE(system_);
    }

    std::unique_ptr<X11Surface> bindClient(const TestClient& client) {
        auto window = WaitForWindowOfProcess(system_->connection(), client.pid(), std::chrono::seconds(5));
        EXPECT_EQ(window, client.main());
        auto surface = system_->bind(window);
        EXPECT_TRUE(surface);
        return surface;
    }

    // The client may still be drawing as it is bound: captures until the pixels are current,
    // so that what is drawn next counts as a change.
    static void CaptureCurrent(X11Surface& surface, Image& frame) {
        ASSERT_TRUE(test::Eventually([&] {
            return surface.capture(frame) && surface.capturedGeneration() != 0 &&
                   surface.capturedGeneration() == surface.generation();
        })) << "the server reports no damage";
    }

    TempDir dir_;
    std::unique_ptr<X11WindowSystem> system_;
};

TEST_P(CaptureTest, CoveredWindowGivesItsOwnPixels) {
    TestClient target(dir_, {"--geometry", "100,100,320,200", "--seed", "3"});
    auto surface = bindClient(target);
    ASSERT_TRUE(surface);
    // A window on top hides all of the target on screen.
    TestClient cover(dir_, {"--geometry", "50,50,600,400", "--solid", "ff0000"});

    Image screen;
    auto desktop = system_->openDesktop();
    ASSERT_TRUE(desktop->capture(screen));
    EXPECT_EQ(screen.width, 1920);
    EXPECT_EQ(screen.height, 1080);
    EXPECT_EQ(screen.at(150, 150), Rgb(255, 0, 0));

    Image frame;
    ASSERT_TRUE(surface->capture(frame));
    EXPECT_EQ(frame.width, 320);
    EXPECT_EQ(frame.height, 200);
    EXPECT_EQ(WrongPixels(frame, 3), 0);
    EXPECT_EQ(surface->usesSharedMemory(), GetParam());
    EXPECT_EQ(surface->window(), target.main());
}

TEST_P(CaptureTest, WindowReachingPastTheScreenEdgeIsCapturedWhole) {
    TestClient target(dir_, {"--geometry", "1800,1000,320,200", "--seed", "5"});
    auto surface = bindClient(target);
    ASSERT_TRUE(surface);
    Image frame;
    ASSERT_TRUE(surface->capture(frame));
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 200);
    EXPECT_EQ(WrongPixels(frame, 5), 0);
}

// A region capture reads only that rectangle, clipped to the window: the window's own pixels
// (covered, and past the screen edge), at their place. Whole and region captures alternate on
// the connection's one segment.
TEST_P(CaptureTest, RegionCapturesReadTheRectangleClippedToTheWindow) {
    TestClient target(dir_, {"--geometry", "1700,950,320,200", "--seed", "9"});
    auto surface = bindClient(target);
    ASSERT_TRUE(surface);
    TestClient cover(dir_, {"--geometry", "1650,900,200,200", "--solid", "00ff00"});
    struct Case {
        PixelRect region, read;
    };
    const Case cases[] = {
        {{10, 20, 250, 100}, {10, 20, 250, 100}},
        {{-5, -7, 20, 30}, {0, 0, 15, 23}},
        {{300, 180, 100, 100}, {300, 180, 20, 20}},  // past the window's and the screen's edge
        {{0, 0, 1 << 30, 1 << 30}, {0, 0, 320, 200}},
        {{319, 199, 1, 1}, {319, 199, 1, 1}},
        {{320, 10, 10, 10}, {}},  // wholly outside: nothing read
        {{10, 10, 0, 5}, {}},
    };
    Image frame;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.region.x) + "," + std::to_string(c.region.y) + " " +
                     std::to_string(c.region.width) + "x" + std::to_string(c.region.height));
        RegionCapture out;
        ASSERT_TRUE(surface->captureRegion(frame, c.region, out));
        EXPECT_EQ(out.windowWidth, 320);
        EXPECT_EQ(out.windowHeight, 200);
        EXPECT_EQ(out.rect.x, c.read.x);
        EXPECT_EQ(out.rect.y, c.read.y);
        EXPECT_EQ(out.rect.width, c.read.width);
        EXPECT_EQ(out.rect.height, c.read.height);
        EXPECT_EQ(frame.width, c.read.width);
        EXPECT_EQ(frame.height, c.read.height);
        EXPECT_EQ(WrongPixels(frame, 9, c.read.x, c.read.y), 0);
    }

    // The desktop's regions are those of the screen.
    auto desktop = system_->openDesktop();
    Image screen, part;
    ASSERT_TRUE(desktop->capture(screen));
    RegionCapture out;
    ASSERT_TRUE(desktop->captureRegion(part, {1600, 1000, 500, 50}, out));
    EXPECT_EQ(out.windowWidth, 1920);
    ASSERT_EQ(part.width, 320);
    ASSERT_EQ(part.height, 50);
    int differ = 0;
    for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x) differ += part.at(x, y) != screen.at(1600 + x, 1000 + y);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(part.at(100, 0), Rgb(0, 255, 0));  // the cover, as the screen shows it
}

TEST_P(CaptureTest, CapturesReuseTheFrameStorage) {
    TestClient target(dir_, {"--geometry", "10,10,200,100", "--seed", "7"});
    auto surface = bindClient(target);
    ASSERT_TRUE(surface);
    Image frame(640, 480);  // larger than the window: shrinks without a new allocation
    const auto* storage = frame.pixels.data();
    ASSERT_TRUE(surface->capture(frame));
    ASSERT_TRUE(surface->capture(frame));
    EXPECT_EQ(frame.pixels.data(), storage);
    EXPECT_EQ(frame.stride, 200);
    EXPECT_EQ(WrongPixels(frame, 7), 0);
}

TEST_P(CaptureTest, UnmappedMissingAndEndedWindowsCannotBeCaptured) {
    EXPECT_FALSE(system_->bind(0));
    EXPECT_FALSE(system_->bind(0x7fffff0));
    auto client = std::make_unique<TestClient>(dir_, std::vector<std::string>{"--hidden-helper"});
    Image frame;
    auto hidden = system_->bind(client->helper());
    ASSERT_TRUE(hidden);  // it exists, but shows nothing
    EXPECT_FALSE(hidden->capture(frame));
    auto surface = system_->bind(client->main());
    ASSERT_TRUE(surface);
    ASSERT_TRUE(surface->capture(frame));
    client.reset();  // the client ends and its windows go
    EXPECT_TRUE(test::Eventually([&] { return !WindowExists(system_->connection(), surface->window()); }));
    EXPECT_FALSE(surface->capture(frame));
    EXPECT_FALSE(surface->moveTo(1, 1));
    EXPECT_FALSE(surface->click(MouseButton::Left));
}

// Change tracking: drawing into a bound window (here by another client, as the game draws into
// its own) counts a new generation and ends a wait for it; so does unmapping the window.
TEST_P(CaptureTest, DrawingIntoABoundWindowCountsAGeneration) {
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    TestClient target(dir_, {"--geometry", "10,10,200,100", "--seed", "7"});
    auto surface = bindClient(target);
    ASSERT_TRUE(surface);
    Image frame;
    ASSERT_NO_FATAL_FAILURE(CaptureCurrent(*surface, frame));
    const std::uint64_t before = surface->generation();
    EXPECT_EQ(WrongPixels(frame, 7), 0);

    // Nothing drawn: a wait ends at its deadline, or at once for a stopped caller.
    EXPECT_EQ(surface->waitForChange(before, Clock::now() + 20ms, {}), before);
    std::stop_source stopped;
    stopped.request_stop();
    const auto askedAt = Clock::now();
    EXPECT_EQ(surface->waitForChange(before, askedAt + 60s, stopped.get_token()), before);
    EXPECT_LT(Clock::now() - askedAt, 30s);

    Display* painter = XOpenDisplay(nullptr);
    ASSERT_TRUE(painter);
    GC gc = XCreateGC(painter, target.main(), 0, nullptr);
    XSetForeground(painter, gc, 0x00FF00);
    XFillRectangle(painter, target.main(), gc, 0, 0, 20, 10);
    XSync(painter, False);
    const std::uint64_t drawn = surface->waitForChange(before, Clock::now() + 60s, {});
    EXPECT_NE(drawn, before);
    ASSERT_TRUE(surface->capture(frame));
    EXPECT_EQ(frame.at(5, 5), Rgb(0, 255, 0));
    EXPECT_EQ(surface->capturedGeneration(), surface->generation());

    XUnmapWindow(painter, target.main());
    XSync(painter, False);
    EXPECT_NE(surface->waitForChange(drawn, Clock::now() + 60s, {}), drawn);
    EXPECT_FALSE(surface->capture(frame));
    XFreeGC(painter, gc);
    XCloseDisplay(painter);
}

// Where a bound window was drawn since a look (a capture, or a question about its changes):
// the rectangles drawn, only those since the look asked about, and unknown after a resize.
TEST_P(CaptureTest, ChangedAreasAreTheRectanglesDrawnSinceALook) {
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    TestClient target(dir_, {"--geometry", "10,10,200,100", "--seed", "9"});
    auto surface = bindClient(target);
    ASSERT_TRUE(surface);
    Image frame;
    ASSERT_NO_FATAL_FAILURE(CaptureCurrent(*surface, frame));
    std::vector<PixelRect> areas;
    Surface::ChangeLook look;
    // Once the client has drawn all it draws at its start, a look finds nothing new.
    std::uint64_t quiet = surface->captureStamp();
    ASSERT_NE(quiet, 0u);
    ASSERT_TRUE(test::Eventually([&] {
        const std::uint64_t since = quiet;
        const bool known = surface->changedSince(since, areas, look);
        quiet = look.stamp;
        return known && areas.empty();
    })) << "the client keeps drawing";

    Display* painter = XOpenDisplay(nullptr);
    ASSERT_TRUE(painter);
    GC gc = XCreateGC(painter, target.main(), 0, nullptr);
    XSetForeground(painter, gc, 0x00FF00);
    auto draw = [&](PixelRect r) {
        const std::uint64_t before = surface->generation();
        XFillRectangle(painter, target.main(), gc, r.x, r.y, static_cast<unsigned>(r.width),
                       static_cast<unsigned>(r.height));
        XSync(painter, False);
        return surface->waitForChange(before, Clock::now() + 60s, {}) != before;
    };
    auto covers = [](const std::vector<PixelRect>& in, PixelRect r) {  // every pixel of r is in an area
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                if (std::none_of(in.begin(), in.end(), [&](const PixelRect& a) {
                        return a.contains({x, y, 1, 1});
                    }))
                    return false;
        return true;
    };
    auto touches = [](const std::vector<PixelRect>& in, PixelRect r) {
        return std::any_of(in.begin(), in.end(), [&](const PixelRect& a) {
            return a.x < r.x + r.width && r.x < a.x + a.width && a.y < r.y + r.height && r.y < a.y + a.height;
        });
    };
    const PixelRect first{30, 20, 15, 10}, second{150, 60, 20, 30}, third{5, 70, 10, 10};
    ASSERT_TRUE(draw(first));
    ASSERT_TRUE(surface->changedSince(quiet, areas, look));
    EXPECT_TRUE(covers(areas, first));
    EXPECT_FALSE(touches(areas, second));
    const std::uint64_t afterFirst = look.stamp;
    EXPECT_GT(afterFirst, quiet);
    EXPECT_EQ(look.generation, surface->generation());

    ASSERT_TRUE(draw(second));
    ASSERT_TRUE(surface->capture(frame));  // a look too
    const std::uint64_t captured = surface->captureStamp();
    ASSERT_TRUE(draw(third));
    ASSERT_TRUE(surface->changedSince(afterFirst, areas, look));
    EXPECT_TRUE(covers(areas, second) && covers(areas, third));
    EXPECT_FALSE(touches(areas, first));
    const std::uint64_t afterThird = look.stamp;
    // The damage is read back at such questions only: asked from the capture between the second
    // and the third, the second's area, read back in one piece with the third's, counts too.
    ASSERT_TRUE(surface->changedSince(captured, areas, look));
    EXPECT_TRUE(covers(areas, third));
    EXPECT_FALSE(touches(areas, first));
    const PixelRect fourth{100, 5, 8, 8};
    ASSERT_TRUE(draw(fourth));
    ASSERT_TRUE(surface->changedSince(afterThird, areas, look));
    EXPECT_TRUE(covers(areas, fourth));
    EXPECT_FALSE(touches(areas, second) || touches(areas, third)) << "drawn before the look asked about";
    ASSERT_TRUE(surface->changedSince(look.stamp, areas, look));
    EXPECT_TRUE(areas.empty());

    // Looks nobody asks about are let go after a while: what changed since an old look is no
    // longer known, since a recent one it is.
    const std::uint64_t old = look.stamp;
    for (int i = 0; i < 70; ++i) ASSERT_TRUE(surface->capture(frame));
    const std::uint64_t recent = surface->captureStamp();
    EXPECT_FALSE(surface->changedSince(old, areas, look));
    EXPECT_TRUE(surface->changedSince(recent, areas, look));

    // A resize changes what every position holds: what changed is not known.
    const std::uint64_t beforeResize = look.stamp, generation = surface->generation();
    XResizeWindow(painter, target.main(), 220, 110);
    XSync(painter, False);
    EXPECT_NE(surface->waitForChange(generation, Clock::now() + 60s, {}), generation);
    EXPECT_FALSE(surface->changedSince(beforeResize, areas, look));
    EXPECT_EQ(surface->changedSince(0, areas, look), false) << "no look is numbered 0";
    XFreeGC(painter, gc);
    XCloseDisplay(painter);
}

// The desktop and windows read without Composite track nothing: every read captures.
TEST_P(CaptureTest, TheDesktopTracksNoChanges) {
    auto desktop = system_->openDesktop();
    ASSERT_TRUE(desktop);
    Image screen;
    ASSERT_TRUE(desktop->capture(screen));
    EXPECT_EQ(desktop->generation(), 0u);
    EXPECT_EQ(desktop->capturedGeneration(), 0u);
    EXPECT_EQ(desktop->captureStamp(), 0u);
    std::vector<PixelRect> areas;
    Surface::ChangeLook look;
    EXPECT_FALSE(desktop->changedSince(1, areas, look));
}

INSTANTIATE_TEST_SUITE_P(SharedMemoryAndPlain, CaptureTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "SharedMemory" : "Plain"; });

}  // namespace
}  // namespace orlo
