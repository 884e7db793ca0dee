#pragma once
// Generated placeholder pictures, and telling one from a real capture. `orlo-tool make-data`
// (the stand-in's data folder writer) writes one for every picture name; the console's
// template kit lists which files are still placeholders.
//
// A placeholder picture is 24 × 16 pixels of colours whose channels are all 0 or 255, drawn
// from a generator seeded with a hash of the picture's file name (its host form, so "a\\b.bmp"
// and "a/b.bmp" are the same picture). Its top-left and top-right pixels differ, so the corners
// never make a transparent colour.

#include "orlo/image/image.h"

#include <cstdint>
#include <string_view>

namespace orlo {

inline constexpr int kPlaceholderWidth = 24;
inline constexpr int kPlaceholderHeight = 16;

Image PlaceholderPicture(std::string_view pictureName);

// Whether `image` is exactly the placeholder of `pictureName`, pixel for pixel.
bool IsPlaceholderPicture(const Image& image, std::string_view pictureName);

// The bits behind the placeholders: a SplitMix64 generator seeded with the FNV-1a hash of a
// text and a salt, so what it draws depends on nothing but the text.
class PlaceholderBits {
public:
    PlaceholderBits(std::string_view text, std::uint64_t salt);
    std::uint64_t next();

private:
    std::uint64_t state_;
};

}  // namespace orlo
