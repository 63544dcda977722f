// OsMenu: a native menu of the windowing layer (a menu bar or a popup menu with its items), and
// the modal tracking of a popup menu drawn in windows of the display.
#pragma once

#include "base/rect.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class CmObject;
class OsWindow;

class OsMenu;

// One native item. The text marks its access letter with "&" ("&&" shows one ampersand); a tab
// starts the shortcut column.
struct OsMenuItem
{
    uint32_t id = 0;
    std::u16string text;
    bool separator = false;
    bool disabled = false;
    bool checked = false;
    bool isDefault = false;   // shown bold
    bool columnBreak = false; // starts a new column
    std::shared_ptr<OsMenu> submenu;
    // Drawn beside the title when it is a UBitmap; not owned, kept alive by whoever inserted it.
    CmObject* picture = nullptr;
};

// GUI thread only. A submenu is shared by the items that show it, so destroying a menu never
// leaves a parent pointing at a dead one.
class OsMenu
{
public:
    explicit OsMenu(bool bar) : bar_(bar) {}

    bool isBar() const { return bar_; }
    int32_t count() const { return int32_t(items_.size()); }
    // A position outside 0 to count appends.
    void insertItem(int32_t position, OsMenuItem item);
    // By command identifier, in this menu only; false when absent.
    bool removeItem(uint32_t id);
    // By command identifier, in this menu only; null when absent.
    OsMenuItem* findItem(uint32_t id);
    // Null out of range.
    OsMenuItem* itemAt(int32_t position);
    const std::vector<OsMenuItem>& items() const { return items_; }
    // Makes the item at the position the only default one; false out of range.
    bool setDefaultItem(int32_t position);

private:
    bool bar_;
    std::vector<OsMenuItem> items_;
};

// Flags of osTrackPopupMenu.
namespace OsTrackFlag {
constexpr uint32_t kRightButton = 0x2; // the secondary button chooses too
} // namespace OsTrackFlag

// Sizes of menu rows, in pixels.
namespace OsMenuMetric {
constexpr int32_t kItemHeight = 20;     // a row, as the system's menu height
constexpr int32_t kSeparatorHeight = 9;
constexpr int32_t kCheckColumn = 24;    // check mark or picture
constexpr int32_t kShortcutGap = 24;    // between title and shortcut
constexpr int32_t kArrowColumn = 18;    // submenu arrow
constexpr int32_t kFrame = 2;           // border and padding around the rows
} // namespace OsMenuMetric

// Colours of the menu windows, 0x00RRGGBB.
namespace OsMenuColor {
constexpr uint32_t kBackground = 0xF0F0F0;
constexpr uint32_t kFrame = 0x979797;
constexpr uint32_t kText = 0x000000;
constexpr uint32_t kDisabledText = 0x6D6D6D;
constexpr uint32_t kHighlight = 0x3399FF;
constexpr uint32_t kHighlightText = 0xFFFFFF;
constexpr uint32_t kSeparator = 0xA0A0A0;
} // namespace OsMenuColor

// Shows the popup menu at the screen point in windows of the process-wide display and runs a
// modal loop until an enabled item is chosen (its id is answered) or the menu is cancelled (0):
// Escape, a click outside, or no way for input to arrive. The keys are arrows, Home, End, Enter,
// Escape and access letters; the mouse highlights on hover, opens submenus and chooses on
// release. The popup stays in front of owner (may be null). The menu must not change meanwhile.
uint32_t osTrackPopupMenu(const std::shared_ptr<OsMenu>& menu, Point screen, uint32_t flags, OsWindow* owner);

// Called on every pass of a tracking loop before it waits for input, as a window hears that a
// menu loop is idle; may inject input or run timers. Without one, a loop on a headless display
// (where nothing can arrive) cancels at once. An empty function removes it.
void osSetMenuIdleHandler(std::function<void()> handler);

// The access letter of an item text (the character after a single "&"), 0 when none.
char16_t osMenuAccessLetter(const std::u16string& text);
// The shown title of an item text: access marks taken out, "&&" as one ampersand, the shortcut
// column left off.
std::u16string osMenuLabel(const std::u16string& text);

} // namespace vorn
