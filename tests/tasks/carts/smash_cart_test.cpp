// "砸车" on scripted screens and the virtual clock: the national carts, the detection pass
// with its message box, and the escort's state machine.

#include "orlo/tasks/smash_cart.h"
#include "orlo/core/keys.h"
#include "orlo/core/thread_context.h"
#include "orlo_test/dragonfly_scene.h"
#include "orlo_test/task_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace orlo::test {
namespace {

using Kind = Event::Kind;
using Texts = std::vector<std::string>;

const std::string kCart1 = R"(国家车\\1.bmp)";
const std::string kCart3 = R"(国家车\\3.bmp)";
const std::string kMaster = R"(新区功能\\帮会繁荣度\\镖头1.bmp)";
const std::string kFamilyEscort = R"(新区功能\\帮会繁荣度\\家族运镖.bmp)";
const std::string kAutoEscort = R"(新区功能\\帮会繁荣度\\自动运镖.bmp)";

// The AI instance: records its calls as text, finds the window titled "1" only when told.
class FakeAi final : public NullAutomation {
public:
    WindowHandle window = 0;
    std::string result = "海妖,0.912,150,120,214,176";
    int LoadAi(std::string_view f) override { return record("LoadAi " + std::string(f), 1); }
    int AiYoloSetVersion(std::string_view v) override { return record("AiYoloSetVersion " + std::string(v), 1); }
    int AiYoloSetModel(int i, std::string_view f, std::string_view p) override {
        return record("AiYoloSetModel " + std::to_string(i) + " " + std::string(f) + " " + std::string(p), 1);
    }
    WindowHandle FindWindow(std::string_view c, std::string_view t) override {
        return static_cast<WindowHandle>(record("FindWindow '" + std::string(c) + "' " + std::string(t), window));
    }
    int BindWindow(WindowHandle h, std::string_view d, std::string_view m, std::string_view k, int mode) override {
        return record("BindWindow " + std::to_string(h) + " " + std::string(d) + " " + std::string(m) + " " +
                          std::string(k) + " " + std::to_string(mode),
                      h != 0 ? 1 : 0);
    }
    int AiYoloUseModel(int i) override { return record("AiYoloUseModel " + std::to_string(i), 1); }
    std::string AiYoloDetectObjects(int x1, int y1, int x2, int y2, double c, double o) override {
        char buf[96];
        std::snprintf(buf, sizeof buf, "AiYoloDetectObjects %d,%d,%d,%d %.2f %.2f", x1, y1, x2, y2, c, o);
        record(buf, 0);
        return result;
    }
    Texts calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    int record(std::string call, int value) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
        return value;
    }
    std::mutex mutex_;
    Texts calls_;
};

class SmashCartTest : public TaskTest {
protected:
    void SetUp() override {
        auto ai = std::make_unique<FakeAi>();
        fakeAi = ai.get();
        rt->pool.ai().replace(std::move(ai));
        rt->messageBox = [this](std::string_view caption, std::string_view text) {
            std::lock_guard lock(boxMutex);
            boxes.push_back(std::string(caption) + std::string(text));
            statusWhenShown = rt->table.status(1);
        };
    }
    void choose(const std::string& task, const std::string& chest = {}) {
        options.setText("组合框12", task);
        options.setText("组合框11", chest);
    }
    void runCommand() {
        ASSERT_TRUE(finish(rt->runCommand(SmashCartCommand)));
        ASSERT_TRUE(finishAll());
    }
    // A ready dragonfly panel whose teleport the confirm button finishes.
    void readyDragonfly(int r) { ShowReadyDragonflyFlight(screen(r)); }
    // The escort master's dialog: master → family escort → invincible cart → auto escort.
    void escortMaster(int r) {
        ScriptedScreen& s = screen(r);
        s.show(kMaster, 400, 300);
        s.onClick(kMaster, [](ScriptedScreen& sc) { sc.show(kFamilyEscort, 500, 350); });
        s.onClick(kFamilyEscort, [](ScriptedScreen& sc) { sc.show("无敌镖车", 520, 380); });
        s.onClick("无敌镖车", [](ScriptedScreen& sc) { sc.show(kAutoEscort, 540, 410); });
        s.onClick(kAutoEscort, [](ScriptedScreen& sc) {
            for (const auto& n : {kMaster, kFamilyEscort, std::string("无敌镖车"), kAutoEscort}) sc.hide(n);
        });
    }
    std::size_t indexOf(const Texts& texts, const std::string& text, std::size_t from = 0) {
        return static_cast<std::size_t>(std::find(texts.begin() + static_cast<long>(from), texts.end(), text) -
                                        texts.begin());
    }

    // The escort dialog shows up to `lastShown` (the family escort option or the invincible cart)
    // and never the next: the run says so and starts again at the escort master at once, and
    // never clicks the auto-escort button.
    void expectMissingEscortStepStartsAgainAtTheMaster(const std::string& lastShown,
                                                       const std::string& statusBefore) {
        addRows(1);
        readyDragonfly(1);
        ScriptedScreen& s = screen(1);
        s.show(kMaster, 400, 300);
        s.onClick(kMaster, [](ScriptedScreen& sc) { sc.show(kFamilyEscort, 500, 350); });
        if (lastShown == "无敌镖车")
            s.onClick(kFamilyEscort, [](ScriptedScreen& sc) { sc.show("无敌镖车", 520, 380); });
        expectExpiry();
        s.setCallBudget(300);
        choose("拉繁荣度");
        ASSERT_TRUE(finish(rt->runCommand(SmashCartCommand)));
        finishAll();
        const Texts statuses = log.statuses(1);
        const std::size_t missing = indexOf(statuses, "没找接无敌镖车一会在找不到你手动接一下");
        ASSERT_LT(missing + 1, statuses.size());
        ASSERT_GT(missing, 0u);
        EXPECT_EQ(statuses[missing - 1], statusBefore);
        EXPECT_EQ(statuses[missing + 1], "镖头x：400镖头y:300") << "back to the escort master at once";
        EXPECT_EQ(indexOf(statuses, "已经点击自动运镖"), statuses.size());
    }

    FakeAi* fakeAi = nullptr;
    std::mutex boxMutex;
    Texts boxes;
    std::string statusWhenShown;
};

TEST_F(SmashCartTest, NoCartInViewMeansOneSearchAndNoKey) {
    addRows(1);
    choose("发家致富功能");
    runCommand();
    EXPECT_EQ(log.statuses(1), (Texts{"开始运行1", "当前屏幕没有国家车哦"}));
    EXPECT_EQ(log.count(Kind::Find, 1), 1u);
    EXPECT_TRUE(log.inputs(1).empty());
}

TEST_F(SmashCartTest, EachCartIsClickedAtItsCornerThenKeys2AndA) {
    addRows(1);
    ScriptedScreen& s = screen(1);
    s.show(kCart1, 400, 300);
    s.show(kCart3, 700, 500);
    // The A key finishes off the cart under the pointer's last click.
    s.onKey(keys::kA, [](ScriptedScreen& sc) {
        if (sc.visible(kCart1))
            sc.hide(kCart1);
        else
            sc.hide(kCart3);
    });
    choose("发家致富功能");
    runCommand();
    EXPECT_EQ(log.statuses(1), (Texts{"开始运行1", "打出国家车x400", "打出国家车y300", "打出国家车x700",
                                      "打出国家车y500", "当前屏幕没有国家车哦"}));
    const auto inputs = log.events(Kind::Input, 1);
    std::vector<const Event*> keys;
    Texts clicks;
    std::string pointer;
    for (const auto& e : inputs) {
        if (e.text.rfind("MoveTo ", 0) == 0) pointer = e.text.substr(7);
        if (e.text == "LeftClick") clicks.push_back(pointer);
        if (e.text.rfind("KeyPress", 0) == 0) keys.push_back(&e);
    }
    EXPECT_EQ(clicks, (Texts{"400,300", "700,500"}));
    ASSERT_EQ(keys.size(), 4u);
    for (std::size_t i = 0; i < keys.size(); i += 2) {
        EXPECT_EQ(keys[i]->text, "KeyPress 50");
        EXPECT_EQ(keys[i + 1]->text, "KeyPress 65");
        EXPECT_EQ(keys[i + 1]->t - keys[i]->t, 500);
    }
    EXPECT_EQ(log.count(Kind::Find, 1), 3u);
}

TEST_F(SmashCartTest, AStopRequestEndsTheCartsBeforeTheNextSearch) {
    addRows(1);
    screen(1).show(kCart1, 400, 300);  // never goes away
    screen(1).onKey(keys::kA, [this](ScriptedScreen&) { rt->runStates.set(1, "停止"); });
    choose("发家致富功能");
    runCommand();
    EXPECT_EQ(log.count(Kind::Find, 1), 1u);
    EXPECT_EQ(log.statuses(1), (Texts{"开始运行1", "打出国家车x400", "打出国家车y300"}));
}

TEST_F(SmashCartTest, UnmatchedTextsStartNothing) {
    struct Case {
        const char* task;
        const char* chest;
    } cases[] = {{"", ""}, {"别的", "兑换风火蒲团*100券"}, {"发家致富", ""}};
    addRows(1);
    for (const auto& c : cases) {
        log.clear();
        choose(c.task, c.chest);
        runCommand();
        EXPECT_EQ(log.statuses(1), (Texts{"开始运行1"})) << c.task;
        EXPECT_EQ(rt->table.status(1), "开始运行1");
        EXPECT_EQ(log.count(Kind::Find, 1) + log.count(Kind::FindText, 1) + log.inputs(1).size(), 0u);
    }
}

TEST_F(SmashCartTest, ChestJobsOf11RunTheDailyFeaturesChestPass) {
    // 组合框11 naming a chest job runs the daily features' own pass: it opens the daily
    // activities panel and looks for the job's tab there (none is shown, so it closes up).
    struct Case {
        const char* chest;
        const char* tab;
    } cases[] = {{"领奇遇宝箱开启", R"(日常活动\\奇遇1.bmp)"}, {"活跃120宝箱领取", R"(每日任务\\每日任务.bmp)"}};
    addRows(1);
    screen(1).show(R"(日常活动\\日常活动.bmp)", 650, 20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chest);
        log.clear();
        choose("", c.chest);
        runCommand();
        EXPECT_EQ(log.statuses(1), (Texts{"开始运行1", "打出日常x650", "打出日常y20"}));
        const Texts finds = log.texts(Kind::Find, 1);
        EXPECT_TRUE(std::any_of(finds.begin(), finds.end(),
                                [&](const std::string& f) { return f.find(c.tab) != std::string::npos; }))
            << "no search for the job's tab";
    }
}

TEST_F(SmashCartTest, DetectionShowsItsResultAndRunsWithoutAWindowTitled1) {
    struct Case {
        const char* name;
        WindowHandle window;
        Texts statuses;
    } cases[] = {
        {"window 1 exists", 42, {"开始运行1", "加载AI模块成功", "设置模块成功", "绑定窗口成功！窗口是：42"}},
        {"no window titled 1", 0, {"开始运行1", "加载AI模块成功", "设置模块成功"}},
    };
    addRows({false, true});  // row 2 serves; the window is found by its title whatever the row
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        boxes.clear();
        fakeAi->window = c.window;
        choose("海妖AI打");
        runCommand();
        EXPECT_EQ(log.statuses(2), c.statuses);
        EXPECT_EQ(boxes, (Texts{"信息：海妖,0.912,150,120,214,176"}));
        EXPECT_EQ(log.count(Kind::Find, 2) + log.inputs(2).size(), 0u) << "the result leads to no input";
    }
    const Texts expected = {
        R"(LoadAi AI测试\\ai.module)",
        "AiYoloSetVersion V5-7.0",
        R"(AiYoloSetModel 0 AI测试\\yolov5s_best.dmx 1)",
        "FindWindow '' 1",
        "BindWindow 0 gdi windows windows 0",
        "AiYoloUseModel 0",
        "AiYoloDetectObjects 0,0,1280,800 0.60 0.45",
    };
    const Texts calls = fakeAi->calls();
    ASSERT_EQ(calls.size(), 14u);
    EXPECT_EQ(Texts(calls.begin() + 7, calls.end()), expected);
}

TEST_F(SmashCartTest, RowsTakeTurnsOnTheOneAiInstance) {
    addRows(3);
    fakeAi->window = 42;
    choose("海妖AI打");
    runCommand();
    const Texts calls = fakeAi->calls();
    ASSERT_EQ(calls.size(), 21u);
    for (std::size_t pass = 0; pass < 3; ++pass) {  // each pass whole, from LoadAi to the detection
        EXPECT_EQ(calls[pass * 7].rfind("LoadAi", 0), 0u) << pass;
        EXPECT_EQ(calls[pass * 7 + 6].rfind("AiYoloDetectObjects", 0), 0u) << pass;
    }
    EXPECT_EQ(boxes.size(), 3u);
}

TEST_F(SmashCartTest, TheWorkerWaitsUntilTheBoxIsClosed) {
    addRows(1);
    std::atomic<bool> shown = false, closed = false;
    // The operator's box, on the virtual clock: it stays open until the test closes it.
    rt->messageBox = [&](std::string_view, std::string_view) {
        shown = true;
        while (!closed) PreciseDelay(100);
    };
    choose("海妖AI打");
    ASSERT_TRUE(finish(rt->runCommand(SmashCartCommand)));
    ASSERT_TRUE(finish([&] { return shown.load(); }));
    advance(10 * 60 * 1000);
    EXPECT_EQ(rt->threads().runningCount(), 1u) << "the worker is waiting for the operator";
    closed = true;
    ASSERT_TRUE(finishAll());
    EXPECT_GE(now(), 10 * 60 * 1000);
}

TEST_F(SmashCartTest, EscortFromTheTripToTheReward) {
    addRows(1);
    readyDragonfly(1);
    escortMaster(1);
    ScriptedScreen& s = screen(1);
    // The cart arrives once the walk starts; leaving shows the centre spot that brings the reward.
    s.onClick(kAutoEscort, [](ScriptedScreen& sc) { sc.show("离开", 610, 200); });
    s.onClick("离开", [](ScriptedScreen& sc) {
        sc.hide("离开");
        sc.show("centre", 640, 400, 1, 1);
    });
    s.onClick("centre", [](ScriptedScreen& sc) { sc.show("接受奖励", 620, 230); });
    s.onClick("接受奖励", [](ScriptedScreen& sc) { sc.hide("接受奖励"); });
    choose("拉繁荣度");
    runCommand();
    EXPECT_EQ(log.statuses(1),
              (Texts{"开始运行1", "镖头x：400镖头y:300", "家族运镖x：500家族运镖y:350", "无敌运镖x：520无敌运镖y:380",
                     "已经点击自动运镖", "已经退出接车功能", "车辆到达，准备交车", "离开x：610离开y:200", "准备接受奖励",
                     "接受x：620接受y:230", "已经点击接受奖励"}));
    const Texts texts = log.texts(Kind::FindText, 1);
    EXPECT_EQ(texts, (Texts{"无敌镖车", "离开", "接受奖励"}));
}

TEST_F(SmashCartTest, EscortAlreadyUnderWayLoopsInAcceptUntilTheMasterShows) {
    addRows(1);
    readyDragonfly(1);
    screen(1).show("离开", 610, 200);     // the cart is travelling already ...
    screen(1).show("接受奖励", 620, 230);  // ... and would even be ready
    expectExpiry();
    screen(1).setCallBudget(400);
    choose("拉繁荣度");
    ASSERT_TRUE(finish(rt->runCommand(SmashCartCommand)));
    finishAll();
    EXPECT_EQ(log.count(Kind::FindText, 1), 0u) << "never reaches the Escorting state";
    const Texts finds = log.texts(Kind::Find, 1);
    EXPECT_GT(std::count(finds.begin(), finds.end(),
                         R"(新区功能\\帮会繁荣度\\镖头.bmp|新区功能\\帮会繁荣度\\镖头1.bmp)"),
              100);
}

TEST_F(SmashCartTest, MissingInvincibleCartSaysSoAndStartsAgainAtTheMaster) {
    expectMissingEscortStepStartsAgainAtTheMaster(kFamilyEscort, "家族运镖x：500家族运镖y:350");
}

TEST_F(SmashCartTest, MissingAutoEscortButtonSaysSoAndStartsAgainAtTheMaster) {
    expectMissingEscortStepStartsAgainAtTheMaster("无敌镖车", "无敌运镖x：520无敌运镖y:380");
}

TEST_F(SmashCartTest, LeaveWithoutARewardKeepsPollingBothTexts) {
    addRows(1);
    readyDragonfly(1);
    escortMaster(1);
    ScriptedScreen& s = screen(1);
    s.onClick(kAutoEscort, [](ScriptedScreen& sc) { sc.show("离开", 610, 200); });
    s.onClick("离开", [](ScriptedScreen& sc) { sc.hide("离开"); });  // and no reward ever
    expectExpiry();
    s.setCallBudget(400);
    choose("拉繁荣度");
    ASSERT_TRUE(finish(rt->runCommand(SmashCartCommand)));
    finishAll();
    const Texts statuses = log.statuses(1);
    const std::size_t arrived = indexOf(statuses, "车辆到达，准备交车");
    ASSERT_LT(arrived + 3, statuses.size());
    EXPECT_EQ(statuses[arrived + 2], "等待运镖中");
    EXPECT_EQ(statuses.back(), "等待运镖中");
    // After the hand-in: the reward twice (steps 8 and 9), then leave and reward in turn.
    const Texts texts = log.texts(Kind::FindText, 1);
    const std::size_t leave = indexOf(texts, "离开");
    ASSERT_LT(leave + 6, texts.size());
    EXPECT_EQ(Texts(texts.begin() + static_cast<long>(leave), texts.begin() + static_cast<long>(leave) + 7),
              (Texts{"离开", "接受奖励", "接受奖励", "离开", "接受奖励", "离开", "接受奖励"}));
    EXPECT_EQ(indexOf(statuses, "准备接受奖励"), statuses.size());
}

}  // namespace
}  // namespace orlo::test
