#pragma once
// A deterministic stand-in for a 1280 × 800 game frame: textured terrain (smooth colour
// field plus per-pixel grain, so most colours are rare but not unique), flat UI panels,
// gradient buttons with light labels, and a few lines of text glyphs. Templates are made
// by the same drawing code, so a template's colours do occur on screen (the button fill
// of other buttons, the label ink, the panel colour) without the template being there.

#include "orlo/image/image.h"
#include "orlo/vision/dictionary.h"

#include <algorithm>
#include <cstdint>
#include <random>

namespace orlo::bench {

inline int Clamp8(int v) {
    return std::clamp(v, 0, 255);
}

inline Image Terrain(int w, int h, std::uint32_t seed) {
    std::mt19937 rng(seed);
    constexpr int kCell = 40;
    const int gw = w / kCell + 2, gh = h / kCell + 2;
    std::vector<int> grid(static_cast<std::size_t>(gw) * gh * 3);
    for (auto& v : grid) v = 40 + static_cast<int>(rng() % 140);
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int cx = x / kCell, cy = y / kCell;
            const int fx = x % kCell, fy = y % kCell;
            int c[3];
            for (int k = 0; k < 3; ++k) {
                auto g = [&](int gx, int gy) {
                    return grid[(static_cast<std::size_t>(gy) * gw + gx) * 3 + k];
                };
                const int top = g(cx, cy) * (kCell - fx) + g(cx + 1, cy) * fx;
                const int bottom = g(cx, cy + 1) * (kCell - fx) + g(cx + 1, cy + 1) * fx;
                c[k] = (top * (kCell - fy) + bottom * fy) / (kCell * kCell) + static_cast<int>(rng() % 7) - 3;
            }
            img.at(x, y) = Rgb(Clamp8(c[0]), Clamp8(c[1]), Clamp8(c[2]));
        }
    return img;
}

inline void Fill(Image& img, int x0, int y0, int w, int h, std::uint32_t c) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) img.at(x, y) = c;
}

inline Image Crop(const Image& src, int x0, int y0, int w, int h) {
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.at(x, y) = src.at(x0 + x, y0 + y);
    return out;
}

inline void Paste(Image& dst, const Image& src, int x0, int y0) {
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) dst.at(x0 + x, y0 + y) = src.at(x, y);
}

// Label strokes: a pseudo-character pattern with anti-aliased edge colours.
inline void Label(Image& img, int x0, int y0, int w, int h, std::uint32_t seed, std::uint32_t ink,
                  std::uint32_t edge) {
    std::mt19937 rng(seed);
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const auto r = rng() % 10;
            if (r < 3)
                img.at(x, y) = ink;
            else if (r < 4)
                img.at(x, y) = edge;
        }
}

// A confirm-style button: row gradient, dark border, light label.
inline Image Button(int w, int h, std::uint32_t labelSeed, int style) {
    Image b(w, h);
    for (int y = 0; y < h; ++y) {
        const int t = y * 255 / (h - 1);
        const std::uint32_t row =
            style == 0 ? Rgb(180 - t / 4, 120 - t / 5, 40 - t / 8) : Rgb(60 + t / 6, 90 + t / 5, 150 - t / 4);
        for (int x = 0; x < w; ++x) b.at(x, y) = row;
    }
    for (int x = 0; x < w; ++x) b.at(x, 0) = b.at(x, h - 1) = Rgb(30, 20, 10);
    for (int y = 0; y < h; ++y) b.at(0, y) = b.at(w - 1, y) = Rgb(30, 20, 10);
    Label(b, w / 8, h / 6, w * 3 / 4, h * 2 / 3, labelSeed, Rgb(255, 240, 200), Rgb(200, 170, 120));
    return b;
}

inline Image Icon(int w, int h, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.at(x, y) = Rgb(static_cast<int>(90 + (x * 5 + rng() % 20) % 160),
                               static_cast<int>(60 + (y * 7) % 150), static_cast<int>(rng() % 256));
    return img;
}

// A cart sprite over a piece of terrain from another scene (the template was cut from
// another screenshot, hence the low similarity its search uses).
inline Image Cart(int w, int h, std::uint32_t seed) {
    Image img = Terrain(w, h, seed);
    std::mt19937 rng(seed * 7 + 1);
    const std::uint32_t body = Rgb(120 + static_cast<int>(rng() % 60), 70, 30 + static_cast<int>(rng() % 40));
    for (int y = h / 4; y < h * 3 / 4; ++y)
        for (int x = w / 8; x < w * 7 / 8; ++x) img.at(x, y) = (x + y) % 9 == 0 ? Rgb(90, 50, 20) : body;
    for (int k = 0; k < 2; ++k) {
        const int cx = k == 0 ? w / 4 : w * 3 / 4, cy = h * 3 / 4;
        for (int y = -4; y <= 4; ++y)
            for (int x = -4; x <= 4; ++x)
                if (x * x + y * y <= 16 && cy + y < h) img.at(cx + x, cy + y) = Rgb(40, 40, 40);
    }
    return img;
}

inline Glyph GlyphPattern(const std::string& name, int w, int h, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Glyph g;
    g.name = name;
    g.resize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1 ? (x + y) % 2 == 0 : rng() % 10 < 4) {
                g.set(x, y);
                ++g.foreground;
            }
    return g;
}

inline void DrawGlyph(Image& img, const Glyph& g, int x0, int y0, std::uint32_t ink) {
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (g.at(x, y)) img.at(x0 + x, y0 + y) = ink;
}

}  // namespace orlo::bench
