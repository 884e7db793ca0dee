// The console at work: settings files, account import, selection, option reads from
// workers, status writes from workers, and the stop and test commands.

#include "console/console_fixture.h"
#include "orlo/core/account_import.h"
#include "orlo/core/thread_context.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <condition_variable>
#include <future>
#include <latch>
#include <mutex>
#include <thread>

namespace orlo::test {
namespace {

using namespace std::chrono_literals;

QString U(const char* text) { return QString::fromUtf8(text); }

QString Cell(Console& c, int row, int column) {
    return c.window->tableModel().index(row - 1, column).data().toString();
}

bool Checked(Console& c, int row) {
    return c.window->tableModel().index(row - 1, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

// The check boxes as the table holds them, without waiting for the view's refresh.
QStringList TableCheckStates(Console& c) {
    QStringList states;
    for (const auto& row : c.rt.table.snapshot()) states << (row.checked ? "1" : "0");
    return states;
}

QStringList CheckStates(Console& c) {
    QStringList states;
    for (int row = 1; row <= c.window->tableModel().rowCount(); ++row)
        states << (Checked(c, row) ? "1" : "0");
    return states;
}

// The message box the window shows, if one is open.
QMessageBox* OpenMessage(Console& c) {
    for (QMessageBox* box : c.window->findChildren<QMessageBox*>())
        if (box->isVisible()) return box;
    return nullptr;
}

QByteArray Accounts(int count) {
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += "user" + QByteArray::number(i) + "=pw" + QByteArray::number(i) + "\r\n";
    return text;
}

void ClickRow(Console& c, int row) {
    QTableView& view = c.window->tableView();
    const QRect rect = view.visualRect(c.window->tableModel().index(row - 1, 2));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rect.center());
}

class ConsoleBehaviourTest : public QObject {
    Q_OBJECT

private slots:
    void firstRunGivesEmptyBoxesAndExitWritesFiles() {
        QString dir;
        {
            Console c;
            dir = c.dir.path();
            for (const char* id : {"编辑框1", "编辑框2", "编辑框28"})
                QCOMPARE(c.control<QLineEdit>(id)->text(), QString());
            QCOMPARE(QString::fromStdString(c.rt.startupDirectory), QDir(dir).canonicalPath());
            c.control<QLineEdit>("编辑框28")->setText(U("龙"));
            c.window.reset();
            QCOMPARE(ReadFile(dir + U("/账密.ini")), QByteArray());
            QCOMPARE(ReadFile(dir + U("/游戏.ini")), QByteArray());
            QCOMPARE(ReadFile(dir + U("/角色取名.ini")), Gbk(U("龙")));
            QVERIFY(QFile::exists(dir + U("/账密.ini")));
            QVERIFY(QFile::exists(dir + U("/游戏.ini")));
        }
    }

    void chinesePathsRoundTripThroughStartupDirectory() {
        const QString accounts = U("/home/操作员/账号表.txt");
        const QString game = U("/opt/征途/zhengtu.dat");
        Console c([&](const QString& dir) {
            WriteFile(dir + U("/账密.ini"), Gbk(accounts));
            WriteFile(dir + U("/游戏.ini"), Gbk(game));
            WriteFile(dir + U("/角色取名.ini"), Gbk(U("小号")));
        });
        QCOMPARE(c.control<QLineEdit>("编辑框1")->text(), accounts);
        QCOMPARE(c.control<QLineEdit>("编辑框2")->text(), game);
        QCOMPARE(c.control<QLineEdit>("编辑框28")->text(), U("小号"));

        // A later change of the current directory does not move the files.
        QTemporaryDir elsewhere;
        QDir::setCurrent(elsewhere.path());
        c.control<QLineEdit>("编辑框2")->setText(game + U("2"));
        c.window.reset();
        QCOMPARE(ReadFile(c.dir.path() + U("/游戏.ini")), Gbk(game + U("2")));
        QCOMPARE(ReadFile(c.dir.path() + U("/账密.ini")), Gbk(accounts));
        QVERIFY(QDir(elsewhere.path()).isEmpty());
    }

    // "设置" > "Wine…" shows the saved Wine command and prefix, saves the edited ones beside the
    // other settings files (GBK, like them) and hands them to the program's client services.
    void wineSettingsAreShownSavedAndHandedOn() {
        Console c(
            [](const QString& dir) { WriteFile(dir + U("/wine命令.ini"), Gbk(U("/opt/wine-8/bin/wine"))); });
        std::vector<std::pair<std::string, std::string>> handed;
        c.window->setWineSettingsHandler([&](const std::string& command, const std::string& prefix) {
            handed.emplace_back(command, prefix);
        });
        QVERIFY(c.window->findChild<QAction*>(U("Wine设置")));
        QDialog* dialog = c.window->openWineSettings();
        QVERIFY(dialog);
        auto* command = dialog->findChild<QLineEdit*>(U("Wine命令"));
        auto* prefix = dialog->findChild<QLineEdit*>(U("Wine前缀"));
        QVERIFY(command && prefix);
        QCOMPARE(command->text(), U("/opt/wine-8/bin/wine"));
        QCOMPARE(prefix->text(), QString());
        prefix->setText(U("  /home/操作员/.wine-征途 "));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(ReadFile(c.dir.path() + U("/wine前缀.ini")), Gbk(U("/home/操作员/.wine-征途")));
        QCOMPARE(ReadFile(c.dir.path() + U("/wine命令.ini")), Gbk(U("/opt/wine-8/bin/wine")));
        QCOMPARE(handed.size(), std::size_t{1});
        QCOMPARE(handed[0].first, std::string("/opt/wine-8/bin/wine"));
        QCOMPARE(handed[0].second, std::string("/home/操作员/.wine-征途"));
    }

    void importExamples_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("mask");
        QTest::addColumn<QStringList>("accounts");  // row by row: account, password
        QTest::addColumn<QStringList>("lines");
        const QString m = U("我是你爸，千变万化");
        QTest::newRow("two lines") << QByteArray("abc=1\r\ndef=2") << false
                                   << QStringList{"abc", "1", "def", "2"} << QStringList{"abc=1", "def=2"};
        QTest::newRow("a=b=c") << QByteArray("a=b=c") << false << QStringList{"a", "b"}
                               << QStringList{"a=b=c"};
        QTest::newRow("trailing CR LF")
            << QByteArray("abc=1\r\ndef=2\r\n") << false << QStringList{"abc", "1", "def", "2"}
            << QStringList{"abc=1", "def=2"};
        QTest::newRow("mask") << QByteArray("abc=1\r\ndef=2\r\n") << true << QStringList{m, m, m, m}
                              << QStringList{"abc=1", "def=2"};
        QTest::newRow("GBK") << Gbk(U("张三=密码\r\n")) << false << QStringList{U("张三"), U("密码")}
                             << QStringList{U("张三=密码")};
    }

    void importExamples() {
        QFETCH(QByteArray, file);
        QFETCH(bool, mask);
        QFETCH(QStringList, accounts);
        QFETCH(QStringList, lines);
        Console c;
        c.control<QCheckBox>("选择框2")->setChecked(mask);
        c.control<QCheckBox>("显示密码")->setChecked(true);
        c.import(file);

        const int rows = static_cast<int>(accounts.size() / 2);
        QCOMPARE(c.window->tableModel().rowCount(), rows);
        for (int row = 1; row <= rows; ++row) {
            QCOMPARE(Cell(c, row, 0), QString::number(row));
            QCOMPARE(Cell(c, row, 1), accounts[2 * (row - 1)]);
            QCOMPARE(Cell(c, row, 2), accounts[2 * (row - 1) + 1]);
            QCOMPARE(Cell(c, row, 3), U("主线"));
            QCOMPARE(Cell(c, row, 4), U("未绑定"));
            QVERIFY(Checked(c, row));
        }
        QStringList accountLines;
        for (const auto& line : c.rt.accountLines.snapshot()) accountLines << QString::fromStdString(line);
        QCOMPARE(accountLines, lines);
        QVERIFY(!OpenMessage(c));
    }

    // A line without "=" shows the message with its line number and changes nothing; the
    // console goes on working.
    void importOfBadLineKeepsEverything() {
        Console c;
        c.import("abc=1\r\ndef=2\r\n");
        c.rt.table.setStatus(1, "游戏已登录");
        c.rt.table.setChecked(2, 0);
        QTRY_COMPARE(Cell(c, 1, 4), U("游戏已登录"));

        c.import("x=1\r\ny=2\r\nnoequals\r\nz=3\r\n");
        QMessageBox* box = OpenMessage(c);
        QVERIFY(box);
        QCOMPARE(box->text(), U("请输入正确的账号密码路径和格式！！（第3行）"));
        QCOMPARE(box->icon(), QMessageBox::Information);
        box->accept();

        QCOMPARE(c.rt.table.rowCount(), 2);
        QCOMPARE(c.rt.table.cell(1, 1), std::string("abc"));
        QCOMPARE(c.rt.table.status(1), std::string("游戏已登录"));
        QCOMPARE(c.rt.table.isChecked(2), 0);
        QCOMPARE(c.rt.accountLines.snapshot(), (std::vector<std::string>{"abc=1", "def=2"}));
        QCOMPARE(Cell(c, 2, 1), U("def"));

        c.import("ok=1\r\n");  // still running and importing
        QCOMPARE(c.rt.table.rowCount(), 1);
    }

    // A notice leaves the window usable: with the box still open, "停止" can be pressed and
    // stops the rows.
    void aNoticeLeavesTheStopButtonUsable() {
        Console c;
        c.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(c.window.get()));
        c.import("abc=1\r\ndef=2\r\n");
        c.import("x=1\r\nnoequals\r\n");
        QMessageBox* box = OpenMessage(c);
        QVERIFY(box);
        // A modal box, window-modal included, would block the window's input until closed.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QTest::mouseClick(c.control<QPushButton>("全部停止"), Qt::LeftButton);
        QTRY_COMPARE(Cell(c, 1, 4), U("停止"));
        QCOMPARE(OpenMessage(c), box);  // still there for the operator to read
    }

    // A missing or unreadable account file shows a message and leaves the table as it was.
    void unreadableAccountFileKeepsTheTable_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << U("不存在的账号.txt");
        QTest::newRow("empty path") << QString();
    }

    void unreadableAccountFileKeepsTheTable() {
        QFETCH(QString, path);
        Console c;
        c.import("abc=1\r\ndef=2\r\n");
        c.rt.table.setStatus(2, "游戏已登录");
        c.control<QLineEdit>("编辑框1")->setText(path.isEmpty() ? path : c.dir.filePath(path));
        c.control<QPushButton>("按钮_输入账号")->click();
        QMessageBox* box = OpenMessage(c);
        QVERIFY(box);
        QVERIFY2(box->text().contains(U("账号表没有改动")), qPrintable(box->text()));
        box->accept();
        QCOMPARE(c.rt.table.rowCount(), 2);
        QCOMPARE(c.rt.table.status(2), std::string("游戏已登录"));
        QCOMPARE(c.rt.accountLines.snapshot(), (std::vector<std::string>{"abc=1", "def=2"}));
        QTRY_COMPARE(Cell(c, 2, 4), U("游戏已登录"));
    }

    void importPastTwoHundredSaysWhatWasLeftOut() {
        Console c;
        c.import(Accounts(203));
        QCOMPARE(c.window->tableModel().rowCount(), 200);
        QCOMPARE(c.rt.accountLines.size(), std::size_t{200});
        QMessageBox* box = OpenMessage(c);
        QVERIFY(box);
        QVERIFY2(box->text().contains(U("第201行起的3个账号未导入")), qPrintable(box->text()));
        box->accept();
    }

    // The menu's items: "打开" chooses the account file, "更换" the game path, "关闭" quits.
    void menuItemsOpenTheFileDialogsAndQuit() {
        Console c;
        c.window->show();
        c.window->findChild<QAction*>(U("菜单打开"))->trigger();
        auto* accounts = c.window->findChild<QFileDialog*>(U("通用对话框1"));
        QVERIFY(accounts && accounts->isVisible());
        accounts->reject();
        c.window->findChild<QAction*>(U("菜单更换"))->trigger();
        auto* game = c.window->findChild<QFileDialog*>(U("通用对话框2"));
        QVERIFY(game && game->isVisible());
        game->reject();
        c.window->findChild<QAction*>(U("菜单关闭"))->trigger();
        QVERIFY(!c.window->isVisible());
    }

    // With "启动时恢复上次的账号表" the next start imports the last imported file again and gives
    // its rows the check states they had; without it, or when the file now gives another number
    // of rows, it does not restore them. The layout file holds no account and no password.
    void sessionRestoredAtStart_data() {
        QTest::addColumn<bool>("restore");
        QTest::addColumn<QByteArray>("fileAtRestart");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("checked");
        const QByteArray same = "alpha=pw-1\r\nbeta=pw-2\r\ngamma=pw-3\r\n";
        QTest::newRow("restored") << true << same << 3 << QList<int>{1, 3};
        QTest::newRow("option off") << false << same << 0 << QList<int>{};
        QTest::newRow("the file changed")
            << true << QByteArray("alpha=pw-1\r\nbeta=pw-2\r\n") << 2 << QList<int>{1, 2};
    }

    void sessionRestoredAtStart() {
        QFETCH(bool, restore);
        QFETCH(QByteArray, fileAtRestart);
        QFETCH(int, rows);
        QFETCH(QList<int>, checked);
        Console c;
        c.window->setRestoresSession(restore);
        c.import("alpha=pw-1\r\nbeta=pw-2\r\ngamma=pw-3\r\n");
        QCOMPARE(c.rt.table.rowCount(), 3);
        c.rt.table.setChecked(2, 0);
        const QString file = c.control<QLineEdit>("编辑框1")->text();
        c.control<QLineEdit>("编辑框1")->setText(U("别的文件.txt"));  // changed but not imported
        c.window.reset();
        const QByteArray layout = ReadFile(c.dir.filePath(U("界面.ini")));
        QVERIFY(!layout.contains("alpha") && !layout.contains("pw-"));
        WriteFile(file, fileAtRestart);
        c.rt.table.clear();
        c.reopen();
        QCOMPARE(c.window->restoresSession(), restore);
        QCOMPARE(c.rt.table.rowCount(), rows);
        QList<int> checkedNow;
        for (int row = 1; row <= c.rt.table.rowCount(); ++row)
            if (c.rt.table.isChecked(row)) checkedNow << row;
        QCOMPARE(checkedNow, checked);
        if (rows > 0) QCOMPARE(c.control<QLineEdit>("编辑框1")->text(), file);
    }

    void fileDialogsFillTheirBoxes() {
        Console c;
        c.window->show();
        const QString file = c.dir.filePath("accounts.txt");
        WriteFile(file, "a=1");

        c.control<QPushButton>("按钮1")->click();
        auto* dialog = c.window->findChild<QFileDialog*>(U("通用对话框1"));
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->nameFilters(), QStringList({U("文件夹 (*.txt)"), U("程序 (*.exe)")}));
        QCOMPARE(dialog->directory().absolutePath(), QCoreApplication::applicationDirPath());
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept();
        QCOMPARE(c.control<QLineEdit>("编辑框1")->text(), file);

        // Opened again, it starts in the folder of the file the box names.
        c.control<QPushButton>("按钮1")->click();
        QCOMPARE(dialog->directory().absolutePath(), QDir(c.dir.path()).absolutePath());
        dialog->reject();  // cancelling keeps the path
        QCOMPARE(c.control<QLineEdit>("编辑框1")->text(), file);

        c.control<QPushButton>("按钮3")->click();
        auto* gameDialog = c.window->findChild<QFileDialog*>(U("通用对话框2"));
        QVERIFY(gameDialog);
        QCOMPARE(gameDialog->nameFilters().first(), U("程序 (*.exe)"));
        gameDialog->selectFile(file);
        static_cast<QDialog*>(gameDialog)->accept();
        QCOMPARE(c.control<QLineEdit>("编辑框2")->text(), file);
    }

    void selectAllInvertAndRowClick() {
        Console c;
        c.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(c.window.get()));
        c.import("a=1\r\nb=2\r\nc=3\r\n");
        auto* all = c.control<QCheckBox>("选择框1");

        QTest::mouseClick(all, Qt::LeftButton);  // checks: every row checked
        QTRY_COMPARE(CheckStates(c), QStringList({"1", "1", "1"}));
        QTest::mouseClick(all, Qt::LeftButton);  // unchecks: every row unchecked
        QTRY_COMPARE(CheckStates(c), QStringList({"0", "0", "0"}));

        ClickRow(c, 2);
        QTRY_COMPARE(CheckStates(c), QStringList({"0", "1", "0"}));
        ClickRow(c, 2);
        QTRY_COMPARE(CheckStates(c), QStringList({"0", "0", "0"}));
        ClickRow(c, 3);
        QTRY_COMPARE(CheckStates(c), QStringList({"0", "0", "1"}));

        auto* invert = c.control<QPushButton>("按钮8");
        QTest::mouseClick(invert, Qt::LeftButton);
        QTRY_COMPARE(CheckStates(c), QStringList({"1", "1", "0"}));
        QTest::mouseClick(invert, Qt::LeftButton);
        QTRY_COMPARE(CheckStates(c), QStringList({"0", "0", "1"}));

        // A click below the last row selects nothing and toggles nothing. The click is handled
        // before mouseClick returns, so the table shows any toggle at once; a click on row 1
        // afterwards reaches the view with nothing else changed.
        QTableView& view = c.window->tableView();
        view.clearSelection();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(50, view.viewport()->height() - 5));
        QCOMPARE(TableCheckStates(c), QStringList({"0", "0", "1"}));
        QVERIFY(view.selectionModel()->selectedRows().isEmpty());
        ClickRow(c, 1);
        QTRY_COMPARE(CheckStates(c), QStringList({"1", "0", "1"}));
    }

    void selectAllOnEmptyTableChangesNothing() {
        Console c;
        QTest::mouseClick(c.control<QCheckBox>("选择框1"), Qt::LeftButton);
        QCOMPARE(c.rt.table.rowCount(), 0);
        QCOMPARE(c.window->tableModel().rowCount(), 0);
    }

    // Workers read the option boxes through the mirror, even while the GUI thread is busy.
    void workersReadOptionsWithoutTheGuiThread() {
        Console c;
        for (const char* id : {"组合框5", "组合框1", "组合框15", "组合框11"}) {
            auto* box = c.control<QComboBox>(id);
            QVERIFY2(box->isEditable(), id);
        }
        c.control<QComboBox>("组合框5")->lineEdit()->setText(U("一键创号"));
        c.control<QComboBox>("组合框10")->setCurrentIndex(3);
        c.control<QCheckBox>("选择框7")->setChecked(true);
        c.control<QLineEdit>("编辑框8")->setText("12");

        // The GUI thread does not spin its event loop while the worker reads.
        auto read = std::async(std::launch::async, [&] {
            return std::vector<std::string>{c.options.text("组合框5"),
                                            c.options.text("组合框10"),
                                            c.options.isChecked("选择框7") ? "1" : "0",
                                            c.options.text("编辑框8"),
                                            c.options.text("组合框6"),
                                            c.options.isChecked("选择框2") ? "1" : "0"};
        });
        QCOMPARE(read.wait_for(5s), std::future_status::ready);
        QCOMPARE(read.get(), (std::vector<std::string>{"一键创号", "1键", "1", "12", "楚国", "0"}));
        QCOMPARE(&c.rt.options, static_cast<OptionSource*>(&c.options));
    }

    // A burst of status writes from a worker never waits for the GUI thread, reaches the
    // view in one refresh, and leaves the view equal to the table.
    void burstOfStatusWritesIsCoalesced() {
        Console c;
        c.import(Accounts(200));
        QTRY_COMPARE(c.window->tableModel().rowCount(), 200);
        QTRY_VERIFY(!c.window->tableModel().refreshPending());  // the import's refreshes are done
        const int refreshesBefore = c.window->tableModel().refreshCount();
        QSignalSpy changed(&c.window->tableModel(), &QAbstractItemModel::dataChanged);

        auto writer = std::async(std::launch::async, [&] {
            for (int i = 0; i < 20000; ++i)
                c.rt.table.setStatus(1 + i % 200, "第" + std::to_string(i) + "步");
        });
        QCOMPARE(writer.wait_for(10s), std::future_status::ready);  // the GUI thread was not spinning

        QTRY_COMPARE(Cell(c, 200, 4), U("第19999步"));
        QCOMPARE(Cell(c, 1, 4), U("第19800步"));
        // The GUI thread was blocked for the whole burst, so however long it took, its first
        // write posted the one refresh and the others found it pending.
        QTRY_VERIFY(!c.window->tableModel().refreshPending());
        QVERIFY2(c.window->tableModel().refreshCount() - refreshesBefore <= 2,
                 qPrintable(QString::number(c.window->tableModel().refreshCount() - refreshesBefore)));
        QVERIFY(changed.size() >= 1 && changed.size() <= 2);
    }

    // While a worker writes without pause, the GUI thread still answers the operator.
    void guiStaysResponsiveWhileWorkersWrite() {
        Console c;
        c.window->show();
        c.import(Accounts(200));
        std::atomic<bool> stop{false};
        std::atomic<int> written{0};
        std::thread writer([&] {
            while (!stop) c.rt.table.setStatus(1 + written++ % 200, "状态" + std::to_string(written.load()));
        });

        QTest::mouseClick(c.control<QPushButton>("按钮8"), Qt::LeftButton);  // invert: all unchecked
        QTRY_VERIFY(!Checked(c, 1) && !Checked(c, 200));
        QTRY_VERIFY(Cell(c, 7, 4).startsWith(U("状态")));
        const int seen = written.load();
        QTRY_VERIFY(written.load() > seen);  // the writer kept going meanwhile
        stop = true;
        writer.join();
        QTRY_COMPARE(Cell(c, 200, 4), QString::fromStdString(c.rt.table.status(200)));
    }

    // "停止" runs off the GUI thread: while it waits for a worker that is slow to end, the
    // window keeps working; once the worker ends the row reads "停止".
    void stopButtonNeverBlocksTheGui() {
        Console c;
        c.window->show();
        c.import("a=1\r\nb=2\r\nc=3\r\n");
        c.rt.table.setChecked(3, 0);
        for (WindowHandle w : {WindowHandle{11}, WindowHandle{12}, WindowHandle{13}})
            c.rt.gameWindows.push_back(w);

        std::mutex m;
        std::condition_variable release;
        bool released = false;
        auto slowWorker = [&](Runtime&, int) {
            std::unique_lock lock(m);
            release.wait(lock, [&] { return released; });  // ignores the stop until released
            CancellationPoint();
        };
        c.rt.stoppableThreads.append(c.rt.startWorker(slowWorker, 1));
        c.rt.stoppableThreads.append(c.rt.startWorker(slowWorker, 3));

        QTest::mouseClick(c.control<QPushButton>("全部停止"), Qt::LeftButton);
        // The GUI still works: typing, and a worker's status write reaching the view.
        QTest::keyClicks(c.control<QLineEdit>("编辑框28"), "abc");
        QCOMPARE(c.control<QLineEdit>("编辑框28")->text(), QString("abc"));
        std::thread([&] { c.rt.table.setStatus(2, "写入"); }).join();
        QTRY_COMPARE(Cell(c, 2, 4), U("写入"));
        QCOMPARE(c.rt.table.status(1), std::string("未绑定"));  // the stop is still waiting for row 1

        {
            std::lock_guard lock(m);
            released = true;
        }
        release.notify_all();
        QTRY_COMPARE(Cell(c, 1, 4), U("停止"));
        QCOMPARE(c.rt.runStates.get(1), std::string("停止"));
        QCOMPARE(Cell(c, 2, 4), U("写入"));        // no worker: not stopped
        QTRY_COMPARE(Cell(c, 3, 4), U("未绑定"));  // unchecked: its worker ends only with the runtime
    }

    void stopButtonWithoutGameWindowsStopsEveryRow() {
        Console c;
        c.import("a=1\r\nb=2\r\n");
        c.rt.table.setChecked(2, 0);
        c.control<QPushButton>("全部停止")->click();
        QTRY_COMPARE(Cell(c, 1, 4), U("停止"));
        QTRY_COMPARE(Cell(c, 2, 4), U("停止"));
        QCOMPARE(c.rt.runStates.get(2), std::string("停止"));
    }

    // A command's button is disabled from the click until the command ends, so a double click
    // starts it once; the runtime's messages reach the operator from any thread.
    void aCommandButtonIsDisabledWhileItsCommandRuns() {
        Console c;
        c.window->show();
        std::latch release(1);
        std::atomic<int> starts{0};
        c.window->bindCommandButton(ButtonId{"全部暂停"}, CommandInfo{"开始执行"}, [&] {
            c.rt.startCommand({"开始执行"}, [&](Runtime&) {
                ++starts;
                release.wait();
            });
        });
        auto* button = c.control<QPushButton>("全部暂停");  // a button with no command of its own
        button->click();
        button->click();  // the second click of a double click
        QVERIFY(!button->isEnabled());
        QTRY_COMPARE(starts.load(), 1);
        QCOMPARE(OpenMessage(c), nullptr);
        // Meanwhile the rows it works on cannot be replaced.
        c.import("a=1\r\n");
        QCOMPARE(c.rt.table.rowCount(), 0);
        QTRY_VERIFY(OpenMessage(c) != nullptr);
        QCOMPARE(OpenMessage(c)->text(), U("“开始执行”正在运行：等它结束，或先按“停止”，再输入账号。"));
        OpenMessage(c)->close();
        release.count_down();
        QTRY_VERIFY(button->isEnabled());
        QCOMPARE(starts.load(), 1);
        c.import("a=1\r\n");
        QCOMPARE(c.rt.table.rowCount(), 1);

        std::thread([&] { c.rt.tell("第2行已有任务在运行"); }).join();
        QTRY_VERIFY(OpenMessage(c) != nullptr);
        QCOMPARE(OpenMessage(c)->text(), U("第2行已有任务在运行"));
    }

    // A command button pressed with the mouse is disabled at once; the focus it had must not go
    // on to the mode box beside it, whose text the focus would select (a key pressed next would
    // replace the mode).
    void aCommandClickLeavesItsModeBoxAlone() {
        const std::pair<ButtonId, EditableComboBoxId> cases[] = {{kFieldActionButton, kFieldActionBox},
                                                                 {kCreationButton, kCreationModeBox},
                                                                 {kExchangeButton, kExchangeModeBox},
                                                                 {kFourthTierButton, kFourthTierBox}};
        for (const auto& [buttonId, boxId] : cases) {
            Console c;
            c.import("a=1\r\n");
            c.window->show();
            c.window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(c.window.get()));
            std::latch release(1);
            struct Release {  // a failed check must not leave the command waiting
                std::latch& latch;
                ~Release() { latch.count_down(); }
            } releaseOnExit{release};
            const std::string name(buttonId.name);
            QPushButton* button = c.window->control(buttonId);
            // In place of its real command (which would end at once here), one that waits.
            QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
            c.window->bindCommandButton(buttonId, CommandInfo{name}, [&] {
                c.rt.startCommand({name}, [&](Runtime&) { release.wait(); });
            });
            QComboBox* box = c.window->control(boxId);
            if (!button->isVisible()) {  // on a page of the tab control: show its page
                auto* tabs = c.control<QTabWidget>("选择夹1");
                for (int page = 0; page < tabs->count(); ++page)
                    if (tabs->widget(page)->isAncestorOf(button)) tabs->setCurrentIndex(page);
            }
            QVERIFY(button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY2(!button->isEnabled(), buttonId.name.data());
            QVERIFY2(!box->lineEdit()->hasSelectedText(), qPrintable(box->lineEdit()->selectedText()));
            QVERIFY2(!box->hasFocus(), buttonId.name.data());
        }
    }

    void testButtonStartsSideWorkersForCheckedRows() {
        Console c;
        c.import("a=1\r\nb=2\r\nc=3\r\n");
        c.rt.table.setChecked(2, 0);
        for (WindowHandle w : {WindowHandle{11}, WindowHandle{12}, WindowHandle{13}})
            c.rt.gameWindows.push_back(w);
        c.control<QPushButton>("测试")->click();
        QTRY_COMPARE(c.rt.sideThreads.size(), std::size_t{2});
        QVERIFY(c.rt.threads().waitAll(5000ms));
        QCOMPARE(c.rt.sideThreads.at(0)->row(), 1);
        QCOMPARE(c.rt.sideThreads.at(1)->row(), 3);
        QCOMPARE(c.rt.stoppableThreads.size(), std::size_t{0});
        QTRY_COMPARE(Cell(c, 1, 4), U("开始运行"));
        QTRY_COMPARE(Cell(c, 3, 4), U("开始运行"));
        QCOMPARE(Cell(c, 2, 4), U("未绑定"));
    }

    // Each event button starts its command on the checked rows: the start text of its kind,
    // one stoppable worker per checked row. The selectors name no job that touches the game.
    void eventButtonsStartTheirCommands() {
        struct Case {
            const char* button;
            const char* selector;
            const char* text;
            const char* started;
        };
        const Case cases[] = {
            {"一阶装改", "组合框15", "11龙星套镶嵌带鉴定", "开始运行1"},
            {"段位1", "组合框2", "中级场", "开始运行2"},
            {"按钮_功能", "组合框9", "按ESC点叉号集合", "开始运行1"},
            {"装改", "组合框11", "没有这个", "开始运行1"},
        };
        for (const auto& cs : cases) {
            Console c;
            c.import("a=1\r\nb=2\r\nc=3\r\n");
            c.rt.table.setChecked(2, 0);
            for (WindowHandle w : {WindowHandle{11}, WindowHandle{12}, WindowHandle{13}})
                c.rt.gameWindows.push_back(w);
            auto* box = c.control<QComboBox>(cs.selector);
            if (box->isEditable())
                box->setEditText(U(cs.text));
            else
                box->setCurrentText(U(cs.text));
            QCOMPARE(box->currentText(), U(cs.text));
            c.control<QPushButton>(cs.button)->click();
            QTRY_COMPARE(c.rt.stoppableThreads.size(), std::size_t{2});
            QVERIFY(c.rt.threads().waitAll(5000ms));
            QCOMPARE(c.rt.stoppableThreads.at(0)->row(), 1);
            QCOMPARE(c.rt.stoppableThreads.at(1)->row(), 3);
            QTRY_COMPARE(Cell(c, 1, 4), U(cs.started));
            QTRY_COMPARE(Cell(c, 3, 4), U(cs.started));
            QCOMPARE(Cell(c, 2, 4), U("未绑定"));
        }
    }
};

}  // namespace
}  // namespace orlo::test

QTEST_MAIN(orlo::test::ConsoleBehaviourTest)
#include "console_behaviour_test.moc"
