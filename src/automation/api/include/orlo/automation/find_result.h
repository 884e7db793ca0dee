#pragma once
// FindResult texts: "index|x|y", exactly "-1|-1|-1" when nothing matched.

#include <optional>
#include <string>
#include <string_view>

namespace orlo {

struct Found {
    int index = 0;
    int x = 0;
    int y = 0;
};

// Any text other than exactly "-1|-1|-1" counts as found; a missing or non-numeric
// field reads as 0, so a malformed answer still gives a position instead of failing.
std::optional<Found> ParseFindResult(std::string_view result);

std::string FormatFindResult(int index, int x, int y);

}  // namespace orlo
