// Copying a captured image out of the shared segment: every row width (the four-pixel blocks
// and the pixels after them), rows padded in the source, and the byte above the colour cleared.
// gtest before Xlib, whose macros (None, ...) collide with its names.
#include <gtest/gtest.h>

#include "image_grabber.h"

#include <vector>

namespace orlo::x11 {
namespace {

TEST(CopyPixelsTest, CopiesEveryPixelAndClearsTheByteAboveTheColour) {
    Visual visual{};
    visual.red_mask = 0xFF0000;
    visual.green_mask = 0x00FF00;
    visual.blue_mask = 0x0000FF;
    Image frame(64, 64, 0x12345678);  // larger than every case: storage is reused
    for (int width = 1; width <= 37; ++width) {
        SCOPED_TRACE("width " + std::to_string(width));
        const int height = 3, pad = 5;  // pixels of padding after each source row
        std::vector<std::uint32_t> source(static_cast<std::size_t>(width + pad) * height);
        for (std::size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<std::uint32_t>(i * 2654435761u) | 0xAB000000u;  // alpha/padding set
        XImage image{};
        image.width = width;
        image.height = height;
        image.format = ZPixmap;
        image.data = reinterpret_cast<char*>(source.data());
        image.byte_order = LSBFirst;
        image.bitmap_unit = 32;
        image.bits_per_pixel = 32;
        image.depth = 24;
        image.bytes_per_line = (width + pad) * 4;
        CopyPixels(image, visual, frame);
        ASSERT_EQ(frame.width, width);
        ASSERT_EQ(frame.height, height);
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                wrong +=
                    frame.at(x, y) != (source[static_cast<std::size_t>(y) * (width + pad) + x] & 0x00FFFFFFu);
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
}  // namespace orlo::x11
