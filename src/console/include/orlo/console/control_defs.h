#pragma once
// The main window's controls as data: identifier (the widget's objectName), kind, page,
// caption and items. The window is built from this table. Controls that other
// layers refer to take their identifier and kind from orlo/core/control_ids.h.

#include "orlo/core/control_ids.h"

#include <string_view>
#include <vector>

namespace orlo {

struct ControlDef {
    template <ControlKind Kind>
    ControlDef(ControlId<Kind> control, int page, const char* caption = "",
               std::vector<const char*> items = {})
        : ControlDef(control.name, Kind, page, caption, std::move(items)) {}
    ControlDef(std::string_view id, ControlKind kind, int page, const char* caption = "",
               std::vector<const char*> items = {})
        : id(id), kind(kind), page(page), caption(caption), items(std::move(items)) {}

    std::string_view id;
    ControlKind kind;
    int page;  // 0: the window's client area; 1 to 9: that page of the tab control 选择夹1
    const char* caption;             // button or label caption, edit box start text
    std::vector<const char*> items;  // combo box items, in order
};

struct ControlTip {
    std::string_view id;
    const char* tip;
};

inline constexpr const char* kWindowTitle = "Orlo专用V1.0";
inline constexpr int kWindowX = 50, kWindowY = 50;
inline constexpr const char* kTabControlId = "选择夹1";
inline constexpr int kTabPages = 9;
inline constexpr const char* kAccountTableId = "超级列表框1";
// The file dialogs behind kAccountFileButton and kGamePathButton.
inline constexpr const char* kAccountFileDialogId = "通用对话框1";
inline constexpr const char* kGamePathDialogId = "通用对话框2";

const std::vector<ControlDef>& ControlDefs();
const std::vector<ControlTip>& ControlTips();

}  // namespace orlo
