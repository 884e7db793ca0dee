// The command "起号", its mode table, the quest accept thread beside "到30级", and the
// next-point signal through a whole run.

#include "creation_fixture.h"
#include "orlo/core/commands.h"

namespace orlo::test {
namespace {

// Everything PhoenixCityQuests clicks, so a run goes through every stage once.
Texts PhoenixPictures() {
    return {Q("起号出村.bmp"),         Q("起号出村棍子.bmp"),          Q("凤凰城学艺.bmp"),
            Q("起号出村苦练.bmp"),     Q(R"(蜻蜓\\起号寻路蜻蜓.bmp)"), Q("起号出村学艺.bmp"),
            Q("起号出村文先生.bmp"),   Q("起号出村同去.bmp"),          Q("起号出村猎狐.bmp"),
            Q("起号出村猎狐教导.bmp"), Q("起号出村猎狐同伴.bmp"),      Q("起号努力.bmp"),
            Q("起号出村偷猎.bmp"),     Q("起号出村偷猎此意.bmp"),      Q("起号出村偷猎过奖.bmp")};
}

class CreationCommandTest : public CreationTest {
protected:
    void showPhoenixCity(int row) {
        showAll(row, PhoenixPictures(), 20);
        screen(row).show(Q("开服狂欢新子.bmp"), 700, 40);
        screen(row).show(Q("一键202.bmp"), 700, 580);
    }

    // Besides Phoenix city: the creation screen with its name label, the martial exam and the
    // monkey's box, and the dragonfly panel ready to fly, so every mode's flow runs its course.
    void showEveryRoad(int row) {
        showPhoenixCity(row);
        screen(row).show(R"(新区功能\\一键创号\\荐字.bmp)", 100, 100);
        screen(row).show(R"(新区功能\\一键创号\\起号名字.bmp)", 60, 235);
        showAll(row,
                {Q("起号玉佩告答题文考.bmp"), Q("起号玉佩告答题何以.bmp"), Q("起号武考接受任务.bmp"),
                 Q("起号完成任务武考.bmp"), Q("起号武考皇族.bmp"), Q("起号箱子.bmp"), Q("起号箱子皇室.bmp"),
                 Q("起号箱子皇室告别.bmp")},
                40);
        showReadyDragonflyPanel(row);
    }
};

TEST_F(CreationCommandTest, StartsOneWorkerPerCheckedRowWithAWindow) {
    addRows({true, false, true, false});
    const int extra = rt->table.appendRow() + 1;  // a checked row without a game window
    rt->table.setChecked(extra, 1);
    mode("");  // workers that end at once
    ASSERT_TRUE(finish(rt->runCommand(CreationCommand)));
    ASSERT_TRUE(finishAll());
    const auto workers = rt->stoppableThreads.snapshot();
    ASSERT_EQ(workers.size(), 2u);
    EXPECT_EQ(workers[0]->row(), 1);
    EXPECT_EQ(workers[1]->row(), 3);
    // Each start marks every checked row, the one without a window too.
    for (int r : {1, 3, extra}) EXPECT_EQ(log.statuses(r), (Texts{"开始运行1", "开始运行1"})) << r;
    for (int r : {2, 4}) EXPECT_TRUE(log.statuses(r).empty()) << r;
    EXPECT_TRUE(log.inputs().empty());
    // One worker start per 50 ms row pause, marking every table row each time.
    EXPECT_GE(now(), 4 * 50 + 2 * 5 * 50);
}

TEST_F(CreationCommandTest, ModesRunTheirFlowAndWriteTheirClosingStatus) {
    struct Case {
        const char* mode;
        const char* closing;     // "" : none
        const char* flowStatus;  // a status the flow itself writes; "" : the flow never ran
    };
    const Case cases[] = {
        {"凤凰城任务合集", "测试完成", "已经点击一键202"},
        {"测试任务1", "", "已经点击一键202"},
        // CreateCharacter: the login finds the creation screen, the name is typed, the cleanup ends it.
        {"一键创号", "好像创建成功了呢", "进入新输入功能逻辑"},
        // ResumeFromExam: the martial exam, the box, the flight, then Phoenix city.
        {"测试任务", "", "已经点击起号凭证接受任务"},
        {"到30级 ", "", ""},  // exact equality: a trailing space matches nothing
        {"测试", "", ""},
    };
    addRows(1);
    rt->accountLines.push_back("acc1=pw1");
    showEveryRoad(1);
    for (const auto& c : cases) {
        log.clear();
        mode(c.mode);
        ASSERT_TRUE(finish(rt->runCommand(CreationCommand))) << c.mode;
        ASSERT_TRUE(finishAll()) << c.mode;
        Texts expected{"开始运行1"};
        const Texts statuses = log.statuses(1);
        if (*c.flowStatus) {
            EXPECT_TRUE(wrote(c.flowStatus)) << c.mode;
            const std::string lastOfFlow =
                std::string(c.mode) == "一键创号" ? "账号登录完毕" : "已经点击一键202";
            EXPECT_EQ(statuses.back(), *c.closing ? c.closing : lastOfFlow) << c.mode;
            if (*c.closing) {
                EXPECT_EQ(statuses.at(statuses.size() - 2), lastOfFlow) << c.mode;
            }
            // One closing status at most, and only the mode's own.
            for (const char* closing : {"测试完成", "好像创建成功了呢", "已经全部到30级了呢"})
                EXPECT_EQ(statusCount(closing), std::string_view(c.closing) == closing ? 1u : 0u) << c.mode;
        } else {
            EXPECT_EQ(statuses, expected) << c.mode;
            EXPECT_TRUE(log.inputs(1).empty()) << c.mode;
        }
    }
}

TEST_F(CreationCommandTest, PhoenixModeStartsWithTheTrackerAfterOneSecond) {
    addRows(1);
    showPhoenixCity(1);
    mode("凤凰城任务合集");
    ASSERT_TRUE(runOnRow(1, [](Row& r) { CreationWorker(r.runtime(), r.number()); }));
    const auto inputs = log.events(Event::Kind::Input, 1);
    ASSERT_FALSE(inputs.empty());
    EXPECT_EQ(inputs.front().text, "MoveTo 1034,269");
    EXPECT_EQ(inputs.front().t, 1000);
    EXPECT_EQ(log.statuses(1).back(), "测试完成");
}

// With "下一点" in the run-state from the start, every loop of "到30级" that tests it leaves
// at once, the others run their course, and the flow reaches its end.
TEST_F(CreationCommandTest, NextPointMakesEveryLaterLoopThatTestsItLeave) {
    addRows(1);
    ScriptedScreen& s = screen(1);
    s.setSearchTime(50);  // the accept thread polls without pauses
    s.show(Q("起号我这就去.bmp"), 900, 560);
    s.show(Q(R"(蜻蜓\\蜻蜓.bmp)"), 400, 400);
    showAll(1, {Q("起号玉佩告答题.bmp"), Q("起号玉佩告答题8重.bmp"), Q("起号玉佩告答题清源村.bmp"),
                Q("起号玉佩告答题本善.bmp"), Q("起号玉佩告答题做任务.bmp"), Q("起号玉佩告答题通过.bmp"),
                Q("起号玉佩告答题文考.bmp"), Q("起号玉佩告答题何以.bmp"), Q("起号武考接受任务.bmp"),
                Q("起号完成任务武考.bmp"), Q("起号武考皇族.bmp"), Q("起号箱子皇室告别.bmp")});
    showReadyDragonflyPanel();
    showPhoenixCity(1);
    rt->runStates.set(1, "下一点");
    mode("到30级");
    auto worker = startOnRow(1, [](Row& r) { CreationWorker(r.runtime(), r.number()); });
    ASSERT_TRUE(finish(worker));
    ASSERT_FALSE(clock.expired());

    // B skipped, C left before its first pass, F at the start of its first cycle, Q6 likewise.
    EXPECT_FALSE(wrote("能力|踏上循环已经退出"));
    EXPECT_FALSE(wrote("暂时没找到棍子职业呢"));
    EXPECT_TRUE(wrote("棍子选择循环退出"));
    EXPECT_TRUE(wrote("跳到下一个任务"));
    EXPECT_FALSE(wrote("准备进行画师任务0次"));
    EXPECT_TRUE(wrote("手动跳出打猴子箱子任务"));
    EXPECT_FALSE(wrote("已经点击起号箱子皇室告别"));
    // Loops that do not test it ran: the errand five times, the quiz and the exam once.
    EXPECT_EQ(statusCount("已经完成秘籍收藏家任务"), 0u);
    EXPECT_TRUE(wrote("已经点击武考接受任务"));
    EXPECT_TRUE(wrote("已经点击起号凭证接受任务"));
    EXPECT_TRUE(wrote("即将启动凤凰城任务合集"));
    EXPECT_EQ(log.statuses(1).back(), "已经全部到30级了呢");

    // The accept thread outlives the flow, "下一点" does not end it, a stop does.
    ASSERT_EQ(rt->threads().runningCount(), 1u);
    ASSERT_EQ(rt->stoppableThreads.size(), 1u);
    advance(60000);
    EXPECT_EQ(rt->threads().runningCount(), 1u);
    rt->runStates.set(1, "停止");
    ASSERT_TRUE(finishAll());
}

TEST_F(CreationCommandTest, AcceptThreadIsListedWithItsRowAndStatedFirst) {
    addRows({false, false, true});
    screen(3).setSearchTime(50);
    mode("到30级");
    ASSERT_TRUE(finish(rt->runCommand(CreationCommand)));
    ASSERT_TRUE(awaitStatus("能力|踏上循环已经退出", 1, 3));
    const auto workers = rt->stoppableThreads.snapshot();
    ASSERT_EQ(workers.size(), 2u);
    EXPECT_EQ(workers[1]->row(), 3);
    const Texts statuses = log.statuses(3);
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ(statuses[0], "开始运行1");
    EXPECT_EQ(statuses[1], "窗口3调用接受完成任务线程");

    // The stop command ends both workers of the row.
    ASSERT_TRUE(finish(StopCommand(*rt)));
    ASSERT_TRUE(finishAll());
    EXPECT_EQ(rt->table.status(3), "停止");
}

}  // namespace
}  // namespace orlo::test
