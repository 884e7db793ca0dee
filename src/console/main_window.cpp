#include "orlo/console/main_window.h"

#include "orlo/base/file_read.h"
#include "orlo/base/file_write.h"
#include "orlo/base/log.h"
#include "orlo/console/control_defs.h"
#include "orlo/console/fleet_dock.h"
#include "orlo/console/inspector_dock.h"
#include "orlo/console/journal.h"
#include "orlo/console/log_dock.h"
#include "orlo/console/panel_layout.h"
#include "orlo/console/template_kit_dialog.h"
#include "orlo/core/account_import.h"
#include "orlo/core/commands.h"
#include "orlo/core/settings.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace orlo {
namespace {

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The reveal box of the password column: ours, not one of the option boxes workers read.
constexpr const char* kRevealPasswordsId = "显示密码";

QWidget* CreateControl(const ControlDef& spec, QWidget* parent) {
    QWidget* widget = nullptr;
    switch (spec.kind) {
        case ControlKind::Button: {
            auto* button = new QPushButton(Utf8(spec.caption), parent);
            button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            widget = button;
            break;
        }
        case ControlKind::CheckBox:
            widget = new QCheckBox(parent);
            break;
        case ControlKind::Label:
            widget = new QLabel(Utf8(spec.caption), parent);
            break;
        case ControlKind::LineEdit:
            widget = new QLineEdit(Utf8(spec.caption), parent);
            break;
        case ControlKind::ComboBox:
        case ControlKind::EditableComboBox: {
            auto* box = new QComboBox(parent);
            for (const char* item : spec.items) box->addItem(Utf8(item));
            if (spec.kind == ControlKind::EditableComboBox) {
                // The operator may type a mode that is not in the list; typing adds no item.
                box->setEditable(true);
                box->setInsertPolicy(QComboBox::NoInsert);
            }
            // The box stays narrow enough for the panel; its drop-down list is as wide as its
            // longest item.
            box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            box->setMinimumContentsLength(6);
            box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 24);
            widget = box;
            break;
        }
    }
    widget->setObjectName(Utf8(spec.id));
    return widget;
}

// Small edit boxes (a quantity, a name prefix) need no more room than a few characters.
void SizeEditBox(QLineEdit* edit) {
    const QString id = edit->objectName();
    if (id == Utf8(kExchangeQuantityBox.name) || id == Utf8(kNamePrefixBox.name))
        edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 8 + 12);
}

// Lays out one line of controls; "~text" items become caption labels of ours.
QHBoxLayout* LayOutLine(const PanelLine& line, const std::map<QString, QWidget*>& controls, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    bool stretches = false;
    for (std::string_view item : line.items) {
        if (item.starts_with('~')) {
            auto* caption = new QLabel(Utf8(item.substr(1)), parent);
            row->addWidget(caption);
            continue;
        }
        const auto found = controls.find(Utf8(item));
        if (found == controls.end()) qFatal("panel names an unknown control %s", std::string(item).c_str());
        QWidget* widget = found->second;
        widget->setParent(parent);
        const bool wide = qobject_cast<QComboBox*>(widget) ||
                          (qobject_cast<QLineEdit*>(widget) && widget->maximumWidth() == QWIDGETSIZE_MAX);
        row->addWidget(widget, wide ? 1 : 0);
        stretches = stretches || wide;
    }
    if (!stretches) row->addStretch(1);
    return row;
}

// The tab control 选择夹1: a page for each of its pages, their lines laid out.
QTabWidget* LayOutTabs(QWidget* panel, const std::map<QString, QWidget*>& controls) {
    auto* tabs = new QTabWidget(panel);
    tabs->setObjectName(Utf8(kTabControlId));
    tabs->setUsesScrollButtons(false);
    tabs->tabBar()->setExpanding(false);
    const auto& pages = TabPageLines();
    for (int page = 1; page <= kTabPages; ++page) {
        auto* pageWidget = new QWidget;
        pageWidget->setObjectName(QStringLiteral("%1_%2").arg(Utf8(kTabControlId)).arg(page));
        tabs->addTab(pageWidget, Utf8(TabPageNames()[static_cast<std::size_t>(page - 1)]));
        if (pages[page - 1].empty()) {
            tabs->setTabVisible(page - 1, false);  // pages 5 to 9 hold nothing, not even a layout
            continue;
        }
        auto* lines = new QVBoxLayout(pageWidget);
        for (const PanelLine& line : pages[page - 1])
            lines->addLayout(LayOutLine(line, controls, pageWidget));
        lines->addStretch(1);
    }
    return tabs;
}

// The command panel: a column of its groups, then the tab control.
void LayOutPanel(QWidget* panel, const std::map<QString, QWidget*>& controls) {
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(6);
    for (const PanelGroup& group : PanelGroups()) {
        QWidget* box = group.title[0] ? new QGroupBox(Utf8(group.title), panel) : new QWidget(panel);
        auto* lines = new QVBoxLayout(box);
        if (!group.title[0]) lines->setContentsMargins(0, 0, 0, 0);
        for (const PanelLine& line : group.lines) lines->addLayout(LayOutLine(line, controls, box));
        column->addWidget(box);
    }
    column->addWidget(LayOutTabs(panel, controls));
    column->addStretch(1);
}

// The stop button is the one an operator looks for in a hurry.
void EmphasizeStopButton(QWidget* stop) {
    QFont bold = stop->font();
    bold.setBold(true);
    stop->setFont(bold);
    stop->setMinimumHeight(stop->sizeHint().height() + 8);
}

}  // namespace

QString DefaultLogFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("logs"));
}

MainWindow::MainWindow(Runtime& rt, ControlOptions& options, const QString& logFolder, QWidget* parent)
    : QMainWindow(parent), rt_(rt), options_(options), bridge_(std::make_shared<Bridge>()) {
    bridge_->target = this;
    // Both run on whichever thread starts or ends a thread, or has something to say: they
    // only post to the GUI thread, at most one button refresh at a time.
    threadListener_ = rt_.threads().subscribe([bridge = bridge_] {
        if (bridge->refreshPending.exchange(true)) return;
        std::lock_guard lock(bridge->mutex);
        if (MainWindow* window = bridge->target)
            QMetaObject::invokeMethod(window, [window] { window->refreshCommandButtons(); }, Qt::QueuedConnection);
    });
    rt_.setMessageSink([bridge = bridge_](std::string_view text) {
        const QString message = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        std::lock_guard lock(bridge->mutex);
        if (MainWindow* window = bridge->target)
            QMetaObject::invokeMethod(window, [window, message] { window->showMessage(message); },
                                      Qt::QueuedConnection);
    });
    journal_ = new ConsoleJournal(rt_, logFolder, this);
    buildControls();
    buildDocks();
    attachTips();
    setUpDesktopAutomation();
    loadSettings();
    restoreLayout();
    options_.follow(this);
    wireTable();
    restoreSession();
}

bool MainWindow::restoresSession() const { return restoreSessionAction_->isChecked(); }

void MainWindow::setRestoresSession(bool on) { restoreSessionAction_->setChecked(on); }

void MainWindow::restoreSession() {
    if (!session_ || !restoresSession() || session_->accountFile.isEmpty()) return;
    const Session session = *session_;
    session_.reset();
    control(kAccountFileBox)->setText(session.accountFile);
    if (!importAccounts()) return;  // the message says why
    if (rt_.table.rowCount() != session.rows) {
        journal_->message(Utf8("上次的账号文件现在有%1个账号（上次%2个）：勾选没有恢复，全部勾选")
                              .arg(rt_.table.rowCount())
                              .arg(session.rows));
        return;
    }
    for (int row = 1; row <= session.rows; ++row)
        rt_.table.setChecked(row, session.checked.contains(row) ? 1 : 0);
    journal_->message(
        Utf8("恢复上次的账号表：%1个账号，勾选%2个").arg(session.rows).arg(session.checked.size()));
}

MainWindow::~MainWindow() {
    rt_.setMessageSink({});
    rt_.threads().unsubscribe(threadListener_);
    {
        std::lock_guard lock(bridge_->mutex);  // a notice already on its way posts nothing more
        bridge_->target = nullptr;
    }
    saveSettings();
    saveLayout();
    delete journal_;  // stops following the table and the log before the window goes
    journal_ = nullptr;
}

void MainWindow::buildControls() {
    setWindowTitle(Utf8(kWindowTitle));

    QMenu* menu = menuBar()->addMenu(Utf8("菜单"));
    // "打开" chooses an account file, "更换" another game path, "关闭" quits.
    menu->addAction(Utf8("打开"), this, [this] { chooseAccountFile(); })->setObjectName(Utf8("菜单打开"));
    menu->addAction(Utf8("关闭"), this, [this] { close(); })->setObjectName(Utf8("菜单关闭"));
    menu->addAction(Utf8("更换"), this, [this] { chooseGamePath(); })->setObjectName(Utf8("菜单更换"));

    buildAccountTable();

    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("命令面板"));
    const std::map<QString, QWidget*> controls = createPanelControls(panel);
    LayOutPanel(panel, controls);
    for (std::string_view id : HiddenControls()) controls.at(Utf8(id))->hide();
    EmphasizeStopButton(controls.at(Utf8(kStopAllButton.name)));
    dockPanel(panel);

    auto* clock = new QTimer(this);  // the window's timer; nothing starts it
    clock->setObjectName(Utf8("时钟1"));

    setGeometry(kWindowX, kWindowY, kDefaultWidth, kDefaultHeight);
}

void MainWindow::buildAccountTable() {
    model_ = new AccountTableModel(rt_.table, &rt_.rowOutcomes, this);
    model_->setStaleAfter(kDefaultStaleAfterMs);
    view_ = new QTableView(this);
    setCentralWidget(view_);
    view_->setObjectName(Utf8(kAccountTableId));
    view_->setModel(model_);
    view_->setSortingEnabled(false);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setShowGrid(false);
    view_->setWordWrap(false);
    view_->setTextElideMode(Qt::ElideRight);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the status column takes what is left
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    QHeaderView* header = view_->horizontalHeader();
    header->setHighlightSections(false);
    header->setMinimumSectionSize(8);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(AccountTable::kStatusColumn, QHeaderView::Stretch);
    connect(model_, &AccountTableModel::accountCellsChanged, this, &MainWindow::fitColumns);
    fitColumns();
    view_->setMinimumWidth(240);
    // A small window takes its height from the docks below before the table: six rows stay.
    view_->setMinimumHeight(view_->horizontalHeader()->sizeHint().height() +
                            6 * view_->verticalHeader()->defaultSectionSize() + 2 * view_->frameWidth());
}

std::map<QString, QWidget*> MainWindow::createPanelControls(QWidget* panel) {
    std::map<QString, QWidget*> controls;
    for (const ControlDef& def : ControlDefs()) {
        QWidget* widget = CreateControl(def, panel);
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) SizeEditBox(edit);
        controls[widget->objectName()] = widget;
    }
    auto* reveal = new QCheckBox(Utf8("显示密码"), panel);
    reveal->setObjectName(Utf8(kRevealPasswordsId));
    reveal->setToolTip(Utf8("密码列显示密码本身，不显示圆点"));
    connect(reveal, &QCheckBox::toggled, model_, &AccountTableModel::setPasswordsRevealed);
    connect(reveal, &QCheckBox::toggled, this, &MainWindow::fitColumns);
    controls[reveal->objectName()] = reveal;
    return controls;
}

void MainWindow::dockPanel(QWidget* panel) {
    // A very short window scrolls the panel rather than cutting controls off.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("命令面板滚动"));
    scroll->setWidget(panel);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumWidth(panel->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width());

    // The panel is a dock on the right that spans the window's height; the log and the
    // inspector dock below the table only.
    panelDock_ = new QDockWidget(Utf8("命令"), this);
    panelDock_->setObjectName(QStringLiteral("命令窗"));
    panelDock_->setFeatures(QDockWidget::DockWidgetMovable);  // never closed: it holds the commands
    panelDock_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    panelDock_->setWidget(scroll);
    setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    addDockWidget(Qt::RightDockWidgetArea, panelDock_);
}

namespace {

bool AnyRowChecked(const AccountTable& table) {
    for (const TableRow& row : table.snapshot())
        if (row.checked) return true;
    return false;
}

// The buttons that start a command, as the operator reads them in the log.
constexpr ButtonId kCommandButtons[] = {
    kLoginButton,        kFieldActionButton, kStopAllButton,   kArenaButton,        kSiegeButton,
    kNumberTitlesButton, kKeyCyclingButton,  kSmashCartButton, kDailyFeatureButton, kCloseClientsButton,
    kStopLoginButton,    kTestButton,        kExchangeButton,  kCreationButton,     kFourthTierButton};

}  // namespace

void MainWindow::buildDocks() {
    setDockNestingEnabled(true);
    logDock_ = new LogDock(journal_->log(), this);
    addDockWidget(Qt::BottomDockWidgetArea, logDock_);
    inspector_ = new InspectorDock(rt_, clientWindows_, this);
    // The log and the inspector share the room below the table as two tabs, each as wide as
    // the table: side by side, neither had room for its lines at the first size.
    tabifyDockWidget(logDock_, inspector_);
    // The fleet's view, a third tab: hidden until the operator shows it from the menu (the fleet
    // is off by default); where it was and whether it showed is remembered with the layout.
    fleetDock_ = new FleetDock(this);
    tabifyDockWidget(inspector_, fleetDock_);
    fleetDock_->hide();
    logDock_->raise();
    QMenu* view = menuBar()->addMenu(Utf8("视图"));
    view->addAction(logDock_->toggleViewAction());
    view->addAction(inspector_->toggleViewAction());
    view->addAction(fleetDock_->toggleViewAction());
    // A running row that shows no change for this long is marked in the table.
    QMenu* stale = view->addMenu(Utf8("无变化多久标出"));
    stale->setObjectName(Utf8("无变化标出"));
    auto* staleChoices = new QActionGroup(stale);
    for (const auto& [label, ms] :
         {std::pair{"不标出", 0}, std::pair{"1分钟", 60000}, std::pair{"2分钟", 120000},
          std::pair{"5分钟", 300000}, std::pair{"10分钟", 600000}}) {
        QAction* choice = stale->addAction(Utf8(label), this, [this, ms = ms] { model_->setStaleAfter(ms); });
        choice->setObjectName(Utf8("无变化标出") + Utf8(label));
        choice->setCheckable(true);
        choice->setData(ms);
        choice->setChecked(ms == model_->staleAfter());
        staleChoices->addAction(choice);
    }
    QMenu* tools = menuBar()->addMenu(Utf8("工具"));
    QAction* kit = tools->addAction(Utf8("模板工具…"), this, [this] { openTemplateKit(); });
    kit->setObjectName(Utf8("模板工具"));
    QMenu* settings = menuBar()->addMenu(Utf8("设置"));
    restoreSessionAction_ = settings->addAction(Utf8("启动时恢复上次的账号表"));
    restoreSessionAction_->setObjectName(Utf8("恢复上次账号表"));
    restoreSessionAction_->setCheckable(true);
    restoreSessionAction_->setToolTip(Utf8("下次启动时再导入这次最后导入的账号文件，并恢复各行的勾选"));
    QAction* wine = settings->addAction(Utf8("Wine…"), this, [this] { openWineSettings(); });
    wine->setObjectName(Utf8("Wine设置"));
    QAction* fleet = settings->addAction(Utf8("机群…"), this, [this] { openFleetSettings(); });
    fleet->setObjectName(Utf8("机群设置"));
    connect(inspector_, &InspectorDock::templateKitRequested, this, [this] { openTemplateKit(); });
    // The inspector follows the selected row.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, inspector_,
            [this](const QModelIndex& current) { inspector_->setRow(current.isValid() ? current.row() + 1 : 0); });

    journal_->attachStatusBar(statusBar());
    auto follow = [this] {
        journal_->updateStatusBar();
        logDock_->setRowCount(model_->rowCount());
    };
    connect(model_, &QAbstractItemModel::dataChanged, journal_, follow);
    connect(model_, &QAbstractItemModel::rowsInserted, journal_, follow);
    connect(model_, &QAbstractItemModel::rowsRemoved, journal_, follow);

    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = view_->indexAt(at);
        if (!index.isValid()) return;
        rowMenu(index.row() + 1)->popup(view_->viewport()->mapToGlobal(at));
    });
}

TemplateKitDialog* MainWindow::openTemplateKit() {
    inspector_->show();  // the engine copies frames only while the inspector is shown
    inspector_->raise();
    inspector_->refresh();
    if (!templateKit_) {
        templateKit_ = new TemplateKitDialog(rt_.programDirectory, templateNames_,
                                             [this] { return inspector_->frameImage(); }, this);
    } else {
        templateKit_->takeFrame();
    }
    templateKit_->show();
    templateKit_->raise();
    templateKit_->activateWindow();
    return templateKit_;
}

QMenu* MainWindow::rowMenu(int row) {
    auto* menu = new QMenu(this);
    menu->setObjectName(Utf8("行菜单"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* stop = menu->addAction(Utf8("停止这一行"), this, [this, row] { stopRow(row); });
    stop->setObjectName(Utf8("停止这一行"));
    QAction* raise = menu->addAction(Utf8("窗口提到最前"), this, [this, row] { raiseRowWindow(row); });
    raise->setObjectName(Utf8("窗口提到最前"));
    raise->setEnabled(clientWindows_.raise && rt_.gameWindows.forRow(row).value_or(0) != 0);
    QAction* inspect = menu->addAction(Utf8("打开检查器"), this, [this, row] {
        selectRow(row);
        inspector_->setRow(row);
        inspector_->show();
        inspector_->raise();
    });
    inspect->setObjectName(Utf8("打开检查器"));
    QAction* logOnly = menu->addAction(Utf8("只看这一行的日志"), this, [this, row] {
        logDock_->show();
        logDock_->raise();
        logDock_->setRowFilter(row);
    });
    logOnly->setObjectName(Utf8("只看这一行的日志"));
    return menu;
}

void MainWindow::selectRow(int row) {
    if (row < 1 || row > model_->rowCount()) return;
    view_->selectRow(row - 1);
    view_->scrollTo(model_->index(row - 1, 0));
}

void MainWindow::stopRow(int row) {
    journal_->commandPressed(Utf8("停止第%1行").arg(row));
    rt_.runCommand([row](Runtime& rt) { StopRow(rt, row); });
}

bool MainWindow::raiseRowWindow(int row) {
    const WindowHandle window = rt_.gameWindows.forRow(row).value_or(0);
    const bool raised = window != 0 && clientWindows_.raise && clientWindows_.raise(window);
    if (!raised) journal_->message(Utf8("第%1行的游戏窗口提不到最前：窗口不在了").arg(row));
    return raised;
}

void MainWindow::attachTips() {
    for (const ControlTip& tip : ControlTips())
        if (QWidget* widget = control(tip.id)) widget->setToolTip(Utf8(tip.tip));
}

void MainWindow::setUpDesktopAutomation() {
    if (rt_.programDirectory.empty())
        rt_.programDirectory = QCoreApplication::applicationDirPath().toStdString();
    rt_.pool.desktop().SetPath(rt_.programDirectory);
    rt_.pool.desktop().SetDict(0, "zk.txt");
}

void MainWindow::loadSettings() {
    std::error_code error;
    rt_.startupDirectory = std::filesystem::current_path(error).string();
    const auto directory = PathFromUtf8(rt_.startupDirectory);
    for (const SettingsFile& file : kSettingsFiles) {
        const std::string text = LoadSettingText(directory, file.fileName);
        auto* edit = control(file.box);
        edit->setText(QString::fromStdString(text));
        edit->setCursorPosition(0);  // a long path shows its beginning
    }
}

void MainWindow::saveSettings() const {
    const auto directory = PathFromUtf8(rt_.startupDirectory);
    for (const SettingsFile& file : kSettingsFiles)
        SaveSettingText(directory, file.fileName,
                        control(file.box)->text().toStdString());
}

QDialog* MainWindow::openWineSettings() {
    const auto directory = PathFromUtf8(rt_.startupDirectory);
    auto* dialog = new QDialog(this);
    dialog->setObjectName(Utf8("Wine设置"));
    dialog->setWindowTitle(Utf8("Wine 设置"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* form = new QFormLayout(dialog);
    auto* hint = new QLabel(Utf8("游戏路径是 Windows 程序时，用 Wine 启动游戏。留空用默认值。"), dialog);
    hint->setWordWrap(true);
    form->addRow(hint);
    auto* command =
        new QLineEdit(QString::fromStdString(LoadSettingText(directory, kWineCommandFile)), dialog);
    command->setObjectName(Utf8("Wine命令"));
    command->setPlaceholderText(Utf8("wine（在 PATH 中查找）"));
    auto* prefix = new QLineEdit(QString::fromStdString(LoadSettingText(directory, kWinePrefixFile)), dialog);
    prefix->setObjectName(Utf8("Wine前缀"));
    prefix->setPlaceholderText(Utf8("WINEPREFIX 环境变量，否则 ~/.wine"));
    form->addRow(Utf8("Wine 程序"), command);
    form->addRow(Utf8("Wine 前缀"), prefix);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(Utf8("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(Utf8("取消"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, command, prefix, directory] {
        const std::string c = command->text().trimmed().toStdString();
        const std::string p = prefix->text().trimmed().toStdString();
        if (!SaveSettingText(directory, kWineCommandFile, c) ||
            !SaveSettingText(directory, kWinePrefixFile, p)) {
            showMessage(Utf8("Wine 设置没能保存到启动目录。"));
            return;
        }
        Log(LogLevel::Info, "Wine settings: command \"" + (c.empty() ? std::string("wine") : c) +
                                "\", prefix \"" + (p.empty() ? std::string("(default)") : p) + "\"");
        if (wineSettings_) wineSettings_(c, p);
        dialog->accept();
    });
    dialog->open();
    return dialog;
}

QDialog* MainWindow::openFleetSettings() {
    const FleetSettings saved = LoadFleetSettings(rt_.startupDirectory);
    auto* dialog = new QDialog(this);
    dialog->setObjectName(Utf8("机群设置"));
    dialog->setWindowTitle(Utf8("机群设置"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* form = new QFormLayout(dialog);
    auto* hint = new QLabel(
        Utf8("本机把各行的状态发到机群的 Redis，并执行机群发来的控制台命令。地址留空则不加入机群。"), dialog);
    hint->setWordWrap(true);
    form->addRow(hint);
    auto* url = new QLineEdit(QString::fromStdString(saved.url), dialog);
    url->setObjectName(Utf8("机群地址"));
    url->setPlaceholderText(Utf8("redis://主机:6379（本版没有 TLS：不支持 rediss://）"));
    auto* user = new QLineEdit(QString::fromStdString(saved.user), dialog);
    user->setObjectName(Utf8("机群用户"));
    user->setPlaceholderText(Utf8("本机的 ACL 用户，如 orlo-机器名"));
    auto* password = new QLineEdit(QString::fromStdString(saved.password), dialog);
    password->setObjectName(Utf8("机群密码"));
    password->setEchoMode(QLineEdit::Password);
    auto* machine = new QLineEdit(QString::fromStdString(saved.machine), dialog);
    machine->setObjectName(Utf8("机群机器"));
    form->addRow(Utf8("地址"), url);
    form->addRow(Utf8("用户"), user);
    form->addRow(Utf8("密码"), password);
    form->addRow(Utf8("机器名"), machine);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(Utf8("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(Utf8("取消"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, url, user, password, machine] {
        FleetSettings settings{url->text().trimmed().toStdString(), user->text().trimmed().toStdString(),
                               password->text().toStdString(), machine->text().trimmed().toStdString()};
        std::string problem;
        if (settings.enabled() && !ParseBrokerUrl(settings.url, problem)) {
            showMessage(Utf8("机群地址不对：") + QString::fromStdString(problem));
            return;
        }
        if (!ValidMachineName(settings.machine)) {
            showMessage(Utf8("机器名只能用 1 到 64 个字母、数字、- 和 _。"));
            return;
        }
        if (!SaveFleetSettings(rt_.startupDirectory, settings)) {
            showMessage(Utf8("机群设置没能保存到启动目录。"));
            return;
        }
        // The password stays out of the log.
        Log(LogLevel::Info, "fleet settings: " + (settings.enabled() ? settings.url : std::string("(off)")) +
                                ", user \"" + settings.user + "\", machine \"" + settings.machine + "\"");
        if (fleetSettings_) fleetSettings_(settings);
        dialog->accept();
    });
    dialog->open();
    return dialog;
}

QString MainWindow::layoutFile() const {
    return QDir(QString::fromStdString(rt_.startupDirectory)).filePath(Utf8(kLayoutFile));
}

namespace {

// Option boxes whose state is remembered: named, and not Qt's own inner widgets.
bool Remembered(const QObject* object) {
    const QString name = object->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_")) && name != Utf8(kRevealPasswordsId);
}

}  // namespace

namespace {

// A layout file is a few kilobytes; anything far larger is not one of ours.
constexpr std::size_t kMaxLayoutBytes = 1 << 20;

// QSettings gives the layout file its format, but it opens the file with a plain open (a FIFO
// there blocks the start for ever) and locks it through "<file>.lock" beside it (a FIFO there
// blocks the exit). So it works on a copy in a private temporary folder of its own, and the
// real file is read with ReadRegularFile and replaced with WriteFileReplacing.
class LayoutCopy {
public:
    explicit LayoutCopy(const QByteArray& bytes) {
        QFile copy(dir_.filePath(QStringLiteral("layout.ini")));
        written_ = dir_.isValid() && copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size();
        copy.close();
        settings_.emplace(copy.fileName(), QSettings::IniFormat);
        (void)settings_->childGroups();  // the file is read on first use, and then tells its status
    }
    QSettings& settings() { return *settings_; }
    // True when the copy could be made and its content is in the format QSettings reads.
    bool readable() const { return written_ && settings_->status() == QSettings::NoError; }
    // True when the content is not in that format.
    bool corrupt() const { return written_ && settings_->status() == QSettings::FormatError; }
    // The copy's content once the settings have been written to it; nothing when they could not.
    std::optional<std::string> written() {
        settings_->sync();
        if (!written_ || settings_->status() != QSettings::NoError) return std::nullopt;
        QFile copy(settings_->fileName());
        if (!copy.open(QIODevice::ReadOnly)) return std::nullopt;
        return copy.readAll().toStdString();
    }

private:
    QTemporaryDir dir_;
    bool written_ = false;
    std::optional<QSettings> settings_;
};

// The layout file's bytes; empty for a first run and, logged, for anything that is no
// regular file or cannot be read.
QByteArray ReadLayoutFile(const std::filesystem::path& path) {
    const FileRead file = ReadRegularFile(path, kMaxLayoutBytes);
    if (file.ok()) return QByteArray::fromStdString(file.bytes);
    if (file.fault != FileReadFault::Missing)
        Log(LogLevel::Warning, "the window layout file " + Utf8Text(path) + " " + file.reason() +
                                   "; the window starts with the first layout");
    return {};
}

}  // namespace

void MainWindow::saveLayout() const {
    const std::filesystem::path path = Utf8Path(layoutFile().toStdString());
    // Keys of the file this window does not know are kept, as long as the file reads.
    auto copy = std::make_unique<LayoutCopy>(ReadLayoutFile(path));
    if (!copy->readable()) copy = std::make_unique<LayoutCopy>(QByteArray());
    QSettings& settings = copy->settings();
    settings.setValue(QStringLiteral("window/geometry"), saveGeometry());
    settings.setValue(QStringLiteral("window/state"), saveState());
    settings.setValue(QStringLiteral("table/staleAfterMs"), static_cast<qlonglong>(model_->staleAfter()));
    settings.setValue(QStringLiteral("session/restore"), restoresSession());
    if (!lastImport_.isEmpty()) {
        // The file and the check boxes only: never an account or a password.
        QStringList checked;
        const std::vector<TableRow> rows = rt_.table.snapshot();
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (rows[r].checked) checked << QString::number(r + 1);
        settings.setValue(QStringLiteral("session/accountFile"), lastImport_);
        settings.setValue(QStringLiteral("session/rows"), static_cast<int>(rows.size()));
        settings.setValue(QStringLiteral("session/checked"), checked.join(QLatin1Char(',')));
    }
    settings.beginGroup(QStringLiteral("choices"));
    for (QComboBox* box : findChildren<QComboBox*>())
        if (Remembered(box)) settings.setValue(box->objectName(), box->currentText());
    settings.endGroup();
    settings.beginGroup(QStringLiteral("checks"));
    for (QCheckBox* box : findChildren<QCheckBox*>())
        if (Remembered(box)) settings.setValue(box->objectName(), box->isChecked());
    settings.endGroup();
    const std::optional<std::string> bytes = copy->written();
    std::string error = "it could not be formatted";
    if (!bytes || !WriteFileReplacing(path, *bytes, FileAccess::Readable, &error))
        Log(LogLevel::Warning, "the window layout could not be saved to " + Utf8Text(path) + ": " + error);
}

void MainWindow::restoreLayout() {
    const std::filesystem::path path = Utf8Path(layoutFile().toStdString());
    auto copy = std::make_unique<LayoutCopy>(ReadLayoutFile(path));
    if (copy->corrupt()) {
        // A file QSettings cannot read would never be replaced: it is moved aside, and the
        // first layout is saved at the exit.
        std::filesystem::path aside = path;
        aside += ".bad";
        std::error_code error;
        std::filesystem::rename(path, aside, error);
        Log(LogLevel::Warning, "the window layout file " + Utf8Text(path) + " is corrupt; " +
                                   (error ? "it could not be moved aside: " + error.message()
                                          : "moved aside to " + Utf8Text(aside)) +
                                   "; the window starts with the first layout");
        copy = std::make_unique<LayoutCopy>(QByteArray());
    }
    QSettings& settings = copy->settings();
    restoreGeometry(settings.value(QStringLiteral("window/geometry")).toByteArray());
    restoredState_ = settings.value(QStringLiteral("window/state")).toByteArray();
    if (!restoreState(restoredState_)) {
        restoredState_.clear();
        // First run: the table keeps most of the height; the log and the inspector share the rest.
        resizeDocks({logDock_}, {height() * 2 / 5}, Qt::Vertical);
    }
    restoreSessionAction_->setChecked(settings.value(QStringLiteral("session/restore"), false).toBool());
    if (settings.contains(QStringLiteral("session/accountFile"))) {
        Session session;
        session.accountFile = settings.value(QStringLiteral("session/accountFile")).toString();
        session.rows = settings.value(QStringLiteral("session/rows")).toInt();
        for (const QString& row : settings.value(QStringLiteral("session/checked"))
                                      .toString()
                                      .split(QLatin1Char(','), Qt::SkipEmptyParts))
            session.checked << row.toInt();
        session_ = session;  // a run without an import leaves these keys as they are
    }
    if (settings.contains(QStringLiteral("table/staleAfterMs"))) {
        const qlonglong ms = settings.value(QStringLiteral("table/staleAfterMs")).toLongLong();
        model_->setStaleAfter(ms);
        for (QAction* choice : findChildren<QAction*>())
            if (choice->isCheckable() && choice->objectName().startsWith(Utf8("无变化标出")))
                choice->setChecked(choice->data().toLongLong() == ms);
    }
    settings.beginGroup(QStringLiteral("choices"));
    for (QComboBox* box : findChildren<QComboBox*>()) {
        if (!Remembered(box) || !settings.contains(box->objectName())) continue;
        const QString text = settings.value(box->objectName()).toString();
        const int index = box->findText(text);
        if (index >= 0)
            box->setCurrentIndex(index);
        else if (box->isEditable())
            box->setEditText(text);  // a typed mode comes back as typed
    }
    settings.endGroup();
    settings.beginGroup(QStringLiteral("checks"));
    for (QCheckBox* box : findChildren<QCheckBox*>())
        if (Remembered(box) && settings.contains(box->objectName()))
            box->setChecked(settings.value(box->objectName()).toBool());
    settings.endGroup();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (restoredState_.isEmpty()) return;
    restoreState(restoredState_);
    restoredState_.clear();
}

void MainWindow::wireTable() {
    // First connected, so the start line comes before anything the command writes.
    for (const ButtonId id : kCommandButtons) {
        auto* button = control(id);
        connect(button, &QPushButton::clicked, journal_, [this, button] { journal_->commandPressed(button->text()); });
    }
    connect(view_, &QTableView::clicked, this, [this] { toggleSelectedRow(); });
}

void MainWindow::chooseAccountFile() {
    chooseFile(kAccountFileDialogId, {Utf8("文件夹 (*.txt)"), Utf8("程序 (*.exe)")}, kAccountFileBox);
}

// Executables here seldom end in .exe, so the game path dialog also offers every file.
void MainWindow::chooseGamePath() {
    chooseFile(kGamePathDialogId, {Utf8("程序 (*.exe)"), Utf8("所有文件 (*)")}, kGamePathBox);
}

void MainWindow::fitColumns() {
    const QFontMetrics text = view_->fontMetrics();
    const QFontMetrics headerText = view_->horizontalHeader()->fontMetrics();
    const int padding = 2 * view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 12;
    // The number column fits "200" whatever the table holds, beside its check box.
    const int checkBox = view_->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view_) + 6;
    // The outcome column fits its words and a short reason (the tool tip holds all of it), the
    // time column an hour's worth of minutes.
    const int outcome =
        std::max(headerText.horizontalAdvance(
                     model_->headerData(AccountTableModel::kOutcomeColumn, Qt::Horizontal).toString()),
                 text.horizontalAdvance(Utf8("失败：登录超时")));
    const int since =
        std::max(headerText.horizontalAdvance(
                     model_->headerData(AccountTableModel::kSinceChangeColumn, Qt::Horizontal).toString()),
                 text.horizontalAdvance(Utf8("59分59秒")));
    view_->setColumnWidth(AccountTableModel::kOutcomeColumn, outcome + padding);
    view_->setColumnWidth(AccountTableModel::kSinceChangeColumn, since + padding);
    int widths[AccountTable::kStatusColumn] = {checkBox + text.horizontalAdvance(QStringLiteral("200")), 0, 0, 0};
    for (int column = 0; column < AccountTable::kStatusColumn; ++column) {
        const QString title = model_->headerData(column, Qt::Horizontal).toString();
        widths[column] = std::max(widths[column], headerText.horizontalAdvance(title) + 8);
        for (int row = 0; row < model_->rowCount(); ++row) {
            const QString cell = model_->index(row, column).data().toString();
            widths[column] = std::max(widths[column], text.horizontalAdvance(cell) + (column == 0 ? checkBox : 0));
        }
        view_->setColumnWidth(column, widths[column] + padding);
    }
}

void MainWindow::toggleSelectedRow() {
    const QModelIndexList selected = view_->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    rt_.table.toggleRow(selected.first().row() + 1);
}

void MainWindow::chooseFile(const char* dialogId, const QStringList& filters, LineEditId editBox) {
    auto* dialog = control<QFileDialog>(dialogId);
    if (!dialog) {
        dialog = new QFileDialog(this);
        dialog->setObjectName(Utf8(dialogId));
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilters(filters);
        // A cancelled dialog leaves the edit box as it was.
        auto* edit = control(editBox);
        connect(dialog, &QFileDialog::fileSelected, edit,
                [edit](const QString& file) { edit->setText(file); });
    }
    // In the folder of the file the box names, when there is one; else the program's own.
    const QFileInfo current(control(editBox)->text());
    const bool hasFolder = !control(editBox)->text().isEmpty() && current.absoluteDir().exists();
    dialog->setDirectory(hasFolder ? current.absolutePath() : QString::fromStdString(rt_.programDirectory));
    dialog->selectNameFilter(filters.first());
    dialog->open();
}

bool MainWindow::importAccounts() {
    // A running command works on the rows and their account lines: replacing them under it
    // would type one account's password into another's client.
    if (const std::string running = rt_.runningCommand(); !running.empty()) {
        showMessage(QString::fromStdString("“" + running + "”正在运行：等它结束，或先按“停止”，再输入账号。"));
        return false;
    }
    const bool mask = control(kMaskAccountsBox)->isChecked();
    const QString path = control(kAccountFileBox)->text();
    const AccountImport import = ReadAccountFile(path.toStdString(), mask);
    if (!import.ok()) {
        // A file that cannot be read or is rejected changes nothing: the table and the
        // logged-in rows stay as they are; the message says why.
        showMessage(QString::fromStdString(import.message()));
        return false;
    }
    // Clients that run stay with their rows (row-numbered, as the login recorded them).
    const ReimportResult kept = ReimportKeepingClients(rt_, import);
    lastImport_ = path;
    model_->refresh();
    inspector_->forgetEarlier();  // the frames and searches of the table that was replaced
    journal_->refreshSecrets();
    journal_->message(Utf8("导入%1个账号：%2").arg(import.rows.size()).arg(path));
    const auto rowList = [](const std::vector<int>& rows) {
        QStringList numbers;
        for (const int row : rows) numbers << QString::number(row);
        return Utf8("第") + numbers.join(Utf8("、")) + Utf8("行");
    };
    if (!kept.keptClients.empty())
        journal_->message(rowList(kept.keptClients) + Utf8("保留原来的游戏窗口（客户端还开着）"));
    if (!kept.otherAccount.empty())
        showMessage(rowList(kept.otherAccount) + Utf8("换了账号，但它们的游戏窗口还是原来账号登录的客户端。要"
                                                      "用新账号，先“关所有游戏”，再“一键登录”。"));
    if (import.leftOutCount > 0) showMessage(QString::fromStdString(import.leftOutNote()));
    return true;
}

void MainWindow::bindCommandButton(ButtonId button, const CommandInfo& command, std::function<void()> start,
                                   bool needsCheckedRows) {
    QPushButton* widget = control(button);
    if (!widget) return;
    commandButtons_.emplace_back(widget, std::string(command.name));
    // This button's start line is written here, before the command starts (so it comes before
    // anything the command writes), and only for a press the runtime will not refuse.
    disconnect(widget, &QPushButton::clicked, journal_, nullptr);
    connect(widget, &QPushButton::clicked, this, [this, command, needsCheckedRows, start = std::move(start)] {
        if (needsCheckedRows && !AnyRowChecked(rt_.table)) {
            const QString text =
                Utf8("没有勾选的账号：先勾选要运行的行，再按“%1”。")
                    .arg(QString::fromUtf8(command.name.data(), static_cast<qsizetype>(command.name.size())));
            journal_->message(text);
            statusBar()->showMessage(text, 10000);
            return;
        }
        if (rt_.startRefusal(command).empty())
            journal_->commandPressed(
                QString::fromUtf8(command.name.data(), static_cast<qsizetype>(command.name.size())));
        start();
        refreshCommandButtons();  // at once: the second click of a double click finds it disabled
    });
}

void MainWindow::refreshCommandButtons() {
    bridge_->refreshPending.store(false);  // changes from here on ask for another refresh
    for (auto& [button, name] : commandButtons_) {
        if (!button) continue;
        const bool enabled = !rt_.commandRunning(name);
        // A focused widget that is disabled hands its focus on to the next one, as a Tab
        // would: the mode box beside the button, whose text that selects. The table takes it.
        if (!enabled && button->hasFocus()) view_->setFocus(Qt::OtherFocusReason);
        button->setEnabled(enabled);
    }
}

void MainWindow::showMessage(const QString& text) {
    // Not modal: the operator can press "停止" (or anything else) while the notice is open; it
    // is in the log as well.
    journal_->message(text);
    auto* box = new QMessageBox(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

}  // namespace orlo
