// zhengtu.dat for Windows: the stand-in game client as a Win32 GDI program, built with
// mingw-w64 and run under Wine (or on Windows). It shows the same scenes as the Xlib program,
// drawn from the same picture files, and logs what it receives in the same lines, so Orlo can
// be tested against a client that was not drawn as an X11 program.
//
// Its settings come from the environment (orlo/standin/program.h). A path that starts with
// "/" (a Unix path handed in through Wine) is read on Wine's drive Z:, which is the Unix root.

#include "orlo/base/file_read.h"
#include "orlo/standin/client_state.h"
#include "orlo/standin/program.h"
#include "orlo/standin/render.h"
#include "orlo/standin/scenes.h"

#include <windows.h>
#include <windowsx.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace orlo;
using namespace orlo::standin;

constexpr UINT_PTR kPulseTimer = 1;

std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string Utf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

std::string Env(const char* name) {
    const wchar_t* value = _wgetenv(Wide(name).c_str());
    return value ? Utf8(value) : std::string();
}

std::filesystem::path HostPath(const std::string& utf8) {
    if (!utf8.empty() && utf8.front() == '/') return Utf8Path("Z:" + utf8);
    return Utf8Path(utf8);
}

std::filesystem::path ProgramFolder() {
    std::wstring buffer(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(n);
    return std::filesystem::path(buffer).parent_path();
}

// The data folder when none is given: the program's own, or the folder above it when the
// program sits in a folder of its own beside a native build's data ("bin/win32").
std::filesystem::path DefaultDataFolder() {
    const std::filesystem::path own = ProgramFolder();
    std::error_code ec;
    if (!std::filesystem::exists(own / "zk.txt", ec) &&
        std::filesystem::exists(own.parent_path() / "zk.txt", ec))
        return own.parent_path();
    return own;
}

// The process id the log names: under Wine the Unix process id, which is what the window
// carries in _NET_WM_PID and what the program that launched it knows; on Windows its own.
// Wine opens files in its server, so /proc/self read through a file names the server; but a
// path is looked up by the process itself, so "/proc/self/task/N" exists for this process's
// own threads only, and the one process of /proc's list that passes is this one.
long LogPid() {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(L"Z:\\proc\\*", &entry);
    long found = 0;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring_view name = entry.cFileName;
            if (name.empty() || name.find_first_not_of(L"0123456789") != std::wstring_view::npos) continue;
            const std::wstring task = L"Z:\\proc\\self\\task\\" + std::wstring(name);
            if (GetFileAttributesW(task.c_str()) != INVALID_FILE_ATTRIBUTES) {
                found = std::wcstol(entry.cFileName, nullptr, 10);
                break;
            }
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    return found > 0 ? found : static_cast<long>(GetCurrentProcessId());
}

class EventLog {
public:
    explicit EventLog(const std::string& path) : pid_(LogPid()) {
        if (path.empty()) return;
        file_ = CreateFileW(HostPath(path).c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file_ == INVALID_HANDLE_VALUE)
            std::fprintf(stderr, "%s: cannot open the log file %s\n", kProgramName, path.c_str());
    }
    ~EventLog() {
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    }
    // One write per line at the end of the file, under a lock of the file, so the lines of
    // several clients sharing it never interleave.
    void line(const std::string& kind, const std::vector<std::pair<std::string, std::string>>& fields) {
        if (file_ == INVALID_HANDLE_VALUE) return;
        const std::string text = LogLine(kind, pid_, fields);
        OVERLAPPED whole{};
        if (!LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) return;
        LARGE_INTEGER zero{};
        SetFilePointerEx(file_, zero, nullptr, FILE_END);
        DWORD written = 0;
        WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        UnlockFileEx(file_, 0, MAXDWORD, MAXDWORD, &whole);
    }
    void lines(const std::vector<Record>& records) {
        for (const Record& r : records) line(r.kind, r.fields);
    }
    long pid() const { return pid_; }

private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
    long pid_;
};

// X keysyms of the keys that type no character (the scenes bind X keysym values).
std::uint32_t KeysymOfVirtualKey(WPARAM vk) {
    if (vk >= VK_F1 && vk <= VK_F24) return 0xffbe + static_cast<std::uint32_t>(vk - VK_F1);
    switch (vk) {
        case VK_DELETE:
            return kKeyDelete;
        case VK_HOME:
            return 0xff50;
        case VK_LEFT:
            return 0xff51;
        case VK_UP:
            return 0xff52;
        case VK_RIGHT:
            return 0xff53;
        case VK_DOWN:
            return 0xff54;
        case VK_PRIOR:
            return 0xff55;
        case VK_NEXT:
            return 0xff56;
        case VK_END:
            return 0xff57;
        case VK_INSERT:
            return 0xff63;
        default:
            return 0;
    }
}

// The keysym a typed character stands for: Latin-1 keysyms are their code points, the rest
// Unicode keysyms; the control characters of Return, BackSpace, Tab and Escape their keys.
std::uint32_t KeysymOfCharacter(char32_t c) {
    switch (c) {
        case U'\r':
            return kKeyReturn;
        case U'\b':
            return kKeyBackSpace;
        case U'\t':
            return kKeyTab;
        case 0x1b:
            return kKeyEscape;
        default:
            break;
    }
    if (c < 0x20 || c == 0x7f) return 0;  // Ctrl with a letter: taken from the key itself
    if (c <= 0x7e || (c >= 0xa0 && c <= 0xff)) return static_cast<std::uint32_t>(c);
    return 0x01000000u | static_cast<std::uint32_t>(c);
}

class Client {
public:
    Client(HINSTANCE instance, ClientState& state, Assets& assets, EventLog& log,
           std::optional<std::pair<int, int>> gamePos, std::vector<SeaMonster> monsters, int pulseMs)
        : instance_(instance),
          state_(state),
          assets_(assets),
          log_(log),
          gamePos_(gamePos),
          monsters_(std::move(monsters)),
          pulseMs_(pulseMs) {}

    bool start() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Client::Procedure;
        wc.hInstance = instance_;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = nullptr;  // every pixel is painted from the frame
        wc.lpszClassName = L"ZhengTu";
        if (!RegisterClassExW(&wc)) return false;
        if (!open()) return false;
        logScene();
        if (pulseMs_ > 0) {
            std::minstd_rand random(static_cast<unsigned>(log_.pid()));
            SetTimer(window_, kPulseTimer, static_cast<UINT>(random() % static_cast<unsigned>(pulseMs_) + 1),
                     nullptr);
        }
        return true;
    }

    int run() {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return 0;
    }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<Client*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && window == self->window_) return self->handle(message, wParam, lParam);
        return DefWindowProcW(window, message, wParam, lParam);
    }

    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_PAINT:
                paint();
                return 0;
            case WM_PRINTCLIENT:  // PrintWindow: the client area drawn into the caller's DC
                draw(reinterpret_cast<HDC>(wParam));
                return 0;
            case WM_ERASEBKGND:
                return 1;
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
                pressed(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), message == WM_LBUTTONDOWN ? 1 : 3);
                return 0;
            case WM_MOUSEWHEEL: {
                POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                ScreenToClient(window_, &p);
                pressed(p.x, p.y, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? 4 : 5);
                return 0;
            }
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN: {
                const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
                if (control && ((wParam >= 'A' && wParam <= 'Z') || (wParam >= '0' && wParam <= '9'))) {
                    const std::uint32_t ks = wParam <= '9' ? static_cast<std::uint32_t>(wParam)
                                                           : static_cast<std::uint32_t>(wParam - 'A' + 'a');
                    apply(state_.key(ks, true));
                    return 0;
                }
                if (const std::uint32_t ks = KeysymOfVirtualKey(wParam)) {
                    apply(state_.key(ks, control));
                    return 0;
                }
                break;
            }
            case WM_CHAR: {
                const auto unit = static_cast<wchar_t>(wParam);
                if (unit >= 0xD800 && unit <= 0xDBFF) {  // the first half of a pair: wait for the second
                    highSurrogate_ = unit;
                    return 0;
                }
                char32_t c = unit;
                if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    if (!highSurrogate_) return 0;
                    c = 0x10000 + ((static_cast<char32_t>(highSurrogate_) - 0xD800) << 10) + (unit - 0xDC00);
                }
                highSurrogate_ = 0;
                if (const std::uint32_t ks = KeysymOfCharacter(c)) apply(state_.key(ks, false));
                return 0;
            }
            case WM_TIMER:
                if (wParam == kPulseTimer) pulse();
                return 0;
            case WM_CLOSE:
                DestroyWindow(window_);
                return 0;
            case WM_DESTROY:
                if (!replacing_) PostQuitMessage(0);
                return 0;
            default:
                break;
        }
        return DefWindowProcW(window_, message, wParam, lParam);
    }

    void pressed(int x, int y, int button) {
        apply(state_.press(x, y, button, static_cast<std::int64_t>(GetTickCount64())));
        if (const auto closed = pulse_.pressed(state_)) log_.lines({*closed});
    }

    void pulse() {
        SetTimer(window_, kPulseTimer, static_cast<UINT>(pulseMs_), nullptr);
        if (!PulsePopup::MayOpen(state_)) return;
        apply(state_.key(kKeyF12, false));
        if (state_.popups().empty()) return;
        GdiFlush();
        log_.lines({pulse_.shown()});
    }

    void apply(const ClientState::Result& r) {
        log_.lines(ResultRecords(r));
        if (r.windowChanged) {
            HWND old = window_;
            open();
            replacing_ = true;
            DestroyWindow(old);
            replacing_ = false;
        } else if (r.changed) {
            present(false);
        }
        if (state_.scene().name != sceneLogged_) logScene();
    }

    void logScene() {
        sceneLogged_ = state_.scene().name;
        log_.lines(SceneRecords(sceneLogged_, monsters_));
    }

    // Game windows of other stand-ins that show now, counted by class and size.
    int shownGameWindows() const {
        struct Count {
            HWND own;
            int n = 0;
        } count{window_};
        EnumWindows(
            [](HWND w, LPARAM param) -> BOOL {
                auto* c = reinterpret_cast<Count*>(param);
                wchar_t cls[64] = {};
                RECT r{};
                if (w != c->own && IsWindowVisible(w) && GetClassNameW(w, cls, 64) &&
                    std::wstring_view(cls) == L"ZhengTu" && GetClientRect(w, &r) && r.right == kGameWidth &&
                    r.bottom == kGameHeight)
                    ++c->n;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&count));
        return count.n;
    }

    bool open() {
        const bool game = state_.window() == WindowKind::Game;
        const auto [gx, gy] = gamePos_ ? *gamePos_ : CascadePosition(shownGameWindows());
        const Rect g = game ? Rect{gx, gy, gx + kGameWidth - 1, gy + kGameHeight - 1} : kLauncherGeometry;
        // A captioned window as the game's; its client area is the frame's size, at the
        // position asked for.
        const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        RECT outer{g.x1, g.y1, g.x2 + 1, g.y2 + 1};
        AdjustWindowRectEx(&outer, style, FALSE, 0);
        const std::wstring title = Wide(game ? kGameTitle : kLauncherTitle);
        window_ = CreateWindowExW(0, L"ZhengTu", title.c_str(), style, outer.left, outer.top,
                                  outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                                  instance_, this);
        if (!window_) return false;
        shownValid_ = false;  // a new window: draw all of it
        present(true);
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        log_.line("window", {{"kind", game ? "game" : "launcher"},
                             {"id", std::to_string(reinterpret_cast<std::uintptr_t>(window_))}});
        return true;
    }

    // Renders the frame: the part that changed, or all of it, and has that part painted.
    void present(bool full) {
        const Frame f = state_.frame();
        Rect dirty{0, 0, f.width - 1, f.height - 1};
        if (full || !shownValid_ || image_.width != f.width || image_.height != f.height) {
            Render(f, assets_, image_);
        } else {
            dirty = ChangedArea(shownFrame_, f, assets_);
            Render(f, assets_, image_, dirty);
        }
        for (const auto& p : assets_.takeProblems())
            std::fprintf(stderr, "%s: %s\n", kProgramName, p.c_str());
        shownValid_ = true;
        shownFrame_ = f;
        // Labels are drawn over the pictures: any change repaints them where they are.
        if (dirty.x2 >= dirty.x1 && dirty.y2 >= dirty.y1) {
            RECT r{dirty.x1, dirty.y1, dirty.x2 + 1, dirty.y2 + 1};
            InvalidateRect(window_, &r, FALSE);
        }
        for (const auto& op : f.ops)
            if (op.kind == DrawOp::Kind::Label || op.kind == DrawOp::Kind::Box) {
                const Rect a = DrawnArea(op, assets_);
                RECT r{a.x1, a.y1, a.x2 + 1, a.y2 + 1};
                InvalidateRect(window_, &r, FALSE);
            }
        UpdateWindow(window_);
    }

    void paint() {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window_, &ps);
        draw(dc);
        EndPaint(window_, &ps);
    }

    // The frame and its texts into `dc`, the window's or a printer's.
    void draw(HDC dc) {
        if (!image_.empty()) {
            BITMAPINFO bi{};
            bi.bmiHeader.biSize = sizeof bi.bmiHeader;
            bi.bmiHeader.biWidth = image_.stride;
            bi.bmiHeader.biHeight = -image_.height;  // top-down rows, as the image holds them
            bi.bmiHeader.biPlanes = 1;
            bi.bmiHeader.biBitCount = 32;
            bi.bmiHeader.biCompression = BI_RGB;
            SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(image_.width), static_cast<DWORD>(image_.height),
                              0, 0, 0, static_cast<UINT>(image_.height), image_.pixels.data(), &bi,
                              DIB_RGB_COLORS);
        }
        drawText(dc);
    }

    // Labels and the boxes' texts, in the system font, with their baseline where the Xlib
    // program puts it.
    void drawText(HDC dc) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB((kLabelColour >> 16) & 0xFF, (kLabelColour >> 8) & 0xFF, kLabelColour & 0xFF));
        SetTextAlign(dc, TA_BASELINE | TA_LEFT);
        for (const FontText& t : FontTexts(shownFrame_))
            TextOutA(dc, t.x, t.y, t.ascii.data(), static_cast<int>(t.ascii.size()));
    }

    HINSTANCE instance_;
    ClientState& state_;
    Assets& assets_;
    EventLog& log_;
    std::optional<std::pair<int, int>> gamePos_;
    std::vector<SeaMonster> monsters_;
    int pulseMs_ = 0;
    HWND window_ = nullptr;
    bool replacing_ = false;  // the launcher's window goes because the game's replaced it
    wchar_t highSurrogate_ = 0;
    Image image_;
    bool shownValid_ = false;  // image_ holds the frame rendered from shownFrame_
    Frame shownFrame_;
    std::string sceneLogged_;
    PulsePopup pulse_;
};

}  // namespace

int main() {
    std::string error;
    std::optional<ProgramSetup> setup = ReadProgramSetup(Env, error);
    if (!setup) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, error.c_str());
        return 2;
    }
    const std::filesystem::path data = setup->data.empty() ? DefaultDataFolder() : HostPath(setup->data);

    std::optional<ClientState> state;
    try {
        state.emplace(setup->book, setup->options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, e.what());
        return 2;
    }

    Assets assets(data);
    EventLog log(setup->logPath);
    Client client(GetModuleHandleW(nullptr), *state, assets, log, setup->gamePos, setup->monsters,
                  setup->pulseMs);
    if (!client.start()) {
        std::fprintf(stderr, "%s: cannot open a window\n", kProgramName);
        return 1;
    }
    return client.run();
}
