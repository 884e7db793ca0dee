#include "pattern.h"
#include "platform_fixture.h"
#include "orlo_test/x_server.h"

#include "orlo/platform/windows.h"
#include "orlo/platform/x11_window_system.h"

#include <X11/Xlib.h>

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
    // The client may still be drawing as it is bound: capture until the pixels are current.
    ASSERT_TRUE(test::Eventually([&] {
        return surface->capture(frame) && surface->capturedGeneration() != 0 &&
               surface->capturedGeneration() == surface->generation();
    })) << "the server reports no damage";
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

// The desktop and windows read without Composite track nothing: every read captures.
TEST_P(CaptureTest, TheDesktopTracksNoChanges) {
    auto desktop = system_->openDesktop();
    ASSERT_TRUE(desktop);
    Image screen;
    ASSERT_TRUE(desktop->capture(screen));
    EXPECT_EQ(desktop->generation(), 0u);
    EXPECT_EQ(desktop->capturedGeneration(), 0u);
}

INSTANTIATE_TEST_SUITE_P(SharedMemoryAndPlain, CaptureTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "SharedMemory" : "Plain"; });

}  // namespace
}  // namespace orlo
