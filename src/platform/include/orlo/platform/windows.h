#pragma once
// Window services on X11: enumeration in stacking order, the owning process, the root owner,
// titles and lookup by class and title. Every function takes the connection's lock itself.
//
// "Top-level windows" are the clients' own windows: under a reparenting window manager the
// frame around a client is looked through (the client window carries WM_STATE), without one
// they are the children of the root window.

#include "orlo/automation/automation_object.h"
#include "orlo/platform/process.h"
#include "orlo/platform/x11_connection.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orlo {

// Top-level windows, topmost first (mapped or not).
std::vector<WindowHandle> ListTopLevelWindows(X11Connection& x);

// The process that created the window, from _NET_WM_PID; 0 when the window does not say.
ProcessId WindowPid(X11Connection& x, WindowHandle window);

// The process ids that the display's top-level windows carry in _NET_WM_PID, ascending,
// each once.
std::vector<ProcessId> WindowPids(X11Connection& x);

// Follows WM_TRANSIENT_FOR to the window that owns `window` and is owned by none; the window
// itself when it has no owner; 0 when it does not exist.
WindowHandle RootOwner(X11Connection& x, WindowHandle window);

// The root owner of the first shown (viewable or minimised) top-level window of the process
// in stacking order, topmost first; 0 when the process shows none. Hidden helper windows
// that toolkits create are not counted, nor windows titled `passOverTitle` when it is given
// (a client's launcher, which is no window of its own to bind).
WindowHandle FindWindowOfProcess(X11Connection& x, ProcessId pid, std::string_view passOverTitle = {});

// FindWindowOfProcess for each of `pids`, in that order, from one walk over the windows: the
// cost of one look, not of one per process.
std::vector<WindowHandle> FindWindowsOfProcesses(X11Connection& x, const std::vector<ProcessId>& pids,
                                                 std::string_view passOverTitle = {});

// Polls FindWindowOfProcess until it finds a window, the process ends, or `timeout` passes.
WindowHandle WaitForWindowOfProcess(X11Connection& x, ProcessId pid, std::chrono::milliseconds timeout);

// The title in UTF-8: _NET_WM_NAME, else WM_NAME converted from its encoding; "" when none.
std::string WindowTitle(X11Connection& x, WindowHandle window);

// Sets _NET_WM_NAME and WM_NAME. False when the window does not exist.
bool SetWindowTitle(X11Connection& x, WindowHandle window, std::string_view utf8);

// Maps `window` and puts it above its siblings, and asks a window manager, if one runs, to
// make it the active window. False when the window does not exist.
bool RaiseWindow(X11Connection& x, WindowHandle window);

// WM_CLASS class part (e.g. "XTerm"); "" when none.
std::string WindowClass(X11Connection& x, WindowHandle window);

// First top-level window, topmost first, whose WM_CLASS (class or instance part) equals
// `className` and whose title equals `title`; an empty argument matches any. 0 when none.
WindowHandle FindWindow(X11Connection& x, std::string_view className, std::string_view title);

bool WindowExists(X11Connection& x, WindowHandle window);

// The windows that appear on a display after a point in time, so that the window of a process
// started after that point is found among them alone: the windows of clients started earlier
// are never looked at again, and finding a new client's window costs the same with 200
// clients running as with none. It reads the root window's structure events on a connection
// of its own.
class NewWindowWatch {
public:
    // Connects to `display`; null when no server answers.
    static std::unique_ptr<NewWindowWatch> Open(const std::string& display);
    ~NewWindowWatch();
    NewWindowWatch(const NewWindowWatch&) = delete;
    NewWindowWatch& operator=(const NewWindowWatch&) = delete;

    // Forgets the windows seen so far: from now on only windows created after this call count.
    void restart();

    // The root owner of the first shown (viewable or minimised) window, in creation order,
    // that the process created since restart(); 0 when it shows none yet. Each new window's
    // process is read once (again only while the window does not name one).
    WindowHandle findWindowOf(ProcessId pid);

    // How many times a window's process was read since Open: the cost of the look-ups.
    std::size_t windowsRead() const;

private:
    explicit NewWindowWatch(std::shared_ptr<X11Connection> x);
    void readEvents();  // the connection's lock held

    struct Created {
        unsigned long window = 0;
        ProcessId pid = 0;  // 0: not read yet, or the window names none
    };
    std::shared_ptr<X11Connection> x_;
    std::vector<Created> created_;
    std::size_t windowsRead_ = 0;
};

}  // namespace orlo
