#include "orlo/console/account_table_model.h"

#include <QBrush>
#include <QColor>
#include <QMetaObject>

#include <algorithm>
#include <chrono>

namespace orlo {
namespace {

constexpr int kPasswordColumn = 2;

const char* const kHeaders[AccountTableModel::kColumns] = {
    "序号", "账号", "密码", "", "当前状态(注意执行到哪一步)", "结果", "无变化"};

std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool SameOutcome(const RowOutcome& a, const RowOutcome& b) {
    return a.outcome == b.outcome && a.reason == b.reason;
}

bool SameRow(const TableRow& a, const TableRow& b) {
    if (a.checked != b.checked) return false;
    for (int c = 0; c < AccountTable::kColumnCount; ++c)
        if (a.cells[c] != b.cells[c]) return false;
    return true;
}

}  // namespace

AccountTableModel::AccountTableModel(AccountTable& table, const RowOutcomes* outcomes, QObject* parent)
    : QAbstractTableModel(parent),
      table_(table),
      bridge_(std::make_shared<Bridge>()),
      outcomes_(outcomes),
      now_(SteadyMs) {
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
    readOutcomes(rows_);
    tick_.setInterval(kTickMs);
    connect(&tick_, &QTimer::timeout, this, &AccountTableModel::tick);
    tick_.start();
}

bool AccountTableModel::readOutcomes(const std::vector<TableRow>& previous) {
    const std::int64_t now = now_();
    const std::size_t count = rows_.size();
    const std::size_t known = std::min(previous.size(), changedAt_.size());
    rowOutcomes_.resize(count);
    changedAt_.resize(count, now);
    bool any = false;
    for (std::size_t r = 0; r < count; ++r) {
        const RowOutcome latest = outcomes_ ? outcomes_->get(static_cast<int>(r) + 1) : RowOutcome{};
        const bool statusChanged = r >= known || previous[r].cells[AccountTable::kStatusColumn] !=
                                                     rows_[r].cells[AccountTable::kStatusColumn];
        const bool outcomeChanged = !SameOutcome(latest, rowOutcomes_[r]);
        if (statusChanged || outcomeChanged) changedAt_[r] = now;
        if (outcomeChanged) {
            rowOutcomes_[r] = latest;
            any = true;
        }
    }
    return any;
}

void AccountTableModel::tick() {
    if (rows_.empty()) return;
    readOutcomes(rows_);
    // The time column moves on every second, and with it the highlight.
    emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1),
                     {Qt::DisplayRole, Qt::ToolTipRole, Qt::BackgroundRole});
}

void AccountTableModel::setStaleAfter(std::int64_t ms) {
    staleAfterMs_ = std::max<std::int64_t>(0, ms);
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1), {Qt::BackgroundRole});
}

RowOutcome AccountTableModel::outcome(int row) const {
    if (row < 1 || row > static_cast<int>(rowOutcomes_.size())) return {};
    return rowOutcomes_[static_cast<std::size_t>(row - 1)];
}

std::int64_t AccountTableModel::unchangedMs(int row) const {
    if (row < 1 || row > static_cast<int>(changedAt_.size())) return 0;
    return std::max<std::int64_t>(0, now_() - changedAt_[static_cast<std::size_t>(row - 1)]);
}

bool AccountTableModel::stale(int row) const {
    return staleAfterMs_ > 0 && outcome(row).outcome == Outcome::Running && unchangedMs(row) >= staleAfterMs_;
}

QString AccountTableModel::OutcomeCell(const RowOutcome& outcome) {
    const std::string_view word = OutcomeText(outcome.outcome);
    QString text = QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
    if (!outcome.reason.empty()) text += QStringLiteral("：") + QString::fromStdString(outcome.reason);
    return text;
}

QString AccountTableModel::DurationText(std::int64_t ms) {
    const std::int64_t s = std::max<std::int64_t>(0, ms) / 1000;
    if (s < 60) return QStringLiteral("%1秒").arg(s);
    if (s < 3600) return QStringLiteral("%1分%2秒").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1时%2分").arg(s / 3600).arg(s / 60 % 60, 2, 10, QLatin1Char('0'));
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
    const std::vector<TableRow> previous = rows_;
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
    if (newCount > oldCount) {
        beginInsertRows({}, oldCount, newCount - 1);
        rows_.insert(rows_.end(), std::make_move_iterator(latest.begin() + oldCount),
                     std::make_move_iterator(latest.end()));
        endInsertRows();
    }
    // A new outcome shows with the status write that came with it, or at the next tick.
    if (readOutcomes(previous) && newCount > 0) {
        first = 0;
        last = newCount - 1;
    }
    if (first >= 0 && last >= first) emit dataChanged(index(first, 0), index(last, kColumns - 1));
    if (accounts) emit accountCellsChanged();
}

int AccountTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int AccountTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant AccountTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const TableRow& row = rows_[index.row()];
    const int column = index.column();
    if (role == Qt::BackgroundRole)
        return stale(index.row() + 1) ? QVariant(QBrush(QColor(255, 214, 140))) : QVariant();
    if (column == kOutcomeColumn) {
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return OutcomeCell(outcome(index.row() + 1));
        return {};
    }
    if (column == kSinceChangeColumn) {
        if (role == Qt::DisplayRole) return DurationText(unchangedMs(index.row() + 1));
        if (role == Qt::ToolTipRole) return QStringLiteral("这一行的状态和结果多久没有变了");
        if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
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
    if (section < 0 || section >= kColumns) return {};
    return QString::fromUtf8(kHeaders[section]);
}

Qt::ItemFlags AccountTableModel::flags(const QModelIndex& index) const {
    // Not user-checkable: a click anywhere on a row toggles it once, through the table.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace orlo
