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

}  // namespace
}  // namespace orlo
