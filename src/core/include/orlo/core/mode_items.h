#pragma once
// What each mode box of the console lists, in the order the operator sees it. The console fills
// its boxes from these lists, and the dispatcher that reads a box maps every listed text to a
// job in its ModeTable (orlo/core/mode_table.h; the task tests check each box). Editable boxes
// also take texts typed in, which only the tables know.
//
// The texts are string literals, so each one's data() is a NUL-terminated string.

#include <string_view>

namespace orlo {

// kFieldActionBox (组合框1), "开始执行".
inline constexpr std::string_view kFieldActionItems[]{
    "一键猜拳", "一键所有号自动打怪", "下一点", "原地复活", "安全复活", "上马",  "锁人tab",
    "叉号",     "一键点数车",         "国旗1",  "国旗2",    "国旗3",    "国旗4", "国旗5",
    "召唤战车", "邀请坐车",           "确定",   "下战车"};

// kArenaModeBox (组合框2), "段位".
inline constexpr std::string_view kArenaModeItems[]{"初级场", "中级场", "高级场",
                                                    "会自动继续报名剩下所有场次", "出段位场"};

// kSiegeStageBox (组合框3), "枪王".
inline constexpr std::string_view kSiegeStageItems[]{"到图腾", "到大将", "占领", "出密室"};

// kCreationModeBox (组合框5), "起号".
inline constexpr std::string_view kCreationModeItems[]{"到30级", "凤凰城任务合集"};

// kDailyFeatureBox (组合框9), "功能".
inline constexpr std::string_view kDailyFeatureItems[]{
    "兄弟会砍家族车", "兄弟会砍大臣",     "领奇遇宝箱开启", "活跃120宝箱领取",
    "换绑银",         "日日惊喜宝箱30天", "无限原地复活",   "按ESC点叉号集合"};

// kFourthTierBox (组合框11), "装改".
inline constexpr std::string_view kFourthTierItems[]{"兑换风火蒲团*100券"};

// kSmashCartTaskBox (组合框12), "砸车".
inline constexpr std::string_view kSmashCartTaskItems[]{"发家致富功能", "海妖AI打", "拉繁荣度"};

// kExchangeModeBox (组合框15), "执行".
inline constexpr std::string_view kExchangeModeItems[]{"换一阶工资包", "封印换列仙传", "11龙星套镶嵌带鉴定",
                                                       "测试"};

}  // namespace orlo
