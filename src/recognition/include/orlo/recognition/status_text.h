#pragma once
// Status texts composed from a match.

#include "orlo/automation/find_result.h"

#include <string>
#include <string_view>

namespace orlo {

// A match's corner in one status text: xLabel, x, yLabel, y ("封印x：420封印y:300").
inline std::string CornerText(std::string_view xLabel, std::string_view yLabel, const Found& at) {
    return std::string(xLabel) + std::to_string(at.x) + std::string(yLabel) + std::to_string(at.y);
}

}  // namespace orlo
