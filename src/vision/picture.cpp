#include "orlo/vision/picture.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <unordered_map>

namespace orlo {

Picture::Picture(Image image) : image_(std::move(image)) {
    for (auto& px : image_.pixels) px &= 0x00FFFFFFu;
}

void Picture::prepare() const {
    std::call_once(once_, [this] {
        buildTables();
        prepared_.store(true, std::memory_order_release);
    });
}

void Picture::buildTables() const {
    const int w = image_.width, h = image_.height;
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return;

    const std::uint32_t corner = image_.at(0, 0);
    const bool cornersEqual =
        image_.at(w - 1, 0) == corner && image_.at(0, h - 1) == corner && image_.at(w - 1, h - 1) == corner;
    std::vector<PicturePixel> pixels;
    pixels.reserve(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = image_.at(x, y);
            if (cornersEqual && c == corner) continue;
            pixels.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), c});
        }
    if (cornersEqual && !pixels.empty()) {
        tables_.transparent = corner;
    } else if (pixels.empty()) {  // nothing but the corner colour: every pixel counts
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels.push_back(
                    {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), image_.at(x, y)});
    }

    // Probe order: rarest coarse colour (4 bits a channel) first; among equals, a fixed
    // scramble spreads the probes over the template instead of walking one row.
    std::vector<std::uint32_t> coarseCount(4096, 0);
    auto coarse = [](std::uint32_t c) { return ((c >> 12) & 0xF00) | ((c >> 8) & 0xF0) | ((c >> 4) & 0xF); };
    for (auto& p : pixels) ++coarseCount[coarse(p.colour)];
    std::vector<std::uint32_t> order(pixels.size());
    std::iota(order.begin(), order.end(), 0u);
    auto scramble = [](std::uint32_t i) {
        i ^= i >> 16;
        i *= 0x7FEB352Du;
        i ^= i >> 15;
        return i;
    };
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const auto ca = coarseCount[coarse(pixels[a].colour)], cb = coarseCount[coarse(pixels[b].colour)];
        if (ca != cb) return ca < cb;
        return scramble(a) < scramble(b);
    });
    tables_.probes.reserve(pixels.size());
    for (auto i : order) tables_.probes.push_back(pixels[i]);

    // Colour groups (exact colours).
    std::vector<std::uint32_t> byColour(pixels.size());
    std::iota(byColour.begin(), byColour.end(), 0u);
    std::stable_sort(byColour.begin(), byColour.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return pixels[a].colour < pixels[b].colour; });
    tables_.groupPixels.reserve(pixels.size());
    for (std::size_t i = 0; i < byColour.size();) {
        const std::uint32_t c = pixels[byColour[i]].colour;
        ColourGroup g{c, static_cast<std::uint32_t>(tables_.groupPixels.size()), 0};
        for (; i < byColour.size() && pixels[byColour[i]].colour == c; ++i) {
            tables_.groupPixels.push_back(pixels[byColour[i]]);
            ++g.count;
        }
        tables_.groups.push_back(g);
    }
}

}  // namespace orlo
