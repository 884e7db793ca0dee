// The console beside `orlo-tool scale`: a stall of its GUI thread shows in the latency it
// reports, a status written by another thread repaints the table, and the window's settings
// go to the start-up folder it was given, not to the current directory.

#include "orlo/core/options.h"
#include "orlo/core/runtime.h"
#include "orlo_test/temp_dir.h"
#include "orlo_test/virtual_clock.h"
#include "scale_console.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

namespace orlo::tool {
namespace {

using Clock = std::chrono::steady_clock;

TEST(ScaleConsole, ReportsAGuiStallRepaintsTheTableAndKeepsItsSettingsInItsFolder) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);  // whatever the developer's session uses
    test::TempDir startup, current;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(current.path());

    test::VirtualClock clock;
    MapOptions options;
    Runtime rt(clock, options);
    rt.table.appendRow();
    rt.table.appendRow();

    GuiLatency latency;
    {
        ScaleConsole console(rt, startup.path());
        std::thread writer([&rt] {
            for (int i = 1; i <= 3; ++i) rt.table.setStatus(1 + i % 2, "已关闭弹窗 " + std::to_string(i));
        });
        // The GUI thread is kept busy for 150 ms, as a slow handler would keep it.
        constexpr auto kStall = std::chrono::milliseconds(150);
        std::optional<Clock::time_point> stallEnd;
        QTimer::singleShot(30, [&] {
            std::this_thread::sleep_for(kStall);
            stallEnd = Clock::now();
        });
        latency = console.runUntil([&] { return stallEnd && Clock::now() > *stallEnd + std::chrono::milliseconds(60); });
        writer.join();
    }
    std::filesystem::current_path(previous);

    ASSERT_FALSE(latency.postedMs.empty());
    ASSERT_FALSE(latency.timerLateMs.empty());
    // A post made in the stall's first 10 ms waited for most of it; so did the timer due then.
    EXPECT_GE(*std::max_element(latency.postedMs.begin(), latency.postedMs.end()), 100.0);
    EXPECT_GE(*std::max_element(latency.timerLateMs.begin(), latency.timerLateMs.end()), 100.0);
    EXPECT_GE(*std::min_element(latency.postedMs.begin(), latency.postedMs.end()), 0.0);
    EXPECT_GE(latency.tableRefreshes, 1);
    EXPECT_GE(latency.tablePaints, 1);

    EXPECT_TRUE(std::filesystem::exists(startup / "界面.ini"));
    EXPECT_TRUE(std::filesystem::is_empty(current.path()));
}

}  // namespace
}  // namespace orlo::tool
