#pragma once
// The template kit behind the console's dialog "模板工具", without Qt: which of the pictures the
// task code uses are real captures, generated placeholders or missing from the data folder;
// saving a rectangle of a captured frame as one of them; and trying one on a frame.
//
// Saving is safe by construction: only a name of the kit's list is accepted, the file lands
// inside the data folder (no absolute names, no "..", no symbolic link out of it), it is
// written beside its final place and renamed over it (a failed write leaves the old file as
// it was), and the picture cache is told at once, so the engines' next search uses the new
// picture instead of the placeholder they had loaded.

#include "orlo/image/image.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orlo {

enum class TemplateState {
    Real,         // a file that is not the generated placeholder
    Placeholder,  // exactly the picture `orlo-tool make-data` writes for the name
    Missing,      // no file
    Unreadable,   // a file that does not decode (it matches nothing)
};

// "真图", "占位图", "缺失", "读不出".
std::string_view TemplateStateText(TemplateState state);

struct TemplateEntry {
    std::string name;  // as the task code spells it ("\\" separators)
    TemplateState state = TemplateState::Missing;
    int width = 0, height = 0;  // of the file's picture, when it decodes
};

struct TemplateRect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct TemplateMatch {
    int x = 0, y = 0;  // top-left corner on the frame
};

struct TemplateOutcome {
    bool ok = false;
    std::string message;  // for the operator, in either case
};

struct TemplateTry {
    bool ok = false;  // the picture could be read and searched (found or not)
    std::string message;
    int width = 0, height = 0;            // of the picture tried
    std::vector<TemplateMatch> matches;  // scan order (rows top down, each left to right), at most the limit
};

class TemplateKit {
public:
    static constexpr int kMatchLimit = 20;

    // `folder`: the data folder (Runtime::programDirectory). `names`: the picture names that
    // may be saved; repeats (by their host form) are dropped, the order kept.
    TemplateKit(std::string folder, std::span<const std::string> names);

    const std::string& folder() const { return folder_; }
    const std::vector<std::string>& names() const { return names_; }

    // Every name with the state of its file. Reads each file (a few hundred small ones).
    std::vector<TemplateEntry> list() const;
    TemplateEntry entry(std::string_view name) const;

    // Why `name` cannot be saved (empty when it can): not a listed name, or one that would
    // leave the data folder.
    std::string refuseName(std::string_view name) const;

    // Saves `rect` of `frame` under `name`: PNG when the name ends in ".png", otherwise a
    // 24-bit BMP. Sub-folders of the name are created inside the data folder.
    TemplateOutcome save(std::string_view name, const Image& frame, TemplateRect rect) const;

    // Searches the picture `name` (the file as it is now) on the whole frame at similarity
    // `sim`, with no colour tolerance, and lists where it matches.
    TemplateTry tryOn(std::string_view name, const Image& frame, double sim, int limit = kMatchLimit) const;

private:
    std::string folder_;
    std::vector<std::string> names_;
};

}  // namespace orlo
