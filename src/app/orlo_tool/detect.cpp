// orlo-tool detect: runs an object-detection model on a screenshot, as AiYoloDetectObjects
// does on a game window, so an operator can check their own model.

#include "search_args.h"
#include "tool_command.h"

#include "orlo/detection/yolo.h"
#include "orlo/vision/image_codec.h"

#include <algorithm>
#include <cmath>

namespace orlo::tool {
namespace {

constexpr const char* kName = "detect";
constexpr std::uint32_t kBoxColour = Rgb(255, 40, 40);

void DrawBox(Image& img, const Detection& d) {
    const int x1 = std::clamp(static_cast<int>(std::lround(d.x1)), 0, img.width - 1);
    const int y1 = std::clamp(static_cast<int>(std::lround(d.y1)), 0, img.height - 1);
    const int x2 = std::clamp(static_cast<int>(std::lround(d.x2)) - 1, 0, img.width - 1);
    const int y2 = std::clamp(static_cast<int>(std::lround(d.y2)) - 1, 0, img.height - 1);
    for (int t = 0; t < 2; ++t) {
        for (int x = x1; x <= x2; ++x) {
            img.at(x, std::min(y1 + t, y2)) = kBoxColour;
            img.at(x, std::max(y2 - t, y1)) = kBoxColour;
        }
        for (int y = y1; y <= y2; ++y) {
            img.at(std::min(x1 + t, x2), y) = kBoxColour;
            img.at(std::max(x2 - t, x1), y) = kBoxColour;
        }
    }
}

std::optional<float> Threshold(const std::vector<std::pair<std::string, std::string>>& options,
                               const char* name, float fallback) {
    const auto text = Option(options, name);
    if (!text) return fallback;
    const auto v = ParseDouble(*text);
    if (!v || *v < 0 || *v > 1) {
        std::fprintf(stderr, "orlo-tool detect: %s must be a number from 0 to 1, not '%s'\n", name, text->c_str());
        return std::nullopt;
    }
    return static_cast<float>(*v);
}

int Detect(const std::vector<std::string>& args) {
    std::vector<std::string> p;
    std::vector<std::pair<std::string, std::string>> options;
    if (!SplitOptions(args, {"--model", "--conf", "--iou", "--out", "--region"}, p, options, kName)) return 2;
    const auto model = Option(options, "--model");
    if (p.size() != 1 || !model) {
        std::fprintf(stderr, "orlo-tool detect: expected SCREEN --model FILE (see orlo-tool --help)\n");
        return 2;
    }
    const auto conf = Threshold(options, "--conf", 0.6f);
    const auto iou = Threshold(options, "--iou", 0.45f);
    if (!conf || !iou) return 2;
    Image screen;
    if (!LoadScreen(p[0], screen, kName)) return 2;
    int region[4] = {0, 0, screen.width - 1, screen.height - 1};
    if (const auto text = Option(options, "--region")) {
        std::vector<std::string> corners;
        std::size_t start = 0;
        while (corners.size() < 5) {
            const std::size_t comma = std::min(text->find(',', start), text->size());
            corners.push_back(text->substr(start, comma - start));
            if (comma == text->size()) break;
            start = comma + 1;
        }
        if (corners.size() != 4) {
            std::fprintf(stderr, "orlo-tool detect: --region must be X1,Y1,X2,Y2, not '%s'\n", text->c_str());
            return 2;
        }
        if (!ParseRegion(corners, 0, region, kName)) return 2;
    }
    YoloDetector detector;
    std::string error;
    if (!detector.load(*model, error)) {
        std::fprintf(stderr, "orlo-tool detect: cannot load the model '%s': %s\n", model->c_str(), error.c_str());
        return 2;
    }
    const auto found =
        detector.detect(screen, region[0], region[1], region[2], region[3], *conf, *iou, error);
    if (!found) {
        std::fprintf(stderr, "orlo-tool detect: the detection pass failed: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", FormatDetections(*found, detector.facts().names).c_str());
    if (const auto out = Option(options, "--out")) {
        for (const Detection& d : *found) DrawBox(screen, d);
        if (!SavePng(*out, screen, error)) {
            std::fprintf(stderr, "orlo-tool detect: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}

const RegisterToolCommand kRegister({
    kName,
    "SCREEN --model FILE [--conf C] [--iou I] [--region X1,Y1,X2,Y2] [--out PNG]",
    "print the AiYoloDetectObjects result (class,confidence,x1,y1,x2,y2|...) of a YOLOv5 ONNX model "
    "(any extension) on the image SCREEN (or its region, corners inclusive, SCREEN being the whole "
    "window), at confidence C (default 0.6) and IoU I (default 0.45); "
    "--out also writes SCREEN with the boxes drawn as a PNG; exit 2 on bad input (a file that is no "
    "detector included), 1 when the detection pass fails",
    Detect,
});

}  // namespace
}  // namespace orlo::tool
