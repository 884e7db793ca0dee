#pragma once
// The picture the test client paints into its window, so tests can check every captured pixel.

#include <cstdint>

namespace orlo::test {

inline std::uint32_t PatternPixel(int x, int y, int seed) {
    const auto r = static_cast<std::uint32_t>((x * 7 + seed * 31) & 0xFF);
    const auto g = static_cast<std::uint32_t>((y * 5 + seed * 17) & 0xFF);
    const auto b = static_cast<std::uint32_t>((x + y + seed * 59) & 0xFF);
    return (r << 16) | (g << 8) | b;
}

}  // namespace orlo::test
