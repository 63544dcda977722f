// UKeyCode, the key record every key event of the user interface carries, its key types, its
// normal form, packed and text forms, the keyboard grid of the virtual MIDI keyboard, and
// IKeyboardHook, the interface of objects that see every key before the views do.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class ConstString;
class String;

// Key types of a key record: keys that produce no character, or whose meaning is not the
// character they produce. Types 1 to 71 are the named keys; kCharacterKey + (c - '0') is the key
// of the digit or upper-case letter c ('0' 0x80 .. '9' 0x89, 'A' 0x91 .. 'Z' 0xAA).
namespace UKeyType {
constexpr uint8_t kNone = 0;
constexpr uint8_t kBackspace = 1;
constexpr uint8_t kTab = 2;
constexpr uint8_t kClear = 3;
constexpr uint8_t kReturn = 4;
constexpr uint8_t kPause = 5;
constexpr uint8_t kEscape = 6;
constexpr uint8_t kSpace = 7;
constexpr uint8_t kNext = 8;
constexpr uint8_t kEnd = 9;
constexpr uint8_t kHome = 10;
constexpr uint8_t kLeft = 11;
constexpr uint8_t kUp = 12;
constexpr uint8_t kRight = 13;
constexpr uint8_t kDown = 14;
constexpr uint8_t kPageUp = 15;
constexpr uint8_t kPageDown = 16;
constexpr uint8_t kEnter = 19;
constexpr uint8_t kInsert = 21;
// The numeric keypad: kPad0 + n is the digit n.
constexpr uint8_t kPad0 = 24;
constexpr uint8_t kPadMultiply = 34;
constexpr uint8_t kPadAdd = 35;
constexpr uint8_t kPadSubtract = 37;
constexpr uint8_t kPadDecimal = 38;
constexpr uint8_t kPadDivide = 39;
constexpr uint8_t kF1 = 40;
// A modifier key pressed alone.
constexpr uint8_t kShiftKey = 54;
constexpr uint8_t kControlKey = 55;
constexpr uint8_t kAltKey = 56;
// The context-menu key.
constexpr uint8_t kAppKey = 58;
// The last named key.
constexpr uint8_t kLastNamed = 71;
constexpr uint8_t kCharacterKey = 0x80;
} // namespace UKeyType

// Modifier bits of a key record and of the controller's modifier state.
namespace UModifier {
constexpr uint32_t kShift = 1;
constexpr uint32_t kAlt = 2;
constexpr uint32_t kCtrl = 4;
constexpr uint32_t kMeta = 8;
} // namespace UModifier

// A key: its character (0 for none), its key type (0 for a plain character key) and the
// modifier bits held with it. All zero is no key. == compares the fields as they are; isEqual
// compares the normal forms.
struct UKeyCode
{
    char16_t character = 0;
    uint8_t type = UKeyType::kNone;
    uint8_t modifiers = 0;

    constexpr UKeyCode() = default;
    constexpr UKeyCode(char16_t c, uint8_t t, uint8_t m) : character(c), type(t), modifiers(m) {}

    bool isEmpty() const { return character == 0 && type == UKeyType::kNone && modifiers == 0; }
    bool operator==(const UKeyCode& other) const = default;

    // The normal form, in place: the character upper case; digits, letters and the space get
    // their key types; a named or letter key carries no character; Shift alone on a character
    // without case is dropped (the character implies it).
    void normalize();
    bool isEqual(const UKeyCode& other) const;
    bool isNotEqual(const UKeyCode& other) const { return !isEqual(other); }

    // Bits 0-15 the character, 16-23 the type, 24-31 the modifiers.
    uint32_t pack() const;
    void unpack(uint32_t packed);

    // The text ("Ctrl+Alt+Shift+F5"): English names, or the translated tables with translated;
    // modifiersOnly stops after the modifiers. Writes the normal form; the record is unchanged.
    void toString(String& out, bool translated, bool modifiersOnly) const;
    // Reads a text of toString; a text that names no key gives type 0 and character 0.
    void fromString(const ConstString& text, bool translated);

    // The key type of a digit, upper-case letter or the space; kNone for any other character.
    static uint8_t typeOfUpperCharacter(char16_t upper);
    // The English name of a named key type (1 to 71); null for any other type.
    static const char16_t* getKeyName(uint8_t type);
    // The translated tables, filled once at start-up (English until then). index is the key
    // type 1 to 71, or 0 to 3 for Ctrl, Meta, Alt, Shift; null out of range.
    static const char16_t* getTranslatedKeyName(uint8_t type);
    static const char16_t* getTranslatedModifierName(int32_t index);
    // Fills both translated tables from the translation service; the start-up procedure
    // "UKeyCode" calls it. GUI thread, before any window exists.
    static bool initTranslatedNames();

    // The keyboard grid of the virtual MIDI keyboard: 5 rows of 18 keys (PC scan codes, set 1).
    static constexpr int32_t kGridRows = 5;
    static constexpr int32_t kGridColumns = 18;
    // 0 outside the grid and on its empty places.
    static uint8_t getScanCode(int32_t row, int32_t column);
    // The character the key produces in the current layout, lower case for letters; 0 when the
    // place is empty or the key produces none.
    static char16_t getKeyCharacter(int32_t row, int32_t column);
    // The same in upper case as a text, in one buffer shared by every caller that the next call
    // overwrites (GUI thread).
    static const char16_t* getKeyLabel(int32_t row, int32_t column);
};

// {880D317B-48CB-431D-A0C5-408CB9128E1B}. Hooks are called on the GUI thread, newest first,
// before any view sees the key; a hook answering true consumes it.
class IKeyboardHook : public FUnknown
{
public:
    static const FUID& iid();

    virtual bool onKeyDown(const UKeyCode& key) = 0;
    virtual bool onKeyUp(const UKeyCode& key) = 0;
};

} // namespace vorn
