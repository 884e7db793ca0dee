#pragma once
// Which key types a keysym, for synthetic key events.
//
// A synthetic key event carries only a keycode; the receiving client turns it into a keysym
// through its copy of the server's keyboard mapping. Keysyms on the current keyboard use their
// own key (with Shift when they sit on the second level). Any other character (Chinese, for
// one) is put on a spare keycode, one with no keysyms at all, through XChangeKeyboardMapping;
// every client receives MappingNotify before the key event that follows and reads the new
// mapping when it decodes that event.
//
// The client reads the new mapping only when it decodes the next key event, and Xlib clients
// can miss a mapping change that arrives while they are still reading an earlier one. So the
// mapper changes the mapping only when no key has been sent for kSettleDelay, and it maps all
// the missing characters of a text in one request (one change) before any of its keys is sent. A borrowed keycode
// keeps its character until another character needs the room (least recently used first), so
// text that repeats characters needs no further changes. The keycodes are reset when the last
// user of the display's mapper goes away.

#include "orlo/platform/x11_connection.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orlo::x11 {

class KeyboardMapper {
public:
    struct Key {
        unsigned keycode = 0;
        bool shift = false;
        bool borrowed = false;  // on a spare keycode: its character is mapped there for now
    };
    static constexpr std::chrono::milliseconds kSettleDelay{60};

    // The mapper of one X server, shared by every typist of the process on that server; null
    // when the server cannot be reached.
    static std::shared_ptr<KeyboardMapper> ForDisplay(const std::string& displayName);

    ~KeyboardMapper();

    // Held from the lookup until the key events are sent, so no other typist remaps meanwhile.
    std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }

    // Keys for the longest prefix of `keysyms` that can be typed with one mapping: characters
    // not on the keyboard are put on spare keycodes first, on the `maxKeycodes` lowest spare
    // keycodes at most. Empty when not even the first keysym can be typed (no spare keycode,
    // server gone). Call with lock() held, then send the keys and call sent().
    std::vector<Key> prepare(std::span<const std::uint32_t> keysyms, std::size_t maxKeycodes = SIZE_MAX);
    // Whether every keysym is on the keyboard already (nothing would be borrowed).
    bool allOnKeyboard(std::span<const std::uint32_t> keysyms);
    std::optional<Key> keyFor(std::uint32_t keysym) {
        auto keys = prepare(std::span(&keysym, 1));
        return keys.empty() ? std::nullopt : std::optional(keys[0]);
    }
    // Records that key events were just sent.
    void sent() { lastSent_ = std::chrono::steady_clock::now(); }

    // Number of keycodes that can be borrowed (tests, diagnostics).
    std::size_t spareKeycodes() const { return slots_.size() / 2; }

private:
    struct Slot {
        unsigned keycode = 0;
        int level = 0;  // 0 plain, 1 with Shift
        unsigned long keysym = 0;
        std::chrono::steady_clock::time_point used{};
    };

    explicit KeyboardMapper(std::shared_ptr<X11Connection> connection);
    bool reload();
    std::optional<Key> keyOnKeyboard(unsigned long keysym) const;
    unsigned long symAt(unsigned keycode, int index) const;
    bool drainAndReload();
    bool apply(const std::vector<unsigned>& keycodes);
    void updateMap(unsigned keycode);

    std::shared_ptr<X11Connection> connection_;
    std::mutex mutex_;
    int minKeycode_ = 0;
    int maxKeycode_ = 0;
    int perKeycode_ = 0;
    std::vector<unsigned long> map_;
    std::vector<Slot> slots_;  // level-0 slots of all spare keycodes first, then level 1
    std::chrono::steady_clock::time_point lastSent_{};
};

}  // namespace orlo::x11
