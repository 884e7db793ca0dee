#pragma once
// Places on the game window that more than one flow searches. A region used by one flow
// only stays beside that flow, named after what it holds.

#include "orlo/core/row.h"

namespace orlo {

// The whole client area but a thin frame: confirm buttons, opened windows.
inline constexpr Region kGameWindowRegion{3, 2, 1272, 795};
// Where close buttons are looked for: the client area from 10 px above its top.
inline constexpr Region kCloseButtonRegion{3, -10, 1272, 795};
// Where revive buttons show after the character dies.
inline constexpr Region kReviveButtonRegion{103, 118, 1143, 658};
// The bar at the bottom left that shows the war chariot's icon.
inline constexpr Region kChariotBarRegion{136, 675, 513, 744};

}  // namespace orlo
