// Object detection against ground truth: the stand-in's sea scene, rendered from the data
// folder's own pictures with known sets of sea monsters, searched by the engine's AI calls
// with the shipped model exactly as the "海妖AI打" task calls them, and by orlo-tool detect.

#include "orlo/engine/engine_automation.h"

#include "automation/fake_windows.h"
#include "orlo/base/log.h"
#include "orlo/detection/yolo.h"
#include "orlo/standin/render.h"
#include "orlo/standin/scenes.h"
#include "orlo/standin/sea.h"
#include "orlo/vision/image_codec.h"
#include "orlo/vision/placeholder.h"
#include "orlo_test/program_run.h"
#include "vision/onnx_fixtures.h"
#include "vision/vision_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace orlo {
namespace {

using standin::SeaMonster;

constexpr const char* kModule = "AI测试\\ai.module";
constexpr const char* kModel = "AI测试\\yolov5s_best.dmx";

Image RenderScene(std::string_view scene, std::span<const SeaMonster> monsters) {
    const standin::SceneBook book = standin::WithSeaMonsters(standin::StandinScenes(), monsters);
    standin::ClientOptions options;
    options.startScene = std::string(scene);
    const standin::ClientState state(book, options);
    standin::Assets assets{std::filesystem::path(ORLO_DATA_DIR)};
    Image out;
    standin::Render(state.frame(), assets, out);
    // The sea's pictures are all in data/; other scenes draw marks for their placeholders.
    if (scene == standin::kSeaScene) {
        EXPECT_TRUE(assets.takeProblems().empty());
    }
    return out;
}

struct Box {
    std::string name;
    double confidence = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// "class,confidence,x1,y1,x2,y2|..." back into boxes (fails the test on a malformed entry).
std::vector<Box> ParseResult(const std::string& text) {
    std::vector<Box> boxes;
    std::stringstream entries(text);
    std::string entry;
    while (std::getline(entries, entry, '|')) {
        Box b;
        std::stringstream fields(entry);
        std::string f[6];
        int n = 0;
        while (n < 6 && std::getline(fields, f[n], ',')) ++n;
        EXPECT_EQ(n, 6) << entry;
        if (n != 6) continue;
        b.name = f[0];
        b.confidence = std::stod(f[1]);
        b.x1 = std::stod(f[2]);
        b.y1 = std::stod(f[3]);
        b.x2 = std::stod(f[4]);
        b.y2 = std::stod(f[5]);
        boxes.push_back(b);
    }
    return boxes;
}

double Iou(const Box& a, const standin::Rect& r) {  // r inclusive, a exclusive
    const double bx2 = r.x2 + 1, by2 = r.y2 + 1;
    const double iw = std::min(a.x2, bx2) - std::max(a.x1, double(r.x1));
    const double ih = std::min(a.y2, by2) - std::max(a.y1, double(r.y1));
    if (iw <= 0 || ih <= 0) return 0;
    const double inter = iw * ih;
    return inter / ((a.x2 - a.x1) * (a.y2 - a.y1) + double(r.width()) * r.height() - inter);
}

// Every monster on screen found within IoU 0.5 by its own box, and no other box.
void ExpectMatches(const std::string& result, std::span<const SeaMonster> monsters) {
    const auto boxes = ParseResult(result);
    std::vector<standin::Rect> truth;
    for (const SeaMonster& m : monsters)
        if (auto r = standin::SeaMonsterBox(m)) truth.push_back(*r);
    EXPECT_EQ(boxes.size(), truth.size()) << result;
    std::vector<bool> used(boxes.size(), false);
    for (const standin::Rect& t : truth) {
        int best = -1;
        double bestIou = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (!used[i] && Iou(boxes[i], t) > bestIou) {
                bestIou = Iou(boxes[i], t);
                best = static_cast<int>(i);
            }
        EXPECT_GE(bestIou, 0.5) << "monster at (" << t.x1 << "," << t.y1 << ")-(" << t.x2 << "," << t.y2
                                << ") in " << result;
        if (best >= 0) {
            used[best] = true;
            EXPECT_EQ(boxes[best].name, "海妖");
            EXPECT_GT(boxes[best].confidence, 0.6);
        }
    }
}

struct SeaCase {
    const char* name;
    std::vector<SeaMonster> monsters;
};

const std::vector<SeaCase>& SeaCases() {
    static const std::vector<SeaCase> cases = {
        {"empty sea", {}},
        {"one monster", {{600, 380, 0}}},
        {"the default six, one over the right edge", standin::DefaultSeaMonsters()},
        {"over every edge and a corner",
         {{-20, 300, 1}, {1240, 100, 2}, {500, -18, 0}, {800, 770, 1}, {-16, -14, 2}}},
        {"eight across the window",
         {{40, 40, 0},
          {400, 60, 1},
          {760, 30, 2},
          {1120, 90, 0},
          {90, 420, 1},
          {470, 480, 2},
          {850, 400, 0},
          {1150, 700, 1}}},
        {"two side by side, 16 px apart", {{600, 300, 0}, {680, 300, 2}}},
        // No third box over the seam between neighbours.
        {"two edge to edge", {{600, 300, 0}, {664, 300, 2}}},
        {"two edge to edge, one above the other", {{400, 200, 1}, {400, 256, 0}}},
        {"a row of four 2 px apart", {{200, 500, 0}, {266, 500, 1}, {332, 500, 2}, {398, 500, 0}}},
        {"two overlapping by a quarter", {{300, 300, 1}, {348, 300, 1}}},
    };
    return cases;
}

class DetectionTest : public ::testing::Test {
protected:
    // The calls of "海妖AI打" against a window titled "1".
    std::string Detect(const Image& screen, int x1 = 0, int y1 = 0, int x2 = 1280, int y2 = 800) {
        test::FakeWindows windows;
        windows.add(42, screen, "1");
        EngineAutomation ai(&windows);
        EXPECT_EQ(ai.SetPath(ORLO_DATA_DIR), 1);
        EXPECT_EQ(ai.LoadAi(kModule), 1);
        EXPECT_EQ(ai.AiYoloSetVersion("V5-7.0"), 1);
        EXPECT_EQ(ai.AiYoloSetModel(0, kModel, "1"), 1);
        const WindowHandle hwnd = ai.FindWindow("", "1");
        EXPECT_EQ(hwnd, 42u);
        EXPECT_EQ(ai.BindWindow(hwnd, "gdi", "windows", "windows", 0), 1);
        EXPECT_EQ(ai.AiYoloUseModel(0), 1);
        return ai.AiYoloDetectObjects(x1, y1, x2, y2, 0.6, 0.45);
    }
};

TEST_F(DetectionTest, FindsEveryMonsterTheStandinDraws) {
    for (const SeaCase& c : SeaCases()) {
        SCOPED_TRACE(c.name);
        ExpectMatches(Detect(RenderScene(standin::kSeaScene, c.monsters)), c.monsters);
    }
}

TEST_F(DetectionTest, NothingOnTheOtherScreens) {
    for (std::string_view scene : {standin::kLoginScene, standin::kCharacterListScene, standin::kGameScene}) {
        SCOPED_TRACE(scene);
        EXPECT_EQ(Detect(RenderScene(scene, {})), "");
    }
}

// A loading screen or a fade: plain frames and colour gradients hold no monster.
TEST_F(DetectionTest, NothingOnPlainFramesAndGradients) {
    const auto gradient = [](auto colour) {
        Image img(1280, 800);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) img.at(x, y) = colour(x / 1279.0, y / 799.0);
        return img;
    };
    const auto mix = [](double t, int a, int b) { return static_cast<int>(std::lround(a + t * (b - a))); };
    const struct {
        const char* name;
        Image frame;
    } cases[] = {
        {"white", Image(1280, 800, Rgb(255, 255, 255))},
        {"black", Image(1280, 800, Rgb(0, 0, 0))},
        {"grey", Image(1280, 800, Rgb(128, 128, 128))},
        {"the letterbox's own grey", Image(1280, 800, Rgb(114, 114, 114))},
        {"dark blue", Image(1280, 800, Rgb(20, 30, 90))},
        {"black to white across",
         gradient([&](double t, double) { return Rgb(mix(t, 0, 255), mix(t, 0, 255), mix(t, 0, 255)); })},
        {"red to blue down",
         gradient([&](double, double t) { return Rgb(mix(t, 230, 20), mix(t, 40, 60), mix(t, 30, 220)); })},
        {"a diagonal of three channels", gradient([&](double u, double v) {
             return Rgb(mix(u, 0, 255), mix(v, 255, 0), mix((u + v) / 2, 60, 200));
         })},
    };
    for (const auto& c : cases) EXPECT_EQ(Detect(c.frame), "") << c.name;
}

// The stand-in's pictures for files it lacks (noise of the eight saturated colours), enlarged to
// a monster's size and pasted on the sea, are no monsters.
TEST_F(DetectionTest, EnlargedPlaceholdersAreNoMonsters) {
    Image sea = RenderScene(standin::kSeaScene, {});
    const char* names[] = {"海域\\宝箱.bmp", "海域\\船.bmp", "登录\\按钮.bmp", "队伍\\头像.bmp"};
    int at = 0;
    for (int k : {2, 3}) {
        for (const char* name : names) {
            const Image pic = PlaceholderPicture(name);
            const int left = 60 + (at % 4) * 300, top = 80 + (at / 4) * 360;
            for (int y = 0; y < pic.height * k; ++y)
                for (int x = 0; x < pic.width * k; ++x) sea.at(left + x, top + y) = pic.at(x / k, y / k);
            ++at;
        }
    }
    EXPECT_EQ(Detect(sea), "");
}

TEST_F(DetectionTest, ARegionGivesWindowCoordinates) {
    const std::vector<SeaMonster> monsters = {{150, 120, 0}, {700, 420, 1}, {1000, 700, 2}, {560, 300, 2}};
    const Image screen = RenderScene(standin::kSeaScene, monsters);
    // Only the monsters in the region are found, their boxes in window pixels. A region is
    // scaled as the whole window would be, however small it is, so the model sees the
    // monsters at the size it knows.
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
        std::vector<SeaMonster> inside;
    } cases[] = {
        {"a band as wide as the window", 0, 250, 1279, 649, {monsters[1], monsters[3]}},
        {"a quarter of the window", 400, 200, 1039, 599, {monsters[1], monsters[3]}},
        {"a region around one monster", 660, 400, 819, 519, {monsters[1]}},
        {"a region with none", 200, 500, 520, 700, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectMatches(Detect(screen, c.x1, c.y1, c.x2, c.y2), c.inside);
    }
}

TEST_F(DetectionTest, CallsFailInOrderWithoutTheirPrerequisites) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "AI测试");
    std::filesystem::copy_file(std::filesystem::path(ORLO_DATA_DIR) / "AI测试" / "ai.module",
                               dir.path() / "AI测试" / "ai.module");
    std::ofstream(dir.path() / "AI测试" / "broken.dmx") << "not a network";
    test::WriteBytes(dir.path() / "AI测试" / "identity.dmx", test::onnx::IdentityNet({1, 3, 640, 640}));
    test::WriteBytes(dir.path() / "AI测试" / "huge.dmx", test::onnx::IdentityNet({1, 3, 16384, 16384}));
    std::filesystem::copy_file(std::filesystem::path(ORLO_DATA_DIR) / "AI测试" / "yolov5s_best.dmx",
                               dir.path() / "AI测试" / "model.onnx");
    test::FakeWindows windows;
    windows.add(0, RenderScene(standin::kSeaScene, standin::DefaultSeaMonsters()));
    EngineAutomation ai(&windows);
    ai.SetPath(dir.str());

    // Nothing works before the module is loaded.
    EXPECT_EQ(ai.AiYoloSetVersion("V5-7.0"), 0);
    EXPECT_EQ(ai.AiYoloSetModel(0, "AI测试\\model.onnx", "1"), 0);
    EXPECT_EQ(ai.LoadAi("AI测试\\missing.module"), 0);
    EXPECT_EQ(ai.AiYoloSetModel(0, "AI测试\\model.onnx", "1"), 0);
    EXPECT_EQ(ai.LoadAi(kModule), 1);

    EXPECT_EQ(ai.AiYoloSetVersion("V8"), 0);
    EXPECT_EQ(ai.AiYoloSetVersion("V5-7.0"), 1);
    struct ModelCase {
        int index;
        const char* file;
        int result;
    } models[] = {
        {0, "AI测试\\missing.dmx", 0},  {0, "AI测试\\broken.dmx", 0},
        {0, "AI测试\\identity.dmx", 0}, {0, "AI测试\\huge.dmx", 0},
        {-1, "AI测试\\model.onnx", 0},  {kAiModelSlots, "AI测试\\model.onnx", 0},
        {3, "AI测试/model.onnx", 1},  // any extension, either slash
    };
    for (const auto& m : models) EXPECT_EQ(ai.AiYoloSetModel(m.index, m.file, ""), m.result) << m.file << " " << m.index;
    EXPECT_EQ(ai.AiYoloDetectObjects(0, 0, 1280, 800, 0.6, 0.45), "");  // no model in use yet
    EXPECT_EQ(ai.AiYoloUseModel(0), 0);                                // slot 0 never loaded
    EXPECT_EQ(ai.AiYoloUseModel(3), 1);
    ExpectMatches(ai.AiYoloDetectObjects(0, 0, 1280, 800, 0.6, 0.45), standin::DefaultSeaMonsters());
    // A region outside the picture finds nothing and does not fail.
    EXPECT_EQ(ai.AiYoloDetectObjects(2000, 2000, 2100, 2100, 0.6, 0.45), "");
}

// A network that fails as it runs: the call gives "" (its text has no room for an error) and the
// log says why, once per message; a pass that runs and finds nothing logs nothing.
TEST_F(DetectionTest, AFailingNetworkIsLoggedNotTakenForNothingFound) {
    if (std::string why; !ObjectDetectionAvailable(&why)) GTEST_SKIP() << why;
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "AI测试");
    std::filesystem::copy_file(std::filesystem::path(ORLO_DATA_DIR) / "AI测试" / "ai.module",
                               dir.path() / "AI测试" / "ai.module");
    test::WriteBytes(dir.path() / "AI测试" / "fails.dmx", test::onnx::FailsOnBrightPicturesNet());
    std::vector<std::string> lines;
    LogSink previous = SetLogSink([&lines](LogLevel, std::string_view l) { lines.emplace_back(l); });
    struct Case {
        const char* name;
        std::uint32_t colour;
        std::size_t logged;  // lines after two passes
    } cases[] = {{"a black frame runs and holds nothing", 0x000000, 0},
                 {"a white frame makes the network fail", 0xffffff, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        test::FakeWindows windows;
        windows.add(42, Image(1280, 800, c.colour), "1");
        EngineAutomation ai(&windows);
        ai.SetPath(dir.str());
        ASSERT_EQ(ai.LoadAi(kModule), 1);
        ASSERT_EQ(ai.AiYoloSetVersion("V5-7.0"), 1);
        ASSERT_EQ(ai.AiYoloSetModel(0, "AI测试\\fails.dmx", "1"), 1);
        ASSERT_EQ(ai.BindWindow(ai.FindWindow("", "1"), "gdi", "windows", "windows", 0), 1);
        ASSERT_EQ(ai.AiYoloUseModel(0), 1);
        EXPECT_EQ(ai.AiYoloDetectObjects(0, 0, 1280, 800, 0.6, 0.45), "");
        EXPECT_EQ(ai.AiYoloDetectObjects(0, 0, 1280, 800, 0.6, 0.45), "");
        ASSERT_EQ(lines.size(), c.logged) << (lines.empty() ? "" : lines.front());
        if (c.logged) {
            EXPECT_EQ(lines[0].rfind("AiYoloDetectObjects: the network failed: ", 0), 0u) << lines[0];
            EXPECT_NE(lines[0].find("max_unpooling_layer"), std::string::npos) << lines[0];
        }
    }
    SetLogSink(std::move(previous));
}

// ---------------------------------------------------------------- orlo-tool detect
using ToolRun = test::ProgramRun;

ToolRun Tool(const std::vector<std::string>& args) { return test::RunProgram(ORLO_TOOL_EXE, args); }

TEST_F(DetectionTest, ToolReportsWhatTheEngineFinds) {
    test::TempDir dir;
    const std::string model = std::string(ORLO_DATA_DIR) + "/AI测试/yolov5s_best.dmx";
    for (const SeaCase& c : SeaCases()) {
        SCOPED_TRACE(c.name);
        const Image screen = RenderScene(standin::kSeaScene, c.monsters);
        const std::string shot = dir.str() + "/screen.bmp";
        std::string error;
        ASSERT_TRUE(SaveBmp(shot, screen, error));
        const ToolRun r = Tool({"detect", shot, "--model", model});
        EXPECT_EQ(r.exit, 0);
        EXPECT_EQ(r.out, Detect(screen) + "\n");
    }
    // A region, as the engine searches one of the window.
    const Image screen = RenderScene(standin::kSeaScene, standin::DefaultSeaMonsters());
    std::string error;
    ASSERT_TRUE(SaveBmp(dir.str() + "/screen.bmp", screen, error));
    const ToolRun r =
        Tool({"detect", dir.str() + "/screen.bmp", "--model", model, "--region", "100,80,739,479"});
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out, Detect(screen, 100, 80, 739, 479) + "\n");
    EXPECT_NE(r.out, Detect(screen) + "\n");  // the region holds only some of them
}

TEST_F(DetectionTest, ToolDrawsTheBoxes) {
    test::TempDir dir;
    const std::vector<SeaMonster> monsters = {{600, 380, 0}};
    const Image screen = RenderScene(standin::kSeaScene, monsters);
    std::string error;
    ASSERT_TRUE(SaveBmp(dir.str() + "/screen.bmp", screen, error));
    const ToolRun r = Tool({"detect", dir.str() + "/screen.bmp", "--model",
                        std::string(ORLO_DATA_DIR) + "/AI测试/yolov5s_best.dmx", "--conf", "0.6", "--iou", "0.45",
                        "--out", dir.str() + "/boxes.png"});
    ASSERT_EQ(r.exit, 0);
    const auto boxes = ParseResult(r.out.substr(0, r.out.size() - 1));
    ASSERT_EQ(boxes.size(), 1u);
    Image drawn;
    ASSERT_TRUE(LoadImageFile(dir.str() + "/boxes.png", drawn, error)) << error;
    ASSERT_EQ(drawn.width, screen.width);
    ASSERT_EQ(drawn.height, screen.height);
    // The box's outline is drawn; the picture is unchanged away from it.
    const int left = static_cast<int>(std::lround(boxes[0].x1));
    const int top = static_cast<int>(std::lround(boxes[0].y1));
    EXPECT_EQ(drawn.at(left, top), Rgb(255, 40, 40));
    EXPECT_EQ(drawn.at(left + 10, top), Rgb(255, 40, 40));
    EXPECT_EQ(drawn.at(100, 100), screen.at(100, 100));
    EXPECT_EQ(drawn.at(left + 20, top + 20), screen.at(left + 20, top + 20));
}

TEST_F(DetectionTest, ToolRefusesBadInput) {
    test::TempDir dir;
    std::string error;
    ASSERT_TRUE(SaveBmp(dir.str() + "/screen.bmp", Image(64, 64, 0x808080), error));
    std::ofstream(dir.str() + "/broken.onnx") << "no model";
    test::WriteBytes(dir.path() / "identity.onnx", test::onnx::IdentityNet({1, 3, 640, 640}));
    test::WriteBytes(dir.path() / "flatten.onnx", test::onnx::FlattenNet({1, 3, 640, 640}));
    test::WriteBytes(dir.path() / "huge.onnx", test::onnx::IdentityNet({1, 3, 16384, 16384}));
    const std::string model = std::string(ORLO_DATA_DIR) + "/AI测试/yolov5s_best.dmx";
    const std::string shot = dir.str() + "/screen.bmp";
    const std::vector<std::vector<std::string>> bad = {
        {"detect", shot},                                           // no model
        {"detect", "--model", model},                               // no screen
        {"detect", dir.str() + "/missing.bmp", "--model", model},   // unreadable screen
        {"detect", shot, "--model", dir.str() + "/broken.onnx"},    // not a model
        {"detect", shot, "--model", dir.str() + "/identity.onnx"},  // a network, but no detector
        {"detect", shot, "--model", dir.str() + "/flatten.onnx"},
        {"detect", shot, "--model", dir.str() + "/huge.onnx"},  // refused before it is allocated
        {"detect", shot, "--model", model, "--conf", "1.5"},    // threshold out of range
        {"detect", shot, "--model", model, "--iou", "x"},
        {"detect", shot, "--model", model, "--region", "0,0,10"},  // three corners
        {"detect", shot, "--model", model, "--region", "0,0,10,10,5"},
        {"detect", shot, "--model", model, "--region", "0,a,10,10"},
    };
    for (const auto& args : bad) EXPECT_EQ(Tool(args).exit, 2) << args.back();
    // A network that loads but fails as it runs: exit 1 and why, not an empty result.
    test::WriteBytes(dir.path() / "fails.onnx", test::onnx::FailsOnBrightPicturesNet());
    ASSERT_TRUE(SaveBmp(dir.str() + "/white.bmp", Image(64, 64, 0xffffff), error));
    const ToolRun failed = test::RunProgram(
        ORLO_TOOL_EXE, {"detect", dir.str() + "/white.bmp", "--model", dir.str() + "/fails.onnx"}, true);
    EXPECT_EQ(failed.exit, 1);
    EXPECT_NE(failed.out.find("orlo-tool detect: the detection pass failed: the network failed: "),
              std::string::npos)
        << failed.out;
    const ToolRun ran = Tool({"detect", shot, "--model", dir.str() + "/fails.onnx"});  // grey 128 runs
    EXPECT_EQ(ran.exit, 0);
    EXPECT_EQ(ran.out, "\n");
    const ToolRun plain = Tool({"detect", shot, "--model", model});
    EXPECT_EQ(plain.exit, 0);
    EXPECT_EQ(plain.out, "\n");  // a grey square holds nothing
}

}  // namespace
}  // namespace orlo
