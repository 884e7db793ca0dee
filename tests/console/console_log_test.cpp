// The operator log, the status bar's counts and the row menu: what gets a line, what never
// does (passwords), the filter and saving, the rotating file, and stopping one row.

#include "console/console_fixture.h"
#include "orlo/base/log.h"
#include "orlo/console/journal.h"
#include "orlo/console/log_dock.h"
#include "orlo/console/operator_log.h"
#include "orlo/core/commands.h"
#include "orlo/core/row.h"
#include "orlo/core/thread_context.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStatusBar>
#include <QtTest>

#include <latch>

#include <sys/stat.h>

#include <atomic>
#include <thread>

namespace orlo::test {
namespace {

using namespace std::chrono_literals;

QString U(const char* text) { return QString::fromUtf8(text); }

QStringList LogLines(Console& c) {
    c.window->journal().log().flush();
    QStringList lines;
    for (const LogEntry& entry : c.window->journal().log().entries()) lines << OperatorLog::format(entry, true);
    return lines;
}

QStringList LinesOfRow(Console& c, int row) {
    QStringList lines;
    c.window->journal().log().flush();
    for (const LogEntry& entry : c.window->journal().log().entries())
        if (entry.row == row) lines << entry.text;
    return lines;
}

QString FileText(const QString& path) { return QString::fromUtf8(ReadFile(path)); }

class ConsoleLogTest : public QObject {
    Q_OBJECT

private slots:
    // Each row's status changes, from worker threads, one line each; a repeated write of the
    // same text is no change. No password reaches the dock or the file.
    void statusChangesAndNoPassword() {
        Console c;
        c.import("alpha=Pa55-alpha\r\nbeta=Pa55-beta=x\r\ngamma=Pa55-gamma\r\n");
        std::thread worker([&] {
            for (const char* status : {"账号登录中", "账号框", "账号框", "密码框", "游戏已登录"})
                c.rt.table.setStatus(2, status);
            c.rt.table.setStatus(3, "失败");
            // A careless writer cannot leak a password either.
            c.rt.table.setStatus(1, "密码是Pa55-alpha");
        });
        worker.join();
        QTRY_COMPARE(LinesOfRow(c, 2), QStringList({U("未绑定"), U("账号登录中"), U("账号框"), U("密码框"), U("游戏已登录")}));
        QCOMPARE(LinesOfRow(c, 3), QStringList({U("未绑定"), U("失败")}));
        QCOMPARE(LinesOfRow(c, 1), QStringList({U("未绑定"), U("密码是******")}));

        const QString file = FileText(c.window->journal().log().filePath());
        const QString all = LogLines(c).join(QLatin1Char('\n'));
        for (const QString& text : {all, file}) {
            for (const char* password : {"Pa55-alpha", "Pa55-beta", "Pa55-gamma"})
                QVERIFY2(!text.contains(U(password)), qPrintable(text));
            QVERIFY(text.contains(U("第2行 状态：游戏已登录")));
        }
        QCOMPARE(file.count(QLatin1Char('\n')), LogLines(c).size());
    }

    // Warnings and errors of every layer, and the console's own messages, with their reasons.
    void errorsAndMessages() {
        Console c;
        Log(LogLevel::Warning, "picture 蜻蜓.bmp is missing");
        Log(LogLevel::Info, "an ordinary note");
        c.import("abc\r\n");  // a line without "="
        QMessageBox* box = c.window->findChild<QMessageBox*>();
        QVERIFY(box);
        box->accept();
        const QStringList lines = LogLines(c);
        QVERIFY(lines.filter(U("错误：picture 蜻蜓.bmp is missing")).size() == 1);
        QVERIFY(lines.filter(U("an ordinary note")).isEmpty());
        QVERIFY2(lines.filter(U("提示：请输入正确的账号密码路径和格式！！（第1行）")).size() == 1,
                 qPrintable(lines.join('\n')));
    }

    void filterByRowAndSave() {
        Console c;
        c.import("a=secret-a\r\nb=secret-b\r\n");
        c.rt.table.setStatus(2, "账号框");
        c.rt.table.setStatus(1, "账号框");
        LogDock& dock = c.window->logDock();
        QTRY_COMPARE(LinesOfRow(c, 2).size(), 2);
        dock.setRowFilter(2);
        QStringList shown = dock.shownLines();
        QCOMPARE(shown.size(), 2);
        for (const QString& line : shown) QVERIFY2(line.contains(U("第2行")), qPrintable(line));

        const QString saved = c.dir.filePath("row2.log");
        QVERIFY(dock.saveShown(saved));
        QCOMPARE(FileText(saved).split('\n', Qt::SkipEmptyParts), shown);
        dock.setRowFilter(0);
        QVERIFY(dock.shownLines().size() > shown.size());
        QVERIFY(!dock.saveShown(c.dir.filePath("no-such-folder/x.log")));
    }

    // The file starts anew past its size limit and keeps a fixed number of older files.
    void logFileRotates() {
        QTemporaryDir dir;
        OperatorLog log(dir.path());
        constexpr qint64 kLimit = 64 * 1024;
        log.setRotateBytes(kLimit);
        const QString line(200, QLatin1Char('x'));
        const int lines = std::max(OperatorLog::kMaxLines + 10, static_cast<int>(kLimit / 200) * OperatorLog::kKeptFiles * 2);
        for (int i = 0; i < lines; ++i) log.append(0, LogKind::Note, line);
        log.append(0, LogKind::Note, QStringLiteral("last line"));
        const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files, QStringList({"orlo.log", "orlo.log.1", "orlo.log.2", "orlo.log.3"}));
        qint64 total = 0;
        for (const QString& file : files) {
            const qint64 size = QFileInfo(dir.filePath(file)).size();
            QVERIFY(size <= kLimit + 400);
            total += size;
        }
        QVERIFY(total > 3 * kLimit);
        QVERIFY(FileText(dir.filePath("orlo.log")).endsWith(U("提示：last line\n")));
        log.flush();
        QCOMPARE(log.rowCount(), OperatorLog::kMaxLines);  // the dock keeps the latest lines
        QCOMPARE(log.entries().back().text, QStringLiteral("last line"));
    }

    // A line written while the program exits (after Qt's global objects have gone, as when a
    // lost display ends the console) keeps its date and time.
    void linesWrittenAtExitKeepTheirTime() {
        QTemporaryDir dir;
        QProcess helper;
        helper.start(QStringLiteral(ORLO_LOG_AT_EXIT), {dir.path()});
        QVERIFY(helper.waitForFinished(30000));
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 0);
        const QStringList lines = FileText(dir.filePath("orlo.log")).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        const QRegularExpression stamped(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} "));
        QVERIFY2(lines[0].contains(stamped) && lines[0].endsWith(U("提示：运行中的一行")),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].contains(stamped) && lines[1].endsWith(U("第3行 状态：退出时的一行")),
                 qPrintable(lines[1]));
        // The same stamp as Qt's own while Qt is whole.
        const LogEntry entry{QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5, 67)), 0, LogKind::Note, U("x")};
        QCOMPARE(OperatorLog::format(entry, true), U("2025-01-02 03:04:05.067 提示：x"));
        QCOMPARE(OperatorLog::format(entry, false), U("03:04:05.067 提示：x"));
    }

    // Something other than a file of its own at the log's name: the log opens at once, writes
    // nothing there and keeps its lines in the dock.
    void aLogNameThatIsNoFileOfItsOwn_data() {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"fifo", "fifo with a reader", "link", "folder"})
            QTest::newRow(kind) << U(kind);
    }
    void aLogNameThatIsNoFileOfItsOwn() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(OperatorLog::kFileName));
        const QString victim = dir.filePath("victim.txt");
        WriteFile(victim, "the victim's own\n");
        int reader = -1;
        if (kind.startsWith("fifo")) {
            QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
            if (kind.contains("reader"))
                reader = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK);
        } else if (kind == "link") {
            QVERIFY(QFile::link(victim, path));
        } else {
            QVERIFY(QDir(dir.path()).mkdir(QString::fromLatin1(OperatorLog::kFileName)));
        }
        {
            FifoWatchdog watchdog({path});
            OperatorLog log(dir.path());
            log.append(0, LogKind::Note, U("一行"));
            QVERIFY2(!watchdog.released(), "the log waited on its file");
            log.flush();
            QCOMPARE(log.rowCount(), 1);
        }
        if (reader >= 0) {
            char byte = 0;
            QCOMPARE(::read(reader, &byte, 1), ssize_t(0));  // nothing was written into it
            ::close(reader);
        }
        QCOMPARE(ReadFile(victim), QByteArray("the victim's own\n"));
    }

    // Lines written all the time from other threads reach the list in batches, at most one
    // per interval (each batch repaints the dock), in order and none lost.
    void linesFromOtherThreadsArriveInFewBatches() {
        OperatorLog log({});
        int batches = 0;
        connect(&log, &QAbstractItemModel::rowsInserted, &log, [&] { ++batches; });
        constexpr int kLines = 200;
        QElapsedTimer elapsed;
        elapsed.start();
        std::thread writer([&] {
            for (int i = 0; i < kLines; ++i) {
                log.append(1, LogKind::Status, QString::number(i));
                std::this_thread::sleep_for(1500us);
            }
        });
        QTRY_COMPARE_WITH_TIMEOUT(log.rowCount(), kLines, 10000);
        const qint64 ms = elapsed.elapsed();
        writer.join();
        for (int i = 0; i < kLines; ++i) QCOMPARE(log.entries().at(static_cast<std::size_t>(i)).text, QString::number(i));
        QVERIFY2(batches <= ms / OperatorLog::kFlushIntervalMs + 2,
                 qPrintable(QStringLiteral("%1 batches in %2 ms").arg(batches).arg(ms)));
    }

    void redaction_data() {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("logged");
        QTest::newRow("password") << "hunter22" << "typed hunter22 twice: hunter22" << "typed ****** twice: ******";
        QTest::newRow("Chinese password") << U("密码很长啊") << U("写了密码很长啊") << U("写了******");
        QTest::newRow("longer one first") << "abcd" << "abcdefgh abcd" << "****** ******";
        QTest::newRow("too short to blank") << "123" << U("第123行") << U("第123行");
    }

    void redaction() {
        QFETCH(QString, secret);
        QFETCH(QString, line);
        QFETCH(QString, logged);
        OperatorLog log({});
        log.setSecrets({secret.toStdString(), "abcdefgh"});
        log.append(1, LogKind::Status, line);
        log.flush();
        QCOMPARE(log.entries().at(0).text, logged);
    }

    // The outcome column and the status bar's counts follow what the rows' code did, not the
    // words of their status: a search still going that reads "没找到" runs; rows a command
    // marked "开始运行1" but gave no worker (no game window) have failed, once it ended.
    void outcomesBesideTheStatus_data() {
        QTest::addColumn<int>("flow");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("tally");
        QTest::newRow("searching, its text reads like a failure")
            << 0 << U("暂时没找到棍子职业呢") << U("运行中")
            << U("运行中 1　完成 0　失败 0　停止 0　空闲 1　已勾选 1/2");
        QTest::newRow("ended, its last text reads like a failure")
            << 1 << U("失败") << U("完成") << U("运行中 0　完成 1　失败 0　停止 0　空闲 1　已勾选 1/2");
        QTest::newRow("reported its failure") << 2 << U("登录超时") << U("失败：登录超时")
                                              << U("运行中 0　完成 0　失败 1　停止 0　空闲 1　已勾选 1/2");
        QTest::newRow("marked started by a command, no game window")
            << 3 << U("开始运行1") << U("失败：没有这一行的游戏窗口，没有启动")
            << U("运行中 0　完成 0　失败 1　停止 0　空闲 1　已勾选 1/2");
    }

    void outcomesBesideTheStatus() {
        QFETCH(int, flow);
        QFETCH(QString, status);
        QFETCH(QString, outcome);
        QFETCH(QString, tally);
        Console c;
        c.import("a=1\r\nb=2\r\n");
        c.rt.table.setChecked(2, 0);
        std::atomic<bool> release{false};
        const std::string text = status.toStdString();
        WorkerRef worker;
        switch (flow) {
            case 0:  // a flow that searches on, until released
                worker = c.rt.startWorker(
                    [&](Runtime& rt, int r) {
                        Row(rt, r).setStatus(text);
                        while (!release.load()) Row(rt, r).pause(10);
                    },
                    1);
                break;
            case 1:
                worker = c.rt.startWorker([&](Runtime& rt, int r) { Row(rt, r).setStatus(text); }, 1);
                break;
            case 2:
                worker = c.rt.startWorker(
                    [&](Runtime& rt, int r) {
                        Row(rt, r).reportFailure(text);
                        Row(rt, r).setStatus(text);
                    },
                    1);
                break;
            case 3:  // the task commands' start, with no game window recorded for any row
                worker = c.rt.startCommand({"按"}, [](Runtime& rt) {
                    MarkRowsStarted(rt, 1, StartMarker::TaskRows);
                    RunCommandStart(rt, {StartMarker::TaskRows, ThreadListKind::Stoppable, 50},
                                    [](Runtime&, int) {});
                });
                break;
        }
        QVERIFY(worker);
        if (flow != 0) QVERIFY(worker->waitFinished(5000ms));
        auto* counts = c.window->statusBar()->findChild<QLabel*>(U("行统计"));
        QVERIFY(counts);
        const QModelIndex cell = c.window->tableModel().index(0, AccountTableModel::kOutcomeColumn);
        QTRY_COMPARE(cell.data().toString(), outcome);
        QCOMPARE(c.window->tableModel().index(0, AccountTable::kStatusColumn).data().toString(), status);
        QTRY_COMPARE(counts->text(), tally);
        release = true;
        QVERIFY(c.rt.threads().waitAll(5000ms));
    }

    // The time column counts from the row's last change of status or outcome; a running row
    // unchanged for the chosen time is highlighted, a finished one never.
    void timeSinceTheLastChange() {
        Console c;
        c.import("a=1\r\nb=2\r\n");
        AccountTableModel& model = c.window->tableModel();
        std::atomic<std::int64_t> now{1'000'000};
        model.setTimeSource([&] { return now.load(); });
        model.setStaleAfter(60'000);
        std::atomic<bool> release{false};
        WorkerRef worker = c.rt.startWorker(
            [&](Runtime& rt, int r) {
                Row(rt, r).setStatus("账号框");
                while (!release.load()) Row(rt, r).pause(10);
            },
            1);
        QTRY_COMPARE(model.outcome(1).outcome, Outcome::Running);
        QTRY_COMPARE(model.index(0, AccountTable::kStatusColumn).data().toString(), U("账号框"));
        model.tick();
        now += 59'000;
        model.tick();
        QCOMPARE(model.index(0, AccountTableModel::kSinceChangeColumn).data().toString(), U("59秒"));
        QVERIFY(!model.stale(1));
        now += 66'000;
        model.tick();
        QCOMPARE(model.index(0, AccountTableModel::kSinceChangeColumn).data().toString(), U("2分05秒"));
        QVERIFY(model.stale(1));
        QVERIFY(model.index(0, 1).data(Qt::BackgroundRole).isValid());
        QVERIFY2(!model.stale(2), "an idle row is not waited for");
        // A new status starts the count again.
        c.rt.table.setStatus(1, "密码框");
        QTRY_COMPARE(model.index(0, AccountTable::kStatusColumn).data().toString(), U("密码框"));
        QCOMPARE(model.index(0, AccountTableModel::kSinceChangeColumn).data().toString(), U("0秒"));
        QVERIFY(!model.stale(1));
        // So does its end; a row that has ended is never highlighted, however long it stands.
        release = true;
        QVERIFY(worker->waitFinished(5000ms));
        now += 3'600'000;
        model.tick();
        QCOMPARE(model.outcome(1).outcome, Outcome::Done);
        QCOMPARE(model.index(0, AccountTableModel::kSinceChangeColumn).data().toString(), U("0秒"));
        now += 3'600'000;
        model.tick();
        QCOMPARE(model.index(0, AccountTableModel::kSinceChangeColumn).data().toString(), U("1时00分"));
        QVERIFY(!model.stale(1));
        QVERIFY(!model.index(0, 1).data(Qt::BackgroundRole).isValid());
    }

    // A command's start and end, and the status bar meanwhile.
    void commandLinesAndStatusBar() {
        Console c;
        c.import("a=1\r\nb=2\r\nc=3\r\n");
        c.rt.table.setChecked(2, 0);
        for (WindowHandle w : {WindowHandle{11}, WindowHandle{12}, WindowHandle{13}}) c.rt.gameWindows.push_back(w);
        c.control<QPushButton>("测试")->click();
        auto* timeLabel = c.window->statusBar()->findChild<QLabel*>(U("命令用时"));
        QVERIFY(timeLabel);
        QVERIFY2(timeLabel->text().contains(U("「测试」已运行")), qPrintable(timeLabel->text()));
        QVERIFY(c.rt.threads().waitAll(5000ms));
        QTRY_VERIFY(LogLines(c).filter(U("命令：「测试」结束")).size() == 1);
        const QStringList lines = LogLines(c);
        QVERIFY(lines.indexOf(QRegularExpression(U(".*「测试」开始"))) <
                lines.indexOf(QRegularExpression(U(".*第1行 状态：开始运行"))));
        QTRY_COMPARE(timeLabel->text(), U("没有命令在运行"));

        // The two checked rows ran and ended; the counts stand whatever the texts say next.
        auto* counts = c.window->statusBar()->findChild<QLabel*>(U("行统计"));
        QTRY_COMPARE(counts->text(), U("运行中 0　完成 2　失败 0　停止 0　空闲 1　已勾选 2/3"));
        c.rt.table.setStatus(1, "游戏已登录");
        c.rt.table.setStatus(2, "停止");
        c.rt.table.setStatus(3, "失败");
        QTRY_VERIFY(LogLines(c).filter(U("第3行 状态：失败")).size() == 1);
        c.window->journal().updateStatusBar();
        QCOMPARE(counts->text(), U("运行中 0　完成 2　失败 0　停止 0　空闲 1　已勾选 2/3"));
    }

    // A press is a start only when it starts its command. Pressed while another command is
    // starting, "测试" is refused: no start line, and the status bar's timer goes on with the
    // command that runs. Pressed with no row checked, it starts nothing and says so in the
    // status bar and the log.
    void refusedPressesAreNoStarts() {
        Console c;
        c.import("a=1\r\nb=2\r\n");
        std::latch release(1);
        struct Release {
            std::latch& latch;
            bool done = false;
            void now() {
                if (!done) latch.count_down();
                done = true;
            }
            ~Release() { now(); }
        } releaseOnExit{release};  // a failed check must not leave the command waiting
        c.window->bindCommandButton(ButtonId{"全部暂停"}, CommandInfo{"开始执行"}, [&] {
            c.rt.startCommand({"开始执行"}, [&](Runtime&) { release.wait(); });
        });
        c.control<QPushButton>("全部暂停")->click();
        auto* timeLabel = c.window->statusBar()->findChild<QLabel*>(U("命令用时"));
        QVERIFY(timeLabel);
        QTRY_VERIFY(timeLabel->text().contains(U("「开始执行」已运行")));
        const std::int64_t started = c.rt.threads().startedCount();
        c.control<QPushButton>("测试")->click();
        QCOMPARE(c.rt.threads().startedCount(), started);
        QTRY_VERIFY(LogLines(c).filter(U("“开始执行”正在进行")).size() == 1);
        QVERIFY(timeLabel->text().contains(U("「开始执行」已运行")));
        releaseOnExit.now();
        QVERIFY(c.rt.threads().waitAll(5000ms));
        QTRY_VERIFY(LogLines(c).filter(U("「开始执行」结束")).size() == 1);

        c.rt.table.selectAll(false);
        c.control<QPushButton>("测试")->click();
        QCOMPARE(c.rt.threads().startedCount(), started);
        const QString said = U("没有勾选的账号：先勾选要运行的行，再按“测试”。");
        QCOMPARE(c.window->statusBar()->currentMessage(), said);
        QTRY_VERIFY(LogLines(c).filter(said).size() == 1);
        QCOMPARE(LogLines(c).filter(U("「测试」")).size(), 0);
    }

    // Each command's end is logged when its own threads have ended, not when every thread
    // of the runtime has: a short command ends beside a long one that still runs.
    void eachCommandEndsWithItsOwnThreads() {
        Console c;
        c.import("a=1\r\n");
        std::atomic<bool> release{false};
        c.window->journal().commandPressed(U("长命令"));
        QVERIFY(c.rt.startCommand(CommandInfo{"长命令"}, [&release](Runtime&) {
            while (!release.load()) {
                CancellationPoint();
                std::this_thread::sleep_for(5ms);  // stands for the command's work
            }
        }));
        c.control<QPushButton>("开标题序号")->click();  // a short command of no rows
        QTRY_VERIFY(LogLines(c).filter(U("命令：「开标题序号」结束")).size() == 1);
        QVERIFY(LogLines(c).filter(U("命令：「长命令」结束")).isEmpty());
        auto* timeLabel = c.window->statusBar()->findChild<QLabel*>(U("命令用时"));
        QVERIFY2(timeLabel->text().contains(U("「长命令」已运行")), qPrintable(timeLabel->text()));
        release = true;
        QVERIFY(c.rt.threads().waitAll(5000ms));
        QTRY_VERIFY(LogLines(c).filter(U("命令：「长命令」结束")).size() == 1);
        QTRY_COMPARE(timeLabel->text(), U("没有命令在运行"));
    }

    // "停止这一行" ends that row's worker and writes "停止" there, checked or not; other rows
    // go on. "窗口提到最前" asks for the row's own window.
    void rowMenu() {
        Console c;
        c.import("a=1\r\nb=2\r\n");
        c.rt.table.setChecked(2, 0);
        for (WindowHandle w : {WindowHandle{41}, WindowHandle{42}}) c.rt.gameWindows.push_back(w);
        std::vector<WindowHandle> raised;
        c.window->setClientWindowAccess({{}, [&](WindowHandle w) {
                                             raised.push_back(w);
                                             return w == 42;
                                         }});
        const auto waitForStop = [](Runtime&, int) {
            while (true) PreciseDelay(1000);
        };
        WorkerRef one = c.rt.startWorker(waitForStop, 1, &c.rt.stoppableThreads);
        WorkerRef two = c.rt.startWorker(waitForStop, 2, &c.rt.stoppableThreads);

        QMenu* menu = c.window->rowMenu(2);
        QAction* stop = menu->findChild<QAction*>(U("停止这一行"));
        QVERIFY(stop);
        stop->trigger();
        QVERIFY(two->waitFinished(5000ms));
        QTRY_COMPARE(c.rt.table.status(2), std::string("停止"));
        QTRY_COMPARE(c.rt.runStates.get(2), std::string("停止"));  // written beside the status
        QVERIFY(!one->finished());
        QCOMPARE(c.rt.table.status(1), std::string("未绑定"));

        menu->findChild<QAction*>(U("窗口提到最前"))->trigger();
        c.window->rowMenu(1)->findChild<QAction*>(U("窗口提到最前"))->trigger();
        QCOMPARE(raised, (std::vector<WindowHandle>{42, 41}));
        QVERIFY(LogLines(c).filter(U("第1行的游戏窗口提不到最前")).size() == 1);
        QVERIFY(LogLines(c).filter(U("「停止第2行」开始")).size() == 1);
        delete menu;
        one->requestStop();
        QVERIFY(one->waitFinished(5000ms));
    }
};

}  // namespace
}  // namespace orlo::test

QTEST_MAIN(orlo::test::ConsoleLogTest)
#include "console_log_test.moc"
