// Writes operator log lines into the folder given: one while the program runs, and one from a
// function the C library calls at exit, after Qt's global objects have gone, as a worker's
// line comes when a lost display ends the console from inside its event loop.

#include "orlo/console/operator_log.h"

#include <QCoreApplication>
#include <QString>

#include <cstdlib>

namespace {

orlo::OperatorLog* gLog = nullptr;

void LineAtExit() {
    if (gLog) gLog->append(3, orlo::LogKind::Status, QStringLiteral("退出时的一行"));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    // Registered before anything of Qt exists, so it runs after Qt's objects are destroyed.
    std::atexit(LineAtExit);
    QCoreApplication app(argc, argv);
    gLog = new orlo::OperatorLog(QString::fromLocal8Bit(argv[1]));  // left alive, as at such an exit
    gLog->append(0, orlo::LogKind::Note, QStringLiteral("运行中的一行"));
    std::exit(0);
}
