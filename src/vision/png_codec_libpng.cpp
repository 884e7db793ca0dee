#include "orlo/vision/image_codec.h"

// PNG through libpng.

#include "png_claims.h"

#include <png.h>

#include <cstring>

namespace orlo {

bool DecodePng(std::span<const std::uint8_t> bytes, Image& out, std::string& error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        error = std::string("corrupt PNG: ") + png.message;
        png_image_free(&png);
        return false;
    }
    if (!PngClaimHolds(bytes, png.width, png.height, error)) {
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_BGRA;  // 32-bit little-endian 0xAARRGGBB; alpha is dropped below
    Image img(static_cast<int>(png.width), static_cast<int>(png.height));
    if (!png_image_finish_read(&png, nullptr, img.pixels.data(), static_cast<png_int_32>(png.width * 4),
                               nullptr)) {
        error = std::string("corrupt PNG: ") + png.message;
        png_image_free(&png);
        return false;
    }
    for (auto& px : img.pixels) px &= 0x00FFFFFFu;
    out = std::move(img);
    return true;
}

namespace {

// The picture's pixels as 8-bit RGB rows, the layout libpng's simplified API writes.
std::vector<std::uint8_t> RgbRows(const Image& image) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(image.width) * image.height * 3);
    std::uint8_t* out = rgb.data();
    for (int y = 0; y < image.height; ++y)
        for (const std::uint32_t* p = image.row(y); p != image.row(y) + image.width; ++p) {
            *out++ = static_cast<std::uint8_t>(*p >> 16);
            *out++ = static_cast<std::uint8_t>(*p >> 8);
            *out++ = static_cast<std::uint8_t>(*p);
        }
    return rgb;
}

png_image RgbHeader(const Image& image) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    return png;
}

}  // namespace

bool EncodePng(const Image& image, std::vector<std::uint8_t>& out, std::string& error) {
    if (image.empty()) {
        error = "empty picture";
        return false;
    }
    const std::vector<std::uint8_t> rgb = RgbRows(image);
    png_image png = RgbHeader(image);
    png_alloc_size_t size = 0;
    // The first call measures, the second writes.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, rgb.data(), image.width * 3, nullptr)) {
        error = std::string("cannot encode PNG: ") + png.message;
        png_image_free(&png);
        return false;
    }
    out.resize(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, rgb.data(), image.width * 3, nullptr)) {
        error = std::string("cannot encode PNG: ") + png.message;
        png_image_free(&png);
        return false;
    }
    out.resize(size);
    return true;
}

bool SavePng(const std::string& path, const Image& image, std::string& error) {
    if (image.empty()) {
        error = "empty picture";
        return false;
    }
    const std::vector<std::uint8_t> rgb = RgbRows(image);
    png_image png = RgbHeader(image);
    if (!png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), image.width * 3, nullptr)) {
        error = "cannot write " + path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

}  // namespace orlo
