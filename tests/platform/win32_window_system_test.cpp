// The Win32 window system on windows the test makes itself: the messages a bound surface posts
// (read back from the window's own queue, as the client's message loop reads them), captures
// of the client area by both methods, and a window that is gone or minimized.

#include "orlo/platform/win32_window_system.h"
#include "orlo/platform/win32_messages.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <windowsx.h>

#include <string>
#include <vector>

namespace orlo {
namespace {

struct Posted {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Posted&) const = default;
};

std::vector<Posted>* gReceived = nullptr;

// Left half red, right half blue, one green pixel at (5, 5): drawn for WM_PAINT and for
// PrintWindow's WM_PRINTCLIENT alike.
void DrawPattern(HWND window, HDC dc) {
    RECT r{};
    GetClientRect(window, &r);
    const int half = r.right / 2;
    HBRUSH red = CreateSolidBrush(RGB(200, 10, 10)), blue = CreateSolidBrush(RGB(10, 20, 230));
    RECT left{0, 0, half, r.bottom}, right{half, 0, r.right, r.bottom};
    FillRect(dc, &left, red);
    FillRect(dc, &right, blue);
    SetPixel(dc, 5, 5, RGB(0, 255, 0));
    DeleteObject(red);
    DeleteObject(blue);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            DrawPattern(window, dc);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_PRINTCLIENT:
            DrawPattern(window, reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_ERASEBKGND:
            return 1;
        default:
            break;
    }
    const bool input = (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
                       (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
    if (!input) return DefWindowProcW(window, message, wParam, lParam);
    // Recorded, and not passed on: the system's handling of Alt and F10 would enter the
    // window's menu loop.
    if (gReceived) gReceived->push_back({message, wParam, lParam});
    return 0;
}

class Win32WindowSystemTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const auto& [name, style] :
             {std::pair{L"OrloTestPlain", UINT{0}}, std::pair{L"OrloTestDoubleClicks", UINT{CS_DBLCLKS}}}) {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.style = style;
            wc.lpfnWndProc = Procedure;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = name;
            RegisterClassExW(&wc);
        }
    }

    void SetUp() override { gReceived = &received; }
    void TearDown() override {
        for (HWND w : windows)
            if (IsWindow(w)) DestroyWindow(w);
        gReceived = nullptr;
    }

    // A shown 320×200 client area at (100, 80) of the screen.
    HWND makeWindow(const wchar_t* className = L"OrloTestPlain") {
        RECT outer{100, 80, 420, 280};
        AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, FALSE, 0);
        HWND w = CreateWindowExW(0, className, L"测试窗口", WS_OVERLAPPEDWINDOW, outer.left, outer.top,
                                 outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        EXPECT_TRUE(w);
        ShowWindow(w, SW_SHOWNORMAL);
        UpdateWindow(w);
        windows.push_back(w);
        return w;
    }

    static WindowHandle Handle(HWND w) {
        return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(w));
    }

    // Everything queued for this thread's windows, as the client's loop would take it. With
    // `translate`, key messages also go through TranslateMessage, as every message loop does.
    std::vector<Posted> drain(bool translate = false) {
        received.clear();
        MSG msg;
        // Bounded: a queue that never empties is a fault of its own, reported as such.
        int taken = 0;
        while (taken < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ++taken;
            if (translate) TranslateMessage(&msg);
            DispatchMessageW(&msg);
            if (taken > 9990)
                ADD_FAILURE() << "the queue does not empty: message " << std::hex << msg.message;
        }
        std::vector<Posted> out = received;
        received.clear();
        return out;
    }

    std::vector<Posted> received;
    std::vector<HWND> windows;
    std::unique_ptr<Win32WindowSystem> system = Win32WindowSystem::Open();
};

std::uint32_t Scan(int vk) { return MapVirtualKeyW(static_cast<UINT>(vk), MAPVK_VK_TO_VSC); }

TEST_F(Win32WindowSystemTest, KeysArePostedWithTheKeyboardsLParam) {
    HWND w = makeWindow();
    auto surface = system->bind(Handle(w));
    ASSERT_TRUE(surface);
    drain();
    EXPECT_EQ(Scan('A'), 0x1Eu);  // the US layout's scan codes: the lParams below carry them
    EXPECT_EQ(Scan(VK_LEFT), 0x4Bu);

    ASSERT_TRUE(surface->keyDown('A'));
    ASSERT_TRUE(surface->keyDown('A'));  // held: a repeat
    ASSERT_TRUE(surface->keyUp('A'));
    ASSERT_TRUE(surface->keyPress(VK_LEFT));
    ASSERT_TRUE(surface->keyDown(VK_MENU));
    ASSERT_TRUE(surface->keyPress('X'));
    ASSERT_TRUE(surface->keyUp(VK_MENU));
    ASSERT_TRUE(surface->keyPress(VK_F10));
    const std::vector<Posted> expected = {
        {WM_KEYDOWN, 'A', 0x001E0001},
        {WM_KEYDOWN, 'A', 0x401E0001},
        {WM_KEYUP, 'A', static_cast<LPARAM>(0xC01E0001u)},
        {WM_KEYDOWN, VK_LEFT, 0x014B0001},
        {WM_KEYUP, VK_LEFT, static_cast<LPARAM>(0xC14B0001u)},
        {WM_SYSKEYDOWN, VK_MENU, 0x20380001},
        {WM_SYSKEYDOWN, 'X', 0x202D0001},
        {WM_SYSKEYUP, 'X', static_cast<LPARAM>(0xE02D0001u)},
        {WM_SYSKEYUP, VK_MENU, static_cast<LPARAM>(0xC0380001u)},
        {WM_SYSKEYDOWN, VK_F10, 0x00440001},
        {WM_SYSKEYUP, VK_F10, static_cast<LPARAM>(0xC0440001u)},
    };
    const auto got = drain();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].message, expected[i].message);
        EXPECT_EQ(got[i].wParam, expected[i].wParam);
        EXPECT_EQ(static_cast<std::uint32_t>(got[i].lParam), static_cast<std::uint32_t>(expected[i].lParam))
            << std::hex << got[i].lParam;
    }
}

TEST_F(Win32WindowSystemTest, TextIsPostedAsCharactersAndAKeyTranslatesAsTheClientsLoopMakesIt) {
    HWND w = makeWindow();
    auto surface = system->bind(Handle(w));
    ASSERT_TRUE(surface);
    drain();
    // Latin letters of both cases, symbols, Chinese, a character beyond the basic plane (a
    // surrogate pair) and Return.
    ASSERT_TRUE(surface->typeText("aZ!@中文😀\r"));
    std::vector<WPARAM> units;
    for (const Posted& p : drain()) {
        EXPECT_EQ(p.message, static_cast<UINT>(WM_CHAR));
        EXPECT_EQ(p.lParam & 0xFFFF, 1);  // repeat count
        units.push_back(p.wParam);
    }
    EXPECT_EQ(units, (std::vector<WPARAM>{'a', 'Z', '!', '@', 0x4E2D, 0x6587, 0xD83D, 0xDE00, '\r'}));

    // Enter as a key: the loop's TranslateMessage makes the carriage return a client reads,
    // queued behind the release that was posted already.
    ASSERT_TRUE(surface->keyPress(VK_RETURN));
    const auto got = drain(true);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(got[1].message, static_cast<UINT>(WM_KEYUP));
    EXPECT_EQ(got[2], (Posted{WM_CHAR, '\r', got[0].lParam}));
    EXPECT_TRUE(surface->typeText(""));
}

TEST_F(Win32WindowSystemTest, MouseMessagesAreInClientCoordinatesAndTheWheelInScreenCoordinates) {
    struct Case {
        const wchar_t* className;
        UINT secondDown;  // what a double click's second press is for windows of the class
    };
    for (const Case& c :
         {Case{L"OrloTestPlain", WM_LBUTTONDOWN}, Case{L"OrloTestDoubleClicks", WM_LBUTTONDBLCLK}}) {
        SCOPED_TRACE(std::to_string(c.secondDown));
        HWND w = makeWindow(c.className);
        auto surface = system->bind(Handle(w));
        ASSERT_TRUE(surface);
        drain();
        const LPARAM at = MAKELPARAM(12, 34);
        ASSERT_TRUE(surface->moveTo(12, 34));
        ASSERT_TRUE(surface->click(MouseButton::Left));
        ASSERT_TRUE(surface->click(MouseButton::Right));
        ASSERT_TRUE(surface->doubleClick());
        const std::vector<Posted> expected = {
            {WM_MOUSEMOVE, 0, at}, {WM_LBUTTONDOWN, MK_LBUTTON, at},
            {WM_LBUTTONUP, 0, at}, {WM_RBUTTONDOWN, MK_RBUTTON, at},
            {WM_RBUTTONUP, 0, at}, {WM_LBUTTONDOWN, MK_LBUTTON, at},
            {WM_LBUTTONUP, 0, at}, {c.secondDown, MK_LBUTTON, at},
            {WM_LBUTTONUP, 0, at},
        };
        EXPECT_EQ(drain(), expected);

        ASSERT_TRUE(surface->moveTo(-5, 7));
        ASSERT_TRUE(surface->wheelDown());
        const auto got = drain();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(GET_X_LPARAM(got[0].lParam), -5);
        EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), 7);
        POINT screen{-5, 7};
        ClientToScreen(w, &screen);
        EXPECT_EQ(got[1].message, static_cast<UINT>(WM_MOUSEWHEEL));
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(got[1].wParam), -WHEEL_DELTA);
        EXPECT_EQ(GET_X_LPARAM(got[1].lParam), screen.x);
        EXPECT_EQ(GET_Y_LPARAM(got[1].lParam), screen.y);
        DestroyWindow(w);
    }
}

TEST_F(Win32WindowSystemTest, BothCaptureMethodsReadTheClientAreaAndItsRegions) {
    for (const Win32Capture method : {Win32Capture::PrintWindow, Win32Capture::WindowDc}) {
        SCOPED_TRACE(method == Win32Capture::PrintWindow ? "PrintWindow" : "window DC");
        auto windows = Win32WindowSystem::Open(Win32WindowSystemOptions{method});
        HWND w = makeWindow();
        drain();
        auto surface = windows->bind(Handle(w));
        ASSERT_TRUE(surface);
        Image frame;
        ASSERT_TRUE(surface->capture(frame));
        ASSERT_EQ(frame.width, 320);
        ASSERT_EQ(frame.height, 200);
        EXPECT_EQ(frame.at(0, 0), Rgb(200, 10, 10));
        EXPECT_EQ(frame.at(5, 5), Rgb(0, 255, 0));
        EXPECT_EQ(frame.at(159, 199), Rgb(200, 10, 10));
        EXPECT_EQ(frame.at(160, 0), Rgb(10, 20, 230));
        EXPECT_EQ(frame.at(319, 199), Rgb(10, 20, 230));

        // A region reaching past the right and bottom edges is clipped to the window.
        RegionCapture read;
        ASSERT_TRUE(surface->captureRegion(frame, PixelRect{150, 190, 100, 50}, read));
        EXPECT_EQ(read.windowWidth, 320);
        EXPECT_EQ(read.windowHeight, 200);
        EXPECT_EQ(read.rect, (PixelRect{150, 190, 100, 10}));
        ASSERT_EQ(frame.width, 100);
        ASSERT_EQ(frame.height, 10);
        EXPECT_EQ(frame.at(9, 0), Rgb(200, 10, 10));
        EXPECT_EQ(frame.at(10, 9), Rgb(10, 20, 230));
        ASSERT_TRUE(surface->captureRegion(frame, PixelRect{400, 10, 5, 5}, read));
        EXPECT_TRUE(read.rect.empty());
        DestroyWindow(w);
    }
}

TEST_F(Win32WindowSystemTest, AMinimizedWindowIsNotReadAndAGoneOneIsNeitherReadNorDriven) {
    HWND w = makeWindow();
    auto surface = system->bind(Handle(w));
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->window(), Handle(w));
    Image frame;
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_FALSE(surface->capture(frame));
    ShowWindow(w, SW_RESTORE);
    drain();
    EXPECT_TRUE(surface->capture(frame));
    DestroyWindow(w);
    drain();
    EXPECT_FALSE(surface->capture(frame));
    EXPECT_FALSE(surface->moveTo(1, 1));
    EXPECT_FALSE(surface->click(MouseButton::Left));
    EXPECT_FALSE(surface->keyPress('A'));
    EXPECT_FALSE(surface->typeText("a"));
    EXPECT_FALSE(system->bind(Handle(w)));
    EXPECT_FALSE(system->bind(0));
}

TEST_F(Win32WindowSystemTest, WindowsAreFoundByClassAndTitle) {
    HWND w = makeWindow(L"OrloTestDoubleClicks");
    EXPECT_EQ(system->findWindow("OrloTestDoubleClicks", "测试窗口"), Handle(w));
    EXPECT_EQ(system->findWindow("OrloTestDoubleClicks", ""), Handle(w));
    EXPECT_EQ(system->findWindow("OrloTestDoubleClicks", "another title"), 0u);
    EXPECT_TRUE(system->desktop());
}

}  // namespace
}  // namespace orlo
