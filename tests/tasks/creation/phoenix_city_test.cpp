// The Phoenix city quests on a scripted client. Searches take 10 ms of virtual time: the
// stages poll without pauses.

#include "creation_fixture.h"

namespace orlo::test {
namespace {

const std::string kFly = Q(R"(蜻蜓\\起号寻路蜻蜓.bmp)");
const std::string kPoaching = Q("起号出村偷猎.bmp");

// Each picture at its own place: (x, y) of the table.
struct Placed {
    const char* name;
    int x, y;
};
const Placed kCity[] = {
    {"起号出村.bmp", 150, 120},         {"起号出村棍子.bmp", 200, 120},
    {"凤凰城学艺.bmp", 250, 120},       {"起号出村苦练.bmp", 300, 120},
    {"起号出村学艺.bmp", 350, 120},     {"起号出村文先生.bmp", 400, 120},
    {"起号出村同去.bmp", 450, 120},     {"起号出村猎狐.bmp", 500, 120},
    {"起号出村猎狐教导.bmp", 550, 120}, {"起号出村猎狐同伴.bmp", 600, 120},
    {"起号努力.bmp", 650, 120},         {"起号出村偷猎.bmp", 700, 120},
    {"起号出村偷猎此意.bmp", 750, 120}, {"起号出村偷猎过奖.bmp", 800, 120},
};

class PhoenixCityTest : public CreationTest {
protected:
    void SetUp() override {
        addRows(1);
        screen(1).setSearchTime(10);
    }
    void showCity() {
        for (const auto& p : kCity) screen(1).show(Q(p.name), p.x, p.y);
        screen(1).show(kFly, 900, 300);
        screen(1).show(Q("开服狂欢新子.bmp"), 700, 40);
        screen(1).show(Q("一键202.bmp"), 700, 580);
    }
};

TEST_F(PhoenixCityTest, EveryStageOnceWithItsStatusesAndClickPoints) {
    showCity();
    ASSERT_TRUE(runOnRow(1, PhoenixCityQuests));
    const Texts expected = {"进入凤凰城任务1逻辑",
                            "已经点击完成任务：出村",
                            "棍子x=200棍子y=120",
                            "已经选择完棍子",
                            "已经点击我定要创番事业",
                            "进入凤凰城任务2学艺逻辑",
                            "已经点击完成愿学成万夫莫敌之勇",
                            "已经点击，我一定刻苦练功",
                            "蜻蜓x=900蜻蜓y=300",
                            "已经点击蜻蜓飞第一次",
                            "已经点击完成任务：学艺",
                            "已经点击闻先生",
                            "已经点击我与你同去",
                            "蜻蜓x=900蜻蜓y=300",
                            "已经点击蜻蜓飞第二次打猎狐",
                            "蜻蜓x=900蜻蜓y=300",
                            "已经点击蜻蜓第三次找吕思凌汇报",
                            "已经完成任务：猎狐",
                            "已经完成任务：多亏师傅教导",
                            "已经任务：同伴",
                            "已经点击徒儿一定努力练功决不懈怠",
                            "蜻蜓x=900蜻蜓y=300",
                            "已经点击蜻蜓第4次找吕飞烟汇报",
                            "已经任务：同伴",
                            "进入凤凰城棍子2逻辑",
                            "棍子x=200棍子y=120",
                            "已经选择完棍子",
                            "已经点击过奖了",
                            "30级咯，你看看到没到",
                            "已经任务：偷猎",
                            "已经任务：正有此意",
                            "蜻蜓x=900蜻蜓y=300",
                            "已经点击蜻蜓第5次打豹子",
                            "蜻蜓x=900蜻蜓y=300",
                            "已经点击蜻蜓第6次交豹子任务",
                            "已经完成任务：偷猎",
                            "已经点击偷猎过奖了",
                            "30级咯，即将进入一键202",
                            "新x=700新y=40",
                            "已经点击开服狂欢",
                            "已经点击一键202"};
    EXPECT_EQ(log.statuses(1), expected);
    // The staff answer: its picture, then 18 right and 113 below; 学艺 at (+47,+147).
    const Texts clicks = clickPoints();
    auto staff = std::find(clicks.begin(), clicks.end(), "200,120");
    ASSERT_NE(staff, clicks.end());
    EXPECT_EQ(*(staff + 1), "218,233");
    EXPECT_TRUE(clicked("297,267"));
    // The fox hunt leaves once 文先生 and 同去 are clicked: 猎狐 is not looked for before the
    // fox-hunt report.
    const auto firstFoxSearch = timeOf(Event::Kind::Find, Q("起号出村猎狐.bmp"));
    EXPECT_GT(firstFoxSearch, statusTime("已经点击蜻蜓第三次找吕思凌汇报"));
    // The fights: 17 s after the second press, 21 s after the fifth and the sixth.
    EXPECT_GE(statusTime("蜻蜓x=900蜻蜓y=300", 2) - statusTime("已经点击蜻蜓飞第二次打猎狐"), 17000);
    EXPECT_GE(statusTime("蜻蜓x=900蜻蜓y=300", 5) - statusTime("已经点击蜻蜓第5次打豹子"), 21000);
    EXPECT_GE(statusTime("已经完成任务：偷猎") - statusTime("已经点击蜻蜓第6次交豹子任务"), 21000);
    // The last input is the closing tracker click.
    EXPECT_EQ(clicks.back(), "1034,269");
}

TEST_F(PhoenixCityTest, MissingFifthDragonflySendsPoachingBackToItsStart) {
    showCity();
    auto worker = startOnRow(1, PhoenixCityQuests);
    ASSERT_TRUE(awaitStatus("已经任务：正有此意"));
    screen(1).hide(kFly);
    ASSERT_TRUE(awaitStatus("已经任务：偷猎", 2));
    EXPECT_FALSE(wrote("已经点击蜻蜓第5次打豹子"));
    // After the missing press, the next search is the stage's first picture.
    const auto finds = log.events(Event::Kind::Find, 1);
    const auto missed = statusTime("已经任务：正有此意");
    bool sawFly = false;
    for (const auto& e : finds) {
        if (e.t < missed) continue;
        if (sawFly) {
            EXPECT_EQ(e.text, kPoaching);
            break;
        }
        if (e.text.find("起号寻路蜻蜓") != std::string::npos) sawFly = true;
    }
    EXPECT_TRUE(sawFly);
}

TEST_F(PhoenixCityTest, EventIconIsClickedOnEveryPassUntilTheButtonShows) {
    showCity();
    screen(1).hide(Q("一键202.bmp"));
    auto worker = startOnRow(1, PhoenixCityQuests);
    ASSERT_TRUE(awaitStatus("已经点击开服狂欢", 3));
    screen(1).show(Q("一键202.bmp"), 700, 580);
    ASSERT_TRUE(finish(worker));
    EXPECT_EQ(log.statuses(1).back(), "已经点击一键202");
    EXPECT_TRUE(clicked("700,580"));
}

// Without the event's icon a pass starts again: 一键202 is not looked for, even when it shows.
TEST_F(PhoenixCityTest, EventButtonIsLookedForOnlyAfterTheIconWasClicked) {
    showCity();
    const std::string icon = Q("开服狂欢新子.bmp"), button = Q("一键202.bmp");
    screen(1).hide(icon);
    auto worker = startOnRow(1, PhoenixCityQuests);
    auto searchesOf = [&](const std::string& picture) {
        std::size_t n = 0;
        for (const auto& e : log.events(Event::Kind::Find, 1)) n += e.text == picture;
        return n;
    };
    ASSERT_TRUE(finish([&] { return searchesOf(icon) >= 3; }));
    EXPECT_EQ(searchesOf(button), 0u);
    EXPECT_FALSE(clicked("700,580"));
    screen(1).show(icon, 700, 40);
    ASSERT_TRUE(finish(worker));
    const Texts statuses = log.statuses(1);
    ASSERT_GE(statuses.size(), 3u);
    EXPECT_EQ(Texts(statuses.end() - 3, statuses.end()),
              (Texts{"新x=700新y=40", "已经点击开服狂欢", "已经点击一键202"}));
}

TEST_F(PhoenixCityTest, AStopRequestMovesTheFoxHuntReportAndCompanionStagesOn) {
    showCity();
    rt->runStates.set(1, "停止");
    auto worker = startOnRow(1, PhoenixCityQuests);
    ASSERT_TRUE(awaitStatus("30级咯，你看看到没到"));
    for (const char* skipped : {"已经点击完成任务：学艺", "已经点击闻先生", "已经完成任务：猎狐",
                                "已经点击徒儿一定努力练功决不懈怠"})
        EXPECT_FALSE(wrote(skipped)) << skipped;
    EXPECT_EQ(statusCount("已经任务：同伴"), 1u) << "only the second staff stage's";
    EXPECT_TRUE(wrote("已经点击蜻蜓第4次找吕飞烟汇报"));
}

}  // namespace
}  // namespace orlo::test
