#pragma once
// A decoded template with everything the search needs precomputed once: the pixels that
// take part (transparency removed), their probe order, and their colours grouped for the
// colour-index search. Immutable after construction, so one Picture is shared read-only by
// every automation instance and thread.

#include "orlo/vision/image.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace orlo {

struct PicturePixel {
    std::int16_t dx = 0;
    std::int16_t dy = 0;
    std::uint32_t colour = 0;  // 0x00RRGGBB
};

struct ColourGroup {
    std::uint32_t colour = 0;
    std::uint32_t first = 0;  // index into Picture::groupPixels()
    std::uint32_t count = 0;  // how many template pixels have this colour
};

class Picture {
public:
    explicit Picture(Image image);

    const Image& image() const { return image_; }
    int width() const { return image_.width; }
    int height() const { return image_.height; }

    // The transparent colour: set when the four corners share one colour and at least
    // one pixel of another colour remains.
    std::optional<std::uint32_t> transparentColour() const { return transparent_; }

    // Pixels that take part in a match (N of them), most distinctive first: a pixel
    // whose colour is rare inside the template is the likeliest to differ elsewhere.
    const std::vector<PicturePixel>& probes() const { return probes_; }
    int pixelCount() const { return static_cast<int>(probes_.size()); }

    // The distinct colours of the probes, each with its pixels (dx, dy in groupPixels()).
    const std::vector<ColourGroup>& colourGroups() const { return groups_; }
    const std::vector<PicturePixel>& groupPixels() const { return groupPixels_; }

private:
    Image image_;
    std::optional<std::uint32_t> transparent_;
    std::vector<PicturePixel> probes_;
    std::vector<ColourGroup> groups_;
    std::vector<PicturePixel> groupPixels_;
};

}  // namespace orlo
