#pragma once
// A fixture for task tests: a runtime on a virtual clock whose 200 automation instances
// are scripted screens, one event log of searches, inputs and status writes, and map-backed
// option boxes. The test thread takes part in virtual time: advance() lets the world run
// for a while and freezes it again; finish() steps aside until workers end.

#include "orlo/core/row.h"
#include "orlo/core/runtime.h"
#include "orlo/core/thread_context.h"
#include "orlo_test/event_log.h"
#include "orlo_test/scripted_screen.h"
#include "orlo_test/virtual_clock.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orlo::test {

class TaskTest : public ::testing::Test {
protected:
    TaskTest();
    ~TaskTest() override;

    // Appends `checked.size()` rows (account "acc<i>", status "未绑定") and records one game
    // window per row, as a login would.
    void addRows(const std::vector<bool>& checked);
    void addRows(int count) { addRows(std::vector<bool>(static_cast<std::size_t>(count), true)); }

    ScriptedScreen& screen(int row);
    Row row(int number) { return Row(*rt, number); }

    // Lets virtual time run `ms` further with the test thread waiting, then freezes it.
    void advance(std::int64_t ms);
    // Steps out of virtual time until `done` holds (or the clock expires / 30 s real time).
    bool finish(const std::function<bool()>& done);
    bool finish(const WorkerRef& worker) { return finish([&] { return worker->finished(); }); }
    bool finishAll() { return finish([&] { return rt->threads().runningCount() == 0; }); }

    // Runs `flow` on a worker for `row` and waits until it returns; false if it never did.
    bool runOnRow(int rowNumber, const std::function<void(Row&)>& flow);
    WorkerRef startOnRow(int rowNumber, const std::function<void(Row&)>& flow);

    // A run is expected to hit the clock's budget (an endless loop under test).
    void expectExpiry() { expiryExpected_ = true; }

    std::int64_t now() const { return clock.nowMs(); }

    VirtualClock clock{6LL * 3600 * 1000};
    EventLog log;
    MapOptions options;
    std::array<ScriptedScreen*, 200> screens{};
    std::unique_ptr<Runtime> rt;

private:
    ThreadContext testThread_;
    std::unique_ptr<ThreadContextScope> scope_;
    int tableListener_ = 0;
    bool expiryExpected_ = false;
};

}  // namespace orlo::test
