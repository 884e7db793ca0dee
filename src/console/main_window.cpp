#include "orlo/console/main_window.h"

#include "orlo/console/controls.h"
#include "orlo/core/account_import.h"
#include "orlo/core/commands.h"
#include "orlo/core/log.h"
#include "orlo/core/settings.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <filesystem>
#include <system_error>

namespace orlo {
namespace {

constexpr int kRowHeight = 18;

QString Utf8(const char* text) { return QString::fromUtf8(text); }

QWidget* CreateControl(const ControlSpec& spec, QWidget* parent) {
    QWidget* widget = nullptr;
    switch (spec.kind) {
        case ControlKind::Button:
            widget = new QPushButton(Utf8(spec.caption), parent);
            break;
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
            // The drop-down list is as wide as its longest item, however narrow the box.
            box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) + 24);
            widget = box;
            break;
        }
    }
    widget->setObjectName(Utf8(spec.id));
    widget->setGeometry(spec.x, spec.y, spec.width, spec.height);
    return widget;
}

}  // namespace

MainWindow::MainWindow(Runtime& rt, ControlOptions& options, QWidget* parent)
    : QMainWindow(parent), rt_(rt), options_(options) {
    buildControls();
    attachTips();
    setUpDesktopAutomation();
    loadSettings();
    options_.follow(this);
    wireCommands();
}

MainWindow::~MainWindow() { saveSettings(); }

void MainWindow::buildControls() {
    setWindowTitle(Utf8(kWindowTitle));
    QFont small = font();
    small.setPixelSize(12);
    setFont(small);

    QMenu* menu = menuBar()->addMenu(Utf8("菜单"));
    for (const char* item : {"打开", "关闭", "更换"}) menu->addAction(Utf8(item));  // no commands

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    model_ = new AccountTableModel(rt_.table, this);
    view_ = new QTableView(client);
    view_->setObjectName(Utf8(kAccountTableId));
    view_->setModel(model_);
    view_->setGeometry(kTableX, kTableY, kTableWidth, kTableHeight);
    view_->setSortingEnabled(false);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setShowGrid(false);
    view_->setWordWrap(false);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view_->horizontalHeader()->setStretchLastSection(false);
    view_->horizontalHeader()->setMinimumSectionSize(1);
    view_->horizontalHeader()->setHighlightSections(false);
    for (int column = 0; column < AccountTable::kColumnCount; ++column)
        view_->setColumnWidth(column, kColumnWidths[column]);

    auto* tabs = new QTabWidget(client);
    tabs->setObjectName(Utf8(kTabControlId));
    tabs->setGeometry(kTabX, kTabY, kTabWidth, kTabHeight);
    tabs->setUsesScrollButtons(false);
    tabs->tabBar()->setExpanding(false);
    for (int page = 1; page <= kTabPages; ++page) {
        auto* pageWidget = new QWidget;
        pageWidget->setObjectName(QStringLiteral("%1_%2").arg(Utf8(kTabControlId)).arg(page));
        tabs->addTab(pageWidget, QString::number(page));
    }

    for (const ControlSpec& spec : ControlSpecs())
        CreateControl(spec, spec.page == 0 ? client : tabs->widget(spec.page - 1));

    auto* clock = new QTimer(this);  // the window's timer; nothing starts it
    clock->setObjectName(Utf8("时钟1"));

    setGeometry(kWindowX, kWindowY, kWindowWidth, kWindowHeight);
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
        auto* edit = control<QLineEdit>(file.controlId.data());
        edit->setText(QString::fromStdString(text));
        edit->setCursorPosition(0);  // a long path shows its beginning
    }
}

void MainWindow::saveSettings() const {
    const auto directory = PathFromUtf8(rt_.startupDirectory);
    for (const SettingsFile& file : kSettingsFiles)
        SaveSettingText(directory, file.fileName,
                        control<QLineEdit>(file.controlId.data())->text().toStdString());
}

void MainWindow::wireCommands() {
    connect(control<QCheckBox>("选择框1"), &QCheckBox::clicked, this,
            [this](bool checked) { rt_.table.selectAll(checked); });
    connect(control<QPushButton>("按钮8"), &QPushButton::clicked, this,
            [this] { rt_.table.invertSelection(); });
    connect(view_, &QTableView::clicked, this, [this] { toggleSelectedRow(); });

    // The stop command runs on a thread of its own: it must answer at once even while
    // another command or many workers are busy.
    connect(control<QPushButton>("全部停止"), &QPushButton::clicked, this,
            [this] { rt_.runCommand([](Runtime& rt) { StopCommand(rt); }); });
    connect(control<QPushButton>("测试"), &QPushButton::clicked, this,
            [this] { rt_.runCommand([](Runtime& rt) { TestCommand(rt); }); });

    connect(control<QPushButton>("按钮_输入账号"), &QPushButton::clicked, this, [this] { importAccounts(); });
    connect(control<QPushButton>("按钮1"), &QPushButton::clicked, this, [this] {
        chooseFile("通用对话框1", {Utf8("文件夹 (*.txt)"), Utf8("程序 (*.exe)")}, "编辑框1");
    });
    // Executables here seldom end in .exe, so the game path dialog also offers every file.
    connect(control<QPushButton>("按钮3"), &QPushButton::clicked, this, [this] {
        chooseFile("通用对话框2", {Utf8("程序 (*.exe)"), Utf8("所有文件 (*)")}, "编辑框2");
    });
}

void MainWindow::toggleSelectedRow() {
    const QModelIndexList selected = view_->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    rt_.table.toggleRow(selected.first().row() + 1);
}

void MainWindow::chooseFile(const char* dialogId, const QStringList& filters, const char* editId) {
    auto* dialog = control<QFileDialog>(dialogId);
    if (!dialog) {
        dialog = new QFileDialog(this);
        dialog->setObjectName(Utf8(dialogId));
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilters(filters);
        // A cancelled dialog leaves the edit box as it was.
        auto* edit = control<QLineEdit>(editId);
        connect(dialog, &QFileDialog::fileSelected, edit,
                [edit](const QString& file) { edit->setText(file); });
    }
    dialog->setDirectory(QString::fromStdString(rt_.programDirectory));
    dialog->selectNameFilter(filters.first());
    dialog->open();
}

bool MainWindow::importAccounts() {
    const bool mask = control<QCheckBox>("选择框2")->isChecked();
    const AccountImport import = ReadAccountFile(control<QLineEdit>("编辑框1")->text().toStdString(), mask);
    if (!import.ok()) {
        showMessage(QString::fromStdString(import.message()));
        return false;
    }
    ApplyAccountImport(rt_, import);
    model_->refresh();
    if (import.leftOutCount > 0) showMessage(QString::fromStdString(import.leftOutNote()));
    return true;
}

void MainWindow::showMessage(const QString& text) {
    // Window-modal and asynchronous: the GUI thread keeps serving the table and the stop button.
    auto* box = new QMessageBox(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace orlo
