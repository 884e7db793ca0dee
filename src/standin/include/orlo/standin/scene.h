#pragma once
// The stand-in client's screens as data. A scene is one screen of a window: what it draws
// (panels, text boxes, pictures from the picture folder, words from the glyph dictionary) and
// what input does there (hotspots for clicks, key bindings). A popup is a small layer of the
// same kind drawn over the scene; input inside its area goes to it first.
//
// Colours of everything but pictures and words stay mid-tone (every channel 96..160): the
// placeholder pictures use only full-on and full-off channels, so no decoration can pass for
// a picture even at the most tolerant colour deviation the tasks use ("505050").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orlo::standin {

struct Rect {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // inclusive corners

    constexpr bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
    constexpr bool contains(const Rect& r) const { return contains(r.x1, r.y1) && contains(r.x2, r.y2); }
    constexpr int width() const { return x2 - x1 + 1; }
    constexpr int height() const { return y2 - y1 + 1; }
    constexpr bool operator==(const Rect&) const = default;
};

enum class WindowKind { Launcher, Game };

// A condition on the client's state for showing an item: "" always, "focus=NAME" while the
// text box NAME has the keyboard focus, "selected" once something is selected, "NAME=VALUE"
// or "NAME!=VALUE" on a choice of the layer (see Layer::choices); conditions joined with "&"
// hold when each of them holds ("bag=open&pill=bag").
using When = std::string;

struct Panel {
    Rect rect;
    std::uint32_t colour = 0;  // 0x00RRGGBB, mid-tone
    When when;
};

// A line of plain ASCII text (drawn by the window program, cosmetic only).
struct Label {
    int x = 0, y = 0;  // baseline start
    std::string text;
};

struct TextBox {
    std::string name;
    Rect rect;
    bool secret = false;  // shown as '*'
    std::size_t maxChars = 32;
    std::string popupOnType = {};  // a popup opened when a character is typed into the box
};

// A picture file drawn with its top-left corner at (x, y).
struct PictureItem {
    std::string picture;
    int x = 0, y = 0;
    When when;
};

// A dictionary word drawn with its glyph's top-left cell at (x, y).
struct TextItem {
    std::string word;
    int x = 0, y = 0;
    std::uint32_t colour = 0;
    When when;
};

// A list of pictures of which `visibleRows` show at a time, one row each, scrolled with the
// mouse wheel while it shows. A click on a row chooses its entry: the choice named after the
// list takes the entry's value, and the row shows the entry's chosen picture from then on.
struct ListEntry {
    std::string value;
    std::string picture;
    std::string chosenPicture;
};

struct ListBox {
    std::string name;     // also the choice it sets
    Rect area;            // the rows: area.y1 + i * rowHeight for visible row i
    int rowHeight = 20;
    int visibleRows = 4;
    int pictureDx = 0, pictureDy = 0;  // where a row's picture sits in the row
    std::vector<ListEntry> entries;
    When when;
    std::string record;  // a record of this kind is written when an entry is chosen
};

enum class Gesture { Click, DoubleClick, RightClick };

enum class ActionKind {
    None,    // the input is taken and nothing happens
    GoTo,    // show scene `target`
    Focus,   // give text box `target` the keyboard focus
    Submit,  // record the scene's text boxes and show scene `target` (refused while the first is empty)
    Select,  // remember `target` as the selection (e.g. a character of the list)
    GoToIfSelected,  // show scene `target` once something is selected
    OpenPopup,       // open popup `target` over the scene
    ClosePopup,      // close the popup the input went to
    OpenGame,        // close the launcher and show the game window at scene `target`
    Choose,          // set a choice: `target` reads "NAME=VALUE"
    Blur,            // drop the keyboard focus and close the popup the input went to, if any
    RemoveSelected,  // the picture the selection names is gone (a cart destroyed); clears it
};

struct Action {
    ActionKind kind = ActionKind::None;
    std::string target;
    // A record of this kind (the scene's box texts and choices) is written after the action.
    std::string record = {};
};

struct Hotspot {
    Rect rect;
    Gesture gesture = Gesture::Click;
    Action action;
    When when = {};  // the hotspot takes input only while this holds
};

struct KeyBinding {
    std::uint32_t keysym = 0;  // X keysym
    Action action;
};

// A scene (area = the whole window) or a popup (area = where it sits).
struct Layer {
    std::string name;
    WindowKind window = WindowKind::Game;
    Rect area;
    std::uint32_t background = 0;
    std::vector<Panel> panels;
    std::vector<Label> labels;
    std::vector<TextBox> boxes;
    std::string focus;  // the text box that has the keyboard focus when the scene shows
    std::vector<PictureItem> pictures;
    std::vector<TextItem> texts;
    // Pictures drawn over everything else with their top-left pixel's colour transparent;
    // they may hang over the layer's edge.
    std::vector<PictureItem> sprites;
    std::vector<Hotspot> hotspots;
    std::vector<KeyBinding> keys;
    std::vector<ListBox> lists;
    // Named choices with their first values, set whenever the layer shows (a scene) or opens
    // (a popup); Choose actions and lists change them.
    std::vector<std::pair<std::string, std::string>> choices;
};

struct SceneBook {
    std::vector<Layer> scenes;
    std::vector<Layer> popups;

    const Layer* scene(std::string_view name) const;
    const Layer* popup(std::string_view name) const;

    // What is wrong with the book: actions naming unknown scenes, popups or boxes, items
    // outside their layer, malformed conditions. Empty when it is sound.
    std::vector<std::string> check() const;
};

// A condition on a choice, "NAME=VALUE" or "NAME!=VALUE"; nothing for other conditions
// ("", "selected", "focus=BOX") and for malformed ones.
struct ChoiceCondition {
    std::string name, value;
    bool equal = true;
};
std::optional<ChoiceCondition> ParseChoiceCondition(std::string_view when);

// Keysyms the scenes bind (X keysym values; the library itself needs no X headers).
inline constexpr std::uint32_t kKeyBackSpace = 0xff08;
inline constexpr std::uint32_t kKeyTab = 0xff09;
inline constexpr std::uint32_t kKeyReturn = 0xff0d;
inline constexpr std::uint32_t kKeyEscape = 0xff1b;
inline constexpr std::uint32_t kKeyKpEnter = 0xff8d;
inline constexpr std::uint32_t kKeyF12 = 0xffc9;
inline constexpr std::uint32_t kKeyDelete = 0xffff;

// The character a keysym types (Latin-1 keysyms, Unicode keysyms 0x01000000 + code point,
// keypad digits); 0 for keys that type nothing.
char32_t KeysymToCodepoint(std::uint32_t keysym);

}  // namespace orlo::standin
