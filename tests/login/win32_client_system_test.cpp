// The login's Win32 client services, under Wine, against a Win32 program that shows a window and
// waits (copied under the client's image name into a folder of the test's): launched, ready
// once its window shows and it waits for input, found by image name and window, retitled, and
// ended; nothing of another image is ended.

#include "orlo/login/win32_client_system.h"
#include "orlo/base/file_read.h"
#include "orlo/base/system.h"
#include "orlo/platform/process.h"
#include "orlo/platform/win32_windows.h"
#include "orlo_test/eventually.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

namespace orlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Eventually;

// The idle client as "zhengtu.dat" in a folder of its own, removed with the object.
class ClientCopy {
public:
    ClientCopy() {
        fs::create_directories(dir_);
        fs::copy_file(Utf8Path(ORLO_TEST_WIN32_IDLE_CLIENT), path_, fs::copy_options::overwrite_existing);
    }
    ~ClientCopy() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path dir_ = fs::temp_directory_path() / Utf8Path("orlo-客户端-" + std::to_string(CurrentProcessId()));
    fs::path path_ = dir_ / "zhengtu.dat";
};

// Ends, when the test ends, what the client system launched and is still running.
class LaunchedEnd {
public:
    explicit LaunchedEnd(Win32ClientSystem& clients) : clients_(clients) {}
    ~LaunchedEnd() {
        for (const std::uint32_t pid : clients_.LaunchedClients()) clients_.KillProcess(pid);
    }

private:
    Win32ClientSystem& clients_;
};

TEST(Win32ClientSystem, LaunchesFindsRetitlesAndEndsItsClient) {
    const ClientCopy client;
    Win32ClientSystem clients;
    const LaunchedEnd end(clients);
    const auto pid = clients.LaunchClient(client.path());
    ASSERT_TRUE(pid);
    EXPECT_EQ(clients.LaunchedClients(), std::vector<std::uint32_t>{*pid});
    EXPECT_TRUE(clients.InOurSession(*pid));
    // Ready takes two looks at a client that waits for input; the first one never says so.
    EXPECT_FALSE(clients.ClientReady(*pid));
    ASSERT_TRUE(Eventually([&] { return clients.ClientReady(*pid); }, 60s)) << [&] {
        const auto activity = ReadProcessActivity(static_cast<ProcessId>(*pid));
        return std::string("awaited the client ready; it ") +
               (ProcessExists(static_cast<ProcessId>(*pid)) ? "runs" : "ended") + ", shows window " +
               std::to_string(clients.FindWindowOfProcess(*pid)) + ", " +
               (activity ? (activity->sleeping ? "waits for input" : "is busy") + std::string(", CPU ") +
                               std::to_string(activity->cpuNs) + " ns"
                         : std::string("no activity"));
    }();

    const auto found = clients.FindProcessesByName("ZHENGTU.DAT");
    EXPECT_NE(std::find(found.begin(), found.end(), *pid), found.end());
    const WindowHandle window = clients.FindWindowOfProcess(*pid);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(win32::WindowPid(window), static_cast<ProcessId>(*pid));
    EXPECT_EQ(clients.FindWindowsOfProcesses({*pid, 0}), (std::vector<WindowHandle>{window, 0}));
    EXPECT_TRUE(clients.SetWindowTitle(window, "征途 1号"));
    EXPECT_EQ(win32::WindowTitle(window), "征途 1号");

    ASSERT_TRUE(clients.KillProcess(*pid));
    EXPECT_FALSE(ProcessExists(static_cast<ProcessId>(*pid)));
    EXPECT_TRUE(clients.LaunchedClients().empty());
    EXPECT_FALSE(clients.KillProcess(*pid));
    EXPECT_FALSE(clients.SetWindowTitle(window, "gone"));
    EXPECT_FALSE(clients.ClientReady(*pid));
}

TEST(Win32ClientSystem, EndsOnlyProcessesOfTheClientsImage) {
    // The client counted as another program: a client system for another image refuses it.
    const ClientCopy client;
    Win32ClientSystem clients;
    const LaunchedEnd end(clients);
    Win32ClientSystem other("another.exe");
    const auto pid = clients.LaunchClient(client.path());
    ASSERT_TRUE(pid);
    EXPECT_FALSE(other.KillProcess(*pid));
    EXPECT_TRUE(ProcessExists(static_cast<ProcessId>(*pid)));
    EXPECT_FALSE(clients.KillProcess(static_cast<std::uint32_t>(CurrentProcessId())));
    EXPECT_FALSE(clients.KillProcess(0));
    EXPECT_FALSE(clients.LaunchClient(client.path().parent_path() / "no-such-client.exe"));
    EXPECT_FALSE(clients.LaunchClient({}));
}

}  // namespace
}  // namespace orlo
