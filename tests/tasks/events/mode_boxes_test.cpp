// The event commands' mode boxes: what each lists has a job in its table.

#include "tasks/mode_boxes.h"
#include "orlo/core/control_ids.h"
#include "orlo/core/mode_items.h"
#include "orlo/tasks/daily_features.h"
#include "orlo/tasks/exchange.h"
#include "orlo/tasks/fourth_tier.h"
#include "orlo/tasks/ranked_arena.h"

namespace orlo::test {
namespace {

TEST(EventModeBoxes, EveryListedModeNamesAJob) {
    const ModeBox boxes[] = {
        {kArenaModeBox.name, kArenaModeItems, [](std::string_view t) { return ArenaFlowTable().find(t); }},
        {kDailyFeatureBox.name, kDailyFeatureItems, FindDailyJob},
        {kExchangeModeBox.name, kExchangeModeItems,
         [](std::string_view t) { return ExchangeJobTable().find(t); }},
        {kFourthTierBox.name, kFourthTierItems, FindFourthTierJob},
    };
    for (const ModeBox& box : boxes) ExpectEveryListedModeHasAJob(box);
}

TEST(EventModeBoxes, NoTableHoldsATextTwice) {
    ExpectEachTextOnce("段位", ArenaFlowTable());
    ExpectEachTextOnce("功能", DailyJobTable());
    ExpectEachTextOnce("执行", ExchangeJobTable());
}

}  // namespace
}  // namespace orlo::test
