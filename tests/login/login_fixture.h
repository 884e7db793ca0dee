#pragma once
// Login tests: the task fixture plus a fake process and window system, a scripted desktop for
// the launch stage, and row instances that record what the binding stage asks of them.

#include "orlo/core/account_import.h"
#include "orlo/login/client_system.h"
#include "orlo/login/login.h"
#include "orlo_test/task_fixture.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace orlo::test {

// Running processes by id; each may show one window. Launching adds a client with the next
// id, and its window at once.
class FakeClientSystem final : public ClientSystem {
public:
    std::function<void(std::uint32_t pid)> onLaunch;  // e.g. the launcher shows on the desktop
    // Whether a launched client is ready for input; unset: as soon as it has a window.
    std::function<bool(std::uint32_t pid)> ready;
    bool launchFails = false;
    std::atomic<bool> displayAvailable{true};

    std::uint32_t addProcess(std::string image, WindowHandle window) {
        std::lock_guard lock(mutex_);
        const std::uint32_t pid = nextPid_++;
        processes_[pid] = {std::move(image), window};
        return pid;
    }
    std::uint32_t addClient(WindowHandle window) { return addProcess("zhengtu.dat", window); }
    // A client that shows only its launcher window: it has no window of its own yet.
    std::uint32_t addClientAtLauncher(WindowHandle launcher) {
        const std::uint32_t pid = addClient(launcher);
        std::lock_guard lock(mutex_);
        atLauncher_.insert(pid);
        return pid;
    }

    std::vector<std::filesystem::path> launches() const {
        std::lock_guard lock(mutex_);
        return launches_;
    }
    std::vector<std::uint32_t> launchedPids() const {
        std::lock_guard lock(mutex_);
        return launchedPids_;
    }
    std::vector<std::uint32_t> killed() const {
        std::lock_guard lock(mutex_);
        return killed_;
    }
    std::map<WindowHandle, std::string> titles() const {
        std::lock_guard lock(mutex_);
        return titles_;
    }
    WindowHandle windowOf(std::uint32_t pid) const {
        std::lock_guard lock(mutex_);
        auto it = processes_.find(pid);
        return it == processes_.end() ? 0 : it->second.window;
    }

    std::vector<std::uint32_t> FindProcessesByName(std::string_view imageName) override {
        std::lock_guard lock(mutex_);
        std::vector<std::uint32_t> ids;
        for (const auto& [pid, process] : processes_)
            if (SameIgnoringCase(process.image, imageName)) ids.push_back(pid);
        return ids;
    }
    std::optional<std::uint32_t> LaunchClient(const std::filesystem::path& path) override {
        std::uint32_t pid = 0;
        {
            std::lock_guard lock(mutex_);
            launches_.push_back(path);
            if (launchFails) return std::nullopt;
            pid = nextPid_++;
            processes_[pid] = {"zhengtu.dat", static_cast<WindowHandle>(5000 + pid)};
            launchedPids_.push_back(pid);
        }
        if (onLaunch) onLaunch(pid);
        return pid;
    }
    WindowHandle FindWindowOfProcess(std::uint32_t pid) override {
        {
            std::lock_guard lock(mutex_);
            if (atLauncher_.count(pid)) return 0;
        }
        return windowOf(pid);
    }
    bool ClientRunning(std::uint32_t pid) override {
        std::lock_guard lock(mutex_);
        return processes_.count(pid) != 0;
    }
    bool AtLauncher(std::uint32_t pid) override {
        std::lock_guard lock(mutex_);
        return atLauncher_.count(pid) && processes_.count(pid);
    }
    bool ClientReady(std::uint32_t pid) override { return ready ? ready(pid) : windowOf(pid) != 0; }
    bool SetWindowTitle(WindowHandle window, std::string_view title) override {
        std::lock_guard lock(mutex_);
        titles_[window] = std::string(title);
        return true;
    }
    bool KillProcess(std::uint32_t pid) override {
        std::lock_guard lock(mutex_);
        killed_.push_back(pid);
        return processes_.erase(pid) == 1;
    }
    bool DisplayAvailable() override { return displayAvailable; }

private:
    struct Process {
        std::string image;
        WindowHandle window;
    };
    static bool SameIgnoringCase(std::string_view a, std::string_view b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
        });
    }

    mutable std::mutex mutex_;
    std::map<std::uint32_t, Process> processes_;
    std::set<std::uint32_t> atLauncher_;
    std::vector<std::filesystem::path> launches_;
    std::vector<std::uint32_t> launchedPids_;
    std::vector<std::uint32_t> killed_;
    std::map<WindowHandle, std::string> titles_;
    std::uint32_t nextPid_ = 100;
};

// A row instance: a scripted screen that also records the set-up and binding calls and
// answers BindWindowEx with a chosen result.
class RecordingScreen final : public AutomationObject {
public:
    RecordingScreen(std::unique_ptr<ScriptedScreen> screen) : screen_(std::move(screen)) {}
    ScriptedScreen& screen() { return *screen_; }

    void setBindResult(int result) { bindResult_ = result; }
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    std::string Ver() override { return screen_->Ver(); }
    int SetPath(std::string_view folder) override {
        record("SetPath " + std::string(folder));
        return 1;
    }
    int SetDict(int index, std::string_view file) override {
        record("SetDict " + std::to_string(index) + "," + std::string(file));
        return 1;
    }
    int BindWindowEx(WindowHandle hwnd, std::string_view display, std::string_view mouse,
                     std::string_view keypad, std::string_view publicMode, int mode) override {
        record("BindWindowEx " + std::to_string(hwnd) + " " + std::string(display) + " " +
               std::string(mouse) + " " + std::string(keypad) + " " + std::string(publicMode) + " " +
               std::to_string(mode));
        return bindResult_;
    }
    WindowHandle FindWindow(std::string_view c, std::string_view t) override {
        return screen_->FindWindow(c, t);
    }
    int BindWindow(WindowHandle h, std::string_view d, std::string_view m, std::string_view k,
                   int mode) override {
        return screen_->BindWindow(h, d, m, k, mode);
    }
    std::string FindPicE(int x1, int y1, int x2, int y2, std::string_view list, std::string_view delta,
                         double sim, int dir) override {
        return screen_->FindPicE(x1, y1, x2, y2, list, delta, sim, dir);
    }
    std::string FindStrE(int x1, int y1, int x2, int y2, std::string_view text, std::string_view colours,
                         double sim) override {
        return screen_->FindStrE(x1, y1, x2, y2, text, colours, sim);
    }
    int MoveTo(int x, int y) override { return screen_->MoveTo(x, y); }
    int LeftClick() override { return screen_->LeftClick(); }
    int RightClick() override { return screen_->RightClick(); }
    int LeftDoubleClick() override { return screen_->LeftDoubleClick(); }
    int WheelDown() override { return screen_->WheelDown(); }
    int KeyPress(int vk) override { return screen_->KeyPress(vk); }
    int KeyDown(int vk) override { return screen_->KeyDown(vk); }
    int KeyUp(int vk) override { return screen_->KeyUp(vk); }
    int SendString(WindowHandle hwnd, std::string_view text) override {
        return screen_->SendString(hwnd, text);
    }
    int LoadAi(std::string_view f) override { return screen_->LoadAi(f); }
    int AiYoloSetVersion(std::string_view v) override { return screen_->AiYoloSetVersion(v); }
    int AiYoloSetModel(int i, std::string_view f, std::string_view p) override {
        return screen_->AiYoloSetModel(i, f, p);
    }
    int AiYoloUseModel(int i) override { return screen_->AiYoloUseModel(i); }
    std::string AiYoloDetectObjects(int x1, int y1, int x2, int y2, double c, double o) override {
        return screen_->AiYoloDetectObjects(x1, y1, x2, y2, c, o);
    }

private:
    void record(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    std::unique_ptr<ScriptedScreen> screen_;
    std::atomic<int> bindResult_{1};
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

class LoginTest : public TaskTest {
protected:
    static constexpr int kDesktop = 900;  // the desktop's events carry this row number
    static constexpr int kRecordedRows = 6;

    LoginTest() {
        freshScreens();
        rt->programDirectory = "/opt/orlo";
        options.setText(kGamePathBox, "/games/zt/zhengtu.dat");
        services.clients = &clients;
        services.tell = [this](std::string_view text) {
            std::lock_guard lock(toldMutex_);
            told_.emplace_back(text);
        };
        rt->setMessageSink(services.tell);  // refused starts are told through the runtime
    }

    // The command and workers use the fake and the services: end them before those go.
    ~LoginTest() override {
        rt->threads().stopAll();
        finishAll();
    }

    // A new, empty desktop and row screens (without the reactions of earlier cases).
    void freshScreens() {
        auto desktop = std::make_unique<ScriptedScreen>(kDesktop, log, clock);
        desktop_ = desktop.get();
        rt->pool.desktop().replace(std::move(desktop));
        for (int r = 1; r <= kRecordedRows; ++r) {
            auto recording =
                std::make_unique<RecordingScreen>(std::make_unique<ScriptedScreen>(r, log, clock));
            recorded_[r] = recording.get();
            screens[static_cast<std::size_t>(r - 1)] = &recording->screen();
            rt->pool.forRow(r).replace(std::move(recording));
        }
        log.clear();
    }

    ScriptedScreen& desktop() { return *desktop_; }
    RecordingScreen& recorded(int r) { return *recorded_.at(r); }

    // The account file the command imports: these lines, unmasked.
    void accounts(std::vector<std::string> lines) {
        std::string file;
        for (const auto& line : lines) file += line + "\r\n";
        services.importAccounts = [file](Runtime& r) {
            return ApplyAccountImport(r, ParseAccountFile(file, false));
        };
    }

    // A launcher that goes through both of its screens: "陆.bmp" until its start button is
    // clicked, then "密码陆.bmp" until the account/password entry is clicked.
    void launcherShowsBothScreens() {
        clients.onLaunch = [this](std::uint32_t) {
            desktop().show("陆.bmp", 1300, 700);
            desktop().show("启动按钮", 1470, 700, 30, 30);
        };
        desktop().onClick("启动按钮", [](ScriptedScreen& s) {
            s.hide("陆.bmp");
            s.hide("启动按钮");
            s.show("密码陆.bmp", 1130, 435);
            s.show("账密入口", 1340, 100, 40, 40);
        });
        desktop().onClick("账密入口", [](ScriptedScreen& s) {
            s.hide("密码陆.bmp");
            s.hide("账密入口");
        });
    }

    // Every row's client already shows the game.
    void everyRowInGame(int rows) {
        for (int r = 1; r <= rows; ++r) screen(r).show("包裹栏.bmp", 500, 740);
    }

    // A login client on row r's screen. The account box lies at (861,278), the password box
    // at (882,304); the soft keyboard shows while the password box has the focus. Enter after
    // both were typed shows the login confirmation; confirming shows the character list with
    // "进入游戏.bmp" and the title "角色选择"; a double click on the first character enters
    // the game ("包裹栏.bmp"), where a confirm button waits and the list's title stays for a
    // number of Esc presses.
    struct ClientScript {
        bool startInPasswordBox = false;
        int accountClicksNeeded = 1;  // clicks on the account box before it takes the focus
        int passwordClicksNeeded = 1;
        int confirmClicksNeeded = 1;
        int escsToLeaveList = 8;
    };
    struct ClientState {
        int accountClicks = 0, passwordClicks = 0, confirmClicks = 0, escs = 0;
        std::string focus;
        bool accountTyped = false, passwordTyped = false;
    };
    std::shared_ptr<ClientState> scriptLoginClient(int r, ClientScript script) {
        auto state = std::make_shared<ClientState>();
        ScriptedScreen& s = screen(r);
        s.show("账号输入框", 800, 270, 120, 16);
        s.show("密码输入框", 800, 296, 120, 16);
        if (script.startInPasswordBox) {
            state->focus = "password";
            s.show("小键盘回车.bmp", 400, 500);
        }
        s.onClick("账号输入框", [state, script](ScriptedScreen& screen) {
            if (++state->accountClicks < script.accountClicksNeeded) return;
            state->focus = "account";
            screen.hide("小键盘回车.bmp");
        });
        s.onClick("密码输入框", [state, script](ScriptedScreen& screen) {
            if (++state->passwordClicks < script.passwordClicksNeeded) return;
            state->focus = "password";
            screen.hide("小键盘回车.bmp");
            screen.show("小键盘回车.bmp", 400, 500);
        });
        s.onSendString([state](ScriptedScreen&) {
            if (state->focus == "account") state->accountTyped = true;
            if (state->focus == "password") state->passwordTyped = true;
        });
        s.onKey(13, [state](ScriptedScreen& screen) {
            if (state->accountTyped && state->passwordTyped) screen.show("登录确定.bmp", 480, 380, 70, 40);
        });
        s.onClick("登录确定.bmp", [state, script](ScriptedScreen& screen) {
            if (++state->confirmClicks < script.confirmClicksNeeded) return;
            for (const char* name : {"登录确定.bmp", "账号输入框", "密码输入框", "小键盘回车.bmp"})
                screen.hide(name);
            screen.show("进入游戏.bmp", 500, 720);
            screen.show("角色选择", 600, 300);
            screen.show("第一个角色", 200, 340, 120, 50);
        });
        s.onClick("第一个角色", [](ScriptedScreen& screen) {
            screen.hide("进入游戏.bmp");
            screen.hide("第一个角色");
            screen.show("包裹栏.bmp", 500, 740);
            screen.show("确定.bmp", 600, 400);
        });
        s.onClick("确定.bmp", [](ScriptedScreen& screen) { screen.hide("确定.bmp"); });
        s.onKey(27, [state, script](ScriptedScreen& screen) {
            if (screen.visible("包裹栏.bmp") && ++state->escs >= script.escsToLeaveList)
                screen.hide("角色选择");
        });
        return state;
    }

    WorkerRef login() { return StartLoginCommand(*rt, services); }

    std::vector<std::string> statusColumn() {
        std::vector<std::string> out;
        for (int r = 1; r <= rt->table.rowCount(); ++r) out.push_back(rt->table.status(r));
        return out;
    }
    std::vector<std::string> told() {
        std::lock_guard lock(toldMutex_);
        return told_;
    }
    std::vector<int> workerRows() {
        std::vector<int> rows;
        for (const auto& w : rt->stoppableThreads.snapshot()) rows.push_back(w->row());
        return rows;
    }

    FakeClientSystem clients;
    LoginServices services;

private:
    ScriptedScreen* desktop_ = nullptr;
    std::map<int, RecordingScreen*> recorded_;
    std::mutex toldMutex_;
    std::vector<std::string> told_;
};

}  // namespace orlo::test
