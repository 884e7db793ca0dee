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

#include <atomic>
#include <memory>
#include <string>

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
