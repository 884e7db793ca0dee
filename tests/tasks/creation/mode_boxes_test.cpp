// The creation command's mode box: what it lists has a job in its table.

#include "tasks/mode_boxes.h"
#include "orlo/core/control_ids.h"
#include "orlo/core/mode_items.h"
#include "orlo/tasks/creation.h"

namespace orlo::test {
namespace {

TEST(CreationModeBox, EveryListedModeNamesAJob) {
    ExpectEveryListedModeHasAJob({kCreationModeBox.name, kCreationModeItems,
                                  [](std::string_view t) { return CreationModeTable().find(t); }});
}

TEST(CreationModeBox, NoTextTwice) { ExpectEachTextOnce("起号", CreationModeTable()); }

}  // namespace
}  // namespace orlo::test
