#pragma once
// Small helpers for vision tests: deterministic images and templates (and temp folders).

#include "orlo/image/image.h"
#include "orlo_test/temp_dir.h"

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

namespace orlo::test {

// Pixels drawn from a seeded generator, with colours from a small palette when
// `paletteSize` > 0 (so exact repeats are common) or from all 24-bit colours.
inline Image NoiseImage(int w, int h, std::uint32_t seed, int paletteSize = 0) {
    std::mt19937 rng(seed);
    Image img(w, h);
    for (auto& px : img.pixels) {
        if (paletteSize > 0) {
            const std::uint32_t k = rng() % static_cast<std::uint32_t>(paletteSize);
            px = Rgb(static_cast<int>(k * 37 % 256), static_cast<int>(k * 91 % 256),
                     static_cast<int>(k * 53 % 256));
        } else {
            px = rng() & 0x00FFFFFFu;
        }
    }
    return img;
}

inline Image Crop(const Image& src, int x, int y, int w, int h) {
    Image out(w, h);
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx) out.at(xx, yy) = src.at(x + xx, y + yy);
    return out;
}

inline void Paste(Image& dst, const Image& src, int x, int y) {
    for (int yy = 0; yy < src.height; ++yy)
        for (int xx = 0; xx < src.width; ++xx) dst.at(x + xx, y + yy) = src.at(xx, yy);
}

}  // namespace orlo::test
