#pragma once
// PNG files for vision tests: real ones written chunk by chunk with zlib, and bare headers that
// claim a size their data cannot hold.

#include "orlo/image/image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace orlo::test {

// A well-formed PNG (valid chunks and checksums): the header says width × height at the
// given colour type and bit depth, the data is `raw` (filter bytes included) deflated at
// zlib's best level.
inline std::vector<std::uint8_t> PngFile(std::uint32_t width, std::uint32_t height, int colourType,
                                         int bitDepth, const std::vector<std::uint8_t>& raw) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto put32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        put32(static_cast<std::uint32_t>(data.size()));
        const std::size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        put32(
            static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
    };
    std::vector<std::uint8_t> header;
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<std::uint8_t>(v >> shift));
    header.insert(header.end(),
                  {static_cast<std::uint8_t>(bitDepth), static_cast<std::uint8_t>(colourType), 0, 0, 0});
    chunk("IHDR", header);
    std::vector<std::uint8_t> packed(compressBound(static_cast<uLong>(raw.size())));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    EXPECT_EQ(compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
    packed.resize(packedSize);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return out;
}

// `img` as an 8-bit RGB PNG, every row unfiltered: written here with zlib alone, so that the
// tests do not decode with the library they encode with, on any platform.
inline std::vector<std::uint8_t> EncodePng(const Image& img) {
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(img.height) * (img.width * 3 + 1));
    for (int y = 0; y < img.height; ++y) {
        raw.push_back(0);  // filter: none
        for (const std::uint32_t* p = img.row(y); p != img.row(y) + img.width; ++p)
            raw.insert(raw.end(), {static_cast<std::uint8_t>(*p >> 16), static_cast<std::uint8_t>(*p >> 8),
                                   static_cast<std::uint8_t>(*p)});
    }
    return PngFile(static_cast<std::uint32_t>(img.width), static_cast<std::uint32_t>(img.height), 2, 8, raw);
}

// A header that claims width × height (RGB, 8 bits unless said otherwise) over the data of
// one empty row: 67 bytes that no decoder should take at their word.
inline std::vector<std::uint8_t> PngClaiming(std::uint32_t width, std::uint32_t height, int colourType = 2,
                                             int bitDepth = 8) {
    return PngFile(width, height, colourType, bitDepth, {0, 0});
}

// An all-black 8-bit grey picture: the most compressible PNG there is.
inline std::vector<std::uint8_t> BlackPng(int side) {
    return PngFile(static_cast<std::uint32_t>(side), static_cast<std::uint32_t>(side), 0, 8,
                   std::vector<std::uint8_t>(static_cast<std::size_t>(side) * (side + 1), 0));
}

}  // namespace orlo::test
