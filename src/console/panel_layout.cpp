#include "orlo/console/panel_layout.h"

#include "orlo/core/control_ids.h"

namespace orlo {

// Check boxes carry no caption of their own; the "~" labels beside them say what they do
// (the words of their hover tips).
const std::vector<PanelGroup>& PanelGroups() {
    static const std::vector<PanelGroup> groups{
        {"账号",
         {
             {{kAccountFileButton.name, kAccountFileBox.name}},
             {{kGamePathButton.name, kGamePathBox.name}},
             {{kImportAccountsButton.name, kMaskAccountsBox.name, "~隐藏账密", "显示密码"}},
         }},
        {"登录",
         {
             {{kLoginButton.name, kCreateCharactersBox.name, "~一键创号", kStopLoginButton.name}},
             {{kCloseClientsButton.name, kNumberTitlesButton.name}},
         }},
        {"",
         {
             {{kStopAllButton.name, kSelectAllLabel.name, kSelectAllBox.name, kInvertSelectionButton.name}},
         }},
        {"任务",
         {
             {{kFieldActionButton.name, kFieldActionBox.name}},
             {{kArenaButton.name, kArenaModeBox.name}},
             {{kSiegeButton.name, kSiegeStageBox.name, kEndlessReviveBox.name, "~无限原地"}},
             {{kKeyCyclingButton.name, kKeyCyclingModeBox.name}},
             {{kSmashCartButton.name, kSmashCartTaskBox.name}},
             {{kDailyFeatureButton.name, kDailyFeatureBox.name}},
         }},
    };
    return groups;
}

const std::vector<std::string_view>& TabPageNames() {
    // Page 3 holds the "装改" button without a command (装备改造), page 4 the fourth-tier
    // exchange's "装改".
    static const std::vector<std::string_view> names{"执行", "起号", "装备改造", "装改", "5",
                                                     "6",    "7",    "8",        "9"};
    return names;
}

const std::vector<std::vector<PanelLine>>& TabPageLines() {
    static const std::vector<std::vector<PanelLine>> pages{
        {{{kExchangeButton.name, kExchangeModeBox.name}},
         {{kExchangeQuantityBox.name, "~数量", "按钮9", "组合框4"}},
         {{"标签3", "标签7"}}},
        {{{kCreationButton.name, kCreationModeBox.name}},
         {{kNamePrefixBox.name, "~角色名", kCountryBox.name}}},
        {{{"装备改造", "组合框7"}}},
        {{{kFourthTierButton.name, kFourthTierBox.name}}},
        {},
        {},
        {},
        {},
        {},
    };
    return pages;
}

const std::vector<std::string_view>& HiddenControls() {
    static const std::vector<std::string_view> hidden{
        kTestButton.name, "全部暂停", "全部继续",      "绑定",     "解绑",    "测试2",
        "测试1",          "装改1",    "按钮_tab索人1", "组合框13", "选择框3", "编辑框3",
        "编辑框4",        "编辑框5",  "编辑框6",       "编辑框7",  "编辑框x", "编辑框y",
    };
    return hidden;
}

}  // namespace orlo
