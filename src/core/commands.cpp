#include "orlo/core/commands.h"

#include "orlo/base/log.h"
#include "orlo/core/row.h"
#include "orlo/core/thread_context.h"

#include <chrono>
#include <string>
#include <vector>

namespace orlo {
namespace {

void WriteStatusAndRunState(Runtime& rt, int row, std::string_view text) {
    rt.table.setStatus(row, std::string(text));
    rt.runStates.set(row, rt.table.status(row));
}

// How long the stop command waits for one worker to unwind before it writes the row's
// status anyway. Workers reach a cancellation point within one automation call.
constexpr std::chrono::seconds kWorkerUnwindLimit{10};

constexpr CommandStart kTestCommandStart{StartMarker::OwnRow, ThreadListKind::Side, 70};

ThreadList& ListOf(Runtime& rt, ThreadListKind kind) {
    return kind == ThreadListKind::Side ? rt.sideThreads : rt.stoppableThreads;
}

}  // namespace

void MarkRowsStarted(Runtime& rt, int row, StartMarker marker) {
    const int rows = rt.table.rowCount();
    for (int r = 1; r <= rows; ++r) {
        if (rt.table.isChecked(r)) {
            switch (marker) {
                case StartMarker::OwnRow: WriteStatusAndRunState(rt, row, kStartedText); break;
                case StartMarker::TaskRows: WriteStatusAndRunState(rt, r, kTaskStartedText); break;
                case StartMarker::ArenaRows: WriteStatusAndRunState(rt, r, kArenaStartedText); break;
            }
        }
        PreciseDelay(marker == StartMarker::OwnRow ? 10 : 50);
    }
}

void RunCommandStart(Runtime& rt, const CommandStart& start, const WorkerEntry& entry) {
    ThreadList& list = ListOf(rt, start.list);
    list.clear();
    const int rows = static_cast<int>(rt.gameWindows.size());
    for (int row = 1; row <= rows; ++row) {
        if (rt.table.isChecked(row)) {
            MarkRowsStarted(rt, row, start.marker);
            if (start.delayBeforeStartMs > 0) PreciseDelay(start.delayBeforeStartMs);
            rt.startWorker(entry, row, &list);
        }
        PreciseDelay(start.pauseMs);
    }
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
    for (std::size_t i = 0;; ++i) {
        WorkerRef worker = rt.stoppableThreads.at(i);  // entries appended meanwhile are seen too
        if (!worker) break;
        const int row = worker->row();
        if (!rt.table.isChecked(row)) continue;
        worker->requestStop();
        if (!worker->waitFinished(kWorkerUnwindLimit))
            Log(LogLevel::Warning, "worker for row " + std::to_string(row) + " did not end in time");
        std::lock_guard lock(rt.stopLock);
        if (!rt.runStates.stopRequested(row)) rt.table.setStatus(row, std::string(kStopText));
        rt.runStates.set(row, rt.table.status(row));
    }
}

void StopRow(Runtime& rt, int row) {
    if (row < 1 || row > rt.table.rowCount()) return;
    std::vector<WorkerRef> ending;
    for (ThreadList* list : {&rt.stoppableThreads, &rt.sideThreads})
        for (const WorkerRef& worker : list->snapshot())
            if (worker->row() == row) {
                worker->requestStop();  // all at once, then one wait for all
                ending.push_back(worker);
            }
    for (const WorkerRef& worker : ending)
        if (!worker->waitFinished(kWorkerUnwindLimit))
            Log(LogLevel::Warning, "worker for row " + std::to_string(row) + " did not end in time");
    std::lock_guard lock(rt.stopLock);
    if (!rt.runStates.stopRequested(row)) rt.table.setStatus(row, std::string(kStopText));
    rt.runStates.set(row, rt.table.status(row));
}

void TestCommand(Runtime& rt) {
    RunCommandStart(rt, kTestCommandStart, [](Runtime& r, int row) { (void)Row(r, row).random(1, 10); });
}

}  // namespace orlo
