// The row inspector over real engine instances on in-memory windows: the selected row's
// window and binding, its latest searches, and its frame, which the engine copies only while
// the inspector is shown.

#include "automation/fake_windows.h"
#include "console/console_fixture.h"
#include "orlo/automation/search_journal.h"
#include "orlo/console/inspector_dock.h"
#include "orlo/console/journal.h"
#include "orlo/console/operator_log.h"
#include "orlo/engine/engine_automation.h"
#include "orlo/vision/image_codec.h"

#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QtTest>

#include <latch>
#include <thread>

namespace orlo::test {
namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

constexpr WindowHandle kWindow = 7;

Image Scene() {
    Image image(200, 120, 0x203040);
    for (int y = 40; y < 50; ++y)
        for (int x = 50; x < 60; ++x) image.at(x, y) = 0xFF0000u + static_cast<std::uint32_t>((x * 7 + y * 13) & 0xFF);
    return image;
}

class ConsoleInspectorTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QDir::setCurrent(dir.path());
        windows.add(kWindow, Scene(), "征途 第1号");
        Image block(10, 10);
        const Image scene = Scene();
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) block.at(x, y) = scene.at(50 + x, 40 + y);
        std::string error;
        QVERIFY(SaveBmp(dir.filePath(U("块.bmp")).toStdString(), block, error));
        rt = std::make_unique<Runtime>(clock, options, [this](AutomationSlot, int) {
            return std::make_unique<EngineAutomation>(&windows);
        });
        rt->programDirectory = dir.path().toStdString();
        window = std::make_unique<MainWindow>(*rt, options, dir.filePath("logs"));
        window->setClientWindowAccess({[](WindowHandle w) {
                                           return ClientWindowInfo{w == kWindow, "征途 第1号", 4242};
                                       },
                                       {}});
        WriteFile(dir.filePath("a.txt"), "a=1\r\nb=2\r\n");
        window->control<QLineEdit>("编辑框1")->setText(dir.filePath("a.txt"));
        QVERIFY(window->importAccounts());
        rt->gameWindows.push_back(kWindow);
        AutomationObject& dm = rt->pool.forRow(1);
        dm.SetPath(rt->programDirectory);
        QCOMPARE(dm.BindWindowEx(kWindow, "normal", "normal", "normal", "", 0), 1);
    }
    void cleanup() {
        window.reset();
        rt.reset();
    }

    // Searches from a worker's thread, as a task makes them.
    void search(int x1, int y1, int x2, int y2) {
        std::thread([&] { rt->pool.forRow(1).FindPicE(x1, y1, x2, y2, "块.bmp", "000000", 0.9, 0); }).join();
    }

    void noFrameCopyWhileClosed() {
        search(0, 0, 199, 119);
        SearchJournal* journal = rt->pool.forRow(1).searchJournal();
        QVERIFY(journal);
        QCOMPARE(journal->recordCount(), std::uint64_t{1});
        QVERIFY(!journal->watched());
        Image frame;
        QVERIFY(!journal->lastFrame(frame));
        const auto recent = journal->recent();
        QCOMPARE(recent.size(), std::size_t{1});
        QCOMPARE(recent[0].whatText(), std::string("块.bmp"));
        QCOMPARE(recent[0].x, 50);
        QCOMPARE(recent[0].y, 40);
    }

    void showsTheSelectedRowsSearchesAndFrame() {
        window->show();
        InspectorDock& inspector = window->inspector();
        QMenu* menu = window->rowMenu(1);
        menu->findChild<QAction*>(U("打开检查器"))->trigger();
        delete menu;
        QVERIFY(inspector.isVisible());
        QCOMPARE(inspector.row(), 1);
        QVERIFY(rt->pool.forRow(1).searchJournal()->watched());
        QVERIFY(!rt->pool.forRow(2).searchJournal()->watched());

        search(0, 0, 199, 119);
        inspector.refresh();
        QCOMPARE(inspector.frame().size(), QSize(200, 120));
        QCOMPARE(inspector.frame().pixel(55, 45) & 0xFFFFFF, Scene().at(55, 45));
        QCOMPARE(inspector.summary(), U("最近一次找到了：块.bmp"));
        QVERIFY2(inspector.windowText().contains(U("标题：征途 第1号")), qPrintable(inspector.windowText()));
        QVERIFY(inspector.windowText().contains(U("进程号：4242")));
        QVERIFY(inspector.windowText().contains(U("绑定：已绑定这个窗口")));

        // Where the block is not, from the row's worker: it waits for it there while the worker
        // lives, and no longer once the worker has ended.
        std::latch searched(1), release(1);
        WorkerRef worker = rt->startWorker(
            [&](Runtime& r, int row) {
                r.pool.forRow(row).FindPicE(0, 0, 20, 20, "块.bmp", "000000", 0.9, 0);
                searched.count_down();
                release.wait();
            },
            1);
        searched.wait();
        inspector.refresh();
        QCOMPARE(inspector.searches().size(), std::size_t{2});
        QCOMPARE(inspector.summary(), U("在等：块.bmp，找的区域 (0,0)-(20,20)，相似度 0.90"));
        release.count_down();
        QVERIFY(worker->waitFinished(std::chrono::seconds(5)));
        inspector.refresh();
        QCOMPARE(
            inspector.summary(),
            U("最近一次没找到：块.bmp，找的区域 (0,0)-(20,20)，相似度 0.90（这一行没有任务在运行，不在等）"));
        // The list's columns still fit their contents once a refresh has filled it.
        auto* list = inspector.findChild<QTableWidget*>(U("检查器搜索"));
        QVERIFY(list);
        QCOMPARE(list->rowCount(), 2);
        QCOMPARE(list->horizontalHeader()->sectionResizeMode(0), QHeaderView::ResizeToContents);
        QCOMPARE(list->horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
        QCoreApplication::processEvents();
        for (int c : {0, 2, 3, 4})
            for (int r = 0; r < list->rowCount(); ++r)
                QVERIFY(list->columnWidth(c) >= list->fontMetrics().horizontalAdvance(list->item(r, c)->text()));

        // Another row: nothing of row 1, and row 1 no longer copies frames.
        window->selectRow(2);
        QCOMPARE(inspector.row(), 2);
        QVERIFY(inspector.searches().empty());
        QVERIFY(inspector.frame().isNull());
        QVERIFY(!rt->pool.forRow(1).searchJournal()->watched());
        QVERIFY(inspector.windowText().contains(U("窗口：还没有")));

        inspector.hide();
        QVERIFY(!rt->pool.forRow(2).searchJournal()->watched());
    }

    // A new import replaces the table: the inspector shows nothing of what the rows searched
    // and captured before, and what they search from then on as before.
    void aNewImportClearsTheInspector() {
        window->show();
        InspectorDock& inspector = window->inspector();
        window->selectRow(1);
        inspector.show();
        search(0, 0, 199, 119);
        inspector.refresh();
        QVERIFY(!inspector.frame().isNull());
        QCOMPARE(inspector.searches().size(), std::size_t{1});

        QVERIFY(window->importAccounts());
        QVERIFY(inspector.frame().isNull());
        QVERIFY(inspector.searches().empty());
        QCOMPARE(inspector.summary(), U("还没有搜索"));

        search(0, 0, 20, 20);
        inspector.refresh();
        QCOMPARE(inspector.searches().size(), std::size_t{1});
        QVERIFY(!inspector.frame().isNull());
    }

    // Re-imported while row 1's client runs: the row keeps its client and its binding, and so
    // its status; a row without a client reads "未绑定". The inspector says the same as the
    // table for both. When row 1's account changed, the operator is told its client is still the
    // old account's.
    void aReimportKeepsTheClientsAndSaysSo_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("otherAccount");
        QTest::newRow("same account on row 1") << QByteArray("a=1\r\nc=3\r\nd=4\r\n") << false;
        QTest::newRow("another account on row 1") << QByteArray("z=9\r\nb=2\r\n") << true;
    }

    void aReimportKeepsTheClientsAndSaysSo() {
        QFETCH(QByteArray, file);
        QFETCH(bool, otherAccount);
        window->show();
        InspectorDock& inspector = window->inspector();
        rt->table.setStatus(1, "游戏已登录");
        WriteFile(dir.filePath("a.txt"), file);
        QVERIFY(window->importAccounts());
        QCOMPARE(rt->table.status(1), std::string("游戏已登录"));
        QCOMPARE(rt->table.status(2), std::string("未绑定"));
        window->selectRow(1);
        inspector.refresh();
        QVERIFY2(inspector.windowText().contains(U("绑定：已绑定这个窗口")),
                 qPrintable(inspector.windowText()));
        window->selectRow(2);
        inspector.refresh();
        QVERIFY2(inspector.windowText().contains(U("窗口：还没有")), qPrintable(inspector.windowText()));
        QVERIFY(inspector.windowText().contains(U("绑定：未绑定")));
        window->journal().log().flush();
        QStringList notes;
        for (const LogEntry& entry : window->journal().log().entries()) notes << entry.text;
        QVERIFY(notes.filter(U("第1行保留原来的游戏窗口")).size() == 1);
        QCOMPARE(notes.filter(U("第1行换了账号")).size(), otherAccount ? 1 : 0);
    }

    // The ring keeps the latest searches, oldest first, and cuts long lists at a character.
    void ringKeepsTheLatest() {
        SearchJournal journal;
        for (int i = 0; i < SearchJournal::kCapacity + 5; ++i)
            journal.record(false, "图" + std::to_string(i) + ".bmp", i, 0, 10, 10, 0.9, -1, -1, -1);
        const auto recent = journal.recent();
        QCOMPARE(static_cast<int>(recent.size()), SearchJournal::kCapacity);
        QCOMPARE(recent.front().x1, 5);
        QCOMPARE(recent.back().x1, SearchJournal::kCapacity + 4);
        std::string longList;
        while (longList.size() < 300) longList += "确定.bmp|";
        journal.record(false, longList, 0, 0, 1, 1, 0.9, -1, -1, -1);
        const std::string cut = journal.recent().back().whatText();
        QVERIFY(cut.size() < SearchRecord::kWhatBytes);
        QVERIFY(longList.rfind(cut, 0) == 0);
        QVERIFY(QString::fromStdString(cut).toUtf8().toStdString() == cut);  // whole characters only
    }

private:
    QTemporaryDir dir;
    InstantClock clock;
    ControlOptions options;
    FakeWindows windows;
    std::unique_ptr<Runtime> rt;
    std::unique_ptr<MainWindow> window;
};

}  // namespace
}  // namespace orlo::test

QTEST_MAIN(orlo::test::ConsoleInspectorTest)
#include "console_inspector_test.moc"
