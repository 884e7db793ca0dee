#include "orlo/automation/search_journal.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace orlo {

void SearchJournal::record(bool text, std::string_view what, int x1, int y1, int x2, int y2, double sim,
                           int index, int x, int y) {
    // Cut at a UTF-8 character boundary so the copy stays valid text.
    std::size_t n = std::min(what.size(), SearchRecord::kWhatBytes - 1);
    while (n > 0 && n < what.size() && (static_cast<unsigned char>(what[n]) & 0xC0) == 0x80) --n;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    std::lock_guard lock(mutex_);
    SearchRecord& r = ring_[count_ % kCapacity];
    r.atMs = now;
    r.text = text;
    std::memcpy(r.what, what.data(), n);
    r.what[n] = '\0';
    r.x1 = x1, r.y1 = y1, r.x2 = x2, r.y2 = y2;
    r.sim = sim;
    r.index = index, r.x = x, r.y = y;
    ++count_;
}

std::vector<SearchRecord> SearchJournal::recent() const {
    std::lock_guard lock(mutex_);
    const std::uint64_t kept = std::min<std::uint64_t>(count_, kCapacity);
    std::vector<SearchRecord> out;
    out.reserve(kept);
    for (std::uint64_t i = count_ - kept; i < count_; ++i) out.push_back(ring_[i % kCapacity]);
    return out;
}

std::uint64_t SearchJournal::recordCount() const {
    std::lock_guard lock(mutex_);
    return count_;
}

void SearchJournal::offerFrame(const Image& frame) {
    std::lock_guard lock(frameMutex_);
    frame_.width = frame.width;
    frame_.height = frame.height;
    frame_.stride = frame.width;
    frame_.pixels.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height));
    for (int row = 0; row < frame.height; ++row)
        std::copy_n(frame.pixels.begin() + static_cast<std::ptrdiff_t>(row) * frame.stride, frame.width,
                    frame_.pixels.begin() + static_cast<std::ptrdiff_t>(row) * frame.width);
    ++frameSerial_;
    frameWanted_.store(false, std::memory_order_relaxed);
}

bool SearchJournal::lastFrame(Image& out, std::uint64_t* serial) const {
    std::lock_guard lock(frameMutex_);
    if (serial) *serial = frameSerial_;
    if (frame_.empty()) return false;
    out = frame_;
    return true;
}

}  // namespace orlo
