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

void MarkRowsStarted(Runtime& rt, int row, StartMarker marker);

enum class ThreadListKind { Stoppable, Side };

// One command's start: which marker, which thread list, the pause after every row, and
// an extra pause between marking a row and starting its worker. Each command keeps its
// own beside its code.
struct CommandStart {
    StartMarker marker;
    ThreadListKind list;
    int pauseMs;
    int delayBeforeStartMs = 0;
};

using WorkerEntry = std::function<void(Runtime&, int row)>;

// Empties the command's list; then for rows 1 to the length of GameWindows: a checked
// row is marked started and gets a worker, appended to the list; every row, checked or
// not, is followed by the command's pause. Runs on the calling (command) thread.
void RunCommandStart(Runtime& rt, const CommandStart& start, const WorkerEntry& entry);

// The stop command: with no game windows recorded, writes "停止" into every row (status
// and run-state); in every case starts StopAllWorkers on a thread of its own, whose
// handle is returned (callers need not keep it).
WorkerRef StopCommand(Runtime& rt);

// For each StoppableThreads entry whose row is checked: ends the worker (it unwinds at
// once from wherever it waits and writes nothing more), writes "停止" unless the row's
// run-state already reads it, and copies the status into the run-state.
void StopAllWorkers(Runtime& rt);

// One row's stop, from the row's menu in the console: like "停止" for that row alone, checked
// or not. Ends the row's workers in StoppableThreads and SideThreads, waits for them, then
// writes "停止" unless the run-state already reads it, and copies the status into the run-state.
void StopRow(Runtime& rt, int row);

// The test command: a worker per checked row that draws one random number (SideThreads).
void TestCommand(Runtime& rt);

}  // namespace orlo
