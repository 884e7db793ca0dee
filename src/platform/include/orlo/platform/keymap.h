#pragma once
// Windows virtual-key codes (what task code passes to KeyPress) and Unicode characters as X
// keysyms.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orlo {

// The keysym for a virtual-key code (8 BackSpace, 13 Return, 65 'a', 112 F1, ...); 0 when the
// code has no key here. Letters give the lower-case keysym: case is a matter of Shift.
std::uint32_t VirtualKeyToKeysym(int virtualKey);

// The keysym that types `codepoint`: Latin-1 keysyms equal their code point, every other
// character uses the Unicode keysym 0x01000000 + code point. Control characters give 0 except
// line feed / carriage return (Return), tab (Tab), backspace (BackSpace) and escape (Escape).
std::uint32_t CodepointToKeysym(char32_t codepoint);

// Code points of UTF-8 text; nothing when the text is not valid UTF-8.
std::optional<std::u32string> DecodeUtf8(std::string_view utf8);

}  // namespace orlo
