#include "orlo/platform/keymap.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

namespace orlo {
namespace {

TEST(VirtualKeyToKeysym, MapsTheKeysTheTasksPress) {
    const std::pair<int, std::uint32_t> cases[] = {
        {8, XK_BackSpace},   {9, XK_Tab},     {13, XK_Return}, {27, XK_Escape},     {32, XK_space},
        {48, XK_0},          {57, XK_9},      {65, XK_a},      {77, XK_m},          {84, XK_t},
        {90, XK_z},          {112, XK_F1},    {120, XK_F9},    {123, XK_F12},       {37, XK_Left},
        {38, XK_Up},         {39, XK_Right},  {40, XK_Down},   {16, XK_Shift_L},    {17, XK_Control_L},
        {18, XK_Alt_L},      {46, XK_Delete}, {36, XK_Home},   {35, XK_End},        {33, XK_Prior},
        {34, XK_Next},       {96, XK_KP_0},   {105, XK_KP_9},  {186, XK_semicolon}, {192, XK_grave},
        {220, XK_backslash},
    };
    for (const auto& [vk, keysym] : cases)
        EXPECT_EQ(VirtualKeyToKeysym(vk), keysym) << "virtual key " << vk;
    for (int unknown : {-1, 0, 1, 7, 58, 64, 94, 255, 1000})
        EXPECT_EQ(VirtualKeyToKeysym(unknown), 0u) << "virtual key " << unknown;
}

TEST(CodepointToKeysym, UsesLatin1KeysymsThenUnicodeKeysyms) {
    const std::pair<char32_t, std::uint32_t> cases[] = {
        {U'a', XK_a},        {U'Z', XK_Z},       {U'7', XK_7},
        {U' ', XK_space},    {U'é', XK_eacute},  {U'ÿ', XK_ydiaeresis},
        {U'征', 0x01005F81}, {U'€', 0x010020AC}, {U'😀', 0x0101F600},
        {U'\n', XK_Return},  {U'\t', XK_Tab},    {U'\b', XK_BackSpace},
        {0x1B, XK_Escape},   {0x01, 0},          {0x7F, 0},
        {0x85, 0},
    };
    for (const auto& [cp, keysym] : cases)
        EXPECT_EQ(CodepointToKeysym(cp), keysym) << "U+" << std::hex << static_cast<std::uint32_t>(cp);
}

TEST(DecodeUtf8, DecodesValidTextAndRejectsMalformedText) {
    EXPECT_EQ(DecodeUtf8("a征é😀"), std::u32string(U"a征é😀"));
    EXPECT_EQ(DecodeUtf8(""), std::u32string());
    for (std::string_view bad : {"\xff", "\xc3", "a\xe5\xbe", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80",
                                 "\xf4\x90\x80\x80", "\x80"})
        EXPECT_FALSE(DecodeUtf8(bad).has_value()) << testing::PrintToString(std::string(bad));
}

}  // namespace
}  // namespace orlo
