// The quest accept thread on a scripted client. Searches take 10 ms of virtual time: the
// thread polls without pauses.

#include "creation_fixture.h"

namespace orlo::test {
namespace {

const std::string kComplete = Q("起号完成任务.bmp");
const std::string kComplete1 = Q("起号完成任务1.bmp");
const std::string kAccept = Q("起号接受任务.bmp");

class QuestAcceptLoopTest : public CreationTest {
protected:
    void SetUp() override {
        addRows(3);
        screen(3).setSearchTime(10);
    }
};

TEST_F(QuestAcceptLoopTest, CompleteIsClickedBeforeAcceptWithinOnePass) {
    ScriptedScreen& s = screen(3);
    s.show(kComplete, 850, 530);
    s.show(kAccept, 950, 560);
    s.onClick(kComplete, [](ScriptedScreen& sc) { sc.hide(kComplete); });
    s.onClick(kAccept, [](ScriptedScreen& sc) { sc.hide(kAccept); });
    auto worker = startOnRow(3, QuestAcceptLoop);
    advance(20000);
    EXPECT_EQ(log.statuses(3), (Texts{"窗口3调用接受完成任务线程"}));
    EXPECT_EQ(clickPoints(3), (Texts{"850,530", "950,560"}));
    // 5000 ms and a confirmation sweep after the first click.
    const auto clicks = log.events(Event::Kind::Input, 3);
    std::vector<std::int64_t> at;
    for (const auto& e : clicks)
        if (e.text == "LeftClick") at.push_back(e.t);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_GE(at[1] - at[0], 5000);
    bool swept = false;
    for (const auto& e : log.events(Event::Kind::Find, 3))
        swept |= e.t > at[0] && e.t < at[1] && e.text.find("确定起号名字.bmp") != std::string::npos;
    EXPECT_TRUE(swept);
    EXPECT_FALSE(worker->finished());
}

TEST_F(QuestAcceptLoopTest, AButtonThatStaysIsClickedAgainAfterTheWait) {
    screen(3).show(kComplete1, 850, 530);
    auto worker = startOnRow(3, QuestAcceptLoop);
    advance(16000);
    EXPECT_EQ(clickPoints(3), (Texts{"850,530", "850,530", "850,530"}));
}

TEST_F(QuestAcceptLoopTest, ButtonsOutsideTheButtonRegionAreLeftAlone) {
    screen(3).show(kComplete, 700, 530);
    screen(3).show(kAccept, 950, 600);  // reaches below the region
    auto worker = startOnRow(3, QuestAcceptLoop);
    advance(10000);
    EXPECT_TRUE(log.inputs(3).empty());
}

TEST_F(QuestAcceptLoopTest, EndsOnAStopRequestButNotOnTheNextPointSignal) {
    auto worker = startOnRow(3, QuestAcceptLoop);
    advance(1000);
    rt->runStates.set(3, "下一点");
    advance(10000);
    EXPECT_FALSE(worker->finished());
    rt->runStates.set(3, "停止");
    ASSERT_TRUE(finish(worker));
    EXPECT_FALSE(clock.expired());
    EXPECT_EQ(log.statuses(3), (Texts{"窗口3调用接受完成任务线程"}));
}

}  // namespace
}  // namespace orlo::test
