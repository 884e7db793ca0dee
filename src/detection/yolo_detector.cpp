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
    cv::Mat bgr, scaled, input, blob;
};

YoloDetector::YoloDetector() = default;
YoloDetector::~YoloDetector() = default;

bool YoloDetector::loaded() const { return impl_ != nullptr; }

bool YoloDetector::load(const std::string& path, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(path, bytes, error)) return false;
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
    impl_ = std::move(impl);
    facts_ = std::move(facts);
    inputW_ = facts_.inputW > 0 ? facts_.inputW : 640;
    inputH_ = facts_.inputH > 0 ? facts_.inputH : 640;
    return true;
}

std::vector<Detection> YoloDetector::detect(const Image& frame, int x1, int y1, int x2, int y2,
                                            float confidence, float iou) {
    if (!impl_ || frame.empty()) return {};
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, frame.width - 1);
    y2 = std::min(y2, frame.height - 1);
    if (x2 < x1 || y2 < y1) return {};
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
    try {
        impl_->net.setInput(impl_->blob);
        impl_->net.forward(outs, impl_->outputs);
    } catch (const cv::Exception&) {
        return {};
    }
    std::vector<double> layerTimes;
    lastNetworkMs_ = impl_->net.getPerfProfile(layerTimes) * 1000.0 / cv::getTickFrequency();

    // The detection output: [1, N, 5 + classes] (or [N, 5 + classes]); other outputs (e.g.
    // the mask prototypes of segmentation exports) are left alone.
    for (const cv::Mat& out : outs) {
        if (out.type() != CV_32F || !out.isContinuous()) continue;
        int rows = 0, cols = 0;
        if (out.dims == 3 && out.size[0] == 1) {
            rows = out.size[1];
            cols = out.size[2];
        } else if (out.dims == 2) {
            rows = out.size[0];
            cols = out.size[1];
        }
        if (cols < 6 || rows <= 0) continue;
        auto found = DecodeYolo(out.ptr<float>(), rows, cols, lb, w, h, confidence, iou);
        for (Detection& d : found) {
            d.x1 += x1;
            d.x2 += x1;
            d.y1 += y1;
            d.y2 += y1;
        }
        return found;
    }
    return {};
}

}  // namespace orlo
