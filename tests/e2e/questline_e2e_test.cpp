// The long roads against a stand-in client on a private X server, with the real engine and
// window layer: "到30级" from the village's opening screens through the village quests, the
// bag, the shop, the exams, the monkey's box and the dragonfly flight to Phoenix city's last
// quest; and one guild escort of "砸车" from the dragonfly flight to the reward.
//
// The flows pause for minutes; the runtime's clock runs them 40 times faster, but never
// shorter than 50 ms a pause, so the client has drawn what an input changed before the flow
// looks again. Each test starts its own client and ends exactly that one.

#include "orlo/app/app_services.h"
#include "orlo/core/commands.h"
#include "orlo/core/control_ids.h"
#include "orlo/core/options.h"
#include "orlo/core/runtime.h"
#include "orlo/platform/process.h"
#include "orlo/tasks/creation.h"
#include "orlo/tasks/smash_cart.h"
#include "orlo_test/eventually.h"
#include "orlo_test/standin.h"
#include "orlo_test/village_end_state.h"
#include "orlo_test/x_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace orlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ReadStandinLog;
using test::StandinLogLine;

constexpr std::string_view kClientImage = "zhengtu.dat";

class QuestlineEndToEnd : public test::StandinTest {
protected:
    QuestlineEndToEnd() { clock_ = std::make_unique<test::QuickClock>(40, 50); }

    void TearDown() override {
        StandinTest::TearDown();  // ends the workers before their client goes
        if (pid_) KillProcess(pid_, kClientImage);
    }

    // Starts the stand-in at `scene` and gives it a checked row with a bound engine instance.
    void addClient(std::string_view scene) {
        ::setenv("ORLO_STANDIN_START", std::string(scene).c_str(), 1);
        const auto pid = LaunchProcess(fs::path(ProgramDirectory()) / std::string(kClientImage));
        ASSERT_TRUE(pid);
        pid_ = *pid;
        const WindowHandle window =
            test::WaitForClientWindow(*real_->services.clients, static_cast<std::uint32_t>(pid_));
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(test::AddBoundRow(rt(), window));
    }

    // Our client's log lines of `kind`, in order.
    std::vector<StandinLogLine> lines(std::string_view kind) const {
        std::vector<StandinLogLine> out;
        for (auto& line : ReadStandinLog(standin_.log()))
            if (line.kind == kind && line.fields["pid"] == std::to_string(pid_))
                out.push_back(std::move(line));
        return out;
    }
    std::vector<std::string> scenesShown() const {
        std::vector<std::string> out;
        for (const auto& line : lines("scene")) out.push_back(line.fields.at("name"));
        return out;
    }
    bool written(const std::string& text) const { return statuses_->written(text); }

    ProcessId pid_ = 0;
};

TEST_F(QuestlineEndToEnd, LevelToThirtyRunsFromTheVillageToPhoenixCitysLastQuest) {
    addClient("village");
    if (HasFatalFailure()) return;
    options().setText(kCreationModeBox, "到30级");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(rt().runCommand(CreationCommand)->waitFinished(10s));
    ASSERT_TRUE(awaitState(
        "row 1 at 已经全部到30级了呢", [&] { return rt().table.status(1) == "已经全部到30级了呢"; }, 240s));
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto& clock = static_cast<const test::QuickClock&>(*clock_);
    RecordProperty("seconds", std::to_string(seconds));
    std::printf("到30级 on the stand-in: %.1f s; %lld pauses of %lld ms in all, slept %lld ms\n", seconds,
                static_cast<long long>(clock.pauses()), static_cast<long long>(clock.pausedMs()),
                static_cast<long long>(clock.sleptMs()));

    // The client went from the village through the dragonfly panel to Phoenix city.
    const auto scenes = scenesShown();
    EXPECT_EQ(scenes, (std::vector<std::string>{"village", "village-fly", "phoenix"})) << stateReport();

    // The village: every dialogue up to the monkey's farewell, the bag's items used, 222
    // dragonflies bought and one put on the item bar.
    const auto village = lines("village");
    ASSERT_FALSE(village.empty());
    const auto& last = village.back().fields;
    EXPECT_EQ(last.at("step"), "flight");
    for (const auto& [item, state] : orlo_test::VillageItemsAtFlight())
        EXPECT_EQ(last.at(item), state) << item;
    const auto bought = lines("buy");
    ASSERT_EQ(bought.size(), 1u);
    EXPECT_EQ(bought[0].fields.at("count"), "222");

    // The flight typed Phoenix city's coordinates after choosing the city.
    const auto flights = lines("fly");
    ASSERT_EQ(flights.size(), 1u);
    EXPECT_EQ(flights[0].fields.at("city"), "凤凰城");
    EXPECT_EQ(flights[0].fields.at("coordinates"), "395,397");

    // Phoenix city to the server-opening event's 一键202.
    const auto city = lines("phoenix");
    ASSERT_FALSE(city.empty());
    EXPECT_EQ(city.back().fields.at("step"), "done");

    for (const char* milestone :
         {"已经点击能力解封", "已经选择棍子职业", "已经完成秘籍收藏家任务", "已经检查状态，存在经验丹",
          "即将退出任务循环", "已换222个蜻蜓", "已经点击武考接受任务", "已经点击起号凭证接受任务",
          "即将退出清源村猴子箱子任务循环", "已经点击蜻蜓第6次交豹子任务", "已经点击偷猎过奖了",
          "已经点击一键202"})
        EXPECT_TRUE(written(milestone)) << milestone << "\n" << stateReport();

    // The accept thread outlives the flow; the stop command ends it.
    ASSERT_TRUE(StopCommand(rt())->waitFinished(30s));
    EXPECT_TRUE(test::Eventually([&] { return rt().threads().runningCount() == 0; }, 10s));
}

TEST_F(QuestlineEndToEnd, GuildEscortFliesToTheMasterAndTakesTheReward) {
    addClient("escort");
    if (HasFatalFailure()) return;
    options().setText(kSmashCartTaskBox, "拉繁荣度");
    rt().runCommand(SmashCartCommand);
    ASSERT_TRUE(awaitState(
        "the worker done after 已经点击接受奖励",
        [&] { return rt().threads().runningCount() == 0 && rt().table.status(1) == "已经点击接受奖励"; },
        120s));

    EXPECT_EQ(scenesShown(), (std::vector<std::string>{"escort", "escort-fly", "king-city"}))
        << stateReport();
    const auto flights = lines("fly");
    ASSERT_EQ(flights.size(), 1u);
    EXPECT_EQ(flights[0].fields.at("city"), "王城");
    EXPECT_EQ(flights[0].fields.at("coordinates"), "792,486");
    std::vector<std::string> steps;
    for (const auto& line : lines("escort")) steps.push_back(line.fields.at("step"));
    EXPECT_EQ(steps,
              (std::vector<std::string>{"guild", "cart", "auto", "arrived", "reward", "confirm", "done"}))
        << stateReport();
    for (const char* status : {"已经点击自动运镖", "车辆到达，准备交车", "准备接受奖励"})
        EXPECT_TRUE(written(status)) << status;
}

}  // namespace
}  // namespace orlo
