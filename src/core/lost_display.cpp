#include "orlo/core/lost_display.h"

#include "orlo/base/log.h"

#include <chrono>

namespace orlo {
namespace {

// Workers reach a cancellation point within one automation call; calls on a lost display
// fail at once.
constexpr std::chrono::seconds kUnwindLimit{10};

}  // namespace

std::string DisplayLostMessage(std::string_view display) {
    return "X 显示 " + std::string(display) + " 已断开：游戏窗口已不在，所有命令已停止";
}

void EndCommandsOnLostDisplay(Runtime& rt, std::string_view display,
                              const std::function<void(std::string_view)>& tell) {
    Log(LogLevel::Error, "X display " + std::string(display) + " lost; ending every command");
    // A command may start one more worker before it reaches its own cancellation point:
    // ask again until every thread has ended.
    const auto deadline = std::chrono::steady_clock::now() + kUnwindLimit;
    for (;;) {
        rt.threads().stopAll();
        if (rt.threads().waitAll(std::chrono::milliseconds(200))) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            Log(LogLevel::Warning, "some threads did not end in time after the display was lost");
            break;
        }
    }
    const int rows = rt.table.rowCount();
    for (int row = 1; row <= rows; ++row) {
        std::lock_guard lock(rt.stopLock);
        rt.table.setStatus(row, std::string(kDisplayLostText));
        rt.runStates.set(row, std::string(kDisplayLostText));
    }
    if (tell) tell(DisplayLostMessage(display));
}

}  // namespace orlo
