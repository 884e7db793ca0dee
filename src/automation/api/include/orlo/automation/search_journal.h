#pragma once
// What an automation instance last searched for, for the console's row inspector: a ring of
// the latest picture and text searches (what, where, result, when), the window it is bound
// to, and, only while someone watches, a copy of the last frame it captured. Recording a
// search copies a few dozen bytes under an uncontended lock; no frame is copied unless
// watched.

#include "orlo/automation/automation_object.h"
#include "orlo/image/image.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace orlo {

struct SearchRecord {
    static constexpr std::size_t kWhatBytes = 120;

    std::int64_t atMs = 0;       // wall-clock milliseconds since the epoch
    bool text = false;           // FindStrE; otherwise FindPicE
    char what[kWhatBytes] = {};  // the picture list or the text, cut at a character boundary
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double sim = 0;
    int index = -1, x = -1, y = -1;  // the result; index −1: not found

    std::string whatText() const { return what; }
    bool found() const { return index >= 0; }
};

class SearchJournal {
public:
    static constexpr int kCapacity = 16;

    // The searching thread.
    void record(bool text, std::string_view what, int x1, int y1, int x2, int y2, double sim, int index,
                int x, int y);
    // Any thread: the latest searches, oldest first.
    std::vector<SearchRecord> recent() const;
    std::uint64_t recordCount() const;

    // While watched, the searching thread hands over each frame it captures. A watcher that
    // starts, or asks again (requestFrame), wants a frame at once: the next search hands one
    // over even when it would give the last answer again without capturing (a row stuck on an
    // unchanged window).
    void setWatched(bool watched) {
        if (watched) frameWanted_.store(true, std::memory_order_relaxed);
        watched_.store(watched, std::memory_order_relaxed);
    }
    bool watched() const { return watched_.load(std::memory_order_relaxed); }
    void requestFrame() { frameWanted_.store(true, std::memory_order_relaxed); }
    bool wantsFrame() const { return watched() && frameWanted_.load(std::memory_order_relaxed); }
    void offerFrame(const Image& frame);
    // Any thread: a copy of the last frame handed over; false when there is none. `serial`
    // counts the frames handed over, so a viewer can tell a new one.
    bool lastFrame(Image& out, std::uint64_t* serial = nullptr) const;

    void setBoundWindow(WindowHandle window) { bound_.store(window, std::memory_order_relaxed); }
    WindowHandle boundWindow() const { return bound_.load(std::memory_order_relaxed); }

private:
    mutable std::mutex mutex_;
    std::array<SearchRecord, kCapacity> ring_{};
    std::uint64_t count_ = 0;
    std::atomic<bool> watched_{false};
    std::atomic<bool> frameWanted_{false};
    std::atomic<WindowHandle> bound_{0};
    mutable std::mutex frameMutex_;
    Image frame_;
    std::uint64_t frameSerial_ = 0;
};

}  // namespace orlo
