#include "orlo/core/row_outcome.h"

namespace orlo {
namespace {

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

RowOutcome ClassifyStatus(std::string_view status, bool anyThreadLive) {
    if (status.empty() || status == "未绑定") return RowOutcome::Idle;
    if (status.rfind("停止", 0) == 0) return RowOutcome::Stopped;  // 停止, 停止打开, 停止超时
    if (Contains(status, "失败") || Contains(status, "超时") || Contains(status, "没找到") ||
        Contains(status, "不了"))
        return RowOutcome::Failed;
    if (Contains(status, "已登录") || Contains(status, "完毕") || Contains(status, "完成") ||
        Contains(status, "结束"))
        return RowOutcome::Done;
    return anyThreadLive ? RowOutcome::Running : RowOutcome::Idle;
}

std::string_view OutcomeText(RowOutcome outcome) {
    switch (outcome) {
        case RowOutcome::Idle:
            return "空闲";
        case RowOutcome::Running:
            return "运行";
        case RowOutcome::Done:
            return "完成";
        case RowOutcome::Stopped:
            return "停止";
        case RowOutcome::Failed:
            return "失败";
    }
    return "空闲";
}

RowTally TallyRows(const AccountTable& table, bool anyThreadLive) {
    RowTally tally;
    for (const TableRow& row : table.snapshot()) {
        switch (ClassifyStatus(row.cells[AccountTable::kStatusColumn], anyThreadLive)) {
            case RowOutcome::Running:
                ++tally.running;
                break;
            case RowOutcome::Done:
                ++tally.done;
                break;
            case RowOutcome::Stopped:
                ++tally.stopped;
                break;
            case RowOutcome::Failed:
                ++tally.failed;
                break;
            case RowOutcome::Idle:
                break;
        }
    }
    return tally;
}

}  // namespace orlo
