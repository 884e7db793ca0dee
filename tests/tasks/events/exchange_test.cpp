#include "orlo/tasks/exchange.h"
#include "orlo_test/task_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace orlo::test {
namespace {

using Kind = Event::Kind;
using Texts = std::vector<std::string>;

const std::string kDailyButton = R"(日常活动\\日常活动.bmp)";
const std::string kSealEntry = R"(新区功能\\封印兑换\\新区封印兑换1.bmp)";
const std::string kTierOneTab = R"(新区功能\\封印兑换\\一阶\\1阶封印.bmp)";
const std::string kLiexianOffer = R"(新区功能\\封印兑换\\一阶\\列仙传.bmp)";
const std::string kSalaryOffer = R"(新区功能\\封印兑换\\一阶\\工资包.bmp)";
const std::string kCoupon = R"(新区功能\\封印兑换\\一阶\\券1.bmp)";
const std::string kCustomQuantity = R"(新区功能\\封印兑换\\一阶\\自选数量.bmp)";
const std::string kQuantityBox = R"(新区功能\\封印兑换\\一阶\\兑换数量.bmp)";
const std::string kBagLiexian = R"(新区功能\\封印兑换\\一阶\\包裹内列仙传.bmp)";
const std::string kUseLiexian = R"(新区功能\\封印兑换\\一阶\\使用列仙传.bmp)";
const std::string kBagSalary = R"(新区功能\\封印兑换\\一阶\\工资.bmp)";
const std::string kUseSalary = R"(新区功能\\封印兑换\\一阶\\使用工资包.bmp)";
const std::string kClose = "叉号.bmp";
const std::string kConfirm = "确定.bmp";

std::size_t CountOf(const Texts& texts, const std::string& text) {
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

std::ptrdiff_t IndexOf(const Texts& texts, const std::string& text) {
    const auto it = std::find(texts.begin(), texts.end(), text);
    return it == texts.end() ? -1 : it - texts.begin();
}

class ExchangeTest : public TaskTest {
protected:
    void SetUp() override { addRows(1); }
    // Cases that script the screen anew take a fresh row: reactions stay with their screen.
    // Earlier rows are unchecked, so a command leaves them alone.
    void freshRow() {
        rt->table.setChecked(r, 0);
        addRows(1);
        r = rt->table.rowCount();
        tabClicks = offerClicks = 0;
    }
    void choose(const std::string& mode, const std::string& quantity = "20") {
        options.setText("组合框15", mode);
        options.setText("编辑框8", quantity);
    }
    bool runTask() {
        return runOnRow(r, [this](Row&) { ExchangeTask(*rt, r); });
    }
    ScriptedScreen& s() { return screen(r); }

    // The game as the exchanges need it: the daily button opens the panel with the seal
    // entry, which opens the exchange with its tier-1 tab; the tab shows the offers; the
    // custom-quantity button opens the quantity dialog, confirmed by its button; the close
    // button closes the exchange. B opens the bag (with its close button); a right click on an
    // item opens its use menu.
    void sealExchange() {
        s().show(kDailyButton, 650, 12);
        s().show("daily button", 660, 14, 1, 1);
        s().onClick("daily button", [](ScriptedScreen& s) { s.show(kSealEntry, 200, 140); });
        s().onClick(kSealEntry, [](ScriptedScreen& s) {
            s.hide(kSealEntry);
            s.show(kTierOneTab, 200, 185);
            s.show(kClose, 1110, 125);
        });
        s().onClick(kTierOneTab, [this](ScriptedScreen& s) {
            ++tabClicks;
            s.show(kLiexianOffer, 260, 300);
            s.show(kSalaryOffer, 420, 300);
            if (couponShows) s.show(kCoupon, 560, 620);
            s.show(kCustomQuantity, 830, 680);
        });
        for (const auto& offer : {kLiexianOffer, kSalaryOffer})
            s().onClick(offer, [this](ScriptedScreen& s) {
                if (++offerClicks == couponAfterOfferClicks) s.show(kCoupon, 560, 620);
            });
        s().onClick(kCustomQuantity, [](ScriptedScreen& s) {
            s.show(kQuantityBox, 440, 450);
            s.show(kConfirm, 640, 500);
        });
        s().onClick(kConfirm, [](ScriptedScreen& s) {
            s.hide(kConfirm);
            s.hide(kQuantityBox);
        });
        s().onClick(kClose, [](ScriptedScreen& s) {
            for (const auto& name : {kTierOneTab, kLiexianOffer, kSalaryOffer, kCoupon, kCustomQuantity, kClose})
                s.hide(name);
        });
        s().onKey(66, [](ScriptedScreen& s) {
            s.show(kClose, 1170, 105);
            s.show(kBagLiexian, 700, 300);
            s.show(kBagSalary, 760, 300);
        });
        s().onRightClick(kBagLiexian, [](ScriptedScreen& s) { s.show(kUseLiexian, 720, 330); });
        s().onRightClick(kBagSalary, [](ScriptedScreen& s) { s.show(kUseSalary, 780, 330); });
        s().show("use salary pack", 785, 387, 1, 1);
        s().onClick("use salary pack", [](ScriptedScreen& s) {
            if (s.visible(kUseSalary)) s.show("你得到工资", 1100, 520);
        });
    }

    int r = 1;
    int tabClicks = 0;
    int offerClicks = 0;
    bool couponShows = true;
    int couponAfterOfferClicks = 0;
};

TEST_F(ExchangeTest, ExchangeTypesTheQuantityExactlyAndShowsIt) {
    struct Case {
        const char* mode;
        const char* quantity;
    };
    const Case cases[] = {{"封印换列仙传", "20"}, {"封印换列仙传", "1"}, {"换一阶工资包", "007"}, {"换一阶工资包", "300"}};
    for (const auto& c : cases) {
        freshRow();
        sealExchange();
        choose(c.mode, c.quantity);
        ASSERT_TRUE(runTask()) << c.mode << " " << c.quantity;
        const auto inputs = log.inputs(r);
        const auto typed = IndexOf(inputs, std::string("SendString ") + c.quantity);
        ASSERT_GE(typed, 2) << c.mode << " " << c.quantity;
        EXPECT_EQ(inputs[typed - 1], "KeyPress 8");
        EXPECT_EQ(inputs[typed - 2], "KeyPress 8");
        EXPECT_EQ(CountOf(inputs, "KeyPress 8"), 2u);
        const auto statuses = log.statuses(r);
        const auto exchanged = IndexOf(statuses, std::string("已经兑换") + c.quantity + "个");
        ASSERT_GE(exchanged, 0) << c.mode << " " << c.quantity;
        EXPECT_EQ(statuses[exchanged + 1], "兑换完成，即将打开包裹吃");
    }
}

TEST_F(ExchangeTest, QuantityThatIsNotAPositiveNumberIsReportedAndNothingIsTyped) {
    sealExchange();
    for (const char* quantity : {"", "0", "00", "abc", "-5", " 20", "2 0", "20个", "１２"}) {
        for (const char* mode : {"封印换列仙传", "换一阶工资包"}) {
            log.clear();
            choose(mode, quantity);
            ASSERT_TRUE(runTask()) << mode << " '" << quantity << "'";
            EXPECT_TRUE(log.inputs(1).empty()) << mode << " '" << quantity << "'";
            EXPECT_EQ(log.statuses(1).back(), "兑换数量要填正整数") << mode << " '" << quantity << "'";
        }
    }
    EXPECT_TRUE(IsExchangeQuantity("1"));
    EXPECT_TRUE(IsExchangeQuantity("0100"));
}

TEST_F(ExchangeTest, LiexianIsUsedFromTheBagAtTheMenuOffsetThenAtItsCorner) {
    sealExchange();
    choose("封印换列仙传");
    ASSERT_TRUE(runTask());
    const auto inputs = log.inputs(1);
    const auto right = IndexOf(inputs, "RightClick");
    ASSERT_GT(right, 0);
    EXPECT_EQ(inputs[right - 1], "MoveTo 700,300");
    // Use entry at (720,330): clicked 30 px right of and 2 px above it, then at its corner.
    const Texts tail(inputs.end() - 8, inputs.end());
    EXPECT_EQ(tail, (Texts{"MoveTo 750,328", "MoveTo 750,328", "MoveTo 750,328", "LeftClick", "MoveTo 720,330",
                           "MoveTo 720,330", "MoveTo 720,330", "LeftClick"}));
    EXPECT_EQ(log.statuses(1).back(), "兑换完成，即将打开包裹吃");
    EXPECT_EQ(CountOf(inputs, "KeyPress 66"), 1u) << "B only while no bag is open";
}

TEST_F(ExchangeTest, SalaryPacksScrollTheOffersThenUseOneUntilTheSalaryShows) {
    sealExchange();
    choose("换一阶工资包");
    ASSERT_TRUE(runTask());
    const auto inputs = log.inputs(1);
    const auto wheel = IndexOf(inputs, "WheelDown");
    ASSERT_GT(wheel, 0);
    EXPECT_EQ(inputs[wheel - 1], "MoveTo 640,400");
    EXPECT_EQ(Texts(inputs.begin() + wheel, inputs.begin() + wheel + 5),
              (Texts{"WheelDown", "WheelDown", "WheelDown", "WheelDown", "MoveTo 420,300"}));
    EXPECT_EQ(CountOf(inputs, "WheelDown"), 4u);
    // No look at the offers before the scroll.
    const auto events = log.events(Kind::Find, 1);
    const auto wheelTime = log.events(Kind::Input, 1)[static_cast<std::size_t>(wheel)].t;
    for (const auto& e : events)
        if (e.text.find("工资包.bmp") != std::string::npos) {
            EXPECT_GT(e.t, wheelTime);
        }
    // The use entry at (780,330) is clicked 5 px right and 57 px below its corner.
    EXPECT_EQ(CountOf(inputs, "MoveTo 785,387"), 3u);
    const auto statuses = log.statuses(1);
    EXPECT_NE(IndexOf(statuses, "封印x：420封印y:300"), -1);
    EXPECT_NE(IndexOf(statuses, "kaisx：780kaisy:330"), -1);
    EXPECT_EQ(statuses.back(), "已经扫描到吃了工资包，退出功能");
}

TEST_F(ExchangeTest, MissingCouponRestartsTheExchangePhaseFromTheOffer) {
    couponShows = false;
    couponAfterOfferClicks = 3;
    sealExchange();
    choose("封印换列仙传");
    ASSERT_TRUE(runTask());
    EXPECT_EQ(offerClicks, 3);
    EXPECT_EQ(tabClicks, 1) << "the tier-1 page is not opened again";
    const auto inputs = log.inputs(1);
    EXPECT_EQ(CountOf(inputs, "SendString 20"), 1u);
    EXPECT_EQ(CountOf(inputs, "MoveTo 830,680"), 3u) << "the custom quantity is clicked once";
}

// Within the use phase a missing use entry, or a salary that does not show after the use,
// starts the phase over from the bag: the item is right-clicked again, and the exchange is
// not redone.
TEST_F(ExchangeTest, UsePhaseStartsOverWhenItsEntryOrTheSalaryIsMissing) {
    struct Case {
        const char* mode;
        const char* missing;
        int showsOnPass;  // the use pass on which it shows
        const char* last;
    };
    const Case cases[] = {
        {"封印换列仙传", "use entry", 3, "兑换完成，即将打开包裹吃"},
        {"换一阶工资包", "use entry", 3, "已经扫描到吃了工资包，退出功能"},
        {"换一阶工资包", "salary", 2, "已经扫描到吃了工资包，退出功能"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + ", " + c.missing);
        freshRow();
        sealExchange();
        auto passes = std::make_shared<int>(0);
        const int shows = c.showsOnPass;
        const bool liexian = std::string(c.mode) == "封印换列仙传";
        if (std::string(c.missing) == "use entry") {
            // Reactions run in the order they were added: this one follows the menu's.
            const std::string item = liexian ? kBagLiexian : kBagSalary;
            const std::string entry = liexian ? kUseLiexian : kUseSalary;
            s().onRightClick(item, [passes, shows, entry](ScriptedScreen& sc) {
                if (++*passes < shows) sc.hide(entry);
            });
        } else {
            s().onClick("use salary pack", [passes, shows](ScriptedScreen& sc) {
                if (++*passes < shows) sc.hide("你得到工资");
            });
        }
        choose(c.mode, "20");
        ASSERT_TRUE(runTask());
        EXPECT_EQ(*passes, shows);
        const auto inputs = log.inputs(r);
        EXPECT_EQ(CountOf(inputs, "RightClick"), static_cast<std::size_t>(shows)) << "one right click a pass";
        EXPECT_EQ(CountOf(inputs, "SendString 20"), 1u) << "the exchange is not redone";
        const auto statuses = log.statuses(r);
        EXPECT_EQ(CountOf(statuses, "兑换完成，即将打开包裹吃"), 1u);
        EXPECT_EQ(statuses.back(), c.last);
    }
}

TEST_F(ExchangeTest, OtherModes) {
    struct Case {
        const char* mode;
        Texts inputs;
        const char* status;  // last status; "开始运行1" stays when nothing happens
    };
    const std::vector<Case> cases = {
        {"F1键", {"KeyPress 112"}, "已经按F1了"},
        {"无限按A", {}, "开始运行1"},
        {"11龙星套镶嵌带鉴定", {}, "开始运行1"},
        {"识别功能开启", {"MoveTo 802,200", "MoveTo 802,200", "LeftClick", "MoveTo 683,193"}, "开始运行1"},
        {"兑换", {}, "开始运行1"},
    };
    for (const auto& c : cases) {
        freshRow();
        s().show("叉号3.bmp", 800, 200);
        s().onClick("叉号3.bmp", [](ScriptedScreen& s) { s.hide("叉号3.bmp"); });
        choose(c.mode);
        ASSERT_TRUE(finish(rt->runCommand(ExchangeCommand)));
        ASSERT_TRUE(finishAll());
        EXPECT_EQ(log.inputs(r), c.inputs) << c.mode;
        EXPECT_EQ(rt->table.status(r), c.status) << c.mode;
    }
}

TEST_F(ExchangeTest, SalaryWatchReportsEveryMissUntilTheTextShows) {
    int misses = 0;
    const int listener = rt->table.subscribe([&](const TableChange& change) {
        if (change.text == "没找到哦啊" && ++misses == 3) screen(1).show("工资", 1100, 500);
    });
    choose("测试");
    ASSERT_TRUE(runTask());
    rt->table.unsubscribe(listener);
    EXPECT_EQ(log.statuses(1), (Texts{"没找到哦啊", "没找到哦啊", "没找到哦啊", "已经扫描到吃了工资包，退出功能"}));
    EXPECT_EQ(log.count(Kind::FindText, 1), 4u);
    EXPECT_TRUE(log.inputs(1).empty());
}

TEST_F(ExchangeTest, OpenBagPressesBOnlyWhileNeitherMarkerNorCloseButtonShows) {
    struct Case {
        const char* what;
        std::function<void(ScriptedScreen&)> scene;
        bool stop;
        std::size_t presses;
    };
    const std::vector<Case> cases = {
        {"bag marker shows", [](ScriptedScreen& s) { s.show("地图显.bmp", 900, 200); }, false, 0},
        {"B opens a closable window",
         [](ScriptedScreen& s) { s.onKey(66, [](ScriptedScreen& s) { s.show("关闭.bmp", 1170, 105); }); }, false, 1},
        {"the marker shows after the third B",
         [](ScriptedScreen& s) {
             auto presses = std::make_shared<int>(0);
             s.onKey(66, [presses](ScriptedScreen& s) {
                 if (++*presses == 3) s.show("地图显.bmp", 900, 200);
             });
         },
         false, 3},
        {"nothing shows: a stop request ends it", [](ScriptedScreen&) {}, true, 1},
    };
    for (const auto& c : cases) {
        freshRow();
        c.scene(screen(r));
        rt->runStates.set(r, c.stop ? "停止" : "");
        ASSERT_TRUE(runOnRow(r, [](Row& row) { OpenBag(row); })) << c.what;
        EXPECT_EQ(CountOf(log.inputs(r), "KeyPress 66"), c.presses) << c.what;
    }
}

}  // namespace
}  // namespace orlo::test
