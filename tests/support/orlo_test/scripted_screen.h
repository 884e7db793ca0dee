#pragma once
// A scripted game window for one row: the test shows named pictures and dictionary texts
// at client positions, says what clicks and keys do to the screen, and reads back the
// ordered log of inputs. Searches follow the engine's rules: list entries in order, the
// first visible entry wins, and within an entry the first position in scan order.

#include "orlo/automation/automation_object.h"
#include "orlo_test/event_log.h"
#include "orlo_test/virtual_clock.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace orlo::test {

class ScriptedScreen final : public AutomationObject {
public:
    using Reaction = std::function<void(ScriptedScreen&)>;

    ScriptedScreen(int row, EventLog& log, VirtualClock& clock) : row_(row), log_(log), clock_(clock) {}

    // Scene. A picture or text may show at several places; its box is w × h from (x, y).
    void show(const std::string& name, int x, int y, int w = 20, int h = 20);
    void hide(const std::string& name);
    bool visible(const std::string& name) const;
    void hideAll();

    // Reactions: a left (or right, or double) click whose pointer lies in a shown box of
    // `name`, or a key press / key down of `vk`.
    void onClick(const std::string& name, Reaction reaction);
    void onRightClick(const std::string& name, Reaction reaction);
    void onKey(int vk, Reaction reaction);
    void onSendString(Reaction reaction);
    // After every picture or text search whose list names `name` (found or not): for loops
    // that look again at once, which never let virtual time pass.
    void onSearch(const std::string& name, Reaction reaction);

    // Searches past this many count as a run that never ends: the clock expires.
    void setCallBudget(long calls) { callBudget_ = calls; }
    // Every search takes this long in virtual time (default 0: searches take no time). Flows
    // that poll without a pause let other threads' time pass only when searches take time.
    void setSearchTime(int ms) { searchTimeMs_ = ms; }

    std::string Ver() override { return std::string(kExpectedAutomationVersion); }
    int SetPath(std::string_view) override { return 1; }
    int SetDict(int, std::string_view) override { return 1; }
    int BindWindowEx(WindowHandle, std::string_view, std::string_view, std::string_view, std::string_view,
                     int) override { return 1; }
    WindowHandle FindWindow(std::string_view, std::string_view) override { return 0; }
    int BindWindow(WindowHandle, std::string_view, std::string_view, std::string_view, int) override { return 1; }
    std::string FindPicE(int x1, int y1, int x2, int y2, std::string_view picList, std::string_view deltaColor,
                         double sim, int dir) override;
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
    int LoadAi(std::string_view) override { return 0; }
    int AiYoloSetVersion(std::string_view) override { return 0; }
    int AiYoloSetModel(int, std::string_view, std::string_view) override { return 0; }
    int AiYoloUseModel(int) override { return 0; }
    std::string AiYoloDetectObjects(int, int, int, int, double, double) override { return {}; }

private:
    struct Box {
        int x, y, w, h;
    };
    std::string search(int x1, int y1, int x2, int y2, std::string_view list, int dir);
    void input(std::string text);
    void countCall();
    void react(const std::map<std::string, std::vector<Reaction>>& table);
    void searched(std::string_view list);

    int row_;
    EventLog& log_;
    VirtualClock& clock_;
    mutable std::recursive_mutex mutex_;
    std::map<std::string, std::vector<Box>> shown_;
    std::map<std::string, std::vector<Reaction>> clicks_, rightClicks_;
    std::map<int, std::vector<Reaction>> keys_;
    std::vector<Reaction> sendStrings_;
    std::map<std::string, std::vector<Reaction>> searches_;
    int x_ = 0, y_ = 0;
    std::atomic<long> calls_{0};  // counted before the lock: a row's helpers call too
    long callBudget_ = 200000;
    std::atomic<int> searchTimeMs_{0};
};

}  // namespace orlo::test
