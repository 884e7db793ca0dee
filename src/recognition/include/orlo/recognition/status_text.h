#pragma once
// Status texts that report a match.

#include "orlo/automation/find_result.h"
#include "orlo/core/row.h"

#include <string>
#include <string_view>

namespace orlo {

// A match's corner in one status text: xLabel, x, yLabel, y ("封印x：420封印y:300").
inline std::string CornerText(std::string_view xLabel, std::string_view yLabel, const Found& at) {
    return std::string(xLabel) + std::to_string(at.x) + std::string(yLabel) + std::to_string(at.y);
}

// Writes where a match is, x and then y, each followed by a 500 ms wait ("打出国家车x420",
// "打出国家车y300").
inline void ReportCorner(const Row& row, std::string_view xLabel, std::string_view yLabel, const Found& at) {
    row.setStatus(std::string(xLabel) + std::to_string(at.x));
    row.pause(500);
    row.setStatus(std::string(yLabel) + std::to_string(at.y));
    row.pause(500);
}

}  // namespace orlo
