#pragma once
// The main window's controls that something outside the window refers to: every button
// that runs a command, every option box a command reads, the persisted edit boxes. The
// identifier is the widget's objectName and the name the operator's settings, the login and
// the tasks use; the kind is part of the type, so a check box cannot be read as text nor a
// combo box as a check box.
//
// Naming: k<What it holds or does><Box|Button|Label>. "Box" is every option box, whatever
// its kind (edit box 编辑框, check box 选择框, combo box 组合框). Controls that only the
// window itself knows (no command, not read by one) keep their identifier in the console's
// control table alone.

#include <concepts>
#include <string_view>

namespace orlo {

enum class ControlKind { Button, CheckBox, ComboBox, EditableComboBox, LineEdit, Label };

template <ControlKind Kind>
struct ControlId {
    static constexpr ControlKind kind = Kind;
    std::string_view name;  // the identifier, e.g. "组合框10"
};

using ButtonId = ControlId<ControlKind::Button>;
using CheckBoxId = ControlId<ControlKind::CheckBox>;
using ComboBoxId = ControlId<ControlKind::ComboBox>;
using EditableComboBoxId = ControlId<ControlKind::EditableComboBox>;
using LineEditId = ControlId<ControlKind::LineEdit>;
using LabelId = ControlId<ControlKind::Label>;

// Kinds whose value is a text (a combo box's current text, an edit box's text).
template <typename Id>
concept TextControlId = std::same_as<Id, ComboBoxId> || std::same_as<Id, EditableComboBoxId> ||
                        std::same_as<Id, LineEditId>;

// Accounts and login.
inline constexpr LineEditId kAccountFileBox{"编辑框1"};        // account file path (persisted)
inline constexpr LineEditId kGamePathBox{"编辑框2"};           // game executable path (persisted)
inline constexpr CheckBoxId kMaskAccountsBox{"选择框2"};       // import masks account and password
inline constexpr CheckBoxId kCreateCharactersBox{"选择框7"};   // the login creates characters instead
inline constexpr ButtonId kLoginButton{"一键登录"};
inline constexpr ButtonId kStopLoginButton{"停止登录"};
inline constexpr ButtonId kAccountFileButton{"按钮1"};         // "账密路径": choose the account file
inline constexpr ButtonId kGamePathButton{"按钮3"};            // "游戏路径": choose the game executable
inline constexpr ButtonId kImportAccountsButton{"按钮_输入账号"};
inline constexpr ButtonId kCloseClientsButton{"按钮2"};        // "关所有游戏"
inline constexpr ButtonId kNumberTitlesButton{"开标题序号"};

// The account table's selection.
inline constexpr CheckBoxId kSelectAllBox{"选择框1"};
inline constexpr LabelId kSelectAllLabel{"标签2"};             // "全选", the caption of kSelectAllBox
inline constexpr ButtonId kInvertSelectionButton{"按钮8"};     // "反选"

// Stop and test.
inline constexpr ButtonId kStopAllButton{"全部停止"};          // "停止"
inline constexpr ButtonId kTestButton{"测试"};

// Combat and field commands.
inline constexpr ButtonId kFieldActionButton{"按钮_开始游戏"};  // "开始执行"
inline constexpr EditableComboBoxId kFieldActionBox{"组合框1"};
inline constexpr ButtonId kKeyCyclingButton{"键2"};            // "按"
inline constexpr ComboBoxId kKeyCyclingModeBox{"组合框10"};
inline constexpr ButtonId kSiegeButton{"枪王"};
inline constexpr ComboBoxId kSiegeStageBox{"组合框3"};
inline constexpr CheckBoxId kEndlessReviveBox{"选择框4"};      // "无限原地"

// Character creation (page 2).
inline constexpr ButtonId kCreationButton{"起号"};
inline constexpr EditableComboBoxId kCreationModeBox{"组合框5"};
inline constexpr LineEditId kNamePrefixBox{"编辑框28"};        // character-name prefix (persisted)
inline constexpr ComboBoxId kCountryBox{"组合框6"};

// Events and daily features.
inline constexpr ButtonId kArenaButton{"段位1"};               // "段位"
inline constexpr ComboBoxId kArenaModeBox{"组合框2"};
inline constexpr ButtonId kDailyFeatureButton{"按钮_功能"};     // "功能"
inline constexpr ComboBoxId kDailyFeatureBox{"组合框9"};
inline constexpr ButtonId kSmashCartButton{"按钮_功能1"};       // "砸车"
inline constexpr ComboBoxId kSmashCartTaskBox{"组合框12"};
inline constexpr ButtonId kExchangeButton{"一阶装改"};          // "执行" (page 1)
inline constexpr EditableComboBoxId kExchangeModeBox{"组合框15"};
inline constexpr LineEditId kExchangeQuantityBox{"编辑框8"};
inline constexpr ButtonId kFourthTierButton{"装改"};            // page 4
inline constexpr EditableComboBoxId kFourthTierBox{"组合框11"};  // also read by the 砸车 dispatcher

}  // namespace orlo
