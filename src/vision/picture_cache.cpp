#include "orlo/vision/picture_cache.h"

#include "orlo/base/file_read.h"
#include "orlo/base/log.h"
#include "orlo/vision/image_codec.h"

#include <filesystem>

namespace orlo {
namespace {

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::vector<std::string_view> SplitPictureList(std::string_view list) {
    std::vector<std::string_view> out;
    for (;;) {
        const auto bar = list.find('|');
        out.push_back(list.substr(0, bar));
        if (bar == std::string_view::npos) break;
        list.remove_prefix(bar + 1);
    }
    return out;
}

std::string NormalizePictureName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        if (c == '\\' || c == '/') {
            if (!out.empty() && out.back() != '/') out.push_back('/');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string PicturePath(std::string_view folder, std::string_view name) {
    std::string normalized = NormalizePictureName(name);
    if (normalized.empty()) return {};
    if (folder.empty()) return normalized;
    std::string path(folder);
    if (path.back() != '/') path.push_back('/');
    return path + normalized;
}

const Picture* PictureSlot::get() const {
    if (const Picture* p = picture_.load(std::memory_order_acquire)) return p;
    if (NowNs() < nextTry_.load(std::memory_order_relaxed)) return nullptr;
    return retry();
}

const Picture* PictureSlot::retry() const {
    std::lock_guard lock(loadMutex_);
    if (const Picture* p = picture_.load(std::memory_order_acquire)) return p;
    const std::int64_t now = NowNs();
    if (now < nextTry_.load(std::memory_order_relaxed)) return nullptr;
    // Set only once this attempt has failed: threads arriving during a first load wait
    // for it on the mutex instead of taking "not yet" for "missing".
    struct Later {
        const PictureSlot& slot;
        std::int64_t at;
        ~Later() {
            if (!slot.picture_.load(std::memory_order_relaxed))
                slot.nextTry_.store(at, std::memory_order_relaxed);
        }
    } later{*this, now + PictureCache::instance().retryIntervalNs()};

    auto report = [&](const std::string& problem) {
        if (problem == lastProblem_) return;
        lastProblem_ = problem;
        Log(LogLevel::Warning, "picture " + path_ + ": " + problem + " (it matches nothing until fixed)");
    };
    const FileStamp st = StatRegularFile(Utf8Path(path_));
    if (!st.ok()) {
        report(st.fault == FileReadFault::Missing ? "file missing" : "the file " + st.reason());
        lastSize_ = -1;
        return nullptr;
    }
    const std::int64_t mtime = st.modifiedNs;
    if (st.size == lastSize_ && mtime == lastTime_) return nullptr;  // unchanged since it failed

    Image image;
    std::string error;
    if (!LoadImageFile(path_, image, error)) {
        lastSize_ = st.size;
        lastTime_ = mtime;
        report("unreadable: " + error);
        return nullptr;
    }
    owned_ = std::make_unique<const Picture>(std::move(image));
    if (!lastProblem_.empty()) Log(LogLevel::Info, "picture " + path_ + ": loaded");
    picture_.store(owned_.get(), std::memory_order_release);
    return owned_.get();
}

bool PictureSlot::reload() const {
    std::lock_guard lock(loadMutex_);
    Image image;
    std::string error;
    const bool loaded = LoadImageFile(path_, image, error);
    // The previous picture stays allocated: a search on another thread may hold it still.
    std::unique_ptr<const Picture> fresh = loaded ? std::make_unique<const Picture>(std::move(image)) : nullptr;
    picture_.store(fresh.get(), std::memory_order_release);
    if (owned_) retired_.push_back(std::move(owned_));
    owned_ = std::move(fresh);
    lastSize_ = -1;
    if (loaded) {
        if (!lastProblem_.empty()) Log(LogLevel::Info, "picture " + path_ + ": loaded");
        lastProblem_.clear();
    } else {
        nextTry_.store(0, std::memory_order_relaxed);  // the next search looks again and says why
    }
    return loaded;
}

PictureCache& PictureCache::instance() {
    static PictureCache cache;
    return cache;
}

const PictureSlot* PictureCache::slot(const std::string& path) {
    {
        std::shared_lock lock(mutex_);
        if (auto it = slots_.find(path); it != slots_.end()) return it->second.get();
    }
    std::unique_lock lock(mutex_);
    auto& slot = slots_[path];
    if (!slot) slot = std::make_unique<PictureSlot>(path);
    return slot.get();
}

int PictureCache::reload(const std::string& path, bool* ok) {
    std::error_code ec;
    const bool exists = std::filesystem::exists(Utf8Path(path), ec);
    std::vector<const PictureSlot*> named;
    {
        std::shared_lock lock(mutex_);
        // Another name of the same file (a link, another spelling of the path) names it too.
        for (const auto& [slotPath, slot] : slots_)
            if (slotPath == path ||
                (exists && std::filesystem::equivalent(Utf8Path(slotPath), Utf8Path(path), ec) && !ec))
                named.push_back(slot.get());
    }
    bool all = true;
    for (const PictureSlot* slot : named) all = slot->reload() && all;
    if (ok) *ok = all;
    return static_cast<int>(named.size());
}

}  // namespace orlo
