#include "orlo/vision/placeholder.h"

#include "orlo/vision/picture_cache.h"

#include <algorithm>

namespace orlo {
namespace {

std::uint64_t Fnv1a(std::string_view text, std::uint64_t salt) {
    std::uint64_t h = 0xcbf29ce484222325ull ^ salt;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

constexpr std::uint64_t kPictureSalt = 0x6f726c6f2d706963ull;  // "orlo-pic"

}  // namespace

PlaceholderBits::PlaceholderBits(std::string_view text, std::uint64_t salt) : state_(Fnv1a(text, salt)) {}

// SplitMix64: small, fast and well mixed.
std::uint64_t PlaceholderBits::next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

Image PlaceholderPicture(std::string_view pictureName) {
    PlaceholderBits rng(NormalizePictureName(pictureName), kPictureSalt);
    Image img(kPlaceholderWidth, kPlaceholderHeight);
    std::uint64_t bits = 0;
    int left = 0;
    for (auto& px : img.pixels) {
        if (left < 3) {
            bits = rng.next();
            left = 64;
        }
        const unsigned k = static_cast<unsigned>(bits & 7u);
        bits >>= 3;
        left -= 3;
        px = Rgb(k & 4u ? 255 : 0, k & 2u ? 255 : 0, k & 1u ? 255 : 0);
    }
    // Two corners that differ: no transparent colour.
    auto& topRight = img.at(kPlaceholderWidth - 1, 0);
    if (topRight == img.at(0, 0)) topRight ^= 0x00FFFFFFu;
    return img;
}

bool IsPlaceholderPicture(const Image& image, std::string_view pictureName) {
    const Image placeholder = PlaceholderPicture(pictureName);
    bool same = image.width == placeholder.width && image.height == placeholder.height;
    for (int y = 0; same && y < image.height; ++y)
        same = std::equal(image.row(y), image.row(y) + image.width, placeholder.row(y));
    return same;
}

}  // namespace orlo
