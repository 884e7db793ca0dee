#include "orlo/detection/yolo.h"

// The detector of a build without OpenCV's DNN module: no network ever loads, so the engine's
// AI calls fail as they do without a module file, and say why.

namespace orlo {
namespace {
constexpr const char* kNoDetection =
    "this build of Orlo has no object detection (it was built without OpenCV's DNN module)";
}  // namespace

bool ObjectDetectionAvailable(std::string* why) {
    if (why) *why = kNoDetection;
    return false;
}

struct YoloDetector::Impl {};

YoloDetector::YoloDetector() = default;
YoloDetector::~YoloDetector() = default;

bool YoloDetector::loaded() const { return false; }

bool YoloDetector::load(const std::string& /*path*/, std::string& error) {
    error = kNoDetection;
    return false;
}

std::optional<std::vector<Detection>> YoloDetector::detect(const Image& /*frame*/, int, int, int, int, float,
                                                           float, std::string& error) {
    error = kNoDetection;
    return std::nullopt;
}

}  // namespace orlo
