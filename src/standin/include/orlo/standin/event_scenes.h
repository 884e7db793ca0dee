#pragma once
// The stand-in's screens for the event and economy tasks: a town with the button row at the
// top (activities, daily activities) and the bag key B; the daily-activities panel with its
// seal-exchange entry, encounter and daily-task pages and their chests; the seal exchange with
// its tier tabs, offers and a quantity box; the bag with items and their use menus; and the
// ranked arena's menus, lobby, panel button and sign-up button.

#include "orlo/standin/scene.h"

#include <string_view>

namespace orlo::standin {

inline constexpr std::string_view kTownScene = "town";
inline constexpr std::string_view kTownPaidScene = "town-paid";  // the chat shows "你得到工资"

// Ranked arena.
inline constexpr std::string_view kActivitiesScene = "activities";
inline constexpr std::string_view kCompetitionScene = "competition";
inline constexpr std::string_view kBracketsScene = "brackets";
inline constexpr std::string_view kArenaScene = "arena";
inline constexpr std::string_view kArenaPanelScene = "arena-panel";
inline constexpr std::string_view kArenaQueueScene = "arena-queue";

// Daily activities.
inline constexpr std::string_view kDailyScene = "daily";
inline constexpr std::string_view kDailyTasksScene = "daily-tasks";
inline constexpr std::string_view kDailyChestScene = "daily-chest";
inline constexpr std::string_view kDailyChestClaimedScene = "daily-chest-claimed";
inline constexpr std::string_view kDailyTasksDoneScene = "daily-tasks-done";
inline constexpr std::string_view kEncounterScene = "daily-encounter";
inline constexpr std::string_view kEncounterClaimedScene = "daily-encounter-claimed";
inline constexpr std::string_view kEncounterChestOpenedScene = "encounter-chest-opened";

// Seal exchange.
inline constexpr std::string_view kSealExchangeScene = "seal-exchange";
inline constexpr std::string_view kSealTier1Scene = "seal-tier1";
inline constexpr std::string_view kSealTier4Scene = "seal-tier4";
inline constexpr std::string_view kSealLiexianScene = "seal-liexian";
inline constexpr std::string_view kSealLiexianQuantityScene = "seal-liexian-quantity";
inline constexpr std::string_view kSealSalaryScene = "seal-salary";
inline constexpr std::string_view kSealSalaryQuantityScene = "seal-salary-quantity";
inline constexpr std::string_view kQuantityBox = "quantity";

// Bag.
inline constexpr std::string_view kBagScene = "bag";
inline constexpr std::string_view kBagLiexianMenuScene = "bag-liexian-menu";
inline constexpr std::string_view kBagLiexianUsedScene = "bag-liexian-used";
inline constexpr std::string_view kBagSalaryMenuScene = "bag-salary-menu";
inline constexpr std::string_view kBagSalaryUsedScene = "bag-salary-used";
inline constexpr std::string_view kBagLotteryScene = "bag-lottery";
inline constexpr std::string_view kBagLotteryDrawnScene = "bag-lottery-drawn";

// The colour of the chat line "你得到工资".
inline constexpr std::uint32_t kSalaryTextColour = 0x00ff00;

// Adds the scenes above to the book.
void AddEventScenes(SceneBook& book);

}  // namespace orlo::standin
