#include "orlo/core/commands.h"

#include "orlo/base/log.h"
#include "orlo/core/row.h"
#include "orlo/core/thread_context.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace orlo {
namespace {

void WriteStatusAndRunState(Runtime& rt, int row, std::string_view text) {
    rt.table.setStatus(row, std::string(text));
    rt.runStates.set(row, rt.table.status(row));
}

constexpr CommandStart kTestCommandStart{StartMarker::OwnRow, ThreadListKind::Side, 70};

ThreadList& ListOf(Runtime& rt, ThreadListKind kind) {
    return kind == ThreadListKind::Side ? rt.sideThreads : rt.stoppableThreads;
}

// "第1、3行" for the operator.
std::string RowNumbers(const std::vector<int>& rows) {
    std::string text = "第";
    for (std::size_t i = 0; i < rows.size(); ++i) text += (i ? "、" : "") + std::to_string(rows[i]);
    return text + "行";
}

// Waits for the threads asked to stop, all together, then writes each row's stop status.
void WaitAndWriteStopped(Runtime& rt, const std::set<int>& rows, const std::vector<WorkerRef>& ending) {
    WaitAllFinished(ending, rt.stopWaitLimit);
    std::vector<int> stuck;
    for (const int row : rows) {
        const bool ended = std::all_of(ending.begin(), ending.end(), [row](const WorkerRef& thread) {
            return thread->row() != row || thread->role() != ThreadRole::Worker || thread->finished();
        });
        std::lock_guard lock(rt.stopLock);
        if (ended) {
            if (!rt.runStates.stopRequested(row)) rt.table.setStatus(row, std::string(kStopText));
            rt.runStates.set(row, rt.table.status(row));
            rt.rowOutcomes.set(row, Outcome::Stopped);
        } else {
            // Still asked to stop: the thread ends at its next wait or automation call.
            rt.table.setStatus(row, std::string(kStopTimedOutText));
            rt.runStates.set(row, std::string(kStopText));
            stuck.push_back(row);
        }
    }
    if (!stuck.empty()) {
        std::string rowsText;
        for (const int row : stuck) rowsText += (rowsText.empty() ? "" : ", ") + std::to_string(row);
        Log(LogLevel::Warning, "stop: threads of rows " + rowsText + " did not end within its wait");
        rt.tell(RowNumbers(stuck) + "的任务没有在限定时间内停下，它们会在下一步停下。");
    }
}

}  // namespace

void MarkRowsStarted(Runtime& rt, int row, StartMarker marker, const RowFilter& takes) {
    const int rows = rt.table.rowCount();
    for (int r = 1; r <= rows; ++r) {
        if (rt.table.isChecked(r)) {
            switch (marker) {
                case StartMarker::OwnRow:
                    WriteStatusAndRunState(rt, row, kStartedText);
                    rt.rowOutcomes.markStarted(row);
                    break;
                case StartMarker::TaskRows:
                    if (!takes || takes(r)) {
                        WriteStatusAndRunState(rt, r, kTaskStartedText);
                        rt.rowOutcomes.markStarted(r);
                    }
                    break;
                case StartMarker::ArenaRows:
                    if (!takes || takes(r)) {
                        WriteStatusAndRunState(rt, r, kArenaStartedText);
                        rt.rowOutcomes.markStarted(r);
                    }
                    break;
            }
        }
        PreciseDelay(marker == StartMarker::OwnRow ? 10 : 50);
    }
}

void RunCommandStart(Runtime& rt, const CommandStart& start, const WorkerEntry& entry) {
    ThreadList& list = ListOf(rt, start.list);
    list.clear();
    std::set<int> started;  // rows this start gave a worker: busy with its own, still marked
    const auto takes = [&](int r) { return start.besideRunningWorkers || started.count(r) || !rt.rowBusy(r); };
    std::vector<int> leftOut;
    const int rows = static_cast<int>(rt.gameWindows.size());
    for (int row = 1; row <= rows; ++row) {
        if (rt.table.isChecked(row)) {
            if (takes(row)) {
                MarkRowsStarted(rt, row, start.marker, takes);
                if (start.delayBeforeStartMs > 0) PreciseDelay(start.delayBeforeStartMs);
                rt.startWorker(entry, row, &list);
                started.insert(row);
            } else {
                leftOut.push_back(row);
            }
        }
        PreciseDelay(start.pauseMs);
    }
    // Every checked row is marked started, but only rows with a game window get a worker (and
    // only those still checked when the walk reaches them).
    for (const int row : rt.rowOutcomes.unstarted())
        rt.rowOutcomes.set(row, Outcome::Failed,
                           row > rows ? "没有这一行的游戏窗口，没有启动" : "启动前取消了勾选，没有启动");
    if (!leftOut.empty())
        rt.tell(RowNumbers(leftOut) + "已有任务在运行，没有再启动：要换任务，先按“停止”。");
}

WorkerRef StopCommand(Runtime& rt) {
    if (rt.gameWindows.empty()) {
        const int rows = rt.table.rowCount();
        for (int row = 1; row <= rows; ++row) {
            std::lock_guard lock(rt.stopLock);
            WriteStatusAndRunState(rt, row, kStopText);
        }
    }
    return rt.runCommand([](Runtime& r) { StopAllWorkers(r); });
}

void StopAllWorkers(Runtime& rt) {
    std::set<int> rows;  // checked rows that get the stop's status
    for (const WorkerRef& listed : rt.stoppableThreads.snapshot())
        if (rt.table.isChecked(listed->row())) rows.insert(listed->row());
    // One request for all: no picked thread starts another one afterwards.
    const std::vector<WorkerRef> ending = rt.threads().requestStopWhere([&](const WorkerHandle& thread) {
        if (thread.role() == ThreadRole::Command) return true;
        if (thread.role() != ThreadRole::Worker || !rt.table.isChecked(thread.row())) return false;
        rows.insert(thread.row());
        return true;
    });
    // A command ended while it walked the rows starts none of the rest: every checked row stops.
    if (std::any_of(ending.begin(), ending.end(),
                    [](const WorkerRef& thread) { return thread->role() == ThreadRole::Command; }))
        for (int row = 1; row <= rt.table.rowCount(); ++row)
            if (rt.table.isChecked(row)) rows.insert(row);
    WaitAndWriteStopped(rt, rows, ending);
}

void StopRow(Runtime& rt, int row) {
    if (row < 1 || row > rt.table.rowCount()) return;
    const std::vector<WorkerRef> ending = rt.threads().requestStopWhere([row](const WorkerHandle& thread) {
        return thread.role() == ThreadRole::Worker && thread.row() == row;
    });
    WaitAndWriteStopped(rt, {row}, ending);
}

void TestCommand(Runtime& rt) {
    RunCommandStart(rt, kTestCommandStart, [](Runtime& r, int row) { (void)Row(r, row).random(1, 10); });
}

}  // namespace orlo
