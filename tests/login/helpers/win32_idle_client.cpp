// A Windows program for the client services' tests: shows one window and waits for input, as a
// game client at its login screen does, until it is ended.

#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = instance;
    wc.lpszClassName = L"OrloIdleClient";
    RegisterClassExW(&wc);
    HWND window = CreateWindowExW(0, L"OrloIdleClient", L"idle client", WS_OVERLAPPEDWINDOW, 10, 10, 320, 240,
                                  nullptr, nullptr, instance, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
