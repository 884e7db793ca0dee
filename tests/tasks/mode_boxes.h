#pragma once
// Checks of the mode boxes' dispatch tables: every text a box of the console lists
// (orlo/core/mode_items.h, which the console's control table fills the box from) finds a job
// in the table of the dispatcher that reads the box, and no table holds a text twice (the
// later entry could never run).

#include "orlo/core/mode_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace orlo::test {

struct ModeBox {
    std::string_view box;                                  // the combo box, for the messages
    std::span<const std::string_view> items;               // what it lists
    std::function<const FlowJob*(std::string_view)> find;  // its dispatcher's lookup
};

inline void ExpectEveryListedModeHasAJob(const ModeBox& mode) {
    EXPECT_FALSE(mode.items.empty()) << mode.box;
    for (std::string_view item : mode.items) {
        const FlowJob* job = mode.find(item);
        EXPECT_NE(job, nullptr) << mode.box << " lists \"" << item << "\", which names no job";
        if (job) {
            EXPECT_NE(job->flow, nullptr) << mode.box << " \"" << item << "\"";
        }
    }
}

inline void ExpectEachTextOnce(std::string_view name, ModeTable<FlowJob> table) {
    std::set<std::string_view> seen;
    for (const ModeEntry<FlowJob>& entry : table.entries())
        EXPECT_TRUE(seen.insert(entry.text).second) << name << " holds \"" << entry.text << "\" twice";
}

}  // namespace orlo::test
