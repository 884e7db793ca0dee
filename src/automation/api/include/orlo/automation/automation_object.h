#pragma once
// The automation interface: every screen read and every input of a row goes through
// one AutomationObject. Methods are named for what they do in the engine's own terms
// (FindPicE, KeyPress, BindWindowEx, ...); results are the texts and flags task code
// tests ("index|x|y" / "-1|-1|-1", 1/0 flags, handles, 0 = none).

#include <cstdint>
#include <string>
#include <string_view>

namespace orlo {

class SearchJournal;

// A client window's handle (32 bits; 0 = none).
using WindowHandle = std::uint32_t;

inline constexpr std::string_view kExpectedAutomationVersion = "7.2450";
inline constexpr std::string_view kNotFound = "-1|-1|-1";

class AutomationObject {
public:
    virtual ~AutomationObject() = default;

    virtual std::string Ver() = 0;
    virtual int SetPath(std::string_view folder) = 0;
    virtual int SetDict(int index, std::string_view file) = 0;

    virtual int BindWindowEx(WindowHandle hwnd, std::string_view display, std::string_view mouse,
                             std::string_view keypad, std::string_view publicMode, int mode) = 0;
    virtual WindowHandle FindWindow(std::string_view className, std::string_view title) = 0;
    virtual int BindWindow(WindowHandle hwnd, std::string_view display, std::string_view mouse,
                           std::string_view keypad, int mode) = 0;

    virtual std::string FindPicE(int x1, int y1, int x2, int y2, std::string_view picList,
                                 std::string_view deltaColor, double sim, int dir) = 0;
    virtual std::string FindStrE(int x1, int y1, int x2, int y2, std::string_view text,
                                 std::string_view colors, double sim) = 0;

    virtual int MoveTo(int x, int y) = 0;
    virtual int LeftClick() = 0;
    virtual int RightClick() = 0;
    virtual int LeftDoubleClick() = 0;
    virtual int WheelDown() = 0;
    virtual int KeyPress(int vk) = 0;
    virtual int KeyDown(int vk) = 0;
    virtual int KeyUp(int vk) = 0;
    virtual int SendString(WindowHandle hwnd, std::string_view text) = 0;

    // Object detection (the AI-capable instance only; others answer 0 / "").
    virtual int LoadAi(std::string_view moduleFile) = 0;
    virtual int AiYoloSetVersion(std::string_view version) = 0;
    virtual int AiYoloSetModel(int index, std::string_view modelFile, std::string_view password) = 0;
    virtual int AiYoloUseModel(int index) = 0;
    virtual std::string AiYoloDetectObjects(int x1, int y1, int x2, int y2, double confidence,
                                            double overlap) = 0;

    // Beside the automation calls: the instance's record of its latest searches, for
    // the console's row inspector; null when it keeps none.
    virtual SearchJournal* searchJournal() { return nullptr; }
};

// An instance with no engine behind it: reports no version, finds nothing,
// binds nothing, and accepts input without effect.
class NullAutomation : public AutomationObject {
public:
    std::string Ver() override { return {}; }
    int SetPath(std::string_view) override { return 0; }
    int SetDict(int, std::string_view) override { return 0; }
    int BindWindowEx(WindowHandle, std::string_view, std::string_view, std::string_view, std::string_view,
                     int) override {
        return 0;
    }
    WindowHandle FindWindow(std::string_view, std::string_view) override { return 0; }
    int BindWindow(WindowHandle, std::string_view, std::string_view, std::string_view, int) override {
        return 0;
    }
    std::string FindPicE(int, int, int, int, std::string_view, std::string_view, double, int) override {
        return std::string(kNotFound);
    }
    std::string FindStrE(int, int, int, int, std::string_view, std::string_view, double) override {
        return std::string(kNotFound);
    }
    int MoveTo(int, int) override { return 0; }
    int LeftClick() override { return 0; }
    int RightClick() override { return 0; }
    int LeftDoubleClick() override { return 0; }
    int WheelDown() override { return 0; }
    int KeyPress(int) override { return 0; }
    int KeyDown(int) override { return 0; }
    int KeyUp(int) override { return 0; }
    int SendString(WindowHandle, std::string_view) override { return 0; }
    int LoadAi(std::string_view) override { return 0; }
    int AiYoloSetVersion(std::string_view) override { return 0; }
    int AiYoloSetModel(int, std::string_view, std::string_view) override { return 0; }
    int AiYoloUseModel(int) override { return 0; }
    std::string AiYoloDetectObjects(int, int, int, int, double, double) override { return {}; }
};

// The binding modes every row's instance is bound with.
namespace bind_modes {
inline constexpr std::string_view kDisplay = "gdi2";
inline constexpr std::string_view kMouse =
    "dx.mouse.position.lock.api|dx.mouse.clip.lock.api|dx.mouse.input.lock.api|dx.mouse.state.api|"
    "dx.mouse.api|dx.mouse.cursor";
inline constexpr std::string_view kKeypad = "windows";
inline constexpr std::string_view kPublic = "dx.public.active.api";
}  // namespace bind_modes

}  // namespace orlo
