#pragma once
// What happens when the X display the game clients run on goes away: the clients went
// with it, so nothing any command or worker does can succeed any more.

#include "orlo/core/runtime.h"

#include <functional>
#include <string>
#include <string_view>

namespace orlo {

// The status of every row once the display is gone.
inline constexpr std::string_view kDisplayLostText = "显示已断开";

// The operator's message for a lost display.
std::string DisplayLostMessage(std::string_view display);

// Ends every command and worker of the runtime at once (they unwind at their next
// cancellation point and write nothing more), waits for them within one bounded time, then
// writes kDisplayLostText into every row's status and run-state and tells the operator
// once. Call it from a thread the runtime did not start (a display watch's).
void EndCommandsOnLostDisplay(Runtime& rt, std::string_view display,
                              const std::function<void(std::string_view)>& tell);

}  // namespace orlo
