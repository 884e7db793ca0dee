#include "orlo/vision/image_codec.h"

#include "vision/png_fixtures.h"
#include "vision/vision_fixtures.h"

#include <gtest/gtest.h>
#include <cstring>

namespace orlo {
namespace {

using test::EncodePng;
using test::NoiseImage;
using test::PngClaiming;

void ExpectSamePixels(const Image& a, const Image& b) {
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) ASSERT_EQ(a.at(x, y), b.at(x, y)) << "at " << x << "," << y;
}

TEST(BmpCodec, RoundTripsEveryLayout) {
    // Odd widths exercise the 4-byte row padding of 24-bit files.
    for (int width : {1, 2, 3, 5, 8}) {
        const Image img = NoiseImage(width, 3, static_cast<std::uint32_t>(width));
        for (int bpp : {24, 32})
            for (bool topDown : {false, true}) {
                const auto bytes = EncodeBmp(img, {bpp, topDown});
                Image out;
                std::string error;
                ASSERT_TRUE(DecodeImage(bytes, out, error)) << error;
                ExpectSamePixels(img, out);
            }
    }
}

TEST(BmpCodec, BottomUpRowsAreFlipped) {
    Image img(1, 2);
    img.at(0, 0) = Rgb(1, 2, 3);
    img.at(0, 1) = Rgb(4, 5, 6);
    const auto bytes = EncodeBmp(img);  // bottom-up: the file's first row is the image's last
    EXPECT_EQ(bytes[54], 6);
    EXPECT_EQ(bytes[55], 5);
    EXPECT_EQ(bytes[56], 4);
}

TEST(BmpCodec, ReadsBitfieldMasks) {
    Image img = NoiseImage(3, 2, 7);
    auto bytes = EncodeBmp(img, {32, false});
    // Turn the 40-byte header into BI_BITFIELDS with masks R=00FF0000 G=0000FF00 B=000000FF
    // placed after it, shifting the pixels.
    std::vector<std::uint8_t> withMasks(bytes.begin(), bytes.begin() + 54);
    const std::uint8_t masks[12] = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
    withMasks.insert(withMasks.end(), masks, masks + 12);
    withMasks.insert(withMasks.end(), bytes.begin() + 54, bytes.end());
    withMasks[10] = 66;
    withMasks[30] = 3;
    Image out;
    std::string error;
    ASSERT_TRUE(DecodeBmp(withMasks, out, error)) << error;
    ExpectSamePixels(img, out);
}

std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> b, std::size_t at, std::uint32_t value,
                                  int size = 4) {
    for (int i = 0; i < size; ++i) b.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
    return b;
}

TEST(BmpCodec, RejectsCorruptHeadersWithoutCrashing) {
    const auto good = EncodeBmp(NoiseImage(4, 4, 1));
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* expected;  // part of the error text
    };
    std::vector<std::uint8_t> truncatedPixels(good.begin(), good.end() - 5);
    std::vector<std::uint8_t> truncatedHeader(good.begin(), good.begin() + 30);
    const Case cases[] = {
        {"empty", {}, "not a BMP"},
        {"wrong magic", Patched(good, 0, 'X', 1), "not a BMP"},
        {"truncated header", truncatedHeader, "truncated"},
        {"unknown header size", Patched(good, 14, 41), "header size"},
        {"zero width", Patched(good, 18, 0), "dimensions"},
        {"negative width", Patched(good, 18, static_cast<std::uint32_t>(-4)), "dimensions"},
        {"zero height", Patched(good, 22, 0), "dimensions"},
        {"most negative height", Patched(good, 22, 0x80000000u), "dimensions"},
        {"huge width", Patched(good, 18, 0x7FFFFFFFu), "dimensions"},
        {"too many pixels", Patched(Patched(good, 18, 16000), 22, 16000), "dimensions"},
        {"8-bit", Patched(good, 28, 8, 2), "bit depth"},
        {"planes", Patched(good, 26, 2, 2), "planes"},
        {"RLE compression", Patched(good, 30, 1), "compression"},
        {"offset past the end", Patched(good, 10, 0xFFFFFFF0u), "offset"},
        {"offset inside the header", Patched(good, 10, 20), "offset"},
        {"pixels cut short", truncatedPixels, "size"},
        {"size overflowing 32 bits", Patched(Patched(good, 18, 16384), 22, 16384), "dimensions"},
        {"8192 x 8192, over the pixel limit", Patched(Patched(good, 18, 8192), 22, 8192), "dimensions"},
        {"8192 x 4096 with 4 x 4 pixels of data", Patched(Patched(good, 18, 8192), 22, 4096), "size"},
    };
    for (const auto& c : cases) {
        Image out;
        std::string error;
        EXPECT_FALSE(DecodeImage(c.bytes, out, error)) << c.what;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    }
}

TEST(PngCodec, DecodesAndRejectsCorruptData) {
    const Image img = NoiseImage(7, 5, 3);
    auto bytes = EncodePng(img);
    Image out;
    std::string error;
    ASSERT_TRUE(DecodeImage(bytes, out, error)) << error;
    ExpectSamePixels(img, out);

    bytes.resize(bytes.size() / 2);
    EXPECT_FALSE(DecodeImage(bytes, out, error));
    EXPECT_NE(error.find("PNG"), std::string::npos);
}

// A header's claimed size is refused before the pixels are allocated: by the limits, or (PNG)
// because the file is too short to hold that many pixels even at deflate's best ratio.
TEST(PngCodec, RefusesClaimedSizesBeforeAllocating) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* expected;  // part of the error text
    };
    const Case cases[] = {
        {"16384 x 16384 in 67 bytes", PngClaiming(16384, 16384), "dimensions"},
        {"16385 x 1, one side too long", PngClaiming(16385, 1), "dimensions"},
        {"8192 x 8192, over the pixel limit", PngClaiming(8192, 8192), "dimensions"},
        {"8192 x 4096 RGB in 67 bytes", PngClaiming(8192, 4096), "too little data"},
        {"4096 x 4096 one-bit grey in 67 bytes", PngClaiming(4096, 4096, 0, 1), "too little data"},
        {"30 x 1 RGB in 67 bytes, short of data", PngClaiming(30, 1), "PNG"},
    };
    for (const auto& c : cases) {
        Image out;
        std::string error;
        EXPECT_FALSE(DecodeImage(c.bytes, out, error)) << c.what;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(out.pixels.empty()) << c.what;
    }
}

// The data bound must not refuse a real file that compresses as well as deflate can.
TEST(PngCodec, DecodesPicturesAtDeflatesBestRatio) {
    for (int side : {1, 64, 3000}) {
        const auto bytes = test::BlackPng(side);
        if (side == 3000) {  // near the bound
            EXPECT_GT(3000.0 * 3001 / static_cast<double>(bytes.size()), 1000.0);
        }
        Image out;
        std::string error;
        ASSERT_TRUE(DecodeImage(bytes, out, error)) << side << ": " << error;
        EXPECT_EQ(out.width, side);
        EXPECT_EQ(out.height, side);
        EXPECT_EQ(out.at(side - 1, side - 1), Rgb(0, 0, 0));
    }
}

TEST(ImageFiles, SaveAndLoad) {
    test::TempDir dir;
    const Image img = NoiseImage(6, 4, 11);
    std::string error;
    ASSERT_TRUE(SaveBmp(dir.str() + "/a.bmp", img, error)) << error;
    Image out;
    ASSERT_TRUE(LoadImageFile(dir.str() + "/a.bmp", out, error)) << error;
    ExpectSamePixels(img, out);
    EXPECT_FALSE(LoadImageFile(dir.str() + "/missing.bmp", out, error));
    EXPECT_EQ(error, "does not exist");
}

}  // namespace
}  // namespace orlo
