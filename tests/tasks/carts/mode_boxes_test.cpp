// The smash-cart command's task box: what it lists has a job in its table.

#include "tasks/mode_boxes.h"
#include "orlo/core/control_ids.h"
#include "orlo/core/mode_items.h"
#include "orlo/tasks/smash_cart.h"

namespace orlo::test {
namespace {

TEST(SmashCartModeBox, EveryListedTaskNamesAJob) {
    ExpectEveryListedModeHasAJob({kSmashCartTaskBox.name, kSmashCartTaskItems,
                                  [](std::string_view t) { return SmashCartTaskTable().find(t); }});
}

TEST(SmashCartModeBox, NoTextTwice) { ExpectEachTextOnce("砸车", SmashCartTaskTable()); }

}  // namespace
}  // namespace orlo::test
