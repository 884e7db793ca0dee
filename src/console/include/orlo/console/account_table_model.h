#pragma once
// The Qt view's model of the account table. The core table is written from any thread;
// its listener only raises a flag and, when the flag was down, posts one refresh to the
// GUI thread. The refresh re-reads the whole table and reports what changed, so a burst
// of thousands of status writes costs one repaint and the view always ends on the
// table's latest state. Writers never wait for the GUI thread.

#include "orlo/core/account_table.h"
#include "orlo/core/row_outcomes.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace orlo {

class AccountTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // Shortest time between two refreshes; writes in between are gathered into the next. Ten
    // refreshes a second read as live, and 200 rows changing status all the time cost the GUI
    // thread ten repaints a second rather than fifty.
    static constexpr int kRefreshIntervalMs = 100;

    // Beside the table's five columns: the row's outcome (from `outcomes`, when given) and the
    // time since its status or outcome last changed.
    static constexpr int kOutcomeColumn = AccountTable::kColumnCount;
    static constexpr int kSinceChangeColumn = AccountTable::kColumnCount + 1;
    static constexpr int kColumns = AccountTable::kColumnCount + 2;
    // How often the time column and the outcomes are read again without a table write.
    static constexpr int kTickMs = 1000;

    explicit AccountTableModel(AccountTable& table, const RowOutcomes* outcomes = nullptr,
                               QObject* parent = nullptr);
    ~AccountTableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    AccountTable& table() { return table_; }

    // Milliseconds of a steady clock (tests give their own).
    void setTimeSource(std::function<std::int64_t()> now) { now_ = std::move(now); }
    // A running row whose status and outcome have not changed for `ms` is highlighted (0: none).
    void setStaleAfter(std::int64_t ms);
    std::int64_t staleAfter() const { return staleAfterMs_; }
    // The row's (1-based) outcome as last read, and how long it has stood unchanged.
    RowOutcome outcome(int row) const;
    std::int64_t unchangedMs(int row) const;
    bool stale(int row) const;
    // "运行中", "失败：登录超时", ...
    static QString OutcomeCell(const RowOutcome& outcome);
    // "12秒", "3分05秒", "1时02分".
    static QString DurationText(std::int64_t ms);

    // The password column shows dots (as many for every row, so nothing of the password
    // shows) unless revealed. GUI thread.
    static constexpr const char* kHiddenPassword = "●●●●●●";
    void setPasswordsRevealed(bool revealed);
    bool passwordsRevealed() const { return passwordsRevealed_; }
    // How many refreshes have run (each re-reads the table once).
    int refreshCount() const { return refreshCount_; }
    // A write of the table has not reached the view yet: its refresh is posted or waits for
    // the interval. GUI thread.
    bool refreshPending() const { return bridge_->pending.load() || throttle_.isActive(); }

public slots:
    // Re-reads the table now and reports the changes to the views. GUI thread.
    void refresh();
    // Re-reads the outcomes and moves the time column on. GUI thread.
    void tick();

signals:
    // Rows came or went, or a cell other than the status changed (an import): the columns
    // that fit their content need measuring again.
    void accountCellsChanged();

private:
    struct Bridge {
        std::mutex mutex;
        AccountTableModel* target = nullptr;  // null once the model is going
        std::atomic<bool> pending{false};
    };

    void scheduleRefresh();
    // Reads the outcomes and notes when each row's status or outcome last changed; true when an
    // outcome did.
    bool readOutcomes(const std::vector<TableRow>& previous);

    AccountTable& table_;
    std::shared_ptr<Bridge> bridge_;
    int listenerId_ = 0;
    std::vector<TableRow> rows_;
    const RowOutcomes* outcomes_;
    std::vector<RowOutcome> rowOutcomes_;
    std::vector<std::int64_t> changedAt_;
    std::function<std::int64_t()> now_;
    std::int64_t staleAfterMs_ = 0;
    QTimer tick_;
    QTimer throttle_;
    QElapsedTimer sinceRefresh_;
    int refreshCount_ = 0;
    bool passwordsRevealed_ = false;
};

}  // namespace orlo
