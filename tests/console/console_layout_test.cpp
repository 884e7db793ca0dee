// The main window's controls, captions, items and hover tips; where they are (reachable,
// hidden, remembered) and how the table shows its rows.

#include "console/console_fixture.h"
#include "orlo/console/control_defs.h"
#include "orlo/console/inspector_dock.h"
#include "orlo/console/journal.h"
#include "orlo/console/log_dock.h"
#include "orlo/console/operator_log.h"
#include "orlo/console/translations.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orlo::test {
namespace {

enum Kind { Button, CheckBox, ComboBox, EditableComboBox, LineEdit, Label };

constexpr int kHidden = -1;

struct Expected {
    const char* id;
    Kind kind;
    int page;  // 0 the command panel, 1 to 9 a page of 选择夹1, kHidden kept out of sight
    const char* caption;
    std::vector<const char*> items;
};

const std::vector<Expected>& ExpectedControls() {
    static const std::vector<Expected> controls{
        {"一键登录", Button, 0, "一键登录", {}},
        {"选择框7", CheckBox, 0, "", {}},
        {"按钮_开始游戏", Button, 0, "开始执行", {}},
        {"组合框1",
         EditableComboBox,
         0,
         "",
         {"一键猜拳", "一键所有号自动打怪", "下一点", "原地复活", "安全复活", "上马", "锁人tab", "叉号",
          "一键点数车", "国旗1", "国旗2", "国旗3", "国旗4", "国旗5", "召唤战车", "邀请坐车", "确定",
          "下战车"}},
        {"全部停止", Button, 0, "停止", {}},
        {"段位1", Button, 0, "段位", {}},
        {"组合框2",
         ComboBox,
         0,
         "",
         {"初级场", "中级场", "高级场", "会自动继续报名剩下所有场次", "出段位场"}},
        {"标签2", Label, 0, "全选", {}},
        {"选择框1", CheckBox, 0, "", {}},
        {"按钮8", Button, 0, "反选", {}},
        {"枪王", Button, 0, "枪王", {}},
        {"组合框3", ComboBox, 0, "", {"到图腾", "到大将", "占领", "出密室"}},
        {"选择框4", CheckBox, 0, "", {}},
        {"开标题序号", Button, 0, "开标题序号", {}},
        {"键2", Button, 0, "按", {}},
        {"组合框10",
         ComboBox,
         0,
         "",
         {"循环按F1到F3", "战天斗地自动打人", "战天斗地自动打怪", "1键", "2键", "无限按A", "F1键", "F2键",
          "循环按F1到F9"}},
        {"按钮1", Button, 0, "账密路径", {}},
        {"编辑框1", LineEdit, 0, "", {}},
        {"按钮_功能1", Button, 0, "砸车", {}},
        {"组合框12", ComboBox, 0, "", {"发家致富功能", "海妖AI打", "拉繁荣度"}},
        {"按钮3", Button, 0, "游戏路径", {}},
        {"编辑框2", LineEdit, 0, "", {}},
        {"按钮_功能", Button, 0, "功能", {}},
        {"组合框9",
         ComboBox,
         0,
         "",
         {"兄弟会砍家族车", "兄弟会砍大臣", "领奇遇宝箱开启", "活跃120宝箱领取", "换绑银", "日日惊喜宝箱30天",
          "无限原地复活", "按ESC点叉号集合"}},
        {"按钮2", Button, 0, "关所有游戏", {}},
        {"停止登录", Button, 0, "停止登录", {}},
        {"选择框2", CheckBox, 0, "", {}},
        {"按钮_输入账号", Button, 0, "输入账号", {}},
        {"测试", Button, kHidden, "测试", {}},  // a developer's check, out of sight as it always was
        {"一阶装改", Button, 1, "执行", {}},
        {"组合框15",
         EditableComboBox,
         1,
         "",
         {"换一阶工资包", "封印换列仙传", "11龙星套镶嵌带鉴定", "测试"}},
        {"编辑框8", LineEdit, 1, "", {}},
        {"起号", Button, 2, "起号", {}},
        {"组合框5", EditableComboBox, 2, "", {"到30级", "凤凰城任务合集"}},
        {"编辑框28", LineEdit, 2, "", {}},
        {"组合框6",
         ComboBox,
         2,
         "",
         {"楚国", "吴国", "魏国", "燕国", "齐国", "宋国", "周国", "唐国", "赵国", "汉国"}},
        {"装改", Button, 4, "装改", {}},
        {"组合框11", EditableComboBox, 4, "", {"兑换风火蒲团*100券"}},
        // Controls without a command: on their page, or out of sight.
        {"按钮9", Button, 1, "1键", {}},
        {"装备改造", Button, 3, "装改", {}},
        {"装改1", Button, kHidden, "装改", {}},
        {"测试2", Button, kHidden, "隐藏", {}},
        {"测试1", Button, kHidden, "归位", {}},
        {"解绑", Button, kHidden, "解绑", {}},
        {"绑定", Button, kHidden, "绑定", {}},
        {"全部继续", Button, kHidden, "继续", {}},
        {"全部暂停", Button, kHidden, "暂停", {}},
        {"按钮_tab索人1", Button, kHidden, "tab索人", {}},
        {"组合框4", ComboBox, 1, "", {"1", "2", "3", "4", "5", "6"}},
        {"组合框7", ComboBox, 3, "", {}},
        {"组合框13", ComboBox, kHidden, "", {"兑换风火蒲团*100券"}},
        {"选择框3", CheckBox, kHidden, "", {}},
        {"编辑框3", LineEdit, kHidden, "1482, 716", {}},
        {"编辑框4", LineEdit, kHidden, "1117, 777, 1166, 815", {}},
        {"编辑框5", LineEdit, kHidden, "1269, 121", {}},
        {"编辑框6", LineEdit, kHidden, "", {}},
        {"编辑框7", LineEdit, kHidden, "", {}},
        {"编辑框x", LineEdit, kHidden, "", {}},
        {"编辑框y", LineEdit, kHidden, "", {}},
        {"标签3", Label, 1, "", {}},
        {"标签7", Label, 1, "", {}},
    };
    return controls;
}

QString U(const char* text) { return QString::fromUtf8(text); }

// The control's rectangle in window coordinates, cut to what its scroll area and parents
// show: empty when nothing of it can be seen without scrolling.
QRect VisiblePart(QWidget* widget, QWidget* window) {
    QRect visible(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (QWidget* p = widget->parentWidget(); p && p != window; p = p->parentWidget())
        visible &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return visible & window->rect();
}

// Every shown control of the panel and of each tab page is whole on screen without scrolling.
void CheckReachable(MainWindow& w) {
    auto* tabs = w.control<QTabWidget>("选择夹1");
    for (const Expected& e : ExpectedControls()) {
        if (e.page == kHidden) continue;
        if (e.page > 0) tabs->setCurrentIndex(e.page - 1);
        QWidget* widget = w.control(e.id);
        QVERIFY2(widget->isVisible(), e.id);
        const QRect whole(widget->mapTo(&w, QPoint(0, 0)), widget->size());
        QVERIFY2(VisiblePart(widget, &w) == whole,
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 is cut off in a %6x%7 window")
                                .arg(U(e.id))
                                .arg(whole.x())
                                .arg(whole.y())
                                .arg(whole.width())
                                .arg(whole.height())
                                .arg(w.width())
                                .arg(w.height())));
        if (auto* button = qobject_cast<QPushButton*>(widget))
            QVERIFY2(button->width() >= button->fontMetrics().horizontalAdvance(button->text()), e.id);
    }
    tabs->setCurrentIndex(0);
}

class ConsoleLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void init() { console = std::make_unique<Console>(); }
    void cleanup() { console.reset(); }

    void window() {
        MainWindow& w = *console->window;
        QCOMPARE(w.windowTitle(), U("Orlo专用V1.0"));
        QCOMPARE(w.geometry(), QRect(50, 50, MainWindow::kDefaultWidth, MainWindow::kDefaultHeight));
        const QList<QAction*> menus = w.menuBar()->actions();
        QVERIFY(!menus.isEmpty());
        QCOMPARE(menus[0]->text(), U("菜单"));
        QStringList items;
        for (QAction* action : menus[0]->menu()->actions()) items << action->text();
        QCOMPARE(items, QStringList({U("打开"), U("关闭"), U("更换")}));
        QVERIFY(w.findChild<QTimer*>(U("时钟1")));
    }

    void tabControl() {
        auto* tabs = console->control<QTabWidget>("选择夹1");
        // Nine pages; the four that hold controls are named after their commands, the empty ones
        // are not shown.
        QCOMPARE(tabs->count(), 9);
        const QStringList names{U("执行"), U("起号"), U("装备改造"), U("装改")};
        for (int page = 0; page < 9; ++page) {
            if (page < 4) {
                QCOMPARE(tabs->tabText(page), names[page]);
                QVERIFY(tabs->isTabVisible(page));
            } else {
                QVERIFY2(tabs->widget(page)->children().isEmpty(), "pages 5 to 9 are empty");
                QVERIFY(!tabs->isTabVisible(page));
            }
        }
    }

    void accountTable() {
        auto* view = console->control<QTableView>("超级列表框1");
        QVERIFY(!view->isSortingEnabled());
        // The table's own five columns, then the outcome and the time since the last change.
        const QStringList headers{
            U("序号"), U("账号"),  U("密码"), QString(), U("当前状态(注意执行到哪一步)"),
            U("结果"), U("无变化")};
        QCOMPARE(view->model()->columnCount(), 7);
        for (int column = 0; column < 7; ++column)
            QCOMPARE(view->model()->headerData(column, Qt::Horizontal).toString(), headers[column]);
    }


    // Every row number shows whole beside its check box, "1" to "200" alike: the picture of
    // the number cell differs from the same cell drawn empty, with an ellipsis, and with the
    // number's last digit cut off.
    void rowNumbersShowBesideTheirCheckBoxes() {
        console->window->show();
        QByteArray lines;
        for (int i = 1; i <= 200; ++i) lines += "user" + QByteArray::number(i) + "=pw\r\n";
        console->import(lines);
        auto* view = console->control<QTableView>("超级列表框1");
        AccountTableModel& model = console->window->tableModel();
        const int rows[] = {1, 9, 10, 99, 100, 200};
        const auto cellPicture = [&](int row) {
            const QModelIndex index = model.index(row - 1, 0);
            view->scrollTo(index);
            return view->viewport()->grab(view->visualRect(index)).toImage();
        };
        const auto drawnAs = [&](const std::function<std::string(int row)>& text) {
            for (int row : rows) console->rt.table.setCell(row, 0, text(row));
            model.refresh();
            std::vector<QImage> pictures;
            for (int row : rows) pictures.push_back(cellPicture(row));
            return pictures;
        };
        const auto numbers = drawnAs([](int row) { return std::to_string(row); });
        const std::pair<const char*, std::function<std::string(int)>> others[] = {
            {"empty", [](int) { return std::string(); }},
            {"an ellipsis", [](int) { return std::string("…"); }},
            {"its last digit cut off", [](int row) { return std::to_string(row / 10).substr(row < 10 ? 1 : 0); }},
        };
        for (const auto& [name, text] : others) {
            const auto pictures = drawnAs(text);
            for (std::size_t i = 0; i < std::size(rows); ++i)
                QVERIFY2(pictures[i] != numbers[i], qPrintable(QString("row %1 looks %2").arg(rows[i]).arg(name)));
        }
    }

    void controls_data() {
        QTest::addColumn<int>("index");
        const auto& controls = ExpectedControls();
        for (int i = 0; i < static_cast<int>(controls.size()); ++i) QTest::newRow(controls[i].id) << i;
    }

    void controls() {
        QFETCH(int, index);
        const Expected& e = ExpectedControls()[index];
        const QList<QWidget*> found = console->window->findChildren<QWidget*>(U(e.id));
        QCOMPARE(found.size(), 1);
        QWidget* widget = found[0];

        console->window->show();
        if (e.page > 0)
            QCOMPARE(widget->parentWidget(), console->control<QTabWidget>("选择夹1")->widget(e.page - 1));
        if (e.page == 0) QVERIFY(widget->isVisible());
        // Out of sight means hidden, not pushed beyond an edge.
        if (e.page == kHidden) QVERIFY(widget->isHidden());

        QStringList items;
        for (const char* item : e.items) items << U(item);
        switch (e.kind) {
            case Button:
                QVERIFY(qobject_cast<QPushButton*>(widget));
                QCOMPARE(qobject_cast<QPushButton*>(widget)->text(), U(e.caption));
                break;
            case CheckBox:
                QVERIFY(qobject_cast<QCheckBox*>(widget));
                QCOMPARE(qobject_cast<QCheckBox*>(widget)->text(), QString());
                break;
            case Label:
                QVERIFY(qobject_cast<QLabel*>(widget));
                QCOMPARE(qobject_cast<QLabel*>(widget)->text(), U(e.caption));
                break;
            case LineEdit:
                QVERIFY(qobject_cast<QLineEdit*>(widget));
                QCOMPARE(qobject_cast<QLineEdit*>(widget)->text(), U(e.caption));
                break;
            case ComboBox:
            case EditableComboBox: {
                auto* box = qobject_cast<QComboBox*>(widget);
                QVERIFY(box);
                QStringList offered;
                for (int i = 0; i < box->count(); ++i) offered << box->itemText(i);
                QCOMPARE(offered, items);
                QCOMPARE(box->isEditable(), e.kind == EditableComboBox);
                break;
            }
        }
    }

    // At the first size and at a laptop's 1280 x 800, every shown control is whole on screen;
    // the table grows with the window and its status column takes what the others leave.
    void everyControlReachable_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("first size") << QSize(MainWindow::kDefaultWidth, MainWindow::kDefaultHeight);
        QTest::newRow("1280x800") << QSize(1280, 800);
    }

    void everyControlReachable() {
        QFETCH(QSize, size);
        MainWindow& w = *console->window;
        w.resize(size);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        CheckReachable(w);
        QTableView& view = w.tableView();
        int columns = 0;
        for (int column = 0; column < AccountTableModel::kColumns; ++column)
            columns += view.columnWidth(column);
        QCOMPARE(columns, view.viewport()->width());
        QVERIFY(view.width() > w.width() / 2);
    }

    void tableGrowsWithTheWindow() {
        MainWindow& w = *console->window;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTableView& view = w.tableView();
        const QSize before = view.size();
        const int statusBefore = view.columnWidth(4);
        w.resize(w.width() + 200, w.height() + 100);
        QTRY_COMPARE(view.width(), before.width() + 200);
        QTRY_COMPARE(view.height(), before.height() + 100);
        QCOMPARE(view.columnWidth(4), statusBefore + 200);
    }

    // At the first size the log and the inspector are each as wide as the table, the log's
    // row filter shows "第200行" whole; a window made short takes its height from them, not
    // from the table, which keeps six rows.
    void roomAtTheFirstSizeAndTheTableFirstWhenSmall() {
        QByteArray file;
        for (int i = 1; i <= 200; ++i) file += "user" + QByteArray::number(i) + "=pw\r\n";
        console->import(file);
        MainWindow& w = *console->window;
        w.resize(MainWindow::kDefaultWidth, MainWindow::kDefaultHeight);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTableView& view = w.tableView();
        QTRY_VERIFY(w.logDock().isVisible());
        QVERIFY2(w.logDock().width() >= view.width() - 8, qPrintable(QString::number(w.logDock().width())));
        auto* filter = w.logDock().findChild<QComboBox*>(U("日志行筛选"));
        QVERIFY(filter);
        QCOMPARE(filter->itemText(filter->count() - 1), U("第200行"));
        QVERIFY2(filter->width() >= filter->fontMetrics().horizontalAdvance(U("第200行")) + 16,
                 qPrintable(QString::number(filter->width())));
        w.inspector().show();
        w.inspector().raise();
        QTRY_VERIFY(w.inspector().isVisible());
        QVERIFY2(w.inspector().width() >= view.width() - 8,
                 qPrintable(QString::number(w.inspector().width())));

        const int rowHeight = view.verticalHeader()->defaultSectionSize();
        const int logBefore = w.logDock().height();
        w.resize(MainWindow::kDefaultWidth, 460);
        QTRY_COMPARE(w.height(), 460);
        QTRY_VERIFY(view.viewport()->height() >= 6 * rowHeight);
        QVERIFY(w.inspector().height() < logBefore);
    }

    // Numbers 1 to 200 fit their column beside the check box; account columns fit the longest
    // account; the whole status text is the cell's tool tip.
    void cellsReadable() {
        QByteArray file;
        for (int i = 1; i <= 200; ++i) file += "account-with-a-long-name" + QByteArray::number(i) + "=pw\r\n";
        console->import(file);
        MainWindow& w = *console->window;
        w.show();
        QTableView& view = w.tableView();
        const QFontMetrics metrics = view.fontMetrics();
        const int box = view.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &view);
        QVERIFY(view.columnWidth(0) >= box + metrics.horizontalAdvance(QStringLiteral("200")) + 4);
        QVERIFY(view.columnWidth(1) >= metrics.horizontalAdvance(QStringLiteral("account-with-a-long-name200")));

        const std::string status = "这号没找到蜻蜓，执行不了下一步：请检查蜻蜓图片和区域设置是否正确";
        console->rt.table.setStatus(7, status);
        const QModelIndex cell = w.tableModel().index(6, 4);
        QTRY_COMPARE(cell.data().toString(), QString::fromStdString(status));
        QCOMPARE(cell.data(Qt::ToolTipRole).toString(), QString::fromStdString(status));
        QCOMPARE(w.tableModel().index(6, 1).data(Qt::ToolTipRole), QVariant());
    }

    // Dots in the password column unless revealed; the mask of 选择框2 as it always was.
    void passwordColumn_data() {
        QTest::addColumn<bool>("mask");
        QTest::addColumn<bool>("reveal");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        const QString dots = U(AccountTableModel::kHiddenPassword);
        const QString m = U("我是你爸，千变万化");
        QTest::newRow("plain") << false << false << "abc" << dots;
        QTest::newRow("revealed") << false << true << "abc" << "s3cret";
        QTest::newRow("masked") << true << false << m << dots;
        QTest::newRow("masked, revealed") << true << true << m << m;
    }

    void passwordColumn() {
        QFETCH(bool, mask);
        QFETCH(bool, reveal);
        QFETCH(QString, account);
        QFETCH(QString, password);
        console->control<QCheckBox>("选择框2")->setChecked(mask);
        console->import("abc=s3cret\r\n");
        console->control<QCheckBox>("显示密码")->setChecked(reveal);
        AccountTableModel& model = console->window->tableModel();
        QCOMPARE(model.index(0, 1).data().toString(), account);
        QCOMPARE(model.index(0, 2).data().toString(), password);
        QCOMPARE(console->rt.accountLines.snapshot(), std::vector<std::string>{"abc=s3cret"});
        // The dots hide the length too: a long password shows as many.
        console->control<QCheckBox>("显示密码")->setChecked(false);
        console->import("abc=a-much-longer-password\r\n");
        QCOMPARE(model.index(0, 2).data().toString(), U(AccountTableModel::kHiddenPassword));
    }

    // Size, dock sizes, combo choices (typed ones too) and check boxes come back in the next run;
    // the reveal box does not. (The table keeps six rows whatever the docks ask for.)
    void layoutRemembered() {
        MainWindow* w = console->window.get();
        w->resize(1000, 700);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const int firstHeight = w->logDock().height();
        // The dock area below the table, which holds the log's and the inspector's tabs.
        w->resizeDocks({&w->logDock()}, {360}, Qt::Vertical);
        QTRY_VERIFY(w->logDock().height() != firstHeight);
        const int logHeight = w->logDock().height();
        console->control<QComboBox>("组合框10")->setCurrentIndex(4);
        console->control<QComboBox>("组合框5")->setEditText(U("一键创号"));
        console->control<QComboBox>("组合框6")->setCurrentIndex(9);
        console->control<QCheckBox>("选择框4")->setChecked(true);
        console->control<QCheckBox>("选择框2")->setChecked(true);
        console->control<QCheckBox>("显示密码")->setChecked(true);

        console->window.reset();
        QVERIFY(QFile::exists(console->dir.filePath(U("界面.ini"))));
        console->reopen();
        w = console->window.get();
        QCOMPARE(w->size(), QSize(1000, 700));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_COMPARE(w->logDock().height(), logHeight);
        QCOMPARE(console->control<QComboBox>("组合框10")->currentText(), U("2键"));
        QCOMPARE(console->control<QComboBox>("组合框5")->currentText(), U("一键创号"));
        QCOMPARE(console->control<QComboBox>("组合框6")->currentText(), U("汉国"));
        QVERIFY(console->control<QCheckBox>("选择框4")->isChecked());
        QVERIFY(console->control<QCheckBox>("选择框2")->isChecked());
        QVERIFY(!console->control<QCheckBox>("选择框7")->isChecked());
        QVERIFY(!console->control<QCheckBox>("显示密码")->isChecked());
        // Workers read the restored choices.
        QCOMPARE(console->options.text("组合框10"), std::string("2键"));
        QVERIFY(console->options.isChecked("选择框4"));
    }

    // An unreadable layout file (here a folder) leaves the first layout.
    void brokenLayoutFileGivesFirstLayout() {
        console->window.reset();
        QVERIFY(QFile::remove(console->dir.filePath(U("界面.ini"))));
        QVERIFY(QDir(console->dir.path()).mkdir(U("界面.ini")));
        console->reopen();
        QCOMPARE(console->window->geometry(),
                 QRect(50, 50, MainWindow::kDefaultWidth, MainWindow::kDefaultHeight));
        QCOMPARE(console->control<QComboBox>("组合框10")->currentIndex(), 0);
    }

    // A FIFO at the layout file or at the lock file beside it: the window opens and closes
    // at once with the first layout, and what it saves comes back.
    void aFifoAtTheLayoutFileOrItsLock_data() {
        QTest::addColumn<QString>("fifo");
        QTest::newRow("layout file") << U("界面.ini");
        QTest::newRow("lock file") << U("界面.ini.lock");
    }
    void aFifoAtTheLayoutFileOrItsLock() {
        QFETCH(QString, fifo);
        console->window.reset();
        QFile::remove(console->dir.filePath(U("界面.ini")));
        const QString path = console->dir.filePath(fifo);
        QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
        {
            FifoWatchdog watchdog({path});
            console->reopen();
            QVERIFY2(!watchdog.released(), "the window waited on the FIFO as it opened");
            QCOMPARE(console->window->geometry(),
                     QRect(50, 50, MainWindow::kDefaultWidth, MainWindow::kDefaultHeight));
            console->control<QComboBox>("组合框10")->setCurrentIndex(4);
            console->window.reset();
            QVERIFY2(!watchdog.released(), "the window waited on the FIFO as it closed");
        }
        console->reopen();
        QCOMPARE(console->control<QComboBox>("组合框10")->currentText(), U("2键"));
    }

    // A layout file QSettings cannot read is moved aside with a line in the log, the window
    // starts with the first layout, and its layout is saved again at the exit.
    void aCorruptLayoutFileIsMovedAside() {
        console->window.reset();
        const QString path = console->dir.filePath(U("界面.ini"));
        const QByteArray garbage("\xff\xfe[window\x01\ngeometry=@ByteArray(\xfd\n");
        WriteFile(path, garbage);
        console->reopen();
        QCOMPARE(console->window->geometry(),
                 QRect(50, 50, MainWindow::kDefaultWidth, MainWindow::kDefaultHeight));
        QCOMPARE(ReadFile(path + U(".bad")), garbage);
        console->window->journal().log().flush();
        QStringList lines;
        for (const LogEntry& entry : console->window->journal().log().entries()) lines << entry.text;
        const QString said = lines.join(QLatin1Char('\n'));
        QVERIFY2(said.contains(U("is corrupt; moved aside to ") + path + U(".bad")), qPrintable(said));

        console->control<QComboBox>("组合框10")->setCurrentIndex(4);
        console->window.reset();
        QSettings saved(path, QSettings::IniFormat);
        QCOMPARE(saved.status(), QSettings::NoError);
        QCOMPARE(saved.value(U("choices/组合框10")).toString(), U("2键"));
        console->reopen();
        QCOMPARE(console->control<QComboBox>("组合框10")->currentText(), U("2键"));
    }

    void qtSpeaksChinese() {
        QVERIFY(InstallQtChineseTranslations(*QCoreApplication::instance()));
        QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Open);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), U("取消"));
        QCOMPARE(buttons.button(QDialogButtonBox::Open)->text(), U("打开"));
        // The file dialog's columns: a folder's kind, a file's size, its date.
        QCOMPARE(QFileIconProvider().type(QFileInfo(QDir::tempPath())), U("文件夹"));
        const QString size = QLocale().formattedDataSize(100);
        QVERIFY2(!size.contains(U("bytes")), qPrintable(size));
        const QString date = QLocale().toString(QDate(2027, 1, 4), QLocale::LongFormat);
        QVERIFY2(date.contains(U("年")), qPrintable(date));
    }

    void hoverTips_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("tip");
        const char* const tips[][2] = {
            {"一键登录", "点了就不要动鼠标，看状态栏等到出现：游戏已登录"},
            {"选择框2", "隐藏账密，一键登录之前设置"},
            {"选择框7", "一键创号"},
            {"编辑框8", "换多少数量写在这"},
            {"编辑框28", "角色取名"},
            {"开标题序号", "游戏标题显示数字"},
            {"选择框1", "全部打对钩"},
            {"选择框3", "使用自设按键"},
            {"按钮_tab索人1", "辅助按键只按1和2，识无敌技能按7和8"},
            {"枪王", "有无敌就无限占领"},
            {"选择框4", "无限原地"},
        };
        for (const auto& tip : tips) QTest::newRow(tip[0]) << U(tip[0]) << U(tip[1]);
    }

    void hoverTips() {
        QFETCH(QString, id);
        QFETCH(QString, tip);
        QWidget* widget = console->window->findChild<QWidget*>(id);
        QVERIFY(widget);
        QCOMPARE(widget->toolTip(), tip);
    }

    // Buttons and menu items without a command change nothing.
    void commandlessControlsDoNothing() {
        console->import("abc=1\r\ndef=2\r\n");
        console->rt.table.setChecked(2, 0);
        console->rt.table.setStatus(1, "游戏已登录");
        const auto before = console->rt.table.snapshot();
        const QWidgetList windowsBefore = QApplication::topLevelWidgets();
        const auto threadsBefore = console->rt.threads().startedCount();

        for (const char* id :
             {"全部继续", "全部暂停", "绑定", "解绑", "测试2", "测试1", "按钮9", "按钮_tab索人1"})
            console->control<QPushButton>(id)->click();
        // (The menu's items have commands: ConsoleBehaviourTest::menuItemsOpenTheFileDialogsAndQuit.)
        // A command would start its thread inside the click; what a handler posts runs here.
        QCoreApplication::processEvents();
        QCOMPARE(console->rt.threads().startedCount(), threadsBefore);

        const auto after = console->rt.table.snapshot();
        QCOMPARE(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            QCOMPARE(after[i].checked, before[i].checked);
            for (int c = 0; c < 5; ++c) QCOMPARE(after[i].cells[c], before[i].cells[c]);
        }
        QCOMPARE(console->rt.threads().runningCount(), std::size_t{0});
        QCOMPARE(console->rt.stoppableThreads.size(), std::size_t{0});
        QCOMPARE(console->rt.sideThreads.size(), std::size_t{0});
        QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore.size());
    }

private:
    std::unique_ptr<Console> console;
};

}  // namespace
}  // namespace orlo::test

QTEST_MAIN(orlo::test::ConsoleLayoutTest)
#include "console_layout_test.moc"
