// The translation of X key symbols into the Windows virtual-key codes that key events carry.
#pragma once

#include <cstdint>

namespace vorn {

// Windows virtual-key codes used by the windowing layer itself.
namespace OsVirtualKey {
constexpr uint8_t kShift = 0x10;
constexpr uint8_t kControl = 0x11;
constexpr uint8_t kMenu = 0x12; // Alt
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kLeftWindows = 0x5B;
constexpr uint8_t kRightWindows = 0x5C;
constexpr uint8_t kApps = 0x5D;
} // namespace OsVirtualKey

// The virtual-key code of a key symbol, 0 for symbols without one. Letters give their upper-case
// code whatever their case; keypad keys give the numpad codes for the digit and operator symbols
// and the navigation codes for the symbols a keypad has with Num Lock off. Shift, Control and Alt
// give the side-neutral codes (0x10, 0x11, 0x12), as key-down messages carry them.
uint8_t osVirtualKeyFromKeysym(uint32_t keysym);

} // namespace vorn
