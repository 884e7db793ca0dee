#include "orlo/recognition/errands.h"

#include "orlo/core/keys.h"
#include "orlo/recognition/moves.h"
#include "orlo/recognition/regions.h"

#include <optional>
#include <string_view>

namespace orlo {
namespace {

constexpr Region kWelfareNpcRegion{200, 220, 1280, 800};
// The trailing bar adds an empty entry that matches nothing; it is left as it stands.
constexpr std::string_view kWelfareNpc =
    R"(huanbangyintu\\福利姐姐.bmp|huanbangyintu\\福利姐姐1.bmp|huanbangyintu\\福利姐姐2.bmp|)"
    R"(huanbangyintu\\福利姐姐3.bmp|huanbangyintu\\福利姐姐4.bmp|)";
constexpr Region kExchangeOptionRegion{36, 36, 397, 328};
constexpr std::string_view kExchangeOption = R"(huanbangyintu\\工资兑换银子.bmp)";
constexpr std::string_view kExchangeConfirm = "确定.bmp|确定1.bmp|确定2.bmp|确定3.bmp|确定4.bmp|确定5.bmp";

constexpr std::string_view kLookingForWelfareNpcStatus = "寻找福利姐姐中";
constexpr std::string_view kWelfareNpcFoundStatus = "找到福利姐姐";
constexpr std::string_view kExchangingStatus = "换绑银中500";

}  // namespace

void BoundSilverExchange(const Row& row) {
    FlyByDragonfly(row, kBoundSilverTrip);
    row.pause(500);
    ClosePopups(row);
    row.pause(500);

    std::optional<Found> option;
    for (;;) {
        const auto npc = row.find(kWelfareNpcRegion, kWelfareNpc, kTolerantColour);
        row.setStatus(kLookingForWelfareNpcStatus);
        if (npc) {
            row.shortPause();
            row.setStatus(kWelfareNpcFoundStatus);
            row.hoverAndClick(npc->x, npc->y, 1000);
        }
        if (row.stopRequested()) return;
        row.pause(1000);
        option = row.find(kExchangeOptionRegion, kExchangeOption);
        if (option) break;
        if (row.stopRequested()) return;
        row.shortPause();
    }

    row.shortPause();
    row.hoverAndClick(option->x, option->y, 1000);
    row.setStatusUnlessStopped(kExchangingStatus);
    row.shortPause();
    for (int key : {keys::k5, keys::k0, keys::k0}) {  // the amount 500
        row.press(key);
        row.randomPause(300, 700);
    }

    if (auto confirm = row.find(kGameWindowRegion, kExchangeConfirm, kExactColour, 0.8)) {
        row.shortPause();
        row.hoverAndClick(confirm->x, confirm->y);
    }

    for (int i = 0; i < 3; ++i) {
        row.press(keys::kEsc);
        row.randomPause(300, 700);
    }
    ClosePopups(row);
    row.shortPause();
    ClosePopups(row);
    row.randomPause(300, 700);
    ClosePopups(row);
}

void PressSingleKey(const Row& row, int key) {
    row.longPause();
    row.press(key);
    row.longPause();
}

}  // namespace orlo
