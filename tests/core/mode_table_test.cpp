// ModeTable: the lookup every mode box's dispatcher uses.

#include "orlo/core/mode_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlo {
namespace {

// clang-format off
constexpr ModeEntry<int> kModes[]{
    {"到30级", 1},
    {"测试任务", 2},
    {"测试任务1", 3},
    {"到30级", 4},  // the same text again: never found
    {"", 5},
};
// clang-format on

TEST(ModeTable, FindsTheFirstEntryWithExactlyTheText) {
    const ModeTable<int> table(kModes);
    const struct {
        const char* text;
        int job;  // 0: none
    } cases[] = {
        {"到30级", 1},  {"测试任务", 2}, {"测试任务1", 3}, {"", 5},
        {"到30级 ", 0}, {"测试", 0},     {"测试任务2", 0}, {"到30", 0},
    };
    for (const auto& c : cases) {
        const int* job = table.find(c.text);
        if (c.job == 0) {
            EXPECT_EQ(job, nullptr) << c.text;
        } else {
            ASSERT_NE(job, nullptr) << c.text;
            EXPECT_EQ(*job, c.job) << c.text;
        }
    }
    EXPECT_EQ(table.entries().size(), std::size(kModes));
}

TEST(ModeTable, FindReadingReadsTheTextBeforeEveryComparison) {
    const ModeTable<int> table(kModes);
    // A text that changes while the table is walked: each comparison sees the text read for it
    // (read once, the first text would find job 2).
    std::vector<std::string> texts{"测试任务", "到30级", "测试任务1"};
    std::size_t reads = 0;
    const int* job = table.findReading([&] { return texts.at(reads++); });
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(*job, 3);
    EXPECT_EQ(reads, 3u);

    reads = 0;
    EXPECT_EQ(table.findReading([&] {
        ++reads;
        return std::string("无");
    }),
              nullptr);
    EXPECT_EQ(reads, std::size(kModes));
}

}  // namespace
}  // namespace orlo
