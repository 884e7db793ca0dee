#pragma once
// Picture names and the process-wide picture cache.
//
// A PictureList is "|"-joined names relative to the picture folder; inside a name, "\"
// (any run of backslashes, so the "\\" of the task code too) and "/" separate folders.
// Each file is decoded once per process and shared read-only by every automation instance
// and thread. A file that is missing or cannot be decoded matches nothing and is reported
// once (one log line per file and state, not per search); it is looked at again at most
// once per retry interval (1 s), so a template copied in while Orlo runs is picked up
// within a second. A file that has loaded is not looked at again by searches (they stay a
// pointer load); whoever replaces a file while Orlo runs (the console's template kit) calls
// PictureCache::reload, and the next search sees the new picture. The picture it replaces
// stays allocated until the process ends, since a search on another thread may still hold it
// (templates are small and replaced by hand, a few at a time).

#include "orlo/vision/picture.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orlo {

// Splits a "|"-joined list; empty entries stay (as empty views) so indexes keep their place.
std::vector<std::string_view> SplitPictureList(std::string_view list);

// The name in host form: separators as "/", runs collapsed, leading ones dropped.
std::string NormalizePictureName(std::string_view name);

// folder + "/" + normalized name; empty for an empty name.
std::string PicturePath(std::string_view folder, std::string_view name);

class PictureSlot {
public:
    explicit PictureSlot(std::string path) : path_(std::move(path)) {}
    PictureSlot(const PictureSlot&) = delete;
    PictureSlot& operator=(const PictureSlot&) = delete;

    // The decoded picture, or null while the file is missing or unreadable.
    const Picture* get() const;
    const std::string& path() const { return path_; }

private:
    friend class PictureCache;
    const Picture* retry() const;
    // Reads the file again now, whatever was loaded before; false when it cannot be decoded
    // (the slot then matches nothing until the file is fixed).
    bool reload() const;

    std::string path_;
    mutable std::atomic<const Picture*> picture_{nullptr};
    mutable std::atomic<std::int64_t> nextTry_{0};  // steady-clock ns of the next look at the file
    mutable std::mutex loadMutex_;
    mutable std::unique_ptr<const Picture> owned_;
    mutable std::vector<std::unique_ptr<const Picture>> retired_;  // replaced, possibly still in use
    mutable std::string lastProblem_;                    // what was last logged for this file
    mutable std::int64_t lastSize_ = -1, lastTime_ = 0;  // file state of the last failed decode
};

class PictureCache {
public:
    static PictureCache& instance();

    // The slot of one file (created on first use, never removed: pointers stay valid).
    const PictureSlot* slot(const std::string& path);

    // The file at `path` was replaced: every slot that names that file (by path, or by the
    // file it resolves to) reads it again at once. Returns how many slots were refreshed, and
    // false in `ok` when the file could not be decoded. A file no slot names yet costs nothing:
    // its first search loads it.
    int reload(const std::string& path, bool* ok = nullptr);

    // How long a missing or unreadable file is left alone before it is looked at again.
    void setRetryInterval(std::chrono::nanoseconds interval) { retryNs_ = interval.count(); }
    std::int64_t retryIntervalNs() const { return retryNs_; }

private:
    std::shared_mutex mutex_;
    std::unordered_map<std::string, std::unique_ptr<PictureSlot>> slots_;
    std::atomic<std::int64_t> retryNs_{1'000'000'000};
};

}  // namespace orlo
