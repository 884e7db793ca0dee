#pragma once
// The automation instances: one per possible account row plus the probe, desktop and AI
// instances. Each entry wraps its implementation so that every call is a cancellation
// point for the calling worker.

#include "orlo/automation/automation_object.h"
#include "orlo/core/account_table.h"

#include <array>
#include <functional>
#include <memory>
#include <mutex>

namespace orlo {

// Forwards every call to the implementation after checking the calling thread's stop
// request, so a stopped worker performs no further screen read or input. A row's worker and
// its helper threads share the row's instance; the implementation serialises their calls
// (the engine does, in arrival order: it reuses its frame and search buffers).
class GuardedAutomation final : public AutomationObject {
public:
    explicit GuardedAutomation(std::unique_ptr<AutomationObject> inner);

    AutomationObject& inner() { return *inner_; }
    void replace(std::unique_ptr<AutomationObject> inner);

    std::string Ver() override;
    int SetPath(std::string_view folder) override;
    int SetDict(int index, std::string_view file) override;
    int BindWindowEx(WindowHandle hwnd, std::string_view display, std::string_view mouse,
                     std::string_view keypad, std::string_view publicMode, int mode) override;
    WindowHandle FindWindow(std::string_view className, std::string_view title) override;
    int BindWindow(WindowHandle hwnd, std::string_view display, std::string_view mouse,
                   std::string_view keypad, int mode) override;
    std::string FindPicE(int x1, int y1, int x2, int y2, std::string_view picList,
                         std::string_view deltaColor, double sim, int dir) override;
    std::string FindStrE(int x1, int y1, int x2, int y2, std::string_view text, std::string_view colors,
                         double sim) override;
    int MoveTo(int x, int y) override;
    int LeftClick() override;
    int RightClick() override;
    int LeftDoubleClick() override;
    int WheelDown() override;
    int KeyPress(int vk) override;
    int KeyDown(int vk) override;
    int KeyUp(int vk) override;
    int SendString(WindowHandle hwnd, std::string_view text) override;
    int LoadAi(std::string_view moduleFile) override;
    int AiYoloSetVersion(std::string_view version) override;
    int AiYoloSetModel(int index, std::string_view modelFile, std::string_view password) override;
    int AiYoloUseModel(int index) override;
    std::string AiYoloDetectObjects(int x1, int y1, int x2, int y2, double confidence,
                                    double overlap) override;
    SearchJournal* searchJournal() override { return inner_->searchJournal(); }  // no stop check: the GUI asks

private:
    std::unique_ptr<AutomationObject> inner_;
};

enum class AutomationSlot { Row, Probe, Desktop, Ai };
// Makes the implementation for one slot; `index` is the pool index for Row slots.
using AutomationFactory = std::function<std::unique_ptr<AutomationObject>(AutomationSlot, int index)>;

class AutomationPool {
public:
    // Creates all 203 instances eagerly, rows in index order, then probe, desktop, AI.
    explicit AutomationPool(const AutomationFactory& factory);

    GuardedAutomation& forRow(int row);  // rows 1..200; row 0 or beyond 200 gets an inert instance
    GuardedAutomation& at(int index) { return *rows_[index]; }
    GuardedAutomation& probe() { return *probe_; }
    GuardedAutomation& desktop() { return *desktop_; }
    GuardedAutomation& ai() { return *ai_; }

private:
    std::array<std::unique_ptr<GuardedAutomation>, kMaxRows> rows_;
    std::unique_ptr<GuardedAutomation> probe_, desktop_, ai_, outside_;
};

AutomationFactory NullAutomationFactory();

}  // namespace orlo
