#pragma once
// How every task command starts its workers, and the stop command.

#include "orlo/core/runtime.h"

#include <functional>
#include <string_view>

namespace orlo {

// The start markers. A: "开始运行" written to the given row once per checked row, 10 ms
// per table row. B: "开始运行1" to every checked row, 50 ms per table row. C: likewise
// "开始运行2".
enum class StartMarker { A, B, C };

inline constexpr std::string_view kStartedTextA = "开始运行";
inline constexpr std::string_view kStartedTextB = "开始运行1";
inline constexpr std::string_view kStartedTextC = "开始运行2";

void MarkRowsStarted(Runtime& rt, int row, StartMarker marker);

enum class ThreadListKind { Stoppable, Side };

// One command's start: which marker, which thread list, the pause after every row, and
// an extra pause between marking a row and starting its worker.
struct CommandStart {
    StartMarker marker;
    ThreadListKind list;
    int pauseMs;
    int delayBeforeStartMs = 0;
};

inline constexpr CommandStart kSiegeCommandStart{StartMarker::A, ThreadListKind::Side, 200};
inline constexpr CommandStart kFieldActionCommandStart{StartMarker::A, ThreadListKind::Stoppable, 50};
inline constexpr CommandStart kTestCommandStart{StartMarker::A, ThreadListKind::Side, 70};
// 起号, 按, 执行, 功能, 砸车, 装改
inline constexpr CommandStart kTaskCommandStart{StartMarker::B, ThreadListKind::Stoppable, 50};
inline constexpr CommandStart kArenaCommandStart{StartMarker::C, ThreadListKind::Stoppable, 50, 500};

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

// The test command: a worker per checked row that draws one random number (SideThreads).
void TestCommand(Runtime& rt);

}  // namespace orlo
