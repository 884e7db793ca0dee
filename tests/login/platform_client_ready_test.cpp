// When the login's process services on this system call a freshly launched client ready: once
// it shows its window and waits for input, never while it shows none.

#include "orlo/login/platform_client_system.h"
#include "orlo/platform/process.h"
#include "orlo/platform/windows.h"
#include "orlo/platform/x11_connection.h"
#include "orlo_test/eventually.h"
#include "orlo_test/temp_dir.h"
#include "orlo_test/x_server.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cstdlib>

namespace orlo {
namespace {

using namespace std::chrono_literals;
using test::Eventually;

class ClientReadyTest : public test::XServerTest {
protected:
    // A copy of `program` under an image name of this test's own, in a folder of its own.
    std::filesystem::path copy(const std::filesystem::path& program, const std::string& folder) {
        std::filesystem::create_directories(dir_.path() / folder);
        const auto target = dir_.path() / folder / image_;
        std::filesystem::copy_file(program, target);
        return target;
    }

    test::TempDir dir_;
    const std::string image_ = "zr" + std::to_string(getpid()) + ".dat";
};

TEST_F(ClientReadyTest, AClientIsReadyOnceItShowsItsWindowAndWaitsNeverWithoutOne) {
    auto x = X11Connection::Open(display());
    ASSERT_TRUE(x);
    PlatformClientSystem clients(x, image_);

    // The stand-in client maps its launcher window, draws it and waits for input (pictures
    // from the build's runtime folder).
    ::setenv("ORLO_STANDIN_DATA", std::filesystem::path(ORLO_TEST_STANDIN).parent_path().c_str(), 1);
    const auto client = clients.LaunchClient(copy(ORLO_TEST_STANDIN, "standin"));
    ASSERT_TRUE(client.has_value());
    EXPECT_TRUE(Eventually([&] { return clients.ClientReady(*client); }, 10s));
    const WindowHandle window = FindWindowOfProcess(*x, static_cast<ProcessId>(*client));
    EXPECT_NE(window, 0u) << "ready only with a window shown";

    // A client that never shows a window is never ready (the launch waits its 1000 ms).
    const auto windowless = clients.LaunchClient(copy(ORLO_TEST_IDLE_CLIENT, "idle"));
    ASSERT_TRUE(windowless.has_value());
    EXPECT_FALSE(Eventually([&] { return clients.ClientReady(*windowless); }, 300ms));

    // Nor is one that has ended.
    ASSERT_TRUE(clients.KillProcess(*client));
    EXPECT_FALSE(clients.ClientReady(*client));
    EXPECT_TRUE(clients.KillProcess(*windowless));
}

// A client's launcher window is no window of the client's own: a client that shows only its
// launcher stands at its launcher and has no window to bind; once it shows its game window it
// does not, and that is its window.
TEST_F(ClientReadyTest, ALauncherWindowIsNeverTheClientsWindow) {
    auto x = X11Connection::Open(display());
    ASSERT_TRUE(x);
    PlatformClientSystem clients(x, image_);
    ::setenv("ORLO_STANDIN_DATA", std::filesystem::path(ORLO_TEST_STANDIN).parent_path().c_str(), 1);
    struct Case {
        const char* start;  // the stand-in's first scene
        bool atLauncher;
    };
    for (const Case c : {Case{"launcher", true}, Case{"login", false}}) {
        SCOPED_TRACE(c.start);
        ::setenv("ORLO_STANDIN_START", c.start, 1);
        const auto client = clients.LaunchClient(copy(ORLO_TEST_STANDIN, std::string("standin-") + c.start));
        ::unsetenv("ORLO_STANDIN_START");
        ASSERT_TRUE(client.has_value());
        const auto pid = static_cast<ProcessId>(*client);
        ASSERT_TRUE(Eventually([&] { return FindWindowOfProcess(*x, pid) != 0; }, 10s))
            << "it shows a window";
        EXPECT_EQ(WindowTitle(*x, FindWindowOfProcess(*x, pid)), c.atLauncher ? "征途登录器" : "征途");
        EXPECT_EQ(clients.AtLauncher(*client), c.atLauncher);
        EXPECT_EQ(clients.FindWindowOfProcess(*client) != 0, !c.atLauncher);
        EXPECT_EQ(clients.FindWindowsOfProcesses({*client}).at(0), clients.FindWindowOfProcess(*client));
        EXPECT_TRUE(clients.KillProcess(*client));
    }
}

}  // namespace
}  // namespace orlo
