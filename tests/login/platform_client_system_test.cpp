// The login's process services on this system (no display needed: windows are looked for
// only when there is one).

#include "orlo/login/platform_client_system.h"
#include "orlo_test/eventually.h"
#include "orlo_test/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>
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

TEST(PlatformClientSystem, AProgramThatCannotStartGivesNothing) {
    test::TempDir dir;
    PlatformClientSystem clients(nullptr);
    EXPECT_FALSE(clients.LaunchClient(dir.path() / "missing" / "zhengtu.dat").has_value());
    EXPECT_FALSE(clients.LaunchClient({}).has_value());
}

}  // namespace
}  // namespace orlo
