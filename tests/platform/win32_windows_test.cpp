// The Windows window services, run under Wine (its null display driver: no X server): windows
// this test makes itself, in z-order, with their process, Chinese titles, class, shown and
// minimized states, owners, and lookups by class and title.

#include "orlo/platform/win32_windows.h"
#include "orlo/base/file_read.h"
#include "orlo/base/system.h"

#include <gtest/gtest.h>

#include <windows.h>
#undef FindWindow  // windows.h names FindWindowA so; ours is orlo::win32::FindWindow

#include <algorithm>

namespace orlo {
namespace {

constexpr wchar_t kClass[] = L"OrloTestWindow";

// A top-level window of the test's own, destroyed with it.
class TestWindow {
public:
    TestWindow(std::string_view title, int show, HWND owner = nullptr) {
        static const ATOM registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = kClass;
            return RegisterClassW(&wc);
        }();
        EXPECT_NE(registered, 0);
        hwnd_ = CreateWindowExW(0, kClass, Utf8Path(title).c_str(), WS_OVERLAPPEDWINDOW, 10, 10, 320, 200,
                                owner, nullptr, GetModuleHandleW(nullptr), nullptr);
        EXPECT_NE(hwnd_, nullptr) << "no window: is the prefix's display driver set?";
        if (hwnd_ && show != SW_HIDE) ShowWindow(hwnd_, show);
    }
    ~TestWindow() { destroy(); }
    void destroy() {
        if (hwnd_) DestroyWindow(hwnd_);
        hwnd_ = nullptr;
    }
    HWND hwnd() const { return hwnd_; }
    WindowHandle handle() const { return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(hwnd_)); }

private:
    HWND hwnd_ = nullptr;
};

TEST(Win32Windows, TellsEachWindowsProcessTitleClassAndState) {
    TestWindow main("征途 Ab!9#xZ", SW_SHOWNORMAL);
    TestWindow hidden("隐藏", SW_HIDE);
    TestWindow minimized("最小化", SW_SHOWMINIMIZED);
    TestWindow dialog("对话框", SW_SHOWNORMAL, main.hwnd());
    ASSERT_TRUE(main.hwnd() && hidden.hwnd() && minimized.hwnd() && dialog.hwnd());

    struct Case {
        const char* name;
        const TestWindow& window;
        const char* title;
        bool visible, minimized;
    };
    const Case cases[] = {
        {"main", main, "征途 Ab!9#xZ", true, false},
        {"hidden", hidden, "隐藏", false, false},
        {"minimized", minimized, "最小化", true, true},
        {"owned dialog", dialog, "对话框", true, false},
    };
    const auto all = win32::ListTopLevelWindows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(std::find(all.begin(), all.end(), c.window.handle()), all.end()) << "listed";
        EXPECT_TRUE(win32::WindowExists(c.window.handle()));
        EXPECT_EQ(win32::WindowPid(c.window.handle()), static_cast<ProcessId>(CurrentProcessId()));
        EXPECT_EQ(win32::WindowTitle(c.window.handle()), c.title);
        EXPECT_EQ(win32::WindowClass(c.window.handle()), "OrloTestWindow");
        EXPECT_EQ(win32::WindowVisible(c.window.handle()), c.visible);
        EXPECT_EQ(win32::WindowMinimized(c.window.handle()), c.minimized);
    }

    EXPECT_TRUE(win32::SetWindowTitle(main.handle(), "第1行 征途"));
    EXPECT_EQ(win32::WindowTitle(main.handle()), "第1行 征途");

    main.destroy();
    EXPECT_FALSE(win32::WindowExists(cases[0].window.handle()));
}

TEST(Win32Windows, FindsTheMainWindowOfAProcessAndWindowsByClassAndTitle) {
    TestWindow hidden("隐藏", SW_HIDE);
    TestWindow lower("下面", SW_SHOWNORMAL);
    TestWindow upper("上面", SW_SHOWNORMAL);
    TestWindow dialog("对话框", SW_SHOWNORMAL, upper.hwnd());
    SetWindowPos(lower.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(upper.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(dialog.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(hidden.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    const auto all = win32::ListTopLevelWindows();
    const auto at = [&](const TestWindow& w) {
        return std::find(all.begin(), all.end(), w.handle()) - all.begin();
    };
    EXPECT_LT(at(upper), at(lower)) << "topmost first";

    // The hidden window and the owned dialog lie above it, but the main window is the
    // topmost shown one without an owner.
    EXPECT_EQ(win32::FindWindowOfProcess(static_cast<ProcessId>(CurrentProcessId())), upper.handle());
    EXPECT_EQ(win32::FindWindowOfProcess(0), 0u);

    struct Case {
        const char* className;
        const char* title;
        WindowHandle expected;
    };
    const Case cases[] = {
        {"OrloTestWindow", "下面", lower.handle()},
        {"", "上面", upper.handle()},
        {"OrloTestWindow", "", hidden.handle()},  // the topmost of the class, shown or not
        {"OrloTestWindow", "没有", 0},
        {"OtherClass", "上面", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win32::FindWindow(c.className, c.title), c.expected) << c.className << " / " << c.title;
}

}  // namespace
}  // namespace orlo
