#include "orlo/tasks/siege.h"

#include "orlo/core/commands.h"
#include "orlo/recognition/clicks.h"
#include "orlo/recognition/moves.h"

#include <array>

namespace orlo {
namespace {

constexpr int kKey0 = 48, kKey1 = 49, kKey2 = 50, kKey5 = 53, kKey7 = 55, kKey8 = 56, kKeyA = 65, kKeyF = 70;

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
constexpr std::string_view kGeneralListA =
    "大将头像.bmp|大将.bmp|大将头像.bmp|大将1.bmp|大将3.bmp|大将4.bmp|大将5.bmp|大将6.bmp|大将脑袋.bmp|"
    "大将脑袋1.bmp|大将脑袋2.bmp|大将脑袋3.bmp|大将脑袋4.bmp|大将脑袋5.bmp";
constexpr std::string_view kGeneralListB =
    "大将头像.bmp|大将.bmp|大将1.bmp|大将3.bmp|大将4.bmp|大将5.bmp|大将6.bmp|大将脑袋.bmp|大将脑袋1.bmp|"
    "大将脑袋2.bmp.|大将脑袋3.bmp|大将脑袋5.bmp";
constexpr Region kGuildReviveRegion{103, 118, 1143, 658};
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

// GoToTotem's per-row point near the totem and its pacing; kShort means a short pause.
constexpr int kShort = -1, kNone = 0;
struct TotemApproach {
    int x, y;
    int afterMap, afterClick, wait;
};
constexpr std::array<TotemApproach, 17> kTotemApproaches{{
    {402, 362, kShort, kNone, 3000},  // row 1
    {404, 285, kShort, kShort, 3000},
    {555, 264, 100, kNone, 3000},
    {556, 379, 100, kNone, 3000},
    {402, 362, 1000, 1000, 3000},  // row 5
    {404, 285, 1000, 1000, 3000},
    {555, 264, 1000, 1000, 3000},
    {556, 379, 100, kNone, 3000},
    {536, 355, 100, kNone, 3000},
    {466, 386, 100, kNone, 3000},  // row 10
    {556, 379, 100, kNone, 3000},
    {420, 314, 100, kNone, 5000},
    {436, 334, 100, kNone, 5000},
    {491, 374, 100, kNone, 5000},
    {556, 379, 100, kNone, 5000},  // row 15
    {437, 369, 100, kNone, 5000},
    {476, 330, 100, kNone, 5000},  // row 17 and above
}};
constexpr int kFirstAnnouncingTotemRow = 17;

void Pace(const Row& row, int ms) {
    if (ms == kShort)
        row.shortPause();
    else if (ms > 0)
        row.pause(ms);
}

std::optional<Found> FindTolerant(const Row& row, const Region& region, std::string_view pictures) {
    return row.find(region, pictures, kTolerantColour);
}

// Clicks the guild in-place revive button when it shows (a short pause before the click).
void ReviveInGuild(const Row& row) {
    if (auto button = row.find(kGuildReviveRegion, kGuildRevive)) {
        row.shortPause();
        ClickAt(row, button->x, button->y);
    }
}

bool GuildReviveShows(const Row& row) { return row.find(kGuildReviveRegion, kGuildRevive).has_value(); }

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

// Gets near the teleporter: true once its portrait may show, false on a stop request.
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
        ClickAt(row, 597, 371);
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
    if (!row.stopRequested()) row.setStatus("占领中");
    row.shortPause();
    FightWhileInvincible(row);
}

// Clicks the guild name's occupy option and fights; false on a stop request.
bool OccupyThroughGuildName(const Row& row, const Found& name) {
    row.shortPause();
    ClickAt(row, name.x + 255, name.y - 57);
    if (!row.stopRequested()) row.setStatus("占领中");
    row.shortPause();
    FightWhileInvincible(row);
    return !row.stopRequested();
}

void OccupyTotemWithEndlessRevive(const Row& row) {
    const auto revive = row.find(kGuildReviveRegion, kGuildRevive);
    if (row.stopRequested()) return;
    if (revive) {
        row.shortPause();
        ClickAt(row, revive->x, revive->y);
    }
    row.shortPause();
    for (;;) {
        if (row.stopRequested()) return;
        row.shortPause();
        if (auto prompt = FindTolerant(row, kTotemRegion, kTotemPrompt)) {
            FightFromTotemPrompt(row, *prompt);
        } else {
            for (;;) {
                if (row.stopRequested()) break;
                row.shortPause();
                row.dm().KeyPress(kKeyF);
                row.shortPause();
                ClaimTotemThroughGuildName(row);
                if (FindTolerant(row, kTotemRegion, kTotemConfirm)) {
                    for (;;) {
                        if (row.stopRequested()) break;
                        row.shortPause();
                        const auto name = FindTolerant(row, kTotemRegion, kGuildName);
                        if (!name) break;
                        if (!OccupyThroughGuildName(row, *name)) return;
                        row.pause(50);
                    }
                    row.shortPause();
                    ReviveInGuild(row);
                    row.shortPause();
                    break;
                }
                if (row.stopRequested()) return;
                row.shortPause();
                ReviveInGuild(row);
                row.shortPause();
            }
        }
        row.shortPause();
        if (FindTolerant(row, kTotemRegion, kOccupying)) return;
        if (row.stopRequested()) return;
        row.shortPause();
        ReviveInGuild(row);
        row.shortPause();
    }
}

void OccupyTotemWhileInvincible(const Row& row) {
    if (!FindTolerant(row, kSkillBarRegion, kInvincibilityReady)) return;
    row.shortPause();
    ReviveInGuild(row);
    row.shortPause();
    for (;;) {
        if (row.stopRequested()) return;
        row.randomPause(500, 1500);
        row.shortPause();
        if (auto prompt = FindTolerant(row, kTotemRegion, kTotemPrompt)) {
            FightFromTotemPrompt(row, *prompt);
        } else {
            for (bool tryAgain = true; tryAgain;) {
                row.dm().KeyPress(kKeyF);
                row.shortPause();
                ClaimTotemThroughGuildName(row);
                if (FindTolerant(row, kTotemRegion, kTotemConfirm)) {
                    for (;;) {
                        const auto name = FindTolerant(row, kTotemRegion, kGuildName);
                        if (!name) {
                            row.shortPause();
                            if (!GuildReviveShows(row)) row.shortPause();
                            break;
                        }
                        if (!OccupyThroughGuildName(row, *name)) return;
                        row.shortPause();
                    }
                    tryAgain = false;
                } else {
                    if (row.stopRequested()) return;
                    row.shortPause();
                    if (GuildReviveShows(row)) {
                        tryAgain = false;
                    } else {
                        row.shortPause();
                    }
                }
            }
        }
        row.shortPause();
        if (FindTolerant(row, kTotemRegion, kOccupying)) return;
        if (row.stopRequested()) return;
        row.shortPause();
        if (GuildReviveShows(row)) return;  // dead: the dispatcher calls again
        row.shortPause();
    }
}

// Revives in place if dead, attacks with A and casts what the skill bar has ready.
void ReviveAndAttack(const Row& row) {
    ReviveInGuild(row);
    row.shortPause();
    row.dm().KeyPress(kKeyA);
    row.shortPause();
    InvincibilitySkillPass(row);
}

void AttackGeneralWithEndlessRevive(const Row& row) {
    row.shortPause();
    ReviveAndAttack(row);
    std::optional<Found> general;
    while (!(general = FindTolerant(row, kGeneralRegion, kGeneralListB))) {
        if (row.stopRequested()) return;
        row.shortPause();
        ReviveAndAttack(row);
        row.shortPause();
    }
    row.shortPause();
    DoubleClickAt(row, general->x, general->y);
    row.shortPause();
    while (!row.stopRequested()) {
        row.dm().KeyPress(kKey2);
        row.randomPause(500, 1000);
        row.dm().KeyPress(kKey1);
        row.randomPause(500, 1000);
        row.dm().KeyPress(kKeyA);
        row.shortPause();
        if (row.stopRequested()) return;
        ReviveInGuild(row);
        row.shortPause();
        row.dm().KeyPress(kKeyA);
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
    row.dm().KeyPress(kKeyA);
    row.shortPause();
    InvincibilitySkillPass(row);
    for (;;) {
        const auto general = FindTolerant(row, kGeneralRegion, kGeneralListB);
        if (!general) {
            if (row.stopRequested()) return;
            row.shortPause();
            continue;
        }
        row.shortPause();
        DoubleClickAt(row, general->x, general->y);
        row.shortPause();
        for (;;) {
            for (int key : {kKey2, kKey1, kKeyA}) {
                row.dm().KeyPress(key);
                row.randomPause(500, 1000);
            }
            if (!GuildReviveShows(row)) {
                if (row.stopRequested()) return;
                row.shortPause();
                continue;
            }
            // The character died.
            if (!row.stopRequested()) row.setStatus("点大将");
            row.shortPause();
            if (GuildReviveShows(row)) return;
            row.shortPause();
            if (row.stopRequested()) return;
            row.shortPause();
            break;  // look for the general again
        }
    }
}

void ToTotemStage(const Row& row) {
    const auto location = FindTolerant(row, kLocationRegion, kLocationList);
    if (!location) {
        FlyByDragonfly(row, kPalaceApproach);
        row.shortPause();
        EnterSecretRoom(row);
        row.shortPause();
        GoToTotem(row);
        return;
    }
    row.shortPause();
    row.shortPause();
    ClickAt(row, location->x, location->y);
    row.shortPause();
    if (location->index != kSecretRoomIndex) EnterSecretRoom(row);
    GoToTotem(row);
}

void ToGeneralStage(const Row& row) {
    const auto location = FindTolerant(row, kLocationRegion, kLocationList);
    if (!location) {
        row.shortPause();
        FlyByDragonfly(row, kPalaceApproach);
        row.shortPause();
        EnterSecretRoom(row);
        row.shortPause();
        GoToGeneral(row);
    } else {
        if (location->index != kSecretRoomIndex) {
            row.shortPause();
            ClickAt(row, location->x, location->y);
        }
        row.shortPause();
        if (location->index != kSecretRoomIndex) EnterSecretRoom(row);
        GoToGeneral(row);
        row.shortPause();
    }
    while (!row.stopRequested()) {
        row.shortPause();
        AttackGeneral(row);
    }
}

void OccupyStage(const Row& row) {
    Runtime& rt = row.runtime();
    const auto startHelper = [&](void (*routine)(const Row&)) {
        rt.startWorker([routine](Runtime& r, int n) { routine(Row(r, n)); }, row.number(), &rt.stoppableThreads);
    };
    startHelper(ReviveLoop);
    row.setStatus("开始永久启动无敌线程");
    startHelper(InvincibilitySkillLoop);
    while (!row.stopRequested()) {
        OccupyTotem(row);
        row.shortPause();
    }
}

}  // namespace

void SiegeCommand(Runtime& rt) { RunCommandStart(rt, kSiegeCommandStart, SiegeDispatcher); }

void SiegeDispatcher(Runtime& rt, int rowNumber) {
    const Row row(rt, rowNumber);
    const std::string stage = row.option(kSiegeStageBox);
    if (stage == "到图腾")
        ToTotemStage(row);
    else if (stage == "到大将")
        ToGeneralStage(row);
    else if (stage == "占领")
        OccupyStage(row);
    else if (stage == "出密室")
        LeaveSecretRoom(row);
    else
        row.shortPause();
}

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
        if (!row.stopRequested()) row.setStatus("进密室");
        return;
    }
}

void GoToTotem(const Row& row) {
    const auto index = static_cast<std::size_t>(std::min(row.number(), kFirstAnnouncingTotemRow) - 1);
    const TotemApproach& approach = kTotemApproaches[index];
    row.shortPause();
    OpenWorldMap(row);
    Pace(row, approach.afterMap);
    ClickAt(row, approach.x, approach.y);
    Pace(row, approach.afterClick);
    ClosePopups(row);
    row.pause(approach.wait);
    if (row.number() >= kFirstAnnouncingTotemRow && !row.stopRequested()) row.setStatus("到图腾");
}

void GoToGeneral(const Row& row) {
    for (;;) {
        InvincibilitySkillPass(row);
        row.shortPause();
        OpenWorldMap(row);
        row.shortPause();
        ClickAt(row, 737, 493);
        row.shortPause();
        ClosePopups(row);
        row.shortPause();
        InvincibilitySkillPass(row);
        row.pause(5000);
        if (auto general = FindTolerant(row, kGeneralRegion, kGeneralListA)) {
            row.shortPause();
            RightClickAt(row, general->x, general->y);
            if (!row.stopRequested()) row.setStatus("到大将");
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
    if (row.optionChecked(kEndlessReviveBox))
        OccupyTotemWithEndlessRevive(row);
    else
        OccupyTotemWhileInvincible(row);
}

void FightWhileInvincible(const Row& row) {
    row.dm().KeyPress(kKeyA);
    row.shortPause();
    if (!FindTolerant(row, kBuffRegion, kInvincibilityBuff)) return;
    for (;;) {
        row.dm().KeyPress(kKeyA);
        row.shortPause();
        if (!FindTolerant(row, kBuffRegion, kInvincibilityBuff)) return;
        row.dm().KeyPress(kKey5);
        row.shortPause();
        if (row.stopRequested()) return;
        row.shortPause();
    }
}

void LeaveSecretRoom(const Row& row) {
    OpenWorldMap(row);
    row.shortPause();
    ClickAt(row, 152, 306);
    row.shortPause();
    ClosePopups(row);
    row.pause(10000);
    if (!row.stopRequested()) row.setStatus("出密室中...");
}

void InvincibilitySkillPass(const Row& row) {
    if (FindTolerant(row, kSkillBarRegion, kShadowSkill)) {
        row.dm().KeyPress(kKey7);
        row.randomPause(800, 1400);
        if (!row.stopRequested()) row.setStatus("释放孤光残影");
        row.pause(12000);
    }
    if (FindTolerant(row, kSkillBarRegion, kInvincibilityReady)) {
        row.randomPause(800, 1400);
        row.dm().KeyPress(kKey8);
        row.shortPause();
        if (!row.stopRequested()) row.setStatus("释放幻影迷踪");
        row.pause(25000);
    }
    row.dm().KeyPress(kKey0);
}

void InvincibilitySkillLoop(const Row& row) {
    while (!row.stopRequested()) InvincibilitySkillPass(row);
}

}  // namespace orlo
