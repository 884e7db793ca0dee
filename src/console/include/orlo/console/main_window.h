#pragma once
// The operator's main window "Orlo专用V1.0": the account table, one button per command,
// the option boxes workers read, and the three edit boxes kept in the settings files.
// Only the view lives here: what each button does is bound in one table, BindCommands
// (orlo/app/command_bindings.h). Commands run off the GUI thread through the runtime;
// workers reach the window through the table model and the option mirror only.
//
// The table fills the window beside a command panel (a dock on the right); the panel
// groups the controls as captions and tab pages suggest. Window geometry, dock sizes and
// places, combo box choices and check boxes are remembered in "界面.ini" beside the
// settings files.

#include "orlo/console/account_table_model.h"
#include "orlo/console/client_windows.h"
#include "orlo/console/control_options.h"
#include "orlo/core/control_ids.h"
#include "orlo/core/runtime.h"
#include "orlo/fleet/fleet_settings.h"

#include <QMainWindow>
#include <QPointer>
#include <QPushButton>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QCheckBox;
class QDialog;
class QComboBox;
class QFileDialog;
class QDockWidget;
class QLabel;
class QLineEdit;
class QAction;
class QMenu;
class QPushButton;
class QTableView;

namespace orlo {

// The widget each kind of control is made as.
template <ControlKind Kind>
struct WidgetFor;
template <>
struct WidgetFor<ControlKind::Button> {
    using type = QPushButton;
};
template <>
struct WidgetFor<ControlKind::CheckBox> {
    using type = QCheckBox;
};
template <>
struct WidgetFor<ControlKind::ComboBox> {
    using type = QComboBox;
};
template <>
struct WidgetFor<ControlKind::EditableComboBox> {
    using type = QComboBox;
};
template <>
struct WidgetFor<ControlKind::LineEdit> {
    using type = QLineEdit;
};
template <>
struct WidgetFor<ControlKind::Label> {
    using type = QLabel;
};
template <ControlKind Kind>
using WidgetOf = typename WidgetFor<Kind>::type;

class ConsoleJournal;
class FleetDock;
class InspectorDock;
class TemplateKitDialog;
class LogDock;

// Where the rotating log file goes by default: "logs" in the user's data folder.
QString DefaultLogFolder();

class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    // The window's first size, before any remembered one.
    static constexpr int kDefaultWidth = 1024, kDefaultHeight = 720;
    // Where geometry, splitter positions and choices are remembered (Qt's INI format, UTF-8),
    // in the start-up directory.
    static constexpr const char* kLayoutFile = "界面.ini";
    // A running row unchanged this long is marked, until the operator chooses otherwise.
    static constexpr int kDefaultStaleAfterMs = 120000;

    // Builds the window, attaches the hover tips, points DesktopAutomation at the program's
    // folder (Runtime::programDirectory, the executable's folder unless already set), remembers
    // the current directory as the start-up directory and loads the settings files and the
    // remembered layout from it.
    // The operator log's file goes into `logFolder` (empty: no file).
    MainWindow(Runtime& rt, ControlOptions& options, const QString& logFolder = DefaultLogFolder(),
               QWidget* parent = nullptr);
    // Saves the settings files and the layout to the start-up directory.
    ~MainWindow() override;

    Runtime& runtime() { return rt_; }
    AccountTableModel& tableModel() { return *model_; }
    QTableView& tableView() { return *view_; }
    ConsoleJournal& journal() { return *journal_; }
    LogDock& logDock() { return *logDock_; }
    InspectorDock& inspector() { return *inspector_; }
    FleetDock& fleetDock() { return *fleetDock_; }

    // The pictures the task code uses (the program passes the build's table): the names the
    // template kit lists and saves under.
    void setTemplateNames(std::vector<std::string> names) { templateNames_ = std::move(names); }
    // "工具" > "模板工具…" (and the inspector's button): shows the template kit over the data
    // folder (Runtime::programDirectory), with the inspector shown so that it has frames to cut.
    TemplateKitDialog* openTemplateKit();
    TemplateKitDialog* templateKit() const { return templateKit_; }

    // "设置" > "Wine…": the Wine command and prefix, saved beside the settings files; the
    // handler (set by the program) applies them to the client services.
    using WineSettingsHandler = std::function<void(const std::string& command, const std::string& prefix)>;
    void setWineSettingsHandler(WineSettingsHandler handler) { wineSettings_ = std::move(handler); }
    QDialog* openWineSettings();

    // "设置" > "机群…": the fleet's broker URL, this machine's ACL user and password (masked, as
    // the table masks the account passwords) and its name, saved beside the settings files; the
    // handler (set by the program) connects this machine and the fleet dock with them.
    using FleetSettingsHandler = std::function<void(const FleetSettings&)>;
    void setFleetSettingsHandler(FleetSettingsHandler handler) { fleetSettings_ = std::move(handler); }
    QDialog* openFleetSettings();

    // How the row menu and the inspector reach the rows' game windows.
    void setClientWindowAccess(ClientWindowAccess access) { clientWindows_ = std::move(access); }

    // The menu of one row (1-based): stop this row, bring its window to the front, open the
    // inspector. The caller shows it; it deletes itself once closed.
    QMenu* rowMenu(int row);
    // Selects row `row` (1-based) in the table, as a click would, without toggling its check box.
    void selectRow(int row);

    // The control with the given identifier (objectName), or null.
    template <typename T = QWidget>
    T* control(std::string_view id) const {
        return findChild<T*>(QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())));
    }
    // A control named in control_ids.h, as the widget its kind is made as.
    template <ControlKind Kind>
    WidgetOf<Kind>* control(ControlId<Kind> id) const {
        return control<WidgetOf<Kind>>(id.name);
    }

    // "输入账号": replaces the rows and AccountLines with the file named in kAccountFileBox. A
    // file that cannot be read, or one with a bad line, changes nothing and shows a message
    // that says why; returns false.
    // Refused, with a message, while a command runs (Runtime::runningCommand).
    bool importAccounts();
    // "账密路径" and "游戏路径": a file dialog that fills kAccountFileBox or kGamePathBox with
    // the chosen file; a cancelled dialog leaves the box as it was.
    void chooseAccountFile();
    void chooseGamePath();

    // "设置" > "启动时恢复上次的账号表" (off at first): at the next start, the account file last
    // imported is imported again and its rows get the check states they had at the exit (when
    // the file still gives as many rows).
    bool restoresSession() const;
    void setRestoresSession(bool on);

    void saveSettings() const;
    // Writes the window's geometry, splitter positions, combo box choices and check boxes.
    void saveLayout() const;

    // A message for the operator that does not block the GUI thread. GUI thread only. The
    // runtime's messages (Runtime::tell) come here from any thread.
    void showMessage(const QString& text);

    // Connects a button of a command that starts workers: a click runs `start`, which starts
    // the command through the runtime; the button is disabled while the command `name` runs
    // (Runtime::commandRunning), from the click on. The log's start line and the status bar's
    // timer are for a press that started the command: a refused press (the runtime says why)
    // changes neither. With `needsCheckedRows`, a press while no row is checked starts nothing
    // and says so in the status bar and the log.
    void bindCommandButton(ButtonId button, const CommandInfo& command, std::function<void()> start,
                           bool needsCheckedRows = false);
    // Enables each command button unless its command runs. GUI thread only.
    void refreshCommandButtons();

protected:
    void showEvent(QShowEvent* event) override;

private:
    WineSettingsHandler wineSettings_;
    FleetSettingsHandler fleetSettings_;
    // The remembered dock layout, applied again once the window is first shown: before that,
    // the tabs below the table have no tab bar yet, and their height comes back off by its height.
    QByteArray restoredState_;
    // The session to restore, read with the layout; applied once the window is built.
    struct Session {
        QString accountFile;
        int rows = 0;
        QList<int> checked;
    };
    std::optional<Session> session_;
    void restoreSession();
    QAction* restoreSessionAction_ = nullptr;
    QString lastImport_;  // the account file of the last import that replaced the table
    void buildControls();
    void buildAccountTable();
    // Every control of the panel by identifier, made as children of `panel`, before each finds
    // its place.
    std::map<QString, QWidget*> createPanelControls(QWidget* panel);
    // The panel, scrolled, in the dock on the right.
    void dockPanel(QWidget* panel);
    void attachTips();
    void setUpDesktopAutomation();
    void loadSettings();
    void restoreLayout();
    void wireTable();
    void toggleSelectedRow();
    // Columns before the status column as wide as their widest text; the status column takes
    // the rest.
    void fitColumns();
    void buildDocks();
    void stopRow(int row);
    bool raiseRowWindow(int row);
    void chooseFile(const char* dialogId, const QStringList& filters, LineEditId editBox);
    QString layoutFile() const;

    // Carries notices from the runtime's threads to the GUI thread while the window lives.
    struct Bridge {
        std::mutex mutex;
        MainWindow* target = nullptr;  // null once the window is going
        std::atomic<bool> refreshPending{false};
    };

    Runtime& rt_;
    ControlOptions& options_;
    std::shared_ptr<Bridge> bridge_;
    int threadListener_ = 0;
    std::vector<std::pair<QPointer<QPushButton>, std::string>> commandButtons_;
    AccountTableModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QDockWidget* panelDock_ = nullptr;
    ConsoleJournal* journal_ = nullptr;
    LogDock* logDock_ = nullptr;
    InspectorDock* inspector_ = nullptr;
    FleetDock* fleetDock_ = nullptr;
    TemplateKitDialog* templateKit_ = nullptr;
    std::vector<std::string> templateNames_;
    ClientWindowAccess clientWindows_;
};

}  // namespace orlo
