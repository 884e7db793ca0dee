#include "orlo/platform/win32_windows.h"

// Window services on Windows. Handles of user objects fit in 32 bits on 64-bit Windows (that
// is what lets 32- and 64-bit programs share them), so a WindowHandle holds an HWND whole.

#include "orlo/base/file_read.h"

#include <windows.h>
#undef FindWindow  // windows.h names FindWindowA so; ours is orlo::win32::FindWindow

namespace orlo::win32 {
namespace {

HWND Hwnd(WindowHandle window) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)); }

WindowHandle Handle(HWND hwnd) { return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(hwnd)); }

std::string Utf8(const std::wstring& text) { return Utf8Text(std::filesystem::path(text)); }

BOOL CALLBACK Collect(HWND hwnd, LPARAM list) {
    reinterpret_cast<std::vector<WindowHandle>*>(list)->push_back(Handle(hwnd));
    return TRUE;
}

bool Shown(HWND hwnd) { return IsWindowVisible(hwnd) || IsIconic(hwnd); }

}  // namespace

std::vector<WindowHandle> ListTopLevelWindows() {
    std::vector<WindowHandle> windows;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

ProcessId WindowPid(WindowHandle window) {
    DWORD pid = 0;
    if (window == 0 || !GetWindowThreadProcessId(Hwnd(window), &pid)) return 0;
    return static_cast<ProcessId>(pid);
}

std::string WindowTitle(WindowHandle window) {
    if (!WindowExists(window)) return {};
    std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(Hwnd(window))) + 1, L'\0');
    const int n = GetWindowTextW(Hwnd(window), title.data(), static_cast<int>(title.size()));
    title.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return Utf8(title);
}

bool SetWindowTitle(WindowHandle window, std::string_view utf8) {
    return WindowExists(window) && SetWindowTextW(Hwnd(window), Utf8Path(utf8).c_str());
}

std::string WindowClass(WindowHandle window) {
    if (!WindowExists(window)) return {};
    wchar_t name[256];  // class names are at most 256 characters
    const int n = GetClassNameW(Hwnd(window), name, 256);
    return n > 0 ? Utf8(std::wstring(name, static_cast<std::size_t>(n))) : std::string();
}

bool WindowExists(WindowHandle window) { return window != 0 && IsWindow(Hwnd(window)); }

bool WindowVisible(WindowHandle window) { return WindowExists(window) && Shown(Hwnd(window)); }

bool WindowMinimized(WindowHandle window) { return WindowExists(window) && IsIconic(Hwnd(window)); }

WindowHandle FindWindowOfProcess(ProcessId pid, std::string_view passOver) {
    if (pid <= 0) return 0;
    for (const WindowHandle window : ListTopLevelWindows()) {
        const HWND hwnd = Hwnd(window);
        if (WindowPid(window) == pid && Shown(hwnd) && !GetWindow(hwnd, GW_OWNER) &&
            (passOver.empty() || WindowTitle(window) != passOver))
            return window;
    }
    return 0;
}

WindowHandle FindWindow(std::string_view className, std::string_view title) {
    for (const WindowHandle window : ListTopLevelWindows())
        if ((className.empty() || WindowClass(window) == className) &&
            (title.empty() || WindowTitle(window) == title))
            return window;
    return 0;
}

bool InCurrentSession(ProcessId pid) {
    DWORD theirs = 0, ours = 0;
    return pid > 0 && ProcessIdToSessionId(static_cast<DWORD>(pid), &theirs) &&
           ProcessIdToSessionId(GetCurrentProcessId(), &ours) && theirs == ours;
}

}  // namespace orlo::win32
