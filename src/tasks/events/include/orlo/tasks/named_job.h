#pragma once
// Dispatch tables of the event commands: a selector text, the job it names and the status
// written when that job returns. A worker compares its selector's text with the table in
// order and runs the first match; a text that matches none does nothing.

#include "orlo/core/row.h"

#include <span>
#include <string_view>

namespace orlo {

struct NamedJob {
    std::string_view text;
    void (*run)(const Row&);
    std::string_view closingStatus;  // empty: none
};

// The first job of `jobs` named `text`, or null.
const NamedJob* FindNamedJob(std::span<const NamedJob> jobs, std::string_view text);

// Runs `job` and writes its closing status.
void RunNamedJob(const Row& row, const NamedJob& job);

}  // namespace orlo
