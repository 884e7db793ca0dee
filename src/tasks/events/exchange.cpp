#include "orlo/tasks/exchange.h"

#include "orlo/core/commands.h"
#include "orlo/core/keys.h"
#include "orlo/core/mode_table.h"
#include "orlo/recognition/clicks.h"
#include "orlo/recognition/errands.h"
#include "orlo/recognition/moves.h"
#include "orlo/recognition/status_text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace orlo {
namespace {

// "执行" is one of the task commands that mark every checked row "开始运行1".
constexpr CommandStart kExchangeCommandStart{StartMarker::TaskRows, ThreadListKind::Stoppable, 50};

// Seal exchange.
constexpr Region kSealEntryRegion{183, 125, 322, 178};
constexpr std::string_view kSealEntry = R"(新区功能\\封印兑换\\新区封印兑换.bmp|新区功能\\封印兑换\\新区封印兑换1.bmp)";
constexpr Region kTierOneTabRegion{180, 172, 287, 218};
constexpr std::string_view kTierOneTab = R"(新区功能\\封印兑换\\一阶\\1阶封印.bmp)";
constexpr Region kCouponRegion{524, 598, 685, 680};
constexpr std::string_view kCoupon = R"(新区功能\\封印兑换\\一阶\\券.bmp|新区功能\\封印兑换\\一阶\\券1.bmp)";
constexpr Region kCustomQuantityRegion{807, 666, 974, 721};
constexpr std::string_view kCustomQuantity = R"(新区功能\\封印兑换\\一阶\\自选数量.bmp)";
constexpr Region kQuantityBoxRegion{199, 248, 1073, 599};
constexpr std::string_view kQuantityBox = R"(新区功能\\封印兑换\\一阶\\兑换数量.bmp)";

// Offers of the tier-1 page.
constexpr Region kLiexianOfferRegion{199, 248, 1073, 599};
constexpr std::string_view kLiexianOffer = R"(新区功能\\封印兑换\\一阶\\列仙传.bmp)";
constexpr Region kSalaryOfferRegion{169, 140, 1130, 731};
constexpr std::string_view kSalaryPacks =
    R"(新区功能\\封印兑换\\一阶\\工资.bmp|新区功能\\封印兑换\\一阶\\工资1.bmp|新区功能\\封印兑换\\一阶\\工资包.bmp)";
constexpr int kOfferListX = 640, kOfferListY = 400;  // where the salary job scrolls the offers
constexpr int kOfferListWheelSteps = 4;

// Bag.
constexpr Region kBagMarkerRegion{174, 100, 1279, 799};
constexpr std::string_view kBagMarker = "地图显.bmp";
constexpr Region kBagItemRegion{255, 111, 1200, 700};
constexpr std::string_view kBagLiexian = R"(新区功能\\封印兑换\\一阶\\包裹内列仙传.bmp)";
constexpr Region kUseLiexianRegion{255, 111, 1279, 899};
constexpr std::string_view kUseLiexian = R"(新区功能\\封印兑换\\一阶\\使用列仙传.bmp)";
constexpr int kUseLiexianDx = 30, kUseLiexianDy = -2;
constexpr Region kUseSalaryRegion{0, 0, 1279, 899};
constexpr std::string_view kUseSalaryPack = R"(新区功能\\封印兑换\\一阶\\使用工资包.bmp)";
constexpr int kUseSalaryDx = 5, kUseSalaryDy = 57;

// Chat texts.
constexpr Region kSalaryReceivedRegion{1082, 500, 1260, 656};
constexpr std::string_view kSalaryReceived = "你得到工资";
constexpr std::string_view kSalaryReceivedColours = "00ff46-000000|00ff00-000000|da70d6-000000|00ff46-000000";
constexpr Region kSalaryWatchRegion{1071, 431, 1260, 656};
constexpr std::string_view kSalaryWatched = "工资";
constexpr std::string_view kSalaryWatchColours =
    "00ff46-000000|00ff00-000000|da70d6-000000|00ff46-000000|da70d6-000000";

// Status texts. Those ending in x or y are followed by the match's coordinate.
constexpr std::string_view kSealPictureXStatus = "打出封印x";
constexpr std::string_view kSealPictureYStatus = "打出封印y";
constexpr std::string_view kSalaryOfferXStatus = "封印x：";
constexpr std::string_view kSalaryOfferYStatus = "封印y:";
constexpr std::string_view kExchangedStatus = "已经兑换";  // followed by the quantity and "个"
constexpr std::string_view kExchangedUnit = "个";
constexpr std::string_view kExchangeDoneStatus = "兑换完成，即将打开包裹吃";
constexpr std::string_view kUseSalaryXStatus = "kaisx：";
constexpr std::string_view kUseSalaryYStatus = "kaisy:";
constexpr std::string_view kSalaryEatenStatus = "已经扫描到吃了工资包，退出功能";
constexpr std::string_view kSalaryMissedStatus = "没找到哦啊";
constexpr std::string_view kBadQuantityStatus = "兑换数量要填正整数";

void PressF1(const Row& row) { PressSingleKey(row, keys::kF1); }

void DoNothing(const Row&) {}

void ClosePopupsBetweenLongPauses(const Row& row) {
    row.longPause();
    ClosePopups(row);
    row.longPause();
}

constexpr ModeEntry<FlowJob> kExchangeJobs[]{
    {"封印换列仙传", {ExchangeForLiexian}},
    {"测试", {WatchSalaryText}},
    {"换一阶工资包", {ExchangeForSalaryPacks}},
    {"F1键", {PressF1, "已经按F1了"}},
    {"无限按A", {DoNothing}},
    {"识别功能开启", {ClosePopupsBetweenLongPauses}},
    // Offered in 组合框15, and does nothing, as an unknown text does.
    {"11龙星套镶嵌带鉴定", {DoNothing}},
};

enum class Button { Left, Right };

// A click that lets the panel settle around it: 500 ms, point, settle, click, 1000 ms, settle
// twice.
void SettledClick(const Row& row, int x, int y, Button button = Button::Left) {
    row.pause(500);
    row.automation().MoveTo(x, y);
    row.settlePause();
    if (button == Button::Left)
        ClickAt(row, x, y);
    else
        RightClickAt(row, x, y);
    row.pause(1000);
    row.settlePause();
    row.settlePause();
}

// An offer of the tier-1 page: where it is, whether the salary job's pause before each look
// and its coordinate status apply, and how many confirmation passes follow the typing.
struct Offer {
    Region region;
    std::string_view pictures;
    std::string_view delta;
    bool pauseBeforeLook;
    bool showCoordinates;
    int confirmationPasses;
};
constexpr Offer kLiexian{.region = kLiexianOfferRegion,
                         .pictures = kLiexianOffer,
                         .delta = kExactColour,
                         .pauseBeforeLook = false,
                         .showCoordinates = false,
                         .confirmationPasses = 1};
constexpr Offer kSalaryPack{.region = kSalaryOfferRegion,
                            .pictures = kSalaryPacks,
                            .delta = kTolerantColour,
                            .pauseBeforeLook = true,
                            .showCoordinates = true,
                            .confirmationPasses = 2};

// The exchange phase: choose the offer, open the custom quantity, type the quantity and
// confirm. A missing picture starts the phase again from the offer.
void ExchangeOffer(const Row& row, const Offer& offer, std::string_view quantity) {
    for (;;) {
        if (offer.pauseBeforeLook) row.pause(500);
        const auto choice = row.find(offer.region, offer.pictures, offer.delta);
        if (!choice) continue;
        row.briefPause();
        if (offer.showCoordinates)
            row.setStatus(CornerText(kSalaryOfferXStatus, kSalaryOfferYStatus, *choice));
        SettledClick(row, choice->x, choice->y);

        if (!row.find(kCouponRegion, kCoupon)) continue;  // only checked, never clicked

        const auto custom = row.find(kCustomQuantityRegion, kCustomQuantity);
        if (!custom) continue;
        row.briefPause();
        SettledClick(row, custom->x, custom->y);

        if (!row.find(kQuantityBoxRegion, kQuantityBox)) continue;
        row.shortPause();
        row.press(keys::kBackspace);
        row.shortPause();
        row.press(keys::kBackspace);
        row.shortPause();
        row.typeText(quantity);
        for (int pass = 0; pass < offer.confirmationPasses; ++pass) {
            row.shortPause();
            DismissConfirmations(row);
        }
        row.shortPause();
        row.shortPause();
        ClosePopups(row);
        row.setStatus(std::string(kExchangedStatus) + std::string(quantity) + std::string(kExchangedUnit));
        return;
    }
}

// The start of the use phase: opens the bag and right-clicks the item; false when the item
// is not there.
bool RightClickBagItem(const Row& row, std::string_view item) {
    row.briefPause();
    OpenBag(row);
    row.briefPause();
    const auto hit = row.find(kBagItemRegion, item, kTolerantColour);
    if (!hit) return false;
    row.briefPause();
    SettledClick(row, hit->x, hit->y, Button::Right);
    return true;
}

// The use phase up to the item's use entry: right-clicks the item in the bag until the entry
// shows; where it shows.
Found FindUseEntry(const Row& row, std::string_view item, const Region& region, std::string_view entryPicture) {
    for (;;) {
        if (!RightClickBagItem(row, item)) continue;
        if (const auto entry = row.find(region, entryPicture, kTolerantColour)) {
            row.briefPause();
            return *entry;
        }
    }
}

// Points at (x, y), settles, clicks and settles again.
void PointAndClick(const Row& row, int x, int y) {
    row.automation().MoveTo(x, y);
    row.settlePause();
    ClickAt(row, x, y);
    row.settlePause();
}

// Reads 编辑框8; a text that is not a quantity is reported and ends the job before any input.
std::optional<std::string> ReadQuantity(const Row& row) {
    std::string quantity = row.option(kExchangeQuantityBox);
    if (IsExchangeQuantity(quantity)) return quantity;
    row.setStatus(kBadQuantityStatus);
    return std::nullopt;
}

}  // namespace

void ExchangeCommand(Runtime& rt) { RunCommandStart(rt, kExchangeCommandStart, ExchangeTask); }

void ExchangeTask(Runtime& rt, int rowNumber) {
    const Row row(rt, rowNumber);
    if (const FlowJob* job = ExchangeJobTable().find(row.option(kExchangeModeBox))) RunFlowJob(row, *job);
}

ModeTable<FlowJob> ExchangeJobTable() { return kExchangeJobs; }

bool IsExchangeQuantity(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           text.find_first_not_of('0') != std::string_view::npos;
}

void ExchangeForLiexian(const Row& row) {
    const auto quantity = ReadQuantity(row);
    if (!quantity) return;
    row.longPause();
    OpenSealExchange(row);
    OpenTierOneSeals(row);
    ExchangeOffer(row, kLiexian, *quantity);
    row.setStatus(kExchangeDoneStatus);

    const Found entry = FindUseEntry(row, kBagLiexian, kUseLiexianRegion, kUseLiexian);
    SettledClick(row, entry.x + kUseLiexianDx, entry.y + kUseLiexianDy);
    PointAndClick(row, entry.x, entry.y);
}

void ExchangeForSalaryPacks(const Row& row) {
    const auto quantity = ReadQuantity(row);
    if (!quantity) return;
    row.longPause();
    row.pause(500);
    OpenTierOneSeals(row);
    row.pause(500);
    row.automation().MoveTo(kOfferListX, kOfferListY);
    row.pause(500);
    WheelDownTimes(row, kOfferListWheelSteps);
    row.pause(500);
    ExchangeOffer(row, kSalaryPack, *quantity);
    row.setStatus(kExchangeDoneStatus);

    for (;;) {
        const Found entry = FindUseEntry(row, kSalaryPacks, kUseSalaryRegion, kUseSalaryPack);
        row.setStatus(CornerText(kUseSalaryXStatus, kUseSalaryYStatus, entry));
        row.settlePause();
        PointAndClick(row, entry.x + kUseSalaryDx, entry.y + kUseSalaryDy);
        row.pause(2000);
        ClosePopups(row);
        if (row.findText(kSalaryReceivedRegion, kSalaryReceived, kSalaryReceivedColours)) {
            row.setStatus(kSalaryEatenStatus);
            return;
        }
    }
}

void WatchSalaryText(const Row& row) {
    while (!row.findText(kSalaryWatchRegion, kSalaryWatched, kSalaryWatchColours)) row.setStatus(kSalaryMissedStatus);
    row.setStatus(kSalaryEatenStatus);
}

void ClickSealExchangePicture(const Row& row, const Region& region, std::string_view pictures) {
    std::optional<Found> hit;
    do {
        row.briefPause();
        hit = row.find(region, pictures, kTolerantColour);
    } while (!hit);
    row.briefPause();
    row.automation().MoveTo(hit->x, hit->y);
    ReportCorner(row, kSealPictureXStatus, kSealPictureYStatus, *hit);
    ClickAt(row, hit->x, hit->y);
}

void OpenSealExchange(const Row& row) {
    OpenDailyActivities(row);
    row.shortPause();
    ClickSealExchangePicture(row, kSealEntryRegion, kSealEntry);
}

void OpenTierOneSeals(const Row& row) {
    OpenDailyActivities(row);
    row.longPause();
    row.longPause();
    row.longPause();
    OpenSealExchange(row);
    std::optional<Found> tab;
    while (!(tab = row.find(kTierOneTabRegion, kTierOneTab))) {
    }
    row.briefPause();
    SettledClick(row, tab->x, tab->y);
}

void OpenBag(const Row& row) { OpenWindowByKey(row, kBagMarkerRegion, kBagMarker, keys::kB); }

void WheelDownTimes(const Row& row, int count) {
    for (int i = 0; i < count; ++i) row.automation().WheelDown();
}

}  // namespace orlo
