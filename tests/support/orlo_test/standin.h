#pragma once
// For the tests that drive stand-in clients with the real engine and window layer: a runtime
// over the programs' services, the stand-in's log in a folder of the test's own, the statuses
// the rows write, and a client's window bound to a checked row.
//
// Header-only: the test program links orlo_app_services (and through it the login, the
// platform and the engine) and carries the x11 label (orlo_test/x_server.h).

#include "orlo/app/app_services.h"
#include "orlo/automation/automation_object.h"
#include "orlo/core/clock.h"
#include "orlo/core/options.h"
#include "orlo/core/runtime.h"
#include "orlo/login/client_system.h"
#include "orlo/platform/x11_window_system.h"
#include "orlo/vision/image_codec.h"
#include "orlo_test/eventually.h"
#include "orlo_test/temp_dir.h"
#include "orlo_test/x_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace orlo::test {

// Wall-clock time that runs `factor` times faster for the tasks' pauses: a pause of `ms` sleeps
// ms / factor, but never less than min(ms, floorMs), so that a client in another process has
// the time to draw what the input before the pause changed. Waits wake at once on a stop
// request. For end-to-end runs whose flows pause for minutes.
class QuickClock final : public Clock {
public:
    QuickClock(int factor, int floorMs) : factor_(factor), floorMs_(floorMs) {}

    std::int64_t nowMs() const override { return base_.nowMs() * factor_; }
    bool sleepFor(std::int64_t ms, const std::stop_token& stop) override {
        const std::int64_t real = std::max(ms / factor_, std::min<std::int64_t>(ms, floorMs_));
        pauses_ += 1;
        pausedMs_ += ms;
        sleptMs_ += real;
        return base_.sleepFor(real, stop);
    }

    // How many pauses the tasks asked for, how long they asked for in all and how long they slept.
    std::int64_t pauses() const { return pauses_; }
    std::int64_t pausedMs() const { return pausedMs_; }
    std::int64_t sleptMs() const { return sleptMs_; }

private:
    SystemClock base_;
    int factor_, floorMs_;
    std::atomic<std::int64_t> pauses_ = 0, pausedMs_ = 0, sleptMs_ = 0;
};

// The programs' services on this process's DISPLAY and a runtime over them, prepared as the
// console prepares its own, on the system clock (or on `clock`, which must outlive it) with
// options the test sets. Without a display `services.windows` is null and `problem` says why.
struct RealRuntime {
    std::string problem;
    AppServices services = AppServices::Open({}, problem);
    SystemClock systemClock;
    Clock& clock;
    MapOptions options;
    std::unique_ptr<Runtime> rt;

    explicit RealRuntime(Clock* own = nullptr) : clock(own ? *own : systemClock) {
        rt = std::make_unique<Runtime>(clock, options, services.checked);
        PrepareRuntime(*rt, services);
    }
};

// A folder of the test's own, removed with it, and the stand-in's log in it: the stand-ins
// this process starts meanwhile write their log there (ORLO_STANDIN_LOG).
class StandinLogFolder {
public:
    StandinLogFolder() : log_(dir_ / "standin.log") { ::setenv("ORLO_STANDIN_LOG", log_.c_str(), 1); }
    ~StandinLogFolder() { ::unsetenv("ORLO_STANDIN_LOG"); }
    StandinLogFolder(const StandinLogFolder&) = delete;
    StandinLogFolder& operator=(const StandinLogFolder&) = delete;

    const std::filesystem::path& dir() const { return dir_.path(); }
    const std::filesystem::path& log() const { return log_; }

private:
    TempDir dir_;
    std::filesystem::path log_;
};

// Every status text each row of a table writes, in order, from the moment it is made until
// it goes (it must go before the table).
class StatusRecorder {
public:
    explicit StatusRecorder(AccountTable& table) : table_(table) {
        listener_ = table_.subscribe([this](const TableChange& change) {
            if (change.kind != TableChange::Kind::Cell || change.column != AccountTable::kStatusColumn) return;
            std::lock_guard lock(mutex_);
            byRow_[change.row].push_back(change.text);
            all_.push_back(change.text);
        });
    }
    ~StatusRecorder() { table_.unsubscribe(listener_); }
    StatusRecorder(const StatusRecorder&) = delete;
    StatusRecorder& operator=(const StatusRecorder&) = delete;

    std::vector<std::string> ofRow(int row) const {
        std::lock_guard lock(mutex_);
        const auto it = byRow_.find(row);
        return it == byRow_.end() ? std::vector<std::string>{} : it->second;
    }
    // Every row's statuses, in the order they were written.
    std::vector<std::string> all() const {
        std::lock_guard lock(mutex_);
        return all_;
    }
    bool written(const std::string& text) const {
        const auto texts = all();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

private:
    AccountTable& table_;
    int listener_ = 0;
    mutable std::mutex mutex_;
    std::map<int, std::vector<std::string>> byRow_;
    std::vector<std::string> all_;
};

// The platform's client services, narrowed to the clients this test launched: other stand-ins
// on the machine (other tests, other displays) are neither counted nor ended.
class OwnClients final : public ClientSystem {
public:
    explicit OwnClients(ClientSystem& inner) : inner_(inner) {}
    ~OwnClients() override {
        for (std::uint32_t pid : owned()) inner_.KillProcess(pid);
    }

    std::vector<std::uint32_t> FindProcessesByName(std::string_view imageName) override {
        const std::set<std::uint32_t> mine = ownedSet();
        std::vector<std::uint32_t> out;
        for (std::uint32_t pid : inner_.FindProcessesByName(imageName))
            if (mine.count(pid)) out.push_back(pid);
        return out;
    }
    std::optional<std::uint32_t> LaunchClient(const std::filesystem::path& path) override {
        auto pid = inner_.LaunchClient(path);
        if (pid) {
            std::lock_guard lock(mutex_);
            owned_.insert(*pid);
        }
        return pid;
    }
    bool ClientReady(std::uint32_t pid) override { return inner_.ClientReady(pid); }
    WindowHandle FindWindowOfProcess(std::uint32_t pid) override { return inner_.FindWindowOfProcess(pid); }
    bool AtLauncher(std::uint32_t pid) override { return inner_.AtLauncher(pid); }
    bool ClientRunning(std::uint32_t pid) override { return inner_.ClientRunning(pid); }
    std::vector<WindowHandle> FindWindowsOfProcesses(const std::vector<std::uint32_t>& pids) override {
        return inner_.FindWindowsOfProcesses(pids);
    }
    bool SetWindowTitle(WindowHandle window, std::string_view title) override {
        return inner_.SetWindowTitle(window, title);
    }
    bool KillProcess(std::uint32_t pid) override { return ownedSet().count(pid) && inner_.KillProcess(pid); }

    std::vector<std::uint32_t> owned() const {
        const auto s = ownedSet();
        return {s.begin(), s.end()};
    }

private:
    std::set<std::uint32_t> ownedSet() const {
        std::lock_guard lock(mutex_);
        return owned_;
    }
    ClientSystem& inner_;
    mutable std::mutex mutex_;
    std::set<std::uint32_t> owned_;
};

// One line of the stand-in's log: its kind and fields.
struct StandinLogLine {
    std::string kind;
    std::map<std::string, std::string> fields;
};

inline std::vector<StandinLogLine> ReadStandinLog(const std::filesystem::path& file) {
    std::vector<StandinLogLine> lines;
    std::ifstream in(file);
    std::string text;
    while (std::getline(in, text)) {
        StandinLogLine line;
        std::stringstream parts(text);
        std::string part;
        std::getline(parts, line.kind, '\t');
        while (std::getline(parts, part, '\t')) {
            const auto eq = part.find('=');
            if (eq != std::string::npos) line.fields[part.substr(0, eq)] = part.substr(eq + 1);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The window of client `pid` once it shows; 0 when none showed within `timeout`.
inline WindowHandle WaitForClientWindow(ClientSystem& clients, std::uint32_t pid,
                                        std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    WindowHandle window = 0;
    Eventually([&] { return (window = clients.FindWindowOfProcess(pid)) != 0; }, timeout);
    return window;
}

// Appends a checked row for `window` and binds the row's engine instance to it as the login
// does (pictures from the program's folder, the text dictionary loaded): the instance, or
// null when the binding failed.
inline AutomationObject* AddBoundRow(Runtime& rt, WindowHandle window) {
    const int row = rt.table.appendRow() + 1;
    rt.table.setChecked(row, 1);
    rt.gameWindows.push_back(window);
    AutomationObject& dm = rt.pool.forRow(row);
    dm.SetPath(rt.programDirectory);
    dm.SetDict(0, "zk.txt");
    if (dm.BindWindowEx(window, bind_modes::kDisplay, bind_modes::kMouse, bind_modes::kKeypad, bind_modes::kPublic,
                        0) != 1)
        return nullptr;
    return &dm;
}

// A test against stand-in clients on the program's private Xvfb: each test has its folder
// with the stand-in's log, a runtime over the programs' services and the statuses its rows
// write.
class StandinTest : public XServerTest {
protected:
    void SetUp() override {
        XServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        real_ = std::make_unique<RealRuntime>(clock_.get());
        ASSERT_TRUE(real_->services.windows) << real_->problem;
        statuses_ = std::make_unique<StatusRecorder>(real_->rt->table);
    }

    // Stops and joins every worker; the services stay until the fixture goes, so a derived
    // TearDown can still end its clients through them.
    void TearDown() override {
        statuses_.reset();
        if (real_) real_->rt.reset();
        ::unsetenv("ORLO_STANDIN_START");
    }

    Runtime& rt() { return *real_->rt; }
    MapOptions& options() { return real_->options; }

    // Waits until `state` holds, at most `timeout` (keep it under the suite's per-test limit,
    // so the test fails with this report instead of being killed). On failure the report
    // says what was awaited, every row's statuses and the stand-in's last log lines, and the
    // desktop's last frame is saved as a PNG beside the test's log (the working directory, or
    // $ORLO_TEST_ARTIFACTS).
    ::testing::AssertionResult awaitState(const std::string& what, const std::function<bool()>& state,
                                          std::chrono::milliseconds timeout) {
        if (Eventually(state, timeout)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "waited " << timeout.count() / 1000 << " s for " << what << "\n"
               << stateReport();
    }

    // The rows' statuses, the stand-in's log tail and where the last frame went.
    std::string stateReport(std::size_t logLines = 25) {
        std::ostringstream out;
        const int rows = real_ && real_->rt ? real_->rt->table.rowCount() : 0;
        for (int row = 1; row <= rows; ++row) {
            out << "row " << row << ":";
            for (const auto& text : statuses_->ofRow(row)) out << " [" << text << "]";
            out << "\n";
        }
        const auto lines = ReadLines(standin_.log());
        out << "stand-in log, last " << std::min(logLines, lines.size()) << " of " << lines.size()
            << " lines:\n";
        for (std::size_t i = lines.size() > logLines ? lines.size() - logLines : 0; i < lines.size(); ++i)
            out << "  " << lines[i] << "\n";
        out << saveLastFrame();
        return out.str();
    }

    std::string saveLastFrame() {
        if (!real_ || !real_->services.windows) return "no display to save a frame of\n";
        auto desktop = real_->services.windows->openDesktop();
        Image frame;
        if (!desktop || !desktop->capture(frame)) return "the desktop could not be captured\n";
        const char* folder = std::getenv("ORLO_TEST_ARTIFACTS");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::filesystem::path file =
            std::filesystem::absolute(folder && *folder ? folder : ".") /
            (std::string(info->test_suite_name()) + "." + info->name() + ".png");
        std::string error;
        if (!SavePng(file.string(), frame, error)) return "the last frame was not saved: " + error + "\n";
        return "last frame: " + file.string() + "\n";
    }

    StandinLogFolder standin_;
    std::unique_ptr<Clock> clock_;  // set before SetUp for a runtime that is not on the system clock
    std::unique_ptr<RealRuntime> real_;
    std::unique_ptr<StatusRecorder> statuses_;
};

}  // namespace orlo::test
