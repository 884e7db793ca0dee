#include "orlo/console/panel_layout.h"

namespace orlo {

// Check boxes carry no caption of their own; the "~" labels beside them say what they do
// (the words of their hover tips).
const std::vector<PanelGroup>& PanelGroups() {
    static const std::vector<PanelGroup> groups{
        {"账号",
         {
             {{"按钮1", "编辑框1"}},
             {{"按钮3", "编辑框2"}},
             {{"按钮_输入账号", "选择框2", "~隐藏账密", "显示密码"}},
         }},
        {"登录",
         {
             {{"一键登录", "选择框7", "~一键创号", "停止登录"}},
             {{"按钮2", "开标题序号"}},
         }},
        {"",
         {
             {{"全部停止", "标签2", "选择框1", "按钮8"}},
         }},
        {"任务",
         {
             {{"按钮_开始游戏", "组合框1"}},
             {{"段位1", "组合框2"}},
             {{"枪王", "组合框3", "选择框4", "~无限原地"}},
             {{"键2", "组合框10"}},
             {{"按钮_功能1", "组合框12"}},
             {{"按钮_功能", "组合框9"}},
         }},
    };
    return groups;
}

const std::vector<std::vector<PanelLine>>& TabPageLines() {
    static const std::vector<std::vector<PanelLine>> pages{
        {{{"一阶装改", "组合框15"}}, {{"编辑框8", "~数量", "按钮9", "组合框4"}}, {{"标签3", "标签7"}}},
        {{{"起号", "组合框5"}}, {{"编辑框28", "~角色名", "组合框6"}}},
        {{{"装备改造", "组合框7"}}},
        {{{"装改", "组合框11"}}},
        {}, {}, {}, {}, {},
    };
    return pages;
}

const std::vector<const char*>& HiddenControls() {
    static const std::vector<const char*> hidden{
        "测试",   "全部暂停", "全部继续", "绑定",     "解绑",     "测试2",    "测试1",
        "装改1",  "按钮_tab索人1", "组合框13", "选择框3", "编辑框3", "编辑框4",  "编辑框5",
        "编辑框6", "编辑框7", "编辑框x",  "编辑框y",
    };
    return hidden;
}

}  // namespace orlo
