#pragma once
// Dispatch tables of the mode boxes: each text an operator picks (or types) in a combo box and
// the job it names. A dispatcher compares the box's text with the entries in order, by exact
// equality, and runs the first match; what a text that matches none does is the dispatcher's
// own. What the console's boxes list is in orlo/core/mode_items.h, and every listed text has
// an entry in its box's table.

#include "orlo/core/row.h"

#include <concepts>
#include <cstddef>
#include <span>
#include <string_view>

namespace orlo {

template <typename Job>
struct ModeEntry {
    std::string_view text;
    Job job;
};

// A view of a table of entries kept elsewhere (a constant array beside the dispatcher).
template <typename Job>
class ModeTable {
public:
    template <std::size_t N>
    constexpr ModeTable(const ModeEntry<Job> (&entries)[N]) : entries_(entries) {}

    // The job of the first entry whose text is `text`, or null.
    constexpr const Job* find(std::string_view text) const {
        for (const ModeEntry<Job>& entry : entries_)
            if (entry.text == text) return &entry.job;
        return nullptr;
    }

    // The same, with the text read afresh by `readText()` before every comparison.
    template <std::invocable ReadText>
    const Job* findReading(ReadText&& readText) const {
        for (const ModeEntry<Job>& entry : entries_)
            if (readText() == entry.text) return &entry.job;
        return nullptr;
    }

    constexpr std::span<const ModeEntry<Job>> entries() const { return entries_; }

private:
    std::span<const ModeEntry<Job>> entries_;
};

// The job of most mode boxes: a flow and the status written when it returns (empty: none).
struct FlowJob {
    void (*flow)(const Row&);
    std::string_view closingStatus = {};
};

// Runs `job`'s flow, then writes its closing status.
inline void RunFlowJob(const Row& row, const FlowJob& job) {
    job.flow(row);
    if (!job.closingStatus.empty()) row.setStatus(job.closingStatus);
}

}  // namespace orlo
