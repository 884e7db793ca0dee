// One-click character creation: log in, wait for the creation screen, type the name, choose
// the country and the gender, confirm and enter the game.

#include "orlo/core/keys.h"
#include "orlo/login/login.h"
#include "orlo/recognition/clicks.h"
#include "orlo/recognition/moves.h"
#include "orlo/recognition/status_text.h"
#include "orlo/tasks/creation.h"
#include "quest_steps.h"

#include <array>
#include <optional>

namespace orlo {
namespace {

// The account/password screen is the login's (login.h).
using namespace login_screen;

constexpr Region kCreationScreenRegion{78, 76, 247, 149};
constexpr std::string_view kCreationScreen =
    R"(新区功能\\一键创号\\荐字.bmp|新区功能\\一键创号\\选择肖像选字.bmp)";
constexpr Region kNameLabelRegion{53, 231, 110, 255};
constexpr std::string_view kNameLabel = R"(新区功能\\一键创号\\起号名字.bmp)";
constexpr Region kCountryRegion{62, 516, 252, 693};
constexpr std::string_view kCountryField =
    R"(新区功能\\起号任务\\国家\\起号国家框.bmp|新区功能\\起号任务\\国家\\起号国家框1.bmp)";
constexpr Region kFemaleIconRegion{150, 441, 202, 497};
constexpr std::string_view kFemaleIcon =
    R"(新区功能\\一键创号\\选择女.bmp|新区功能\\一键创号\\选择女1.bmp|新区功能\\一键创号\\已选择女.bmp|新区功能\\一键创号\\已选择女1.bmp)";
constexpr Region kCreationButtonRegion{324, 636, 685, 760};
constexpr std::string_view kConfirmCreation = R"(新区功能\\起号任务\\国家\\起号界面完成.bmp)";
constexpr std::string_view kEnterFromCreation = R"(新区功能\\起号任务\\国家\\进入游戏.bmp)";
constexpr int kCreationSearchDirection = 3;

constexpr int kCountryFieldX = 219, kCountryFieldY = 648;

// Status texts.
constexpr std::string_view kNoCreationScreenStatus = "没有找到角色创建界面";
constexpr std::string_view kCreationScreenStatus = "进入新输入功能逻辑";
constexpr std::string_view kNameBoxStatus = "点击输入框";
constexpr std::string_view kTypingNameStatus = "输入角色名称中";
constexpr std::string_view kCountryDoneStatus = "执行测试完毕";
constexpr std::string_view kMaleStatus = "选择角色男完成";
constexpr std::string_view kFemaleStatus = "选择角色女完成";
constexpr std::string_view kNoFemaleIconStatus = "没有找到选择女性的图标";
// Composed with the country C and its first character c: "找到" + C + "蓝，准备点击完成",
// c + "字x=" + x + c + "字y=" + y, "没找到" + C + "白".
constexpr std::string_view kFoundBluePrefix = "找到";
constexpr std::string_view kFoundBlueSuffix = "蓝，准备点击完成";
constexpr std::string_view kEntryXStatus = "字x=";
constexpr std::string_view kEntryYStatus = "字y=";
constexpr std::string_view kNotFoundPrefix = "没找到";
constexpr std::string_view kNotFoundSuffix = "白";
// Followed by the click point; the y is labelled x again, as the system writes it.
constexpr std::string_view kMaleConfirmedStatus = "男完成x:";
constexpr std::string_view kFemaleConfirmedStatus = "女完成x:";
// "女x:" + x + "女y:" + y: the female icon's own corner.
constexpr std::string_view kFemaleXStatus = "女x:";
constexpr std::string_view kFemaleYStatus = "女y:";

// How the country loop treats each country of 组合框6. The list shows a country's name in
// white, in blue once it is the chosen one; the countries further down the list scroll by two.
struct Country {
    std::string_view name;
    std::string_view white, blue;   // the list entry's pictures
    bool waitsAtPassStart;          // 2000 + 2000 ms at the start of every pass
    int wheelDowns;                 // when neither picture shows
    bool statusBeforeScroll;        // "没找到…白" written before the wheel-downs
    int extraWaitBeforeReopen;      // ms, after the status wait
    bool slowPauseAfterReopenWait;  // pause 600–800 instead of 100–300 ...
    bool fixedWaitAfterReopenWait;  // ... or a wait of 1000 ms
};

// clang-format off
constexpr std::array<Country, 10> kCountries{{
    {.name = "楚国",
     .white = R"(新区功能\\起号任务\\国家\\起号楚国白.bmp)",
     .blue = R"(新区功能\\起号任务\\国家\\起号楚国蓝.bmp)",
     .waitsAtPassStart = true, .wheelDowns = 1, .statusBeforeScroll = false,
     .extraWaitBeforeReopen = 0, .slowPauseAfterReopenWait = false, .fixedWaitAfterReopenWait = false},
    {.name = "吴国",
     .white = R"(新区功能\\起号任务\\国家\\起号吴国白.bmp)",
     .blue = R"(新区功能\\起号任务\\国家\\起号吴国蓝.bmp)",
     .waitsAtPassStart = true, .wheelDowns = 1, .statusBeforeScroll = false,
     .extraWaitBeforeReopen = 0, .slowPauseAfterReopenWait = false, .fixedWaitAfterReopenWait = false},
    {.name = "魏国",
     .white = R"(新区功能\\起号任务\\国家\\起号魏国白.bmp)",
     .blue = R"(新区功能\\起号任务\\国家\\起号魏国蓝.bmp)",
     .waitsAtPassStart = true, .wheelDowns = 1, .statusBeforeScroll = false,
     .extraWaitBeforeReopen = 0, .slowPauseAfterReopenWait = false, .fixedWaitAfterReopenWait = false},
    {.name = "燕国",
     .white = R"(新区功能\\起号任务\\国家\\起号燕国白.bmp)",
     .blue = R"(新区功能\\起号任务\\国家\\起号燕国蓝.bmp)",
     .waitsAtPassStart = true, .wheelDowns = 1, .statusBeforeScroll = false,
     .extraWaitBeforeReopen = 0, .slowPauseAfterReopenWait = false, .fixedWaitAfterReopenWait = false},
    {.name = "齐国",
     .white = R"(新区功能\\起号任务\\国家\\起号齐国白.bmp)",
     .blue = R"(新区功能\\起号任务\\国家\\起号齐国蓝.bmp)",
     .waitsAtPassStart = true, .wheelDowns = 2, .statusBeforeScroll = false,
     .extraWaitBeforeReopen = 0, .slowPauseAfterReopenWait = false, .fixedWaitAfterReopenWait = false},
    {.name = "宋国",
     .white = R"(新区功能\\起号任务\\国家\\起号宋国白.bmp)",
     .blue = R"(新区功能\\起号任务\\国家\\起号宋国蓝.bmp)",
     .waitsAtPassStart = true, .wheelDowns = 2, .statusBeforeScroll = false,
     .extraWaitBeforeReopen = 0, .slowPauseAfterReopenWait = false, .fixedWaitAfterReopenWait = false},
    {.name = "周国",
     .white = R"(新区功能\\起号任务\\国家\\起号周国白.bmp)",
     .blue = R"(新区功能\\起号任务\\国家\\起号周国蓝.bmp)",
     .waitsAtPassStart = false, .wheelDowns = 2, .statusBeforeScroll = true,
     .extraWaitBeforeReopen = 0, .slowPauseAfterReopenWait = false, .fixedWaitAfterReopenWait = false},
    {.name = "唐国",
     .white = R"(新区功能\\起号任务\\国家\\起号唐国白.bmp)",
     .blue = R"(新区功能\\起号任务\\国家\\起号唐国蓝.bmp)",
     .waitsAtPassStart = false, .wheelDowns = 2, .statusBeforeScroll = false,
     .extraWaitBeforeReopen = 0, .slowPauseAfterReopenWait = false, .fixedWaitAfterReopenWait = false},
    {.name = "赵国",
     .white = R"(新区功能\\起号任务\\国家\\起号赵国白.bmp)",
     .blue = R"(新区功能\\起号任务\\国家\\起号赵国蓝.bmp)",
     .waitsAtPassStart = false, .wheelDowns = 2, .statusBeforeScroll = false,
     .extraWaitBeforeReopen = 1000, .slowPauseAfterReopenWait = true, .fixedWaitAfterReopenWait = false},
    {.name = "汉国",
     .white = R"(新区功能\\起号任务\\国家\\起号汉国白.bmp)",
     .blue = R"(新区功能\\起号任务\\国家\\起号汉国蓝.bmp)",
     .waitsAtPassStart = false, .wheelDowns = 2, .statusBeforeScroll = false,
     .extraWaitBeforeReopen = 0, .slowPauseAfterReopenWait = false, .fixedWaitAfterReopenWait = true},
}};
// clang-format on

// The first character of a UTF-8 text.
std::string_view FirstCharacter(std::string_view text) {
    std::size_t n = 1;
    while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    return text.substr(0, n);
}

bool CreationScreenShows(const Row& row) {
    return row.find(kCreationScreenRegion, kCreationScreen).has_value();
}
bool GameShows(const Row& row) { return row.find(kGameBarRegion, kGameEntered).has_value(); }

void EnterGame(const Row& row) {
    DoubleClickAt(row, kFirstCharacterX, kFirstCharacterY);
    for (int i = 0; i < 3; ++i) row.shortPause();
    ClearIntoGame(row);
}

// Whether the login has arrived: at the creation screen ("账号登录完毕"), or in the game
// with a character already (it enters it). Otherwise it writes "没有找到角色创建界面".
bool LoginArrived(const Row& row) {
    if (CreationScreenShows(row)) {
        row.setStatusUnlessStopped(kLoginDoneText);
        return true;
    }
    row.setStatus(kNoCreationScreenStatus);
    if (GameShows(row)) {
        EnterGame(row);
        return true;
    }
    return false;
}

// What the login box steps lead to.
enum class BoxOutcome { Type, Stopped, InGame };

BoxOutcome FocusAccountBox(const Row& row) {
    for (;;) {
        if (row.stopRequested()) return BoxOutcome::Stopped;
        ClickAt(row, kAccountBoxX, kAccountBoxY);
        row.shortPause();
        if (CreationScreenShows(row)) return BoxOutcome::Type;
        row.pause(3000);
        if (!row.find(kSoftKeyboardRegion, kSoftKeyboard)) {  // no soft keyboard: the box has the focus
            row.setStatusUnlessStopped(kAccountBoxText);
            return BoxOutcome::Type;
        }
        row.shortPause();
    }
}

BoxOutcome FocusPasswordBox(const Row& row) {
    for (;;) {
        if (row.stopRequested()) return BoxOutcome::Stopped;
        ClickAt(row, kPasswordBoxX, kPasswordBoxY);
        row.shortPause();
        if (CreationScreenShows(row)) return BoxOutcome::Type;
        row.pause(3000);
        if (row.find(kSoftKeyboardRegion, kSoftKeyboard)) {  // the soft keyboard: the box has the focus
            row.setStatusUnlessStopped(kPasswordBoxText);
            return BoxOutcome::Type;
        }
        row.shortPause();
        if (CreationScreenShows(row)) return BoxOutcome::Type;
        row.setStatus(kNoCreationScreenStatus);
        if (GameShows(row)) {
            EnterGame(row);
            return BoxOutcome::InGame;
        }
    }
}

// The login confirmation is clicked at most once per attempt.
void ConfirmLoginOnce(const Row& row) {
    if (!row.find(kLoginConfirmRegion, kLoginConfirm)) return;
    ClickAt(row, kLoginConfirmX, kLoginConfirmY);
    row.shortPause();
    if (row.find(kLoginConfirmRegion, kLoginConfirm)) row.shortPause();
}

// Country loop, left only when the country shows blue (no pass limit, no stop check).
void ChooseCountry(const Row& row, const Country& country) {
    const std::string initial(FirstCharacter(country.name));
    const std::string notFound =
        std::string(kNotFoundPrefix) + std::string(country.name) + std::string(kNotFoundSuffix);
    auto find = [&](std::string_view picture) {
        return row.find(kCountryRegion, picture, kTolerantColour, 0.9, kCreationSearchDirection);
    };
    auto scroll = [&] {
        row.automation().WheelDown();
        if (country.wheelDowns == 2) {
            row.shortPause();
            row.automation().WheelDown();
        }
    };
    for (;;) {
        if (country.waitsAtPassStart) {
            row.pause(2000);
            row.pause(2000);
        }
        if (find(country.blue)) {
            row.setStatus(std::string(kFoundBluePrefix) + std::string(country.name) +
                          std::string(kFoundBlueSuffix));
            row.pause(2000);
            return;
        }
        if (auto entry = find(country.white)) {
            row.automation().MoveTo(entry->x, entry->y);
            row.pause(1000);
            ClickAt(row, entry->x, entry->y);
            row.setStatus(initial + std::string(kEntryXStatus) + std::to_string(entry->x) + initial +
                          std::string(kEntryYStatus) + std::to_string(entry->y));
            row.pause(2000);
            row.shortPause();
            continue;
        }
        if (country.statusBeforeScroll) row.setStatus(notFound);
        scroll();
        if (!country.statusBeforeScroll) row.setStatus(notFound);
        row.pause(2000);
        // The failed search gives no point to click: no input goes to (−1,−1) outside the
        // client area; the pass keeps its waits and reopens the list at the field.
        if (country.extraWaitBeforeReopen > 0) row.pause(country.extraWaitBeforeReopen);
        row.pause(1000);
        if (country.fixedWaitAfterReopenWait)
            row.pause(1000);
        else if (country.slowPauseAfterReopenWait)
            row.randomPause(600, 800);
        else
            row.shortPause();
        row.automation().MoveTo(kCountryFieldX, kCountryFieldY);
        row.pause(1000);
        ClickAt(row, kCountryFieldX, kCountryFieldY);
    }
}

// Clicks the creation's confirm button and then its enter button, if they show.
void ConfirmCreation(const Row& row, std::string_view doneText) {
    auto find = [&](std::string_view picture) {
        return row.find(kCreationButtonRegion, picture, kTolerantColour, 0.9, kCreationSearchDirection);
    };
    const auto confirm = find(kConfirmCreation);
    if (!confirm) return;
    ClickAt(row, confirm->x, confirm->y);
    row.shortPause();
    row.setStatus(CornerText(doneText, doneText, *confirm));
    row.pause(2000);
    if (const auto enter = find(kEnterFromCreation)) {
        ClickAt(row, enter->x, enter->y);
        row.shortPause();
    }
}

}  // namespace

std::string CharacterName(std::string_view prefix, int row) {
    return std::string(prefix) + std::to_string(row);
}

void CreateCharacter(const Row& row) {
    CreationLogin(row, row.accountLine());
    const std::string name = CharacterName(row.option(kNamePrefixBox), row.number());
    for (;;) {
        while (!CreationScreenShows(row)) {}
        row.setStatus(kCreationScreenStatus);
        row.pause(1000);
        const auto label = row.find(kNameLabelRegion, kNameLabel);
        if (!label) continue;
        row.setStatus(kNameBoxStatus);
        ClickAt(row, label->x, label->y + 20);  // the name box lies below its label
        row.shortPause();
        row.pause(1000);
        break;
    }
    // One attempt per recorded game window; DismissConfirmations also takes the name's
    // confirmation, so a refused name is typed again on the next attempt.
    const int attempts = row.gameWindowCount();
    for (int i = 1; i <= attempts; ++i) {
        if (i > 1) row.setStatus(kTypingNameStatus);
        row.typeText(name);
        row.pause(1000);
        DismissConfirmations(row);
        row.pause(100);
    }
    row.pause(1000);
    DismissConfirmations(row);
    ChooseCountryAndGender(row);

    if (GameShows(row)) {
        DoubleClickAt(row, kFirstCharacterX, kFirstCharacterY);  // enters with the new character
        row.shortPause();
        return;
    }
    row.shortPause();
    row.shortPause();
    ClearIntoGame(row);
    row.setStatusUnlessStopped(kLoginDoneText);
}

void CreationLogin(const Row& row, std::string_view accountLine) {
    row.setStatusUnlessStopped(kLoggingInText);
    const Credentials credentials = SplitAccountLine(accountLine);
    for (;;) {
        if (LoginArrived(row)) return;
        if (FocusAccountBox(row) == BoxOutcome::Stopped) return;
        TypeAccount(row, credentials.account);
        switch (FocusPasswordBox(row)) {
            case BoxOutcome::Stopped:
            case BoxOutcome::InGame:
                return;
            case BoxOutcome::Type:
                break;
        }
        TypePassword(row, credentials.password);
        ClickAt(row, kAfterPasswordX, kAfterPasswordY);
        if (GameShows(row)) {
            EnterGame(row);
            return;
        }
        row.pause(5000);
        row.pause(50);
        row.press(keys::kEnter);
        row.shortPause();
        ConfirmLoginOnce(row);
        row.shortPause();
        if (LoginArrived(row)) return;
    }
}

void ChooseCountryAndGender(const Row& row) {
    if (!row.stopRequested()) {
        row.automation().MoveTo(kCountryFieldX, kCountryFieldY);
        row.pause(1000);
        ClickAt(row, kCountryFieldX, kCountryFieldY);  // opens the country list
        row.pause(100);
        if (row.find(kCountryRegion, kCountryField, kTolerantColour, 0.9, kCreationSearchDirection)) {
            const std::string wanted = row.option(kCountryBox);
            for (const Country& country : kCountries) {
                if (wanted != country.name) continue;
                ChooseCountry(row, country);
                break;
            }
        }
    }

    row.setStatus(kCountryDoneStatus);
    if (row.number() % 2 == 1) {  // male, the screen's default
        row.setStatus(kMaleStatus);
        ConfirmCreation(row, kMaleConfirmedStatus);
        return;
    }
    const auto female =
        row.find(kFemaleIconRegion, kFemaleIcon, kTolerantColour, 0.9, kCreationSearchDirection);
    if (!female) {
        row.setStatus(kNoFemaleIconStatus);
        return;
    }
    row.shortPause();
    row.shortPause();
    ClickAt(row, female->x, female->y - 20);  // the icon lies above its label
    row.shortPause();
    row.setStatus(CornerText(kFemaleXStatus, kFemaleYStatus, *female));
    row.pause(2000);
    row.setStatus(kFemaleStatus);
    ConfirmCreation(row, kFemaleConfirmedStatus);
}

}  // namespace orlo
