#include "orlo/recognition/moves.h"
#include "orlo_test/dragonfly_scene.h"
#include "orlo_test/task_fixture.h"

#include <gtest/gtest.h>

namespace orlo::test {
namespace {

using Kind = Event::Kind;
using Texts = std::vector<std::string>;

constexpr int kAnchorX = 300, kAnchorY = 150;

// A dragonfly panel: the anchor, destination entries below it that select their
// destination when clicked, a coordinate box that shows the typed marker once text is
// typed, and a confirmation dialog that the confirm button closes.
class DragonflyTest : public TaskTest {
protected:
    void SetUp() override {
        addRows(1);
        ScriptedScreen& s = screen(1);
        s.show("a11.bmp", 120, 110);
        s.show("蜻蜓王城白.bmp", kAnchorX, kAnchorY);
        for (const auto* d : {&kKingCity, &kPhoenixCity, &kSouthSuburb, &kBorder}) {
            const std::string entry = "entry " + std::string(d->name);
            const std::string selected(d->selectedPicture);
            s.show(entry, kAnchorX, kAnchorY + d->entryOffset, 1, 1);
            s.onClick(entry, [selected](ScriptedScreen& sc) { sc.show(selected, 600, 120); });
        }
        s.show("coordinate box", kAnchorX, kAnchorY + kCoordinateBoxOffset, 1, 1);
        s.onSendString([](ScriptedScreen& sc) {
            sc.show("逗号坐标.bmp", 650, 400);
            sc.show("蜻蜓确定.bmp", 500, 500);
            sc.show("确定.bmp", 520, 520);
        });
        s.onClick("确定.bmp", [](ScriptedScreen& sc) {
            sc.hide("确定.bmp");
            sc.hide("蜻蜓确定.bmp");
        });
    }

    // Left clicks in order, as "x,y" of the pointer when pressed.
    Texts clickPoints() {
        Texts points;
        std::string last;
        for (const auto& input : log.inputs(1)) {
            if (input.rfind("MoveTo ", 0) == 0) last = input.substr(7);
            if (input == "LeftClick") points.push_back(last);
        }
        return points;
    }
};

TEST_F(DragonflyTest, EntryOffsetsAndTheCoordinateBox) {
    struct Case {
        DragonflyTrip trip;
        const char* entryClick;
        const char* typed;
    };
    const Case cases[] = {
        {kFlagPoint1, "300,174", "747,764"},  // 王城: 24 below the anchor
        {kFlagPoint3, "300,225", "110,109"},  // 南郊: 75
        {kFlagPoint4, "300,258", "135,187"},  // 边境: 108
        {kPhoenixCityTrip, "300,187", "395,397"},  // 凤凰城: 37
    };
    for (const auto& c : cases) {
        for (const auto* d : {&kKingCity, &kPhoenixCity, &kSouthSuburb, &kBorder})
            screen(1).hide(std::string(d->selectedPicture));
        screen(1).hide("逗号坐标.bmp");
        log.clear();
        ASSERT_TRUE(runOnRow(1, [&](Row& row) { FlyByDragonfly(row, c.trip); })) << c.typed;
        // Entry click, box click 210 below the anchor, then the confirm button.
        EXPECT_EQ(clickPoints(), (Texts{c.entryClick, "300,360", "520,520"})) << c.typed;
        auto inputs = log.inputs(1);
        EXPECT_NE(std::find(inputs.begin(), inputs.end(), "SendString " + std::string(c.typed)), inputs.end());
        EXPECT_FALSE(screen(1).visible("蜻蜓确定.bmp"));
    }
}

TEST_F(DragonflyTest, ReadyPanelGoesStraightToTheConfirmation) {
    ShowReadyDragonflyFlight(screen(1));
    ASSERT_TRUE(runOnRow(1, [](Row& row) { FlyByDragonfly(row, kFlagPoint2); }));
    EXPECT_EQ(log.inputs(1), (Texts{"MoveTo 204,199", "MoveTo 520,520", "LeftClick"}));
}

TEST_F(DragonflyTest, MissingAnchorClicksAtTheNotFoundCoordinatesPlusOffset) {
    screen(1).hide("蜻蜓王城白.bmp");
    int clicks = 0;
    auto worker = startOnRow(1, [](Row& row) { FlyByDragonfly(row, kFlagPoint4); });
    advance(3000);
    for (const auto& p : clickPoints()) {
        EXPECT_EQ(p, "-1,107");
        ++clicks;
    }
    EXPECT_GT(clicks, 0);
    screen(1).show("蜻蜓王城白.bmp", kAnchorX, kAnchorY);
    ASSERT_TRUE(finish(worker));
}

TEST_F(DragonflyTest, FixedPacing) {
    struct Case {
        DragonflyTrip trip;
        std::int64_t afterInputClick;
    };
    for (const auto& c : {Case{kFlagPoint4, 200}, Case{kFlagPoint5, 30}}) {
        screen(1).hide("蜻蜓边境.bmp");
        screen(1).hide("逗号坐标.bmp");
        log.clear();
        ASSERT_TRUE(runOnRow(1, [&](Row& row) { FlyByDragonfly(row, c.trip); }));
        const auto events = log.all();
        // Time from the nth event with `text` to the event after it.
        auto gapAfter = [&](const std::string& text, int nth = 0) -> std::int64_t {
            for (std::size_t i = 0; i + 1 < events.size(); ++i)
                if (events[i].text == text && nth-- == 0) return events[i + 1].t - events[i].t;
            ADD_FAILURE() << "no " << text;
            return 0;
        };
        auto timeOf = [&](const std::string& text, int nth = 0) -> std::int64_t {
            for (const auto& e : events)
                if (e.text == text && nth-- == 0) return e.t;
            ADD_FAILURE() << "no " << text;
            return 0;
        };
        const std::string typed = "SendString " + std::string(c.trip.coordinates);
        // The click helper ends with its own short pause (100–300 ms); the trip's fixed
        // pause follows it.
        const auto entryToMove = timeOf("MoveTo 796,409") - timeOf("LeftClick", 0);
        EXPECT_GE(entryToMove, 100 + 30);
        EXPECT_LE(entryToMove, 300 + 30);
        EXPECT_EQ(gapAfter("MoveTo 796,409"), 200);
        const auto boxToTyping = timeOf(typed) - timeOf("LeftClick", 1);
        EXPECT_GE(boxToTyping, 100 + c.afterInputClick);
        EXPECT_LE(boxToTyping, 300 + c.afterInputClick);
        EXPECT_EQ(gapAfter(typed), 200);
    }
}

TEST_F(DragonflyTest, PalaceApproachWritesItsStatusOnlyWithoutAStopRequest) {
    screen(1).show("蜻蜓王城.bmp", 600, 120);
    screen(1).show("逗号坐标.bmp", 650, 400);
    ASSERT_TRUE(runOnRow(1, [](Row& row) { FlyByDragonfly(row, kPalaceApproach); }));
    EXPECT_EQ(log.statuses(1), (Texts{"飞密室"}));

    log.clear();
    rt->runStates.set(1, "停止");
    ASSERT_TRUE(runOnRow(1, [](Row& row) { FlyByDragonfly(row, kPalaceApproach); }));
    EXPECT_TRUE(log.statuses(1).empty());
}

TEST_F(DragonflyTest, PalaceApproachReturnsAfterACorrectionPassOnStop) {
    screen(1).onSendString([this](ScriptedScreen&) { rt->runStates.set(1, "停止"); });
    ASSERT_TRUE(runOnRow(1, [](Row& row) { FlyByDragonfly(row, kPalaceApproach); }));
    EXPECT_TRUE(screen(1).visible("蜻蜓确定.bmp")) << "returned without confirming";
    EXPECT_TRUE(log.statuses(1).empty());
}

TEST_F(DragonflyTest, BoundSilverTripSkipsAheadOnStop) {
    // A stop request at the start goes straight to the confirmation: no panel, no typing.
    rt->runStates.set(1, "停止");
    screen(1).show("蜻蜓确定.bmp", 500, 500);
    screen(1).show("确定.bmp", 520, 520);
    ASSERT_TRUE(runOnRow(1, [](Row& row) { FlyByDragonfly(row, kBoundSilverTrip); }));
    EXPECT_EQ(log.inputs(1), (Texts{"MoveTo 520,520", "LeftClick"}));

    // Without a stop request it selects without moving off the list.
    rt->runStates.set(1, "");
    log.clear();
    ASSERT_TRUE(runOnRow(1, [](Row& row) { FlyByDragonfly(row, kBoundSilverTrip); }));
    auto inputs = log.inputs(1);
    EXPECT_EQ(std::find(inputs.begin(), inputs.end(), "MoveTo 796,409"), inputs.end());
    EXPECT_EQ(clickPoints(), (Texts{"300,174", "300,360", "520,520"}));
}

TEST_F(DragonflyTest, PhoenixCityTripWaitsASecondAfterTypingAndBeforeConfirming) {
    ASSERT_TRUE(runOnRow(1, [](Row& row) { FlyByDragonfly(row, kPhoenixCityTrip); }));
    const auto events = log.all();
    std::int64_t typed = -1, afterTyping = -1, lastCheck = -1, confirm = -1;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& e = events[i];
        if (e.text == "SendString 395,397") {
            typed = e.t;
            afterTyping = events.at(i + 1).t;
        }
        if (e.text == "逗号坐标.bmp") lastCheck = e.t;
        if (e.text == "MoveTo 520,520" && confirm < 0) confirm = e.t;
    }
    ASSERT_GE(typed, 0);
    // A fixed 1000 ms, then the short pause of random pacing.
    EXPECT_GE(afterTyping - typed, 1000 + 100);
    EXPECT_LE(afterTyping - typed, 1000 + 300);
    // 200 ms between the coordinates-typed check and the confirmation's search.
    std::int64_t confirmSearch = -1;
    for (const auto& e : events)
        if (e.kind == Kind::Find && e.text == "蜻蜓确定.bmp|蜻蜓确定2.bmp" && confirmSearch < 0) confirmSearch = e.t;
    EXPECT_EQ(confirmSearch - lastCheck, 200);
    EXPECT_GT(confirm, confirmSearch);
}

}  // namespace
}  // namespace orlo::test
