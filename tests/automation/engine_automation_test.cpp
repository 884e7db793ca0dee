#include "orlo/engine/engine_automation.h"

#include "automation/fake_windows.h"
#include "orlo/base/file_read.h"
#include "orlo/base/log.h"
#include "orlo/vision/image_codec.h"
#include "vision/vision_fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace orlo {
namespace {

using test::FakeWindows;
using test::NoiseImage;
using test::Paste;

class EngineTest : public ::testing::Test {
protected:
    EngineTest() {
        std::filesystem::create_directories(Utf8Path(dir.str() + "/新区功能/一键创号"));
        std::string error;
        EXPECT_TRUE(SaveBmp(dir.str() + "/确定.bmp", confirm, error));
        EXPECT_TRUE(SaveBmp(dir.str() + "/新区功能/一键创号/荐字.bmp", sub, error));
        std::ofstream(dir.str() + "/broken.bmp") << "BM not really";
        Image screen = NoiseImage(200, 120, 1);
        Paste(screen, confirm, 150, 90);
        Paste(screen, sub, 10, 20);
        game = windows.add(7, screen, "征途");
        desktop = windows.add(0, NoiseImage(300, 200, 2));
        previousSink = SetLogSink([this](LogLevel, std::string_view l) { logLines.emplace_back(l); });
    }
    ~EngineTest() override { SetLogSink(std::move(previousSink)); }

    test::TempDir dir;
    Image confirm = NoiseImage(8, 6, 10);
    Image sub = NoiseImage(5, 5, 11);
    FakeWindows windows;
    std::shared_ptr<test::FakeWindow> game, desktop;
    std::vector<std::string> logLines;
    LogSink previousSink;
};

TEST_F(EngineTest, VersionAndObjectDetectionStubs) {
    EngineAutomation e(&windows);
    EXPECT_EQ(e.Ver(), "7.2450");
    EXPECT_EQ(e.LoadAi("x.dll"), 0);
    EXPECT_EQ(e.AiYoloSetModel(0, "m", "p"), 0);
    EXPECT_EQ(e.AiYoloDetectObjects(0, 0, 10, 10, 0.5, 0.4), "");
}

TEST_F(EngineTest, FindPicEOnTheBoundWindow) {
    EngineAutomation e(&windows);
    EXPECT_EQ(e.SetPath(dir.str()), 1);
    ASSERT_EQ(e.BindWindowEx(7, bind_modes::kDisplay, bind_modes::kMouse, bind_modes::kKeypad,
                             bind_modes::kPublic, 0),
              1);
    EXPECT_EQ(e.boundWindow(), 7u);
    EXPECT_EQ(e.FindPicE(0, 0, 199, 119, "确定.bmp", "000000", 0.9, 0), "0|150|90");
    // Sub-folders with one or two backslashes, empty entries, a missing and a corrupt file.
    EXPECT_EQ(e.FindPicE(0, 0, 199, 119, "|无.bmp|broken.bmp|新区功能\\一键创号\\荐字.bmp", "000000", 0.9, 0),
              "3|10|20");
    EXPECT_EQ(e.FindPicE(0, 0, 199, 119, "新区功能\\\\一键创号\\\\荐字.bmp", "000000", 0.9, 0), "0|10|20");
    EXPECT_EQ(e.FindPicE(0, 0, 100, 119, "确定.bmp", "000000", 0.9, 0), "-1|-1|-1");
    EXPECT_EQ(game->captures, 4) << "one capture per search";
    // Nothing loadable in the list: no capture at all.
    EXPECT_EQ(e.FindPicE(0, 0, 199, 119, "|无.bmp", "000000", 0.9, 0), "-1|-1|-1");
    EXPECT_EQ(game->captures, 4);
    // Repeated searches log the missing and the corrupt file once each.
    for (int i = 0; i < 3; ++i) e.FindPicE(0, 0, 199, 119, "无.bmp|broken.bmp", "000000", 0.9, 0);
    int missing = 0, corrupt = 0;
    for (auto& l : logLines) {
        missing += l.find("无.bmp") != std::string::npos;
        corrupt += l.find("broken.bmp") != std::string::npos;
    }
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(corrupt, 1);
}

TEST_F(EngineTest, BadArgumentsFindNothing) {
    EngineAutomation e(&windows);
    e.SetPath(dir.str());
    e.BindWindow(7, "gdi", "windows", "windows", 0);
    EXPECT_EQ(e.FindPicE(0, 0, 199, 119, "确定.bmp", "zz0000", 0.9, 0), "-1|-1|-1");
    EXPECT_EQ(e.FindPicE(0, 0, 199, 119, "确定.bmp", "zz0000", 0.9, 0), "-1|-1|-1");
    EXPECT_EQ(logLines.size(), 1u) << "a bad DeltaColor is reported once";
    EXPECT_EQ(e.FindStrE(0, 0, 199, 119, "a", "ffffff", 0.9), "-1|-1|-1");
}

TEST_F(EngineTest, BindingAFailedWindowKeepsThePreviousOne) {
    EngineAutomation e(&windows);
    e.SetPath(dir.str());
    ASSERT_EQ(e.BindWindowEx(7, "gdi2", "m", "windows", "p", 0), 1);
    EXPECT_EQ(e.BindWindowEx(99, "gdi2", "m", "windows", "p", 0), 0);
    EXPECT_EQ(e.boundWindow(), 7u);
    EXPECT_EQ(e.FindPicE(0, 0, 199, 119, "确定.bmp", "000000", 0.9, 0), "0|150|90");
    EXPECT_EQ(e.FindWindow("", "征途"), 7u);
    EXPECT_EQ(e.FindWindow("", "none"), 0u);
}

TEST_F(EngineTest, InputGoesToTheBoundWindowOrTheDesktop) {
    EngineAutomation e(&windows);
    EXPECT_EQ(e.MoveTo(5, 6), 1);  // unbound: the desktop
    EXPECT_EQ(e.LeftClick(), 1);
    EXPECT_EQ(desktop->inputs, (std::vector<std::string>{"move 5,6", "click left"}));

    e.BindWindowEx(7, "gdi2", "m", "windows", "p", 0);
    EXPECT_EQ(e.MoveTo(1, 2), 1);
    EXPECT_EQ(e.RightClick(), 1);
    EXPECT_EQ(e.LeftDoubleClick(), 1);
    EXPECT_EQ(e.WheelDown(), 1);
    EXPECT_EQ(e.KeyPress(13), 1);
    EXPECT_EQ(e.KeyDown(65), 1);
    EXPECT_EQ(e.KeyUp(65), 1);
    EXPECT_EQ(e.SendString(7, "账号abc"), 1);
    EXPECT_EQ(game->inputs, (std::vector<std::string>{"move 1,2", "click right", "double click", "wheel down",
                                                      "key down 13", "key up 13", "key down 65", "key up 65",
                                                      "type 账号abc"}));
    EXPECT_EQ(desktop->inputs.size(), 2u);

    // SendString to another window types there and keeps the binding.
    auto other = windows.add(8, NoiseImage(10, 10, 3));
    EXPECT_EQ(e.SendString(8, "x"), 1);
    EXPECT_EQ(other->inputs, (std::vector<std::string>{"type x"}));
    EXPECT_EQ(e.boundWindow(), 7u);
    EXPECT_EQ(e.SendString(99, "x"), 0);

    // A window that went away: input and capture fail.
    game->closed = true;
    EXPECT_EQ(e.LeftClick(), 0);
    e.SetPath(dir.str());
    EXPECT_EQ(e.FindPicE(0, 0, 199, 119, "确定.bmp", "000000", 0.9, 0), "-1|-1|-1");
}

TEST_F(EngineTest, NoWindowSystem) {
    EngineAutomation e(nullptr);
    e.SetPath(dir.str());
    EXPECT_EQ(e.FindPicE(0, 0, 199, 119, "确定.bmp", "000000", 0.9, 0), "-1|-1|-1");
    EXPECT_EQ(e.MoveTo(1, 1), 0);
    EXPECT_EQ(e.KeyPress(13), 0);
    EXPECT_EQ(e.SendString(0, "a"), 0);
    EXPECT_EQ(e.BindWindowEx(7, "gdi2", "m", "windows", "p", 0), 0);
    EXPECT_EQ(e.FindWindow("", "征途"), 0u);
}

TEST_F(EngineTest, FindStrEUsesTheDictionaryOfSetDict) {
    // A 3 × 2 glyph "口" and a 2 × 2 glyph "日", drawn in white on black at (40,30) and (44,30).
    std::ofstream(dir.str() + "/zk.txt") << "口\t3x2\t###/#.#\n日\t2x2\t#./##\nbad line\n";
    Image screen(80, 60, 0);
    const std::uint32_t white = 0x00FFFFFF;
    for (auto [x, y] :
         {std::pair{40, 30}, {41, 30}, {42, 30}, {40, 31}, {42, 31}, {44, 30}, {44, 31}, {45, 31}})
        screen.at(x, y) = white;
    windows.add(9, screen);
    EngineAutomation e(&windows);
    EXPECT_EQ(e.FindStrE(0, 0, 79, 59, "口", "ffffff-000000", 0.9), "-1|-1|-1") << "no dictionary yet";
    e.SetPath(dir.str());
    EXPECT_EQ(e.SetDict(0, "missing.txt"), 0);
    ASSERT_EQ(e.SetDict(0, "zk.txt"), 1);
    EXPECT_EQ(e.SetDict(10, "zk.txt"), 0);
    e.BindWindowEx(9, "gdi2", "m", "windows", "p", 0);
    EXPECT_EQ(e.FindStrE(0, 0, 79, 59, "日|口日", "ffffff-000000", 1.0), "0|44|30");
    EXPECT_EQ(e.FindStrE(0, 0, 79, 59, "目|口日", "ffffff-000000", 1.0), "1|40|30");
    EXPECT_EQ(e.FindStrE(0, 0, 79, 59, "口日", "000000-000000", 1.0), "-1|-1|-1");
    bool lineReported = false;
    for (auto& l : logLines) lineReported = lineReported || l.find("zk.txt line 3") != std::string::npos;
    EXPECT_TRUE(lineReported);
}

// Rows search in parallel, each instance on its own window, sharing only the picture cache.
TEST_F(EngineTest, InstancesSearchInParallel) {
    constexpr int kThreads = 8;
    for (int i = 0; i < kThreads; ++i) {
        Image screen = NoiseImage(120, 80, 100 + static_cast<std::uint32_t>(i));
        Paste(screen, confirm, 10 + i * 5, 20 + i);
        windows.add(100 + static_cast<WindowHandle>(i), screen);
    }
    std::vector<std::string> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            EngineAutomation e(&windows);
            e.SetPath(dir.str());
            e.BindWindowEx(100 + static_cast<WindowHandle>(i), "gdi2", "m", "windows", "p", 0);
            for (int k = 0; k < 50; ++k) {
                const auto r = e.FindPicE(0, 0, 119, 79, "无.bmp|确定.bmp", "000000", 0.9, k % 4);
                if (k == 0 || r != results[i]) results[i] = k == 0 ? r : "changed: " + r;
            }
        });
    for (auto& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(results[i], "1|" + std::to_string(10 + i * 5) + "|" + std::to_string(20 + i)) << i;
}

// A row's helper worker (the quest accept thread) searches and clicks through the row's
// instance while the row's main flow does: calls on one instance must not interleave.
TEST_F(EngineTest, OneInstanceServesTwoThreadsAtOnce) {
    EngineAutomation e(&windows);
    e.SetPath(dir.str());
    ASSERT_EQ(e.BindWindowEx(7, "gdi2", "m", "windows", "p", 0), 1);
    struct Worker {
        std::string list;
        std::string expected;
        int wrong = 0;
    };
    Worker workers[] = {{"确定.bmp", "0|150|90"}, {"|无.bmp|新区功能\\一键创号\\荐字.bmp", "2|10|20"}};
    std::vector<std::thread> threads;
    for (auto& w : workers)
        threads.emplace_back([&e, &w] {
            for (int k = 0; k < 400; ++k) {
                w.wrong += e.FindPicE(0, 0, 199, 119, w.list, "000000", 0.9, k % 4) != w.expected;
                e.MoveTo(k % 200, k % 120);
            }
        });
    for (auto& t : threads) t.join();
    for (const auto& w : workers) EXPECT_EQ(w.wrong, 0) << w.list;
}

// A thread that searches without pauses does not starve another one on the same instance:
// callers take their turns in arrival order.
TEST_F(EngineTest, APollingThreadLeavesTurnsToTheOther) {
    EngineAutomation e(&windows);
    e.SetPath(dir.str());
    ASSERT_EQ(e.BindWindowEx(7, "gdi2", "m", "windows", "p", 0), 1);
    std::atomic<bool> done{false};
    std::atomic<int> polls{0};
    std::thread poller([&] {
        while (!done && polls < 100000) {
            e.FindPicE(0, 0, 199, 119, "确定.bmp", "000000", 0.9, 0);
            ++polls;
        }
    });
    while (polls == 0) std::this_thread::yield();
    // Each of the 50 calls waits for at most the one search ahead of it (and the poller's
    // next request, made while the call ran). A loaded machine can still pause this thread
    // between its calls while the poller runs on, so the best of three rounds counts: a lock
    // that lets the poller barge ahead fails every round.
    int best = 0;
    for (int round = 0; round < 3; ++round) {
        const int before = polls;
        for (int k = 0; k < 50; ++k) e.MoveTo(k, k);
        const int during = polls - before;
        best = round == 0 ? during : std::min(best, during);
        if (best <= 2 * 50 + 2) break;
    }
    done = true;
    poller.join();
    EXPECT_LE(best, 2 * 50 + 2);
}

}  // namespace
}  // namespace orlo
