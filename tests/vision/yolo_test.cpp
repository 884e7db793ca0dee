// YOLOv5 output decoding, suppression, letterbox geometry, model facts and the result text,
// on hand-made tensors and hand-made model bytes, and the loader's refusal of files that are no
// detector.

#include "orlo/detection/yolo.h"

#include "orlo_test/temp_dir.h"
#include "vision/onnx_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orlo {
namespace {

TEST(Letterbox, ScalesKeepingAspectAndCentresTheBars) {
    struct Case {
        int srcW, srcH, dstW, dstH;
        double maxScale;
        double scale;
        int scaledW, scaledH, padX, padY;
    } cases[] = {
        {1280, 800, 640, 640, 0, 0.5, 640, 400, 0, 120},        // the game window into the usual input
        {640, 640, 640, 640, 0, 1.0, 640, 640, 0, 0},           // nothing to do
        {800, 1280, 640, 640, 0, 0.5, 400, 640, 120, 0},        // tall: bars left and right
        {300, 200, 320, 256, 0, 320.0 / 300, 320, 213, 0, 21},  // odd bar height: the extra row below
        {100, 50, 640, 640, 0, 6.4, 640, 320, 0, 160},          // with no limit a small picture is enlarged
        {1280, 800, 640, 384, 0, 0.48, 614, 384, 13, 0},        // a non-square export
        // A region scaled as its window is: bars on all four sides, the region centred.
        {640, 400, 640, 640, 0.5, 0.5, 320, 200, 160, 220},
        {100, 50, 640, 640, 0.5, 0.5, 50, 25, 295, 307},     // the odd pixel right / below
        {641, 401, 640, 640, 0.5, 0.5, 321, 201, 159, 219},  // halves rounded away from zero
        {1280, 800, 640, 640, 0.5, 0.5, 640, 400, 0, 120},   // the whole window: the limit changes nothing
        {1280, 800, 640, 640, 2.0, 0.5, 640, 400, 0, 120},   // a limit above the fill scale neither
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcW << "x" << c.srcH << " -> " << c.dstW << "x" << c.dstH
                                        << " at most " << c.maxScale);
        const Letterbox lb = LetterboxFor(c.srcW, c.srcH, c.dstW, c.dstH, c.maxScale);
        EXPECT_DOUBLE_EQ(lb.scale, c.scale);
        EXPECT_EQ(lb.scaledW, c.scaledW);
        EXPECT_EQ(lb.scaledH, c.scaledH);
        EXPECT_EQ(lb.padX, c.padX);
        EXPECT_EQ(lb.padY, c.padY);
    }
}

// One output row: centre, size (input pixels), objectness, class scores.
using Row = std::vector<float>;

struct Expected {
    int classId;
    float confidence;
    float x1, y1, x2, y2;
};

TEST(DecodeYolo, ThresholdsSuppressionAndMapping) {
    const Letterbox identity = LetterboxFor(640, 640, 640, 640);
    const Letterbox window = LetterboxFor(1280, 800, 640, 640);  // scale 0.5, 120 px bars
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<Row> rows;
        Letterbox box;
        int srcW, srcH;
        std::vector<Expected> expected;
    } cases[] = {
        {"one box",
         {{100, 100, 40, 20, 0.9f, 0.9f, 0.1f}},
         identity,
         640,
         640,
         {{0, 0.81f, 80, 90, 120, 110}}},
        {"objectness at the threshold is not enough",
         {{100, 100, 40, 20, 0.6f, 1.0f, 0.0f}},
         identity,
         640,
         640,
         {}},
        {"objectness passes, objectness x class score does not",
         {{100, 100, 40, 20, 0.7f, 0.8f, 0.5f}},
         identity,
         640,
         640,
         {}},
        {"the best class is reported",
         {{100, 100, 40, 20, 0.95f, 0.2f, 0.9f}},
         identity,
         640,
         640,
         {{1, 0.855f, 80, 90, 120, 110}}},
        {"overlapping boxes of one class: the more confident stays",
         {{100, 100, 40, 40, 0.8f, 0.9f, 0.0f}, {104, 102, 40, 40, 0.95f, 0.95f, 0.0f}},
         identity,
         640,
         640,
         {{0, 0.9025f, 84, 82, 124, 122}}},
        {"the same boxes of two classes both stay",
         {{100, 100, 40, 40, 0.9f, 0.9f, 0.0f}, {100, 100, 40, 40, 0.9f, 0.0f, 0.8f}},
         identity,
         640,
         640,
         {{0, 0.81f, 80, 80, 120, 120}, {1, 0.72f, 80, 80, 120, 120}}},
        {"overlap below the IoU threshold keeps both",  // IoU 1/3 < 0.45
         {{100, 100, 40, 40, 0.9f, 0.9f, 0.0f}, {120, 100, 40, 40, 0.8f, 0.9f, 0.0f}},
         identity,
         640,
         640,
         {{0, 0.81f, 80, 80, 120, 120}, {0, 0.72f, 100, 80, 140, 120}}},
        {"overlap above the IoU threshold keeps one",  // IoU 0.6 > 0.45
         {{100, 100, 40, 40, 0.9f, 0.9f, 0.0f}, {110, 100, 40, 40, 0.8f, 0.9f, 0.0f}},
         identity,
         640,
         640,
         {{0, 0.81f, 80, 80, 120, 120}}},
        {"mapped back through the letterbox to window pixels",
         {{320, 320, 32, 28, 0.9f, 1.0f, 0.0f}},
         window,
         1280,
         800,
         {{0, 0.9f, 608, 372, 672, 428}}},
        {"a box over the bar is clipped to the window",
         {{20, 125, 40, 20, 0.9f, 1.0f, 0.0f}},
         window,
         1280,
         800,
         {{0, 0.9f, 0, 0, 80, 30}}},
        // Clipped first, then suppressed: over the picture's edge the boxes below overlap by IoU
        // 0.25 as the network gives them, by 0.75 as they are reported ([600, 640] and [610, 640]).
        {"boxes over the edge are compared by their part inside it",
         {{700, 100, 200, 40, 0.9f, 0.9f, 0.0f}, {635, 100, 50, 40, 0.8f, 0.9f, 0.0f}},
         identity,
         640,
         640,
         {{0, 0.81f, 600, 80, 640, 120}}},
        {"a box wholly on the bar is dropped", {{100, 60, 40, 20, 0.9f, 1.0f, 0.0f}}, window, 1280, 800, {}},
        {"rows with NaN or no size are dropped",
         {{nan, 100, 40, 20, 0.9f, 1.0f, 0.0f},
          {100, 100, 0, 20, 0.9f, 1.0f, 0.0f},
          {100, 100, 40, 20, nan, 1.0f, 0.0f}},
         identity,
         640,
         640,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> data;
        for (const Row& r : c.rows) data.insert(data.end(), r.begin(), r.end());
        const auto found =
            DecodeYolo(data.data(), static_cast<int>(c.rows.size()), 7, c.box, c.srcW, c.srcH, 0.6f, 0.45f);
        ASSERT_EQ(found.size(), c.expected.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].classId, c.expected[i].classId);
            EXPECT_NEAR(found[i].confidence, c.expected[i].confidence, 1e-4);
            EXPECT_NEAR(found[i].x1, c.expected[i].x1, 1e-3);
            EXPECT_NEAR(found[i].y1, c.expected[i].y1, 1e-3);
            EXPECT_NEAR(found[i].x2, c.expected[i].x2, 1e-3);
            EXPECT_NEAR(found[i].y2, c.expected[i].y2, 1e-3);
        }
    }
}

TEST(DecodeYolo, RefusesMalformedShapesAndCapsTheCount) {
    const Letterbox lb = LetterboxFor(640, 640, 640, 640);
    const float row[] = {10, 10, 4, 4, 0.9f};
    EXPECT_TRUE(DecodeYolo(row, 1, 5, lb, 640, 640, 0.5f, 0.45f).empty());  // no class column
    EXPECT_TRUE(DecodeYolo(nullptr, 3, 6, lb, 640, 640, 0.5f, 0.45f).empty());
    std::vector<float> many;
    for (int i = 0; i < 50; ++i) many.insert(many.end(), {10.0f + 12 * i, 10, 8, 8, 0.9f, 1.0f});
    EXPECT_EQ(DecodeYolo(many.data(), 50, 6, lb, 640, 640, 0.5f, 0.45f, 20).size(), 20u);
    EXPECT_EQ(DecodeYolo(many.data(), 50, 6, lb, 640, 640, 0.5f, 0.45f).size(), 50u);
}

// ---------------------------------------------------------------- model facts
using test::onnx::Bytes;
using test::onnx::Field;
using test::onnx::Initializer;
using test::onnx::Input;
using test::onnx::Model;

TEST(ModelFacts, InputSizeAndNamesFromTheFile) {
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        int w, h, stride;
        std::vector<std::string> names;
    } cases[] = {
        {"a YOLOv5 export",
         Model(Input("images", {1, 3, 640, 640}), {{"stride", "32"}, {"names", "{0: '海妖'}"}}),
         true,
         640,
         640,
         32,
         {"海妖"}},
        {"a non-square export without metadata",
         Model(Input("images", {1, 3, 384, 640}), {}),
         true,
         640,
         384,
         0,
         {}},
        {"an open size", Model(Input("images", {-1, 3, -1, -1}), {}), true, 0, 0, 0, {}},
        {"weights listed as inputs first (older exporters)",
         Model(Initializer("w0") + Input("w0", {16}) + Input("images", {1, 3, 320, 320}), {}),
         true,
         320,
         320,
         0,
         {}},
        {"a P6 export at the largest size",
         Model(Input("images", {1, 3, 1280, 1280}), {}),
         true,
         1280,
         1280,
         0,
         {}},
        {"the smallest size", Model(Input("images", {1, 3, 32, 32}), {}), true, 32, 32, 0, {}},
        {"not protocol buffers at all", "this is a text file, not a model", false, 0, 0, 0, {}},
        {"a message cut short",
         Model(Input("images", {1, 3, 640, 640}), {}).substr(0, 20),
         false,
         0,
         0,
         0,
         {}},
        {"no graph", Field(2, "pytorch"), false, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFacts facts;
        std::string error;
        ASSERT_EQ(ReadModelFacts(Bytes(c.bytes), facts, error), c.ok) << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(facts.inputW, c.w);
        EXPECT_EQ(facts.inputH, c.h);
        EXPECT_EQ(facts.stride, c.stride);
        EXPECT_EQ(facts.names, c.names);
    }
}

// ---------------------------------------------------------------- loading: what is no detector
TEST(YoloRowCount, MatchesTheInputsGrids) {
    struct Case {
        long long rows;
        int w, h;
        bool yolo;
    } cases[] = {
        {25200, 640, 640, true},                               // 3 × (80² + 40² + 20²)
        {15120, 640, 384, true},                               // a non-square export
        {6300, 320, 320, true},   {102000, 1280, 1280, true},  // a P6 model: strides 8 to 64
        {25200, 320, 320, false},                              // another input's count
        {25201, 640, 640, false}, {1, 640, 640, false},
        {0, 640, 640, false},     {63, 32, 32, true},  // the smallest input: 3 × (16 + 4 + 1)
        {63, 0, 32, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsYoloRowCount(c.rows, c.w, c.h), c.yolo) << c.rows << " " << c.w << "x" << c.h;
}

TEST(YoloDetector, RefusesFilesThatAreNoDetector) {
    // A build without OpenCV's DNN module (the Windows build) refuses every file alike.
    if (std::string why; !ObjectDetectionAvailable(&why)) GTEST_SKIP() << why;
    using namespace test::onnx;
    test::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;  // part of the error
    } cases[] = {
        {"a 16384 x 16384 input (refused before anything is allocated for it)",
         IdentityNet({1, 3, 16384, 16384}), "larger than a detector's 1280 x 1280"},
        {"a 1344 x 1344 input", IdentityNet({1, 3, 1344, 1344}), "larger than"},
        {"an integer input", IdentityNet({1, 3, 640, 640}, kInt64), "no float tensor"},
        {"a scalar input", IdentityNet({}), "not one picture"},
        {"a 1 x 1 input", IdentityNet({1, 3, 1, 1}), "no multiple of 32"},
        {"one channel", IdentityNet({1, 1, 640, 640}), "not one picture"},
        {"a batch of two", IdentityNet({2, 3, 640, 640}), "not one picture"},
        {"a side that is no multiple of 32", IdentityNet({1, 3, 640, 600}), "no multiple of 32"},
        {"two inputs",
         Model(Node("Add", {"images", "more"}, "output0") + Input("images", {1, 3, 640, 640}) +
               Input("more", {1, 3, 640, 640}) + Output("output0")),
         "takes 2 inputs"},
        {"no input", Model(Output("output0")), "takes no input"},
        {"the picture given back (Identity)", IdentityNet({1, 3, 640, 640}), "output is [1, 3, 640, 640]"},
        {"the picture flattened", FlattenNet({1, 3, 640, 640}), "output is [1, 1228800]"},
        {"boxes of the wrong count", ReshapeNet({1, 3, 640, 640}, {1, 204800, 6}),
         "not a YOLOv5 detector's [1, 25200"},
        {"rows too short for a class", ReshapeNet({1, 3, 640, 640}, {1, 245760, 5}),
         "not a YOLOv5 detector's"},
        {"a network OpenCV cannot build", ReshapeNet({1, 3, 640, 640}, {1, 7, 5}),
         "OpenCV cannot read the network"},
        {"not protocol buffers", "this is a text file", "not an ONNX model"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteBytes(dir / "model.onnx", c.bytes);
        YoloDetector detector;
        std::string error;
        EXPECT_FALSE(detector.load((dir / "model.onnx").string(), error));
        EXPECT_FALSE(detector.loaded());
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // Nothing loaded: a detection pass says so rather than finding nothing.
        std::string why;
        EXPECT_FALSE(detector.detect(Image(64, 64, 0x808080), 0, 0, 63, 63, 0.5f, 0.45f, why).has_value());
        EXPECT_EQ(why, "no model loaded");
    }
}

TEST(YoloDetector, AFailingPassIsAnErrorNotNothingFound) {
    if (std::string why; !ObjectDetectionAvailable(&why)) GTEST_SKIP() << why;
    test::TempDir dir;
    test::WriteBytes(dir / "model.onnx", test::onnx::FailsOnBrightPicturesNet());
    YoloDetector detector;
    std::string error;
    ASSERT_TRUE(detector.load((dir / "model.onnx").string(), error)) << error;
    ASSERT_EQ(detector.inputWidth(), 32);
    // The same network runs on a dark picture and fails on a bright one; after a failure it
    // runs again.
    struct Case {
        const char* name;
        std::uint32_t colour;
        bool runs;
    } cases[] = {{"black", 0x000000, true}, {"white", 0xffffff, false}, {"dark grey", 0x404040, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const auto found = detector.detect(Image(64, 48, c.colour), 0, 0, 63, 47, 0.5f, 0.45f, why);
        ASSERT_EQ(found.has_value(), c.runs) << why;
        if (c.runs) {
            EXPECT_TRUE(found->empty());
            EXPECT_EQ(why, "");
        } else {
            EXPECT_EQ(why.rfind("the network failed: ", 0), 0u) << why;
            EXPECT_NE(why.find("max_unpooling_layer"), std::string::npos) << why;  // where OpenCV failed
        }
    }
}

TEST(ModelFacts, ClassNamesAsYoloWritesThem) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"{0: 'person', 1: 'bicycle', 2: 'car'}", {"person", "bicycle", "car"}},
        {"['person', 'bicycle']", {"person", "bicycle"}},
        {"{1: 'b', 0: 'a'}", {"a", "b"}},
        {"{0: \"it's\", 1: 'x\\'y'}", {"it's", "x'y"}},
        {"{0: '海妖', 1: '国家车'}", {"海妖", "国家车"}},
        {"{0: 'a', 2: 'c'}", {"a", "", "c"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseClassNames(c.text), c.names) << c.text;
}

TEST(FormatDetections, OneEntryPerDetection) {
    const std::vector<Detection> d = {{0, 0.9134f, 10.4f, 20.6f, 74.5f, 76.0f}, {2, 0.6f, 0, 0, 5, 5}};
    EXPECT_EQ(FormatDetections(d, {"海妖", "x", "y"}), "海妖,0.913,10,21,75,76|y,0.600,0,0,5,5");
    EXPECT_EQ(FormatDetections(d, {"海妖"}), "海妖,0.913,10,21,75,76|2,0.600,0,0,5,5");  // unnamed: index
    EXPECT_EQ(FormatDetections({d[0]}, {"a,b|c"}), "a_b_c,0.913,10,21,75,76");        // separators kept out
    EXPECT_EQ(FormatDetections({}, {"海妖"}), "");
}

}  // namespace
}  // namespace orlo
