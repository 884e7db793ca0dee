#pragma once
// One run-state text per row. Workers poll it for the stop request "停止" and the
// next-point signal "下一点"; a reader sees either the old or the new text, never a mix.

#include "orlo/core/account_table.h"

#include <array>
#include <mutex>
#include <string>
#include <string_view>

namespace orlo {

inline constexpr std::string_view kStopText = "停止";
inline constexpr std::string_view kNextPointText = "下一点";

class RunStates {
public:
    std::string get(int row) const;          // "" outside rows 1..200
    void set(int row, std::string text);     // ignored outside rows 1..200
    bool stopRequested(int row) const { return get(row) == kStopText; }

private:
    mutable std::mutex mutex_;
    std::array<std::string, kMaxRows> states_;
};

}  // namespace orlo
