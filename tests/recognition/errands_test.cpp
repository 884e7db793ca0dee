#include "orlo/recognition/errands.h"
#include "orlo_test/dragonfly_scene.h"
#include "orlo_test/task_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace orlo::test {
namespace {

using Texts = std::vector<std::string>;

using ::testing::Contains;

class ErrandsTest : public TaskTest {
protected:
    void SetUp() override {
        addRows(1);
        screen(1).show("地图显.bmp", 1200, 40);  // the world map opens at once
    }
};

TEST_F(ErrandsTest, BoundSilverExchangeTypesFiveHundred) {
    ScriptedScreen& s = screen(1);
    ShowDragonflyPanelOnKingCity(s);
    s.show(R"(huanbangyintu\\福利姐姐2.bmp)", 700, 400);
    s.onClick(R"(huanbangyintu\\福利姐姐2.bmp)",
              [](ScriptedScreen& sc) { sc.show(R"(huanbangyintu\\工资兑换银子.bmp)", 100, 100); });
    ASSERT_TRUE(runOnRow(1, BoundSilverExchange));
    Texts keys;
    for (const auto& input : log.inputs(1))
        if (input.rfind("KeyPress", 0) == 0) keys.push_back(input);
    EXPECT_EQ(keys, (Texts{"KeyPress 53", "KeyPress 48", "KeyPress 48", "KeyPress 27", "KeyPress 27",
                           "KeyPress 27"}));
    const auto statuses = log.statuses(1);
    EXPECT_THAT(statuses, Contains("找到福利姐姐"));
    EXPECT_THAT(statuses, Contains("换绑银中500"));
}

}  // namespace
}  // namespace orlo::test
