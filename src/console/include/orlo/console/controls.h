#pragma once
// The main window's controls as data: identifier (the widget's objectName), kind,
// placement, caption and items. The window is built from this table.

#include <vector>

namespace orlo {

enum class ControlKind { Button, CheckBox, ComboBox, EditableComboBox, LineEdit, Label };

struct ControlSpec {
    const char* id;
    ControlKind kind;
    int page;  // 0: the window's client area; 1 to 9: that page of the tab control 选择夹1
    int x, y, width, height;
    const char* caption = "";  // button or label caption, edit box start text
    std::vector<const char*> items = {};  // combo box items, in order
};

struct ControlTip {
    const char* id;
    const char* tip;
};

inline constexpr const char* kWindowTitle = "Orlo专用V1.0";
inline constexpr int kWindowX = 50, kWindowY = 50, kWindowWidth = 319, kWindowHeight = 641;
inline constexpr const char* kTabControlId = "选择夹1";
inline constexpr int kTabX = 0, kTabY = 472, kTabWidth = 314, kTabHeight = 120, kTabPages = 9;
inline constexpr const char* kAccountTableId = "超级列表框1";
inline constexpr int kTableX = 4, kTableY = 25, kTableWidth = 333, kTableHeight = 229;
inline constexpr int kColumnWidths[5] = {36, 37, 37, 1, 195};

const std::vector<ControlSpec>& ControlSpecs();
const std::vector<ControlTip>& ControlTips();

}  // namespace orlo
