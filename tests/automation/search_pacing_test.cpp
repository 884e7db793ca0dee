// Repeated searches paced by the window's changes: the engine on a surface that tracks them,
// with a pace clock the test drives (no real sleeps).

#include "orlo/engine/engine_automation.h"

#include "orlo/base/call_context.h"
#include "orlo/vision/image_codec.h"
#include "orlo/vision/picture_search.h"
#include "vision/vision_fixtures.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace orlo {
namespace {

using namespace std::chrono_literals;
using test::Crop;
using test::NoiseImage;
using test::Paste;
using TimePoint = PaceClock::TimePoint;

// Pace time that moves only when the engine sleeps on it or a test moves it.
class TestPaceClock final : public PaceClock {
public:
    TimePoint now() override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    void sleepUntil(TimePoint until, std::stop_token) override {
        std::lock_guard lock(mutex_);
        sleeps.push_back(until - now_);
        now_ = std::max(now_, until);
    }
    void advance(std::chrono::milliseconds by) {
        std::lock_guard lock(mutex_);
        now_ += by;
    }
    void advanceTo(TimePoint t) {
        std::lock_guard lock(mutex_);
        now_ = std::max(now_, t);
    }
    std::vector<std::chrono::steady_clock::duration> sleeps;

private:
    std::mutex mutex_;
    TimePoint now_{std::chrono::hours(1)};
};

// A window whose changes are numbered. A wait for a change with none to come "times out"
// at once (the clock jumps to the deadline) unless the test holds waits: then it blocks until
// the window changes or the caller is stopped.
struct TrackedWindow {
    std::mutex mutex;
    std::condition_variable_any cv;
    Image image;
    std::uint64_t generation = 1;
    bool animated = false;  // changes again with every capture
    bool holdWaits = false;
    int captures = 0;
    int waiting = 0;
    std::vector<TimePoint> waitDeadlines;
    std::vector<std::string> inputs;
    TestPaceClock* clock = nullptr;
    // Changed areas: when reported, the surface reads only the regions asked for and says where
    // the window was drawn since a look, as the X11 surface does from the Damage extension.
    bool reportsAreas = false;
    bool areasKnown = true;  // false: the areas are unknown (too long ago, resized)
    std::uint64_t looks = 0;
    std::vector<std::pair<std::uint64_t, PixelRect>> drawn;  // drawn after look `first`
    std::vector<PixelRect> read;                             // each capture's region

    void change(const Image& next) { change(next, {0, 0, next.width, next.height}); }
    // `next` differs from the image only inside `where`.
    void change(const Image& next, PixelRect where) {
        {
            std::lock_guard lock(mutex);
            image = next;
            ++generation;
            drawn.emplace_back(looks, where);
        }
        cv.notify_all();
    }
    void waitForWaiter() {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return waiting > 0; });
    }
};

class TrackedSurface final : public Surface {
public:
    explicit TrackedSurface(std::shared_ptr<TrackedWindow> w) : w_(std::move(w)) {}

    bool capture(Image& frame) override {
        std::lock_guard lock(w_->mutex);
        ++w_->captures;
        frame = w_->image;
        captured_ = w_->generation;
        if (w_->animated) ++w_->generation;
        return true;
    }
    bool captureRegion(Image& frame, PixelRect region, RegionCapture& out) override {
        if (!w_->reportsAreas) return Surface::captureRegion(frame, region, out);
        std::lock_guard lock(w_->mutex);
        ++w_->captures;
        const Image& image = w_->image;
        const int x0 = std::clamp(region.x, 0, image.width), y0 = std::clamp(region.y, 0, image.height);
        const int x1 = std::clamp(region.x + region.width, x0, image.width),
                  y1 = std::clamp(region.y + region.height, y0, image.height);
        out = {image.width, image.height, {x0, y0, x1 - x0, y1 - y0}};
        frame = Image(x1 - x0, y1 - y0);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) frame.at(x - x0, y - y0) = image.at(x, y);
        w_->read.push_back(out.rect);
        captured_ = w_->generation;
        stamp_ = ++w_->looks;
        return true;
    }
    std::uint64_t captureStamp() const override { return w_->reportsAreas ? stamp_ : 0; }
    bool changedSince(std::uint64_t stamp, std::vector<PixelRect>& areas, ChangeLook& out) override {
        std::lock_guard lock(w_->mutex);
        areas.clear();
        if (!w_->reportsAreas) return false;
        out = {++w_->looks, w_->generation};
        for (const auto& [after, rect] : w_->drawn)
            if (after >= stamp) areas.push_back(rect);
        return w_->areasKnown;
    }
    std::uint64_t generation() override {
        std::lock_guard lock(w_->mutex);
        return w_->generation;
    }
    std::uint64_t capturedGeneration() const override { return captured_; }
    std::uint64_t waitForChange(std::uint64_t seen, TimePoint deadline, std::stop_token stop) override {
        std::unique_lock lock(w_->mutex);
        w_->waitDeadlines.push_back(deadline);
        if (w_->holdWaits) {
            ++w_->waiting;
            w_->cv.notify_all();
            w_->cv.wait(lock, stop, [&] { return w_->generation != seen; });
            --w_->waiting;
        } else if (w_->generation == seen) {
            w_->clock->advanceTo(deadline);
        }
        return w_->generation;
    }
    bool moveTo(int x, int y) override { return log("move " + std::to_string(x) + "," + std::to_string(y)); }
    bool click(MouseButton) override { return log("click"); }
    bool doubleClick() override { return log("double click"); }
    bool wheelDown() override { return log("wheel down"); }
    bool keyDown(int vk) override { return log("key down " + std::to_string(vk)); }
    bool keyUp(int vk) override { return log("key up " + std::to_string(vk)); }
    bool typeText(std::string_view t) override { return log("type " + std::string(t)); }

private:
    bool log(std::string event) {
        std::lock_guard lock(w_->mutex);
        w_->inputs.push_back(std::move(event));
        return true;
    }
    std::shared_ptr<TrackedWindow> w_;
    std::uint64_t captured_ = 0;
    std::uint64_t stamp_ = 0;
};

class TrackedWindows final : public WindowSystem {
public:
    std::map<WindowHandle, std::shared_ptr<TrackedWindow>> windows;
    std::unique_ptr<Surface> bindWindow(WindowHandle h) override {
        auto it = windows.find(h);
        return it == windows.end() ? nullptr : std::make_unique<TrackedSurface>(it->second);
    }
    std::unique_ptr<Surface> desktop() override { return nullptr; }
    WindowHandle findWindow(std::string_view, std::string_view) override { return 0; }
};

class PacingTest : public ::testing::Test {
protected:
    PacingTest() {
        std::string error;
        EXPECT_TRUE(SaveBmp(dir.str() + "/确定.bmp", confirm, error));
        EXPECT_TRUE(SaveBmp(dir.str() + "/关闭.bmp", close, error));
        window->image = withConfirm;
        window->clock = &clock;
        windows.windows[7] = window;
        engine.setPacing(pacing, &clock);
        engine.SetPath(dir.str());
        EXPECT_EQ(engine.BindWindowEx(7, "gdi2", "m", "windows", "p", 0), 1);
    }

    std::string findConfirm() { return engine.FindPicE(0, 0, 199, 119, "确定.bmp", "000000", 0.9, 0); }

    test::TempDir dir;
    Image confirm = NoiseImage(8, 6, 10);
    Image close = NoiseImage(6, 6, 12);
    Image plain = NoiseImage(200, 120, 1);
    Image withConfirm = [&] {
        Image i = plain;
        Paste(i, confirm, 150, 90);
        return i;
    }();
    SearchPacing pacing{50ms, 40ms};
    TestPaceClock clock;
    std::shared_ptr<TrackedWindow> window = std::make_shared<TrackedWindow>();
    TrackedWindows windows;
    EngineAutomation engine{&windows};
};

TEST_F(PacingTest, ARepeatedSearchOnAnUnchangedWindowWaitsForAChangeThenGivesTheSameAnswer) {
    const TimePoint start = clock.now();
    EXPECT_EQ(findConfirm(), "0|150|90");
    EXPECT_EQ(window->captures, 1);
    EXPECT_TRUE(window->waitDeadlines.empty()) << "a first search does not wait";

    // Searched again at once: it waits for a change until a pace after the last answer, then,
    // the window being unchanged, answers as before without capturing.
    EXPECT_EQ(findConfirm(), "0|150|90");
    EXPECT_EQ(findConfirm(), "0|150|90");
    EXPECT_EQ(window->waitDeadlines, (std::vector<TimePoint>{start + 50ms, start + 100ms}));
    EXPECT_EQ(window->captures, 1);

    // Another search of the unchanged window searches the pixels already read.
    EXPECT_EQ(engine.FindPicE(0, 0, 100, 119, "确定.bmp", "000000", 0.9, 0), "-1|-1|-1");
    EXPECT_EQ(engine.FindPicE(0, 0, 199, 119, "关闭.bmp|确定.bmp", "000000", 0.9, 0), "1|150|90");
    EXPECT_EQ(window->waitDeadlines.size(), 2u);
    EXPECT_EQ(window->captures, 1);

    // Searched again after a longer pause (no polling loop): the same answer at once.
    clock.advance(1s);
    EXPECT_EQ(findConfirm(), "0|150|90");
    EXPECT_EQ(window->waitDeadlines.size(), 2u);
    EXPECT_EQ(window->captures, 1);

    // A changed window is captured and searched again, whether or not a loop polls it.
    window->change(plain);
    EXPECT_EQ(findConfirm(), "-1|-1|-1");
    EXPECT_EQ(window->captures, 2);
    EXPECT_EQ(window->waitDeadlines.size(), 2u);

    // A new binding starts afresh: its first search does not wait and captures.
    EXPECT_EQ(engine.BindWindowEx(7, "gdi2", "m", "windows", "p", 0), 1);
    EXPECT_EQ(findConfirm(), "-1|-1|-1");
    EXPECT_EQ(window->captures, 3);
    EXPECT_EQ(window->waitDeadlines.size(), 2u);

    // The inspector's journal records every answer, given again or not.
    EXPECT_EQ(engine.searchJournal()->recordCount(), 8u);
}

// A row stuck on an unchanged window searches on, each search answered again without a
// capture. An inspector opened then still gets the window's frame at the next search, and
// again when it asks anew; between those, the unchanged window costs no capture.
TEST_F(PacingTest, AnInspectorOpenedOnAnUnchangedWindowGetsItsFrame) {
    EXPECT_EQ(findConfirm(), "0|150|90");
    clock.advance(1s);
    EXPECT_EQ(findConfirm(), "0|150|90");
    ASSERT_EQ(window->captures, 1);
    SearchJournal& journal = *engine.searchJournal();
    Image shown;
    ASSERT_FALSE(journal.lastFrame(shown)) << "nobody watched yet";

    journal.setWatched(true);
    clock.advance(1s);
    EXPECT_EQ(findConfirm(), "0|150|90");
    std::uint64_t serial = 0;
    ASSERT_TRUE(journal.lastFrame(shown, &serial)) << "the inspector waits for a frame that never comes";
    EXPECT_EQ(shown.width, 200);
    EXPECT_EQ(shown.height, 120);
    EXPECT_EQ(serial, 1u);

    const int captures = window->captures;
    clock.advance(1s);
    EXPECT_EQ(findConfirm(), "0|150|90");
    EXPECT_EQ(window->captures, captures) << "a frame in hand: the unchanged window is answered again";
    ASSERT_TRUE(journal.lastFrame(shown, &serial));
    EXPECT_EQ(serial, 1u);

    journal.requestFrame();
    clock.advance(1s);
    EXPECT_EQ(findConfirm(), "0|150|90");
    ASSERT_TRUE(journal.lastFrame(shown, &serial));
    EXPECT_EQ(serial, 2u);
}

TEST_F(PacingTest, AWaitingSearchAnswersAtOnceWhenTheWindowChanges) {
    window->image = plain;
    window->holdWaits = true;  // a wait ends only on a change: a missed change would hang
    ASSERT_EQ(findConfirm(), "-1|-1|-1");
    const TimePoint before = clock.now();
    auto polled = std::async(std::launch::async, [&] { return findConfirm(); });
    window->waitForWaiter();
    window->change(withConfirm);  // the picture appears while the loop waits
    ASSERT_EQ(polled.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(polled.get(), "0|150|90");
    EXPECT_EQ(window->captures, 2);
    EXPECT_EQ(clock.now(), before) << "answered on the change, not at the end of the wait";
}

// A text search polls the same way.
TEST_F(PacingTest, TextSearchesArePacedAlike) {
    std::ofstream(dir.str() + "/zk.txt") << "口\t3x2\t###/#.#\n";
    ASSERT_EQ(engine.SetDict(0, "zk.txt"), 1);
    Image screen(80, 60, 0);
    for (auto [x, y] : {std::pair{40, 30}, {41, 30}, {42, 30}, {40, 31}, {42, 31}}) screen.at(x, y) = 0x00FFFFFF;
    window->change(screen);
    EXPECT_EQ(engine.FindStrE(0, 0, 79, 59, "口", "ffffff-000000", 1.0), "0|40|30");
    EXPECT_EQ(engine.FindStrE(0, 0, 79, 59, "口", "ffffff-000000", 1.0), "0|40|30");
    EXPECT_EQ(window->captures, 1);
    EXPECT_EQ(window->waitDeadlines.size(), 1u);
    // Another colour is another search.
    EXPECT_EQ(engine.FindStrE(0, 0, 79, 59, "口", "000000-000000", 1.0), "-1|-1|-1");
    EXPECT_EQ(window->waitDeadlines.size(), 1u);
    // Another dictionary draws "口" otherwise: the unchanged window is searched again.
    std::ofstream(dir.str() + "/zk2.txt") << "口\t2x2\t##/##\n";
    ASSERT_EQ(engine.SetDict(0, "zk2.txt"), 1);
    EXPECT_EQ(engine.FindStrE(0, 0, 79, 59, "口", "ffffff-000000", 1.0), "-1|-1|-1");
    EXPECT_EQ(window->captures, 1);
}

// The wait gives the instance back, so the row's other thread is not held up behind a polling
// search, and ends as soon as the caller is stopped, with no search made.
TEST_F(PacingTest, TheWaitGivesTheTurnBackAndEndsOnAStop) {
    ASSERT_EQ(findConfirm(), "0|150|90");
    window->holdWaits = true;
    std::stop_source stop;
    auto polled = std::async(std::launch::async, [&] {
        const CallContext context{stop.get_token()};
        CallContextScope scope(context);
        return findConfirm();
    });
    window->waitForWaiter();
    auto moved = std::async(std::launch::async, [&] { return engine.MoveTo(3, 4); });
    const bool through = moved.wait_for(10s) == std::future_status::ready;
    if (!through) stop.request_stop();  // let both go rather than hang
    ASSERT_TRUE(through) << "the other thread's call waits behind the polling search";
    EXPECT_EQ(moved.get(), 1);
    EXPECT_EQ(window->inputs, std::vector<std::string>{"move 3,4"});
    EXPECT_EQ(polled.wait_for(0ms), std::future_status::timeout);
    stop.request_stop();
    const bool ended = polled.wait_for(10s) == std::future_status::ready;
    if (!ended) window->change(plain);
    ASSERT_TRUE(ended) << "a stopped caller sits in the wait";
    EXPECT_EQ(polled.get(), "-1|-1|-1");
    EXPECT_EQ(window->captures, 1);
}

// A window that changes all the time: a loop searching it again at once captures it at most
// once per interval after the first two, each answer from a fresh capture. (A single change
// is captured at once: see AWaitingSearchAnswersAtOnceWhenTheWindowChanges.)
TEST_F(PacingTest, AWindowThatKeepsChangingIsCapturedAtMostOncePerInterval) {
    window->animated = true;
    const TimePoint start = clock.now();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(findConfirm(), "0|150|90");
    EXPECT_EQ(window->captures, 5);
    EXPECT_EQ(clock.sleeps, std::vector<std::chrono::steady_clock::duration>(3, 40ms));
    EXPECT_EQ(clock.now(), start + 3 * 40ms);
    EXPECT_TRUE(window->waitDeadlines.empty());
    // Searches that are not repeats are not held back.
    EXPECT_EQ(engine.FindPicE(0, 0, 199, 119, "关闭.bmp", "000000", 0.9, 0), "-1|-1|-1");
    EXPECT_EQ(window->captures, 6);
    EXPECT_EQ(clock.sleeps.size(), 3u);
}

// Instances share frame buffers: one that has not searched for a while may find its last
// capture taken by others and captures again, with the same answers.
TEST_F(PacingTest, AFrameTakenByOtherInstancesIsCapturedAgain) {
    std::vector<std::unique_ptr<EngineAutomation>> others;
    for (std::size_t i = 0; i < kKeptFrameBuffers; ++i) {
        windows.windows[100 + i] = std::make_shared<TrackedWindow>();
        windows.windows[100 + i]->image = plain;
        others.push_back(std::make_unique<EngineAutomation>(&windows));
        others.back()->SetPath(dir.str());
        ASSERT_EQ(others.back()->BindWindowEx(100 + i, "gdi2", "m", "windows", "p", 0), 1);
    }
    EXPECT_EQ(findConfirm(), "0|150|90");
    // Fewer other searches than kept buffers: the capture is still there for another search.
    for (std::size_t i = 0; i + 1 < kKeptFrameBuffers; ++i)
        EXPECT_EQ(others[i]->FindPicE(0, 0, 199, 119, "确定.bmp", "000000", 0.9, 0), "-1|-1|-1");
    EXPECT_EQ(engine.FindPicE(100, 0, 199, 119, "确定.bmp", "000000", 0.9, 0), "0|150|90");
    EXPECT_EQ(window->captures, 1);
    // Then every other instance searches: the least recently used buffer, this instance's,
    // goes to the last of them.
    for (auto& other : others) EXPECT_EQ(other->FindPicE(0, 0, 199, 119, "确定.bmp", "000000", 0.9, 1), "-1|-1|-1");
    EXPECT_EQ(engine.FindPicE(0, 90, 199, 119, "确定.bmp", "000000", 0.9, 0), "0|150|90");
    EXPECT_EQ(window->captures, 2);
}

}  // namespace
}  // namespace orlo

namespace orlo {
namespace {

// After a miss, a repeated search reads only where the window was drawn since, grown by the
// largest template of the list; a change the list's templates cannot touch inside the region
// reads nothing.
TEST_F(PacingTest, AfterAMissARepeatedSearchReadsOnlyWhereTheWindowChanged) {
    window->reportsAreas = true;
    window->image = plain;
    ASSERT_EQ(findConfirm(), "-1|-1|-1");
    ASSERT_EQ(window->read, (std::vector<PixelRect>{{0, 0, 200, 120}}));
    const struct {
        const char* what;
        PixelRect drawn;
        bool withConfirm;  // the confirmation (8 × 6) shows at (150, 90)
        std::string answer;
        std::optional<PixelRect> read;
    } steps[] = {
        {"a change in the middle", {40, 30, 10, 10}, false, "-1|-1|-1", PixelRect{33, 25, 24, 20}},
        {"a change in a corner, clipped to the window",
         {0, 0, 3, 2},
         false,
         "-1|-1|-1",
         PixelRect{0, 0, 10, 7}},
        {"the confirmation shows", {150, 90, 8, 6}, true, "0|150|90", PixelRect{143, 85, 22, 16}},
    };
    for (const auto& step : steps) {
        Image next = step.withConfirm ? withConfirm : plain;
        for (int y = step.drawn.y; y < step.drawn.y + step.drawn.height; ++y)
            for (int x = step.drawn.x; x < step.drawn.x + step.drawn.width; ++x)
                if (!step.withConfirm) next.at(x, y) ^= 0x00102030u;
        const std::size_t reads = window->read.size();
        window->change(next, step.drawn);
        EXPECT_EQ(findConfirm(), step.answer) << step.what;
        ASSERT_EQ(window->read.size(), reads + 1) << step.what;
        EXPECT_EQ(window->read.back(), *step.read) << step.what;
    }
    // After a hit the next search reads its whole region again.
    window->change(plain, {150, 90, 8, 6});
    EXPECT_EQ(findConfirm(), "-1|-1|-1");
    EXPECT_EQ(window->read.back(), (PixelRect{0, 0, 200, 120}));
    // A change outside the region searched (here, right of x 100) reads nothing and answers
    // the miss again; a change that areas cannot describe reads the whole region.
    const auto findLeft = [&] { return engine.FindPicE(0, 0, 100, 119, "确定.bmp", "000000", 0.9, 0); };
    EXPECT_EQ(findLeft(), "-1|-1|-1");
    const int captures = window->captures;
    window->change(withConfirm, {150, 90, 8, 6});
    EXPECT_EQ(findLeft(), "-1|-1|-1");
    EXPECT_EQ(window->captures, captures) << "nothing in the region changed";
    window->areasKnown = false;
    window->change(plain, {150, 90, 8, 6});
    EXPECT_EQ(findLeft(), "-1|-1|-1");
    EXPECT_EQ(window->captures, captures + 1);
    EXPECT_EQ(window->read.back(), (PixelRect{0, 0, 101, 120}));
}

// Changing frames, with popups of the lists' templates showing and going (whole, or cut by the
// window's edge), the background changing a little (under a popup too), one or two changes
// between searches, and now and then areas that cannot be told: every answer is the one a fresh
// search of the whole region gives, and most searches read only a little of it.
TEST_F(PacingTest, ChangedAreaSearchesAgreeWithAFreshSearchOfTheWholeRegion) {
    window->reportsAreas = true;
    window->image = plain;
    std::mt19937 rng(2626);
    const Image big = NoiseImage(14, 9, 31), small = NoiseImage(5, 4, 32);
    std::string error;
    ASSERT_TRUE(SaveBmp(dir.str() + "/大.bmp", big, error));
    ASSERT_TRUE(SaveBmp(dir.str() + "/小.bmp", small, error));
    const Picture confirmPicture(confirm), bigPicture(big), smallPicture(small);
    const struct {
        const char* list;
        std::vector<const Picture*> pictures;
        SearchRect region;
        double sim;
        int dir;
    } queries[] = {
        {"确定.bmp|大.bmp", {&confirmPicture, &bigPicture}, {0, 0, 199, 119}, 0.9, 0},
        {"小.bmp|确定.bmp", {&smallPicture, &confirmPicture}, {20, 10, 170, 100}, 1.0, 3},
        {"大.bmp", {&bigPicture}, {-5, 30, 250, 119}, 0.8, 1},
    };
    const Image* popups[] = {&confirm, &big, &small};
    Image screen = plain;
    PictureSearch fresh;
    long long readPixels = 0, wholePixels = 0;
    std::vector<PixelRect> shown;  // the popups on screen
    for (int step = 0; step < 400; ++step) {
        const int changes = 1 + static_cast<int>(rng() % 2);
        for (int c = 0; c < changes; ++c) {
            PixelRect where;
            const int kind = static_cast<int>(rng() % 4);
            if (kind == 0 && shown.size() < 2) {  // a popup shows, sometimes cut by the window's edge
                const Image& popup = *popups[rng() % 3];
                where = {static_cast<int>(rng() % 200) - 4, static_cast<int>(rng() % 120) - 3, popup.width,
                         popup.height};
                for (int y = 0; y < popup.height; ++y)
                    for (int x = 0; x < popup.width; ++x)
                        if (where.x + x >= 0 && where.x + x < 200 && where.y + y >= 0 && where.y + y < 120)
                            screen.at(where.x + x, where.y + y) = popup.at(x, y);
                shown.push_back(where);
            } else if (kind == 1 && !shown.empty()) {  // a popup goes: the background again
                where = shown.back();
                shown.pop_back();
                for (int y = std::max(where.y, 0); y < std::min(where.y + where.height, 120); ++y)
                    for (int x = std::max(where.x, 0); x < std::min(where.x + where.width, 200); ++x)
                        screen.at(x, y) = plain.at(x, y);
            } else {  // a little of the background moves (under a popup too)
                where = {static_cast<int>(rng() % 196), static_cast<int>(rng() % 116),
                         1 + static_cast<int>(rng() % 4), 1 + static_cast<int>(rng() % 4)};
                for (int y = where.y; y < where.y + where.height; ++y)
                    for (int x = where.x; x < where.x + where.width; ++x) screen.at(x, y) ^= 0x00010203u;
            }
            window->change(screen, where);
        }
        window->areasKnown = rng() % 20 != 0;
        const auto& q = queries[rng() % 3];
        const std::size_t reads = window->read.size();
        const std::string answer = engine.FindPicE(q.region.x1, q.region.y1, q.region.x2, q.region.y2, q.list,
                                                   "000000", q.sim, q.dir);
        const auto expected = fresh.find(screen, q.region, q.pictures, {}, q.sim, q.dir);
        ASSERT_EQ(answer, expected ? std::to_string(expected->index) + "|" + std::to_string(expected->x) +
                                         "|" + std::to_string(expected->y)
                                   : std::string("-1|-1|-1"))
            << "step " << step << ", list " << q.list;
        for (std::size_t i = reads; i < window->read.size(); ++i)
            readPixels += static_cast<long long>(window->read[i].width) * window->read[i].height;
        wholePixels += 200 * 120;
    }
    EXPECT_LT(readPixels * 2, wholePixels) << "the repeated searches read mostly the changed areas";
}

}  // namespace
}  // namespace orlo
