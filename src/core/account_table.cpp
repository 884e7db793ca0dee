#include "orlo/core/account_table.h"

#include <memory>

namespace orlo {

int AccountTable::rowCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(rows_.size());
}

int AccountTable::isChecked(int row) const {
    std::lock_guard lock(mutex_);
    return valid(row) && rows_[row - 1].checked ? 1 : 0;
}

void AccountTable::setChecked(int row, int checked) {
    {
        std::lock_guard lock(mutex_);
        if (!valid(row)) return;
        rows_[row - 1].checked = checked != 0;
    }
    notify({{TableChange::Kind::Check, row, 0}});
}

std::string AccountTable::cell(int row, int column) const {
    std::lock_guard lock(mutex_);
    if (!valid(row) || column < 0 || column >= kColumnCount) return {};
    return rows_[row - 1].cells[column];
}

void AccountTable::setCell(int row, int column, std::string text) {
    {
        std::lock_guard lock(mutex_);
        if (!valid(row) || column < 0 || column >= kColumnCount) return;
        rows_[row - 1].cells[column] = text;
    }
    notify({{TableChange::Kind::Cell, row, column, std::move(text)}});
}

int AccountTable::appendRow() {
    int row = 0;
    {
        std::lock_guard lock(mutex_);
        if (rows_.size() >= kMaxRows) return -1;
        rows_.emplace_back();
        row = static_cast<int>(rows_.size());
    }
    notify({{TableChange::Kind::Appended, row, 0}});
    return row - 1;
}

void AccountTable::clear() {
    {
        std::lock_guard lock(mutex_);
        rows_.clear();
    }
    notify({{TableChange::Kind::Cleared, 0, 0}});
}

void AccountTable::selectAll(bool checked) {
    std::vector<TableChange> changes;
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            rows_[i].checked = checked;
            changes.push_back({TableChange::Kind::Check, static_cast<int>(i) + 1, 0});
        }
    }
    notify(changes);
}

void AccountTable::invertSelection() {
    std::vector<TableChange> changes;
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            rows_[i].checked = !rows_[i].checked;
            changes.push_back({TableChange::Kind::Check, static_cast<int>(i) + 1, 0});
        }
    }
    notify(changes);
}

void AccountTable::toggleRow(int row) {
    {
        std::lock_guard lock(mutex_);
        if (!valid(row)) return;
        rows_[row - 1].checked = !rows_[row - 1].checked;
    }
    notify({{TableChange::Kind::Check, row, 0}});
}

std::vector<TableRow> AccountTable::snapshot() const {
    std::lock_guard lock(mutex_);
    return rows_;
}

int AccountTable::subscribe(Listener listener) {
    std::lock_guard lock(listenersMutex_);
    const int id = nextListenerId_++;
    listeners_.emplace_back(id, std::make_shared<Listener>(std::move(listener)));
    return id;
}

void AccountTable::unsubscribe(int id) {
    std::lock_guard lock(listenersMutex_);
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void AccountTable::notify(const std::vector<TableChange>& changes) {
    std::vector<std::shared_ptr<Listener>> targets;
    {
        std::lock_guard lock(listenersMutex_);
        for (auto& entry : listeners_) targets.push_back(entry.second);
    }
    for (const auto& change : changes)
        for (auto& listener : targets) (*listener)(change);
}

}  // namespace orlo
