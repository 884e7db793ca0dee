#include "orlo/tasks/fourth_tier.h"
#include "orlo_test/task_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orlo::test {
namespace {

using Kind = Event::Kind;
using Texts = std::vector<std::string>;

const std::string kDailyButton = R"(日常活动\\日常活动1.bmp)";
const std::string kSealEntry = R"(新区功能\\封印兑换\\新区封印兑换.bmp)";
const std::string kFourthTierTab = R"(新区功能\\封印兑换\\四阶\\标题4.bmp)";

class FourthTierTest : public TaskTest {
protected:
    void SetUp() override { addRows(1); }
    void choose(const std::string& text) { options.setText("组合框11", text); }
    bool command() { return finish(rt->runCommand(FourthTierCommand)) && finishAll() && !clock.expired(); }
};

TEST_F(FourthTierTest, OpensTheFourthTierPageAndClicksItsTabAtTheCorner) {
    ScriptedScreen& s = screen(1);
    s.show(kDailyButton, 650, 12);
    s.show(kSealEntry, 200, 140);
    s.show(kFourthTierTab, 520, 192);
    choose("兑换风火蒲团*100券");
    ASSERT_TRUE(command());
    auto statuses = log.statuses(1);
    std::erase(statuses, "开始运行1");
    EXPECT_EQ(statuses, (Texts{"打出日常x650", "打出日常y12", "打出封印x200",
                                      "打出封印y140", "打出封印x520", "打出封印y192", "所有号兑换到最大上限"}));
    const auto inputs = log.inputs(1);
    EXPECT_EQ(Texts(inputs.end() - 4, inputs.end()),
              (Texts{"MoveTo 520,192", "MoveTo 520,192", "MoveTo 520,192", "LeftClick"}));
    EXPECT_EQ(std::count(inputs.begin(), inputs.end(), "SendString 20"), 0) << "no quantity is typed";
}

TEST_F(FourthTierTest, DailyJobsNamedInTheSelectorRunAsUnderTheirOwnCommand) {
    struct Case {
        const char* text;
        const char* firstInput;  // what the job does first on an empty screen (none: nothing)
        const char* status;      // the last status
    };
    const Case cases[] = {
        {"日日惊喜宝箱30天", "KeyPress 66", "抽奖完成"},
        {"领奇遇宝箱开启", "MoveTo 660,14", "打出日常y12"},
        {"活跃120宝箱领取", "MoveTo 660,14", "打出日常y12"},
        {"换绑银", nullptr, "开始运行1"},  // a daily job, but not one 组合框11 names
        {"兑换风火蒲团", nullptr, "开始运行1"},
    };
    screen(1).show(kDailyButton, 650, 12);
    for (const auto& c : cases) {
        log.clear();
        choose(c.text);
        ASSERT_TRUE(command()) << c.text;
        const auto inputs = log.inputs(1);
        if (c.firstInput) {
            ASSERT_FALSE(inputs.empty()) << c.text;
            EXPECT_EQ(inputs.front(), c.firstInput) << c.text;
        } else {
            EXPECT_TRUE(inputs.empty()) << c.text;
            EXPECT_EQ(log.count(Kind::Find, 1), 0u) << c.text;
        }
        EXPECT_EQ(rt->table.status(1), c.status) << c.text;
    }
}

TEST_F(FourthTierTest, EndlessReviveRunsUntilStoppedAndSaysSo) {
    choose("无限原地复活");
    ASSERT_TRUE(finish(rt->runCommand(FourthTierCommand)));
    advance(30000);
    EXPECT_EQ(rt->table.status(1), "开始运行1");
    rt->runStates.set(1, "停止");
    ASSERT_TRUE(finishAll());
    EXPECT_EQ(rt->table.status(1), "打架结束了？");
}

}  // namespace
}  // namespace orlo::test
