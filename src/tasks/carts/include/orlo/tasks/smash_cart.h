#pragma once
// The command "砸车": on every checked row one task chosen in 组合框12 (attacking the national
// carts in view, one object-detection pass shown to the operator, or the guild escort that
// raises the guild's prosperity), or one of the two chest jobs named in 组合框11
// (kSmashCartTaskBox and kFourthTierBox of orlo/core/control_ids.h).

#include "orlo/core/control_ids.h"
#include "orlo/core/mode_table.h"
#include "orlo/core/row.h"
#include "orlo/core/runtime.h"

#include <string_view>

namespace orlo {

// The object-detection files beside the program, the detector version and the model's
// password (a setting: the model file is plain ONNX, so the engine does not use it).
inline constexpr std::string_view kAiModuleFile = R"(AI测试\\ai.module)";
inline constexpr std::string_view kAiModelFile = R"(AI测试\\yolov5s_best.dmx)";
inline constexpr std::string_view kAiModelVersion = "V5-7.0";
inline constexpr std::string_view kAiModelPassword = "1";
// The game window whose title the title-numbering command made "1".
inline constexpr std::string_view kAiWindowTitle = "1";
inline constexpr std::string_view kAiResultCaption = "信息：";

inline constexpr CommandInfo kSmashCartCommand{"砸车"};

void SmashCartCommand(Runtime& rt);
void SmashCartTask(Runtime& rt, int row);
// The tasks of 组合框12.
ModeTable<FlowJob> SmashCartTaskTable();

// Attacks the national carts in view one by one until none is left or the row is stopped.
void SmashNationalCarts(const Row& row);
// One detection pass of the AI instance over the game window titled "1"; the result goes to
// the operator in a message box, and the task returns once it is closed.
void RunAiDetection(const Row& row);
// The guild escort, from the dragonfly trip to the accepted reward. No stop check: only the
// stop command ends it.
void RaiseProsperity(const Row& row);

}  // namespace orlo
