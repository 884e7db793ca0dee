#include "orlo/console/account_table_model.h"

#include <QMetaObject>

#include <algorithm>

namespace orlo {
namespace {

constexpr int kPasswordColumn = 2;

const char* const kHeaders[AccountTable::kColumnCount] = {"序号", "账号", "密码", "", "当前状态(注意执行到哪一步)"};

bool SameRow(const TableRow& a, const TableRow& b) {
    if (a.checked != b.checked) return false;
    for (int c = 0; c < AccountTable::kColumnCount; ++c)
        if (a.cells[c] != b.cells[c]) return false;
    return true;
}

}  // namespace

AccountTableModel::AccountTableModel(AccountTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table), bridge_(std::make_shared<Bridge>()) {
    bridge_->target = this;
    throttle_.setSingleShot(true);
    connect(&throttle_, &QTimer::timeout, this, &AccountTableModel::refresh);
    sinceRefresh_.start();

    // Runs on the writing thread: never blocks on the GUI thread, posts at most one event
    // until the refresh it asks for has started.
    listenerId_ = table_.subscribe([bridge = bridge_](const TableChange&) {
        if (bridge->pending.exchange(true)) return;
        std::lock_guard lock(bridge->mutex);
        if (AccountTableModel* model = bridge->target)
            QMetaObject::invokeMethod(model, [model] { model->scheduleRefresh(); }, Qt::QueuedConnection);
    });
    rows_ = table_.snapshot();
}

AccountTableModel::~AccountTableModel() {
    table_.unsubscribe(listenerId_);
    std::lock_guard lock(bridge_->mutex);  // a listener already running posts nothing more
    bridge_->target = nullptr;
}

void AccountTableModel::scheduleRefresh() {
    if (throttle_.isActive()) return;
    const qint64 wait = std::max<qint64>(0, kRefreshIntervalMs - sinceRefresh_.elapsed());
    throttle_.start(static_cast<int>(wait));
}

void AccountTableModel::refresh() {
    throttle_.stop();
    bridge_->pending.store(false);  // writes from here on ask for another refresh
    std::vector<TableRow> latest = table_.snapshot();
    ++refreshCount_;
    sinceRefresh_.restart();

    const int oldCount = static_cast<int>(rows_.size());
    const int newCount = static_cast<int>(latest.size());
    if (newCount < oldCount) {
        beginRemoveRows({}, newCount, oldCount - 1);
        rows_.resize(newCount);
        endRemoveRows();
    }
    int first = -1, last = -1;
    bool accounts = newCount != oldCount;
    for (int r = 0; r < std::min(oldCount, newCount); ++r) {
        if (SameRow(rows_[r], latest[r])) continue;
        for (int c = 0; c < AccountTable::kStatusColumn; ++c) accounts = accounts || rows_[r].cells[c] != latest[r].cells[c];
        rows_[r] = latest[r];
        if (first < 0) first = r;
        last = r;
    }
    if (first >= 0) emit dataChanged(index(first, 0), index(last, AccountTable::kColumnCount - 1));
    if (newCount > oldCount) {
        beginInsertRows({}, oldCount, newCount - 1);
        rows_.insert(rows_.end(), std::make_move_iterator(latest.begin() + oldCount),
                     std::make_move_iterator(latest.end()));
        endInsertRows();
    }
    if (accounts) emit accountCellsChanged();
}

int AccountTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int AccountTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : AccountTable::kColumnCount;
}

QVariant AccountTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const TableRow& row = rows_[index.row()];
    const int column = index.column();
    const bool hidden = column == kPasswordColumn && !passwordsRevealed_ && !row.cells[column].empty();
    if (role == Qt::DisplayRole) return hidden ? QString::fromUtf8(kHiddenPassword) : QString::fromStdString(row.cells[column]);
    // The status column shows its whole text on hover, however narrow the column.
    if (role == Qt::ToolTipRole && column == AccountTable::kStatusColumn) return QString::fromStdString(row.cells[column]);
    if (role == Qt::CheckStateRole && column == 0) return row.checked ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole && column == 0) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

void AccountTableModel::setPasswordsRevealed(bool revealed) {
    if (revealed == passwordsRevealed_) return;
    passwordsRevealed_ = revealed;
    if (!rows_.empty()) emit dataChanged(index(0, kPasswordColumn), index(rowCount() - 1, kPasswordColumn));
}

QVariant AccountTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= AccountTable::kColumnCount) return {};
    return QString::fromUtf8(kHeaders[section]);
}

Qt::ItemFlags AccountTableModel::flags(const QModelIndex& index) const {
    // Not user-checkable: a click anywhere on a row toggles it once, through the table.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace orlo
