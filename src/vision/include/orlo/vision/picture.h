#pragma once
// A decoded template with everything the search needs computed once: the pixels that take
// part (transparency removed), their probe order, and their colours grouped for the
// colour-index search. Those tables are built on first use (thread-safe), not on
// construction: a template that never fits a search region (a huge one, say) costs no more
// than its decoded image. Otherwise immutable, so one Picture is shared read-only by every
// automation instance and thread.

#include "orlo/image/image.h"

#include <atomic>
#include <cstdint>
#include <mutex>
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
    // Sides above 32767 cannot be searched (offsets are 16-bit); such a picture has no pixels.
    explicit Picture(Image image);
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    const Image& image() const { return image_; }
    int width() const { return image_.width; }
    int height() const { return image_.height; }

    // The transparent colour: set when the four corners share one colour and at least
    // one pixel of another colour remains.
    std::optional<std::uint32_t> transparentColour() const { return tables().transparent; }

    // Pixels that take part in a match (N of them), most distinctive first: a pixel
    // whose colour is rare inside the template is the likeliest to differ elsewhere.
    const std::vector<PicturePixel>& probes() const { return tables().probes; }
    int pixelCount() const { return static_cast<int>(tables().probes.size()); }

    // The distinct colours of the probes, each with its pixels (dx, dy in groupPixels()).
    const std::vector<ColourGroup>& colourGroups() const { return tables().groups; }
    const std::vector<PicturePixel>& groupPixels() const { return tables().groupPixels; }

    // Whether the tables above have been built yet.
    bool prepared() const { return prepared_.load(std::memory_order_acquire); }

private:
    struct Tables {
        std::optional<std::uint32_t> transparent;
        std::vector<PicturePixel> probes;
        std::vector<ColourGroup> groups;
        std::vector<PicturePixel> groupPixels;
    };
    const Tables& tables() const {
        if (!prepared()) prepare();
        return tables_;
    }
    void prepare() const;
    void buildTables() const;

    Image image_;
    mutable std::once_flag once_;
    mutable std::atomic<bool> prepared_{false};
    mutable Tables tables_;
};

}  // namespace orlo
