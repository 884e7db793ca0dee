#include "orlo/tasks/fourth_tier.h"

#include "orlo/core/commands.h"
#include "orlo/tasks/daily_features.h"
#include "orlo/tasks/exchange.h"

#include <array>

namespace orlo {
namespace {

// "装改" is one of the task commands that mark every checked row "开始运行1".
constexpr CommandStart kFourthTierCommandStart{StartMarker::TaskRows, ThreadListKind::Stoppable, 50};

constexpr Region kFourthTierTabRegion{495, 189, 580, 215};
constexpr std::string_view kFourthTierTab = R"(新区功能\\封印兑换\\四阶\\标题4.bmp)";

constexpr ModeEntry<FlowJob> kFourthTierJobs[]{
    {"兑换风火蒲团*100券", {OpenFourthTierExchange, "所有号兑换到最大上限"}},
};

// The daily jobs 组合框11 also names; each runs as "功能" runs it, closing status included.
constexpr std::array<std::string_view, 4> kDailyJobsNamed{
    "日日惊喜宝箱30天", "无限原地复活", "领奇遇宝箱开启", "活跃120宝箱领取"};

}  // namespace

void FourthTierCommand(Runtime& rt) { RunCommandStart(rt, kFourthTierCommandStart, FourthTierTask); }

void FourthTierTask(Runtime& rt, int rowNumber) {
    const Row row(rt, rowNumber);
    if (const FlowJob* job = FindFourthTierJob(row.option(kFourthTierBox))) RunFlowJob(row, *job);
}

const FlowJob* FindFourthTierJob(std::string_view text) {
    if (const FlowJob* job = ModeTable<FlowJob>(kFourthTierJobs).find(text)) return job;
    for (std::string_view daily : kDailyJobsNamed)
        if (daily == text) return FindDailyJob(text);
    return nullptr;
}

void OpenFourthTierExchange(const Row& row) {
    row.briefPause();
    OpenSealExchange(row);
    row.briefPause();
    ClickSealExchangePicture(row, kFourthTierTabRegion, kFourthTierTab);
}

}  // namespace orlo
