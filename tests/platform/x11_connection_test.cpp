#include "platform_fixture.h"
#include "orlo_test/x_server.h"

#include "orlo/platform/display_watch.h"
#include "orlo/platform/windows.h"
#include "orlo/platform/x11_window_system.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace orlo {
namespace {

class ConnectionTest : public test::XServerTest {};

TEST_F(ConnectionTest, ErrorsAreReportedOnTheConnectionThatCausedThem) {
    auto bad = X11Connection::Open();
    auto good = X11Connection::Open();
    ASSERT_TRUE(bad && good);
    std::atomic<int> mistakes{0};
    auto run = [&](X11Connection& c, Window w, int expected) {
        for (int i = 0; i < 200; ++i) {
            std::lock_guard lock(c.mutex());
            X11ErrorTrap trap(c);
            XWindowAttributes wa;
            XGetWindowAttributes(c.display(), w, &wa);
            XMapWindow(c.display(), w);  // asynchronous: its error shows only at the sync
            if (trap.sync() != expected) ++mistakes;
        }
    };
    std::thread t1(run, std::ref(*bad), 0x7fffff0, BadWindow);
    std::thread t2(run, std::ref(*good), good->root(), 0);
    t1.join();
    t2.join();
    EXPECT_EQ(mistakes.load(), 0);
    EXPECT_TRUE(bad->alive());
}

TEST_F(ConnectionTest, ALostServerFailsCallsInsteadOfEndingTheProgram) {
    std::string error;
    auto server = XvfbServer::Start({640, 480, 24}, &error);
    ASSERT_TRUE(server) << error;
    X11WindowSystemOptions options;
    options.display = server->display();
    auto system = X11WindowSystem::Open(options);
    ASSERT_TRUE(system);
    auto desktop = system->openDesktop();
    Image frame;
    ASSERT_TRUE(desktop->capture(frame));
    EXPECT_EQ(frame.width, 640);

    server.reset();  // the X server goes away under the open connections
    EXPECT_FALSE(desktop->capture(frame));
    EXPECT_FALSE(desktop->moveTo(1, 1));
    EXPECT_FALSE(desktop->typeText("a"));
    EXPECT_TRUE(ListTopLevelWindows(system->connection()).empty());
    EXPECT_FALSE(system->connection().alive());
    // Another thread finds it failed too, without blocking.
    std::thread other([&] { EXPECT_FALSE(WindowExists(system->connection(), system->connection().root())); });
    other.join();
    EXPECT_FALSE(system->bind(system->connection().root()));

    // A new server soon takes the display number (the first free one): its windows are not
    // ours, and nothing binds or reads them through the old window system.
    auto successor = XvfbServer::Start({640, 480, 24}, &error);
    ASSERT_TRUE(successor) << error;
    EXPECT_FALSE(system->bind(system->connection().root()));
    EXPECT_FALSE(system->openDesktop());
    EXPECT_FALSE(desktop->capture(frame));
}

// A search waiting for its window to change (a polling loop) ends when the server goes, not
// at its deadline.
TEST_F(ConnectionTest, WaitersForAChangeWakeWhenTheServerGoes) {
    std::string error;
    auto server = XvfbServer::Start({320, 240, 24}, &error);
    ASSERT_TRUE(server) << error;
    // The window's owner stays connected until the server goes: no event of the window's
    // end reaches the waiter, only the lost connection.
    auto painter = X11Connection::Open(server->display());
    ASSERT_TRUE(painter);
    Window window = 0;
    {
        std::lock_guard lock(painter->mutex());
        window = XCreateSimpleWindow(painter->display(), painter->root(), 0, 0, 100, 80, 0, 0, 0);
        XMapWindow(painter->display(), window);
        XSync(painter->display(), False);
    }
    X11WindowSystemOptions options;
    options.display = server->display();
    auto system = X11WindowSystem::Open(options);
    ASSERT_TRUE(system);
    auto surface = system->bind(window);
    ASSERT_TRUE(surface);
    const std::uint64_t seen = surface->generation();
    ASSERT_NE(seen, 0u) << "the window's changes are tracked";

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::thread waiter([&] { surface->waitForChange(seen, start + std::chrono::seconds(120), {}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the waiter is waiting
    server.reset();
    waiter.join();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(surface->generation(), 0u) << "a lost connection tracks nothing";
}

TEST_F(ConnectionTest, AWatchTellsOnceWhenTheServerGoesAndNeverWhileItRuns) {
    std::string error;
    auto server = XvfbServer::Start({320, 240, 24}, &error);
    ASSERT_TRUE(server) << error;
    auto connection = X11Connection::Open(server->display());
    ASSERT_TRUE(connection);
    std::atomic<int> calls{0}, quietCalls{0};
    auto watch = DisplayWatch::Start(server->display(), [&] { ++calls; });
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->display(), server->display());
    // A watch that goes while its display runs says nothing.
    DisplayWatch::Start(display(), [&] { ++quietCalls; }).reset();
    EXPECT_TRUE(connection->checkAlive());
    EXPECT_FALSE(watch->lost());

    server.reset();
    ASSERT_TRUE(test::Eventually([&] { return calls.load() > 0; })) << "the watch noticed the lost server";
    EXPECT_TRUE(watch->lost());
    EXPECT_FALSE(connection->checkAlive()) << "noticed by reading alone";
    watch.reset();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(quietCalls.load(), 0);
    EXPECT_FALSE(DisplayWatch::Start(":" + std::to_string(65000 + getpid() % 500), [] {}));
}

TEST(SameDisplay, NamesOfOneLocalServerMatchAndOthersDoNot) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {":5", ":5", true},
        {":5", ":5.0", true},
        {":5.1", ":5.0", true},
        {"unix:5", ":5", true},
        {"/tmp/.X11-unix/X5", ":5.0", true},
        {":5", ":50", false},
        {":5", ":6", false},
        {"otherhost:5", ":5", false},
        {"otherhost:5.0", "otherhost:5", true},
        {":5", "", false},
        {"", "", false},
        {"garbage", "garbage", true},
        {":x", ":x", true},
        {":5x", ":5", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SameDisplay(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(SameDisplay(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

}  // namespace
}  // namespace orlo
