// Searches capture only the region they search, and reuse a capture of the unchanged window
// that covers their region; the answers are those of a search over a whole-window capture.

#include "orlo/engine/engine_automation.h"

#include "automation/fake_windows.h"
#include "orlo/vision/image_codec.h"
#include "vision/vision_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace orlo {

void PrintTo(const PixelRect& r, std::ostream* os) {
    *os << "(" << r.x << "," << r.y << " " << r.width << "x" << r.height << ")";
}

namespace {

using namespace std::chrono_literals;
using test::NoiseImage;
using test::Paste;

// A window whose changes are numbered and whose surface reads only the rectangle asked for,
// recording each one.
struct RegionWindow {
    Image image;
    std::uint64_t generation = 1;
    std::vector<PixelRect> reads;  // the rectangles read, clipped to the window
    int wholeCaptures = 0;
};

class RegionSurface final : public Surface {
public:
    explicit RegionSurface(std::shared_ptr<RegionWindow> w) : w_(std::move(w)) {}

    bool capture(Image& frame) override {
        ++w_->wholeCaptures;
        frame = w_->image;
        return true;
    }
    bool captureRegion(Image& frame, PixelRect region, RegionCapture& out) override {
        const Image& im = w_->image;
        const long long x2 = std::min<long long>(static_cast<long long>(region.x) + region.width, im.width);
        const long long y2 = std::min<long long>(static_cast<long long>(region.y) + region.height, im.height);
        PixelRect r;
        if (region.x >= 0 && region.y >= 0 && region.x < x2 && region.y < y2)
            r = {region.x, region.y, static_cast<int>(x2 - region.x), static_cast<int>(y2 - region.y)};
        out = {im.width, im.height, r};
        w_->reads.push_back(r);
        frame = Image(r.width, r.height);
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) frame.at(x, y) = im.at(r.x + x, r.y + y);
        captured_ = w_->generation;
        return true;
    }
    std::uint64_t generation() override { return w_->generation; }
    std::uint64_t capturedGeneration() const override { return captured_; }
    bool moveTo(int, int) override { return true; }
    bool click(MouseButton) override { return true; }
    bool doubleClick() override { return true; }
    bool wheelDown() override { return true; }
    bool keyDown(int) override { return true; }
    bool keyUp(int) override { return true; }
    bool typeText(std::string_view) override { return true; }

private:
    std::shared_ptr<RegionWindow> w_;
    std::uint64_t captured_ = 0;
};

class RegionWindows final : public WindowSystem {
public:
    std::shared_ptr<RegionWindow> window = std::make_shared<RegionWindow>();
    std::unique_ptr<Surface> bindWindow(WindowHandle h) override {
        return h == 7 ? std::make_unique<RegionSurface>(window) : nullptr;
    }
    std::unique_ptr<Surface> desktop() override { return nullptr; }
    WindowHandle findWindow(std::string_view, std::string_view) override { return 0; }
};

class RegionCaptureTest : public ::testing::Test {
protected:
    RegionCaptureTest() {
        std::string error;
        EXPECT_TRUE(SaveBmp(dir.str() + "/确定.bmp", confirm, error));
        EXPECT_TRUE(SaveBmp(dir.str() + "/关闭.bmp", close, error));
        std::ofstream(dir.str() + "/zk.txt") << "口\t3x2\t###/#.#\n";
        Paste(screen, confirm, 150, 90);
        Paste(screen, close, 392, 292);  // touching the bottom-right corner of the window
        Paste(screen, confirm, 20, 250);
        for (auto [x, y] : {std::pair{300, 100}, {301, 100}, {302, 100}, {300, 101}, {302, 101}})
            screen.at(x, y) = 0x00FFFFFF;
        regions.window->image = screen;
        whole.add(7, screen);
        // No pacing waits: these tests are about what is read, not when.
        for (EngineAutomation* e : {&engine, &reference}) {
            e->setPacing({0ms, 0ms});
            e->SetPath(dir.str());
            EXPECT_EQ(e->SetDict(0, "zk.txt"), 1);
            EXPECT_EQ(e->BindWindowEx(7, "gdi2", "m", "windows", "p", 0), 1);
        }
    }

    test::TempDir dir;
    Image confirm = NoiseImage(8, 6, 10);
    Image close = NoiseImage(8, 8, 12);
    Image screen = NoiseImage(400, 300, 1);
    RegionWindows regions;
    test::FakeWindows whole;  // captures whole windows: the reference answers
    EngineAutomation engine{&regions};
    EngineAutomation reference{&whole};
};

TEST_F(RegionCaptureTest, ASearchCapturesItsRegionAndReusesACurrentCaptureThatCoversIt) {
    auto& reads = regions.window->reads;
    // A small region: only its rectangle is read.
    EXPECT_EQ(engine.FindPicE(100, 50, 349, 149, "确定.bmp", "000000", 0.9, 0), "0|150|90");
    EXPECT_EQ(reads, (std::vector<PixelRect>{{100, 50, 250, 100}}));

    // Another search inside it, of the unchanged window, reads nothing.
    EXPECT_EQ(engine.FindPicE(140, 80, 200, 120, "关闭.bmp|确定.bmp", "000000", 0.9, 0), "1|150|90");
    EXPECT_EQ(engine.FindStrE(290, 90, 349, 149, "口", "ffffff-000000", 1.0), "0|300|100");
    EXPECT_EQ(reads.size(), 1u);

    // A region reaching outside the rectangle read: its own rectangle is read.
    EXPECT_EQ(engine.FindPicE(0, 200, 99, 299, "确定.bmp", "000000", 0.9, 0), "0|20|250");
    EXPECT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads.back(), (PixelRect{0, 200, 100, 100}));
    // The first rectangle is no longer held: searching it again reads it again.
    EXPECT_EQ(engine.FindPicE(100, 50, 349, 149, "关闭.bmp", "000000", 0.9, 0), "-1|-1|-1");
    EXPECT_EQ(reads.size(), 3u);

    // Past the window's edge: the part inside is read, and counts as covering the region.
    EXPECT_EQ(engine.FindPicE(300, 200, 500, 400, "关闭.bmp", "000000", 1.0, 0), "0|392|292");
    EXPECT_EQ(reads.back(), (PixelRect{300, 200, 100, 100}));
    EXPECT_EQ(engine.FindPicE(350, 250, 9999, 9999, "确定.bmp|关闭.bmp", "000000", 1.0, 0), "1|392|292");
    EXPECT_EQ(reads.size(), 4u);

    // Once the window changes, the same region is read again.
    regions.window->generation++;
    EXPECT_EQ(engine.FindPicE(350, 250, 9999, 9999, "确定.bmp|关闭.bmp", "000000", 1.0, 0), "1|392|292");
    EXPECT_EQ(reads.size(), 5u);
    EXPECT_EQ(reads.back(), (PixelRect{350, 250, 50, 50}));

    // A region wholly outside the window finds nothing; there is nothing of it to read.
    EXPECT_EQ(engine.FindPicE(500, 500, 600, 600, "确定.bmp", "000000", 0.5, 0), "-1|-1|-1");
    EXPECT_EQ(reads.size(), 5u);
    regions.window->generation++;
    EXPECT_EQ(engine.FindPicE(500, 500, 600, 600, "确定.bmp", "000000", 0.5, 0), "-1|-1|-1");
    EXPECT_EQ(reads.back(), PixelRect{});
    EXPECT_EQ(regions.window->wholeCaptures, 0);
}

// The same searches over region captures and over whole-window captures give the same answers,
// at the regions' edges too (a picture that only partly lies inside is not found).
TEST_F(RegionCaptureTest, AnswersEqualThoseOfWholeWindowCaptures) {
    struct Search {
        bool text;
        int x1, y1, x2, y2;
        const char* what;
        const char* options;
        double sim;
        int dir;
    };
    const Search searches[] = {
        {false, 150, 90, 157, 95, "确定.bmp", "000000", 1.0, 0},   // exactly the picture
        {false, 151, 90, 157, 95, "确定.bmp", "000000", 1.0, 0},   // one column short
        {false, 150, 90, 157, 94, "确定.bmp", "000000", 1.0, 0},   // one row short
        {false, -50, -50, 157, 95, "确定.bmp", "000000", 1.0, 3},  // starting before the window
        {false, 0, 0, 399, 299, "确定.bmp", "101010", 0.8, 2},     // the whole window, from the end
        {false, 10, 10, 300, 280, "关闭.bmp|确定.bmp", "000000", 0.9, 1},
        {false, 385, 285, 399, 299, "关闭.bmp", "000000", 1.0, 0},  // at the window's corner
        {false, 385, 285, 398, 299, "关闭.bmp", "000000", 1.0, 0},
        {false, 200, 100, 100, 50, "确定.bmp", "000000", 0.5, 0},  // ends before it begins
        {true, 299, 99, 303, 101, "口", "ffffff-000000", 1.0, 0},
        {true, 301, 99, 303, 101, "口", "ffffff-000000", 1.0, 0},
        {true, 0, 0, 399, 299, "口", "ffffff-000000", 1.0, 0},
    };
    for (const Search& s : searches) {
        SCOPED_TRACE(std::string(s.what) + " in (" + std::to_string(s.x1) + "," + std::to_string(s.y1) +
                     ")-(" + std::to_string(s.x2) + "," + std::to_string(s.y2) + ")");
        auto find = [&](EngineAutomation& e) {
            return s.text ? e.FindStrE(s.x1, s.y1, s.x2, s.y2, s.what, s.options, s.sim)
                          : e.FindPicE(s.x1, s.y1, s.x2, s.y2, s.what, s.options, s.sim, s.dir);
        };
        const std::string expected = find(reference);
        EXPECT_EQ(find(engine), expected);
        regions.window->generation++;  // and once more on a fresh capture of just this region
        EXPECT_EQ(find(engine), expected);
    }
    EXPECT_EQ(regions.window->wholeCaptures, 0);
}

// While the inspector looks, searches read whole windows so that it can show them.
TEST_F(RegionCaptureTest, TheInspectorGetsWholeWindows) {
    engine.searchJournal()->setWatched(true);
    EXPECT_EQ(engine.FindPicE(100, 50, 349, 149, "确定.bmp", "000000", 0.9, 0), "0|150|90");
    EXPECT_EQ(regions.window->reads.back(), (PixelRect{0, 0, 400, 300}));
    Image shown;
    ASSERT_TRUE(engine.searchJournal()->lastFrame(shown));
    EXPECT_EQ(shown.width, 400);
    EXPECT_EQ(shown.height, 300);
    EXPECT_EQ(shown.pixels, screen.pixels);
}

}  // namespace
}  // namespace orlo
