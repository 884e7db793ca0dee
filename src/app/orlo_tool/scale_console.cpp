// The console beside `orlo-tool scale` (scale_console.h). Not a sub-command of its own.

#include "scale_console.h"

#include "orlo/console/account_table_model.h"
#include "orlo/console/control_options.h"
#include "orlo/console/main_window.h"
#include "orlo/core/runtime.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace orlo::tool {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kProbeInterval{10};

double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Counts the paint events of the object it watches.
class PaintCounter final : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace

struct ScaleConsole::Parts {
    // QApplication keeps a reference to argc: both live as long as it does.
    int argc = 1;
    char name[10] = "orlo-tool";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    ControlOptions options;  // outlives the window, which writes to it
    std::unique_ptr<MainWindow> window;
    PaintCounter paintCounter;
};

ScaleConsole::ScaleConsole(Runtime& rt, const std::filesystem::path& startupDir) : parts_(std::make_unique<Parts>()) {
    // The clients' X display is the run's private Xvfb; the console draws offscreen unless
    // the caller chose a platform (which then also finds only that display in DISPLAY).
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt wants a runtime folder; without one it warns and makes one in the system's temp
    // folder, which the run would leave behind. Its own goes with the start-up folder.
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        // Made here and now, private from the start: nothing already there is used or changed.
        const auto runtimeDir = startupDir / "runtime";
        if (::mkdir(runtimeDir.c_str(), 0700) == 0) ::setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    }
    parts_->app = std::make_unique<QApplication>(parts_->argc, parts_->argv);

    // The window takes the current directory as its start-up directory when it is made, and
    // keeps it: the run's temporary folder, not the caller's.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(startupDir.string()));
    parts_->window = std::make_unique<MainWindow>(rt, parts_->options, QString());  // no log file
    QDir::setCurrent(previous);

    parts_->window->tableView().viewport()->installEventFilter(&parts_->paintCounter);
    parts_->window->show();
    QCoreApplication::processEvents();  // laid out and painted once before anything is measured
}

ScaleConsole::~ScaleConsole() {
    parts_->window.reset();
    parts_->app.reset();
}

GuiLatency ScaleConsole::runUntil(const std::function<bool()>& done) {
    GuiLatency result;
    const int refreshesBefore = parts_->window->tableModel().refreshCount();
    const int paintsBefore = parts_->paintCounter.paints;
    QEventLoop loop;
    bool measuring = true;  // what the GUI thread handles after the loop has ended is not counted

    // Another thread posts to the GUI thread every 10 ms; each post carries its time.
    QObject receiver;
    std::jthread poster([&receiver, &result, &measuring](std::stop_token stop) {
        auto next = Clock::now();
        while (!stop.stop_requested()) {
            next += kProbeInterval;
            std::this_thread::sleep_until(next);
            const auto posted = Clock::now();
            QMetaObject::invokeMethod(
                &receiver,
                [posted, &result, &measuring] {
                    if (measuring) result.postedMs.push_back(MsSince(posted));
                },
                Qt::QueuedConnection);
        }
    });

    // A precise 10 ms timer, started again as it fires, notes how late each timeout comes.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    auto due = Clock::now() + kProbeInterval;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        result.timerLateMs.push_back(std::max(0.0, MsSince(due)));
        due = Clock::now() + kProbeInterval;
        timer.start(kProbeInterval);
    });
    timer.start(kProbeInterval);

    QTimer ending;
    QObject::connect(&ending, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    ending.start(50);

    loop.exec();
    measuring = false;
    timer.stop();
    ending.stop();
    poster.request_stop();
    poster.join();
    // Posts still queued are handled (and not counted) before the receiver goes.
    QCoreApplication::sendPostedEvents(&receiver);

    result.tableRefreshes = parts_->window->tableModel().refreshCount() - refreshesBefore;
    result.tablePaints = parts_->paintCounter.paints - paintsBefore;
    return result;
}

}  // namespace orlo::tool
