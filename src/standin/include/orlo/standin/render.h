#pragma once
// Drawing a frame of the stand-in client into an image, from the picture files and the
// glyph dictionary of a data folder (the same files the tasks search with).

#include "orlo/image/image.h"
#include "orlo/standin/client_state.h"
#include "orlo/vision/dictionary.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlo::standin {

class Assets {
public:
    // Pictures are read from `folder` when first drawn; the dictionary is "zk.txt" there.
    explicit Assets(std::filesystem::path folder);
    // In-memory assets (tests).
    Assets(std::map<std::string, Image, std::less<>> pictures, std::shared_ptr<const Dictionary> dictionary);

    // Null when the file is missing or unreadable (reported once through problems()).
    const Image* picture(std::string_view name);
    // The first glyph of the word, or null.
    const Glyph* glyph(std::string_view word);

    // Problems found since the last call (missing files, unknown words), each reported once.
    std::vector<std::string> takeProblems();

private:
    std::filesystem::path folder_;
    bool fromFiles_ = true;
    std::map<std::string, std::optional<Image>, std::less<>> pictures_;
    std::shared_ptr<const Dictionary> dictionary_;
    bool dictionaryTried_ = false;
    std::map<std::string, bool, std::less<>> reported_;
    std::vector<std::string> problems_;

    void report(const std::string& key, std::string text);
};

// Colour drawn where a picture file is missing (mid-tone: it matches no picture).
inline constexpr std::uint32_t kMissingPictureColour = 0xa05a78;

// Draws everything but labels (the window program draws those with a font). `out` is
// resized to the frame.
void Render(const Frame& frame, Assets& assets, Image& out);
// Redraws only `area` of `out`, which holds an earlier frame (all of it when the size differs).
void Render(const Frame& frame, Assets& assets, Image& out, const Rect& area);

// The area an op draws on (labels: a bound of their text); may reach outside the frame.
Rect DrawnArea(const DrawOp& op, Assets& assets);
// The part of the window that can differ between two frames: the areas of the ops between
// the ops both share at the start and at the end (empty when the frames are equal; all of it
// when the size or the window differs). Rendering only that part of `before`'s image gives
// `after`'s image.
Rect ChangedArea(const Frame& before, const Frame& after, Assets& assets);

}  // namespace orlo::standin
