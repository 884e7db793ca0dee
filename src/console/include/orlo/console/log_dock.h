#pragma once
// The log dock: the operator log's lines, newest at the bottom, with a filter by row and a
// button that saves what is shown.

#include <QDockWidget>

class QComboBox;
class QListView;
class QSortFilterProxyModel;

namespace orlo {

class OperatorLog;

class LogDock final : public QDockWidget {
    Q_OBJECT
public:
    LogDock(OperatorLog& log, QWidget* parent = nullptr);

    // 0: every line; N: the lines of row N only.
    void setRowFilter(int row);
    int rowFilter() const;
    // The lines shown, as the dock shows them.
    QStringList shownLines() const;
    // Saves the lines shown to `path`; false when it cannot.
    bool saveShown(const QString& path) const;
    // Offers the rows 1 to `rows` in the filter.
    void setRowCount(int rows);

private:
    void chooseSaveFile();

    OperatorLog& log_;
    QComboBox* filter_ = nullptr;
    QListView* view_ = nullptr;
    QSortFilterProxyModel* shown_ = nullptr;
};

}  // namespace orlo
