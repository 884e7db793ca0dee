#include "orlo/tasks/named_job.h"

#include <algorithm>

namespace orlo {

const NamedJob* FindNamedJob(std::span<const NamedJob> jobs, std::string_view text) {
    auto it = std::find_if(jobs.begin(), jobs.end(), [&](const NamedJob& job) { return job.text == text; });
    return it == jobs.end() ? nullptr : &*it;
}

void RunNamedJob(const Row& row, const NamedJob& job) {
    job.run(row);
    if (!job.closingStatus.empty()) row.setStatus(job.closingStatus);
}

}  // namespace orlo
