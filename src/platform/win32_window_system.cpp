#include "orlo/platform/win32_window_system.h"

#include "orlo/platform/win32_messages.h"
#include "orlo/platform/win32_windows.h"

#include <windows.h>
#undef FindWindow  // windows.h names FindWindowA so; ours is orlo::win32::FindWindow

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#ifndef PW_RENDERFULLCONTENT
#define PW_RENDERFULLCONTENT 0x00000002
#endif

namespace orlo {
namespace {

HWND Hwnd(WindowHandle window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)); }

std::wstring Utf16(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                      static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), out.data(),
                        n);
    return out;
}

unsigned ScanCode(int virtualKey) { return MapVirtualKeyW(static_cast<UINT>(virtualKey), MAPVK_VK_TO_VSC); }

// A 32-bit top-down DIB section selected into a memory DC: what a capture is drawn into.
class CaptureBuffer {
public:
    ~CaptureBuffer() { release(); }

    // Ready for a `width`×`height` picture; false when the system gives no bitmap.
    bool ensure(int width, int height) {
        if (dc_ && width == width_ && height == height_) return true;
        release();
        dc_ = CreateCompatibleDC(nullptr);
        if (!dc_) return false;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = width;
        bi.bmiHeader.biHeight = -height;  // rows top to bottom, as an Image holds them
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits_, nullptr, 0);
        if (!bitmap_ || !bits_) {
            release();
            return false;
        }
        old_ = SelectObject(dc_, bitmap_);
        width_ = width;
        height_ = height;
        return true;
    }

    HDC dc() const { return dc_; }

    // Copies the rectangle `r` of the buffer into `frame` (0x00RRGGBB: the DIB's BGRA bytes
    // without the alpha byte, which GDI leaves undefined).
    void copyOut(const PixelRect& r, Image& frame) const {
        GdiFlush();
        if (frame.width != r.width || frame.height != r.height || frame.stride != r.width ||
            frame.pixels.size() != static_cast<std::size_t>(r.width) * r.height)
            frame = Image(r.width, r.height);
        const auto* src = static_cast<const std::uint32_t*>(bits_);
        for (int y = 0; y < r.height; ++y) {
            const std::uint32_t* from = src + static_cast<std::size_t>(r.y + y) * width_ + r.x;
            std::uint32_t* to = frame.row(y);
            for (int x = 0; x < r.width; ++x) to[x] = from[x] & 0x00FFFFFFu;
        }
    }

    // Reads the rectangle `r` of `window`'s DC (the screen's for nullptr) into `frame` through
    // a buffer of the rectangle's size.
    bool blitFrom(HWND window, const PixelRect& r, Image& frame) {
        if (!ensure(r.width, r.height)) return false;
        HDC source = GetDC(window);
        if (!source) return false;
        const BOOL copied = BitBlt(dc_, 0, 0, r.width, r.height, source, r.x, r.y, SRCCOPY);
        ReleaseDC(window, source);
        if (!copied) return false;
        copyOut({0, 0, r.width, r.height}, frame);
        return true;
    }

private:
    void release() {
        if (dc_ && old_) SelectObject(dc_, old_);
        if (bitmap_) DeleteObject(bitmap_);
        if (dc_) DeleteDC(dc_);
        dc_ = nullptr;
        bitmap_ = nullptr;
        old_ = nullptr;
        bits_ = nullptr;
        width_ = height_ = 0;
    }

    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    void* bits_ = nullptr;
    int width_ = 0, height_ = 0;
};

PixelRect Clip(PixelRect region, int width, int height) {
    const int x1 = std::max(region.x, 0), y1 = std::max(region.y, 0);
    const int x2 = std::min(region.x + region.width, width), y2 = std::min(region.y + region.height, height);
    if (x2 <= x1 || y2 <= y1) return {std::clamp(region.x, 0, width), std::clamp(region.y, 0, height), 0, 0};
    return {x1, y1, x2 - x1, y2 - y1};
}

// A bound window: its client area read through PrintWindow or its DC, input posted to it.
class WindowSurface final : public Win32Surface {
public:
    WindowSurface(HWND window, Win32Capture method) : window_(window), method_(method) {}

    WindowHandle window() const override {
        return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window_));
    }

    bool capture(Image& frame) override {
        RegionCapture out;
        return read(PixelRect{0, 0, 1 << 16, 1 << 16}, frame, out);
    }

    bool captureRegion(Image& frame, PixelRect region, RegionCapture& out) override {
        return read(region, frame, out);
    }

    bool moveTo(int x, int y) override {
        std::lock_guard lock(mutex_);
        x_ = x;
        y_ = y;
        return post(win32::kWmMouseMove, buttons_, win32::PointLParam(x_, y_));
    }

    bool click(MouseButton button) override {
        std::lock_guard lock(mutex_);
        return press(button, false);
    }

    bool doubleClick() override {
        std::lock_guard lock(mutex_);
        return press(MouseButton::Left, false) && press(MouseButton::Left, true);
    }

    bool wheelDown() override {
        std::lock_guard lock(mutex_);
        // WM_MOUSEWHEEL carries screen coordinates.
        POINT p{x_, y_};
        if (!ClientToScreen(window_, &p)) return false;
        return post(win32::kWmMouseWheel, win32::WheelWParam(buttons_, -win32::kWheelDelta),
                    win32::PointLParam(p.x, p.y));
    }

    bool keyDown(int virtualKey) override {
        std::lock_guard lock(mutex_);
        const bool wasDown = down_.count(virtualKey) != 0;
        const bool alt = down_.count(win32::kVkMenu) != 0 && virtualKey != win32::kVkMenu;
        const auto m = win32::MakeKeyMessage(virtualKey, ScanCode(virtualKey), true, wasDown, alt);
        if (!post(m.message, static_cast<WPARAM>(virtualKey), m.lParam)) return false;
        down_.insert(virtualKey);
        return true;
    }

    bool keyUp(int virtualKey) override {
        std::lock_guard lock(mutex_);
        // Alt's own release is a system key message without the context bit.
        const bool alt = down_.count(win32::kVkMenu) != 0 && virtualKey != win32::kVkMenu;
        const auto m = win32::MakeKeyMessage(virtualKey, ScanCode(virtualKey), false, true, alt);
        if (!post(m.message, static_cast<WPARAM>(virtualKey), m.lParam)) return false;
        down_.erase(virtualKey);
        return true;
    }

    // Text as WM_CHAR messages, one per UTF-16 unit (a character beyond the basic plane is a
    // surrogate pair, as the system sends it), each with the scan code of the key that types
    // it where the keyboard has one.
    bool typeText(std::string_view utf8) override {
        const std::wstring text = Utf16(utf8);
        if (text.empty()) return utf8.empty() && IsWindow(window_);
        std::lock_guard lock(mutex_);
        for (const wchar_t unit : text) {
            const SHORT key = unit >= 0xD800 && unit <= 0xDFFF ? -1 : VkKeyScanW(unit);
            const unsigned scan = key == -1 ? 0 : ScanCode(key & 0xFF);
            if (!post(win32::kWmChar, static_cast<WPARAM>(unit), 1u | (scan & 0xFFu) << 16)) return false;
        }
        return true;
    }

private:
    bool post(unsigned message, WPARAM wParam, std::uint32_t lParam) {
        return PostMessageW(window_, message, wParam, static_cast<LPARAM>(lParam)) != 0;
    }

    // Down and up at the pointer; `second` makes the down the second of a double click, which
    // the system sends as WM_LBUTTONDBLCLK to windows of a class that asks for double clicks.
    bool press(MouseButton button, bool second) {
        const bool left = button == MouseButton::Left;
        const unsigned flag = left ? win32::kMkLButton : win32::kMkRButton;
        const std::uint32_t at = win32::PointLParam(x_, y_);
        unsigned downMessage = left ? win32::kWmLButtonDown : win32::kWmRButtonDown;
        if (second && left && (GetClassLongPtrW(window_, GCL_STYLE) & CS_DBLCLKS))
            downMessage = win32::kWmLButtonDblClk;
        if (!post(downMessage, buttons_ | flag, at)) return false;
        return post(left ? win32::kWmLButtonUp : win32::kWmRButtonUp, buttons_, at);
    }

    bool read(PixelRect region, Image& frame, RegionCapture& out) {
        std::lock_guard lock(mutex_);
        RECT client{};
        if (!IsWindow(window_) || IsIconic(window_) || !GetClientRect(window_, &client)) return false;
        const int width = client.right - client.left, height = client.bottom - client.top;
        if (width <= 0 || height <= 0) return false;
        const PixelRect r = Clip(region, width, height);
        out = {width, height, r};
        if (r.empty()) {
            frame = Image();
            return true;
        }
        if (method_ == Win32Capture::PrintWindow) {
            // The window draws all of its client area into ours; the region is cut from it.
            if (!buffer_.ensure(width, height)) return false;
            if (!PrintWindow(window_, buffer_.dc(), PW_CLIENTONLY | PW_RENDERFULLCONTENT)) return false;
            buffer_.copyOut(r, frame);
            return true;
        }
        return buffer_.blitFrom(window_, r, frame);
    }

    std::mutex mutex_;
    HWND window_;
    Win32Capture method_;
    CaptureBuffer buffer_;
    int x_ = 0, y_ = 0;     // the pointer, client coordinates
    unsigned buttons_ = 0;  // buttons held (MK_*): none, a click presses and releases
    std::set<int> down_;    // keys held down by keyDown
};

// The whole screen, with the real pointer and keyboard.
class DesktopSurface final : public Win32Surface {
public:
    WindowHandle window() const override { return 0; }

    bool capture(Image& frame) override {
        RegionCapture out;
        return captureRegion(frame, PixelRect{0, 0, 1 << 16, 1 << 16}, out);
    }

    bool captureRegion(Image& frame, PixelRect region, RegionCapture& out) override {
        std::lock_guard lock(mutex_);
        const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
        if (width <= 0 || height <= 0) return false;
        const PixelRect r = Clip(region, width, height);
        out = {width, height, r};
        if (r.empty()) {
            frame = Image();
            return true;
        }
        return buffer_.blitFrom(nullptr, r, frame);
    }

    bool moveTo(int x, int y) override {
        // Absolute positions are on a 0..65535 scale across the primary screen.
        const int width = std::max(GetSystemMetrics(SM_CXSCREEN), 2),
                  height = std::max(GetSystemMetrics(SM_CYSCREEN), 2);
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dx = static_cast<LONG>((static_cast<long long>(x) * 65535 + (width - 1) / 2) / (width - 1));
        in.mi.dy = static_cast<LONG>((static_cast<long long>(y) * 65535 + (height - 1) / 2) / (height - 1));
        in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        return send({in});
    }

    bool click(MouseButton button) override {
        const bool left = button == MouseButton::Left;
        return send({Mouse(left ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_RIGHTDOWN),
                     Mouse(left ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP)});
    }

    bool doubleClick() override {
        return send({Mouse(MOUSEEVENTF_LEFTDOWN), Mouse(MOUSEEVENTF_LEFTUP), Mouse(MOUSEEVENTF_LEFTDOWN),
                     Mouse(MOUSEEVENTF_LEFTUP)});
    }

    bool wheelDown() override {
        INPUT in = Mouse(MOUSEEVENTF_WHEEL);
        in.mi.mouseData = static_cast<DWORD>(-WHEEL_DELTA);
        return send({in});
    }

    bool keyDown(int virtualKey) override { return send({Key(virtualKey, false)}); }
    bool keyUp(int virtualKey) override { return send({Key(virtualKey, true)}); }

    bool typeText(std::string_view utf8) override {
        const std::wstring text = Utf16(utf8);
        if (text.empty()) return utf8.empty();
        std::vector<INPUT> inputs;
        for (const wchar_t unit : text)
            for (const bool up : {false, true}) {
                INPUT in{};
                in.type = INPUT_KEYBOARD;
                in.ki.wScan = unit;
                in.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
                inputs.push_back(in);
            }
        return send(inputs);
    }

private:
    static INPUT Mouse(DWORD flags) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = flags;
        return in;
    }

    static INPUT Key(int virtualKey, bool up) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = static_cast<WORD>(virtualKey);
        in.ki.wScan = static_cast<WORD>(ScanCode(virtualKey));
        in.ki.dwFlags =
            (win32::IsExtendedKey(virtualKey) ? KEYEVENTF_EXTENDEDKEY : 0) | (up ? KEYEVENTF_KEYUP : 0);
        return in;
    }

    static bool send(std::vector<INPUT> inputs) {
        return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
    }

    std::mutex mutex_;
    CaptureBuffer buffer_;
};

}  // namespace

std::unique_ptr<Win32WindowSystem> Win32WindowSystem::Open(const Win32WindowSystemOptions& options) {
    return std::unique_ptr<Win32WindowSystem>(new Win32WindowSystem(options));
}

Win32WindowSystem::~Win32WindowSystem() = default;

WindowHandle Win32WindowSystem::findWindow(std::string_view className, std::string_view title) {
    return win32::FindWindow(className, title);
}

std::unique_ptr<Win32Surface> Win32WindowSystem::bind(WindowHandle window) {
    if (window == 0 || !IsWindow(Hwnd(window))) return nullptr;
    return std::make_unique<WindowSurface>(Hwnd(window), options_.capture);
}

std::unique_ptr<Win32Surface> Win32WindowSystem::openDesktop() { return std::make_unique<DesktopSurface>(); }

}  // namespace orlo
