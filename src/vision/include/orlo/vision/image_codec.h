#pragma once
// Reading and writing picture files. Templates are BMP (24- or 32-bit, bottom-up or
// top-down); PNG is accepted too. Decoders never trust a header: sizes, offsets and their
// products are checked before anything is allocated or read.

#include "orlo/vision/image.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orlo {

// Largest picture side accepted from a file; larger headers are treated as corrupt.
inline constexpr int kMaxImageSide = 16384;
inline constexpr std::int64_t kMaxImagePixels = 64ll * 1024 * 1024;

// On failure the result is false and `error` says why (one short phrase).
bool DecodeBmp(std::span<const std::uint8_t> bytes, Image& out, std::string& error);
bool DecodePng(std::span<const std::uint8_t> bytes, Image& out, std::string& error);
// Picks the decoder from the file's signature ("BM" or the PNG signature).
bool DecodeImage(std::span<const std::uint8_t> bytes, Image& out, std::string& error);

// Reads a whole file (refusing files over 256 MB); false with `error` when it cannot.
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& out, std::string& error);
bool LoadImageFile(const std::string& path, Image& out, std::string& error);

struct BmpWriteOptions {
    int bitsPerPixel = 24;  // 24 or 32
    bool topDown = false;   // negative height, rows stored top first
};
std::vector<std::uint8_t> EncodeBmp(const Image& image, BmpWriteOptions options = {});
bool SaveBmp(const std::string& path, const Image& image, std::string& error, BmpWriteOptions options = {});

}  // namespace orlo
