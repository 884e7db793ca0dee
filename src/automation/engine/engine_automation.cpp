#include "orlo/engine/engine_automation.h"

#include "orlo/automation/find_result.h"
#include "orlo/base/call_context.h"
#include "orlo/base/log.h"
#include "orlo/detection/yolo.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <filesystem>
#include <list>

namespace orlo {

struct EngineFrameSlot {
    Image image;
    std::uint64_t stamp = 0;  // names the capture the image holds; 0: none
    std::uint64_t lastUse = 0;
    bool busy = false;
};
namespace {

std::string ToResult(const std::optional<SearchHit>& hit) {
    return hit ? FormatFindResult(hit->index, hit->x, hit->y) : std::string(kNotFound);
}

constexpr std::size_t kMaxRememberedLists = 4096;
// Distinct searches whose answers are kept: enough for a loop that alternates between a few.
constexpr std::size_t kRememberedAnswers = 16;

// Frame buffers shared by every engine instance of the process. An instance holds one only
// while a call captures or searches; between calls its last capture stays in the pool, and the
// instance gets it back unless another instance needed the buffer meanwhile (then it captures
// again). So memory follows the searches running at once, not the number of rows.
class FramePool {
public:
    using Slot = EngineFrameSlot;

    static FramePool& instance() {
        static FramePool pool;
        return pool;
    }

    // The slot holding the capture `stamp` if it still does (`kept`), else an idle one (the
    // least recently used) or a new one; busy until given back.
    Slot* take(std::uint64_t stamp, bool& kept) {
        std::lock_guard lock(mutex_);
        Slot* idle = nullptr;
        for (Slot& s : slots_) {
            if (s.busy) continue;
            if (stamp != 0 && s.stamp == stamp) {
                s.busy = kept = true;
                return &s;
            }
            if (!idle || s.lastUse < idle->lastUse) idle = &s;
        }
        kept = false;
        if (!idle || slots_.size() < kKept) idle = &slots_.emplace_back();
        idle->busy = true;
        idle->stamp = 0;
        return idle;
    }

    // Names the capture just made into `slot`.
    std::uint64_t stamp(Slot& slot) {
        std::lock_guard lock(mutex_);
        return slot.stamp = ++stamps_;
    }

    // Beyond the buffers kept, a slot given back is freed.
    void give(Slot* slot) {
        std::lock_guard lock(mutex_);
        slot->busy = false;
        slot->lastUse = ++uses_;
        if (slots_.size() > kKept) slots_.remove_if([slot](const Slot& s) { return &s == slot; });
    }

private:
    static constexpr std::size_t kKept = kKeptFrameBuffers;
    std::mutex mutex_;
    std::list<Slot> slots_;  // stable addresses
    std::uint64_t stamps_ = 0, uses_ = 0;
};

// The pixels a search of x1..x2 × y1..y2 (inclusive) reads, before clipping to the window:
// the region from its top-left pixel at 0 or beyond, empty when it ends before it begins.
PixelRect RequestRect(int x1, int y1, int x2, int y2) {
    constexpr long long kMaxSide = 1 << 30;
    const int x = std::max(x1, 0), y = std::max(y1, 0);
    const long long w = std::clamp(static_cast<long long>(x2) - x + 1, 0LL, kMaxSide);
    const long long h = std::clamp(static_cast<long long>(y2) - y + 1, 0LL, kMaxSide);
    return {x, y, static_cast<int>(w), static_cast<int>(h)};
}
constexpr PixelRect kWholeWindow{0, 0, 1 << 30, 1 << 30};

PixelRect ClipToWindow(const PixelRect& r, int width, int height) {
    const long long x2 = std::min<long long>(static_cast<long long>(r.x) + r.width, width);
    const long long y2 = std::min<long long>(static_cast<long long>(r.y) + r.height, height);
    if (r.x >= x2 || r.y >= y2) return {};
    return {r.x, r.y, static_cast<int>(x2 - r.x), static_cast<int>(y2 - r.y)};
}

class SteadyPaceClock final : public PaceClock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
    void sleepUntil(TimePoint until, std::stop_token stop) override {
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        cv.wait_until(lock, stop, until, [] { return false; });
    }
};

}  // namespace

PaceClock& PaceClock::steady() {
    static SteadyPaceClock clock;
    return clock;
}

EngineAutomation::EngineAutomation(WindowSystem* windows) : windows_(windows), clock_(&PaceClock::steady()) {}
EngineAutomation::~EngineAutomation() { releaseFrame(); }

Image& EngineAutomation::frame() { return slot_->image; }

void EngineAutomation::releaseFrame() {
    if (slot_) FramePool::instance().give(slot_);
    slot_ = nullptr;
}

std::string EngineAutomation::Ver() {
    std::lock_guard lock(calls_);
    return std::string(kExpectedAutomationVersion);
}

int EngineAutomation::SetPath(std::string_view folder) {
    std::lock_guard lock(calls_);
    path_ = std::string(folder);
    listSlots_.clear();
    answers_.clear();  // other files may stand behind the same names
    std::error_code ec;
    return std::filesystem::is_directory(path_, ec) ? 1 : 0;
}

int EngineAutomation::SetDict(int index, std::string_view file) {
    std::lock_guard lock(calls_);
    if (index < 0 || index >= static_cast<int>(dicts_.size()) || file.empty()) return 0;
    const std::string path = file.front() == '/' ? std::string(file) : PicturePath(path_, file);
    std::string error;
    auto dict = LoadDictionaryFile(path, error);
    if (!dict) {
        Log(LogLevel::Warning, "dictionary " + path + ": " + error);
        return 0;
    }
    dicts_[index] = std::move(dict);
    answers_.clear();  // a new dictionary may take the old one's address
    return 1;
}

Surface* EngineAutomation::surface() {
    if (!surface_ && !desktopTried_ && windows_) {
        desktopTried_ = true;
        surface_ = windows_->desktop();
        ++surfaceEpoch_;
    }
    return surface_.get();
}

int EngineAutomation::bind(WindowHandle hwnd) {
    if (!windows_) return 0;
    auto bound = windows_->bindWindow(hwnd);
    if (!bound) return 0;  // a failed bind keeps the previous binding
    surface_ = std::move(bound);
    ++surfaceEpoch_;
    captureDue_ = {};
    bound_ = hwnd;
    journal_.setBoundWindow(hwnd);
    return 1;
}

int EngineAutomation::BindWindowEx(WindowHandle hwnd, std::string_view, std::string_view, std::string_view,
                                   std::string_view, int) {
    std::lock_guard lock(calls_);
    return bind(hwnd);
}

int EngineAutomation::BindWindow(WindowHandle hwnd, std::string_view, std::string_view, std::string_view,
                                 int) {
    std::lock_guard lock(calls_);
    return bind(hwnd);
}

WindowHandle EngineAutomation::FindWindow(std::string_view className, std::string_view title) {
    std::lock_guard lock(calls_);
    return windows_ ? windows_->findWindow(className, title) : 0;
}

void EngineAutomation::note(bool text, std::string_view what, int x1, int y1, int x2, int y2, double sim,
                            const std::optional<SearchHit>& hit, bool captured) {
    journal_.record(text, what, x1, y1, x2, y2, sim, hit ? hit->index : -1, hit ? hit->x : -1,
                    hit ? hit->y : -1);
    // A copy only while the inspector looks, and only of a whole window (searches while it
    // looks capture whole windows): of each capture, or of the frame searched when the
    // inspector has none yet.
    if ((captured || journal_.wantsFrame()) && journal_.watched() && frameRegion_.rect.x == 0 &&
        frameRegion_.rect.y == 0 && frameRegion_.rect.width == frameRegion_.windowWidth &&
        frameRegion_.rect.height == frameRegion_.windowHeight)
        journal_.offerFrame(frame());
}

void EngineAutomation::warnOnce(const std::string& message) {
    if (warned_.size() < 256 && warned_.insert(message).second) Log(LogLevel::Warning, message);
}

const std::vector<const PictureSlot*>& EngineAutomation::slotsFor(std::string_view list) {
    if (auto it = listSlots_.find(list); it != listSlots_.end()) return it->second;
    if (listSlots_.size() >= kMaxRememberedLists) listSlots_.clear();
    std::vector<const PictureSlot*> slots;
    for (auto name : SplitPictureList(list)) {
        const std::string path = PicturePath(path_, name);
        slots.push_back(path.empty() ? nullptr : PictureCache::instance().slot(path));
    }
    return listSlots_.emplace(std::string(list), std::move(slots)).first->second;
}

void EngineAutomation::setPacing(const SearchPacing& pacing, PaceClock* clock) {
    std::lock_guard lock(calls_);
    pacing_ = pacing;
    clock_ = clock ? clock : &PaceClock::steady();
}

bool EngineAutomation::Answer::matches(const Query& q) const {
    return text == q.text && x1 == q.x1 && y1 == q.y1 && x2 == q.x2 && y2 == q.y2 && sim == q.sim &&
           dir == q.dir && what == q.what && options == q.options &&
           std::equal(sources.begin(), sources.end(), q.sources.begin(), q.sources.end());
}

EngineAutomation::Step EngineAutomation::pace(const Query& q, bool waitedForChange, bool waitedToCapture) {
    Surface& s = *surface_;
    const std::uint64_t generation = s.generation();
    if (generation == 0) return {};  // changes are not tracked: search every time
    const auto now = clock_->now();
    Answer* last = nullptr;
    for (Answer& a : answers_)
        if (a.epoch == surfaceEpoch_ && a.matches(q)) last = &a;
    // Searched again before a pace has passed: a loop polling without pauses.
    const bool polling = last && now < last->at + pacing_.changeWait;
    // An inspector that has just started watching wants a frame: the search runs on one.
    if (last && last->generation == generation && !journal_.wantsFrame()) {
        // The pixels it was answered from are still the window's: the same answer, after
        // waiting for a change if the loop polls.
        if (polling && !waitedForChange)
            return {Step::WaitForChange, nullptr, generation, last->at + pacing_.changeWait};
        last->at = now;
        return {Step::Reuse, last};
    }
    Step fresh{Step::Fresh, last};
    const bool frameCurrent = frameCovers(generation, q.x1, q.y1, q.x2, q.y2, journal_.watched());
    // Captures are spaced by the interval on average, with one spare: a single change is
    // captured at once, a window that keeps changing at most once per interval.
    if (polling && !frameCurrent && !waitedToCapture && now + pacing_.minCaptureInterval < captureDue_)
        return {Step::WaitToCapture, nullptr, 0, captureDue_ - pacing_.minCaptureInterval};
    return fresh;
}

bool EngineAutomation::waitOutsideTurn(std::unique_lock<TurnLock>& lock, const Step& step) {
    const CallContext& call = CallContext::current();
    std::shared_ptr<Surface> held = surface_;  // another thread may rebind meanwhile
    PaceClock* clock = clock_;
    lock.unlock();
    if (step.kind == Step::WaitForChange)
        held->waitForChange(step.seen, step.until, call.stop);
    else
        clock->sleepUntil(step.until, call.stop);
    held.reset();
    lock.lock();
    return !call.stop.stop_requested();
}

bool EngineAutomation::frameCovers(std::uint64_t generation, int x1, int y1, int x2, int y2,
                                   bool whole) const {
    if (generation == 0 || frameEpoch_ != surfaceEpoch_ || frameGeneration_ != generation) return false;
    // The window's size stands while its generation does (a resize is a change).
    const PixelRect wanted = ClipToWindow(whole ? kWholeWindow : RequestRect(x1, y1, x2, y2),
                                          frameRegion_.windowWidth, frameRegion_.windowHeight);
    return frameRegion_.rect.contains(wanted);
}

SearchRect EngineAutomation::inFrame(int x1, int y1, int x2, int y2) const {
    // Clipped to the window first, so that moving by the frame's origin cannot overflow.
    const int w = frameRegion_.windowWidth, h = frameRegion_.windowHeight;
    const int cx1 = std::clamp(x1, 0, w), cy1 = std::clamp(y1, 0, h);
    const int cx2 = std::clamp(x2, -1, w - 1), cy2 = std::clamp(y2, -1, h - 1);
    const PixelRect& r = frameRegion_.rect;
    return {cx1 - r.x, cy1 - r.y, cx2 - r.x, cy2 - r.y};
}

std::optional<SearchHit> EngineAutomation::inWindow(std::optional<SearchHit> hit) const {
    if (hit) {
        hit->x += frameRegion_.rect.x;
        hit->y += frameRegion_.rect.y;
    }
    return hit;
}

bool EngineAutomation::currentFrame(Surface& s, int x1, int y1, int x2, int y2, bool whole) {
    bool kept = slot_ != nullptr;
    if (!slot_) slot_ = FramePool::instance().take(frameStamp_, kept);
    // While the inspector looks, whole windows are read so that it can show them.
    whole = whole || journal_.watched();
    if (kept && frameCovers(s.generation(), x1, y1, x2, y2, whole)) return true;
    frameEpoch_ = 0;
    frameStamp_ = 0;
    frameRegion_ = {};
    if (!s.captureRegion(slot_->image, whole ? kWholeWindow : RequestRect(x1, y1, x2, y2), frameRegion_)) {
        frameRegion_ = {};
        return false;
    }
    frameStamp_ = FramePool::instance().stamp(*slot_);
    frameEpoch_ = surfaceEpoch_;
    frameGeneration_ = s.capturedGeneration();
    frameLook_ = s.captureStamp();
    captureDue_ = std::max(captureDue_, clock_->now()) + pacing_.minCaptureInterval;
    return true;
}

namespace {

// Whether position a comes before b in the order of search direction `dir` (rows top-down for
// 0 and 2, columns left to right for 0 and 1).
bool SearchesFirst(int dir, const SearchHit& a, const SearchHit& b) {
    const bool rowsDown = dir != 1 && dir != 3, colsRight = dir != 2 && dir != 3;
    if (a.y != b.y) return rowsDown == (a.y < b.y);
    return colsRight == (a.x < b.x);
}

long long AreaOf(const PixelRect& r) { return static_cast<long long>(r.width) * r.height; }

PixelRect Bounds(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Reads one rectangle instead of two when it holds little more than the two do: an overlap, or
// a gap smaller than what another read costs (its round trips, about as much as reading this
// many pixels). Many areas are read as one rectangle around them all.
void MergeReads(std::vector<PixelRect>& reads) {
    constexpr long long kReadCost = 4096;
    constexpr std::size_t kMostReads = 8;
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < reads.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < reads.size() && !merged; ++j) {
                const PixelRect both = Bounds(reads[i], reads[j]);
                if (AreaOf(both) <= AreaOf(reads[i]) + AreaOf(reads[j]) + kReadCost) {
                    reads[i] = both;
                    reads.erase(reads.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
            }
    }
    if (reads.size() > kMostReads) {
        for (std::size_t i = 1; i < reads.size(); ++i) reads[0] = Bounds(reads[0], reads[i]);
        reads.resize(1);
    }
}

}  // namespace

template <typename Find>
std::optional<std::optional<SearchHit>> EngineAutomation::searchChanges(Surface& s, const Query& q,
                                                                        const Answer& miss, int x1, int y1,
                                                                        int x2, int y2, Find& find,
                                                                        bool& searched) {
    searched = false;
    if (reachX_ < 0 || miss.hit || miss.look == 0 || miss.epoch != surfaceEpoch_ || journal_.watched())
        return std::nullopt;
    const int windowWidth = miss.windowWidth, windowHeight = miss.windowHeight;  // `miss` may be reused below
    Surface::ChangeLook look;
    if (!s.changedSince(miss.look, changedAreas_, look)) return std::nullopt;
    // The region as the miss saw it: the window's size stands while the areas are known.
    const PixelRect region = ClipToWindow(RequestRect(x1, y1, x2, y2), windowWidth, windowHeight);
    const int rx1 = region.x + region.width - 1, ry1 = region.y + region.height - 1;
    // What to read: the areas grown by the reach and clipped to the region; areas that lie close
    // together are read as one (a capture costs round trips of its own).
    std::vector<PixelRect>& reads = changedReads_;
    reads.clear();
    for (const PixelRect& a : changedAreas_) {
        if (a.empty()) continue;
        const int ax0 = std::max(a.x - reachX_, region.x), ay0 = std::max(a.y - reachY_, region.y);
        const int ax1 = std::min(a.x + a.width - 1 + reachX_, rx1),
                  ay1 = std::min(a.y + a.height - 1 + reachY_, ry1);
        if (ax0 <= ax1 && ay0 <= ay1) reads.push_back({ax0, ay0, ax1 - ax0 + 1, ay1 - ay0 + 1});
    }
    MergeReads(reads);
    if (reads.empty()) {  // nothing the templates could touch changed in the region: still a miss
        remember(q, std::nullopt, look.generation, look.stamp, windowWidth, windowHeight);
        return std::optional<SearchHit>{};
    }
    // Each area's first hit; the answer is the one of the earliest template, and of those the
    // first in the search's order (nowhere else can a template match: the pixels are the miss's).
    std::optional<SearchHit> best;
    bool current = true;  // every read saw the pixels of the look's generation
    for (const PixelRect& r : reads) {
        bool kept = slot_ != nullptr;
        if (!slot_) slot_ = FramePool::instance().take(frameStamp_, kept);
        frameEpoch_ = 0;
        frameStamp_ = 0;
        frameRegion_ = {};
        if (!s.captureRegion(slot_->image, r, frameRegion_) || frameRegion_.windowWidth != windowWidth ||
            frameRegion_.windowHeight != windowHeight) {
            frameRegion_ = {};
            return std::nullopt;  // a capture of the whole region says what went wrong
        }
        frameStamp_ = FramePool::instance().stamp(*slot_);
        frameEpoch_ = surfaceEpoch_;
        frameGeneration_ = s.capturedGeneration();
        frameLook_ = s.captureStamp();
        current = current && frameGeneration_ == look.generation;
        const auto hit = inWindow(find(inFrame(r.x, r.y, r.x + r.width - 1, r.y + r.height - 1)));
        if (hit && (!best || hit->index < best->index ||
                    (hit->index == best->index && SearchesFirst(q.dir, *hit, *best))))
            best = hit;
    }
    captureDue_ = std::max(captureDue_, clock_->now()) + pacing_.minCaptureInterval;
    searched = true;
    // Outside the areas the pixels are known as of the look; inside, as of the captures after
    // it. The answer stands for a generation only when nothing changed in between.
    remember(q, best, current ? look.generation : 0, look.stamp, windowWidth, windowHeight);
    return best;
}

void EngineAutomation::remember(const Query& q, const std::optional<SearchHit>& hit, std::uint64_t generation,
                                std::uint64_t look, int windowWidth, int windowHeight) {
    if (surface_->generation() == 0) return;  // nothing to pace by
    // An answer from pixels of unknown age (generation 0) is never given again, but its time
    // still tells a polling loop apart.
    Answer* slot = nullptr;
    for (Answer& a : answers_)
        if (a.matches(q)) slot = &a;
    if (!slot && answers_.size() < kRememberedAnswers) slot = &answers_.emplace_back();
    if (!slot)
        slot = &*std::min_element(answers_.begin(), answers_.end(),
                                  [](const Answer& a, const Answer& b) { return a.at < b.at; });
    slot->text = q.text;
    slot->what.assign(q.what);
    slot->options.assign(q.options);
    slot->x1 = q.x1, slot->y1 = q.y1, slot->x2 = q.x2, slot->y2 = q.y2;
    slot->sim = q.sim;
    slot->dir = q.dir;
    slot->sources.assign(q.sources.begin(), q.sources.end());
    slot->epoch = surfaceEpoch_;
    slot->generation = generation;
    slot->look = look;
    slot->windowWidth = windowWidth;
    slot->windowHeight = windowHeight;
    slot->at = clock_->now();
    slot->hit = hit;
}

template <typename Prepare, typename Find>
std::string EngineAutomation::pacedSearch(std::unique_lock<TurnLock>& lock, bool text, std::string_view what,
                                          int x1, int y1, int x2, int y2, double sim, Prepare prepare,
                                          Find find) {
    bool waitedForChange = false, waitedToCapture = false;
    for (;;) {
        // Looked up afresh on each pass: the instance may have been used while it waited.
        const std::optional<Query> q = prepare();
        Surface* s = surface();
        if (!q || !s) {
            note(text, what, x1, y1, x2, y2, sim, std::nullopt, false);
            return std::string(kNotFound);
        }
        const Step step = pace(*q, waitedForChange, waitedToCapture);
        if (step.kind == Step::WaitForChange || step.kind == Step::WaitToCapture) {
            (step.kind == Step::WaitForChange ? waitedForChange : waitedToCapture) = true;
            if (!waitOutsideTurn(lock, step)) return std::string(kNotFound);  // stopped: no search
            continue;  // the instance may have been used meanwhile: look again
        }
        if (step.kind == Step::Reuse) {
            note(text, what, x1, y1, x2, y2, sim, step.answer->hit, false);
            return ToResult(step.answer->hit);
        }
        if (step.answer && !frameCovers(s->generation(), x1, y1, x2, y2, journal_.watched())) {
            bool searched = false;
            if (const auto hit = searchChanges(*s, *q, *step.answer, x1, y1, x2, y2, find, searched)) {
                note(text, what, x1, y1, x2, y2, sim, *hit, searched);
                return ToResult(*hit);
            }
        }
        if (!currentFrame(*s, x1, y1, x2, y2)) {
            note(text, what, x1, y1, x2, y2, sim, std::nullopt, false);
            return std::string(kNotFound);
        }
        const auto hit = inWindow(find(inFrame(x1, y1, x2, y2)));
        remember(*q, hit, frameGeneration_, frameLook_, frameRegion_.windowWidth, frameRegion_.windowHeight);
        note(text, what, x1, y1, x2, y2, sim, hit, true);
        return ToResult(hit);
    }
}

std::string EngineAutomation::FindPicE(int x1, int y1, int x2, int y2, std::string_view picList,
                                       std::string_view deltaColor, double sim, int dir) {
    std::unique_lock lock(calls_);
    const FrameHold hold{*this};
    const auto delta = ParseDeltaColor(deltaColor);
    if (!delta) {
        warnOnce("FindPicE: DeltaColor '" + std::string(deltaColor.substr(0, 32)) +
                 "' is not rrggbb; nothing found");
        return std::string(kNotFound);
    }
    auto prepare = [&]() -> std::optional<Query> {
        listPictures_.clear();
        querySources_.clear();
        bool any = false;
        reachX_ = reachY_ = 0;
        for (const PictureSlot* slot : slotsFor(picList)) {
            const Picture* p = slot ? slot->get() : nullptr;
            any = any || p;
            listPictures_.push_back(p);
            querySources_.push_back(p);
            if (p) reachX_ = std::max(reachX_, p->width() - 1), reachY_ = std::max(reachY_, p->height() - 1);
        }
        if (!any) return std::nullopt;
        return Query{false, picList, deltaColor, x1, y1, x2, y2, sim, dir, querySources_};
    };
    return pacedSearch(lock, false, picList, x1, y1, x2, y2, sim, prepare, [&](SearchRect region) {
        return pictureSearch_.find(frame(), region, listPictures_, *delta, sim, dir);
    });
}

std::string EngineAutomation::FindStrE(int x1, int y1, int x2, int y2, std::string_view text,
                                       std::string_view colors, double sim) {
    std::unique_lock lock(calls_);
    const FrameHold hold{*this};
    const auto colours = ParseTextColours(colors);
    if (!colours) {
        warnOnce("FindStrE: colours '" + std::string(colors.substr(0, 64)) +
                 "' are not rrggbb-rrggbb|...; nothing found");
        return std::string(kNotFound);
    }
    const Dictionary* dict = nullptr;
    reachX_ = reachY_ = -1;  // a text is searched in the whole region each time
    auto prepare = [&]() -> std::optional<Query> {
        dict = dicts_[0].get();
        if (!dict) return std::nullopt;
        querySources_.assign(1, dict);
        return Query{true, text, colors, x1, y1, x2, y2, sim, 0, querySources_};
    };
    return pacedSearch(lock, true, text, x1, y1, x2, y2, sim, prepare, [&](SearchRect region) {
        return textSearch_.find(frame(), region, text, *colours, sim, *dict);
    });
}

int EngineAutomation::MoveTo(int x, int y) {
    std::lock_guard lock(calls_);
    Surface* s = surface();
    return s && s->moveTo(x, y) ? 1 : 0;
}
int EngineAutomation::LeftClick() {
    std::lock_guard lock(calls_);
    Surface* s = surface();
    return s && s->click(MouseButton::Left) ? 1 : 0;
}
int EngineAutomation::RightClick() {
    std::lock_guard lock(calls_);
    Surface* s = surface();
    return s && s->click(MouseButton::Right) ? 1 : 0;
}
int EngineAutomation::LeftDoubleClick() {
    std::lock_guard lock(calls_);
    Surface* s = surface();
    return s && s->doubleClick() ? 1 : 0;
}
int EngineAutomation::WheelDown() {
    std::lock_guard lock(calls_);
    Surface* s = surface();
    return s && s->wheelDown() ? 1 : 0;
}
int EngineAutomation::KeyPress(int vk) {
    std::lock_guard lock(calls_);
    Surface* s = surface();
    return s && s->keyPress(vk) ? 1 : 0;
}
int EngineAutomation::KeyDown(int vk) {
    std::lock_guard lock(calls_);
    Surface* s = surface();
    return s && s->keyDown(vk) ? 1 : 0;
}
int EngineAutomation::KeyUp(int vk) {
    std::lock_guard lock(calls_);
    Surface* s = surface();
    return s && s->keyUp(vk) ? 1 : 0;
}

int EngineAutomation::SendString(WindowHandle hwnd, std::string_view text) {
    std::lock_guard lock(calls_);
    if (hwnd == 0 || hwnd == bound_) {
        Surface* s = surface();
        return s && s->typeText(text) ? 1 : 0;
    }
    // Another window than the bound one: type into that window, leaving the binding alone.
    auto other = windows_ ? windows_->bindWindow(hwnd) : nullptr;
    return other && other->typeText(text) ? 1 : 0;
}

namespace {
// AI files: an absolute path as it stands; a relative name (with "\\" or "/") in the SetPath
// folder, or in the working folder before any SetPath.
std::string AiFilePath(const std::string& folder, std::string_view name) {
    if (name.empty()) return {};
    if (name.front() == '/') return std::string(name);
    return folder.empty() ? NormalizePictureName(name) : PicturePath(folder, name);
}
}  // namespace

int EngineAutomation::LoadAi(std::string_view moduleFile) {
    std::lock_guard lock(calls_);
    // The detector is built in; the module file stands for the operator's installation of it,
    // so it must be present (a missing AI file makes the load fail).
    // A build without a detector fails here as without the file, and says why.
    std::string why;
    if (!ObjectDetectionAvailable(&why)) {
        aiLoaded_ = false;
        warnOnce("LoadAi: " + why);
        return 0;
    }
    const std::string path = AiFilePath(path_, moduleFile);
    std::error_code ec;
    aiLoaded_ = !path.empty() && std::filesystem::is_regular_file(path, ec);
    if (!aiLoaded_) warnOnce("LoadAi: no module file " + path);
    return aiLoaded_ ? 1 : 0;
}

int EngineAutomation::AiYoloSetVersion(std::string_view version) {
    std::lock_guard lock(calls_);
    if (!aiLoaded_) return 0;
    aiVersionSet_ = version == kAiYoloVersion;
    if (!aiVersionSet_) warnOnce("AiYoloSetVersion: only " + std::string(kAiYoloVersion) + " is supported");
    return aiVersionSet_ ? 1 : 0;
}

// The model file is an ONNX export whatever its extension. The password is for encrypted
// model files; a plain ONNX file needs none, so it is accepted and not used (never logged).
int EngineAutomation::AiYoloSetModel(int index, std::string_view modelFile, std::string_view /*password*/) {
    std::lock_guard lock(calls_);
    if (!aiLoaded_ || index < 0 || index >= kAiModelSlots) return 0;
    const std::string path = AiFilePath(path_, modelFile);
    auto model = std::make_unique<YoloDetector>();
    std::string error;
    if (path.empty() || !model->load(path, error)) {
        Log(LogLevel::Warning, "AiYoloSetModel: " + path + ": " + error);
        return 0;
    }
    models_[index] = std::move(model);
    if (currentModel_ == index) currentModel_ = -1;  // a replaced model must be chosen again
    return 1;
}

int EngineAutomation::AiYoloUseModel(int index) {
    std::lock_guard lock(calls_);
    if (!aiLoaded_ || index < 0 || index >= kAiModelSlots || !models_[index]) return 0;
    currentModel_ = index;
    return 1;
}

YoloDetector* EngineAutomation::currentModel() {
    return currentModel_ >= 0 ? models_[currentModel_].get() : nullptr;
}

// One detection pass over the region of the bound window (the desktop while unbound): the
// result text of FormatDetections, "" when nothing is found or detection cannot run.
std::string EngineAutomation::AiYoloDetectObjects(int x1, int y1, int x2, int y2, double confidence,
                                                  double overlap) {
    std::lock_guard lock(calls_);
    const FrameHold hold{*this};
    YoloDetector* model = aiLoaded_ ? currentModel() : nullptr;
    Surface* s = surface();
    // The detector reads the whole window (its region is applied to the whole frame).
    if (!model || !s || !currentFrame(*s, 0, 0, 0, 0, true)) return {};
    std::string error;
    const auto found = model->detect(frame(), x1, y1, x2, y2, static_cast<float>(confidence),
                                     static_cast<float>(overlap), error);
    if (!found) {
        // The result text has no room for an error: the task sees "" as for nothing found,
        // the log says why.
        warnOnce("AiYoloDetectObjects: " + error);
        return {};
    }
    return FormatDetections(*found, model->facts().names);
}

}  // namespace orlo
