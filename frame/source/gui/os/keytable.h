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

// The virtual-key code of a key from its symbols on the levels of the current group (level 0
// unshifted, 1 with Shift, 2 with AltGr, 3 with AltGr and Shift; 0 where a level has none), as
// the Windows layouts assign them: a key that types a Latin letter on a level gives that letter's
// code (the German and French layouts move letters), else a key that types a digit gives that
// digit's code (the French top row types its digits with Shift), else the key of a national
// character gives the code that layout's key has, else the unshifted symbol decides. 0 when none
// applies.
uint8_t osVirtualKeyFromLevels(const uint32_t* levels, int count);

// The virtual-key code of the letter, digit or punctuation key at the scan code's place on the
// US keyboard (the scan code is the X key code less 8), as the Windows layouts without Latin
// letters (Cyrillic, Greek, ...) give their keys; 0 for other places.
uint8_t osVirtualKeyOfUsPlace(uint8_t scanCode);

// The character a key symbol types: the Latin-1 symbols, the Unicode symbols (0x1000000 plus the
// code), the euro sign, the keypad's characters and Backspace, Tab, Return and Escape; 0 for
// symbols that type none (dead keys, modifiers, function keys, surrogate code points).
char32_t osCharacterFromKeysym(uint32_t keysym);

// The accent a dead key types alone (followed by the space bar); 0 for other symbols.
char32_t osDeadKeyAccent(uint32_t keysym);
// The character a dead key and the following character compose; 0 when they do not combine.
char32_t osComposeDeadKey(uint32_t deadKeysym, char32_t base);

// The dead-key state of a keyboard without an input method. One thread.
class OsDeadKeyComposer
{
public:
    // A key press: its symbol and the character it types. Answers how many characters of out it
    // types, in order: a dead key types none and waits for the next key; that key types the
    // composed character, or the accent and then its own character when the two do not combine;
    // the space bar after a dead key types the accent alone. A key that types nothing (a
    // modifier) leaves a waiting dead key waiting.
    int press(uint32_t keysym, char32_t character, char32_t out[2]);
    bool isWaiting() const { return pending_ != 0; }
    void reset() { pending_ = 0; }

private:
    uint32_t pending_ = 0;
};

} // namespace vorn
