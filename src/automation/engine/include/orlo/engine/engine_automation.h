#pragma once
// The automation engine: AutomationObject on our own vision code and a window system.
// One instance per row; it reads pixels from and sends input to one Surface — the bound
// window, or the whole desktop while unbound. Picture files come from the process-wide
// picture cache, so instances share decoded templates and keep only search buffers of
// their own; frame buffers come from a process-wide pool, held only while a call reads
// pixels, so memory follows the searches running at once rather than the rows. Instances
// run in parallel and share nothing else. The calls on one instance are serialised, in
// arrival order: a row's helper worker (the quest accept thread, the siege's loops) uses the
// row's instance beside its main flow.
//
// Polling is paced by the window's changes where the surface tracks them (X11: Damage). A
// search on a window whose pixels have not changed since the capture it was answered from
// gives that answer again without capturing or searching. When the same search was answered
// less than `SearchPacing::changeWait` ago (a loop searching again at once), it first waits
// for the window to change, up to that long after the last answer: a change ends the wait at
// once and the search runs on a fresh capture; otherwise the unchanged window gives the same
// answer. Such a loop captures a window that keeps changing at most once per
// `minCaptureInterval`. The waits give the instance back to the row's other threads and end
// when the calling thread is stopped (CallContext). Surfaces that track nothing capture for
// every search, as before.

#include "orlo/automation/automation_object.h"
#include "orlo/automation/search_journal.h"
#include "orlo/automation/surface.h"
#include "orlo/base/turn_lock.h"
#include "orlo/image/image.h"
#include "orlo/vision/dictionary.h"
#include "orlo/vision/picture_cache.h"
#include "orlo/vision/picture_search.h"
#include "orlo/vision/text_search.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

namespace orlo {

class YoloDetector;
struct EngineFrameSlot;  // a frame buffer of the process-wide pool
// Frame buffers the pool keeps between calls; beyond them, a buffer is freed when given back.
inline constexpr std::size_t kKeptFrameBuffers = 16;

// Object detection slots (AiYoloSetModel / AiYoloUseModel indices 0..kAiModelSlots-1).
inline constexpr int kAiModelSlots = 10;
// The detector version the engine runs: YOLOv5 networks in the v7.0 export layout.
inline constexpr std::string_view kAiYoloVersion = "V5-7.0";

// How repeated searches are paced.
struct SearchPacing {
    // A repeated search on an unchanged window waits for a change at most this long after
    // the last answer of the same search.
    std::chrono::milliseconds changeWait{50};
    // The shortest time between two captures of a window that keeps changing, for a search
    // repeated within changeWait.
    std::chrono::milliseconds minCaptureInterval{40};
};

// The time the pacing reads and sleeps on; tests replace it to run without real sleeps.
class PaceClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~PaceClock() = default;
    virtual TimePoint now() = 0;
    // Sleeps until `until` or until `stop` is requested.
    virtual void sleepUntil(TimePoint until, std::stop_token stop) = 0;

    static PaceClock& steady();  // the steady clock, for real use
};

class EngineAutomation : public AutomationObject {
public:
    // `windows` may be null: no window system, so nothing is captured and input fails.
    explicit EngineAutomation(WindowSystem* windows);
    ~EngineAutomation() override;

    std::string Ver() override;
    int SetPath(std::string_view folder) override;
    int SetDict(int index, std::string_view file) override;

    int BindWindowEx(WindowHandle hwnd, std::string_view display, std::string_view mouse,
                     std::string_view keypad, std::string_view publicMode, int mode) override;
    WindowHandle FindWindow(std::string_view className, std::string_view title) override;
    int BindWindow(WindowHandle hwnd, std::string_view display, std::string_view mouse,
                   std::string_view keypad, int mode) override;

    std::string FindPicE(int x1, int y1, int x2, int y2, std::string_view picList,
                         std::string_view deltaColor, double sim, int dir) override;
    std::string FindStrE(int x1, int y1, int x2, int y2, std::string_view text, std::string_view colors,
                         double sim) override;

    int MoveTo(int x, int y) override;
    int LeftClick() override;
    int RightClick() override;
    int LeftDoubleClick() override;
    int WheelDown() override;
    int KeyPress(int vk) override;
    int KeyDown(int vk) override;
    int KeyUp(int vk) override;
    int SendString(WindowHandle hwnd, std::string_view text) override;

    int LoadAi(std::string_view moduleFile) override;
    int AiYoloSetVersion(std::string_view version) override;
    int AiYoloSetModel(int index, std::string_view modelFile, std::string_view password) override;
    int AiYoloUseModel(int index) override;
    std::string AiYoloDetectObjects(int x1, int y1, int x2, int y2, double confidence,
                                    double overlap) override;

    SearchJournal* searchJournal() override { return &journal_; }

    WindowHandle boundWindow() const { return bound_; }
    // The network of the model in use (null before AiYoloUseModel succeeds).
    YoloDetector* currentModel();
    const std::string& path() const { return path_; }

    // Pacing of repeated searches; `clock` (null: the steady clock) must outlive the instance.
    void setPacing(const SearchPacing& pacing, PaceClock* clock = nullptr);

private:
    Surface* surface();
    int bind(WindowHandle hwnd);
    const std::vector<const PictureSlot*>& slotsFor(std::string_view list);
    void warnOnce(const std::string& message);
    // Records a search in the journal, and hands its frame over while watched.
    void note(bool text, std::string_view what, int x1, int y1, int x2, int y2, double sim,
              const std::optional<SearchHit>& hit, bool captured);

    WindowSystem* windows_;
    // What a search is: two calls with equal queries on an unchanged window give the same answer.
    struct Query {
        bool text = false;
        std::string_view what, options;  // picture list or text; DeltaColor or colours
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        double sim = 0;
        int dir = 0;
        std::span<const void* const> sources;  // the pictures or the dictionary searched with
    };
    struct Answer {
        bool text = false;
        std::string what, options;
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        double sim = 0;
        int dir = 0;
        std::vector<const void*> sources;
        std::uint64_t epoch = 0, generation = 0;  // the surface, and the generation of the pixels searched
        std::uint64_t look = 0;  // the surface's look (Surface::captureStamp) the answer holds up to; 0 none
        int windowWidth = 0, windowHeight = 0;  // the window's size then
        PaceClock::TimePoint at{};              // when it was last given
        std::optional<SearchHit> hit;
        bool matches(const Query& q) const;
    };
    // What to do for a search: answer as before, wait (for a change, or for the capture
    // interval to pass), or search a current frame (`answer`: the last one of the same query,
    // if any).
    struct Step {
        enum Kind { Fresh, Reuse, WaitForChange, WaitToCapture } kind = Fresh;
        const Answer* answer = nullptr;
        std::uint64_t seen = 0;
        PaceClock::TimePoint until{};
    };
    Step pace(const Query& q, bool waitedForChange, bool waitedToCapture);
    // Runs a pacing wait with this instance given up to other callers; false when the calling
    // thread was stopped meanwhile (CallContext).
    bool waitOutsideTurn(std::unique_lock<TurnLock>& lock, const Step& step);
    // Makes the frame hold the surface's current pixels of the region x1..x2 × y1..y2 (window
    // coordinates, inclusive; `whole`: the whole window): reuses the pixels already read while
    // the window is unchanged and they cover the region, else captures the region. False when
    // the window cannot be read.
    bool currentFrame(Surface& s, int x1, int y1, int x2, int y2, bool whole = false);
    // Whether the frame holds the current pixels of that region at `generation`.
    bool frameCovers(std::uint64_t generation, int x1, int y1, int x2, int y2, bool whole = false) const;
    // The region x1..x2 × y1..y2 in the frame's own coordinates (clipped to the window).
    SearchRect inFrame(int x1, int y1, int x2, int y2) const;
    // A hit in the frame's coordinates, in the window's.
    std::optional<SearchHit> inWindow(std::optional<SearchHit> hit) const;
    // Keeps the answer of `q` found in pixels of `generation`, holding up to the surface's
    // look `look`, of a window of that size.
    void remember(const Query& q, const std::optional<SearchHit>& hit, std::uint64_t generation,
                  std::uint64_t look, int windowWidth, int windowHeight);
    // After a miss, a search of the same query on a window that changed looks only where it
    // changed: the areas drawn since the miss's look, each grown by the largest template
    // (reachX_, reachY_) so that every position whose template touches them is searched;
    // elsewhere the pixels are those of the miss. Returns the answer, or nothing when the areas
    // are not known (the caller searches the whole region); `searched` says whether anything
    // was captured and searched.
    template <typename Find>
    std::optional<std::optional<SearchHit>> searchChanges(Surface& s, const Query& q, const Answer& miss,
                                                          int x1, int y1, int x2, int y2, Find& find,
                                                          bool& searched);
    // The loop both searches share: wait while the pacing says so, answer again from an unchanged
    // window, else capture and search. `prepare` gives the query (none: nothing to search with),
    // `find` searches the frame's part of the region.
    template <typename Prepare, typename Find>
    std::string pacedSearch(std::unique_lock<TurnLock>& lock, bool text, std::string_view what, int x1,
                            int y1, int x2, int y2, double sim, Prepare prepare, Find find);

    std::shared_ptr<Surface> surface_;  // shared: a pacing wait holds it while another thread rebinds
    std::uint64_t surfaceEpoch_ = 0;    // counts the surfaces this instance has used
    WindowHandle bound_ = 0;
    bool desktopTried_ = false;
    // The frame: a buffer of the process-wide pool, held only during a call that reads it.
    // Between calls the pool keeps the last capture (frameStamp_) for this instance unless
    // another one needs the buffer.
    Image& frame();
    void releaseFrame();
    struct FrameHold {  // gives the frame back to the pool at the end of a call
        EngineAutomation& engine;
        ~FrameHold() { engine.releaseFrame(); }
    };
    EngineFrameSlot* slot_ = nullptr;
    std::uint64_t frameStamp_ = 0;
    std::uint64_t frameEpoch_ = 0, frameGeneration_ = 0;  // whose pixels the frame holds; 0: none / unknown
    std::uint64_t frameLook_ = 0;  // the surface's look of the frame's capture (0: not tracked)
    // The reach of the picture list being searched (its largest template's width and height,
    // less one), for searchChanges; none (−1) for text.
    int reachX_ = -1, reachY_ = -1;
    std::vector<PixelRect> changedAreas_, changedReads_;
    RegionCapture frameRegion_;  // which rectangle of the window the frame holds, and the window's size
    PaceClock::TimePoint captureDue_{};  // when the next capture is due, at the interval's pace
    SearchPacing pacing_;
    PaceClock* clock_;
    std::vector<Answer> answers_;  // the latest searches of distinct queries
    std::vector<const void*> querySources_;
    std::string path_;
    std::array<std::shared_ptr<const Dictionary>, 10> dicts_;
    PictureSearch pictureSearch_;
    TextSearch textSearch_;
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // The cache slots each PictureList text names (looked up without building a string).
    std::unordered_map<std::string, std::vector<const PictureSlot*>, TextHash, std::equal_to<>> listSlots_;
    std::vector<const Picture*> listPictures_;
    std::set<std::string> warned_;
    TurnLock calls_;  // held for the whole of every call

    // Object detection: the module must be loaded before the AI calls work.
    bool aiLoaded_ = false;
    bool aiVersionSet_ = false;
    std::array<std::unique_ptr<YoloDetector>, kAiModelSlots> models_;
    int currentModel_ = -1;
    SearchJournal journal_;
};

}  // namespace orlo
