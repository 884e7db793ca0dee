// The console against stand-in game clients on a private X server: "一键登录" from the
// window, and what the operator log then holds. Qt draws offscreen; the engine, the window
// system and the clients use the private display.

#include "orlo/app/app_services.h"
#include "orlo/app/command_bindings.h"
#include "orlo/console/journal.h"
#include "orlo/console/main_window.h"
#include "orlo/console/operator_log.h"
#include "orlo/core/clock.h"
#include "orlo/platform/process.h"
#include "console/offscreen_app.h"
#include "orlo_test/temp_dir.h"
#include "orlo_test/x_server.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

namespace orlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::OffscreenApp;
using test::SpinUntil;

class ConsoleLogin : public test::XServerTest {};

TEST_F(ConsoleLogin, LogHoldsEveryRowsStatusChangesAndNoPassword) {
    OffscreenApp();
    // The login counts only clients on its own display (this test's private X server), so
    // other stand-in clients on the machine do not matter.
    test::TempDir dir;
    const fs::path accounts = dir.path() / "accounts.txt";
    std::ofstream(accounts, std::ios::binary) << "alpha=Pw-alpha-71\r\nbravo=Pw-bravo-72\r\ncharlie=Pw-charlie-73\r\n";
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.path().string()));

    std::string problem;
    AppServices services = AppServices::Open({}, problem);
    ASSERT_TRUE(services.windows) << problem;
    SystemClock clock;
    ControlOptions options;
    Runtime rt(clock, options, services.checked);
    PrepareRuntime(rt, services);
    rt.programDirectory = ProgramDirectory();

    // Every status write, as the table saw it, to compare with the log.
    std::mutex seenMutex;
    std::map<int, std::vector<std::string>> seen;
    const int listener = rt.table.subscribe([&](const TableChange& change) {
        if (change.kind != TableChange::Kind::Cell || change.column != AccountTable::kStatusColumn) return;
        std::lock_guard lock(seenMutex);
        auto& texts = seen[change.row];
        if (texts.empty() || texts.back() != change.text) texts.push_back(change.text);
    });

    std::vector<std::uint32_t> launched;
    {
        const QString logFolder = QString::fromStdString((dir.path() / "logs").string());
        MainWindow window(rt, options, logFolder);
        BindCommands(window, rt, *services.clients);
        window.control<QLineEdit>("编辑框1")->setText(QString::fromStdString(accounts.string()));
        window.control<QLineEdit>("编辑框2")->setText(QString::fromStdString((fs::path(ProgramDirectory()) / "zhengtu.dat").string()));
        window.control<QPushButton>("一键登录")->click();

        const bool loggedIn = SpinUntil(
            [&] {
                if (rt.table.rowCount() != 3) return false;
                for (int row = 1; row <= 3; ++row)
                    if (rt.table.status(row) != "游戏已登录") return false;
                return true;
            },
            150s);
        launched = rt.gameProcessIds.snapshot();
        if (!loggedIn) {
            window.journal().log().flush();
            QStringList lines;
            for (const LogEntry& entry : window.journal().log().entries()) lines << OperatorLog::format(entry, true);
            FAIL() << "not every row logged in; the log:\n" << lines.join('\n').toStdString();
        }
        ASSERT_TRUE(SpinUntil([&] { return rt.threads().runningCount() == 0; }, 30s));
        SpinUntil([] { return false; }, 1s);  // the last notices reach the log

        OperatorLog& log = window.journal().log();
        log.flush();
        std::map<int, std::vector<std::string>> logged;
        QStringList all;
        for (const LogEntry& entry : log.entries()) {
            all << OperatorLog::format(entry, true);
            if (entry.kind == LogKind::Status) logged[entry.row].push_back(entry.text.toStdString());
        }
        {
            std::lock_guard lock(seenMutex);
            for (int row = 1; row <= 3; ++row) {
                ASSERT_FALSE(seen[row].empty()) << row;
                EXPECT_EQ(logged[row], seen[row]) << "row " << row;
                EXPECT_EQ(logged[row].back(), "游戏已登录") << row;
            }
        }
        const QString text = all.join('\n');
        EXPECT_TRUE(text.contains(QStringLiteral("命令：「一键登录」开始"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("命令：「一键登录」结束"))) << text.toStdString();
        QFile file(log.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString fileText = QString::fromUtf8(file.readAll());
        for (const QString& where : {text, fileText})
            for (const char* password : {"Pw-alpha-71", "Pw-bravo-72", "Pw-charlie-73"})
                EXPECT_FALSE(where.contains(QString::fromLatin1(password))) << password;
        EXPECT_EQ(fileText.count('\n'), all.size());
    }
    rt.table.unsubscribe(listener);
    for (std::uint32_t pid : launched) KillProcess(static_cast<ProcessId>(pid), "zhengtu.dat");  // ours only
    QDir::setCurrent(previous);
}

}  // namespace
}  // namespace orlo
