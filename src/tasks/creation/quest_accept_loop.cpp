// The second worker of a "到30级" row: clicks the quest complete and accept buttons whenever
// they show, beside the main flow, on the same automation instance. It ends on a stop request
// only; "下一点" does not end it.

#include "orlo/tasks/creation.h"
#include "quest_steps.h"

namespace orlo {
namespace {

using namespace quest;

// Status texts: "窗口" + row + "调用接受完成任务线程".
constexpr std::string_view kStartedStatusHead = "窗口";
constexpr std::string_view kStartedStatusTail = "调用接受完成任务线程";

// Clicks the button if it shows; false when the row is asked to stop afterwards.
bool ClickQuestButton(const Row& row, std::string_view button) {
    const auto hit = Find(row, kQuestButtonRegion, button);
    if (!hit) return true;
    row.briefPause();
    row.automation().MoveTo(hit->x, hit->y);
    ClickAt(row, hit->x, hit->y);
    row.pause(5000);
    DismissConfirmations(row);
    return !row.stopRequested();
}

}  // namespace

void QuestAcceptLoop(const Row& row) {
    row.setStatus(std::string(kStartedStatusHead) + std::to_string(row.number()) +
                  std::string(kStartedStatusTail));
    while (!row.stopRequested()) {
        if (!ClickQuestButton(row, kCompleteButton)) return;
        if (!ClickQuestButton(row, kAcceptButton)) return;
    }
}

}  // namespace orlo
