#pragma once
// For GoogleTest programs that drive the console against real stand-in clients: one Qt
// application on the offscreen platform, and a wait that keeps the GUI thread's events going.

#include <QApplication>
#include <QCoreApplication>
#include <QThread>

#include <chrono>

namespace orlo::test {

// The program's one QApplication, made on first use (Qt draws offscreen; the engine and the
// clients use the test's private X server).
inline QApplication& OffscreenApp() {
    static int argc = 1;
    static char name[] = "orlo_console_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Runs the GUI thread's events until `done` or the time is up; false when it is up.
template <typename Done>
bool SpinUntil(Done done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);  // waiting for other processes (the clients), not for a task's pause
    }
    QCoreApplication::processEvents();
    return true;
}

}  // namespace orlo::test
