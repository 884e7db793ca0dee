#pragma once
// How each row's work stands, as the code that runs it knows: running, done, failed (and
// why), stopped, or idle. It is kept beside the status text, which stays the flows' own
// words: the console shows both, and counts rows by this, never by the text.
//
// A row runs while one of its worker or helper threads lives, or once a command has marked it
// started and not yet given it a worker. When its last thread ends, the run's outcome is the
// worst of its threads' ends: a failure (an error that escaped, or one a flow reported with
// its reason) before a normal end, a normal end before a stop. The stop commands then write
// "stopped" for the rows they stopped, whatever their threads' ends.

#include "orlo/core/account_table.h"
#include "orlo/core/threads.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace orlo {

enum class Outcome { Idle, Running, Done, Failed, Stopped };

struct RowOutcome {
    Outcome outcome = Outcome::Idle;
    std::string reason;  // for Failed: what went wrong, in the operator's words
};

class RowOutcomes {
public:
    RowOutcome get(int row) const;  // Idle outside rows 1..200

    // A worker or helper thread of `row` starts, or ends (`reason`: for a failure).
    void threadStarted(int row);
    void threadEnded(int row, ThreadEnd end, std::string_view reason = {});
    // A command marked the row started and is about to give it a worker: it runs from now on.
    void markStarted(int row);
    // A flow of the row says it failed, and why; its outcome once its threads have ended.
    void reportFailure(int row, std::string_view reason);
    // The row's outcome now, whatever its threads say: a stop command's "stopped", or a
    // command's verdict on a row it marked started but could not give a worker.
    void set(int row, Outcome outcome, std::string_view reason = {});
    // Rows marked started that got no worker, after their command ended: `outcome` (with
    // `reason`) for each; the rows it set.
    int settleUnstarted(Outcome outcome, std::string_view reason);
    // The rows marked started that have no thread yet.
    std::vector<int> unstarted() const;
    // A new table: every row idle. Threads still running keep counting as they end.
    void reset();

    // Counts every change, so a view can tell whether to look again.
    std::uint64_t changes() const { return changes_.load(); }

private:
    struct Entry {
        RowOutcome shown;
        int live = 0;                 // live threads of the row
        bool awaitingWorker = false;  // marked started by a command, no thread yet
        ThreadEnd worst = ThreadEnd::Stopped;
        bool anyEnded = false;
        std::string failure;  // reported or escaped; empty: none
    };
    bool valid(int row) const { return row >= 1 && row <= kMaxRows; }
    void settle(Entry& e);

    mutable std::mutex mutex_;
    std::array<Entry, kMaxRows> rows_{};
    std::atomic<std::uint64_t> changes_{0};
};

// The outcome's word in the console: 空闲, 运行中, 完成, 失败, 停止.
std::string_view OutcomeText(Outcome outcome);

// The rows by outcome, never guessed from the status texts, and how many are checked: the
// console's status bar and the fleet's counts.
struct RowTally {
    int running = 0, done = 0, failed = 0, stopped = 0, idle = 0;
    int checked = 0, rows = 0;
};
RowTally CountRows(const AccountTable& table, const RowOutcomes& outcomes);

}  // namespace orlo
