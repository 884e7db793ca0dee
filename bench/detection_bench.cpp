// Object detection on one core: the engine's AiYoloDetectObjects on the stand-in's sea scene
// (capture copy, letterbox, network, decoding and suppression, result text) next to OpenCV's
// own figure for the same network: a plain Net::forward() on a ready input blob, and the
// forward time that Net::getPerfProfile reports. Each case checks its answer first.

#include "orlo/automation/still_image.h"
#include "orlo/detection/yolo.h"
#include "orlo/engine/engine_automation.h"
#include "orlo/standin/render.h"
#include "orlo/standin/scenes.h"
#include "orlo/standin/sea.h"
#include "orlo/vision/image_codec.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <algorithm>
#include <filesystem>

namespace orlo::bench {
namespace {

const std::string kData = ORLO_DATA_DIR;
const std::string kModel = kData + "/AI测试/yolov5s_best.dmx";

Image SeaScreen() {
    const auto monsters = standin::DefaultSeaMonsters();
    const standin::SceneBook book = standin::WithSeaMonsters(standin::StandinScenes(), monsters);
    standin::ClientOptions options;
    options.startScene = std::string(standin::kSeaScene);
    const standin::ClientState state(book, options);
    standin::Assets assets{std::filesystem::path(kData)};
    Image out;
    standin::Render(state.frame(), assets, out);
    return out;
}

void Orlo_AiYoloDetectObjects(benchmark::State& state) {
    cv::setNumThreads(1);
    StillImageWindows windows(SeaScreen());
    EngineAutomation ai(&windows);
    ai.SetPath(kData);
    if (ai.LoadAi("AI测试\\ai.module") != 1 || ai.AiYoloSetVersion("V5-7.0") != 1 ||
        ai.AiYoloSetModel(0, "AI测试\\yolov5s_best.dmx", "") != 1 || ai.AiYoloUseModel(0) != 1) {
        state.SkipWithError("the model does not load");
        return;
    }
    const std::string first = ai.AiYoloDetectObjects(0, 0, 1280, 800, 0.6, 0.45);
    if (std::count(first.begin(), first.end(), '|') + 1 != 6) {
        state.SkipWithError(("not the six monsters: " + first).c_str());
        return;
    }
    double networkMs = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ai.AiYoloDetectObjects(0, 0, 1280, 800, 0.6, 0.45));
        networkMs += ai.currentModel()->lastNetworkMs();
    }
    state.counters["net_ms(getPerfProfile)"] = networkMs / static_cast<double>(state.iterations());
}
BENCHMARK(Orlo_AiYoloDetectObjects)->Unit(benchmark::kMillisecond)->UseRealTime();

void OpenCv_Forward(benchmark::State& state) {
    cv::setNumThreads(1);
    cv::dnn::Net net = cv::dnn::readNetFromONNX(kModel);
    net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    cv::Mat input(640, 640, CV_8UC3, cv::Scalar(114, 114, 114));
    cv::Mat blob = cv::dnn::blobFromImage(input, 1.0 / 255.0, cv::Size(), cv::Scalar(), true, false);
    net.setInput(blob);
    cv::Mat out = net.forward();
    if (out.dims != 3 || out.size[1] != 25200) {
        state.SkipWithError("unexpected output shape");
        return;
    }
    double profileMs = 0;
    for (auto _ : state) {
        net.setInput(blob);
        benchmark::DoNotOptimize(net.forward());
        std::vector<double> layers;
        profileMs += net.getPerfProfile(layers) * 1000.0 / cv::getTickFrequency();
    }
    state.counters["net_ms(getPerfProfile)"] = profileMs / static_cast<double>(state.iterations());
}
BENCHMARK(OpenCv_Forward)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orlo::bench

BENCHMARK_MAIN();
