#include "orlo/core/account_table.h"
#include "orlo/core/run_states.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace orlo {
namespace {

void Fill(AccountTable& table, const std::vector<bool>& checked) {
    for (bool c : checked) {
        const int row = table.appendRow() + 1;
        table.setChecked(row, c ? 1 : 0);
    }
}

std::vector<int> Checks(const AccountTable& table) {
    std::vector<int> out;
    for (int r = 1; r <= table.rowCount(); ++r) out.push_back(table.isChecked(r));
    return out;
}

TEST(AccountTable, WritesOutsideTheTableChangeNothing) {
    AccountTable table;
    Fill(table, {true, false});
    table.setStatus(1, "a");
    for (int row : {0, -1, 3, 201}) {
        table.setStatus(row, "x");
        table.setChecked(row, 1);
        table.toggleRow(row);
        EXPECT_EQ(table.status(row), "") << row;
        EXPECT_EQ(table.isChecked(row), 0) << row;
    }
    table.setCell(1, 5, "bad column");
    table.setCell(1, -1, "bad column");
    EXPECT_EQ(table.status(1), "a");
    EXPECT_EQ(Checks(table), (std::vector<int>{1, 0}));
}

TEST(AccountTable, SelectionCommands) {
    struct Case {
        const char* name;
        std::vector<bool> start;
        void (*act)(AccountTable&);
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"select all", {false, true, false}, [](AccountTable& t) { t.selectAll(true); }, {1, 1, 1}},
        {"unselect all clears hand-checked rows", {true, false, true}, [](AccountTable& t) { t.selectAll(false); },
         {0, 0, 0}},
        {"invert", {true, false, true}, [](AccountTable& t) { t.invertSelection(); }, {0, 1, 0}},
        {"invert twice restores",
         {true, false, false},
         [](AccountTable& t) {
             t.invertSelection();
             t.invertSelection();
         },
         {1, 0, 0}},
        {"row click toggles the selected row", {true, false, true},
         [](AccountTable& t) {
             t.toggleRow(2);
             t.toggleRow(3);
         },
         {1, 1, 0}},
        {"click with no selected row", {true, false}, [](AccountTable& t) { t.toggleRow(0); }, {1, 0}},
        {"select all on an empty table", {}, [](AccountTable& t) { t.selectAll(true); }, {}},
    };
    for (const auto& c : cases) {
        AccountTable table;
        Fill(table, c.start);
        c.act(table);
        EXPECT_EQ(Checks(table), c.expected) << c.name;
    }
}

TEST(AccountTable, HoldsAtMost200Rows) {
    AccountTable table;
    for (int i = 0; i < kMaxRows; ++i) ASSERT_EQ(table.appendRow(), i);
    EXPECT_EQ(table.appendRow(), -1);
    EXPECT_EQ(table.rowCount(), kMaxRows);
    table.clear();
    EXPECT_EQ(table.rowCount(), 0);
}

TEST(AccountTable, ListenersSeeEveryStatusWriteWithItsText) {
    AccountTable table;
    Fill(table, {true});
    std::vector<std::string> seen;
    const int id = table.subscribe([&](const TableChange& c) {
        if (c.kind == TableChange::Kind::Cell) seen.push_back(c.text);
    });
    table.setStatus(1, "成功");
    table.setStatus(1, "游戏已登录");
    table.unsubscribe(id);
    table.setStatus(1, "after");
    EXPECT_EQ(seen, (std::vector<std::string>{"成功", "游戏已登录"}));
}

TEST(AccountTable, ConcurrentWritersLoseNothing) {
    AccountTable table;
    for (int i = 0; i < 8; ++i) table.appendRow();
    std::vector<std::thread> writers;
    for (int row = 1; row <= 8; ++row)
        writers.emplace_back([&table, row] {
            for (int i = 0; i < 500; ++i) table.setStatus(row, std::to_string(i));
        });
    for (auto& w : writers) w.join();
    for (int row = 1; row <= 8; ++row) EXPECT_EQ(table.status(row), "499");
}

TEST(RunStates, RowsOutside1To200AreIgnored) {
    RunStates states;
    states.set(0, "停止");
    states.set(201, "停止");
    states.set(200, "停止");
    EXPECT_EQ(states.get(0), "");
    EXPECT_EQ(states.get(201), "");
    EXPECT_TRUE(states.stopRequested(200));
    states.set(200, "停止 ");
    EXPECT_FALSE(states.stopRequested(200)) << "only the exact text is a stop request";
}

}  // namespace
}  // namespace orlo
