// The main window's controls, captions, items, placement and hover tips.

#include "console/console_fixture.h"
#include "orlo/console/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <vector>

namespace orlo::test {
namespace {

enum Kind { Button, CheckBox, ComboBox, EditableComboBox, LineEdit, Label };

struct Expected {
    const char* id;
    Kind kind;
    int page;        // 0 the window, 1 to 9 a page of 选择夹1, -1 not fixed
    QRect geometry;  // null: placement not fixed
    const char* caption;
    std::vector<const char*> items;
};

const std::vector<Expected>& ExpectedControls() {
    static const std::vector<Expected> controls{
        {"一键登录", Button, 0, QRect(10, 259, 64, 32), "一键登录", {}},
        {"选择框7", CheckBox, 0, QRect(73, 274, 16, 16), "", {}},
        {"按钮_开始游戏", Button, 0, QRect(132, 259, 64, 25), "开始执行", {}},
        {"组合框1",
         EditableComboBox,
         0,
         QRect(198, 261, 120, 25),
         "",
         {"一键猜拳", "一键所有号自动打怪", "下一点", "原地复活", "安全复活", "上马", "锁人tab", "叉号",
          "一键点数车", "国旗1", "国旗2", "国旗3", "国旗4", "国旗5", "召唤战车", "邀请坐车", "确定",
          "下战车"}},
        {"全部停止", Button, 0, QRect(17, 300, 55, 32), "停止", {}},
        {"段位1", Button, 0, QRect(89, 296, 45, 21), "段位", {}},
        {"组合框2",
         ComboBox,
         0,
         QRect(136, 297, 64, 20),
         "",
         {"初级场", "中级场", "高级场", "会自动继续报名剩下所有场次", "出段位场"}},
        {"标签2", Label, 0, QRect(223, 301, 24, 16), "全选", {}},
        {"选择框1", CheckBox, 0, QRect(257, 302, 16, 16), "", {}},
        {"按钮8", Button, 0, QRect(280, 294, 32, 21), "反选", {}},
        {"枪王", Button, 0, QRect(88, 323, 45, 21), "枪王", {}},
        {"组合框3", ComboBox, 0, QRect(135, 323, 64, 20), "", {"到图腾", "到大将", "占领", "出密室"}},
        {"选择框4", CheckBox, 0, QRect(72, 327, 16, 16), "", {}},
        {"开标题序号", Button, 0, QRect(232, 328, 83, 24), "开标题序号", {}},
        {"键2", Button, 0, QRect(8, 352, 32, 24), "按", {}},
        {"组合框10",
         ComboBox,
         0,
         QRect(48, 355, 112, 20),
         "",
         {"循环按F1到F3", "战天斗地自动打人", "战天斗地自动打怪", "1键", "2键", "无限按A", "F1键", "F2键",
          "循环按F1到F9"}},
        {"按钮1", Button, 0, QRect(4, 379, 64, 24), "账密路径", {}},
        {"编辑框1", LineEdit, 0, QRect(72, 379, 88, 24), "", {}},
        {"按钮_功能1", Button, 0, QRect(160, 408, 40, 25), "砸车", {}},
        {"组合框12", ComboBox, 0, QRect(208, 408, 96, 20), "", {"发家致富功能", "海妖AI打", "拉繁荣度"}},
        {"按钮3", Button, 0, QRect(4, 412, 64, 24), "游戏路径", {}},
        {"编辑框2", LineEdit, 0, QRect(72, 414, 88, 25), "", {}},
        {"按钮_功能", Button, 0, QRect(160, 440, 40, 25), "功能", {}},
        {"组合框9",
         ComboBox,
         0,
         QRect(208, 440, 96, 20),
         "",
         {"兄弟会砍家族车", "兄弟会砍大臣", "领奇遇宝箱开启", "活跃120宝箱领取", "换绑银", "日日惊喜宝箱30天",
          "无限原地复活", "按ESC点叉号集合"}},
        {"按钮2", Button, 0, QRect(0, 440, 72, 24), "关所有游戏", {}},
        {"停止登录", Button, 0, QRect(3, 588, 64, 25), "停止登录", {}},
        {"选择框2", CheckBox, 0, QRect(250, 3, 16, 16), "", {}},
        {"按钮_输入账号", Button, 0, QRect(488, 416, 64, 32), "输入账号", {}},
        {"测试", Button, 0, QRect(464, 404, 45, 32), "测试", {}},
        {"一阶装改", Button, 1, QRect(0, 25, 32, 16), "执行", {}},
        {"组合框15",
         EditableComboBox,
         1,
         QRect(35, 25, 269, 20),
         "",
         {"换一阶工资包", "封印换列仙传", "11龙星套镶嵌带鉴定", "测试"}},
        {"编辑框8", LineEdit, 1, QRect(0, 48, 24, 18), "", {}},
        {"起号", Button, 2, QRect(2, 28, 32, 22), "起号", {}},
        {"组合框5", EditableComboBox, 2, QRect(37, 29, 80, 20), "", {"到30级", "凤凰城任务合集"}},
        {"编辑框28", LineEdit, 2, QRect(2, 56, 32, 18), "", {}},
        {"组合框6",
         ComboBox,
         2,
         QRect(36, 56, 46, 20),
         "",
         {"楚国", "吴国", "魏国", "燕国", "齐国", "宋国", "周国", "唐国", "赵国", "汉国"}},
        {"装改", Button, 4, QRect(8, 32, 32, 22), "装改", {}},
        {"组合框11", EditableComboBox, 4, QRect(48, 32, 168, 20), "", {"兑换风火蒲团*100券"}},
        // Controls without a command: identifier, kind, caption or items; page where fixed.
        {"按钮9", Button, 1, QRect(), "1键", {}},
        {"装备改造", Button, 3, QRect(), "装改", {}},
        {"装改1", Button, -1, QRect(), "装改", {}},
        {"测试2", Button, -1, QRect(), "隐藏", {}},
        {"测试1", Button, -1, QRect(), "归位", {}},
        {"解绑", Button, -1, QRect(), "解绑", {}},
        {"绑定", Button, -1, QRect(), "绑定", {}},
        {"全部继续", Button, -1, QRect(), "继续", {}},
        {"全部暂停", Button, -1, QRect(), "暂停", {}},
        {"按钮_tab索人1", Button, -1, QRect(), "tab索人", {}},
        {"组合框4", ComboBox, 1, QRect(), "", {"1", "2", "3", "4", "5", "6"}},
        {"组合框7", ComboBox, 3, QRect(), "", {}},
        {"组合框13", ComboBox, -1, QRect(), "", {"兑换风火蒲团*100券"}},
        {"选择框3", CheckBox, -1, QRect(), "", {}},
        {"编辑框3", LineEdit, -1, QRect(), "1482, 716", {}},
        {"编辑框4", LineEdit, -1, QRect(), "1117, 777, 1166, 815", {}},
        {"编辑框5", LineEdit, -1, QRect(), "1269, 121", {}},
        {"编辑框6", LineEdit, -1, QRect(), "", {}},
        {"编辑框7", LineEdit, -1, QRect(), "", {}},
        {"编辑框x", LineEdit, -1, QRect(), "", {}},
        {"编辑框y", LineEdit, -1, QRect(), "", {}},
        {"标签3", Label, 1, QRect(), "", {}},
        {"标签7", Label, 1, QRect(), "", {}},
    };
    return controls;
}

QString U(const char* text) { return QString::fromUtf8(text); }

class ConsoleLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void init() { console = std::make_unique<Console>(); }
    void cleanup() { console.reset(); }

    void window() {
        MainWindow& w = *console->window;
        QCOMPARE(w.windowTitle(), U("Orlo专用V1.0"));
        QCOMPARE(w.geometry(), QRect(50, 50, 319, 641));
        const QList<QAction*> menus = w.menuBar()->actions();
        QCOMPARE(menus.size(), 1);
        QCOMPARE(menus[0]->text(), U("菜单"));
        QStringList items;
        for (QAction* action : menus[0]->menu()->actions()) items << action->text();
        QCOMPARE(items, QStringList({U("打开"), U("关闭"), U("更换")}));
        QVERIFY(w.findChild<QTimer*>(U("时钟1")));
    }

    void tabControl() {
        auto* tabs = console->control<QTabWidget>("选择夹1");
        QCOMPARE(tabs->parentWidget(), console->window->centralWidget());
        QCOMPARE(tabs->geometry(), QRect(0, 472, 314, 120));
        QCOMPARE(tabs->count(), 9);
        for (int page = 0; page < 9; ++page) {
            QCOMPARE(tabs->tabText(page), QString::number(page + 1));
            if (page >= 4) QVERIFY2(tabs->widget(page)->children().isEmpty(), "pages 5 to 9 are empty");
        }
    }

    void accountTable() {
        auto* view = console->control<QTableView>("超级列表框1");
        QCOMPARE(view->parentWidget(), console->window->centralWidget());
        QCOMPARE(view->geometry(), QRect(4, 25, 333, 229));
        QVERIFY(!view->isSortingEnabled());
        const QStringList headers{U("序号"), U("账号"), U("密码"), QString(),
                                  U("当前状态(注意执行到哪一步)")};
        const int widths[] = {36, 37, 37, 1, 195};
        QCOMPARE(view->model()->columnCount(), 5);
        for (int column = 0; column < 5; ++column) {
            QCOMPARE(view->model()->headerData(column, Qt::Horizontal).toString(), headers[column]);
            QCOMPARE(view->columnWidth(column), widths[column]);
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

        if (e.page == 0) QCOMPARE(widget->parentWidget(), console->window->centralWidget());
        if (e.page > 0)
            QCOMPARE(widget->parentWidget(), console->control<QTabWidget>("选择夹1")->widget(e.page - 1));
        if (!e.geometry.isNull()) QCOMPARE(widget->geometry(), e.geometry);

        QStringList items;
        for (const char* item : e.items) items << U(item);
        switch (e.kind) {
            case Button:
                QVERIFY(qobject_cast<QPushButton*>(widget));
                QCOMPARE(qobject_cast<QPushButton*>(widget)->text(), U(e.caption));
                break;
            case CheckBox:
                QVERIFY(qobject_cast<QCheckBox*>(widget));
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

        for (const char* id :
             {"全部继续", "全部暂停", "绑定", "解绑", "测试2", "测试1", "按钮9", "按钮_tab索人1"})
            console->control<QPushButton>(id)->click();
        for (QAction* action : console->window->menuBar()->actions()[0]->menu()->actions()) action->trigger();
        QTest::qWait(50);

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
