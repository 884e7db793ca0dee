#pragma once
// The automation engine: AutomationObject on our own vision code and a window system.
// One instance per row; it reads pixels from and sends input to one Surface — the bound
// window, or the whole desktop while unbound. Picture files come from the process-wide
// picture cache, so instances share decoded templates and keep only scratch space of
// their own (a frame buffer reused by every search, search buffers). Instances run in
// parallel without shared mutable state. The calls on one instance are serialised, in
// arrival order: a row's helper worker (the quest accept thread, the siege's loops) uses the
// row's instance beside its main flow.

#include "orlo/automation/automation_object.h"
#include "orlo/base/turn_lock.h"
#include "orlo/automation/search_journal.h"
#include "orlo/automation/surface.h"
#include "orlo/vision/dictionary.h"
#include "orlo/vision/image.h"
#include "orlo/vision/picture_cache.h"
#include "orlo/vision/picture_search.h"
#include "orlo/vision/text_search.h"

#include <array>
#include <functional>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace orlo {

class YoloDetector;

// Object detection slots (AiYoloSetModel / AiYoloUseModel indices 0..kAiModelSlots-1).
inline constexpr int kAiModelSlots = 10;
// The detector version the engine runs: YOLOv5 networks in the v7.0 export layout.
inline constexpr std::string_view kAiYoloVersion = "V5-7.0";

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

private:
    Surface* surface();
    int bind(WindowHandle hwnd);
    const std::vector<const PictureSlot*>& slotsFor(std::string_view list);
    void warnOnce(const std::string& message);
    // Records a search in the journal, and hands its frame over while watched.
    void note(bool text, std::string_view what, int x1, int y1, int x2, int y2, double sim,
              const std::optional<SearchHit>& hit, bool captured);

    WindowSystem* windows_;
    std::unique_ptr<Surface> surface_;
    WindowHandle bound_ = 0;
    bool desktopTried_ = false;
    Image frame_;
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
