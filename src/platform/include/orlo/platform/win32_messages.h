#pragma once
// The window messages a bound Windows surface posts, as the system's keyboard and mouse would
// make them: the message numbers and flags of winuser.h, and the lParam of a key message.
// Pure arithmetic, so it is the same (and tested) on every platform.

#include <cstdint>

namespace orlo::win32 {

inline constexpr unsigned kWmMouseMove = 0x0200;
inline constexpr unsigned kWmLButtonDown = 0x0201, kWmLButtonUp = 0x0202, kWmLButtonDblClk = 0x0203;
inline constexpr unsigned kWmRButtonDown = 0x0204, kWmRButtonUp = 0x0205;
inline constexpr unsigned kWmMouseWheel = 0x020A;
inline constexpr unsigned kWmKeyDown = 0x0100, kWmKeyUp = 0x0101, kWmChar = 0x0102;
inline constexpr unsigned kWmSysKeyDown = 0x0104, kWmSysKeyUp = 0x0105;
inline constexpr unsigned kMkLButton = 0x0001, kMkRButton = 0x0002;
inline constexpr int kWheelDelta = 120;

inline constexpr int kVkMenu = 0x12;  // Alt
inline constexpr int kVkF10 = 0x79;

// Keys whose scan code comes with the 0xE0 prefix: the keys of the editing and arrow blocks,
// the right-hand Ctrl and Alt, the Windows and menu keys, numeric keypad's divide and Num Lock.
constexpr bool IsExtendedKey(int virtualKey) {
    switch (virtualKey) {
        case 0x03:  // Ctrl-Break
        case 0x21:
        case 0x22:
        case 0x23:
        case 0x24:  // PgUp PgDn End Home
        case 0x25:
        case 0x26:
        case 0x27:
        case 0x28:  // arrows
        case 0x2C:
        case 0x2D:
        case 0x2E:  // PrtSc Insert Delete
        case 0x5B:
        case 0x5C:
        case 0x5D:  // Windows keys, menu key
        case 0x6F:
        case 0x90:  // keypad divide, Num Lock
        case 0xA3:
        case 0xA5:  // right Ctrl, right Alt
            return true;
        default:
            return false;
    }
}

// What a key message says about its key.
struct KeyMessage {
    unsigned message = kWmKeyDown;  // WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN or WM_SYSKEYUP
    std::uint32_t lParam = 0;
};

// The message and lParam of a key going down (`down`) or up. `wasDown`: the key was down
// before (a repeated press); `altDown`: Alt is held, which makes it a system key message with
// the context bit; F10 and Alt itself are system keys too.
//   bits 0-15 repeat count (1), 16-23 scan code, 24 extended key, 29 context (Alt held),
//   30 previous state (1: was down; always 1 going up), 31 transition (1 going up)
constexpr KeyMessage MakeKeyMessage(int virtualKey, unsigned scanCode, bool down, bool wasDown,
                                    bool altDown) {
    const bool system = altDown || virtualKey == kVkMenu || virtualKey == kVkF10;
    KeyMessage m;
    m.message = down ? (system ? kWmSysKeyDown : kWmKeyDown) : (system ? kWmSysKeyUp : kWmKeyUp);
    std::uint32_t l = 1u;
    l |= (scanCode & 0xFFu) << 16;
    if (IsExtendedKey(virtualKey)) l |= 1u << 24;
    // The context bit says Alt is held; for Alt's own press it is set as it goes down.
    if (altDown || (virtualKey == kVkMenu && down)) l |= 1u << 29;
    if (!down || wasDown) l |= 1u << 30;
    if (!down) l |= 1u << 31;
    m.lParam = l;
    return m;
}

// The lParam of a mouse message: client coordinates, each a signed 16-bit word.
constexpr std::uint32_t PointLParam(int x, int y) {
    return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) | static_cast<std::uint16_t>(x);
}

// The wParam of WM_MOUSEWHEEL: the held buttons below, the signed delta above.
constexpr std::uint32_t WheelWParam(unsigned buttons, int delta) {
    return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(delta)) << 16) | (buttons & 0xFFFFu);
}

}  // namespace orlo::win32
