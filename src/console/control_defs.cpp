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
    static const std::vector<ControlDef> defs{
        // The window's client area (below the menu bar).
        {kMaskAccountsBox, 0, 250, 3, 16, 16},
        {kLoginButton, 0, 10, 259, 64, 32, "一键登录"},
        {kCreateCharactersBox, 0, 73, 274, 16, 16},
        {kFieldActionButton, 0, 132, 259, 64, 25, "开始执行"},
        {kFieldActionBox, 0, 198, 261, 120, 25, "", ModeItems(kFieldActionItems)},
        {kStopAllButton, 0, 17, 300, 55, 32, "停止"},
        {kArenaButton, 0, 89, 296, 45, 21, "段位"},
        {kArenaModeBox, 0, 136, 297, 64, 20, "", ModeItems(kArenaModeItems)},
        {kSelectAllLabel, 0, 223, 301, 24, 16, "全选"},
        {kSelectAllBox, 0, 257, 302, 16, 16},
        {kInvertSelectionButton, 0, 280, 294, 32, 21, "反选"},
        {kSiegeButton, 0, 88, 323, 45, 21, "枪王"},
        {kSiegeStageBox, 0, 135, 323, 64, 20, "", ModeItems(kSiegeStageItems)},
        {kEndlessReviveBox, 0, 72, 327, 16, 16},
        {kNumberTitlesButton, 0, 232, 328, 83, 24, "开标题序号"},
        {kKeyCyclingButton, 0, 8, 352, 32, 24, "按"},
        {kKeyCyclingModeBox, 0, 48, 355, 112, 20, "",
         {"循环按F1到F3", "战天斗地自动打人", "战天斗地自动打怪", "1键", "2键", "无限按A", "F1键", "F2键",
          "循环按F1到F9"}},
        {kAccountFileButton, 0, 4, 379, 64, 24, "账密路径"},
        {kAccountFileBox, 0, 72, 379, 88, 24},
        {kSmashCartButton, 0, 160, 408, 40, 25, "砸车"},
        {kSmashCartTaskBox, 0, 208, 408, 96, 20, "", ModeItems(kSmashCartTaskItems)},
        {kGamePathButton, 0, 4, 412, 64, 24, "游戏路径"},
        {kGamePathBox, 0, 72, 414, 88, 25},
        {kDailyFeatureButton, 0, 160, 440, 40, 25, "功能"},
        {kDailyFeatureBox, 0, 208, 440, 96, 20, "", ModeItems(kDailyFeatureItems)},
        {kCloseClientsButton, 0, 0, 440, 72, 24, "关所有游戏"},
        {kStopLoginButton, 0, 3, 588, 64, 25, "停止登录"},
        // Beside the visible area: they work, but the operator sees them only in a wider window.
        {kImportAccountsButton, 0, 488, 416, 64, 32, "输入账号"},
        {kTestButton, 0, 464, 404, 45, 32, "测试"},

        // Page 1.
        {kExchangeButton, 1, 0, 25, 32, 16, "执行"},
        {kExchangeModeBox, 1, 35, 25, 269, 20, "", ModeItems(kExchangeModeItems)},
        {kExchangeQuantityBox, 1, 0, 48, 24, 18},
        // Page 2.
        {kCreationButton, 2, 2, 28, 32, 22, "起号"},
        {kCreationModeBox, 2, 37, 29, 80, 20, "", ModeItems(kCreationModeItems)},
        {kNamePrefixBox, 2, 2, 56, 32, 18},
        {kCountryBox, 2, 36, 56, 46, 20, "",
         {"楚国", "吴国", "魏国", "燕国", "齐国", "宋国", "周国", "唐国", "赵国", "汉国"}},
        // Page 4.
        {kFourthTierButton, 4, 8, 32, 32, 22, "装改"},
        {kFourthTierBox, 4, 48, 32, 168, 20, "", ModeItems(kFourthTierItems)},

        // Controls without a command and read by none: only this table knows them. Their places
        // are our own choice: page controls in free space of their page, the rest beside the
        // visible area with the import and test buttons.
        {"按钮9", K::Button, 1, 0, 0, 32, 22, "1键"},
        {"组合框4", K::ComboBox, 1, 35, 0, 48, 20, "", {"1", "2", "3", "4", "5", "6"}},
        {"标签3", K::Label, 1, 30, 50, 60, 16},
        {"标签7", K::Label, 1, 96, 50, 60, 16},
        {"装备改造", K::Button, 3, 8, 32, 32, 22, "装改"},
        {"组合框7", K::ComboBox, 3, 48, 32, 168, 20},
        {"全部暂停", K::Button, 0, 340, 25, 48, 24, "暂停"},
        {"全部继续", K::Button, 0, 392, 25, 48, 24, "继续"},
        {"绑定", K::Button, 0, 340, 53, 48, 24, "绑定"},
        {"解绑", K::Button, 0, 392, 53, 48, 24, "解绑"},
        {"测试2", K::Button, 0, 340, 81, 48, 24, "隐藏"},
        {"测试1", K::Button, 0, 392, 81, 48, 24, "归位"},
        {"装改1", K::Button, 0, 340, 109, 48, 24, "装改"},
        {"按钮_tab索人1", K::Button, 0, 392, 109, 64, 24, "tab索人"},
        {"组合框13", K::ComboBox, 0, 340, 137, 168, 20, "", {"兑换风火蒲团*100券"}},
        {"选择框3", K::CheckBox, 0, 340, 161, 16, 16},
        {"编辑框3", K::LineEdit, 0, 340, 181, 88, 20, "1482, 716"},
        {"编辑框4", K::LineEdit, 0, 340, 205, 160, 20, "1117, 777, 1166, 815"},
        {"编辑框5", K::LineEdit, 0, 340, 229, 88, 20, "1269, 121"},
        {"编辑框6", K::LineEdit, 0, 340, 253, 88, 20},
        {"编辑框7", K::LineEdit, 0, 340, 277, 88, 20},
        {"编辑框x", K::LineEdit, 0, 340, 301, 40, 20},
        {"编辑框y", K::LineEdit, 0, 388, 301, 40, 20},
    };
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
