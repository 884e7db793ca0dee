#include "orlo/tasks/siege.h"

#include "orlo/core/commands.h"
#include "orlo/core/keys.h"
#include "orlo/core/mode_table.h"
#include "orlo/recognition/clicks.h"
#include "orlo/recognition/moves.h"
#include "orlo/recognition/regions.h"

#include <array>

namespace orlo {
namespace {

// Siege workers live in SideThreads: the stop command leaves them to their own stop checks.
constexpr CommandStart kSiegeCommandStart{StartMarker::OwnRow, ThreadListKind::Side, 200};

// Status texts.
constexpr std::string_view kOccupyingStatus = "占领中";
constexpr std::string_view kGeneralAgainStatus = "点大将";
constexpr std::string_view kInvincibilityHelperStatus = "开始永久启动无敌线程";
constexpr std::string_view kInSecretRoomStatus = "进密室";
constexpr std::string_view kAtTotemStatus = "到图腾";
constexpr std::string_view kAtGeneralStatus = "到大将";
constexpr std::string_view kLeavingSecretRoomStatus = "出密室中...";
constexpr std::string_view kShadowSkillStatus = "释放孤光残影";
constexpr std::string_view kInvincibilitySkillStatus = "释放幻影迷踪";

constexpr Region kLocationRegion{7, 1, 1280, 798};
constexpr std::string_view kLocationList = "皇宫地毯.bmp|皇宫地毯2.bmp|王城密室.bmp";
constexpr int kSecretRoomIndex = 2;
constexpr Region kCarpetRegion{18, 63, 1257, 758};
constexpr std::string_view kCarpetList = "皇宫地毯.bmp|皇宫地毯2.bmp";
constexpr Region kPortraitRegion{23, 71, 641, 562};
constexpr std::string_view kTeleporterPortrait = "密室传送者头像.bmp";
constexpr Region kSecretRoomTitleRegion{1129, 5, 1277, 35};
constexpr std::string_view kSecretRoomTitle = "王城密室.bmp";
constexpr Region kGeneralRegion{4, 4, 1276, 797};
// The general as he shows on arrival. "大将头像.bmp" stands twice; both entries count in
// the numbering.
constexpr std::string_view kGeneralOnArrival =
    "大将头像.bmp|大将.bmp|大将头像.bmp|大将1.bmp|大将3.bmp|大将4.bmp|大将5.bmp|大将6.bmp|大将脑袋.bmp|"
    "大将脑袋1.bmp|大将脑袋2.bmp|大将脑袋3.bmp|大将脑袋4.bmp|大将脑袋5.bmp";
// The general to attack. "大将脑袋2.bmp." keeps its trailing dot on purpose: it names another
// file than "大将脑袋2.bmp", usually a missing one, so it matches nothing but keeps its place.
constexpr std::string_view kGeneralToAttack =
    "大将头像.bmp|大将.bmp|大将1.bmp|大将3.bmp|大将4.bmp|大将5.bmp|大将6.bmp|大将脑袋.bmp|大将脑袋1.bmp|"
    "大将脑袋2.bmp.|大将脑袋3.bmp|大将脑袋5.bmp";
constexpr std::string_view kGuildRevive = "帮会原地.bmp|帮会原地1.bmp";
constexpr Region kSkillBarRegion{116, 667, 1169, 801};
constexpr std::string_view kShadowSkill = "孤光残影.bmp|孤光残影1.bmp|孤光残影2.bmp|孤光残影4.bmp|孤光残影5.bmp";
constexpr std::string_view kInvincibilityReady =
    "占无敌.bmp|占无敌1.bmp|占无敌2.bmp|无敌2.bmp|无敌3.bmp|占无敌alt.bmp|占无敌ctl.bmp";
constexpr Region kBuffRegion{432, 9, 719, 221};
constexpr std::string_view kInvincibilityBuff =
    "无敌.bmp|无敌1.bmp|无敌2.bmp|占无敌3.bmp|召唤小无敌.bmp|召唤小无敌1.bmp|召唤大无敌.bmp";
constexpr Region kTotemRegion{141, 99, 1080, 706};
constexpr std::string_view kTotemPrompt = "双击图腾.bmp";
constexpr std::string_view kTotemConfirm = "图腾双击.bmp";
constexpr std::string_view kGuildName = "帮会f名字.bmp";
constexpr std::string_view kOccupying = "占领中.bmp";

// Points clicked on the world map.
constexpr Point kTeleporterOnMap{597, 371};
constexpr Point kGeneralOnMap{737, 493};
constexpr Point kSecretRoomExitOnMap{152, 306};

// A pause a table names: none, a short pause (100–300 ms) or a fixed one.
struct Pause {
    enum class Kind { None, Short, Fixed } kind = Kind::None;
    int ms = 0;
};
constexpr Pause kNoPause{};
constexpr Pause kShortPause{Pause::Kind::Short};
constexpr Pause Ms(int ms) { return {Pause::Kind::Fixed, ms}; }

void Take(const Row& row, const Pause& pause) {
    switch (pause.kind) {
        case Pause::Kind::None:
            break;
        case Pause::Kind::Short:
            row.shortPause();
            break;
        case Pause::Kind::Fixed:
            row.pause(pause.ms);
            break;
    }
}

// GoToTotem's per-row point near the totem on the world map, the pauses after opening the
// map and after the click, and the wait once there.
struct TotemApproach {
    Point point;
    Pause afterMap, afterClick;
    int waitMs;
};
// clang-format off
constexpr std::array<TotemApproach, 17> kTotemApproaches{{
    {.point = {402, 362}, .afterMap = kShortPause, .afterClick = kNoPause,    .waitMs = 3000},  // row 1
    {.point = {404, 285}, .afterMap = kShortPause, .afterClick = kShortPause, .waitMs = 3000},
    {.point = {555, 264}, .afterMap = Ms(100),     .afterClick = kNoPause,    .waitMs = 3000},
    {.point = {556, 379}, .afterMap = Ms(100),     .afterClick = kNoPause,    .waitMs = 3000},
    {.point = {402, 362}, .afterMap = Ms(1000),    .afterClick = Ms(1000),    .waitMs = 3000},  // row 5
    {.point = {404, 285}, .afterMap = Ms(1000),    .afterClick = Ms(1000),    .waitMs = 3000},
    {.point = {555, 264}, .afterMap = Ms(1000),    .afterClick = Ms(1000),    .waitMs = 3000},
    {.point = {556, 379}, .afterMap = Ms(100),     .afterClick = kNoPause,    .waitMs = 3000},
    {.point = {536, 355}, .afterMap = Ms(100),     .afterClick = kNoPause,    .waitMs = 3000},
    {.point = {466, 386}, .afterMap = Ms(100),     .afterClick = kNoPause,    .waitMs = 3000},  // row 10
    {.point = {556, 379}, .afterMap = Ms(100),     .afterClick = kNoPause,    .waitMs = 3000},
    {.point = {420, 314}, .afterMap = Ms(100),     .afterClick = kNoPause,    .waitMs = 5000},
    {.point = {436, 334}, .afterMap = Ms(100),     .afterClick = kNoPause,    .waitMs = 5000},
    {.point = {491, 374}, .afterMap = Ms(100),     .afterClick = kNoPause,    .waitMs = 5000},
    {.point = {556, 379}, .afterMap = Ms(100),     .afterClick = kNoPause,    .waitMs = 5000},  // row 15
    {.point = {437, 369}, .afterMap = Ms(100),     .afterClick = kNoPause,    .waitMs = 5000},
    {.point = {476, 330}, .afterMap = Ms(100),     .afterClick = kNoPause,    .waitMs = 5000},  // row 17 and above
}};
// clang-format on
constexpr int kFirstAnnouncingTotemRow = 17;

std::optional<Found> FindTolerant(const Row& row, const Region& region, std::string_view pictures) {
    return row.find(region, pictures, kTolerantColour);
}

// Clicks the guild in-place revive button when it shows (a short pause before the click).
void ReviveInGuild(const Row& row) {
    if (auto button = row.find(kReviveButtonRegion, kGuildRevive)) {
        row.shortPause();
        ClickAt(row, button->x, button->y);
    }
}

bool GuildReviveShows(const Row& row) { return row.find(kReviveButtonRegion, kGuildRevive).has_value(); }

// Walks over the palace carpet towards the teleporter when the carpet shows.
void WalkOverCarpet(const Row& row) {
    if (auto carpet = FindTolerant(row, kCarpetRegion, kCarpetList)) {
        row.shortPause();
        if (carpet->index == 0)
            ClickAt(row, carpet->x + 420, carpet->y + 44);
        else
            ClickAt(row, carpet->x + 523, carpet->y + 181);
        row.shortPause();
    }
}

bool PortraitShows(const Row& row) { return FindTolerant(row, kPortraitRegion, kTeleporterPortrait).has_value(); }

// Gets near the teleporter. True once its portrait may show (or the secret room's title
// does), and also on a stop request seen before a look: at the top of a pass over the carpet
// or right after opening the map; the caller then looks for the portrait once more, and
// clicks it if it shows, before it stops. False on a stop request seen after a look that
// found no portrait: the caller stops at once.
bool ReachTeleporter(const Row& row) {
    if (FindTolerant(row, kCarpetRegion, kCarpetList)) {
        for (;;) {
            if (row.stopRequested()) return true;
            WalkOverCarpet(row);
            if (PortraitShows(row)) return true;
            if (row.stopRequested()) return false;
            row.shortPause();
        }
    }
    for (;;) {
        OpenWorldMap(row);
        if (row.stopRequested()) return true;
        row.shortPause();
        ClickAt(row, kTeleporterOnMap.x, kTeleporterOnMap.y);
        row.shortPause();
        ClosePopups(row);
        if (FindTolerant(row, kCarpetRegion, kCarpetList)) break;
        if (PortraitShows(row)) return true;
        if (row.stopRequested()) return false;
        row.shortPause();
    }
    for (;;) {
        WalkOverCarpet(row);
        if (PortraitShows(row)) return true;
        if (row.stopRequested()) return false;
        if (row.find(kSecretRoomTitleRegion, kSecretRoomTitle)) return true;
        row.shortPause();
    }
}

// Double-clicks the guild name under the totem when it shows.
void ClaimTotemThroughGuildName(const Row& row) {
    if (auto name = FindTolerant(row, kTotemRegion, kGuildName)) {
        row.shortPause();
        DoubleClickAt(row, name->x, name->y + 26);
    }
    row.shortPause();
}

void FightFromTotemPrompt(const Row& row, const Found& prompt) {
    row.shortPause();
    ClickAt(row, prompt.x, prompt.y + 37);
    row.setStatusUnlessStopped(kOccupyingStatus);
    row.shortPause();
    FightWhileInvincible(row);
}

// Clicks the guild name's occupy option and fights; false on a stop request after the fight.
bool OccupyThroughGuildName(const Row& row, const Found& name) {
    row.shortPause();
    ClickAt(row, name.x + 255, name.y - 57);
    row.setStatusUnlessStopped(kOccupyingStatus);
    row.shortPause();
    FightWhileInvincible(row);
    return !row.stopRequested();
}

// The two ways of taking the totem (选择框4: with endless revives, or while the
// invincibility skill is ready) run one skeleton and differ in these points.
struct OccupyStyle {
    bool (*prepare)(const Row&);  // false: nothing to take now
    bool waitEachRound;           // a random 0.5–1.5 s before each look for the prompt
    bool stopCheckEachPass;       // a stop check and a short pause before each F press and name look
    Pause pauseAfterOccupy;       // after an occupation through the guild name
    bool (*recover)(const Row&);  // after a miss; false ends the attempt
};

bool PrepareWithEndlessRevive(const Row& row) {
    const auto revive = row.find(kReviveButtonRegion, kGuildRevive);
    if (row.stopRequested()) return false;
    if (revive) {
        row.shortPause();
        ClickAt(row, revive->x, revive->y);
    }
    row.shortPause();
    return true;
}

bool PrepareWhileInvincible(const Row& row) {
    if (!FindTolerant(row, kSkillBarRegion, kInvincibilityReady)) return false;
    row.shortPause();
    ReviveInGuild(row);
    row.shortPause();
    return true;
}

bool ReviveAndGoOn(const Row& row) {
    ReviveInGuild(row);
    row.shortPause();
    return true;
}

// Dead: the attempt ends and the dispatcher calls again.
bool GoOnWhileAlive(const Row& row) {
    if (GuildReviveShows(row)) return false;
    row.shortPause();
    return true;
}

constexpr OccupyStyle kOccupyWithEndlessRevive{.prepare = PrepareWithEndlessRevive,
                                               .waitEachRound = false,
                                               .stopCheckEachPass = true,
                                               .pauseAfterOccupy = Ms(50),
                                               .recover = ReviveAndGoOn};
constexpr OccupyStyle kOccupyWhileInvincible{.prepare = PrepareWhileInvincible,
                                             .waitEachRound = true,
                                             .stopCheckEachPass = false,
                                             .pauseAfterOccupy = kShortPause,
                                             .recover = GoOnWhileAlive};

// Occupies through the guild name while it shows. False on a stop request after an
// occupation's fight; one seen before a look for the name ends the loop as a miss does (true).
bool OccupyThroughGuildNames(const Row& row, const OccupyStyle& style) {
    for (;;) {
        if (style.stopCheckEachPass) {
            if (row.stopRequested()) break;
            row.shortPause();
        }
        const auto name = FindTolerant(row, kTotemRegion, kGuildName);
        if (!name) break;
        if (!OccupyThroughGuildName(row, *name)) return false;
        Take(row, style.pauseAfterOccupy);
    }
    row.shortPause();
    style.recover(row);
    return true;
}

// Presses F and claims the totem through the guild name until the totem confirms it, then
// occupies through the guild name. False ends the rounds at once: a stop request seen after a
// claim the totem did not confirm, or after an occupation's fight. True goes on to the round's
// look for the occupied totem: after the occupation, but also on a stop request seen at the
// top of a pass, and when `recover` gives up.
bool ClaimTotem(const Row& row, const OccupyStyle& style) {
    for (;;) {
        if (style.stopCheckEachPass) {
            if (row.stopRequested()) return true;
            row.shortPause();
        }
        row.press(keys::kF);
        row.shortPause();
        ClaimTotemThroughGuildName(row);
        if (FindTolerant(row, kTotemRegion, kTotemConfirm)) return OccupyThroughGuildNames(row, style);
        if (row.stopRequested()) return false;
        row.shortPause();
        if (!style.recover(row)) return true;
    }
}

// Rounds of prompt-or-claim until the totem reads occupied or the attempt ends.
void OccupyTotemRounds(const Row& row, const OccupyStyle& style) {
    if (!style.prepare(row)) return;
    for (;;) {
        if (row.stopRequested()) return;
        if (style.waitEachRound) row.randomPause(500, 1500);
        row.shortPause();
        if (auto prompt = FindTolerant(row, kTotemRegion, kTotemPrompt)) {
            FightFromTotemPrompt(row, *prompt);
        } else if (!ClaimTotem(row, style)) {
            return;
        }
        row.shortPause();
        if (FindTolerant(row, kTotemRegion, kOccupying)) return;
        if (row.stopRequested()) return;
        row.shortPause();
        if (!style.recover(row)) return;
    }
}

// Revives in place if dead, attacks with A and casts what the skill bar has ready.
void ReviveAndAttack(const Row& row) {
    ReviveInGuild(row);
    row.shortPause();
    row.press(keys::kA);
    row.shortPause();
    InvincibilitySkillPass(row);
}

void AttackGeneralWithEndlessRevive(const Row& row) {
    row.shortPause();
    ReviveAndAttack(row);
    std::optional<Found> general;
    while (!(general = FindTolerant(row, kGeneralRegion, kGeneralToAttack))) {
        if (row.stopRequested()) return;
        row.shortPause();
        ReviveAndAttack(row);
        row.shortPause();
    }
    row.shortPause();
    DoubleClickAt(row, general->x, general->y);
    row.shortPause();
    while (!row.stopRequested()) {
        row.press(keys::k2);
        row.randomPause(500, 1000);
        row.press(keys::k1);
        row.randomPause(500, 1000);
        row.press(keys::kA);
        row.shortPause();
        if (row.stopRequested()) return;
        ReviveInGuild(row);
        row.shortPause();
        row.press(keys::kA);
        InvincibilitySkillPass(row);
        row.shortPause();
    }
}

void AttackGeneralWhileAlive(const Row& row) {
    if (FindTolerant(row, kSkillBarRegion, kInvincibilityReady)) {
        row.shortPause();
        ReviveInGuild(row);
        row.shortPause();
    }
    row.press(keys::kA);
    row.shortPause();
    InvincibilitySkillPass(row);
    for (;;) {
        const auto general = FindTolerant(row, kGeneralRegion, kGeneralToAttack);
        if (!general) {
            if (row.stopRequested()) return;
            row.shortPause();
            continue;
        }
        row.shortPause();
        DoubleClickAt(row, general->x, general->y);
        row.shortPause();
        for (;;) {
            for (int key : {keys::k2, keys::k1, keys::kA}) {
                row.press(key);
                row.randomPause(500, 1000);
            }
            if (!GuildReviveShows(row)) {
                if (row.stopRequested()) return;
                row.shortPause();
                continue;
            }
            // The character died.
            row.setStatusUnlessStopped(kGeneralAgainStatus);
            row.shortPause();
            if (GuildReviveShows(row)) return;
            row.shortPause();
            if (row.stopRequested()) return;
            row.shortPause();
            break;  // look for the general again
        }
    }
}

// How a stage reaches its point in the secret room: flying to the palace when no known
// place shows, else from the place it sees.
struct StageRoute {
    void (*goTo)(const Row&);  // GoToTotem or GoToGeneral
    bool pauseBeforeFlight;
    bool clickInSecretRoom;  // click the place seen even when it is the secret room itself
    int pausesBeforeClick;   // short pauses before that click
    bool pauseAfterArrival;
};
constexpr StageRoute kTotemRoute{.goTo = GoToTotem,
                                 .pauseBeforeFlight = false,
                                 .clickInSecretRoom = true,
                                 .pausesBeforeClick = 2,
                                 .pauseAfterArrival = false};
constexpr StageRoute kGeneralRoute{.goTo = GoToGeneral,
                                   .pauseBeforeFlight = true,
                                   .clickInSecretRoom = false,
                                   .pausesBeforeClick = 1,
                                   .pauseAfterArrival = true};

void ReachStagePoint(const Row& row, const StageRoute& route) {
    const auto location = FindTolerant(row, kLocationRegion, kLocationList);
    if (!location) {
        if (route.pauseBeforeFlight) row.shortPause();
        FlyByDragonfly(row, kPalaceApproach);
        row.shortPause();
        EnterSecretRoom(row);
        row.shortPause();
        route.goTo(row);
        return;
    }
    const bool inSecretRoom = location->index == kSecretRoomIndex;
    if (route.clickInSecretRoom || !inSecretRoom) {
        for (int i = 0; i < route.pausesBeforeClick; ++i) row.shortPause();
        ClickAt(row, location->x, location->y);
    }
    row.shortPause();
    if (!inSecretRoom) EnterSecretRoom(row);
    route.goTo(row);
    if (route.pauseAfterArrival) row.shortPause();
}

void ToGeneralStage(const Row& row) {
    ReachStagePoint(row, kGeneralRoute);
    while (!row.stopRequested()) {
        row.shortPause();
        AttackGeneral(row);
    }
}

void OccupyStage(const Row& row) {
    row.startHelper(ReviveLoop);
    row.setStatus(kInvincibilityHelperStatus);
    row.startHelper(InvincibilitySkillLoop);
    while (!row.stopRequested()) {
        OccupyTotem(row);
        row.shortPause();
    }
}

void ToTotemStage(const Row& row) { ReachStagePoint(row, kTotemRoute); }

// The stages of 组合框3. Any other text is a short pause.
constexpr ModeEntry<FlowJob> kSiegeStages[]{
    {"到图腾", {ToTotemStage}},
    {"到大将", {ToGeneralStage}},
    {"占领", {OccupyStage}},
    {"出密室", {LeaveSecretRoom}},
};

}  // namespace

void SiegeCommand(Runtime& rt) { RunCommandStart(rt, kSiegeCommandStart, SiegeDispatcher); }

void SiegeDispatcher(Runtime& rt, int rowNumber) {
    const Row row(rt, rowNumber);
    if (const FlowJob* stage = SiegeStageTable().find(row.option(kSiegeStageBox)))
        RunFlowJob(row, *stage);
    else
        row.shortPause();
}

ModeTable<FlowJob> SiegeStageTable() { return kSiegeStages; }

void EnterSecretRoom(const Row& row) {
    for (;;) {
        if (!ReachTeleporter(row)) return;
        auto portrait = FindTolerant(row, kPortraitRegion, kTeleporterPortrait);
        if (!portrait) {
            if (row.stopRequested()) return;
            row.shortPause();
            continue;
        }
        while (portrait) {
            row.shortPause();
            ClickAt(row, portrait->x + 60, portrait->y + 160);  // the dialog option
            row.shortPause();
            if (row.stopRequested()) return;
            row.shortPause();
            portrait = FindTolerant(row, kPortraitRegion, kTeleporterPortrait);
        }
        row.setStatusUnlessStopped(kInSecretRoomStatus);
        return;
    }
}

void GoToTotem(const Row& row) {
    const auto index = static_cast<std::size_t>(std::min(row.number(), kFirstAnnouncingTotemRow) - 1);
    const TotemApproach& approach = kTotemApproaches[index];
    row.shortPause();
    OpenWorldMap(row);
    Take(row, approach.afterMap);
    ClickAt(row, approach.point.x, approach.point.y);
    Take(row, approach.afterClick);
    ClosePopups(row);
    row.pause(approach.waitMs);
    if (row.number() >= kFirstAnnouncingTotemRow) row.setStatusUnlessStopped(kAtTotemStatus);
}

void GoToGeneral(const Row& row) {
    for (;;) {
        InvincibilitySkillPass(row);
        row.shortPause();
        OpenWorldMap(row);
        row.shortPause();
        ClickAt(row, kGeneralOnMap.x, kGeneralOnMap.y);
        row.shortPause();
        ClosePopups(row);
        row.shortPause();
        InvincibilitySkillPass(row);
        row.pause(5000);
        if (auto general = FindTolerant(row, kGeneralRegion, kGeneralOnArrival)) {
            row.shortPause();
            RightClickAt(row, general->x, general->y);
            row.setStatusUnlessStopped(kAtGeneralStatus);
            return;
        }
        if (row.stopRequested()) return;
        row.shortPause();
    }
}

void AttackGeneral(const Row& row) {
    if (row.optionChecked(kEndlessReviveBox))
        AttackGeneralWithEndlessRevive(row);
    else
        AttackGeneralWhileAlive(row);
}

void OccupyTotem(const Row& row) {
    OccupyTotemRounds(row, row.optionChecked(kEndlessReviveBox) ? kOccupyWithEndlessRevive : kOccupyWhileInvincible);
}

void FightWhileInvincible(const Row& row) {
    row.press(keys::kA);
    row.shortPause();
    if (!FindTolerant(row, kBuffRegion, kInvincibilityBuff)) return;
    for (;;) {
        row.press(keys::kA);
        row.shortPause();
        if (!FindTolerant(row, kBuffRegion, kInvincibilityBuff)) return;
        row.press(keys::k5);
        row.shortPause();
        if (row.stopRequested()) return;
        row.shortPause();
    }
}

void LeaveSecretRoom(const Row& row) {
    OpenWorldMap(row);
    row.shortPause();
    ClickAt(row, kSecretRoomExitOnMap.x, kSecretRoomExitOnMap.y);
    row.shortPause();
    ClosePopups(row);
    row.pause(10000);
    row.setStatusUnlessStopped(kLeavingSecretRoomStatus);
}

void InvincibilitySkillPass(const Row& row) {
    if (FindTolerant(row, kSkillBarRegion, kShadowSkill)) {
        row.press(keys::k7);
        row.randomPause(800, 1400);
        row.setStatusUnlessStopped(kShadowSkillStatus);
        row.pause(12000);
    }
    if (FindTolerant(row, kSkillBarRegion, kInvincibilityReady)) {
        row.randomPause(800, 1400);
        row.press(keys::k8);
        row.shortPause();
        row.setStatusUnlessStopped(kInvincibilitySkillStatus);
        row.pause(25000);
    }
    row.press(keys::k0);
}

void InvincibilitySkillLoop(const Row& row) {
    while (!row.stopRequested()) InvincibilitySkillPass(row);
}

}  // namespace orlo
