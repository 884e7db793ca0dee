// The login's process services on this system (no display needed: windows are looked for
// only when there is one).

#include "orlo/login/platform_client_system.h"
#include "orlo/platform/process.h"
#include "orlo_test/eventually.h"
#include "orlo_test/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <thread>

namespace orlo {
namespace {

using test::Eventually;

bool Contains(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST(PlatformClientSystem, LaunchesInTheProgramsFolderAndEndsOnlyItsOwnClients) {
    test::TempDir dir;
    const std::string image = "zt" + std::to_string(getpid()) + ".dat";  // within the kernel's 15 bytes
    std::filesystem::create_directory(dir.path() / "game");
    const auto program = dir.path() / "game" / image;
    std::filesystem::copy_file(ORLO_TEST_IDLE_CLIENT, program);

    PlatformClientSystem clients(nullptr, image);
    PlatformClientSystem otherGame(nullptr, "other.dat");

    const auto pid = clients.LaunchClient(program);
    ASSERT_TRUE(pid.has_value());
    const auto started = dir.path() / "game" / "started.txt";
    ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(started); }));
    EXPECT_EQ(test::ReadBytes(started), (dir.path() / "game").string());

    std::string upper = image;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(clients.FindProcessesByName(upper), (std::vector<std::uint32_t>{*pid}));
    EXPECT_EQ(clients.FindWindowOfProcess(*pid), 0u) << "no display";

    EXPECT_FALSE(otherGame.KillProcess(*pid)) << "a process of another image is left alone";
    EXPECT_TRUE(Contains(clients.FindProcessesByName(image), *pid));
    EXPECT_TRUE(clients.KillProcess(*pid));
    EXPECT_TRUE(Eventually([&] { return !Contains(clients.FindProcessesByName(image), *pid); }));
    EXPECT_FALSE(clients.KillProcess(*pid)) << "already gone";
}

// Two Orlo instances on two displays, and a client the operator started by hand. No X
// server is needed: the environment the clients started with says where they run.
TEST(PlatformClientSystem, CountsAndEndsOnlyTheClientsOnItsOwnDisplay) {
    test::TempDir dir;
    const std::string image = "zo" + std::to_string(getpid()) + ".dat";
    // One folder each: a client writes into its working folder as it starts.
    auto program = [&](const char* folder) {
        std::filesystem::create_directory(dir.path() / folder);
        std::filesystem::copy_file(ORLO_TEST_IDLE_CLIENT, dir.path() / folder / image);
        return dir.path() / folder / image;
    };
    const std::string ours = ":" + std::to_string(7000 + getpid() % 1000);
    const std::string theirs = ":" + std::to_string(8000 + getpid() % 1000);

    PlatformClientSystem clients(nullptr, image, ours);
    PlatformClientSystem other(nullptr, image, theirs);
    EXPECT_EQ(clients.display(), ours);
    const auto mine = clients.LaunchClient(program("mine"));
    const auto foreign = other.LaunchClient(program("foreign"));
    const auto byHand = LaunchProcess(program("by-hand"), {}, {}, {{"DISPLAY", "unix" + ours + ".0"}});
    const auto nowhere = LaunchProcess(program("nowhere"), {}, {}, {{"DISPLAY", ""}});
    ASSERT_TRUE(mine && foreign && byHand && nowhere);
    auto endAll = [&] {
        for (const auto pid : {*mine, *foreign}) ::orlo::KillProcess(static_cast<ProcessId>(pid));
        for (const auto pid : {*byHand, *nowhere}) ::orlo::KillProcess(pid);
    };

    std::vector<std::uint32_t> expected{*mine, static_cast<std::uint32_t>(*byHand)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(clients.FindProcessesByName(image), expected) << "ours and the operator's, not the other's";
    EXPECT_EQ(other.FindProcessesByName(image), std::vector<std::uint32_t>{*foreign});
    EXPECT_EQ(clients.LaunchedClients(), std::vector<std::uint32_t>{*mine});
    EXPECT_TRUE(clients.OnOurDisplay(static_cast<std::uint32_t>(*byHand)));
    EXPECT_FALSE(clients.OnOurDisplay(static_cast<std::uint32_t>(*nowhere)));

    EXPECT_FALSE(clients.KillProcess(*foreign)) << "another display's client is never signalled";
    EXPECT_FALSE(clients.KillProcess(static_cast<std::uint32_t>(*nowhere)));
    EXPECT_TRUE(ProcessExists(static_cast<ProcessId>(*foreign)));
    EXPECT_TRUE(ProcessExists(*nowhere));
    EXPECT_TRUE(clients.KillProcess(static_cast<std::uint32_t>(*byHand)))
        << "the operator's client on our display";
    EXPECT_TRUE(clients.KillProcess(*mine));
    EXPECT_TRUE(clients.LaunchedClients().empty());
    EXPECT_EQ(other.FindProcessesByName(image), std::vector<std::uint32_t>{*foreign});
    endAll();
}

TEST(PlatformClientSystem, AProgramThatCannotStartGivesNothing) {
    test::TempDir dir;
    PlatformClientSystem clients(nullptr);
    EXPECT_FALSE(clients.LaunchClient(dir.path() / "missing" / "zhengtu.dat").has_value());
    EXPECT_FALSE(clients.LaunchClient({}).has_value());
}

}  // namespace
}  // namespace orlo
