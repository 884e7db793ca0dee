#pragma once
// What every PNG codec checks before it allocates a picture: the size a header claims must be
// within the limits, and no larger than its data could describe at deflate's best ratio.

#include "orlo/vision/image_codec.h"

#include <cstdint>
#include <span>
#include <string>

namespace orlo {

// The fewest bytes of uncompressed PNG data that can describe width × height pixels at the
// header's bit depth and colour type (each row one filter byte plus its packed pixels; an
// interlaced image needs more). `b` starts with the signature and the IHDR chunk, checked by
// the caller already.
inline std::int64_t PngLeastDataBytes(std::span<const std::uint8_t> b, std::uint32_t width,
                                      std::uint32_t height) {
    const int bitDepth = b[24], colourType = b[25];
    const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const std::int64_t rowBytes = (static_cast<std::int64_t>(width) * bitDepth * channels + 7) / 8 + 1;
    return rowBytes * height;
}

// False with `error` when a picture of width × height must not be allocated for `bytes`.
inline bool PngClaimHolds(std::span<const std::uint8_t> bytes, std::uint32_t width, std::uint32_t height,
                          std::string& error) {
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
        static_cast<std::int64_t>(width) * height > kMaxImagePixels) {
        error = "corrupt or oversized PNG dimensions";
        return false;
    }
    if (PngLeastDataBytes(bytes, width, height) >
        kMaxDeflateRatio * static_cast<std::int64_t>(bytes.size())) {
        error = "corrupt PNG: too little data for " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels";
        return false;
    }
    return true;
}

}  // namespace orlo
