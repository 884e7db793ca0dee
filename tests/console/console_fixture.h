#pragma once
// A console under test: its own start-up directory, a runtime whose pauses return at once,
// and the main window over both, its buttons bound as the program binds them (with no game
// clients). The window goes first, saving its settings, then the runtime, which stops every
// thread it started.

#include "orlo/app/command_bindings.h"
#include "orlo/console/control_options.h"
#include "orlo/console/main_window.h"
#include "orlo/core/clock.h"
#include "orlo/core/encoding.h"
#include "orlo/core/runtime.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orlo::test {

// Pauses take no real time; a stopped thread still wakes at once.
class InstantClock final : public Clock {
public:
    std::int64_t nowMs() const override { return now_.load(); }
    bool sleepFor(std::int64_t ms, const std::stop_token& stop) override {
        if (stop.stop_requested()) return false;
        now_ += ms;
        return true;
    }

private:
    std::atomic<std::int64_t> now_{0};
};

inline QByteArray Gbk(const QString& text) {
    return QByteArray::fromStdString(Utf8ToGbk(text.toStdString()).value());
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
}

inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Releases whoever waits on the FIFOs at `paths` once `limit` has passed (it opens their other
// ends, and keeps opening them), and tells so: a console that blocks on a FIFO fails its case
// instead of hanging the suite.
class FifoWatchdog {
public:
    explicit FifoWatchdog(std::vector<QString> paths, std::chrono::seconds limit = std::chrono::seconds(5))
        : paths_(std::move(paths)) {
        std::signal(SIGPIPE, SIG_IGN);  // a released writer may write after the reader went
        thread_ = std::thread([this, limit] {
            std::unique_lock lock(mutex_);
            if (done_.wait_for(lock, limit, [this] { return stop_; })) return;
            while (!stop_) {
                released_ = true;
                for (const QString& path : paths_) {
                    const QByteArray name = path.toLocal8Bit();
                    if (const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK); reader >= 0)
                        held_.push_back(reader);  // kept open: the writer's lines have somewhere to go
                    if (const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK); writer >= 0)
                        ::close(writer);  // the reader reads the end of the file
                }
                done_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_; });
            }
        });
    }
    ~FifoWatchdog() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        done_.notify_all();
        thread_.join();
        for (const int fd : held_) ::close(fd);
    }
    bool released() const {
        std::lock_guard lock(mutex_);
        return released_;
    }

private:
    std::vector<QString> paths_;
    mutable std::mutex mutex_;
    std::condition_variable done_;
    bool stop_ = false, released_ = false;
    std::vector<int> held_;
    std::thread thread_;
};

// A machine without game clients: nothing runs, nothing starts.
class NoClients final : public ClientSystem {
public:
    std::vector<std::uint32_t> FindProcessesByName(std::string_view) override { return {}; }
    std::optional<std::uint32_t> LaunchClient(const std::filesystem::path&) override { return std::nullopt; }
    WindowHandle FindWindowOfProcess(std::uint32_t) override { return 0; }
    bool SetWindowTitle(WindowHandle, std::string_view) override { return false; }
    bool KillProcess(std::uint32_t) override { return false; }
};

struct Console {
    // `prepare` runs in the start-up directory before the window is created.
    template <typename Prepare>
    explicit Console(Prepare prepare) : previousDir(QDir::currentPath()) {
        QDir::setCurrent(dir.path());
        prepare(dir.path());
        reopen();
    }
    Console() : Console([](const QString&) {}) {}
    ~Console() {
        window.reset();
        QDir::setCurrent(previousDir);
    }

    // A new window over the same runtime and start-up directory (the previous one goes first).
    void reopen() {
        window.reset();
        window = std::make_unique<MainWindow>(rt, options, logFolder());
        BindCommands(*window, rt, clients);
    }
    QString logFolder() const { return dir.filePath(QStringLiteral("logs")); }

    template <typename T = QWidget>
    T* control(const char* id) const {
        T* widget = window->control<T>(id);
        if (!widget) qFatal("no control %s", id);
        return widget;
    }

    // Writes `bytes` as the account file, names it in 编辑框1 and presses "输入账号".
    void import(const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("账号.txt"));
        WriteFile(path, bytes);
        control<QLineEdit>("编辑框1")->setText(path);
        control<QPushButton>("按钮_输入账号")->click();
    }

    QString previousDir;
    QTemporaryDir dir;
    InstantClock clock;
    NoClients clients;
    ControlOptions options;
    Runtime rt{clock, options};
    std::unique_ptr<MainWindow> window;
};

}  // namespace orlo::test
