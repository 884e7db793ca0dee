#include "orlo/console/log_dock.h"

#include "orlo/console/operator_log.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

namespace orlo {
namespace {

// Keeps the lines of one row (0: all).
class RowFilterModel final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setRow(int row) {
        row_ = row;
        invalidateFilter();
    }
    int row() const { return row_; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& parent) const override {
        if (row_ == 0) return true;
        return sourceModel()->index(sourceRow, 0, parent).data(OperatorLog::RowRole).toInt() == row_;
    }

private:
    int row_ = 0;
};

}  // namespace

LogDock::LogDock(OperatorLog& log, QWidget* parent) : QDockWidget(QStringLiteral("日志"), parent), log_(log) {
    setObjectName(QStringLiteral("日志窗"));
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("显示："), body));
    filter_ = new QComboBox(body);
    filter_->setObjectName(QStringLiteral("日志行筛选"));
    filter_->addItem(QStringLiteral("全部"), 0);
    // As wide as "第200行" from the start: rows are added after the box is first shown.
    filter_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    filter_->setMinimumContentsLength(6);
    bar->addWidget(filter_);
    bar->addStretch(1);
    auto* save = new QPushButton(QStringLiteral("保存…"), body);
    save->setObjectName(QStringLiteral("日志保存"));
    bar->addWidget(save);
    column->addLayout(bar);

    auto* filterModel = new RowFilterModel(this);
    filterModel->setSourceModel(&log_);
    shown_ = filterModel;
    view_ = new QListView(body);
    view_->setObjectName(QStringLiteral("日志列表"));
    view_->setModel(shown_);
    view_->setUniformItemSizes(true);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    column->addWidget(view_);
    setWidget(body);

    connect(filter_, &QComboBox::currentIndexChanged, this,
            [this] { setRowFilter(filter_->currentData().toInt()); });
    connect(save, &QPushButton::clicked, this, &LogDock::chooseSaveFile);
    // New lines keep the view at the bottom, unless the operator scrolled up to read.
    connect(shown_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        QScrollBar* bar = view_->verticalScrollBar();
        if (bar->value() == bar->maximum()) QMetaObject::invokeMethod(view_, [this] { view_->scrollToBottom(); }, Qt::QueuedConnection);
    });
}

void LogDock::setRowFilter(int row) {
    static_cast<RowFilterModel*>(shown_)->setRow(row);
    const int index = filter_->findData(row);
    if (index >= 0 && index != filter_->currentIndex()) filter_->setCurrentIndex(index);
    view_->scrollToBottom();
}

int LogDock::rowFilter() const { return static_cast<RowFilterModel*>(shown_)->row(); }

void LogDock::setRowCount(int rows) {
    const int current = filter_->currentData().toInt();
    if (filter_->count() == rows + 1) return;
    QSignalBlocker block(filter_);
    while (filter_->count() > 1) filter_->removeItem(filter_->count() - 1);
    for (int row = 1; row <= rows; ++row) filter_->addItem(QStringLiteral("第%1行").arg(row), row);
    const int index = filter_->findData(current);
    filter_->setCurrentIndex(index >= 0 ? index : 0);
    if (index < 0) setRowFilter(0);
}

QStringList LogDock::shownLines() const {
    QStringList lines;
    for (int i = 0; i < shown_->rowCount(); ++i) lines << shown_->index(i, 0).data(Qt::ToolTipRole).toString();
    return lines;
}

bool LogDock::saveShown(const QString& path) const { return log_.save(path, rowFilter()); }

void LogDock::chooseSaveFile() {
    auto* dialog = new QFileDialog(this, QStringLiteral("保存日志"));
    dialog->setObjectName(QStringLiteral("日志保存对话框"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters({QStringLiteral("日志 (*.log *.txt)"), QStringLiteral("所有文件 (*)")});
    dialog->setDefaultSuffix(QStringLiteral("log"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& file) { saveShown(file); });
    dialog->open();
}

}  // namespace orlo
