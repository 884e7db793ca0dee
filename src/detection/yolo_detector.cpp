// YoloDetector: an ONNX network run by OpenCV's DNN module on a region of a capture.

#include "orlo/detection/yolo.h"
#include "orlo/vision/image_codec.h"

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace orlo {

struct YoloDetector::Impl {
    cv::dnn::Net net;
    std::vector<std::string> outputs;
    std::size_t detections = 0;  // which of the outputs holds the candidate boxes
    cv::Mat bgr, scaled, input, blob;

    // One forward pass of `blob`; false with `error` when the network fails.
    bool run(std::vector<cv::Mat>& outs, std::string& error) {
        try {
            net.setInput(blob);
            net.forward(outs, outputs);
            return true;
        } catch (const cv::Exception& e) {
            error = "the network failed: " + std::string(e.what());
        } catch (const std::exception& e) {
            error = "the network failed: " + std::string(e.what());
        }
        return false;
    }
};

bool ObjectDetectionAvailable(std::string* /*why*/) { return true; }
namespace {

std::string ShapeText(const cv::Mat& m) {
    std::string text = "[";
    for (int i = 0; i < m.dims; ++i) text += (i ? ", " : "") + std::to_string(m.size[i]);
    return text + "]";
}

// The candidate boxes of an output: [1, N, 5 + classes] or [N, 5 + classes], N matching the
// input's grids. False for any other output.
bool DetectionRows(const cv::Mat& out, int inputW, int inputH, int& rows, int& cols) {
    if (out.type() != CV_32F || !out.isContinuous()) return false;
    if (out.dims == 3 && out.size[0] == 1) {
        rows = out.size[1];
        cols = out.size[2];
    } else if (out.dims == 2) {
        rows = out.size[0];
        cols = out.size[1];
    } else {
        return false;
    }
    return cols >= 6 && IsYoloRowCount(rows, inputW, inputH);
}

}  // namespace

YoloDetector::YoloDetector() = default;
YoloDetector::~YoloDetector() = default;

bool YoloDetector::loaded() const { return impl_ != nullptr; }

bool YoloDetector::load(const std::string& path, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(path, bytes, error)) return false;
    // The input is checked before OpenCV sees the file: its size decides what gets allocated.
    ModelFacts facts;
    if (!ReadModelFacts(bytes, facts, error)) return false;
    auto impl = std::make_unique<Impl>();
    try {
        impl->net = cv::dnn::readNetFromONNX(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    } catch (const cv::Exception& e) {
        error = "OpenCV cannot read the network: " + std::string(e.what());
        return false;
    }
    if (impl->net.empty()) {
        error = "OpenCV read an empty network";
        return false;
    }
    impl->net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    impl->net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    impl->outputs = impl->net.getUnconnectedOutLayersNames();
    const int w = facts.inputW > 0 ? facts.inputW : 640;
    const int h = facts.inputH > 0 ? facts.inputH : 640;

    // One pass over a grey picture shows what the network gives.
    const int shape[] = {1, 3, h, w};
    impl->blob.create(4, shape, CV_32F);
    impl->blob.setTo(cv::Scalar(114.0 / 255.0));
    std::vector<cv::Mat> outs;
    if (!impl->run(outs, error)) return false;
    std::size_t found = outs.size();
    for (std::size_t i = 0; i < outs.size() && found == outs.size(); ++i) {
        int rows = 0, cols = 0;
        if (DetectionRows(outs[i], w, h, rows, cols)) found = i;
    }
    if (found == outs.size()) {
        const int cells = 3 * ((w / 8) * (h / 8) + (w / 16) * (h / 16) + (w / 32) * (h / 32));
        error = "the network's output is " +
                (outs.empty() ? std::string("nothing") : ShapeText(outs.front())) +
                ", not a YOLOv5 detector's [1, " + std::to_string(cells) + ", 5 + classes] for its " +
                std::to_string(w) + " x " + std::to_string(h) + " input";
        return false;
    }
    impl->detections = found;
    impl_ = std::move(impl);
    facts_ = std::move(facts);
    inputW_ = w;
    inputH_ = h;
    return true;
}

std::optional<std::vector<Detection>> YoloDetector::detect(const Image& frame, int x1, int y1, int x2, int y2,
                                                           float confidence, float iou, std::string& error) {
    if (!impl_) {
        error = "no model loaded";
        return std::nullopt;
    }
    if (frame.empty()) {
        error = "no picture to search";
        return std::nullopt;
    }
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, frame.width - 1);
    y2 = std::min(y2, frame.height - 1);
    if (x2 < x1 || y2 < y1) return std::vector<Detection>{};
    const int w = x2 - x1 + 1, h = y2 - y1 + 1;

    // 0x00RRGGBB pixels are B, G, R, 0 in memory: a BGRA picture for OpenCV.
    const cv::Mat whole(frame.height, frame.width, CV_8UC4, const_cast<std::uint32_t*>(frame.pixels.data()),
                        static_cast<std::size_t>(frame.stride) * 4);
    cv::cvtColor(whole(cv::Rect(x1, y1, w, h)), impl_->bgr, cv::COLOR_BGRA2BGR);

    const double windowScale = LetterboxFor(frame.width, frame.height, inputW_, inputH_).scale;
    const Letterbox lb = LetterboxFor(w, h, inputW_, inputH_, windowScale);
    const cv::Mat* src = &impl_->bgr;
    if (lb.scaledW != w || lb.scaledH != h) {
        cv::resize(impl_->bgr, impl_->scaled, cv::Size(lb.scaledW, lb.scaledH), 0, 0, cv::INTER_LINEAR);
        src = &impl_->scaled;
    }
    cv::copyMakeBorder(*src, impl_->input, lb.padY, inputH_ - lb.scaledH - lb.padY, lb.padX,
                       inputW_ - lb.scaledW - lb.padX, cv::BORDER_CONSTANT, cv::Scalar(114, 114, 114));
    cv::dnn::blobFromImage(impl_->input, impl_->blob, 1.0 / 255.0, cv::Size(), cv::Scalar(), true, false,
                           CV_32F);

    std::vector<cv::Mat> outs;
    if (!impl_->run(outs, error)) return std::nullopt;
    std::vector<double> layerTimes;
    lastNetworkMs_ = impl_->net.getPerfProfile(layerTimes) * 1000.0 / cv::getTickFrequency();

    // The output load() found to hold the candidate boxes (other outputs, e.g. the mask
    // prototypes of segmentation exports, are left alone).
    int rows = 0, cols = 0;
    if (impl_->detections >= outs.size() ||
        !DetectionRows(outs[impl_->detections], inputW_, inputH_, rows, cols)) {
        error = "the network's output changed shape";
        return std::nullopt;
    }
    auto found = DecodeYolo(outs[impl_->detections].ptr<float>(), rows, cols, lb, w, h, confidence, iou);
    for (Detection& d : found) {
        d.x1 += x1;
        d.x2 += x1;
        d.y1 += y1;
        d.y2 += y1;
    }
    return found;
}

}  // namespace orlo
