// Tests of the key-symbol to virtual-key table: letters, digits, modifiers, keypad, function keys.
#include "gui/os/keytable.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace vorn {

TEST(KeyTable, TranslatesKeySymbolsToVirtualKeys)
{
    struct Case
    {
        uint32_t keysym;
        uint8_t virtualKey;
    };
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
    for (uint32_t keysym : {uint32_t(XK_VoidSymbol), uint32_t(0), uint32_t(XK_adiaeresis), uint32_t(0x1000000)})
        EXPECT_EQ(osVirtualKeyFromKeysym(keysym), 0) << std::hex << keysym;
}

} // namespace vorn
