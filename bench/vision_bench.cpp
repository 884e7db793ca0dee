// Picture and text search on a synthetic 1280 × 800 frame, next to OpenCV matchTemplate
// (TM_SQDIFF, one core) doing the same searches, as the reference to beat. Each Orlo case
// checks its own answer first, so a fast wrong search cannot pass for a fast one.

#include "bench_scene.h"
#include "orlo/automation/search_journal.h"
#include "orlo/vision/picture.h"
#include "orlo/vision/picture_search.h"
#include "orlo/vision/text_search.h"

#include <benchmark/benchmark.h>

#ifdef ORLO_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace orlo::bench {
namespace {

// The kernel width the searches run at (PictureSearch::setLanes; --lanes=N, 0 the widest).
int gLanes = 0;

struct Scene {
    Image frame;
    std::vector<std::unique_ptr<Picture>> confirms, carts;
    std::unique_ptr<Picture> icon, panelText;
    static constexpr int kPanelTextX = 910, kPanelTextY = 130;  // a glyph's first pixel
    Dictionary dict;
    const char* text = "jc|国标绑银|jc3|检测|检测1";
    const char* colours = "00ff46-000000|00ff00-000000|da70d6-000000|00ff46-000000|da70d6-000000";

    Scene() : frame(Terrain(1280, 800, 1)) {
        const std::uint32_t panel = Rgb(24, 28, 40);
        Fill(frame, 900, 80, 360, 500, panel);
        Fill(frame, 20, 600, 500, 180, panel);
        Paste(frame, Button(64, 24, 100, 0), 950, 500);
        Paste(frame, Button(64, 24, 101, 0), 300, 650);
        Paste(frame, Button(80, 26, 102, 1), 1000, 200);
        for (int i = 0; i < 11; ++i)
            confirms.push_back(std::make_unique<Picture>(
                Button(i % 3 == 2 ? 80 : 64, i % 3 == 2 ? 26 : 24, 200 + i, i % 3 == 2 ? 1 : 0)));
        const Image iconImage = Icon(30, 30, 7);
        Paste(frame, iconImage, 1230, 750);
        icon = std::make_unique<Picture>(iconImage);
        for (int i = 0; i < 8; ++i)
            carts.push_back(std::make_unique<Picture>(Cart(48, 32, 300 + static_cast<std::uint32_t>(i))));

        const char* names[] = {"jc", "jc1", "jc3", "国", "标", "绑", "银", "检", "测", "检测1"};
        const int widths[] = {15, 15, 15, 12, 12, 12, 12, 11, 10, 23};
        for (int i = 0; i < 10; ++i) dict.add(GlyphPattern(names[i], widths[i], i < 3 ? 10 : 12, 50 + i));
        const std::uint32_t white = Rgb(255, 255, 255), green = Rgb(0, 255, 0);
        for (int line = 0; line < 6; ++line)  // white text that is not foreground
            for (int c = 0; c < 20; ++c)
                DrawGlyph(frame, dict.at(3 + (c + line) % 6), 910 + c * 13 % 330, 100 + line * 30, white);
        DrawGlyph(frame, *dict.lookup("国")[0], 600, 300, green);  // a run that stops short
        DrawGlyph(frame, *dict.lookup("标")[0], 613, 300, green);
        DrawGlyph(frame, *dict.lookup("检")[0], 1150, 620, green);
        DrawGlyph(frame, *dict.lookup("测")[0], 1162, 620, green);
        // 100 × 60 of the flat panel with white text: its colours are the screen's most common.
        // (A white corner, so that the panel colour is not taken for transparency.)
        panelText = std::make_unique<Picture>(Crop(frame, kPanelTextX, kPanelTextY, 100, 60));
    }
};

const Scene& TheScene() {
    static const Scene scene;
    return scene;
}

std::vector<const Picture*> Pointers(const std::vector<std::unique_ptr<Picture>>& v,
                                     bool leadingEmpty = false) {
    std::vector<const Picture*> out;
    if (leadingEmpty) out.push_back(nullptr);
    for (auto& p : v) out.push_back(p.get());
    return out;
}

void Expect(benchmark::State& state, const std::optional<SearchHit>& hit, int index, int x, int y) {
    const bool ok = index < 0 ? !hit : hit && hit->index == index && hit->x == x && hit->y == y;
    if (!ok) state.SkipWithError("wrong search result");
}

void PictureCase(benchmark::State& state, SearchRect r, const std::vector<const Picture*>& list,
                 const char* delta, double sim, int dir, int index, int x, int y,
                 SearchMethod method = SearchMethod::Auto) {
    const Scene& s = TheScene();
    PictureSearch search;
    search.setMethod(method);
    search.setLanes(gLanes);
    const ColorTolerance d = *ParseDeltaColor(delta);
    Expect(state, search.find(s.frame, r, list, d, sim, dir), index, x, y);
    for (auto _ : state) benchmark::DoNotOptimize(search.find(s.frame, r, list, d, sim, dir));
}

void Orlo_DismissConfirmations(benchmark::State& state) {
    PictureCase(state, {3, 2, 1272, 795}, Pointers(TheScene().confirms), "000000", 0.8, 0, -1, 0, 0);
}
void Orlo_DismissConfirmations_ScanOnly(benchmark::State& state) {
    PictureCase(state, {3, 2, 1272, 795}, Pointers(TheScene().confirms), "000000", 0.8, 0, -1, 0, 0,
                SearchMethod::Scan);
}
void Orlo_Icon30Found(benchmark::State& state) {
    PictureCase(state, {0, 0, 1279, 799}, {TheScene().icon.get()}, "000000", 0.9, 0, 0, 1230, 750);
}
void Orlo_Icon30Found_Tolerant505050(benchmark::State& state) {
    PictureCase(state, {0, 0, 1279, 799}, {TheScene().icon.get()}, "505050", 0.9, 0, 0, 1230, 750);
}
// A template of common colours: at similarity 1.0 (the best case of its size) and 0.9. The
// text repeats, so the answer is whatever the plain scan finds first.
void PanelTextCase(benchmark::State& state, double sim) {
    const Scene& s = TheScene();
    const std::vector<const Picture*> list = {s.panelText.get()};
    PictureSearch scan;
    scan.setMethod(SearchMethod::Scan);
    const auto expected = scan.find(s.frame, {0, 0, 1279, 799}, list, {}, sim, 0);
    if (!expected) return state.SkipWithError("the panel text is not on screen");
    PictureCase(state, {0, 0, 1279, 799}, list, "000000", sim, 0, expected->index, expected->x, expected->y);
}
void Orlo_PanelTextExact(benchmark::State& state) {
    PanelTextCase(state, 1.0);
}
void Orlo_PanelText(benchmark::State& state) {
    PanelTextCase(state, 0.9);
}
void Orlo_NationalCarts(benchmark::State& state) {
    PictureCase(state, {183, 125, 1280, 800}, Pointers(TheScene().carts, true), "000000", 0.3, 0, -1, 0, 0);
}
void Orlo_FindStrE(benchmark::State& state) {
    const Scene& s = TheScene();
    TextSearch search;
    const auto colours = *ParseTextColours(s.colours);
    Expect(state, search.find(s.frame, {0, 0, 1260, 656}, s.text, colours, 0.9, s.dict), 3, 1150, 620);
    for (auto _ : state)
        benchmark::DoNotOptimize(search.find(s.frame, {0, 0, 1260, 656}, s.text, colours, 0.9, s.dict));
}

// What the engine adds to every search for the console's row inspector, with the inspector
// closed: one journal record (no frame copy). Compare with the searches above; the cheapest
// of them, Orlo_Icon30Found, is the one where it weighs most.
void Orlo_SearchRecord(benchmark::State& state) {
    SearchJournal journal;
    const std::string list = "确定.bmp|确定1.bmp|确定2.bmp|确定3.bmp|确定4.bmp|确定5.bmp|国战确定.bmp";
    int i = 0;
    for (auto _ : state) {
        journal.record(false, list, 3, 2, 1272, 795, 0.8, -1, -1, -1);
        if (journal.watched()) journal.offerFrame(TheScene().frame);  // never: nobody watches
        benchmark::DoNotOptimize(++i);
    }
}
// The same search with the record after it, as the engine makes it.
void Orlo_Icon30Found_Recorded(benchmark::State& state) {
    const Scene& s = TheScene();
    PictureSearch search;
    search.setLanes(gLanes);
    SearchJournal journal;
    const std::vector<const Picture*> list{s.icon.get()};
    const ColorTolerance d = *ParseDeltaColor("000000");
    for (auto _ : state) {
        const auto hit = search.find(s.frame, {0, 0, 1279, 799}, list, d, 0.9, 0);
        journal.record(false, "icon.bmp", 0, 0, 1279, 799, 0.9, hit ? hit->index : -1, hit ? hit->x : -1,
                       hit ? hit->y : -1);
        if (journal.watched()) journal.offerFrame(s.frame);
        benchmark::DoNotOptimize(hit);
    }
}

BENCHMARK(Orlo_DismissConfirmations)->Unit(benchmark::kMillisecond);
BENCHMARK(Orlo_SearchRecord)->Unit(benchmark::kNanosecond);
BENCHMARK(Orlo_Icon30Found_Recorded)->Unit(benchmark::kMillisecond);
BENCHMARK(Orlo_DismissConfirmations_ScanOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(Orlo_Icon30Found)->Unit(benchmark::kMillisecond);
BENCHMARK(Orlo_Icon30Found_Tolerant505050)->Unit(benchmark::kMillisecond);
BENCHMARK(Orlo_PanelTextExact)->Unit(benchmark::kMillisecond);
BENCHMARK(Orlo_PanelText)->Unit(benchmark::kMillisecond);
BENCHMARK(Orlo_NationalCarts)->Unit(benchmark::kMillisecond);
BENCHMARK(Orlo_FindStrE)->Unit(benchmark::kMillisecond);

#ifdef ORLO_BENCH_OPENCV
cv::Mat ToMat(const Image& img, int x0, int y0, int x1, int y1) {
    x1 = std::min(x1, img.width - 1);
    y1 = std::min(y1, img.height - 1);
    cv::Mat bgra(img.height, img.width, CV_8UC4, const_cast<std::uint32_t*>(img.pixels.data()),
                 img.stride * 4);
    cv::Mat bgr;
    cv::cvtColor(bgra(cv::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1)), bgr, cv::COLOR_BGRA2BGR);
    return bgr;
}

// The same score either on the 3-channel pictures (the reference) or one colour channel at a
// time, summed (the fairest use of OpenCV: its single-channel correlation is much faster).
void OpenCvCase(benchmark::State& state, SearchRect r, const std::vector<const Picture*>& list,
                bool perChannel = false) {
    cv::setNumThreads(1);
    const cv::Mat region = ToMat(TheScene().frame, r.x1, r.y1, r.x2, r.y2);
    std::vector<cv::Mat> templates;
    for (const Picture* p : list)
        if (p) templates.push_back(ToMat(p->image(), 0, 0, p->width() - 1, p->height() - 1));
    std::vector<cv::Mat> regionPlanes;
    cv::split(region, regionPlanes);
    cv::Mat result, one;
    std::vector<cv::Mat> planes;
    for (auto _ : state)
        for (const auto& t : templates) {
            if (perChannel) {
                cv::split(t, planes);
                cv::matchTemplate(regionPlanes[0], planes[0], result, cv::TM_SQDIFF);
                for (int c = 1; c < 3; ++c) {
                    cv::matchTemplate(regionPlanes[c], planes[c], one, cv::TM_SQDIFF);
                    result += one;
                }
            } else {
                cv::matchTemplate(region, t, result, cv::TM_SQDIFF);
            }
            double minVal;
            cv::Point minLoc;
            cv::minMaxLoc(result, &minVal, nullptr, &minLoc);
            benchmark::DoNotOptimize(minLoc);
        }
}

void OpenCV_DismissConfirmations(benchmark::State& state) {
    OpenCvCase(state, {3, 2, 1272, 795}, Pointers(TheScene().confirms));
}
void OpenCV_Icon30Found(benchmark::State& state) {
    OpenCvCase(state, {0, 0, 1279, 799}, {TheScene().icon.get()});
}
void OpenCV_NationalCarts(benchmark::State& state) {
    OpenCvCase(state, {183, 125, 1280, 800}, Pointers(TheScene().carts));
}
void OpenCV_PanelText(benchmark::State& state) {
    OpenCvCase(state, {0, 0, 1279, 799}, {TheScene().panelText.get()});
}
void OpenCVPerChannel_DismissConfirmations(benchmark::State& state) {
    OpenCvCase(state, {3, 2, 1272, 795}, Pointers(TheScene().confirms), true);
}
void OpenCVPerChannel_Icon30Found(benchmark::State& state) {
    OpenCvCase(state, {0, 0, 1279, 799}, {TheScene().icon.get()}, true);
}
void OpenCVPerChannel_NationalCarts(benchmark::State& state) {
    OpenCvCase(state, {183, 125, 1280, 800}, Pointers(TheScene().carts), true);
}
void OpenCVPerChannel_PanelText(benchmark::State& state) {
    OpenCvCase(state, {0, 0, 1279, 799}, {TheScene().panelText.get()}, true);
}
void OpenCV_FindStrE(benchmark::State& state) {
    cv::setNumThreads(1);
    const Scene& s = TheScene();
    const cv::Mat region = ToMat(s.frame, 0, 0, 1260, 656);
    const auto colours = *ParseTextColours(s.colours);
    std::vector<cv::Mat> glyphs;
    for (const char* name : {"jc", "国", "标", "绑", "银", "jc3", "检", "测"}) {
        const Glyph& g = *s.dict.lookup(name)[0];
        cv::Mat m(g.height, g.width, CV_8U);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) m.at<std::uint8_t>(y, x) = g.at(x, y) ? 255 : 0;
        glyphs.push_back(m);
    }
    cv::Mat mask, one, result;
    for (auto _ : state) {
        mask = cv::Mat::zeros(region.size(), CV_8U);
        for (const auto& c : colours) {
            auto ch = [](std::uint32_t v, int shift) { return static_cast<double>((v >> shift) & 0xFF); };
            const cv::Scalar lo(ch(c.colour, 0) - ch(c.deviation, 0), ch(c.colour, 8) - ch(c.deviation, 8),
                                ch(c.colour, 16) - ch(c.deviation, 16));
            const cv::Scalar hi(ch(c.colour, 0) + ch(c.deviation, 0), ch(c.colour, 8) + ch(c.deviation, 8),
                                ch(c.colour, 16) + ch(c.deviation, 16));
            cv::inRange(region, lo, hi, one);
            cv::bitwise_or(mask, one, mask);
        }
        for (const auto& g : glyphs) {
            cv::matchTemplate(mask, g, result, cv::TM_SQDIFF);
            double minVal;
            cv::Point minLoc;
            cv::minMaxLoc(result, &minVal, nullptr, &minLoc);
            benchmark::DoNotOptimize(minLoc);
        }
    }
}

BENCHMARK(OpenCV_DismissConfirmations)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenCV_Icon30Found)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenCV_NationalCarts)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenCV_PanelText)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenCVPerChannel_DismissConfirmations)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenCVPerChannel_Icon30Found)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenCVPerChannel_NationalCarts)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenCVPerChannel_PanelText)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenCV_FindStrE)->Unit(benchmark::kMillisecond);
#endif

// Prints the usual table, keeping each case's median (or single) CPU time for the ratios:
// CPU time, because the machines these run on are shared and wall time counts waiting.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const double unit = run.time_unit == benchmark::kMillisecond   ? 1.0
                                : run.time_unit == benchmark::kMicrosecond ? 1e-3
                                : run.time_unit == benchmark::kNanosecond  ? 1e-6
                                                                           : 1e3;
            ms[run.run_name.function_name] = run.GetAdjustedCPUTime() * unit;
        }
    }
};

}  // namespace
}  // namespace orlo::bench

namespace {

// The processor's model name, as the kernel reports it ("unknown" when it does not).
std::string CpuModel() {
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("model name", 0) == 0)
            if (const auto colon = line.find(':'); colon != std::string::npos)
                return line.substr(line.find_first_not_of(' ', colon + 1));
    return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
    // --lanes=N forces the picture searches' kernel width (1 scalar, 4 SSE2, 8 AVX2, 16 the
    // AVX-512 row filter), to compare the widths on one CPU; the rest goes to the benchmark.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--lanes=", 0) == 0)
            orlo::bench::gLanes = std::atoi(arg.c_str() + 8);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    orlo::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& ms = reporter.ms;
    auto time = [&](const std::string& name) {
        const auto it = ms.find(name);
        return it == ms.end() ? -1.0 : it->second;
    };
    auto cell = [](double v, const char* format) {
        char text[32] = "-";
        if (v > 0) std::snprintf(text, sizeof text, format, v);
        return std::string(text);
    };
    std::printf("\nmedian CPU time per search, one core\n%-28s %9s %10s %7s %13s %7s\n", "search", "Orlo ms",
                "OpenCV ms", "ratio", "per-chan. ms", "ratio");
    const std::pair<const char*, const char*> pairs[] = {
        {"DismissConfirmations", "DismissConfirmations"},
        {"Icon30Found", "Icon30Found"},
        {"Icon30Found_Tolerant505050", "Icon30Found"},
        {"PanelTextExact", "PanelText"},
        {"PanelText", "PanelText"},
        {"NationalCarts", "NationalCarts"},
        {"FindStrE", "FindStrE"},
    };
    for (const auto& [orloName, cvName] : pairs) {
        const double orlo = time(std::string("Orlo_") + orloName);
        if (orlo < 0) continue;
        const double cv = time(std::string("OpenCV_") + cvName);
        const double perChannel = time(std::string("OpenCVPerChannel_") + cvName);
        std::printf("%-28s %9.3f %10s %7s %13s %7s\n", orloName, orlo, cell(cv, "%.1f").c_str(),
                    cell(cv / orlo, "%.0fx").c_str(), cell(perChannel, "%.1f").c_str(),
                    cell(perChannel / orlo, "%.0fx").c_str());
    }
    // The search-speed goals, from this run's medians: the ratios compare within the run (the
    // machines' speed varies too much for absolute figures to compare across runs); the
    // 11-entry miss has an absolute limit, so it comes with the CPU it ran on.
    struct Goal {
        const char* what;
        const char* slow;
        const char* fast;  // null: the goal is the slow case's own time, in ms
        double limit;
    };
    const Goal goals[] = {
        {"tolerant 505050 / exact, 30x30 icon, whole frame", "Orlo_Icon30Found_Tolerant505050",
         "Orlo_Icon30Found", 3},
        {"common colours at 0.9 / at 1.0, 100x60", "Orlo_PanelText", "Orlo_PanelTextExact", 10},
        {"11-entry exact miss (DismissConfirmations), ms", "Orlo_DismissConfirmations", nullptr, 0.5},
    };
    std::printf("\ncpu: %s; search kernels: %s", CpuModel().c_str(), orlo::SearchKernelsName());
    if (orlo::bench::gLanes != 0) std::printf(" (forced to %d lanes)", orlo::bench::gLanes);
    std::printf("\n");
    std::printf("%-52s %8s %8s\n", "goal", "figure", "limit");
    for (const auto& g : goals) {
        const double slow = time(g.slow), fast = g.fast ? time(g.fast) : 1.0;
        if (slow < 0 || fast < 0) continue;
        const double figure = slow / fast;
        if (g.fast)
            std::printf("%-52s %7.1fx %7.0fx%s\n", g.what, figure, g.limit, figure > g.limit ? "  over" : "");
        else
            std::printf("%-52s %8.3f %8.3f%s\n", g.what, figure, g.limit, figure > g.limit ? "  over" : "");
    }
    benchmark::Shutdown();
    return 0;
}
