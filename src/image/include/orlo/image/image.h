#pragma once
// An RGB picture in memory: a window capture or a decoded template. Pixels are 32-bit
// 0x00RRGGBB values (the X server's 24-bit ZPixmap layout on little-endian machines, so a
// capture can be copied row by row), rows top to bottom, `stride` pixels apart.

#include <cstdint>
#include <vector>

namespace orlo {

struct Image {
    int width = 0;
    int height = 0;
    int stride = 0;  // pixels per row in `pixels` (≥ width)
    std::vector<std::uint32_t> pixels;

    Image() = default;
    Image(int w, int h, std::uint32_t fill = 0)
        : width(w), height(h), stride(w), pixels(static_cast<std::size_t>(w) * h, fill) {}

    bool empty() const { return width <= 0 || height <= 0; }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * stride + x]; }
    std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * stride + x]; }
    const std::uint32_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * stride; }
    std::uint32_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * stride; }
};

inline constexpr std::uint32_t Rgb(int r, int g, int b) {
    return (static_cast<std::uint32_t>(r & 0xFF) << 16) | (static_cast<std::uint32_t>(g & 0xFF) << 8) |
           static_cast<std::uint32_t>(b & 0xFF);
}

}  // namespace orlo
