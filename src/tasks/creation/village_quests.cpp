// Mode "到30级": a new character in Qingyuan village through the opening screens, the class
// choice and the village quests, its starter items, 222 dragonflies and one of them on the
// item bar; then the exams (ExamAndMonkeyBox) and Phoenix city (PhoenixCityQuests). The
// quest complete and accept buttons are clicked by QuestAcceptLoop on a second worker.

#include "orlo/recognition/clicks.h"
#include "orlo/recognition/moves.h"
#include "orlo/recognition/status_text.h"
#include "orlo/tasks/creation.h"
#include "quest_steps.h"

#include <array>
#include <optional>

namespace orlo {
namespace {

using namespace quest;

constexpr Region kOpeningRegion{396, 289, 928, 610};
constexpr Region kClassListRegion{199, 200, 786, 596};
constexpr Region kDialogButtonRegion{316, 478, 582, 585};
constexpr Region kErrandAnswerRegion{865, 552, 1064, 620};
constexpr Region kBagRegion{204, 60, 1195, 679};
constexpr Region kBuffRegion{0, 0, 185, 101};

constexpr std::string_view kSetOut = R"(新区功能\\起号任务\\起号踏上征途.bmp)";
constexpr std::string_view kUnseal = R"(新区功能\\起号任务\\起号能力解封.bmp)";
constexpr std::string_view kStaffClass = R"(新区功能\\起号任务\\起号棍字.bmp)";
constexpr std::string_view kStaffConfirm = R"(新区功能\\起号任务\\起号职业棍确定.bmp)";
constexpr std::string_view kErrandAnswer = R"(新区功能\\起号任务\\起号我这就去.bmp)";
constexpr std::string_view kExperiencePill = R"(新区功能\\起号任务\\经验丹.bmp)";
constexpr std::string_view kPillBuff = R"(新区功能\\起号任务\\经验丹1.bmp|新区功能\\起号任务\\经验丹2.bmp)";
constexpr std::string_view kGoldIngot = R"(新区功能\\起号任务\\元宝.bmp)";
constexpr std::string_view kDragonMight = R"(新区功能\\起号任务\\龙之魔力.bmp)";
constexpr std::string_view kMaleOutfit = R"(新区功能\\起号任务\\起号炫彩衣服男.bmp)";
constexpr std::string_view kFemaleOutfit = R"(新区功能\\起号任务\\起号炫彩衣服女.bmp)";
constexpr std::string_view kPainting = R"(新区功能\\起号任务\\子画.bmp|新区功能\\起号任务\\子画1.bmp)";
constexpr std::string_view kShopButton = R"(新区功能\\起号任务\\起号商店商.bmp)";
constexpr std::string_view kShopDragonflies =
    R"(新区功能\\起号任务\\蜻蜓\\商会蜻蜓.bmp|新区功能\\起号任务\\蜻蜓\\商会蜻蜓1.bmp)";
// Ends with a bar: the last entry is empty and matches nothing.
constexpr std::string_view kBagDragonflies =
    R"(新区功能\\起号任务\\蜻蜓\\蜻蜓.bmp|新区功能\\起号任务\\蜻蜓\\蜻蜓1.bmp|新区功能\\起号任务\\蜻蜓\\蜻蜓3.bmp|新区功能\\起号任务\\蜻蜓\\蜻蜓4.bmp|)";

constexpr int kItemBarSlotX = 170, kItemBarSlotY = 722;

// Status texts.
constexpr std::string_view kUnsealedStatus = "已经点击能力解封";
constexpr std::string_view kSetOutStatus = "已经点击踏上征途";
constexpr std::string_view kOpeningDoneStatus = "进入执行完判断逻辑，退出程序";
constexpr std::string_view kOpeningSkippedStatus = "能力|踏上循环已经退出";
constexpr std::string_view kNoStaffClassStatus = "暂时没找到棍子职业呢";
constexpr std::string_view kStaffConfirmXStatus = "确定x";  // followed by the confirm button's corner
constexpr std::string_view kStaffConfirmYStatus = "确定y";  // followed by the confirm button's corner
constexpr std::string_view kStaffChosenStatus = "已经选择棍子职业";
constexpr std::string_view kClassChoiceLeftStatus = "棍子选择循环退出";
constexpr std::string_view kErrandDoneStatus = "已经完成秘籍收藏家任务";
constexpr std::string_view kNoErrandAnswerStatus = "没找到我这就去图片哦";
constexpr std::string_view kPillXStatus = "经验丹x";  // followed by the pill's corner
constexpr std::string_view kPillYStatus = "经验丹y";  // followed by the pill's corner
constexpr std::string_view kPillBuffStatus = "已经检查状态，存在经验丹";
constexpr std::string_view kNextTaskStatus = "跳到下一个任务";
constexpr std::string_view kDialogueCycleHead = "准备进行画师任务";  // + cycle count + "次"
constexpr std::string_view kNothingClickedStatus = "进入真逻辑准备点击任务框";
constexpr std::string_view kOddCycleStatus = "进入磨逻辑准备点击任务框";
constexpr std::string_view kLeavingDialogueStatus = "即将退出任务循环";
constexpr std::string_view kVillageDoneStatus = "跳出来清源村任务循环咯";
constexpr std::string_view kIngotUsedStatus = "已经吃完元宝";
constexpr std::string_view kDragonMightUsedStatus = "已经装备龙之魔力";
constexpr std::string_view kOutfitNextStatus = "准备进行穿时装程序";
constexpr std::string_view kMaleOutfitOpenedStatus = "已经打开男时装";
constexpr std::string_view kFemaleOutfitOpenedStatus = "已经打开女装";
constexpr std::string_view kMaleOutfitWornStatus = "已经穿上男时装";
constexpr std::string_view kFemaleOutfitWornStatus = "已经穿上女时装";
constexpr std::string_view kPaintingWornStatus = "已经穿好子画";
constexpr std::string_view kInShopStatus = "进入商店";
constexpr std::string_view kDragonfliesBoughtStatus = "已换222个蜻蜓";
constexpr std::string_view kBagDragonflyXStatus = "b蜻蜓X=";  // followed by the dragonfly's corner
constexpr std::string_view kBagDragonflyYStatus = "b蜻蜓Y=";  // followed by the dragonfly's corner
constexpr std::string_view kPhoenixCityNextStatus = "即将启动凤凰城任务合集";
constexpr std::string_view kDialogueCycleTail = "次";

// Phase F: the village dialogue. Each step searches its picture in the dialogue region; a
// found step clicks it (at the picture's corner plus dx,dy) and goes on with the next row, a
// failed search goes to the row `onFail` names ("" ends the cycle). Lettered steps (F2a, ...)
// follow the row above them only when it was found: no failed search leads to one.
struct DialogueStep {
    std::string_view id;
    std::string_view picture;
    int dx, dy;
    int waitMs;
    std::string_view status;
    bool setsFlag;  // the cycle counts as one that clicked something
    std::string_view onFail;
    std::string_view foundStatus = {};  // written right after the search
    bool closePopupsAfterWait = false;
    int waitAfterStatusMs = 0;
};

// clang-format off
constexpr std::array<DialogueStep, 19> kVillageDialogue{{
    {"F1", R"(新区功能\\起号任务\\起号画师任务.bmp)", 0, 0, 3000, "已经点击完成任务：画师", true, "F2", "找到完成任务画师"},
    {"F2", R"(新区功能\\起号任务\\起号画师任务画图.bmp)", 0, 0, 3000, "已经点击图有没有帮我画啊", false, "F3", "找到画图"},
    {"F2a", R"(新区功能\\起号任务\\起号画师任务什么字.bmp)", 0, 0, 3000, "已经点击什么字", true, "F3"},
    {"F3", R"(新区功能\\起号任务\\起号天书.bmp)", 0, 0, 3000, "已经点击天书1", false, "F4"},
    {"F3a", R"(新区功能\\起号任务\\起号画师任务什么字.bmp)", 0, 0, 3000, "已经点击什么字", true, "F4"},
    {"F4", R"(新区功能\\起号任务\\起号天书.bmp)", 0, 0, 3000, "已经点击天书2", true, "F5"},
    {"F5", R"(新区功能\\起号任务\\起号天书玉佩.bmp)", 0, 0, 3000, "已经点击玉佩", true, "F6"},
    {"F6", R"(新区功能\\起号任务\\起号天书识字.bmp)", 0, 0, 1000, "已经点击我要学习识字，自己读懂他", false, "F7"},
    {"F6a", R"(新区功能\\起号任务\\起号天书我这便去.bmp)", 0, 0, 1000, "已经点击我这便去", true, "F7", {}, false, 5000},
    {"F7", R"(新区功能\\起号任务\\起号天书识字.bmp)", 10, 2, 3000, "已经点识字", true, "F8"},
    {"F8", R"(新区功能\\起号任务\\起号识字师傅.bmp)", 0, 0, 3000, "已经点击识字师傅", true, "F9"},
    {"F9", R"(新区功能\\起号任务\\起号识字识字.bmp)", 0, 0, 3000, "已经点击完成任务：识字", true, "F10"},
    {"F10", R"(新区功能\\起号任务\\起号天书我这便去.bmp)", 0, 0, 3000, "已经点击求教我这便去", true, "F11", {}, true},
    {"F11", R"(新区功能\\起号任务\\起号玉佩告诉我.bmp)", 0, 0, 3000, "已经玉佩告诉我意思", true, "F12"},
    {"F12", R"(新区功能\\起号任务\\起号天书玉佩.bmp)", 0, 0, 3000, "已经点击玉佩", false, "F14"},
    {"F12a", R"(新区功能\\起号任务\\起号玉佩告诉我.bmp)", 0, 0, 3000, "已经玉佩告诉我意思", false, "F13"},
    {"F12b", R"(新区功能\\起号任务\\起号玉佩告疑难.bmp)", 0, 0, 3000, "已经点击玉佩告疑难", true, "F13"},
    {"F13", R"(新区功能\\起号任务\\起号玉佩告诉我.bmp)", 0, 0, 3000, "已经玉佩告诉我意思", true, "F14"},
    {"F14", R"(新区功能\\起号任务\\起号玉佩告疑难.bmp)", 0, 0, 3000, "已经点击玉佩告疑难", true, ""},
}};
// clang-format on

// The index of a dialogue step, or the table's size for "" (the cycle's end).
constexpr std::size_t StepIndex(std::string_view id) {
    for (std::size_t i = 0; i < kVillageDialogue.size(); ++i)
        if (kVillageDialogue[i].id == id) return i;
    return kVillageDialogue.size();
}

// Every failed search leads to a step of the table (or the cycle's end), never to a lettered one.
constexpr bool FailTargetsAreSound() {
    for (const DialogueStep& step : kVillageDialogue) {
        if (step.onFail.empty()) continue;
        if (StepIndex(step.onFail) == kVillageDialogue.size()) return false;
        if (step.onFail.back() == 'a' || step.onFail.back() == 'b') return false;
    }
    return true;
}
static_assert(FailTargetsAreSound());

// The status of the pendant's last answer (F12b, F14), which ends the dialogue loop.
constexpr std::string_view kLastDialogueStatus = "已经点击玉佩告疑难";

// A: the second worker, which clicks the quest buttons from now on.
void StartQuestAcceptLoop(const Row& row) {
    row.briefPause();
    row.briefPause();
    row.startHelper(QuestAcceptLoop);
    row.briefPause();
}

// B: "踏上征途" and "能力解封", one pass.
void OpeningScreens(const Row& row) {
    if (AnySignal(row)) return;
    if (const auto setOut = Find(row, kOpeningRegion, kSetOut)) {
        row.briefPause();
        row.randomPause(500, 800);
        row.automation().MoveTo(setOut->x, setOut->y);
        row.randomPause(500, 800);
        row.randomPause(500, 800);
        ClickAt(row, setOut->x, setOut->y);
        row.randomPause(500, 800);
        ClickAt(row, setOut->x, setOut->y);
        row.setStatus(kSetOutStatus);
        row.randomPause(500, 800);
        row.pause(1100);
        if (const auto unseal = Find(row, kOpeningRegion, kUnseal)) {
            row.randomPause(500, 800);
            row.automation().MoveTo(unseal->x, unseal->y);
            row.randomPause(200, 400);
            ClickAt(row, unseal->x, unseal->y);
            row.randomPause(200, 400);
            ClickAt(row, unseal->x, unseal->y);
            ClosePopups(row);
            row.pause(500);
            DismissConfirmations(row);
            row.setStatus(kUnsealedStatus);
        }
    }
    if (const auto unseal = Find(row, kOpeningRegion, kUnseal)) {
        row.randomPause(500, 800);
        row.randomPause(500, 800);
        row.automation().MoveTo(unseal->x, unseal->y);
        row.randomPause(500, 800);
        row.randomPause(500, 800);
        ClickAt(row, unseal->x, unseal->y);
        row.pause(1500);
        ClosePopups(row);
        row.pause(1500);
        DismissConfirmations(row);
        row.setStatus(kUnsealedStatus);
    }
    if (row.status() == kUnsealedStatus) {
        row.setStatus(kOpeningDoneStatus);
        row.pause(5000);
        ClosePopups(row);
        row.pause(1500);
    } else {
        row.randomPause(200, 800);
        row.setStatus(kOpeningSkippedStatus);
        ClosePopups(row);
        row.pause(1000);
        TrackerClick(row);
    }
}

// C: the staff class, until chosen or signalled.
void ChooseStaffClass(const Row& row) {
    while (!AnySignal(row)) {
        row.briefPause();
        row.pause(1000);
        TrackerClick(row);
        const auto staff = Find(row, kClassListRegion, kStaffClass);
        if (!staff) {
            row.setStatus(kNoStaffClassStatus);
            continue;
        }
        row.briefPause();
        row.automation().MoveTo(staff->x, staff->y);
        row.briefPause();
        ClickAt(row, staff->x, staff->y);
        row.pause(500);
        const auto confirm = Find(row, kDialogButtonRegion, kStaffConfirm);
        if (!confirm) {
            if (row.stopRequested()) break;
            continue;
        }
        const int x = confirm->x + 20, y = confirm->y + 10;
        row.briefPause();
        row.automation().MoveTo(x, y);
        row.randomPause(300, 800);
        ReportCorner(row, kStaffConfirmXStatus, kStaffConfirmYStatus, *confirm);
        ClickAt(row, x, y);
        row.randomPause(300, 800);
        ClickAt(row, x, y);
        row.randomPause(300, 800);
        row.setStatus(kStaffChosenStatus);
        break;
    }
    row.setStatus(kClassChoiceLeftStatus);
    row.pause(1000);
    row.randomPause(200, 800);
    TrackerDoubleClickAndRest(row);
}

// D: the 秘籍收藏家 errand, at most five passes.
void CollectorErrand(const Row& row) {
    for (int pass = 0; pass < 5; ++pass) {
        if (row.stopRequested()) break;
        row.briefPause();
        if (const auto answer = Find(row, kErrandAnswerRegion, kErrandAnswer)) {
            if (row.stopRequested()) break;
            Approach(row, answer->x, answer->y, false);
            ClickAt(row, answer->x, answer->y);
            row.pause(5000);
            row.pause(1000);
            row.randomPause(200, 800);
            TrackerDoubleClickAndRest(row);
            const auto complete = Find(row, kDialogButtonRegion, kCompleteButton);
            if (row.stopRequested()) break;
            if (complete) {
                Approach(row, complete->x, complete->y, false);
                ClickAt(row, complete->x, complete->y);
                row.pause(3000);
                DismissConfirmations(row);
                row.briefPause();
                row.setStatus(kErrandDoneStatus);
                row.briefPause();
                break;
            }
        } else {
            row.setStatus(kNoErrandAnswerStatus);
        }
        row.pause(3000);
        DismissConfirmations(row);
        row.briefPause();
    }
    TrackerDoubleClick(row);
}

// E: the experience pill, at most three passes; done once its buff icon shows.
void ExperiencePill(const Row& row) {
    for (int pass = 0; pass < 3; ++pass) {
        if (row.stopRequested()) break;
        row.randomPause(200, 800);
        OpenBag(row);
        row.randomPause(200, 800);
        if (const auto pill = Find(row, kBagRegion, kExperiencePill)) {
            row.briefPause();
            row.automation().MoveTo(pill->x, pill->y);
            row.briefPause();
            ReportCorner(row, kPillXStatus, kPillYStatus, *pill);
            RightClickAt(row, pill->x, pill->y);  // uses the pill
            row.pause(3000);
            DismissConfirmations(row);
            row.briefPause();
            row.briefPause();
            if (Find(row, kBuffRegion, kPillBuff)) {
                row.setStatus(kPillBuffStatus);
                row.briefPause();
                ClosePopups(row);
                row.briefPause();
                break;
            }
        }
        row.briefPause();
        ClosePopups(row);
        row.briefPause();
    }
    TrackerDoubleClick(row);
    row.pause(10000);
    TrackerDoubleClick(row);
    row.briefPause();
    ClosePopups(row);
    row.briefPause();
}

// F: the village dialogue, cycle after cycle, until the pendant's last answer has been
// clicked. False when the flow is to return (a stop request at the start of a cycle).
bool VillageDialogue(const Row& row) {
    int cycle = 0;
    for (;;) {
        bool clicked = false;
        if (NextPointSignalled(row)) {
            row.pause(1000);
            row.setStatus(kNextTaskStatus);
            return true;
        }
        if (row.stopRequested()) return false;
        row.setStatus(std::string(kDialogueCycleHead) + std::to_string(cycle) +
                      std::string(kDialogueCycleTail));
        row.pause(1000);

        for (std::size_t i = 0; i < kVillageDialogue.size();) {
            const DialogueStep& step = kVillageDialogue[i];
            const auto hit = Find(row, kDialogueRegion, step.picture);
            if (!hit) {
                i = StepIndex(step.onFail);
                continue;
            }
            if (!step.foundStatus.empty()) row.setStatus(step.foundStatus);
            const int x = hit->x + step.dx, y = hit->y + step.dy;
            row.briefPause();
            row.automation().MoveTo(x, y);
            row.randomPause(500, 800);
            ClickAt(row, x, y);
            row.pause(step.waitMs);
            if (step.closePopupsAfterWait) ClosePopups(row);
            row.briefPause();
            row.setStatus(step.status);
            if (step.waitAfterStatusMs > 0) row.pause(step.waitAfterStatusMs);
            if (step.setsFlag) {
                row.randomPause(500, 800);
                clicked = true;
                row.randomPause(500, 800);
            }
            ++i;
        }

        if (!clicked) {
            row.setStatus(kNothingClickedStatus);
            row.pause(2000);
            TrackerDoubleClick(row);
            clicked = true;
            ++cycle;
        }
        if (cycle % 2 == 1) {
            row.setStatus(kOddCycleStatus);
            row.pause(2000);
            TrackerDoubleClick(row);
        }
        if (row.status() == kLastDialogueStatus) {
            row.setStatus(kLeavingDialogueStatus);
            row.pause(5000);
            return true;
        }
        if (row.stopRequested()) {
            row.pause(1000);
            return true;
        }
        if (NextPointSignalled(row)) {
            row.setStatus(kNextTaskStatus);
            return true;
        }
        ++cycle;
    }
}

// Right-clicks an item the open bag shows; false when it does not show.
bool RightClickBagItem(const Row& row, std::string_view item) {
    const auto hit = Find(row, kBagRegion, item);
    if (!hit) return false;
    Approach(row, hit->x, hit->y, true);
    RightClickAt(row, hit->x, hit->y);
    return true;
}

// Uses a bag item: right-click, 1000 ms, the confirmation, then `status`.
bool UseBagItem(const Row& row, std::string_view item, std::string_view status) {
    if (!RightClickBagItem(row, item)) return false;
    row.pause(1000);
    DismissConfirmations(row);
    row.briefPause();
    row.setStatus(status);
    row.briefPause();
    return true;
}

// Uses a bag item writing `status` first: right-click, `status`, `waitMs`, the confirmation.
bool UseBagItemStatusFirst(const Row& row, std::string_view item, std::string_view status, int waitMs) {
    if (!RightClickBagItem(row, item)) return false;
    row.setStatus(status);
    row.pause(waitMs);
    DismissConfirmations(row);
    row.briefPause();
    return true;
}

// G: the gold ingot and 龙之魔力, two passes.
void StarterItems(const Row& row) {
    row.setStatus(kVillageDoneStatus);
    row.pause(3000);
    for (int pass = 0; pass < 2; ++pass) {
        row.randomPause(200, 800);
        OpenBag(row);
        row.randomPause(200, 800);
        UseBagItem(row, kGoldIngot, kIngotUsedStatus);
        UseBagItem(row, kDragonMight, kDragonMightUsedStatus);
        row.briefPause();
        ClosePopups(row);
        row.briefPause();
    }
    TrackerDoubleClick(row);
    ClosePopups(row);
    row.pause(2000);
    row.setStatus(kOutfitNextStatus);
    row.randomPause(200, 800);
    ClosePopups(row);
    row.randomPause(200, 800);
    ClosePopups(row);
    row.randomPause(200, 800);
}

// H: the outfit, at most three passes. False when the flow is to return (a stop request).
enum class Outfit { NotInBag, NotWorn, Worn, Stopped };

// Opens the outfit's package, then wears it: the same picture is right-clicked twice.
// The male outfit writes its status before the wait, the female one after it.
Outfit WearOutfit(const Row& row, std::string_view outfit, bool male) {
    if (male) {
        if (!UseBagItemStatusFirst(row, outfit, kMaleOutfitOpenedStatus, 1800)) return Outfit::NotInBag;
        if (!UseBagItemStatusFirst(row, outfit, kMaleOutfitWornStatus, 800)) return Outfit::NotWorn;
        return Outfit::Worn;
    }
    if (!UseBagItem(row, outfit, kFemaleOutfitOpenedStatus)) return Outfit::NotInBag;
    if (row.stopRequested()) return Outfit::Stopped;
    if (!UseBagItem(row, outfit, kFemaleOutfitWornStatus)) return Outfit::NotWorn;
    return Outfit::Worn;
}

bool PutOnOutfit(const Row& row) {
    for (int pass = 0; pass < 3; ++pass) {
        if (row.stopRequested()) return false;
        row.randomPause(200, 800);
        OpenBag(row);
        row.randomPause(200, 800);
        Outfit outfit = WearOutfit(row, kMaleOutfit, true);
        if (outfit == Outfit::NotInBag) outfit = WearOutfit(row, kFemaleOutfit, false);
        if (outfit == Outfit::Stopped) return false;
        if (outfit == Outfit::Worn) break;
        row.briefPause();
        ClosePopups(row);
        row.briefPause();
    }
    row.randomPause(200, 800);
    ClosePopups(row);
    row.randomPause(200, 800);
    row.pause(3000);
    return true;
}

// I: the painting item, one try.
void PutOnPainting(const Row& row) {
    row.randomPause(200, 800);
    OpenBag(row);
    row.randomPause(200, 800);
    UseBagItemStatusFirst(row, kPainting, kPaintingWornStatus, 1800);
    row.randomPause(200, 800);
    ClosePopups(row);
    row.randomPause(200, 800);
    row.pause(3000);
}

// J: 222 dragonflies from the shop, one pass.
void BuyDragonflies(const Row& row) {
    row.randomPause(200, 800);
    OpenBag(row);
    row.randomPause(200, 800);
    if (const auto shop = Find(row, kBagRegion, kShopButton)) {
        row.setStatus(kInShopStatus);
        Approach(row, shop->x, shop->y, true);
        ClickAt(row, shop->x, shop->y);
        row.pause(1000);
        if (const auto goods = Find(row, kBagRegion, kShopDragonflies)) {
            Approach(row, goods->x, goods->y, true);
            ClickAt(row, goods->x, goods->y);
            row.pause(1000);
            row.press(keys::k2);
            row.randomPause(300, 700);
            row.press(keys::k2);
            row.randomPause(300, 700);
            row.press(keys::k2);
            row.briefPause();
            row.press(keys::kEnter);  // buys 222
            row.briefPause();
            ClosePopups(row);
            row.briefPause();
            ClosePopups(row);
            row.randomPause(200, 800);
            row.setStatus(kDragonfliesBoughtStatus);
            row.briefPause();
        }
    }
    row.briefPause();
    ClosePopups(row);
    row.briefPause();
    TrackerDoubleClick(row);
    row.pause(3000);
    row.randomPause(200, 800);
}

// K: one dragonfly from the bag onto the item bar, until it is there.
void DragonflyToItemBar(const Row& row) {
    for (;;) {
        row.briefPause();
        OpenBag(row);
        row.randomPause(200, 800);
        const auto dragonfly = Find(row, kBagRegion, kBagDragonflies);
        if (!dragonfly) continue;
        row.briefPause();
        row.setStatus(CornerText(kBagDragonflyXStatus, kBagDragonflyYStatus, *dragonfly));
        row.pause(2000);
        row.automation().MoveTo(dragonfly->x, dragonfly->y);
        row.briefPause();
        row.automation().LeftClick();  // picks the item up
        row.pause(1000);
        row.automation().MoveTo(kItemBarSlotX, kItemBarSlotY);
        row.briefPause();
        row.automation().MoveTo(kItemBarSlotX, kItemBarSlotY);
        row.briefPause();
        row.automation().LeftClick();  // drops it into the item bar's slot
        row.briefPause();
        row.briefPause();
        return;
    }
}

}  // namespace

void LevelToThirty(const Row& row) {
    StartQuestAcceptLoop(row);
    OpeningScreens(row);
    ChooseStaffClass(row);
    CollectorErrand(row);
    ExperiencePill(row);
    if (!VillageDialogue(row)) return;
    StarterItems(row);
    if (!PutOnOutfit(row)) return;
    PutOnPainting(row);
    BuyDragonflies(row);
    DragonflyToItemBar(row);

    TrackerDoubleClick(row);
    row.pause(2000);
    row.randomPause(200, 800);
    ExamAndMonkeyBox(row);
    row.pause(2000);
    row.setStatus(kPhoenixCityNextStatus);
    PhoenixCityQuests(row);
}

}  // namespace orlo
