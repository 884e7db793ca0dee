// The combat commands' mode boxes: what each lists has a job in its table.

#include "tasks/mode_boxes.h"
#include "orlo/core/control_ids.h"
#include "orlo/core/mode_items.h"
#include "orlo/tasks/field_actions.h"
#include "orlo/tasks/siege.h"

namespace orlo::test {
namespace {

TEST(CombatModeBoxes, EveryListedModeNamesAJob) {
    const ModeBox boxes[] = {
        {kFieldActionBox.name, kFieldActionItems,
         [](std::string_view t) { return FieldActionTable().find(t); }},
        {kSiegeStageBox.name, kSiegeStageItems, [](std::string_view t) { return SiegeStageTable().find(t); }},
    };
    for (const ModeBox& box : boxes) ExpectEveryListedModeHasAJob(box);
}

TEST(CombatModeBoxes, NoTableHoldsATextTwice) {
    ExpectEachTextOnce("开始执行", FieldActionTable());
    ExpectEachTextOnce("枪王", SiegeStageTable());
}

}  // namespace
}  // namespace orlo::test
