#pragma once
// A growable list shared between the command that rebuilds it and the workers that read
// their own row's entry.

#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

namespace orlo {

template <typename T>
class SyncList {
public:
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }
    bool empty() const { return size() == 0; }

    // Entry i − 1 belongs to row i; nothing for rows outside the list.
    std::optional<T> forRow(int row) const {
        std::lock_guard lock(mutex_);
        if (row < 1 || static_cast<std::size_t>(row) > items_.size()) return std::nullopt;
        return items_[row - 1];
    }
    void push_back(T value) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(value));
    }
    void clear() {
        std::lock_guard lock(mutex_);
        items_.clear();
    }
    void assign(std::vector<T> items) {
        std::lock_guard lock(mutex_);
        items_ = std::move(items);
    }
    std::vector<T> snapshot() const {
        std::lock_guard lock(mutex_);
        return items_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<T> items_;
};

}  // namespace orlo
