// The translation of X key symbols into Windows virtual-key codes.
#include "gui/os/keytable.h"

#include <X11/keysym.h>

#include <algorithm>
#include <iterator>

namespace vorn {

namespace {

struct KeyMapping
{
    uint32_t keysym;
    uint8_t virtualKey;
};

// Sorted by key symbol.
constexpr KeyMapping kKeys[] = {
    {XK_space, 0x20},
    {XK_apostrophe, 0xDE},
    {XK_comma, 0xBC},
    {XK_minus, 0xBD},
    {XK_period, 0xBE},
    {XK_slash, 0xBF},
    {XK_semicolon, 0xBA},
    {XK_equal, 0xBB},
    {XK_bracketleft, 0xDB},
    {XK_backslash, 0xDC},
    {XK_bracketright, 0xDD},
    {XK_grave, 0xC0},
    {XK_ISO_Level3_Shift, OsVirtualKey::kMenu},
    {XK_ISO_Left_Tab, 0x09},
    {XK_BackSpace, 0x08},
    {XK_Tab, 0x09},
    {XK_Clear, 0x0C},
    {XK_Return, 0x0D},
    {XK_Pause, 0x13},
    {XK_Scroll_Lock, 0x91},
    {XK_Sys_Req, 0x2C},
    {XK_Escape, 0x1B},
    {XK_Home, 0x24},
    {XK_Left, 0x25},
    {XK_Up, 0x26},
    {XK_Right, 0x27},
    {XK_Down, 0x28},
    {XK_Prior, 0x21},
    {XK_Next, 0x22},
    {XK_End, 0x23},
    {XK_Begin, 0x0C},
    {XK_Select, 0x29},
    {XK_Print, 0x2C},
    {XK_Execute, 0x2B},
    {XK_Insert, 0x2D},
    {XK_Menu, OsVirtualKey::kApps},
    {XK_Help, 0x2F},
    {XK_Break, 0x03},
    {XK_Num_Lock, 0x90},
    {XK_KP_Space, 0x20},
    {XK_KP_Tab, 0x09},
    {XK_KP_Enter, 0x0D},
    {XK_KP_F1, 0x70},
    {XK_KP_F2, 0x71},
    {XK_KP_F3, 0x72},
    {XK_KP_F4, 0x73},
    {XK_KP_Home, 0x24},
    {XK_KP_Left, 0x25},
    {XK_KP_Up, 0x26},
    {XK_KP_Right, 0x27},
    {XK_KP_Down, 0x28},
    {XK_KP_Prior, 0x21},
    {XK_KP_Next, 0x22},
    {XK_KP_End, 0x23},
    {XK_KP_Begin, 0x0C},
    {XK_KP_Insert, 0x2D},
    {XK_KP_Delete, 0x2E},
    {XK_KP_Multiply, 0x6A},
    {XK_KP_Add, 0x6B},
    {XK_KP_Separator, 0x6C},
    {XK_KP_Subtract, 0x6D},
    {XK_KP_Decimal, 0x6E},
    {XK_KP_Divide, 0x6F},
    {XK_KP_Equal, 0x92},
    {XK_Shift_L, OsVirtualKey::kShift},
    {XK_Shift_R, OsVirtualKey::kShift},
    {XK_Control_L, OsVirtualKey::kControl},
    {XK_Control_R, OsVirtualKey::kControl},
    {XK_Caps_Lock, 0x14},
    {XK_Shift_Lock, 0x14},
    {XK_Meta_L, OsVirtualKey::kLeftWindows},
    {XK_Meta_R, OsVirtualKey::kRightWindows},
    {XK_Alt_L, OsVirtualKey::kMenu},
    {XK_Alt_R, OsVirtualKey::kMenu},
    {XK_Super_L, OsVirtualKey::kLeftWindows},
    {XK_Super_R, OsVirtualKey::kRightWindows},
    {XK_Delete, 0x2E},
};

// The keys of national characters, by the unshifted symbol and, where one symbol sits on
// different keys of different layouts, the shifted one too (0: any).
struct NationalKey
{
    uint32_t unshifted;
    uint32_t shifted;
    uint8_t virtualKey;
};

constexpr NationalKey kNationalKeys[] = {
    // German
    {XK_dead_circumflex, XK_degree, 0xDC},
    {XK_ssharp, 0, 0xDB},
    {XK_dead_acute, 0, 0xDD},
    {XK_udiaeresis, 0, 0xBA},
    {XK_plus, 0, 0xBB},
    {XK_odiaeresis, 0, 0xC0},
    {XK_adiaeresis, 0, 0xDE},
    {XK_numbersign, 0, 0xBF},
    {XK_less, 0, 0xE2},
    // French
    {XK_twosuperior, 0, 0xDE},
    {XK_parenright, 0, 0xDB},
    {XK_dead_circumflex, 0, 0xDD},
    {XK_dollar, 0, 0xBA},
    {XK_ugrave, 0, 0xC0},
    {XK_asterisk, 0, 0xDC},
    {XK_exclam, 0, 0xDF},
    {XK_semicolon, XK_period, 0xBE},
    {XK_colon, 0, 0xBF},
};

bool isLetter(uint32_t keysym)
{
    return (keysym >= XK_a && keysym <= XK_z) || (keysym >= XK_A && keysym <= XK_Z);
}

bool isDigit(uint32_t keysym)
{
    return keysym >= XK_0 && keysym <= XK_9;
}

struct DeadKey
{
    uint32_t keysym;
    char32_t accent;
    const char32_t* bases;
    const char32_t* composed;
};

constexpr DeadKey kDeadKeys[] = {
    {XK_dead_grave, U'`', U"aeiouAEIOU", U"\u00E0\u00E8\u00EC\u00F2\u00F9\u00C0\u00C8\u00CC\u00D2\u00D9"},
    {XK_dead_acute, U'\u00B4', U"aeiouyAEIOUY",
     U"\u00E1\u00E9\u00ED\u00F3\u00FA\u00FD\u00C1\u00C9\u00CD\u00D3\u00DA\u00DD"},
    {XK_dead_circumflex, U'^', U"aeiouAEIOU", U"\u00E2\u00EA\u00EE\u00F4\u00FB\u00C2\u00CA\u00CE\u00D4\u00DB"},
    {XK_dead_tilde, U'~', U"anoANO", U"\u00E3\u00F1\u00F5\u00C3\u00D1\u00D5"},
    {XK_dead_diaeresis, U'\u00A8', U"aeiouyAEIOU",
     U"\u00E4\u00EB\u00EF\u00F6\u00FC\u00FF\u00C4\u00CB\u00CF\u00D6\u00DC"},
    {XK_dead_cedilla, U'\u00B8', U"cC", U"\u00E7\u00C7"},
};

const DeadKey* findDeadKey(uint32_t keysym)
{
    for (const DeadKey& key : kDeadKeys)
        if (key.keysym == keysym)
            return &key;
    return nullptr;
}

} // namespace

uint8_t osVirtualKeyFromLevels(const uint32_t* levels, int count)
{
    if (!levels || count <= 0)
        return 0;
    for (int i = 0; i < count; ++i)
        if (isLetter(levels[i]))
            return osVirtualKeyFromKeysym(levels[i]);
    for (int i = 0; i < count; ++i)
        if (isDigit(levels[i]))
            return uint8_t(levels[i]);
    const uint32_t shifted = count > 1 ? levels[1] : 0;
    for (const NationalKey& key : kNationalKeys)
        if (key.unshifted == levels[0] && (key.shifted == 0 || key.shifted == shifted))
            return key.virtualKey;
    return osVirtualKeyFromKeysym(levels[0]);
}

uint8_t osVirtualKeyOfUsPlace(uint8_t scanCode)
{
    // The US keyboard's rows by scan code: the digits from 2, then Q to ], A to `, \ and Z to /.
    static constexpr uint8_t kPlaces[] = {
        '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 0xBD, 0xBB, 0, 0, 'Q', 'W', 'E', 'R', 'T', 'Y',
        'U', 'I', 'O', 'P', 0xDB, 0xDD, 0, 0, 'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', 0xBA, 0xDE, 0xC0,
        0, 0xDC, 'Z', 'X', 'C', 'V', 'B', 'N', 'M', 0xBC, 0xBE, 0xBF};
    constexpr uint8_t kFirst = 2;
    if (scanCode < kFirst || scanCode >= kFirst + sizeof(kPlaces))
        return 0;
    return kPlaces[scanCode - kFirst];
}

char32_t osCharacterFromKeysym(uint32_t keysym)
{
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        return char32_t(keysym);
    // Surrogate code points are halves of UTF-16 pairs, not characters.
    if (keysym >= 0x1000100 && keysym <= 0x110FFFF && !(keysym >= 0x100D800 && keysym <= 0x100DFFF))
        return char32_t(keysym - 0x1000000);
    if (keysym == XK_EuroSign)
        return U'\u20AC';
    // The Cyrillic and Greek layouts give the legacy symbols of their letters, which do not follow
    // the characters' order; 0 marks a symbol the range leaves out.
    static constexpr char16_t kCyrillic[0x6FF - 0x6A1 + 1] = {
        0x0452, 0x0453, 0x0451, 0x0454, 0x0455, 0x0456, 0x0457, 0x0458, 0x0459, 0x045A, 0x045B, 0x045C,
        0x0491, 0x045E, 0x045F, 0x2116, 0x0402, 0x0403, 0x0401, 0x0404, 0x0405, 0x0406, 0x0407, 0x0408,
        0x0409, 0x040A, 0x040B, 0x040C, 0x0490, 0x040E, 0x040F, 0x044E, 0x0430, 0x0431, 0x0446, 0x0434,
        0x0435, 0x0444, 0x0433, 0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
        0x044F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0436, 0x0432, 0x044C, 0x044B, 0x0437, 0x0448, 0x044D,
        0x0449, 0x0447, 0x044A, 0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413, 0x0425,
        0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x042F, 0x0420, 0x0421, 0x0422,
        0x0423, 0x0416, 0x0412, 0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A,
    };
    static constexpr char16_t kGreek[0x7F9 - 0x7A1 + 1] = {
        0x0386, 0x0388, 0x0389, 0x038A, 0x03AA, 0x0000, 0x038C, 0x038E, 0x03AB, 0x0000, 0x038F, 0x0000,
        0x0000, 0x0385, 0x2015, 0x0000, 0x03AC, 0x03AD, 0x03AE, 0x03AF, 0x03CA, 0x0390, 0x03CC, 0x03CD,
        0x03CB, 0x03B0, 0x03CE, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0391, 0x0392, 0x0393, 0x0394,
        0x0395, 0x0396, 0x0397, 0x0398, 0x0399, 0x039A, 0x039B, 0x039C, 0x039D, 0x039E, 0x039F, 0x03A0,
        0x03A1, 0x03A3, 0x0000, 0x03A4, 0x03A5, 0x03A6, 0x03A7, 0x03A8, 0x03A9, 0x0000, 0x0000, 0x0000,
        0x0000, 0x0000, 0x0000, 0x0000, 0x03B1, 0x03B2, 0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7, 0x03B8,
        0x03B9, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BE, 0x03BF, 0x03C0, 0x03C1, 0x03C3, 0x03C2, 0x03C4,
        0x03C5, 0x03C6, 0x03C7, 0x03C8, 0x03C9,
    };
    if (keysym >= 0x6A1 && keysym <= 0x6FF)
        return kCyrillic[keysym - 0x6A1];
    if (keysym >= 0x7A1 && keysym <= 0x7F9)
        return kGreek[keysym - 0x7A1];
    switch (keysym) {
    case XK_BackSpace:
    case XK_Tab:
    case XK_Return:
    case XK_Escape:
        return char32_t(keysym & 0xFF);
    case XK_KP_Enter:
        return U'\r';
    case XK_KP_Space:
        return U' ';
    default:
        break;
    }
    // The keypad's characters lie 0xFF80 above their ASCII codes.
    if (keysym >= XK_KP_Multiply && keysym <= XK_KP_9)
        return char32_t(keysym - 0xFF80);
    if (keysym == XK_KP_Equal)
        return U'=';
    return 0;
}

char32_t osDeadKeyAccent(uint32_t keysym)
{
    const DeadKey* key = findDeadKey(keysym);
    return key ? key->accent : 0;
}

char32_t osComposeDeadKey(uint32_t deadKeysym, char32_t base)
{
    const DeadKey* key = findDeadKey(deadKeysym);
    if (!key || base == 0)
        return 0;
    for (size_t i = 0; key->bases[i]; ++i)
        if (key->bases[i] == base)
            return key->composed[i];
    return 0;
}

int OsDeadKeyComposer::press(uint32_t keysym, char32_t character, char32_t out[2])
{
    if (findDeadKey(keysym)) {
        // A second dead key types the first one's accent and waits with its own.
        const char32_t waiting = pending_ ? osDeadKeyAccent(pending_) : 0;
        pending_ = keysym;
        if (waiting) {
            out[0] = waiting;
            return 1;
        }
        return 0;
    }
    if (character == 0)
        return 0;
    if (!pending_) {
        out[0] = character;
        return 1;
    }
    const uint32_t dead = pending_;
    pending_ = 0;
    if (character == U' ') {
        out[0] = osDeadKeyAccent(dead);
        return 1;
    }
    if (const char32_t composed = osComposeDeadKey(dead, character)) {
        out[0] = composed;
        return 1;
    }
    out[0] = osDeadKeyAccent(dead);
    out[1] = character;
    return 2;
}

uint8_t osVirtualKeyFromKeysym(uint32_t keysym)
{
    if (keysym >= XK_0 && keysym <= XK_9)
        return uint8_t(keysym);
    if (keysym >= XK_A && keysym <= XK_Z)
        return uint8_t(keysym);
    if (keysym >= XK_a && keysym <= XK_z)
        return uint8_t(keysym - XK_a + XK_A);
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return uint8_t(0x60 + (keysym - XK_KP_0));
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return uint8_t(0x70 + (keysym - XK_F1));
    auto it = std::lower_bound(std::begin(kKeys), std::end(kKeys), keysym,
                               [](const KeyMapping& m, uint32_t k) { return m.keysym < k; });
    if (it != std::end(kKeys) && it->keysym == keysym)
        return it->virtualKey;
    return 0;
}

} // namespace vorn
