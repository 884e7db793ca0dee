#include "orlo_test/task_fixture.h"

namespace orlo::test {

TaskTest::TaskTest() {
    auto factory = [this](AutomationSlot slot, int index) -> std::unique_ptr<AutomationObject> {
        if (slot != AutomationSlot::Row) return std::make_unique<NullAutomation>();
        auto screen = std::make_unique<ScriptedScreen>(index + 1, log, clock);
        screens[static_cast<std::size_t>(index)] = screen.get();
        return screen;
    };
    rt = std::make_unique<Runtime>(clock, options, factory);
    rt->threads().setSeed(12345);
    tableListener_ = rt->table.subscribe([this](const TableChange& change) {
        if (change.kind == TableChange::Kind::Cell && change.column == AccountTable::kStatusColumn)
            log.add({clock.nowMs(), change.row, Event::Kind::Status, change.text});
    });
    testThread_.clock = &clock;
    testThread_.rng = Rng(777);
    clock.threadStarting();
    scope_ = std::make_unique<ThreadContextScope>(testThread_);
}

TaskTest::~TaskTest() {
    rt->threads().stopAll();
    clock.threadFinished();
    const bool ended = clock.waitFor([&] { return rt->threads().runningCount() == 0; });
    EXPECT_TRUE(ended) << "workers did not end after the test";
    if (!expiryExpected_) {
        EXPECT_FALSE(clock.expired()) << "a run passed its virtual-time budget";
    }
    rt->table.unsubscribe(tableListener_);
    scope_.reset();
    rt.reset();
}

void TaskTest::addRows(const std::vector<bool>& checked) {
    for (bool c : checked) {
        const int row = rt->table.appendRow() + 1;
        rt->table.setCell(row, 0, std::to_string(row));
        rt->table.setCell(row, 1, "acc" + std::to_string(row));
        rt->table.setCell(row, 2, "pw" + std::to_string(row));
        rt->table.setCell(row, 3, "主线");
        rt->table.setCell(row, 4, "未绑定");
        rt->table.setChecked(row, c ? 1 : 0);
        rt->gameWindows.push_back(static_cast<WindowHandle>(1000 + row));
    }
    log.clear();
}

ScriptedScreen& TaskTest::screen(int rowNumber) { return *screens.at(static_cast<std::size_t>(rowNumber - 1)); }

void TaskTest::advance(std::int64_t ms) {
    clock.sleepFor(ms, {});
}

bool TaskTest::finish(const std::function<bool()>& done) { return clock.await(done); }

WorkerRef TaskTest::startOnRow(int rowNumber, const std::function<void(Row&)>& flow) {
    return rt->startWorker(
        [flow](Runtime& runtime, int r) {
            Row row(runtime, r);
            flow(row);
        },
        rowNumber);
}

bool TaskTest::runOnRow(int rowNumber, const std::function<void(Row&)>& flow) {
    auto worker = startOnRow(rowNumber, flow);
    return finish(worker) && !clock.expired();
}

}  // namespace orlo::test
