#include "orlo/core/row_outcomes.h"

namespace orlo {

std::string_view OutcomeText(Outcome outcome) {
    switch (outcome) {
        case Outcome::Idle:
            return "空闲";
        case Outcome::Running:
            return "运行中";
        case Outcome::Done:
            return "完成";
        case Outcome::Failed:
            return "失败";
        case Outcome::Stopped:
            return "停止";
    }
    return "";
}

RowOutcome RowOutcomes::get(int row) const {
    if (!valid(row)) return {};
    std::lock_guard lock(mutex_);
    return rows_[static_cast<std::size_t>(row - 1)].shown;
}

void RowOutcomes::threadStarted(int row) {
    if (!valid(row)) return;
    std::lock_guard lock(mutex_);
    Entry& e = rows_[static_cast<std::size_t>(row - 1)];
    if (e.live++ == 0 && !e.awaitingWorker) {
        // A new run: nothing of the last one counts.
        e.anyEnded = false;
        e.worst = ThreadEnd::Stopped;
        e.failure.clear();
    }
    e.awaitingWorker = false;
    e.shown = {Outcome::Running, {}};
    ++changes_;
}

void RowOutcomes::markStarted(int row) {
    if (!valid(row)) return;
    std::lock_guard lock(mutex_);
    Entry& e = rows_[static_cast<std::size_t>(row - 1)];
    if (e.live == 0) {
        e.awaitingWorker = true;
        e.anyEnded = false;
        e.worst = ThreadEnd::Stopped;
        e.failure.clear();
    }
    e.shown = {Outcome::Running, {}};
    ++changes_;
}

void RowOutcomes::threadEnded(int row, ThreadEnd end, std::string_view reason) {
    if (!valid(row)) return;
    std::lock_guard lock(mutex_);
    Entry& e = rows_[static_cast<std::size_t>(row - 1)];
    if (e.live > 0) --e.live;
    // Failed before Normal before Stopped: a helper stopped by its own flow's end does not
    // make a finished row "stopped".
    const auto rank = [](ThreadEnd t) { return t == ThreadEnd::Failed ? 2 : t == ThreadEnd::Normal ? 1 : 0; };
    if (!e.anyEnded || rank(end) > rank(e.worst)) e.worst = end;
    e.anyEnded = true;
    if (end == ThreadEnd::Failed && e.failure.empty()) e.failure = reason;
    if (e.live == 0) settle(e);
    ++changes_;
}

void RowOutcomes::reportFailure(int row, std::string_view reason) {
    if (!valid(row)) return;
    std::lock_guard lock(mutex_);
    Entry& e = rows_[static_cast<std::size_t>(row - 1)];
    e.failure = reason;
    if (e.live == 0 && !e.awaitingWorker) e.shown = {Outcome::Failed, e.failure};
    ++changes_;
}

void RowOutcomes::settle(Entry& e) {
    if (!e.failure.empty() || e.worst == ThreadEnd::Failed)
        e.shown = {Outcome::Failed, e.failure};
    else
        e.shown = {e.worst == ThreadEnd::Normal ? Outcome::Done : Outcome::Stopped, {}};
}

void RowOutcomes::set(int row, Outcome outcome, std::string_view reason) {
    if (!valid(row)) return;
    std::lock_guard lock(mutex_);
    Entry& e = rows_[static_cast<std::size_t>(row - 1)];
    e.awaitingWorker = false;
    e.shown = {outcome, std::string(reason)};
    ++changes_;
}

int RowOutcomes::settleUnstarted(Outcome outcome, std::string_view reason) {
    std::lock_guard lock(mutex_);
    int settled = 0;
    for (Entry& e : rows_) {
        if (!e.awaitingWorker || e.live > 0) continue;
        e.awaitingWorker = false;
        e.shown = {outcome, std::string(reason)};
        ++settled;
    }
    if (settled) ++changes_;
    return settled;
}

std::vector<int> RowOutcomes::unstarted() const {
    std::vector<int> rows;
    std::lock_guard lock(mutex_);
    for (int row = 1; row <= kMaxRows; ++row) {
        const Entry& e = rows_[static_cast<std::size_t>(row - 1)];
        if (e.awaitingWorker && e.live == 0) rows.push_back(row);
    }
    return rows;
}

void RowOutcomes::reset() {
    std::lock_guard lock(mutex_);
    for (Entry& e : rows_) {
        e.shown = {e.live > 0 ? Outcome::Running : Outcome::Idle, {}};
        e.awaitingWorker = false;
        e.anyEnded = false;
        e.worst = ThreadEnd::Stopped;
        e.failure.clear();
        // `live` stays: the threads still running end later and must not count twice.
    }
    ++changes_;
}

RowTally CountRows(const AccountTable& table, const RowOutcomes& outcomes) {
    RowTally tally;
    const std::vector<TableRow> rows = table.snapshot();
    tally.rows = static_cast<int>(rows.size());
    for (int r = 1; r <= tally.rows; ++r) {
        if (rows[static_cast<std::size_t>(r - 1)].checked) ++tally.checked;
        switch (outcomes.get(r).outcome) {
            case Outcome::Running:
                ++tally.running;
                break;
            case Outcome::Done:
                ++tally.done;
                break;
            case Outcome::Failed:
                ++tally.failed;
                break;
            case Outcome::Stopped:
                ++tally.stopped;
                break;
            case Outcome::Idle:
                ++tally.idle;
                break;
        }
    }
    return tally;
}

}  // namespace orlo
