#pragma once
// The account table: one row per account, a check box and five text cells. It is the
// one place every worker reports progress, so it is safe to use from any thread; views
// subscribe to change notifications instead of polling.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orlo {

inline constexpr int kMaxRows = 200;

struct TableChange {
    enum class Kind { Cell, Check, Appended, Cleared };
    Kind kind = Kind::Cell;
    int row = 0;     // 1-based; 0 for Cleared
    int column = 0;  // for Cell
    std::string text = {};  // for Cell: the text written (views re-read the cell; logs keep this)
};

struct TableRow {
    bool checked = false;
    std::string cells[5];
};

class AccountTable {
public:
    static constexpr int kColumnCount = 5;
    static constexpr int kStatusColumn = 4;
    using Listener = std::function<void(const TableChange&)>;

    int rowCount() const;
    int isChecked(int row) const;  // 1 or 0; 0 outside the table
    void setChecked(int row, int checked);
    std::string cell(int row, int column) const;
    void setCell(int row, int column, std::string text);
    std::string status(int row) const { return cell(row, kStatusColumn); }
    void setStatus(int row, std::string text) { setCell(row, kStatusColumn, std::move(text)); }

    // Appends an empty, unchecked row; returns its item index (row − 1), or −1 when the
    // table already holds kMaxRows rows.
    int appendRow();
    void clear();

    void selectAll(bool checked);  // the "全选" check box
    void invertSelection();        // "反选"
    void toggleRow(int row);       // a click on the selected row; row 0 (none selected) does nothing

    std::vector<TableRow> snapshot() const;

    // Listeners run on the writing thread, after the table's lock is released; they may
    // read the table but see the latest state, which a later write may already have changed.
    int subscribe(Listener listener);
    void unsubscribe(int id);

private:
    bool valid(int row) const { return row >= 1 && row <= static_cast<int>(rows_.size()); }
    void notify(const std::vector<TableChange>& changes);

    mutable std::mutex mutex_;
    std::vector<TableRow> rows_;

    std::mutex listenersMutex_;
    std::vector<std::pair<int, std::shared_ptr<Listener>>> listeners_;
    int nextListenerId_ = 1;
};

}  // namespace orlo
