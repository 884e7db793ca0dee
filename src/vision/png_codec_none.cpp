#include "orlo/vision/image_codec.h"

// A build without a PNG codec: BMP pictures only. PNG files are refused with a reason, as
// any other unreadable picture is.

namespace orlo {

bool DecodePng(std::span<const std::uint8_t>, Image&, std::string& error) {
    error = "PNG pictures are not supported by this build (BMP only)";
    return false;
}

bool EncodePng(const Image&, std::vector<std::uint8_t>&, std::string& error) {
    error = "PNG pictures are not supported by this build (BMP only)";
    return false;
}

bool SavePng(const std::string&, const Image&, std::string& error) {
    error = "PNG pictures are not supported by this build (BMP only)";
    return false;
}

}  // namespace orlo
