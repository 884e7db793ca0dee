#include "platform_fixture.h"
#include "orlo_test/x_server.h"

#include "orlo/platform/windows.h"
#include "orlo/platform/x11_window_system.h"

#include <X11/Xlib.h>

#include <atomic>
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
}

}  // namespace
}  // namespace orlo
