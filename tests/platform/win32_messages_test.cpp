// The lParam and wParam words a bound Windows surface posts, against the bits the keyboard and
// mouse give them (winuser.h). Pure arithmetic: run on every platform.

#include "orlo/platform/win32_messages.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace orlo::win32 {
namespace {

struct KeyCase {
    const char* what;
    int vk;
    unsigned scan;
    bool down, wasDown, altDown;
    unsigned message;
    std::uint32_t lParam;
};

constexpr std::uint32_t kUp = 1u << 31, kWasDown = 1u << 30, kContext = 1u << 29, kExtended = 1u << 24;

TEST(Win32Messages, KeyMessagesCarryRepeatScanCodeExtendedContextPreviousStateAndTransition) {
    const KeyCase cases[] = {
        {"A down", 'A', 0x1E, true, false, false, kWmKeyDown, 0x001E0001u},
        {"A repeated", 'A', 0x1E, true, true, false, kWmKeyDown, 0x001E0001u | kWasDown},
        {"A up", 'A', 0x1E, false, true, false, kWmKeyUp, 0x001E0001u | kWasDown | kUp},
        {"Enter down (not extended)", 0x0D, 0x1C, true, false, false, kWmKeyDown, 0x001C0001u},
        {"Left down", 0x25, 0x4B, true, false, false, kWmKeyDown, 0x004B0001u | kExtended},
        {"Delete up", 0x2E, 0x53, false, true, false, kWmKeyUp, 0x00530001u | kExtended | kWasDown | kUp},
        {"right Ctrl down", 0xA3, 0x1D, true, false, false, kWmKeyDown, 0x001D0001u | kExtended},
        {"Alt down", kVkMenu, 0x38, true, false, false, kWmSysKeyDown, 0x00380001u | kContext},
        {"X with Alt held", 'X', 0x2D, true, false, true, kWmSysKeyDown, 0x002D0001u | kContext},
        {"X up with Alt held", 'X', 0x2D, false, true, true, kWmSysKeyUp,
         0x002D0001u | kContext | kWasDown | kUp},
        {"Alt up", kVkMenu, 0x38, false, true, false, kWmSysKeyUp, 0x00380001u | kWasDown | kUp},
        {"F10 down", kVkF10, 0x44, true, false, false, kWmSysKeyDown, 0x00440001u},
        {"F1 down", 0x70, 0x3B, true, false, false, kWmKeyDown, 0x003B0001u},
        {"scan code wider than a byte is cut", 'B', 0x130, true, false, false, kWmKeyDown, 0x00300001u},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        const KeyMessage m = MakeKeyMessage(c.vk, c.scan, c.down, c.wasDown, c.altDown);
        EXPECT_EQ(m.message, c.message);
        EXPECT_EQ(m.lParam, c.lParam) << std::hex << m.lParam;
    }
}

TEST(Win32Messages, ExtendedKeysAreTheEditingArrowAndRightHandKeys) {
    for (const int vk : {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x2D, 0x2E, 0x5B, 0x5C, 0x5D, 0x6F,
                         0x90, 0xA3, 0xA5})
        EXPECT_TRUE(IsExtendedKey(vk)) << vk;
    for (const int vk :
         {0x08, 0x0D, 0x10, 0x11, 0x12, 0x1B, 0x20, int{'A'}, int{'0'}, 0x60, 0x70, 0xA2, 0xA4})
        EXPECT_FALSE(IsExtendedKey(vk)) << vk;
}

TEST(Win32Messages, PointsAndWheelWordsAreSigned16Bit) {
    struct Case {
        int x, y;
        std::uint32_t lParam;
    };
    for (const Case& c : {Case{0, 0, 0u}, Case{10, 20, 0x0014000Au}, Case{799, 599, 0x0257031Fu},
                          Case{-5, -7, 0xFFF9FFFBu}, Case{-1, 3, 0x0003FFFFu}})
        EXPECT_EQ(PointLParam(c.x, c.y), c.lParam) << c.x << "," << c.y;
    EXPECT_EQ(WheelWParam(0, -kWheelDelta), 0xFF880000u);
    EXPECT_EQ(WheelWParam(kMkLButton, kWheelDelta), 0x00780001u);
}

}  // namespace
}  // namespace orlo::win32
