#pragma once
// Object detection with YOLOv5 networks (the v7.0 export layout) on OpenCV's DNN module.
//
// A network takes one letterboxed RGB picture (0..1, grey 114 bars) and gives one row per
// candidate box: centre x, centre y, width, height in input pixels, the objectness and one
// score per class, all after the sigmoid ([1, N, 5 + classes]). A detection is a row whose
// objectness and best class score (objectness × class score) both pass the confidence
// threshold. The boxes are mapped back through the letterbox to the picture they were found in
// and clipped to it; overlapping detections of one class are then thinned by non-maximum
// suppression at the IoU threshold, highest confidence first.
//
// The pure parts (letterbox geometry, decoding, suppression, reading a model file's input
// size and class names, the result text) need no OpenCV and are tested on their own.

#include "orlo/image/image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orlo {

struct Detection {
    int classId = 0;
    float confidence = 0;                  // objectness × class score
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // picture pixels; (x2, y2) is exclusive
};

// How a picture of srcW × srcH is scaled and padded into the network's dstW × dstH input:
// scaled by `scale` (aspect kept), then `padX` / `padY` grey pixels on the left / top.
struct Letterbox {
    double scale = 1;
    int scaledW = 0, scaledH = 0;
    int padX = 0, padY = 0;
};
// The picture fills the input along one side, scaled by no more than `maxScale` (when given):
// a region of a window is scaled as its whole window would be, so the network sees objects at
// the size it knows, and the rest of the input is grey, the picture centred in it.
Letterbox LetterboxFor(int srcW, int srcH, int dstW, int dstH, double maxScale = 0);

float BoxIou(const Detection& a, const Detection& b);

// Decodes `rows` × `cols` network output (cols = 5 + classes, at least 6) into detections in
// picture pixels, clipped to the srcW × srcH picture and then suppressed (so boxes over the
// picture's edge are compared by their part inside it), highest confidence first, at most
// `maxDetections`.
std::vector<Detection> DecodeYolo(const float* data, int rows, int cols, const Letterbox& box, int srcW,
                                  int srcH, float confidence, float iou, int maxDetections = 300);

// Indices of the detections that survive per-class suppression, in descending confidence.
std::vector<std::size_t> SuppressOverlaps(const std::vector<Detection>& candidates, float iou);

// The largest and smallest input side a detector may declare: YOLOv5's exports go up to
// 1280 × 1280 (its P6 models); a bigger one is refused before anything is allocated for it.
inline constexpr int kMaxModelInputSide = 1280;
inline constexpr int kMinModelInputSide = 32;

// What a model file says about itself: the graph input's height and width (0 where the export
// left them open) and the class names of YOLOv5's "names" metadata (empty if absent).
struct ModelFacts {
    int inputW = 0, inputH = 0;
    int stride = 0;
    std::vector<std::string> names;  // by class index
};
// False with `error` when the bytes are no ONNX model, or no detector's: the graph must take
// one picture, a float tensor [1, 3, height, width] (batch and sides may be open), its sides
// multiples of 32 from kMinModelInputSide to kMaxModelInputSide.
bool ReadModelFacts(std::span<const std::uint8_t> onnx, ModelFacts& facts, std::string& error);

// Whether `rows` is the number of candidate boxes a YOLOv5 head gives for an inputW × inputH
// input: three anchors per cell on the grids of strides 8, 16 and 32 (and 64 for P6 models).
bool IsYoloRowCount(long long rows, int inputW, int inputH);
// Parses YOLOv5's names text: "{0: 'person', 1: 'car'}" or "['person', 'car']".
std::vector<std::string> ParseClassNames(std::string_view text);

// The result text: one entry per detection, "class,confidence,x1,y1,x2,y2", entries joined
// by "|", in the order given. The class is its name, or its index where the model names none;
// "," and "|" in a name become "_". Confidence has three decimals; the box is rounded to whole
// pixels, (x2, y2) exclusive. No detection gives "".
std::string FormatDetections(const std::vector<Detection>& detections, const std::vector<std::string>& names);

// Whether this build can run a network at all: a build without OpenCV (the Windows cross
// build) has only the pure parts above, and then `why` (when given) says so for the operator.
bool ObjectDetectionAvailable(std::string* why = nullptr);

// A loaded network. Load once, detect many times; one thread at a time.
class YoloDetector {
public:
    YoloDetector();
    ~YoloDetector();
    YoloDetector(const YoloDetector&) = delete;
    YoloDetector& operator=(const YoloDetector&) = delete;

    // Reads an ONNX file (whatever its extension). The input size comes from the file; a
    // size the export left open is taken as 640 × 640. The network is run once on a grey
    // picture, and must give YOLOv5's output [1, N, 5 + classes] with N the input's candidate
    // count (IsYoloRowCount). False with `error` on failure.
    bool load(const std::string& path, std::string& error);
    bool loaded() const;

    // Detections in the region (x1, y1)–(x2, y2) of `frame` (clipped to it; the corners are
    // inclusive as everywhere in the engine), in frame coordinates; none for a region wholly
    // outside the frame. The region is scaled by the whole frame's letterbox scale, never
    // more. nullopt with `error` when the pass cannot run (no network, the network fails).
    std::optional<std::vector<Detection>> detect(const Image& frame, int x1, int y1, int x2, int y2,
                                                 float confidence, float iou, std::string& error);

    const ModelFacts& facts() const { return facts_; }
    int inputWidth() const { return inputW_; }
    int inputHeight() const { return inputH_; }
    // Time of the last forward pass as OpenCV measures it (ms), and the whole last detect().
    double lastNetworkMs() const { return lastNetworkMs_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    ModelFacts facts_;
    int inputW_ = 640, inputH_ = 640;
    double lastNetworkMs_ = 0;
};

}  // namespace orlo
