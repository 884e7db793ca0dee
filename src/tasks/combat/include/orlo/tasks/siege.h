#pragma once
// The king-city siege command "枪王": every checked row runs one stage chosen in 组合框3 —
// to the totem, to the general, occupy the totem, or leave the secret room. Siege workers
// are listed in SideThreads (the "占领" helpers in StoppableThreads); the stop command ends
// them all the same.

#include "orlo/core/mode_table.h"
#include "orlo/core/row.h"
#include "orlo/core/runtime.h"

namespace orlo {

inline constexpr CommandInfo kSiegeCommand{"枪王"};

void SiegeCommand(Runtime& rt);
void SiegeDispatcher(Runtime& rt, int row);
// The stages of 组合框3.
ModeTable<FlowJob> SiegeStageTable();

void EnterSecretRoom(const Row& row);
void GoToTotem(const Row& row);
void GoToGeneral(const Row& row);
void AttackGeneral(const Row& row);
void OccupyTotem(const Row& row);
void FightWhileInvincible(const Row& row);
void LeaveSecretRoom(const Row& row);

// One round of the invincibility skills: the shadow skill (7) and the invincibility
// skill (8) when ready, then 0.
void InvincibilitySkillPass(const Row& row);
// Rounds of the skills until the row is asked to stop.
void InvincibilitySkillLoop(const Row& row);

}  // namespace orlo
