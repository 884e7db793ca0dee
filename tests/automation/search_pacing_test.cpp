// Repeated searches paced by the window's changes: the engine on a surface that tracks them,
// with a pace clock the test drives (no real sleeps).

#include "orlo/engine/engine_automation.h"

#include "orlo/base/call_context.h"
#include "orlo/vision/image_codec.h"
#include "vision/vision_fixtures.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace orlo {
namespace {

using namespace std::chrono_literals;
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

    void change(const Image& next) {
        {
            std::lock_guard lock(mutex);
            image = next;
            ++generation;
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
