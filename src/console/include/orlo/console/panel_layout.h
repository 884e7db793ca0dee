#pragma once
// Where each control of the window goes: the command panel beside the account table is a
// column of captioned groups (accounts, login, selection, tasks) and the tab control
// 选择夹1, each group a list of lines of controls named by identifier. Controls named in no
// group are kept out of sight (the ones without a command and without a page).

#include <string_view>
#include <vector>

namespace orlo {

struct PanelLine {
    std::vector<std::string_view> items;  // control identifiers; "~text" is a caption label of ours
};

struct PanelGroup {
    const char* title;  // the group box caption; empty: no box
    std::vector<PanelLine> lines;
};

// The panel's groups from top to bottom (the tab control 选择夹1 comes after them).
const std::vector<PanelGroup>& PanelGroups();

// The lines of each tab page of 选择夹1, pages 1 to 9 (pages 5 to 9 are empty).
const std::vector<std::vector<PanelLine>>& TabPageLines();

// The caption of each page's tab, pages 1 to 9, named after the command it holds (the page
// numbers say nothing to an operator). Pages 5 to 9 hold nothing and are not shown.
const std::vector<std::string_view>& TabPageNames();

// Controls that exist, keep their identifiers and work when clicked from code, but are not
// shown: they have no command and no place on a page.
const std::vector<std::string_view>& HiddenControls();

}  // namespace orlo
