#include "orlo/console/control_defs.h"

#include "orlo/core/mode_items.h"

#include <span>

namespace orlo {

using K = ControlKind;

namespace {

// A mode box's items, the texts its dispatcher's table maps to jobs (orlo/core/mode_items.h).
std::vector<const char*> ModeItems(std::span<const std::string_view> texts) {
    std::vector<const char*> items;
    for (std::string_view text : texts) items.push_back(text.data());  // literals: NUL-terminated
    return items;
}

}  // namespace

const std::vector<ControlDef>& ControlDefs() {
    // clang-format off
    static const std::vector<ControlDef> defs{
        // The window's client area (below the menu bar).
        {kMaskAccountsBox, 0},
        {kLoginButton, 0, "一键登录"},
        {kCreateCharactersBox, 0},
        {kFieldActionButton, 0, "开始执行"},
        {kFieldActionBox, 0, "", ModeItems(kFieldActionItems)},
        {kStopAllButton, 0, "停止"},
        {kArenaButton, 0, "段位"},
        {kArenaModeBox, 0, "", ModeItems(kArenaModeItems)},
        {kSelectAllLabel, 0, "全选"},
        {kSelectAllBox, 0},
        {kInvertSelectionButton, 0, "反选"},
        {kSiegeButton, 0, "枪王"},
        {kSiegeStageBox, 0, "", ModeItems(kSiegeStageItems)},
        {kEndlessReviveBox, 0},
        {kNumberTitlesButton, 0, "开标题序号"},
        {kKeyCyclingButton, 0, "按"},
        {kKeyCyclingModeBox, 0, "",
         {"循环按F1到F3", "战天斗地自动打人", "战天斗地自动打怪", "1键", "2键", "无限按A", "F1键", "F2键",
          "循环按F1到F9"}},
        {kAccountFileButton, 0, "账密路径"},
        {kAccountFileBox, 0},
        {kSmashCartButton, 0, "砸车"},
        {kSmashCartTaskBox, 0, "", ModeItems(kSmashCartTaskItems)},
        {kGamePathButton, 0, "游戏路径"},
        {kGamePathBox, 0},
        {kDailyFeatureButton, 0, "功能"},
        {kDailyFeatureBox, 0, "", ModeItems(kDailyFeatureItems)},
        {kCloseClientsButton, 0, "关所有游戏"},
        {kStopLoginButton, 0, "停止登录"},
        {kImportAccountsButton, 0, "输入账号"},
        {kTestButton, 0, "测试"},

        // Page 1.
        {kExchangeButton, 1, "执行"},
        {kExchangeModeBox, 1, "", ModeItems(kExchangeModeItems)},
        {kExchangeQuantityBox, 1},
        // Page 2.
        {kCreationButton, 2, "起号"},
        {kCreationModeBox, 2, "", ModeItems(kCreationModeItems)},
        {kNamePrefixBox, 2},
        {kCountryBox, 2, "",
         {"楚国", "吴国", "魏国", "燕国", "齐国", "宋国", "周国", "唐国", "赵国", "汉国"}},
        // Page 4.
        {kFourthTierButton, 4, "装改"},
        {kFourthTierBox, 4, "", ModeItems(kFourthTierItems)},

        // Controls without a command and read by none: only this table knows them.
        {"按钮9", K::Button, 1, "1键"},
        {"组合框4", K::ComboBox, 1, "", {"1", "2", "3", "4", "5", "6"}},
        {"标签3", K::Label, 1},
        {"标签7", K::Label, 1},
        {"装备改造", K::Button, 3, "装改"},
        {"组合框7", K::ComboBox, 3},
        {"全部暂停", K::Button, 0, "暂停"},
        {"全部继续", K::Button, 0, "继续"},
        {"绑定", K::Button, 0, "绑定"},
        {"解绑", K::Button, 0, "解绑"},
        {"测试2", K::Button, 0, "隐藏"},
        {"测试1", K::Button, 0, "归位"},
        {"装改1", K::Button, 0, "装改"},
        {"按钮_tab索人1", K::Button, 0, "tab索人"},
        {"组合框13", K::ComboBox, 0, "", {"兑换风火蒲团*100券"}},
        {"选择框3", K::CheckBox, 0},
        {"编辑框3", K::LineEdit, 0, "1482, 716"},
        {"编辑框4", K::LineEdit, 0, "1117, 777, 1166, 815"},
        {"编辑框5", K::LineEdit, 0, "1269, 121"},
        {"编辑框6", K::LineEdit, 0},
        {"编辑框7", K::LineEdit, 0},
        {"编辑框x", K::LineEdit, 0},
        {"编辑框y", K::LineEdit, 0},
    };
    // clang-format on
    return defs;
}

const std::vector<ControlTip>& ControlTips() {
    static const std::vector<ControlTip> tips{
        {kLoginButton.name, "点了就不要动鼠标，看状态栏等到出现：游戏已登录"},
        {kMaskAccountsBox.name, "隐藏账密，一键登录之前设置"},
        {kCreateCharactersBox.name, "一键创号"},
        {kExchangeQuantityBox.name, "换多少数量写在这"},
        {kNamePrefixBox.name, "角色取名"},
        {kNumberTitlesButton.name, "游戏标题显示数字"},
        {kSelectAllBox.name, "全部打对钩"},
        {"选择框3", "使用自设按键"},
        {"按钮_tab索人1", "辅助按键只按1和2，识无敌技能按7和8"},
        {kSiegeButton.name, "有无敌就无限占领"},
        {kEndlessReviveBox.name, "无限原地"},
    };
    return tips;
}

}  // namespace orlo
