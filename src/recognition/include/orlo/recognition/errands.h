#pragma once
// Small errands more than one command runs: the bound-silver exchange at the welfare NPC (a
// field action of "战斗" and a job of "功能") and one key between two long pauses (the
// single-key modes of "按" and the F1 press of the exchange jobs).

#include "orlo/core/row.h"

namespace orlo {

// Flies to the welfare NPC and exchanges wages for 500 bound silver.
void BoundSilverExchange(const Row& row);

// One key between two long pauses: the single-key modes ("1键", "F1键", ...).
void PressSingleKey(const Row& row, int key);

}  // namespace orlo
