#include "orlo/tasks/card_route.h"

#include "orlo/recognition/clicks.h"
#include "orlo/recognition/moves.h"

#include <array>
#include <string>

namespace orlo {
namespace {

constexpr Region kChariotRegion{136, 675, 513, 744};
constexpr std::string_view kChariotIcon = "战车1.bmp|战车2.bmp";
constexpr Region kRevivePromptRegion{238, 125, 1148, 656};
constexpr std::string_view kRevivePrompt = "复活.bmp";
constexpr Region kScissorsRegion{436, 121, 952, 654};
constexpr std::string_view kScissors = "剪刀.bmp|剪刀2.bmp|cq.bmp";
constexpr Region kRedPacketRegion{1026, 378, 1079, 558};
constexpr std::string_view kRedPacket = "红包橙色.bmp";
constexpr Region kCultivationRegion{1082, 500, 1260, 656};
constexpr std::string_view kCultivationWords = "jc|jc1|jc3|检测|检测1";
constexpr Region kEndOfRouteRegion{1088, 437, 1260, 656};
constexpr std::string_view kEndOfRouteWords = "jc|国标绑银|jc3|检测|检测1";
constexpr std::string_view kWordColours =
    "00ff46-000000|00ff00-000000|da70d6-000000|00ff46-000000|da70d6-000000";
constexpr Region kSouthSuburbNameRegion{1084, -9, 1255, 193};
constexpr Region kBorderNameRegion{1201, 1, 1235, 24};
constexpr std::string_view kMapNameColour = "ffffff-000000";

constexpr Region kWelfareNpcRegion{200, 220, 1280, 800};
constexpr std::string_view kWelfareNpc =
    R"(huanbangyintu\\福利姐姐.bmp|huanbangyintu\\福利姐姐1.bmp|huanbangyintu\\福利姐姐2.bmp|)"
    R"(huanbangyintu\\福利姐姐3.bmp|huanbangyintu\\福利姐姐4.bmp|)";
constexpr Region kExchangeOptionRegion{36, 36, 397, 328};
constexpr std::string_view kExchangeOption = R"(huanbangyintu\\工资兑换银子.bmp)";
constexpr Region kExchangeConfirmRegion{3, 2, 1272, 795};
constexpr std::string_view kExchangeConfirm = "确定.bmp|确定1.bmp|确定2.bmp|确定3.bmp|确定4.bmp|确定5.bmp";

constexpr int kEsc = 27, kKey0 = 48, kKey5 = 53;

struct Checkpoint {
    int n;
    int x, y;  // world-map point
    const DragonflyTrip* flagPoint;
};
constexpr std::array<Checkpoint, 5> kCheckpoints{{
    {1, 939, 558, &kFlagPoint1},
    {2, 1154, 636, &kFlagPoint2},
    {3, 347, 249, &kFlagPoint3},
    {4, 429, 450, &kFlagPoint4},
    {5, 798, 324, &kFlagPoint5},
}};

std::string Numbered(int n, std::string_view text) { return std::to_string(n) + std::string(text); }
std::string JumpTo(int n) { return "跳到" + std::to_string(n) + "点"; }

bool NextPointSignalled(const Row& row) { return row.runState() == kNextPointText; }

// Chariot lost: revive, then fly to the checkpoint's flag point.
bool ReviveAndFly(const Row& row, const Checkpoint& cp) {
    if (cp.n >= 3) {
        if (row.stopRequested()) return false;
    } else {
        row.shortPause();
    }
    ClosePopups(row);
    row.shortPause();
    if (cp.n == 3)
        ReviveIfDead(row);
    else
        SafeRevive(row);
    if (cp.n <= 3) {
        row.pause(3000);
    } else if (cp.n == 4) {
        row.shortPause();
        row.pause(1000);
    } else {
        row.shortPause();
    }
    ClosePopups(row);
    row.shortPause();
    if (cp.n == 5)
        FlyToFlagPoint5AndCheckIn(row);
    else
        FlyByDragonfly(row, *cp.flagPoint);
    return true;
}

void ClickOnWorldMap(const Row& row, int x, int y) {
    OpenWorldMap(row);
    row.shortPause();
    ClickAt(row, x, y);
    row.shortPause();
}

// Riding with the chariot: walk to the checkpoint by map clicks.
void RideTo(const Row& row, const Checkpoint& cp) {
    switch (cp.n) {
        case 1:
        case 2:
            ClickOnWorldMap(row, cp.x, cp.y);
            row.setStatus(cp.n == 1 ? "走往1卡中" : "走往二卡中");
            row.shortPause();
            ClosePopups(row);
            row.pause(cp.n == 1 ? 1000 : 20000);
            break;
        case 3:
            row.shortPause();
            row.setStatus("准备执行王进南。");
            WalkToSouthSuburb(row);
            row.shortPause();
            ClosePopups(row);
            row.shortPause();
            ClickOnWorldMap(row, cp.x, cp.y);
            break;
        case 4:
            row.shortPause();
            row.setStatus("准备执行南进边。");
            row.shortPause();
            WalkToBorder(row);
            row.shortPause();
            ClosePopups(row);
            row.shortPause();
            ClickOnWorldMap(row, cp.x, cp.y);
            break;
        case 5:
            row.shortPause();
            for (int pass = 0; pass < 2; ++pass) {
                ClickOnWorldMap(row, cp.x, cp.y);
                ClosePopups(row);
                if (pass == 0)
                    row.shortPause();
                else
                    row.pause(10000);
            }
            ClosePopups(row);
            break;
    }
}

// What follows the approach; false when the route ends at a stop check.
bool CheckInAt(const Row& row, const Checkpoint& cp) {
    switch (cp.n) {
        case 1:
            CardCheckIn(row, cp.x, cp.y, 1);
            break;
        case 2:
            CardCheckIn(row, cp.x, cp.y, 2);
            row.setStatus("任务2卡执行完成。");
            row.shortPause();
            ClosePopups(row);
            row.shortPause();
            ClosePopups(row);
            row.shortPause();
            break;
        case 3:
            row.pause(10000);
            if (row.stopRequested()) return false;
            CardCheckIn(row, cp.x, cp.y, 3);
            row.setStatus("任务3卡执行完成。");
            ClosePopups(row);
            row.shortPause();
            break;
        case 4:
            row.pause(20000);
            if (row.stopRequested()) return false;
            CardCheckIn(row, cp.x, cp.y, 4);
            row.setStatus("任务4卡执行完成。");
            row.pause(1000);
            row.shortPause();
            ClosePopups(row);
            row.shortPause();
            break;
        case 5:
            row.setStatus("蜻蜓飞总镖头");
            if (row.stopRequested()) return false;
            row.shortPause();
            CardCheckIn(row, cp.x, cp.y, 5);
            break;
    }
    return true;
}

// How a check-in's waiting ends: quietly, or with the closing status.
enum class CheckInEnd { Quiet, Close };

void ClickRevivePrompt(const Row& row, bool announce) {
    if (auto prompt = row.find(kRevivePromptRegion, kRevivePrompt)) {
        if (announce) {
            row.setStatus("程序执行到复活处");
            row.shortPause();
        }
        row.dm().MoveTo(prompt->x, prompt->y);
        row.shortPause();
        row.dm().LeftClick();
    }
}

// Hands the next-point signal on: every row still signalled is told where it jumps.
CheckInEnd TakeNextPointSignal(const Row& row, int n) {
    row.randomPause(200, 400);
    row.setRunState("1");
    const int rows = static_cast<int>(row.runtime().stoppableThreads.size());
    for (int r = 1; r <= rows; ++r) {
        if (row.runtime().runStates.get(r) == kNextPointText) Row(row.runtime(), r).setStatus(JumpTo(n + 1));
        row.shortPause();
    }
    row.shortPause();
    row.setStatus("手动停止识别打卡");
    row.shortPause();
    return CheckInEnd::Close;
}

CheckInEnd JumpOnSignal(const Row& row, int n) {
    row.setRunState("1");
    row.setStatus(JumpTo(n + 1));
    return CheckInEnd::Close;
}

// Checkpoints 1 to 4: wait for finger-guessing or a cultivation check.
CheckInEnd AwaitMiniGame(const Row& row, int n) {
    for (;;) {
        if (row.stopRequested()) return CheckInEnd::Quiet;
        row.randomPause(800, 1800);
        if (NextPointSignalled(row)) return TakeNextPointSignal(row, n);

        row.shortPause();
        ClickRevivePrompt(row, true);
        row.shortPause();
        row.shortPause();

        const bool cultivation = row.findText(kCultivationRegion, kCultivationWords, kWordColours).has_value();
        row.setStatus("修为识别中");
        if (NextPointSignalled(row)) return JumpOnSignal(row, n);
        if (cultivation) {
            ClosePopups(row);
            row.shortPause();
            ReviveIfDead(row);
            if (!row.stopRequested()) {
                row.setStatus(Numbered(n, "卡未进行猜拳"));
                row.pause(2000);
            }
            row.pause(1000);
            return CheckInEnd::Close;
        }

        row.shortPause();
        row.setStatus("程序跳过修为处");
        row.shortPause();
        const bool scissors = row.find(kScissorsRegion, kScissors).has_value();
        row.setStatus("剪刀识别中");
        if (NextPointSignalled(row)) return JumpOnSignal(row, n);
        if (!scissors) {
            row.pause(1500);
            continue;
        }

        row.setStatus("进入剪刀识别");
        if (row.find(kScissorsRegion, kScissors)) {
            ReviveIfDead(row);
            row.shortPause();
            ClickAt(row, 661, 576);  // the scissors choice
        } else {
            ClosePopups(row);
            row.shortPause();
            ReviveIfDead(row);
        }
        row.shortPause();
        row.setStatus("已经点击剪刀");
        row.pause(1000);
        return CheckInEnd::Quiet;
    }
}

// The last checkpoint: claim the red packet until it is gone or the route's end shows.
CheckInEnd ClaimRedPackets(const Row& row) {
    for (;;) {
        if (row.stopRequested()) return CheckInEnd::Quiet;
        ClosePopups(row);
        row.shortPause();
        ClickRevivePrompt(row, false);
        row.shortPause();

        const bool packet = row.find(kRedPacketRegion, kRedPacket).has_value();
        row.setStatus("红包识别中");
        if (row.stopRequested()) return CheckInEnd::Quiet;

        if (packet) {
            for (;;) {
                const bool stillThere = row.find(kRedPacketRegion, kRedPacket).has_value();
                if (row.stopRequested() || !stillThere) {
                    row.setStatus("跳过红包识别");
                    return CheckInEnd::Close;
                }
                DismissConfirmations(row);
                row.pause(50);
                ClickAt(row, 912, 452);
                row.shortPause();
                ClickAt(row, 639, 490);
                row.shortPause();
                ClickAt(row, 639, 490);
                row.shortPause();
                row.setStatus("已领取红包");
                row.shortPause();
                if (row.stopRequested()) {
                    row.setStatus("跳过红包识别");
                    return CheckInEnd::Close;
                }
                row.randomPause(1000, 1500);
            }
        }

        row.shortPause();
        if (row.findText(kEndOfRouteRegion, kEndOfRouteWords, kWordColours)) {
            if (!row.stopRequested()) row.setStatus("猜拳停止");
            return CheckInEnd::Close;
        }
        row.randomPause(1000, 1500);
    }
}

}  // namespace

void CardRoute(const Row& row) {
    for (int i = 0; i < 3; ++i) {
        ClosePopups(row);
        row.shortPause();
    }
    for (const Checkpoint& cp : kCheckpoints) {
        if (row.find(kChariotRegion, kChariotIcon, kTolerantColour)) {
            RideTo(row, cp);
        } else if (!ReviveAndFly(row, cp)) {
            return;
        }
        if (!CheckInAt(row, cp)) return;
    }
}

void CardCheckIn(const Row& row, int x, int y, int n) {
    GoToCardPoint(row, x, y);
    row.shortPause();
    if (!row.stopRequested()) {
        row.randomPause(200, 500);
        row.setStatus(Numbered(n, "点等车"));
    }
    const CheckInEnd end = n >= 5 ? ClaimRedPackets(row) : AwaitMiniGame(row, n);
    if (end == CheckInEnd::Close) row.setStatus("自动打卡程序关闭");
}

void GoToCardPoint(const Row& row, int x, int y) {
    CentreClick(row);
    row.shortPause();
    ClickOnWorldMap(row, x, y);
    ClosePopups(row);
    row.shortPause();
    row.pause(5000);
}

void CentreClick(const Row& row) {
    ClickAt(row, 640, 397);
    row.pause(200);
    ClickAt(row, 640, 397);
    row.pause(200);
    ClosePopups(row);
}

void WalkToSouthSuburb(const Row& row) {
    for (;;) {
        row.shortPause();
        ClickOnWorldMap(row, 1195, 677);
        OpenWorldMap(row);
        row.shortPause();
        row.pause(5000);
        if (row.findText(kSouthSuburbNameRegion, "南郊", kMapNameColour)) {
            row.shortPause();
            return;
        }
        row.shortPause();
    }
}

void WalkToBorder(const Row& row) {
    for (;;) {
        if (row.stopRequested()) return;
        row.shortPause();
        ClickOnWorldMap(row, 1222, 258);
        OpenWorldMap(row);
        row.shortPause();
        row.pause(10000);
        if (row.findText(kBorderNameRegion, "边境", kMapNameColour)) return;
        row.shortPause();
        if (row.stopRequested()) return;
    }
}

void FlyToFlagPoint5AndCheckIn(const Row& row) {
    FlyByDragonfly(row, kFlagPoint5);
    const Checkpoint& last = kCheckpoints.back();
    CardCheckIn(row, last.x, last.y, last.n);
}

void BoundSilverExchange(const Row& row) {
    FlyByDragonfly(row, kBoundSilverTrip);
    row.pause(500);
    ClosePopups(row);
    row.pause(500);

    std::optional<Found> option;
    for (;;) {
        const auto npc = row.find(kWelfareNpcRegion, kWelfareNpc, kTolerantColour);
        row.setStatus("寻找福利姐姐中");
        if (npc) {
            row.shortPause();
            row.setStatus("找到福利姐姐");
            row.dm().MoveTo(npc->x, npc->y);
            row.pause(1000);
            row.dm().LeftClick();
        }
        if (row.stopRequested()) return;
        row.pause(1000);
        option = row.find(kExchangeOptionRegion, kExchangeOption);
        if (option) break;
        if (row.stopRequested()) return;
        row.shortPause();
    }

    row.shortPause();
    row.dm().MoveTo(option->x, option->y);
    row.pause(1000);
    row.dm().LeftClick();
    if (!row.stopRequested()) row.setStatus("换绑银中500");
    row.shortPause();
    for (int key : {kKey5, kKey0, kKey0}) {  // the amount 500
        row.dm().KeyPress(key);
        row.randomPause(300, 700);
    }

    if (auto confirm = row.find(kExchangeConfirmRegion, kExchangeConfirm, kExactColour, 0.8)) {
        row.shortPause();
        row.dm().MoveTo(confirm->x, confirm->y);
        row.shortPause();
        row.dm().LeftClick();
    }

    for (int i = 0; i < 3; ++i) {
        row.dm().KeyPress(kEsc);
        row.randomPause(300, 700);
    }
    ClosePopups(row);
    row.shortPause();
    ClosePopups(row);
    row.randomPause(300, 700);
    ClosePopups(row);
}

}  // namespace orlo
