#include "orlo/core/automation_pool.h"

#include "orlo/core/thread_context.h"

#include "orlo/base/call_context.h"

namespace orlo {

GuardedAutomation::GuardedAutomation(std::unique_ptr<AutomationObject> inner)
    : inner_(inner ? std::move(inner) : std::make_unique<NullAutomation>()) {}

// Before any worker uses the instance (set-up and tests): not safe beside a call.
void GuardedAutomation::replace(std::unique_ptr<AutomationObject> inner) {
    inner_ = inner ? std::move(inner) : std::make_unique<NullAutomation>();
}

// A stopped worker makes no further call. Calls of a row's worker and its helpers are not
// serialised here: the engine serialises the calls on each instance in arrival order, where
// the shared frame and search buffers are. (A lock here would also hold a test's scripted
// screen still while it charges virtual time for a search.) Each call borrows the thread's
// stop token (CallContext): an instance that waits inside a call (a repeated search waiting
// for its window to change) ends the wait when the worker is stopped.
#define ORLO_GUARDED(call)                                  \
    CancellationPoint();                                    \
    const CallContext context{ThisThread().stop};           \
    CallContextScope scope(context);                        \
    return inner_->call

std::string GuardedAutomation::Ver() { ORLO_GUARDED(Ver()); }
int GuardedAutomation::SetPath(std::string_view folder) { ORLO_GUARDED(SetPath(folder)); }
int GuardedAutomation::SetDict(int index, std::string_view file) { ORLO_GUARDED(SetDict(index, file)); }
int GuardedAutomation::BindWindowEx(WindowHandle hwnd, std::string_view display, std::string_view mouse,
                                    std::string_view keypad, std::string_view publicMode, int mode) {
    ORLO_GUARDED(BindWindowEx(hwnd, display, mouse, keypad, publicMode, mode));
}
WindowHandle GuardedAutomation::FindWindow(std::string_view className, std::string_view title) {
    ORLO_GUARDED(FindWindow(className, title));
}
int GuardedAutomation::BindWindow(WindowHandle hwnd, std::string_view display, std::string_view mouse,
                                  std::string_view keypad, int mode) {
    ORLO_GUARDED(BindWindow(hwnd, display, mouse, keypad, mode));
}
// A search may wait for its window to change and end that wait on a stop: the stop check after
// it keeps the worker from acting on an answer given as it was stopped.
std::string GuardedAutomation::FindPicE(int x1, int y1, int x2, int y2, std::string_view picList,
                                        std::string_view deltaColor, double sim, int dir) {
    std::string answer = [&] { ORLO_GUARDED(FindPicE(x1, y1, x2, y2, picList, deltaColor, sim, dir)); }();
    CancellationPoint();
    return answer;
}
std::string GuardedAutomation::FindStrE(int x1, int y1, int x2, int y2, std::string_view text,
                                        std::string_view colors, double sim) {
    std::string answer = [&] { ORLO_GUARDED(FindStrE(x1, y1, x2, y2, text, colors, sim)); }();
    CancellationPoint();
    return answer;
}
int GuardedAutomation::MoveTo(int x, int y) { ORLO_GUARDED(MoveTo(x, y)); }
int GuardedAutomation::LeftClick() { ORLO_GUARDED(LeftClick()); }
int GuardedAutomation::RightClick() { ORLO_GUARDED(RightClick()); }
int GuardedAutomation::LeftDoubleClick() { ORLO_GUARDED(LeftDoubleClick()); }
int GuardedAutomation::WheelDown() { ORLO_GUARDED(WheelDown()); }
int GuardedAutomation::KeyPress(int vk) { ORLO_GUARDED(KeyPress(vk)); }
int GuardedAutomation::KeyDown(int vk) { ORLO_GUARDED(KeyDown(vk)); }
int GuardedAutomation::KeyUp(int vk) { ORLO_GUARDED(KeyUp(vk)); }
int GuardedAutomation::SendString(WindowHandle hwnd, std::string_view text) {
    ORLO_GUARDED(SendString(hwnd, text));
}
int GuardedAutomation::LoadAi(std::string_view moduleFile) { ORLO_GUARDED(LoadAi(moduleFile)); }
int GuardedAutomation::AiYoloSetVersion(std::string_view version) { ORLO_GUARDED(AiYoloSetVersion(version)); }
int GuardedAutomation::AiYoloSetModel(int index, std::string_view modelFile, std::string_view password) {
    ORLO_GUARDED(AiYoloSetModel(index, modelFile, password));
}
int GuardedAutomation::AiYoloUseModel(int index) { ORLO_GUARDED(AiYoloUseModel(index)); }
std::string GuardedAutomation::AiYoloDetectObjects(int x1, int y1, int x2, int y2, double confidence,
                                                   double overlap) {
    ORLO_GUARDED(AiYoloDetectObjects(x1, y1, x2, y2, confidence, overlap));
}

#undef ORLO_GUARDED

AutomationPool::AutomationPool(const AutomationFactory& factory) {
    for (int i = 0; i < kMaxRows; ++i)
        rows_[i] = std::make_unique<GuardedAutomation>(factory(AutomationSlot::Row, i));
    probe_ = std::make_unique<GuardedAutomation>(factory(AutomationSlot::Probe, 0));
    desktop_ = std::make_unique<GuardedAutomation>(factory(AutomationSlot::Desktop, 0));
    ai_ = std::make_unique<GuardedAutomation>(factory(AutomationSlot::Ai, 0));
    outside_ = std::make_unique<GuardedAutomation>(nullptr);
}

GuardedAutomation& AutomationPool::forRow(int row) {
    if (row < 1 || row > kMaxRows) return *outside_;
    return *rows_[row - 1];
}

AutomationFactory NullAutomationFactory() {
    return [](AutomationSlot, int) { return std::make_unique<NullAutomation>(); };
}

}  // namespace orlo
