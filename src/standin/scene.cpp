#include "orlo/standin/scene.h"

#include <algorithm>

namespace orlo::standin {
namespace {

const Layer* Find(const std::vector<Layer>& layers, std::string_view name) {
    auto it = std::find_if(layers.begin(), layers.end(), [&](const Layer& l) { return l.name == name; });
    return it == layers.end() ? nullptr : &*it;
}

bool HasBox(const Layer& layer, std::string_view name) {
    return std::any_of(layer.boxes.begin(), layer.boxes.end(),
                       [&](const TextBox& b) { return b.name == name; });
}

bool HasChoice(const Layer& layer, std::string_view name) {
    return std::any_of(layer.choices.begin(), layer.choices.end(),
                       [&](const auto& choice) { return choice.first == name; });
}

bool GoodWhen(const Layer& layer, const When& when) {
    if (const auto amp = when.find('&'); amp != When::npos) {
        const When first = when.substr(0, amp), rest = when.substr(amp + 1);
        return !first.empty() && !rest.empty() && GoodWhen(layer, first) && GoodWhen(layer, rest);
    }
    if (when.empty() || when == "selected") return true;
    if (when.rfind("focus=", 0) == 0) return HasBox(layer, std::string_view(when).substr(6));
    const auto choice = ParseChoiceCondition(when);
    return choice && HasChoice(layer, choice->name);
}

}  // namespace

const Layer* SceneBook::scene(std::string_view name) const { return Find(scenes, name); }
const Layer* SceneBook::popup(std::string_view name) const { return Find(popups, name); }

std::vector<std::string> SceneBook::check() const {
    std::vector<std::string> problems;
    auto checkAction = [&](const Layer& layer, const Action& a, bool isPopup) {
        const std::string where = layer.name + ": ";
        switch (a.kind) {
        case ActionKind::GoTo:
        case ActionKind::Submit:
        case ActionKind::GoToIfSelected:
            if (const Layer* s = scene(a.target); !s)
                problems.push_back(where + "unknown scene '" + a.target + "'");
            else if (s->window != layer.window)
                problems.push_back(where + "scene '" + a.target + "' is in another window");
            if (a.kind == ActionKind::Submit && layer.boxes.empty())
                problems.push_back(where + "submits without text boxes");
            break;
        case ActionKind::OpenGame:
            if (const Layer* s = scene(a.target); !s || s->window != WindowKind::Game)
                problems.push_back(where + "'" + a.target + "' is not a scene of the game window");
            break;
        case ActionKind::Focus:
            if (!HasBox(layer, a.target)) problems.push_back(where + "unknown text box '" + a.target + "'");
            break;
        case ActionKind::OpenPopup:
            if (const Layer* p = popup(a.target); !p)
                problems.push_back(where + "unknown popup '" + a.target + "'");
            else if (p->window != layer.window)
                problems.push_back(where + "popup '" + a.target + "' is in another window");
            break;
        case ActionKind::ClosePopup:
            if (!isPopup) problems.push_back(where + "only a popup can close itself");
            break;
        case ActionKind::Choose:
            if (const auto choice = ParseChoiceCondition(a.target); !choice || !choice->equal)
                problems.push_back(where + "a choice reads NAME=VALUE, not '" + a.target + "'");
            else if (!HasChoice(layer, choice->name))
                problems.push_back(where + "unknown choice '" + choice->name + "'");
            break;
        case ActionKind::Blur:
        case ActionKind::None:
        case ActionKind::Select:
        case ActionKind::RemoveSelected:
            break;
        }
    };
    auto checkLayer = [&](const Layer& layer, bool isPopup) {
        const std::string where = layer.name + ": ";
        if (layer.area.width() <= 0 || layer.area.height() <= 0) problems.push_back(where + "empty area");
        for (const auto& h : layer.hotspots) {
            if (!layer.area.contains(h.rect)) problems.push_back(where + "hotspot outside the layer");
            if (!GoodWhen(layer, h.when)) problems.push_back(where + "bad condition '" + h.when + "'");
            checkAction(layer, h.action, isPopup);
        }
        for (const auto& k : layer.keys) checkAction(layer, k.action, isPopup);
        if (!layer.focus.empty() && !HasBox(layer, layer.focus))
            problems.push_back(where + "focus on unknown text box '" + layer.focus + "'");
        for (const auto& b : layer.boxes) {
            if (!layer.area.contains(b.rect))
                problems.push_back(where + "text box '" + b.name + "' outside the layer");
            if (!b.popupOnType.empty() && !popup(b.popupOnType))
                problems.push_back(where + "unknown popup '" + b.popupOnType + "'");
        }
        for (const auto& l : layer.lists) {
            const Rect rows{l.area.x1, l.area.y1, l.area.x2, l.area.y1 + l.rowHeight * l.visibleRows - 1};
            if (l.rowHeight <= 0 || l.visibleRows <= 0 || !layer.area.contains(rows))
                problems.push_back(where + "list '" + l.name + "' outside the layer");
            if (!HasChoice(layer, l.name)) problems.push_back(where + "list '" + l.name + "' sets no choice");
            if (!GoodWhen(layer, l.when)) problems.push_back(where + "bad condition '" + l.when + "'");
        }
        for (const auto& p : layer.panels)
            if (!GoodWhen(layer, p.when)) problems.push_back(where + "bad condition '" + p.when + "'");
        for (const auto& p : layer.pictures) {
            if (!layer.area.contains(p.x, p.y))
                problems.push_back(where + "picture '" + p.picture + "' outside");
            if (!GoodWhen(layer, p.when)) problems.push_back(where + "bad condition '" + p.when + "'");
        }
        for (const auto& p : layer.sprites)
            if (!GoodWhen(layer, p.when)) problems.push_back(where + "bad condition '" + p.when + "'");
        for (const auto& t : layer.texts) {
            if (!layer.area.contains(t.x, t.y)) problems.push_back(where + "word '" + t.word + "' outside");
            if (!GoodWhen(layer, t.when)) problems.push_back(where + "bad condition '" + t.when + "'");
        }
    };
    for (const auto& s : scenes) {
        checkLayer(s, false);
        if (Find(scenes, s.name) != &s) problems.push_back(s.name + ": scene name used twice");
    }
    for (const auto& p : popups) {
        checkLayer(p, true);
        if (Find(popups, p.name) != &p) problems.push_back(p.name + ": popup name used twice");
    }
    return problems;
}

std::optional<ChoiceCondition> ParseChoiceCondition(std::string_view when) {
    if (when.rfind("focus=", 0) == 0) return std::nullopt;
    const std::size_t eq = when.find('=');
    if (eq == std::string_view::npos || eq == 0) return std::nullopt;
    const bool negated = when[eq - 1] == '!';
    const std::size_t nameEnd = negated ? eq - 1 : eq;
    if (nameEnd == 0) return std::nullopt;
    return ChoiceCondition{std::string(when.substr(0, nameEnd)), std::string(when.substr(eq + 1)), !negated};
}

char32_t KeysymToCodepoint(std::uint32_t keysym) {
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff)) return keysym;
    if ((keysym & 0xff000000u) == 0x01000000u) {
        const char32_t cp = keysym & 0x00ffffffu;
        if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0) || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return 0;
        return cp;
    }
    if (keysym >= 0xffb0 && keysym <= 0xffb9) return U'0' + (keysym - 0xffb0);  // KP_0 .. KP_9
    return 0;
}

}  // namespace orlo::standin
