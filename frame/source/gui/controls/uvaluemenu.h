// UValueMenu: the menu of an integer value's range, built for any value, and its popup that
// applies the user's choice to the value.
#pragma once

#include "base/fstring.h"

#include <cstdint>
#include <vector>

namespace vorn {

class CmObject;
class UMenu;
class UMenuValue;
class UPoint;
class UValue;

// GUI thread only.
class UValueMenu
{
public:
    // Entries beyond this many are left out, so that a huge range cannot exhaust memory.
    static constexpr int32_t kMaxEntries = 4096;

    UValueMenu() = delete;

    // A new menu (the caller's) without title and without access letters: one item per integer
    // of the value's range from the minimum up, titled with the value's text for it and tagged
    // with it, targeted at target (not owned; may be null). The current value's item is checked
    // unless noCheck. columns 1 lets the platform break the menu into columns; n > 1 starts a new
    // column at every n-th item; 0 makes one column. The value is left as it was, with its
    // notifications on. Null for a null value.
    static UMenu* createValueMenu(UValue* value, CmObject* target, int32_t columns, bool noCheck);
    // The value's text for each integer of its range from the minimum up, at most kMaxEntries;
    // the value is left as it was, with its notifications on. Nothing for an inverted range.
    static void collectTexts(UValue& value, std::vector<String>& texts);

    // Pops the value's menu up at the screen point; a choice is set as the value's minimum plus
    // the chosen index, reported as a user edit between beginEdit and endEdit. Answers the new
    // value, or -1 when nothing was chosen (the value and its edit state untouched). A menu value
    // pops up its own menu (announcing "BeforePopup" and "AfterPopup" to its controller), checks
    // its current item while the menu is open unless noCheck, and in tag mode opens on the
    // current item, takes the chosen item's tag and answers the chosen index.
    static int32_t popupValueMenu(const UPoint& where, UValue* value, int32_t columns, bool noCheck);

    // Options of popupMenuValue.
    static constexpr uint32_t kNoCheck = 1;          // no check mark on the current item
    static constexpr uint32_t kUpdateItemStates = 2; // the menu enables its items by asking them first
    static constexpr uint32_t kUpdateRange = 4;      // the value takes its range from the menu as it is now
    // popupValueMenu of a menu value, with the options above. A choice made while the value
    // was given another menu is ignored (-1).
    static int32_t popupMenuValue(const UPoint& where, UMenuValue* value, uint32_t options);
};

} // namespace vorn
