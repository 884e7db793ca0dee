#pragma once
// Reading and writing picture files. Templates are BMP (24- or 32-bit, bottom-up or
// top-down); PNG is accepted too. Decoders never trust a header: sizes, offsets and their
// products are checked before anything is allocated or read.

#include "orlo/image/image.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orlo {

// The largest picture accepted from a file: 16384 a side and 32 Mi pixels (128 MB decoded),
// room for an 8K screenshot (7680 × 4320) or three 4K screens side by side. A header that
// claims more is refused before anything is allocated: no screen is that large, so neither
// is a useful template.
inline constexpr int kMaxImageSide = 16384;
inline constexpr std::int64_t kMaxImagePixels = 32ll * 1024 * 1024;
// Deflate expands at most 1032-fold: a PNG whose pixel data could not fit that is refused
// before its pixels are allocated.
inline constexpr std::int64_t kMaxDeflateRatio = 1032;

// On failure the result is false and `error` says why (one short phrase).
bool DecodeBmp(std::span<const std::uint8_t> bytes, Image& out, std::string& error);
bool DecodePng(std::span<const std::uint8_t> bytes, Image& out, std::string& error);
// Picks the decoder from the file's signature ("BM" or the PNG signature).
bool DecodeImage(std::span<const std::uint8_t> bytes, Image& out, std::string& error);

// Reads a whole regular file (refusing folders, FIFOs, devices and files over 256 MB, never
// waiting on the open); false with `error` saying why when it cannot.
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& out, std::string& error);
bool LoadImageFile(const std::string& path, Image& out, std::string& error);

struct BmpWriteOptions {
    int bitsPerPixel = 24;  // 24 or 32
    bool topDown = false;   // negative height, rows stored top first
};
std::vector<std::uint8_t> EncodeBmp(const Image& image, BmpWriteOptions options = {});
bool SaveBmp(const std::string& path, const Image& image, std::string& error, BmpWriteOptions options = {});
// An 8-bit RGB PNG file, or its bytes.
bool EncodePng(const Image& image, std::vector<std::uint8_t>& out, std::string& error);
bool SavePng(const std::string& path, const Image& image, std::string& error);

}  // namespace orlo
