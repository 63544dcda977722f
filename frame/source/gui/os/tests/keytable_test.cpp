// Tests of the key-symbol to virtual-key table: letters, digits, modifiers, keypad, function keys;
// the keys of the US, German and French layouts, AltGr characters and dead keys.
#include "gui/os/keytable.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vorn {

// Checks how X11 key symbols become Windows virtual keys and characters. The tests go from single
// symbols to whole keys with all their levels, then to the characters typed and to dead keys that
// join the next key. Most of them walk a table of cases and name the failing one in the message.
// Whole keys are needed because a symbol can sit on different keys in different layouts. Only the
// dead key composer carries state from one press to the next.
TEST(KeyTable, TranslatesKeySymbolsToVirtualKeys)
{
    struct Case
    {
        uint32_t keysym;
        uint8_t virtualKey;
    };
    // Several symbols may share one virtual key: both cases of a letter, the two Shift keys, and
    // Return with the keypad's Enter. The virtual key alone therefore cannot tell which of them
    // was pressed.
    const Case cases[] = {
        {XK_a, 'A'},          {XK_A, 'A'},           {XK_z, 'Z'},          {XK_0, '0'},
        {XK_9, '9'},          {XK_space, 0x20},      {XK_Return, 0x0D},    {XK_Escape, 0x1B},
        {XK_BackSpace, 0x08}, {XK_Tab, 0x09},        {XK_ISO_Left_Tab, 0x09}, {XK_Delete, 0x2E},
        {XK_Insert, 0x2D},    {XK_Home, 0x24},       {XK_End, 0x23},       {XK_Prior, 0x21},
        {XK_Next, 0x22},      {XK_Left, 0x25},       {XK_Up, 0x26},        {XK_Right, 0x27},
        {XK_Down, 0x28},      {XK_F1, 0x70},         {XK_F12, 0x7B},       {XK_F24, 0x87},
        // Modifiers: side-neutral Shift, Control and Alt; the Windows keys keep their side.
        {XK_Shift_L, 0x10},   {XK_Shift_R, 0x10},    {XK_Control_L, 0x11}, {XK_Control_R, 0x11},
        {XK_Alt_L, 0x12},     {XK_Alt_R, 0x12},      {XK_ISO_Level3_Shift, 0x12},
        {XK_Super_L, 0x5B},   {XK_Super_R, 0x5C},    {XK_Menu, 0x5D},      {XK_Caps_Lock, 0x14},
        {XK_Num_Lock, 0x90},  {XK_Scroll_Lock, 0x91},
        // Keypad with Num Lock on, and the navigation symbols it gives with Num Lock off.
        {XK_KP_0, 0x60},      {XK_KP_5, 0x65},       {XK_KP_9, 0x69},      {XK_KP_Multiply, 0x6A},
        {XK_KP_Add, 0x6B},    {XK_KP_Separator, 0x6C}, {XK_KP_Subtract, 0x6D}, {XK_KP_Decimal, 0x6E},
        {XK_KP_Divide, 0x6F}, {XK_KP_Enter, 0x0D},   {XK_KP_Home, 0x24},   {XK_KP_Insert, 0x2D},
        {XK_KP_Delete, 0x2E}, {XK_KP_Begin, 0x0C},   {XK_KP_Prior, 0x21},  {XK_KP_Down, 0x28},
        // Punctuation of a US keyboard.
        {XK_semicolon, 0xBA}, {XK_equal, 0xBB},      {XK_comma, 0xBC},     {XK_minus, 0xBD},
        {XK_period, 0xBE},    {XK_slash, 0xBF},      {XK_grave, 0xC0},     {XK_bracketleft, 0xDB},
        {XK_backslash, 0xDC}, {XK_bracketright, 0xDD}, {XK_apostrophe, 0xDE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(osVirtualKeyFromKeysym(c.keysym), c.virtualKey) << std::hex << c.keysym;
}

TEST(KeyTable, UnknownSymbolsHaveNoVirtualKey)
{
    // The casts give the list a single element type, which the loop needs. XK_adiaeresis finds no
    // key on its own; it belongs to 0xDE only as part of a German key looked up by its levels.
    // 0x1000000 is the Unicode symbol prefix with code point 0.
    for (uint32_t keysym : {uint32_t(XK_VoidSymbol), uint32_t(0), uint32_t(XK_adiaeresis), uint32_t(0x1000000)})
        EXPECT_EQ(osVirtualKeyFromKeysym(keysym), 0) << std::hex << keysym;
}

namespace {

// One key of a layout: its symbols on the levels (unshifted, Shift, AltGr) and the virtual key
// the Windows layout gives it.
struct LayoutKey
{
    // Index 0 is the unshifted symbol, 1 the one with Shift and 2 the one with AltGr. A key
    // without the later levels has a shorter list, and its length is passed along with it.
    std::vector<uint32_t> levels;
    uint8_t virtualKey;
};

struct Layout
{
    const char* name;
    std::vector<LayoutKey> keys;
};

const std::vector<Layout>& layouts()
{
    // The same symbol leads to different keys: XK_semicolon is on 0xBA in the US layout, on 0xBC
    // beside the comma in the German one and on 0xBE in the French one. A digit counts even on the
    // Shift level, so the French key with ampersand and 1 is '1'. New entries must keep the
    // virtual keys distinct within a layout.
    static const std::vector<Layout> all = {
        {"us",
         {{{XK_a, XK_A}, 'A'},
          {{XK_z, XK_Z}, 'Z'},
          {{XK_y, XK_Y}, 'Y'},
          {{XK_1, XK_exclam}, '1'},
          {{XK_2, XK_at}, '2'},
          {{XK_grave, XK_asciitilde}, 0xC0},
          {{XK_minus, XK_underscore}, 0xBD},
          {{XK_equal, XK_plus}, 0xBB},
          {{XK_bracketleft, XK_braceleft}, 0xDB},
          {{XK_bracketright, XK_braceright}, 0xDD},
          {{XK_backslash, XK_bar}, 0xDC},
          {{XK_semicolon, XK_colon}, 0xBA},
          {{XK_apostrophe, XK_quotedbl}, 0xDE},
          {{XK_comma, XK_less}, 0xBC},
          {{XK_period, XK_greater}, 0xBE},
          {{XK_slash, XK_question}, 0xBF}}},
        {"de",
         {{{XK_z, XK_Z}, 'Z'},
          {{XK_y, XK_Y}, 'Y'},
          {{XK_q, XK_Q, XK_at}, 'Q'},
          {{XK_e, XK_E, XK_EuroSign}, 'E'},
          {{XK_2, XK_quotedbl, XK_twosuperior}, '2'},
          {{XK_7, XK_slash, XK_braceleft}, '7'},
          {{XK_dead_circumflex, XK_degree}, 0xDC},
          {{XK_ssharp, XK_question, XK_backslash}, 0xDB},
          {{XK_dead_acute, XK_dead_grave}, 0xDD},
          {{XK_udiaeresis, XK_Udiaeresis}, 0xBA},
          {{XK_plus, XK_asterisk, XK_asciitilde}, 0xBB},
          {{XK_odiaeresis, XK_Odiaeresis}, 0xC0},
          {{XK_adiaeresis, XK_Adiaeresis}, 0xDE},
          {{XK_numbersign, XK_apostrophe}, 0xBF},
          {{XK_less, XK_greater, XK_bar}, 0xE2},
          {{XK_comma, XK_semicolon}, 0xBC},
          {{XK_period, XK_colon}, 0xBE},
          {{XK_minus, XK_underscore}, 0xBD}}},
        {"fr",
         {{{XK_ampersand, XK_1}, '1'},
          {{XK_eacute, XK_2, XK_asciitilde}, '2'},
          {{XK_quotedbl, XK_3, XK_numbersign}, '3'},
          {{XK_egrave, XK_7, XK_grave}, '7'},
          {{XK_ccedilla, XK_9, XK_asciicircum}, '9'},
          {{XK_agrave, XK_0, XK_at}, '0'},
          {{XK_a, XK_A}, 'A'},
          {{XK_z, XK_Z}, 'Z'},
          {{XK_q, XK_Q}, 'Q'},
          {{XK_w, XK_W}, 'W'},
          {{XK_m, XK_M}, 'M'},
          {{XK_twosuperior}, 0xDE},
          {{XK_parenright, XK_degree, XK_bracketright}, 0xDB},
          {{XK_equal, XK_plus, XK_braceright}, 0xBB},
          {{XK_dead_circumflex, XK_dead_diaeresis}, 0xDD},
          {{XK_dollar, XK_sterling, XK_currency}, 0xBA},
          {{XK_ugrave, XK_percent}, 0xC0},
          {{XK_asterisk, XK_mu}, 0xDC},
          {{XK_comma, XK_question}, 0xBC},
          {{XK_semicolon, XK_period}, 0xBE},
          {{XK_colon, XK_slash}, 0xBF},
          {{XK_exclam, XK_section}, 0xDF},
          {{XK_less, XK_greater}, 0xE2}}},
    };
    return all;
}

} // namespace

TEST(KeyTable, TheKeysOfEachLayoutGetTheirOwnVirtualKeys)
{
    for (const Layout& layout : layouts()) {
        // Made afresh for each layout, since the layouts reuse the same virtual keys.
        std::set<uint8_t> seen;
        for (const LayoutKey& key : layout.keys) {
            const uint8_t virtualKey = osVirtualKeyFromLevels(key.levels.data(), int(key.levels.size()));
            EXPECT_EQ(virtualKey, key.virtualKey) << layout.name << " " << std::hex << key.levels[0];
            // insert reports false in second when the value is already there, which means two keys
            // of the layout could not be told apart. The cast to int makes the message show a
            // number and not a character.
            EXPECT_TRUE(seen.insert(virtualKey).second) << layout.name << ": two keys share " << std::hex << int(virtualKey);
        }
    }
    // No levels give 0, whatever the count says, and so do levels that hold no symbol.
    EXPECT_EQ(osVirtualKeyFromLevels(nullptr, 4), 0);
    const uint32_t none[] = {0, 0};
    EXPECT_EQ(osVirtualKeyFromLevels(none, 2), 0);
    const uint32_t function[] = {XK_F5, XK_F5};
    // Function keys follow each other from F1 at 0x70, so F5 is 0x70 + 4 = 0x74.
    EXPECT_EQ(osVirtualKeyFromLevels(function, 2), 0x74);
}

TEST(KeyTable, KeySymbolsTypeTheirCharactersOnEveryLevel)
{
    // An expected 0 means that the symbol types nothing. Symbols from 0x1000000 up carry a Unicode
    // code point in the rest of the number: 0x100263A is U+263A and 0x110FFFF the last one,
    // U+10FFFF. The surrogates D800 to DFFF give 0, and E000 directly after them is a character
    // again.
    const struct
    {
        uint32_t keysym;
        char32_t character;
    } cases[] = {
        // AltGr level of the German layout.
        {XK_at, U'@'},
        {XK_EuroSign, U'\u20AC'},
        {XK_braceleft, U'{'},
        {XK_backslash, U'\\'},
        {XK_bar, U'|'},
        {XK_twosuperior, U'\u00B2'},
        // National characters and a Unicode symbol.
        {XK_adiaeresis, U'\u00E4'},
        {XK_eacute, U'\u00E9'},
        {XK_ssharp, U'\u00DF'},
        {0x100263A, U'\u263A'},
        {0x110FFFF, U'\U0010FFFF'},
        {0x100E000, U'\uE000'},
        // Unicode symbols of surrogate code points name no character.
        {0x100D800, 0},
        {0x100DBFF, 0},
        {0x100DFFF, 0},
        // The legacy symbols of the Cyrillic and Greek layouts, at both ends of their ranges and
        // in their gaps.
        {XK_Serbian_dje, U'\u0452'},
        {XK_Ukrainian_ghe_with_upturn, U'\u0491'},
        {XK_numerosign, U'\u2116'},
        {XK_Cyrillic_a, U'\u0430'},
        {XK_Cyrillic_YA, U'\u042F'},
        {XK_Cyrillic_HARDSIGN, U'\u042A'},
        {0x6A0, 0},
        {XK_Greek_ALPHAaccent, U'\u0386'},
        {0x7A6, 0},
        {XK_Greek_horizbar, U'\u2015'},
        {XK_Greek_SIGMA, U'\u03A3'},
        {XK_Greek_finalsmallsigma, U'\u03C2'},
        {XK_Greek_omega, U'\u03C9'},
        {0x7FA, 0},
        // Control keys and the keypad.
        {XK_Return, U'\r'},
        {XK_Tab, U'\t'},
        {XK_BackSpace, U'\b'},
        {XK_Escape, U'\x1B'},
        {XK_KP_Enter, U'\r'},
        {XK_KP_5, U'5'},
        {XK_KP_Decimal, U'.'},
        {XK_KP_Add, U'+'},
        // Nothing typed.
        {XK_dead_acute, 0},
        {XK_Shift_L, 0},
        {XK_ISO_Level3_Shift, 0},
        {XK_F1, 0},
        {XK_Left, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(osCharacterFromKeysym(c.keysym), c.character) << std::hex << c.keysym;
}

TEST(KeyTable, DeadKeysComposeWithTheNextKey)
{
    const struct
    {
        const char* what;
        // Each press is a symbol with the character it types by itself, 0 for dead keys and
        // modifiers. The Shift between the acute and E must not use up the waiting accent, or the
        // result would not be a single accented letter.
        std::vector<std::pair<uint32_t, char32_t>> presses;
        std::u32string typed;
    } cases[] = {
        {"French circumflex and e", {{XK_dead_circumflex, 0}, {XK_e, U'e'}}, U"\u00EA"},
        {"German acute and E", {{XK_dead_acute, 0}, {XK_Shift_L, 0}, {XK_E, U'E'}}, U"\u00C9"},
        {"French diaeresis and u", {{XK_dead_diaeresis, 0}, {XK_u, U'u'}}, U"\u00FC"},
        {"grave and a", {{XK_dead_grave, 0}, {XK_a, U'a'}}, U"\u00E0"},
        {"tilde and n", {{XK_dead_tilde, 0}, {XK_n, U'n'}}, U"\u00F1"},
        {"cedilla and c", {{XK_dead_cedilla, 0}, {XK_c, U'c'}}, U"\u00E7"},
        {"the accent alone", {{XK_dead_circumflex, 0}, {XK_space, U' '}}, U"^"},
        {"no combination", {{XK_dead_circumflex, 0}, {XK_x, U'x'}}, U"^x"},
        {"two dead keys", {{XK_dead_circumflex, 0}, {XK_dead_acute, 0}, {XK_a, U'a'}}, U"^\u00E1"},
        {"plain keys", {{XK_a, U'a'}, {XK_b, U'b'}}, U"ab"},
    };
    for (const auto& c : cases) {
        OsDeadKeyComposer composer;
        std::u32string typed;
        for (const auto& [keysym, character] : c.presses) {
            // Room for two characters, as one press can release a waiting accent along with its
            // own character: circumflex and then x give ^ and x.
            char32_t out[2] = {0, 0};
            const int count = composer.press(keysym, character, out);
            ASSERT_GE(count, 0) << c.what;
            // Has to stop the test, because the append below would otherwise read past the end of
            // out.
            ASSERT_LE(count, 2) << c.what;
            typed.append(out, out + count);
        }
        EXPECT_EQ(typed, c.typed) << c.what;
        // Each sequence ends with a key that types a character, and this settles any accent still
        // waiting.
        EXPECT_FALSE(composer.isWaiting()) << c.what;
    }
    OsDeadKeyComposer composer;
    char32_t out[2] = {0, 0};
    // The dead key types nothing yet; it is only remembered, until the next key or a reset, which
    // drops the accent without typing it.
    EXPECT_EQ(composer.press(XK_dead_acute, 0, out), 0);
    EXPECT_TRUE(composer.isWaiting());
    composer.reset();
    EXPECT_FALSE(composer.isWaiting());
    // 0 stands for no combination: here there is no character to put the accent on, and in the
    // next check the first symbol is not a dead key.
    EXPECT_EQ(osComposeDeadKey(XK_dead_acute, 0), 0u);
    EXPECT_EQ(osComposeDeadKey(XK_a, U'a'), 0u);
    EXPECT_EQ(osDeadKeyAccent(XK_a), 0u);
}

} // namespace vorn
