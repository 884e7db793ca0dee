#pragma once
// What the stand-in client shows and how input changes it, without any window system: the
// window program feeds it presses and keys and draws the frame it describes.

#include "orlo/standin/scene.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orlo::standin {

struct ClientOptions {
    std::string startScene = "launcher";
    // Popups opened each time a scene is shown (scene name → popup names).
    std::map<std::string, std::vector<std::string>> popupsOnEntry;
    std::int64_t doubleClickMs = 400;  // second press within this time ...
    int doubleClickSlop = 4;           // ... and this many pixels of the first is a double click
    // Scenes shown in place of others, once each (scene name → the scene shown instead): a fresh
    // account meets the character creation where an older one meets its character list.
    std::map<std::string, std::string> sceneInstead;
};

// The text boxes of a scene when it was submitted, in the scene's order.
struct Submission {
    std::string scene;
    std::vector<std::pair<std::string, std::string>> fields;
};

// What the client received, as a line for its log: a kind ("name", "country", "create", ...) and
// the state after the input, or before it when it left the scene (the scene's box texts but
// secret ones, then the choices).
struct Record {
    std::string kind;
    std::vector<std::pair<std::string, std::string>> fields;
};

// One thing to draw, in drawing order.
struct DrawOp {
    enum class Kind { Fill, Box, Picture, Text, Label, Sprite };
    Kind kind = Kind::Fill;
    Rect rect;                 // Fill, Box: the area; Picture, Sprite, Text, Label: (x1, y1) is the position
    std::uint32_t colour = 0;  // Fill, Text
    std::string name;          // Picture, Sprite: file name; Text: word; Label and Box: the text shown
    bool focused = false;      // Box
    bool operator==(const DrawOp&) const = default;
};

struct Frame {
    WindowKind window = WindowKind::Game;
    int width = 0, height = 0;
    std::vector<DrawOp> ops;
    bool operator==(const Frame&) const = default;
};

class ClientState {
public:
    struct Result {
        bool changed = false;        // the frame may differ
        bool windowChanged = false;  // the launcher gave way to the game window
        std::optional<Submission> submitted;
        std::vector<Record> records;
        std::optional<std::string> removed;  // the picture a RemoveSelected action took away
    };

    // Throws std::invalid_argument when the start scene or a popup is unknown.
    ClientState(const SceneBook& book, ClientOptions options);

    WindowKind window() const { return scene_->window; }
    const Layer& scene() const { return *scene_; }
    const std::vector<const Layer*>& popups() const { return popups_; }
    const std::string& focus() const { return focus_; }
    const std::string& selection() const { return selection_; }
    std::string boxText(std::string_view box) const;
    std::string choice(std::string_view name) const;
    int listOffset(std::string_view list) const;  // the first visible entry

    // A button press at window coordinates (button 1 left, 3 right, 4 and 5 the wheel up and
    // down) at a time in ms.
    Result press(int x, int y, int button, std::int64_t timeMs);
    // A key press; `control`: Ctrl is held (no text is typed then).
    Result key(std::uint32_t keysym, bool control);

    Frame frame() const;

private:
    Result run(const Action& action, const Layer* popup);
    Result act(const Action& action, const Layer* popup);
    Result scroll(int rows);
    Result pick(const ListBox& list, int x, int y);
    void show(const Layer& scene);
    void open(const Layer& popup);
    Record record(std::string kind) const;
    bool holds(const When& when) const;
    const TextBox* focusedBox() const;

    const SceneBook& book_;
    ClientOptions options_;
    const Layer* scene_ = nullptr;
    std::vector<const Layer*> popups_;  // bottom first
    std::string focus_;
    std::string selection_;
    std::set<std::string, std::less<>> removed_;  // pictures no longer drawn
    std::map<std::string, std::string, std::less<>> texts_;
    std::map<std::string, std::string, std::less<>> choices_;
    std::map<std::string, int, std::less<>> listOffsets_;

    struct LastPress {
        std::int64_t time = 0;
        int x = 0, y = 0;
        bool valid = false;
    } last_;
};

// Removes the last UTF-8 character of `text` (a lone broken byte counts as one).
void PopUtf8(std::string& text);
void AppendUtf8(std::string& text, char32_t codepoint);
std::size_t Utf8Length(std::string_view text);

}  // namespace orlo::standin
