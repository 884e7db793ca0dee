#pragma once
// How every task command starts its workers, and the stop command.

#include "orlo/core/runtime.h"

#include <functional>
#include <string_view>

namespace orlo {

// How a command marks its rows started, in status and run-state:
// - OwnRow: "开始运行" into the row being started, once per checked row, 10 ms per table row;
// - TaskRows: "开始运行1" into every checked row, 50 ms per table row;
// - ArenaRows: likewise "开始运行2".
enum class StartMarker { OwnRow, TaskRows, ArenaRows };

inline constexpr std::string_view kStartedText = "开始运行";
inline constexpr std::string_view kTaskStartedText = "开始运行1";
inline constexpr std::string_view kArenaStartedText = "开始运行2";

// A row whose threads had not ended when the stop gave up waiting for them.
inline constexpr std::string_view kStopTimedOutText = "停止超时";

// Which rows a start acts on; unset: every checked row.
using RowFilter = std::function<bool(int row)>;

// TaskRows and ArenaRows write only the checked rows that `takes` accepts.
void MarkRowsStarted(Runtime& rt, int row, StartMarker marker, const RowFilter& takes = {});

enum class ThreadListKind { Stoppable, Side };

// One command's start: which marker, which thread list, the pause after every row, and
// an extra pause between marking a row and starting its worker. Each command keeps its
// own beside its code.
struct CommandStart {
    StartMarker marker;
    ThreadListKind list;
    int pauseMs;
    int delayBeforeStartMs = 0;
    // A signal for the workers that run (the field action "下一点"): rows that already have a
    // worker get this one too. Otherwise such rows are left as they are.
    bool besideRunningWorkers = false;
};

inline constexpr CommandInfo kTestCommand{"测试"};

using WorkerEntry = std::function<void(Runtime&, int row)>;

// Empties the command's list; then for rows 1 to the length of GameWindows: a checked row
// is marked started and gets a worker, appended to the list; every row, checked or not, is
// followed by the command's pause. A checked row that still has a worker or helper thread
// of its own (of any command) gets no second one and keeps its status; the operator is told
// which rows were left out. Runs on the calling (command) thread.
void RunCommandStart(Runtime& rt, const CommandStart& start, const WorkerEntry& entry);

// The stop command: with no game windows recorded, writes "停止" into every row (status
// and run-state); in every case starts StopAllWorkers on a thread of its own, whose
// handle is returned (callers need not keep it).
WorkerRef StopCommand(Runtime& rt);

// Ends, all at once, every command still starting workers and every live worker and helper
// thread of a checked row, whichever command started it and whichever list holds it; then
// waits for all of them together, at most Runtime::stopWaitLimit. Each checked row that had
// such a thread or an entry in StoppableThreads (every checked row, when a command was still
// starting workers) then reads "停止" (unless its run-state already read "停止", when it
// keeps its status), and its run-state becomes its status. A row whose threads had not ended
// in time reads "停止超时" instead, its run-state "停止", and the operator is told.
void StopAllWorkers(Runtime& rt);

// One row's stop, from the row's menu in the console: like "停止" for that row alone, checked
// or not. Ends every live worker and helper thread of the row, whichever list holds it, waits for
// them (at most Runtime::stopWaitLimit), then writes "停止" unless the run-state already reads
// it (or "停止超时" as StopAllWorkers does), and copies the status into the run-state.
void StopRow(Runtime& rt, int row);

// The test command: a worker per checked row that draws one random number (SideThreads).
void TestCommand(Runtime& rt);

}  // namespace orlo
