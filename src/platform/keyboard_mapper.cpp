#include "keyboard_mapper.h"

#include "x11_internal.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <thread>

namespace orlo::x11 {

std::shared_ptr<KeyboardMapper> KeyboardMapper::ForDisplay(const std::string& displayName) {
    static std::mutex registryMutex;
    static std::map<std::string, std::weak_ptr<KeyboardMapper>> registry;
    const char* fromEnvironment = std::getenv("DISPLAY");
    const std::string key =
        ServerName(displayName.empty() ? std::string(fromEnvironment ? fromEnvironment : "") : displayName);
    std::lock_guard lock(registryMutex);
    if (auto existing = registry[key].lock()) return existing;
    auto connection = X11Connection::Open(displayName);
    if (!connection) return nullptr;
    std::shared_ptr<KeyboardMapper> mapper(new KeyboardMapper(std::move(connection)));
    {
        std::lock_guard own(mapper->mutex_);
        if (!mapper->reload()) return nullptr;
    }
    registry[key] = mapper;
    return mapper;
}

KeyboardMapper::KeyboardMapper(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {}

KeyboardMapper::~KeyboardMapper() {
    std::lock_guard lock(connection_->mutex());
    if (!connection_->alive()) return;
    X11ErrorTrap trap(*connection_);
    std::set<unsigned> borrowed;
    for (const Slot& s : slots_)
        if (s.keysym) borrowed.insert(s.keycode);
    for (unsigned kc : borrowed) {
        KeySym none = NoSymbol;
        XChangeKeyboardMapping(Dpy(*connection_), static_cast<int>(kc), 1, &none, 1);
    }
    trap.sync();
}

unsigned long KeyboardMapper::symAt(unsigned keycode, int index) const {
    if (static_cast<int>(keycode) < minKeycode_ || static_cast<int>(keycode) > maxKeycode_ ||
        index >= perKeycode_)
        return NoSymbol;
    return map_[static_cast<std::size_t>(keycode - minKeycode_) * perKeycode_ + index];
}

// Reads the server's mapping. The first time, the keycodes without any keysym that no
// modifier uses become the spare ones; later, a spare keycode that someone else has given
// keysyms is dropped.
bool KeyboardMapper::reload() {
    std::lock_guard lock(connection_->mutex());
    if (!connection_->alive()) return false;
    X11ErrorTrap trap(*connection_);
    Display* d = Dpy(*connection_);
    XDisplayKeycodes(d, &minKeycode_, &maxKeycode_);
    int per = 0;
    KeySym* syms =
        XGetKeyboardMapping(d, static_cast<KeyCode>(minKeycode_), maxKeycode_ - minKeycode_ + 1, &per);
    if (!syms) return false;
    perKeycode_ = per;
    map_.assign(syms, syms + static_cast<std::size_t>(maxKeycode_ - minKeycode_ + 1) * per);
    XFree(syms);

    auto owned = [&](unsigned kc) {
        std::set<unsigned long> mine;
        for (const Slot& s : slots_)
            if (s.keycode == kc && s.keysym) mine.insert(s.keysym);
        for (int i = 0; i < perKeycode_; ++i) {
            unsigned long sym = symAt(kc, i);
            if (sym != NoSymbol && !mine.count(sym)) return false;
        }
        return true;
    };
    if (slots_.empty()) {
        std::set<unsigned> modifierKeys;
        if (XModifierKeymap* mods = XGetModifierMapping(d)) {
            for (int i = 0; i < 8 * mods->max_keypermod; ++i)
                modifierKeys.insert(mods->modifiermap[i]);
            XFreeModifiermap(mods);
        }
        std::vector<unsigned> spare;
        for (int kc = minKeycode_; kc <= maxKeycode_; ++kc)
            if (!modifierKeys.count(static_cast<unsigned>(kc)) && owned(static_cast<unsigned>(kc)))
                spare.push_back(static_cast<unsigned>(kc));
        for (int level : {0, 1})
            for (unsigned kc : spare)
                slots_.push_back(Slot{kc, level, 0, {}});
    } else {
        std::erase_if(slots_, [&](const Slot& s) { return !owned(s.keycode); });
    }
    return true;
}

bool KeyboardMapper::drainAndReload() {
    bool changed = false;
    {
        std::lock_guard lock(connection_->mutex());
        if (!connection_->alive()) return false;
        Display* d = Dpy(*connection_);
        while (XPending(d) > 0) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type == MappingNotify && ev.xmapping.request == MappingKeyboard) changed = true;
        }
    }
    return !changed || reload();
}

// The local copy of a borrowed keycode's keysyms after its slots changed.
void KeyboardMapper::updateMap(unsigned keycode) {
    KeySym pair[2] = {NoSymbol, NoSymbol};
    for (const Slot& s : slots_)
        if (s.keycode == keycode) pair[s.level] = s.keysym;
    // A lone character goes on both levels: one keysym alone would be read as a lower/upper-case
    // pair by the server where the character has a case.
    if (pair[1] == NoSymbol) pair[1] = pair[0];
    if (pair[0] == NoSymbol) pair[0] = pair[1];
    const std::size_t base = static_cast<std::size_t>(keycode - minKeycode_) * perKeycode_;
    std::fill(map_.begin() + base, map_.begin() + base + perKeycode_, NoSymbol);
    map_[base] = pair[0];
    if (perKeycode_ > 1) map_[base + 1] = pair[1];
}

// Writes the local mapping of `keycodes` to the server in a single request, so every client
// sees one MappingNotify for the whole text: a client that misses a change arriving while it
// still reads the one before would type a wrong character. The request spans the keycodes
// between the lowest and the highest changed one; those in between get their current keysyms
// again, all of them (fewer per keycode would cut their upper levels).
bool KeyboardMapper::apply(const std::vector<unsigned>& keycodes) {
    if (keycodes.empty()) return true;
    const auto [low, high] = std::minmax_element(keycodes.begin(), keycodes.end());
    const std::size_t begin = static_cast<std::size_t>(*low - minKeycode_) * perKeycode_;
    const std::size_t end = static_cast<std::size_t>(*high - minKeycode_ + 1) * perKeycode_;
    std::vector<KeySym> syms(map_.begin() + begin, map_.begin() + end);
    std::lock_guard lock(connection_->mutex());
    if (!connection_->alive()) return false;
    X11ErrorTrap trap(*connection_);
    XChangeKeyboardMapping(Dpy(*connection_), static_cast<int>(*low), perKeycode_, syms.data(),
                           static_cast<int>(*high - *low + 1));
    return trap.sync() == 0;
}

// The lowest keycode that types the keysym, plain before shifted: the main keys have the low
// keycodes, and every client knows them (Wine gives no virtual key to the extra keys high up,
// such as the keypad's parenthesis, and drops what they type).
std::optional<KeyboardMapper::Key> KeyboardMapper::keyOnKeyboard(unsigned long keysym) const {
    for (int kc = minKeycode_; kc <= maxKeycode_; ++kc)
        for (int index : {0, 1})
            if (symAt(static_cast<unsigned>(kc), index) == keysym)
                return Key{static_cast<unsigned>(kc), index == 1};
    return std::nullopt;
}

bool KeyboardMapper::allOnKeyboard(std::span<const std::uint32_t> keysyms) {
    if (!drainAndReload()) return false;
    for (std::uint32_t keysym : keysyms) {
        const auto key = keyOnKeyboard(keysym);
        if (!key) return false;
        for (const Slot& s : slots_)
            if (s.keycode == key->keycode && s.keysym == keysym) return false;  // borrowed earlier
    }
    return true;
}

std::vector<KeyboardMapper::Key> KeyboardMapper::prepare(std::span<const std::uint32_t> keysyms,
                                                         std::size_t maxKeycodes) {
    std::vector<Key> keys;
    if (!drainAndReload()) return keys;
    const auto start = std::chrono::steady_clock::now();
    // The lowest spare keycodes (the level-0 slots come first, in keycode order).
    std::set<unsigned> allowed;
    for (const Slot& s : slots_)
        if (s.level == 0 && allowed.size() < maxKeycodes) allowed.insert(s.keycode);
    auto onKeyboard = [&](unsigned long keysym) -> std::optional<Key> {
        auto key = keyOnKeyboard(keysym);
        if (!key) return key;
        for (const Slot& s : slots_)
            if (s.keycode == key->keycode && s.keysym == keysym) {
                if (!allowed.count(s.keycode)) return std::nullopt;  // borrowed where this typist may not
                key->borrowed = true;
            }
        return key;
    };
    std::vector<unsigned> changed;
    for (std::uint32_t keysym : keysyms) {
        if (keysym == NoSymbol) break;
        if (auto key = onKeyboard(keysym)) {
            for (Slot& s : slots_)
                if (s.keycode == key->keycode && s.keysym == keysym) s.used = start;
            keys.push_back(*key);
            continue;
        }
        // A free slot (plain levels come first), else the least recently used one that this
        // text does not use.
        Slot* slot = nullptr;
        for (Slot& s : slots_) {
            if (s.used >= start || !allowed.count(s.keycode)) continue;
            if (s.keysym == 0) {
                slot = &s;
                break;
            }
            if (!slot || s.used < slot->used) slot = &s;
        }
        if (!slot) break;  // the rest goes into the next burst
        slot->keysym = keysym;
        slot->used = start;
        updateMap(slot->keycode);
        keys.push_back(Key{slot->keycode, slot->level == 1, true});
        if (std::find(changed.begin(), changed.end(), slot->keycode) == changed.end())
            changed.push_back(slot->keycode);
    }
    if (!changed.empty()) {
        // Clients still decoding earlier keys must not see the mapping change under them.
        std::this_thread::sleep_until(lastSent_ + kSettleDelay);
        // On failure the server's mapping is read afresh on the next call.
        if (!apply(changed)) {
            reload();
            return {};
        }
    }
    return keys;
}

}  // namespace orlo::x11
