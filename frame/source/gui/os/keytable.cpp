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

} // namespace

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
