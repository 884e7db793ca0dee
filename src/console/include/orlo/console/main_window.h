#pragma once
// The operator's main window "Orlo专用V1.0": the account table, one button per command,
// the option boxes workers read, and the three edit boxes kept in the settings files.
// Only view and wiring live here. Commands run off the GUI thread through the runtime;
// workers reach the window through the table model and the option mirror only.
//
// The table fills the window beside a command panel (a splitter between them); the panel
// groups the controls as captions and tab pages suggest. Window geometry, splitter and dock
// positions, combo box choices and check boxes are remembered in "界面.ini" beside the
// settings files.

#include "orlo/console/account_table_model.h"
#include "orlo/console/control_options.h"
#include "orlo/core/runtime.h"

#include <QMainWindow>

class QFileDialog;
class QSplitter;
class QTableView;

namespace orlo {

class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    // The window's first size, before any remembered one.
    static constexpr int kDefaultWidth = 1024, kDefaultHeight = 720;
    // Where geometry, splitter positions and choices are remembered (Qt's INI format, UTF-8),
    // in the start-up directory.
    static constexpr const char* kLayoutFile = "界面.ini";

    // Builds the window, attaches the hover tips, points DesktopAutomation at the program's
    // folder (Runtime::programDirectory, the executable's folder unless already set), remembers
    // the current directory as the start-up directory and loads the settings files and the
    // remembered layout from it.
    MainWindow(Runtime& rt, ControlOptions& options, QWidget* parent = nullptr);
    // Saves the settings files and the layout to the start-up directory.
    ~MainWindow() override;

    Runtime& runtime() { return rt_; }
    AccountTableModel& tableModel() { return *model_; }
    QTableView& tableView() { return *view_; }

    // The control with the given identifier (objectName), or null.
    template <typename T = QWidget>
    T* control(const char* id) const {
        return findChild<T*>(QString::fromUtf8(id));
    }

    // "输入账号": replaces the rows and AccountLines with the file named in 编辑框1. A file
    // that cannot be read, or one with a bad line, changes nothing and shows a message that
    // says why; returns false.
    bool importAccounts();

    void saveSettings() const;
    // Writes the window's geometry, splitter positions, combo box choices and check boxes.
    void saveLayout() const;

    // A message for the operator that does not block the GUI thread. GUI thread only.
    void showMessage(const QString& text);

private:
    void buildControls();
    void attachTips();
    void setUpDesktopAutomation();
    void loadSettings();
    void restoreLayout();
    void wireCommands();
    void toggleSelectedRow();
    // Columns before the status column as wide as their widest text; the status column takes
    // the rest.
    void fitColumns();
    void chooseFile(const char* dialogId, const QStringList& filters, const char* editId);
    QString layoutFile() const;

    Runtime& rt_;
    ControlOptions& options_;
    AccountTableModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QSplitter* splitter_ = nullptr;
};

}  // namespace orlo
