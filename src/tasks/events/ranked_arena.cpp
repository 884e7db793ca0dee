#include "orlo/tasks/ranked_arena.h"

#include "orlo/core/commands.h"
#include "orlo/core/mode_table.h"
#include "orlo/recognition/clicks.h"
#include "orlo/recognition/moves.h"

#include <array>
#include <optional>

namespace orlo {
namespace {

// "段位" marks every checked row "开始运行2" and starts each worker half a second later.
constexpr CommandStart kArenaCommandStart{StartMarker::ArenaRows, ThreadListKind::Stoppable, 50, 500};

constexpr Region kActivitiesButtonRegion{555, 2, 666, 44};
constexpr std::string_view kActivitiesButton = R"(段位赛的图\\玩法活动.bmp|段位赛的图\\玩法活动1.bmp)";
constexpr int kActivitiesDx = 10, kActivitiesDy = 10;
constexpr Region kCompetitionTabRegion{185, 615, 309, 688};
constexpr std::string_view kCompetitionTab = R"(段位赛的图\\竞技的竞.bmp|段位赛的图\\竞技的竞被选中状态.bmp)";
constexpr Region kRankedEntryRegion{197, 171, 532, 335};
constexpr std::string_view kRankedEntry =
    R"(段位赛的图\\段位位.bmp|段位赛的图\\段位新.bmp|段位赛的图\\段位新1.bmp|段位赛的图\\段位头.bmp)";
constexpr int kRankedEntryDirection = 3;
constexpr Region kNoviceBracketRegion{437, 285, 754, 536};
constexpr std::string_view kNoviceBracket = R"(段位赛的图\\段位选择1.bmp|段位赛的图\\初级段位.bmp)";
constexpr int kNoviceBracketDy = 15;

constexpr Region kRankedPanelButtonRegion{1174, 288, 1269, 585};
constexpr std::string_view kRankedPanelButton =
    R"(段位赛的图\\段位里小段.bmp|段位赛的图\\段位里段.bmp|段位赛的图\\段位段.bmp)";
constexpr Region kSignUpRegion{759, 567, 888, 596};
constexpr std::string_view kSignUpButton = R"(段位赛的图\\段位报名.bmp|段位赛的图\\段位报名1.bmp)";
constexpr Region kContinueRegion{640, 563, 786, 608};
constexpr std::string_view kContinueButton = R"(段位赛的图\\段位继续报名.bmp)";
constexpr int kContinueWaitMs = 120000;

constexpr Region kCoachmanRegion{340, 31, 1120, 589};
constexpr std::string_view kCoachman =
    R"(段位赛的图\\车夫.bmp|段位赛的图\\车夫1.bmp|段位赛的图\\车夫2.bmp|段位赛的图\\车夫3.bmp)";
constexpr Region kReturnIconRegion{0, 0, 840, 596};
constexpr std::string_view kReturnIcon = R"(段位赛的图\\返回图标.bmp)";
constexpr Region kItemBarRegion{78, 660, 1166, 798};
constexpr std::string_view kReturnScroll = R"(回城卷\\回城卷.bmp|回城卷\\回城卷1.bmp|回城卷\\回城卷2.bmp)";
constexpr int kKingCityOnMapX = 1031, kKingCityOnMapY = 341;
constexpr int kPanelRestX = 204, kPanelRestY = 199;

// The two return-icon clicks: 10 px right of the corner, 7 and then 8 px below it.
struct ReturnClick {
    std::string_view status;
    int dy;
};
constexpr std::array<ReturnClick, 2> kReturnClicks{{
    {.status = "进入找返回功能程序", .dy = 7},
    {.status = "进入找返王城程序", .dy = 8},
}};
constexpr int kReturnDx = 10;

// Status texts. Those ending in x or y are followed by the match's coordinate.
constexpr std::string_view kActivitiesFoundStatus = "已经进入第一逻辑";
constexpr std::string_view kActivitiesXStatus = "打出活动日常x";
constexpr std::string_view kActivitiesYStatus = "打出活动日常y";
constexpr std::string_view kCompetitionFoundStatus = "已经进入选择段位赛";
constexpr std::string_view kRankedFoundStatus = "已经进入第三逻辑";  // the ranked entry and the bracket alike
constexpr std::string_view kBracketXStatus = "打出场次x";
constexpr std::string_view kBracketYStatus = "打出场次y";
constexpr std::string_view kStartTimeStatus = "开始段位时间";  // followed by the start time
constexpr std::string_view kSignUpStartedStatus = "进入报名段位逻辑";
constexpr std::string_view kPanelFoundStatus = "已经找到段位";
constexpr std::string_view kSignUpFoundStatus = "已经找到段位报名字体";
constexpr std::string_view kContinueFoundStatus = "已经找到继续报名字体";
constexpr std::string_view kContinuedStatus = "继续报名成功";
constexpr std::string_view kSignUpsEndedStatus = "段位结束";
constexpr std::string_view kWaitingForCoachmanStatus = "等待找到车夫";
constexpr std::string_view kCoachmanClickedStatus = "已经点击车夫";
constexpr std::string_view kReturnXStatus = "x";
constexpr std::string_view kReturnYStatus = "y";

std::string With(std::string_view text, int number) { return std::string(text) + std::to_string(number); }

void NoPause(const Row&) {}
void ActivitiesPause(const Row& row) {
    row.pause(1000);
    row.shortPause();
}

// Looks for a picture until it shows; a miss with a stop request gives up (nothing), any other
// miss runs `onMiss` and looks again.
std::optional<Found> WaitFor(const Row& row, const Region& region, std::string_view pictures,
                             void (*onMiss)(const Row&) = NoPause, int direction = 0) {
    for (;;) {
        if (auto hit = row.find(region, pictures, kTolerantColour, 0.9, direction)) return hit;
        if (row.stopRequested()) return std::nullopt;
        onMiss(row);
    }
}

void HighBracket(const Row&) {}    // no flow in the game: only the status
void MiddleBracket(const Row&) {}  // the box lists it, and it does nothing: no flow, no status

constexpr ModeEntry<FlowJob> kArenaFlows[]{
    {"初级场", {EnterNoviceBracket, "已经进入初级场"}},
    {"会自动继续报名剩下所有场次", {AutoContinueSignUp, "已经打完"}},
    {"高级场", {HighBracket, "已经进入段位高级场"}},
    {"出段位场", {LeaveArena, "已返回王城"}},
    {"中级场", {MiddleBracket}},
};

}  // namespace

void RankedArenaCommand(Runtime& rt) { RunCommandStart(rt, kArenaCommandStart, RankedArenaTask); }

void RankedArenaTask(Runtime& rt, int rowNumber) {
    const Row row(rt, rowNumber);
    if (const FlowJob* flow = ArenaFlowTable().find(row.option(kArenaModeBox))) RunFlowJob(row, *flow);
}

ModeTable<FlowJob> ArenaFlowTable() { return kArenaFlows; }

void EnterNoviceBracket(const Row& row) {
    ClosePopups(row);
    ClosePopups(row);

    if (const auto button = WaitFor(row, kActivitiesButtonRegion, kActivitiesButton, ActivitiesPause)) {
        row.setStatus(kActivitiesFoundStatus);
        row.shortPause();
        const int x = button->x + kActivitiesDx, y = button->y + kActivitiesDy;
        row.automation().MoveTo(x, y);
        row.setStatus(With(kActivitiesXStatus, button->x));
        row.pause(1000);
        row.setStatus(With(kActivitiesYStatus, button->y));
        row.pause(1000);
        ClickAt(row, x, y);
        row.shortPause();
    }

    if (const auto tab = WaitFor(row, kCompetitionTabRegion, kCompetitionTab)) {
        row.setStatus(kCompetitionFoundStatus);
        row.shortPause();
        row.automation().MoveTo(tab->x, tab->y);
        row.shortPause();
        ClickAt(row, tab->x, tab->y);
        row.shortPause();
    }

    if (const auto entry = WaitFor(row, kRankedEntryRegion, kRankedEntry, NoPause, kRankedEntryDirection)) {
        row.setStatus(kRankedFoundStatus);
        row.shortPause();
        row.automation().MoveTo(entry->x, entry->y);
        row.pause(1000);
        ClickAt(row, entry->x, entry->y);
        row.pause(1000);
        ClickAt(row, entry->x, entry->y);
    }

    if (const auto bracket = WaitFor(row, kNoviceBracketRegion, kNoviceBracket)) {
        row.setStatus(kRankedFoundStatus);
        row.shortPause();
        const int x = bracket->x, y = bracket->y + kNoviceBracketDy;
        row.automation().MoveTo(x, y);
        row.setStatus(With(kBracketXStatus, bracket->x));
        row.pause(3000);
        row.setStatus(With(kBracketYStatus, bracket->y));
        row.pause(1000);
        ClickAt(row, x, y);
        row.shortPause();
    }
}

void AutoContinueSignUp(const Row& row) {
    const std::string startTime = StartTimeText(row.runtime().localTime());
    row.setStatus(std::string(kStartTimeStatus) + startTime);
    row.pause(1200);
    row.setStatus(kSignUpStartedStatus);
    row.pause(1200);

    while (!row.stopRequested()) {
        if (const auto button = row.find(kRankedPanelButtonRegion, kRankedPanelButton, kTolerantColour)) {
            row.setStatus(kPanelFoundStatus);
            row.shortPause();
            row.automation().MoveTo(button->x, button->y);
            ClickAt(row, button->x, button->y);
            break;
        }
    }

    if (!row.stopRequested()) {
        if (const auto signUp = row.find(kSignUpRegion, kSignUpButton, kTolerantColour)) {
            row.setStatus(kSignUpFoundStatus);
            row.pause(1000);
            row.automation().MoveTo(signUp->x, signUp->y);
            row.pause(1000);
            ClickAt(row, signUp->x, signUp->y);
            row.pause(1000);
        }
    }

    int continued = 0;
    for (;;) {
        if (row.stopRequested()) return;
        const auto button = row.find(kContinueRegion, kContinueButton, kTolerantColour);
        if (!button) continue;
        if (row.stopRequested()) break;  // a match seen together with a stop request is left alone
        row.setStatus(kContinueFoundStatus);
        row.pause(1000);
        row.automation().MoveTo(button->x, button->y);
        row.pause(1000);
        row.pause(1000);
        ClickAt(row, button->x, button->y);
        ++continued;
        row.setStatus(kContinuedStatus);
        row.pause(kContinueWaitMs);
        if (row.stopRequested() || continued == kContinueSignUps) {
            row.setStatus(kSignUpsEndedStatus);
            break;
        }
    }
    row.setStatus(std::string(kStartTimeStatus) + startTime);
}

void LeaveArena(const Row& row) {
    UseReturnScroll(row);
    row.shortPause();
    OpenWorldMap(row);
    row.shortPause();
    ClickAt(row, kKingCityOnMapX, kKingCityOnMapY);
    row.pause(3000);
    ClosePopups(row);
    row.shortPause();
    row.pause(10000);

    for (;;) {
        const auto coachman = row.find(kCoachmanRegion, kCoachman, kTolerantColour);
        row.setStatus(kWaitingForCoachmanStatus);
        if (coachman) {
            row.shortPause();
            ClickAt(row, coachman->x, coachman->y);
            row.shortPause();
            row.setStatus(kCoachmanClickedStatus);
            break;
        }
        if (row.stopRequested()) return;
        row.shortPause();
    }

    for (const ReturnClick& click : kReturnClicks) {
        const auto icon = WaitFor(row, kReturnIconRegion, kReturnIcon);
        if (!icon) return;
        row.setStatus(click.status);
        row.shortPause();
        ClickAt(row, icon->x + kReturnDx, icon->y + click.dy);
        row.setStatus(With(kReturnXStatus, icon->x));
        row.pause(2000);
        row.setStatus(With(kReturnYStatus, icon->y));
        row.pause(2000);
        row.shortPause();
    }
}

void UseReturnScroll(const Row& row) {
    if (const auto scroll = row.find(kItemBarRegion, kReturnScroll)) RightClickAt(row, scroll->x, scroll->y);
    row.shortPause();
    row.automation().MoveTo(kPanelRestX, kPanelRestY);
}

std::string StartTimeText(const LocalDateTime& t) {
    std::string text = std::to_string(t.year) + "年" + std::to_string(t.month) + "月" + std::to_string(t.day) + "日";
    if (t.hour == 0 && t.minute == 0 && t.second == 0) return text;
    text += std::to_string(t.hour) + "时";
    if (t.minute == 0 && t.second == 0) return text;
    text += std::to_string(t.minute) + "分";
    if (t.second == 0) return text;
    return text + std::to_string(t.second) + "秒";
}

}  // namespace orlo
