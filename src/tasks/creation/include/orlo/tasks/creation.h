#pragma once
// The character-creation command "起号": on every checked row, the stretch of the road from a
// fresh account to a level-30 character that 组合框5 names — creating the character, the
// village questline with its exams and the flight to Phoenix city, the Phoenix city quests —
// followed by the mode's closing status. The login command runs CreateCharacter instead of
// its plain login when 选择框7 is checked.
//
// Flows of "到30级" run a second worker on the row, QuestAcceptLoop, which clicks the quest
// complete and accept buttons whenever they show; it outlives the flow that started it and
// ends only on a stop.

#include "orlo/core/control_ids.h"
#include "orlo/core/mode_table.h"
#include "orlo/core/row.h"
#include "orlo/core/runtime.h"

#include <string>
#include <string_view>

namespace orlo {

// Option boxes read here (orlo/core/control_ids.h): kCreationModeBox (组合框5), kCountryBox
// (组合框6), kNamePrefixBox (编辑框28); the login reads kCreateCharactersBox (选择框7).

inline constexpr CommandInfo kCreationCommand{"起号"};

// The command: marks the checked rows ("开始运行1") and starts one CreationWorker per row,
// 50 ms apart.
void CreationCommand(Runtime& rt);
// Runs the flow that the text of 组合框5 names, then writes the mode's closing status.
void CreationWorker(Runtime& rt, int row);
// The modes of 组合框5, each with its closing status.
ModeTable<FlowJob> CreationModeTable();

// From the login screen into the game with a new character (mode "一键创号", and the login
// command with 选择框7 checked).
void CreateCharacter(const Row& row);
// The login part of CreateCharacter: returns once the creation screen shows or the game has
// been entered, or on a stop request.
void CreationLogin(const Row& row, std::string_view accountLine);
// On the creation screen: the country named in 组合框6, then female on even rows (male, the
// default, on odd rows), the creation confirmed and the game entered.
void ChooseCountryAndGender(const Row& row);
// The character's name: the prefix followed by the row number ("abc" on row 12: "abc12").
std::string CharacterName(std::string_view prefix, int row);

// Mode "到30级": the opening screens and the village quests, then ExamAndMonkeyBox and
// PhoenixCityQuests.
void LevelToThirty(const Row& row);
// The second worker of a "到30级" row: clicks quest complete and accept buttons until a stop.
void QuestAcceptLoop(const Row& row);
// The village exams, the monkey's box and the flight to Phoenix city.
void ExamAndMonkeyBox(const Row& row);
// Mode "测试任务": the same stretch from the martial exam on, then PhoenixCityQuests.
void ResumeFromExam(const Row& row);
// The Phoenix city quests up to the server-opening event's 一键202 button.
void PhoenixCityQuests(const Row& row);

}  // namespace orlo
