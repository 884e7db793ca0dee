#include "orlo/standin/client_state.h"

#include <utility>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace orlo::standin {
namespace {

constexpr std::uint32_t kBoxColour = 0x9c9c9c;
constexpr std::uint32_t kFocusedBoxColour = 0xa0a080;
constexpr std::uint32_t kEdgeColour = 0x606070;

Rect RowsOf(const ListBox& list) {
    return {list.area.x1, list.area.y1, list.area.x2, list.area.y1 + list.rowHeight * list.visibleRows - 1};
}

int MaxOffset(const ListBox& list) {
    return std::max(0, static_cast<int>(list.entries.size()) - list.visibleRows);
}

const KeyBinding* FindKey(const Layer& layer, std::uint32_t keysym) {
    for (const auto& k : layer.keys)
        if (k.keysym == keysym) return &k;
    return nullptr;
}

}  // namespace

void PopUtf8(std::string& text) {
    if (text.empty()) return;
    std::size_t i = text.size() - 1;
    // Step back over continuation bytes to the lead byte, at most three.
    while (i > 0 && text.size() - i < 4 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const std::size_t want = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
    if (want == text.size() - i)
        text.resize(i);
    else
        text.pop_back();  // not a whole character: drop one byte
}

void AppendUtf8(std::string& text, char32_t cp) {
    if (cp < 0x80) {
        text += static_cast<char>(cp);
    } else if (cp < 0x800) {
        text += static_cast<char>(0xC0 | (cp >> 6));
        text += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        text += static_cast<char>(0xE0 | (cp >> 12));
        text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (cp >> 18));
        text += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::size_t Utf8Length(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

ClientState::ClientState(const SceneBook& book, ClientOptions options)
    : book_(book), options_(std::move(options)) {
    const Layer* start = book_.scene(options_.startScene);
    if (!start) throw std::invalid_argument("unknown scene '" + options_.startScene + "'");
    for (const auto& [scene, popups] : options_.popupsOnEntry) {
        if (!book_.scene(scene)) throw std::invalid_argument("unknown scene '" + scene + "'");
        for (const auto& p : popups)
            if (!book_.popup(p)) throw std::invalid_argument("unknown popup '" + p + "'");
    }
    for (const auto& [scene, instead] : options_.sceneInstead)
        for (const auto& name : {scene, instead})
            if (!book_.scene(name)) throw std::invalid_argument("unknown scene '" + name + "'");
    show(*start);
}

void ClientState::show(const Layer& wanted) {
    const Layer* scene = &wanted;
    if (auto it = options_.sceneInstead.find(wanted.name); it != options_.sceneInstead.end()) {
        if (const Layer* instead = book_.scene(it->second)) scene = instead;
        options_.sceneInstead.erase(it);
    }
    scene_ = scene;
    popups_.clear();
    focus_ = scene->focus;
    selection_.clear();
    last_ = {};
    choices_.clear();
    listOffsets_.clear();
    for (const auto& [name, value] : scene->choices) choices_[name] = value;
    if (auto it = options_.popupsOnEntry.find(scene->name); it != options_.popupsOnEntry.end())
        for (const auto& name : it->second) open(*book_.popup(name));
}

void ClientState::open(const Layer& popup) {
    popups_.push_back(&popup);
    for (const auto& [name, value] : popup.choices) choices_[name] = value;
}

std::string ClientState::boxText(std::string_view box) const {
    auto it = texts_.find(box);
    return it == texts_.end() ? std::string() : it->second;
}

std::string ClientState::choice(std::string_view name) const {
    auto it = choices_.find(name);
    return it == choices_.end() ? std::string() : it->second;
}

int ClientState::listOffset(std::string_view list) const {
    auto it = listOffsets_.find(list);
    return it == listOffsets_.end() ? 0 : it->second;
}

bool ClientState::holds(const When& when) const {
    if (when.empty()) return true;
    if (const auto amp = when.find('&'); amp != When::npos)
        return holds(when.substr(0, amp)) && holds(when.substr(amp + 1));
    if (when == "selected") return !selection_.empty();
    if (when.rfind("focus=", 0) == 0) return !focus_.empty() && focus_ == std::string_view(when).substr(6);
    if (const auto test = ParseChoiceCondition(when)) return (choice(test->name) == test->value) == test->equal;
    return false;
}

Record ClientState::record(std::string kind) const {
    Record r{std::move(kind), {}};
    for (const auto& b : scene_->boxes)
        if (!b.secret) r.fields.emplace_back(b.name, boxText(b.name));
    for (const auto& [name, value] : choices_) r.fields.emplace_back(name, value);
    return r;
}

const TextBox* ClientState::focusedBox() const {
    for (const auto& b : scene_->boxes)
        if (b.name == focus_) return &b;
    return nullptr;
}

ClientState::Result ClientState::press(int x, int y, int button, std::int64_t timeMs) {
    Gesture gesture = Gesture::RightClick;
    if (button == 1) {
        const bool twice = last_.valid && timeMs - last_.time <= options_.doubleClickMs &&
                           std::abs(x - last_.x) <= options_.doubleClickSlop &&
                           std::abs(y - last_.y) <= options_.doubleClickSlop;
        gesture = twice ? Gesture::DoubleClick : Gesture::Click;
        // A third press starts a new pair.
        last_ = twice ? LastPress{} : LastPress{timeMs, x, y, true};
    } else if (button == 4 || button == 5) {
        return scroll(button == 5 ? 1 : -1);
    } else if (button != 3) {
        return {};
    }

    auto hotspotIn = [&](const Layer& layer, Gesture g) -> const Hotspot* {
        for (const auto& h : layer.hotspots)
            if (h.gesture == g && h.rect.contains(x, y) && holds(h.when)) return &h;
        return nullptr;
    };
    auto pressIn = [&](const Layer& layer, const Layer* popup) {
        if (gesture != Gesture::RightClick)
            for (const auto& l : layer.lists)
                if (holds(l.when) && RowsOf(l).contains(x, y)) return pick(l, x, y);
        const Hotspot* h = hotspotIn(layer, gesture);
        // A double click where only a click is known is a second click.
        if (!h && gesture == Gesture::DoubleClick) h = hotspotIn(layer, Gesture::Click);
        return h ? run(h->action, popup) : Result{};
    };
    for (auto it = popups_.rbegin(); it != popups_.rend(); ++it)
        if ((*it)->area.contains(x, y)) return pressIn(**it, *it);
    return pressIn(*scene_, nullptr);
}

// The wheel scrolls every list that shows, wherever the pointer is.
ClientState::Result ClientState::scroll(int rows) {
    Result result;
    auto scrollIn = [&](const Layer& layer) {
        for (const auto& l : layer.lists) {
            if (!holds(l.when)) continue;
            int& offset = listOffsets_[l.name];
            const int next = std::clamp(offset + rows, 0, MaxOffset(l));
            result.changed |= next != offset;
            offset = next;
        }
    };
    scrollIn(*scene_);
    for (const Layer* p : popups_) scrollIn(*p);
    return result;
}

ClientState::Result ClientState::pick(const ListBox& list, int, int y) {
    const int index = listOffset(list.name) + (y - list.area.y1) / list.rowHeight;
    if (index < 0 || index >= static_cast<int>(list.entries.size())) return {};
    Result result;
    std::string& chosen = choices_[list.name];
    result.changed = chosen != list.entries[static_cast<std::size_t>(index)].value;
    chosen = list.entries[static_cast<std::size_t>(index)].value;
    if (!list.record.empty()) result.records.push_back(record(list.record));
    return result;
}

ClientState::Result ClientState::key(std::uint32_t keysym, bool control) {
    for (auto it = popups_.rbegin(); it != popups_.rend(); ++it)
        if (const KeyBinding* k = FindKey(**it, keysym)) return run(k->action, *it);
    if (const KeyBinding* k = FindKey(*scene_, keysym)) return run(k->action, nullptr);

    const TextBox* box = focusedBox();
    if (!box) return {};
    std::string& text = texts_[box->name];
    const std::string before = text;
    if (keysym == kKeyBackSpace) {
        PopUtf8(text);  // the caret stays at the end of the text
    } else if (keysym == kKeyDelete) {
        // Nothing follows the caret.
    } else if (const char32_t cp = KeysymToCodepoint(keysym); cp != 0 && !control) {
        if (Utf8Length(text) < box->maxChars) AppendUtf8(text, cp);
    }
    Result result;
    result.changed = text != before;
    if (result.changed && Utf8Length(text) > Utf8Length(before) && !box->popupOnType.empty()) {
        const Layer* p = book_.popup(box->popupOnType);
        if (std::find(popups_.begin(), popups_.end(), p) == popups_.end()) open(*p);
    }
    return result;
}

ClientState::Result ClientState::run(const Action& action, const Layer* popup) {
    if (action.record.empty()) return act(action, popup);
    // The record shows the state after the input, or the state it left when it changed the scene.
    const Layer* scene = scene_;
    Record before = record(action.record);
    Result result = act(action, popup);
    result.records.push_back(scene_ == scene ? record(action.record) : std::move(before));
    return result;
}

ClientState::Result ClientState::act(const Action& action, const Layer* popup) {
    Result result;
    switch (action.kind) {
    case ActionKind::None:
        return result;
    case ActionKind::GoTo:
        show(*book_.scene(action.target));
        break;
    case ActionKind::Focus:
        if (focus_ == action.target) return result;
        focus_ = action.target;
        break;
    case ActionKind::Submit: {
        Submission s{scene_->name, {}};
        for (const auto& b : scene_->boxes) s.fields.emplace_back(b.name, boxText(b.name));
        if (s.fields.empty() || s.fields.front().second.empty()) return result;  // nothing to log in with
        result.submitted = std::move(s);
        show(*book_.scene(action.target));
        break;
    }
    case ActionKind::Select:
        if (selection_ == action.target) return result;
        selection_ = action.target;
        break;
    case ActionKind::GoToIfSelected:
        if (selection_.empty()) return result;
        show(*book_.scene(action.target));
        break;
    case ActionKind::OpenPopup: {
        const Layer* p = book_.popup(action.target);
        if (std::find(popups_.begin(), popups_.end(), p) != popups_.end()) return result;
        open(*p);
        break;
    }
    case ActionKind::ClosePopup:
        if (!popup) return result;
        std::erase(popups_, popup);
        break;
    case ActionKind::OpenGame:
        show(*book_.scene(action.target));
        result.windowChanged = true;
        break;
    case ActionKind::Choose: {
        const auto choice = ParseChoiceCondition(action.target);
        if (!choice) return result;
        std::string& value = choices_[choice->name];
        if (value == choice->value) return result;
        value = choice->value;
        break;
    }
    case ActionKind::Blur:
        if (popup) std::erase(popups_, popup);
        if (focus_.empty() && !popup) return result;
        focus_.clear();
        break;
    case ActionKind::RemoveSelected:
        if (selection_.empty()) return result;
        removed_.insert(selection_);
        result.removed = std::exchange(selection_, {});
        break;
    }
    result.changed = true;
    return result;
}

Frame ClientState::frame() const {
    Frame f;
    f.window = scene_->window;
    f.width = scene_->area.width();
    f.height = scene_->area.height();
    auto addLayer = [&](const Layer& layer) {
        f.ops.push_back({DrawOp::Kind::Fill, layer.area, layer.background, {}, false});
        // A 2-pixel edge, so overlapping windows and popups stand apart.
        const Rect a = layer.area;
        for (const Rect& edge : {Rect{a.x1, a.y1, a.x2, a.y1 + 1}, Rect{a.x1, a.y2 - 1, a.x2, a.y2},
                                 Rect{a.x1, a.y1, a.x1 + 1, a.y2}, Rect{a.x2 - 1, a.y1, a.x2, a.y2}})
            f.ops.push_back({DrawOp::Kind::Fill, edge, kEdgeColour, {}, false});
        for (const auto& p : layer.panels)
            if (holds(p.when)) f.ops.push_back({DrawOp::Kind::Fill, p.rect, p.colour, {}, false});
        for (const auto& b : layer.boxes) {
            std::string shown = boxText(b.name);
            if (b.secret) shown.assign(Utf8Length(shown), '*');
            const bool focused = b.name == focus_;
            f.ops.push_back(
                {DrawOp::Kind::Box, b.rect, focused ? kFocusedBoxColour : kBoxColour, shown, focused});
        }
        for (const auto& p : layer.pictures)
            if (holds(p.when) && !removed_.count(p.picture))
                f.ops.push_back({DrawOp::Kind::Picture, {p.x, p.y, p.x, p.y}, 0, p.picture, false});
        for (const auto& l : layer.lists) {
            if (!holds(l.when)) continue;
            const int first = listOffset(l.name);
            const std::string chosen = choice(l.name);
            for (int i = 0; i < l.visibleRows && first + i < static_cast<int>(l.entries.size()); ++i) {
                const ListEntry& e = l.entries[static_cast<std::size_t>(first + i)];
                const int x = l.area.x1 + l.pictureDx, y = l.area.y1 + i * l.rowHeight + l.pictureDy;
                const std::string& picture = e.value == chosen ? e.chosenPicture : e.picture;
                f.ops.push_back({DrawOp::Kind::Picture, {x, y, x, y}, 0, picture, false});
            }
        }
        for (const auto& t : layer.texts)
            if (holds(t.when))
                f.ops.push_back({DrawOp::Kind::Text, {t.x, t.y, t.x, t.y}, t.colour, t.word, false});
        for (const auto& l : layer.labels)
            f.ops.push_back({DrawOp::Kind::Label, {l.x, l.y, l.x, l.y}, 0, l.text, false});
        for (const auto& p : layer.sprites)
            if (holds(p.when)) f.ops.push_back({DrawOp::Kind::Sprite, {p.x, p.y, p.x, p.y}, 0, p.picture, false});
    };
    addLayer(*scene_);
    for (const Layer* p : popups_) addLayer(*p);
    return f;
}

}  // namespace orlo::standin
