// Context menus: the "ContextMenu" walk up the view tree and the popups at the mouse.
#include "gui/menus/contextmenu.h"

#include "collect/fmessage.h"
#include "collect/uilanguagetable.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/urect.h"
#include "gui/menus/umenu.h"
#include "gui/os/osdisplay.h"
#include "gui/view/uview.h"

namespace vorn {

namespace {

// Collects a context menu by sending one reused message to a view and then up through its
// ancestors, and pops the result up. buildContextMenu does the walk and hands a new menu to its
// caller; showContextMenu chooses the point, adopts that menu and shows it; popupMenuAtMouse shows
// a menu that the caller has already filled. Where the mouse is used, its position is read before
// the view's window is activated. A menu without visible leaves is not popped up.
bool isAsianInterface()
{
    int32_t language = UserInterfaceLanguageTable::getUserLanguageIndex();
    return language == UserInterfaceLanguageTable::kJapanese || language == UserInterfaceLanguageTable::kChinese ||
           language == UserInterfaceLanguageTable::kKorean;
}

UPoint viewCorner(UView* view)
{
    UPoint corner(0, 0);
    view->ownToScreen(corner);
    return corner;
}

UPoint mouseOnScreen()
{
    return UPoint(OsDisplay::instance().mousePosition());
}

void activateWindowOf(UView* view)
{
    UWindow* window = view ? view->getWindow() : nullptr;
    if (window && !window->isActive())
        window->activate();
}

} // namespace

UMenu* buildContextMenu(UView* view, const UPoint* where, bool& handled)
{
    handled = false;
    if (!view)
        return nullptr;
    UWindow* window = view->getWindow();
    UPoint screen = where ? *where : viewCorner(view);
    IPtr<UMenu> menu =
        IPtr<UMenu>::adopt(new UMenu(ConstString(), isAsianInterface() ? UMenuItemFlag::kNoMnemonic : 0));

    FMessage message("ContextMenu");
    message.setObject("Menu", menu, false);
    message.setObject("BaseView", view, false);
    message.setObject("Window", window, false);
    int32_t countAtSeparator = 0;
    // The walk holds each view while it is asked: a handler may take a view out of its parent.
    for (IPtr<UView> current(view); current; current = current->getParent()) {
        // A separator is added only if items came in since the last one, so a view that adds
        // nothing leaves no double line. The count is read again after appending, so that the
        // separator itself is not taken for a contribution.
        if (menu->countItems() > countAtSeparator) {
            menu->appendSeparator();
            countAtSeparator = menu->countItems();
        }
        // screenToLocal overwrites its argument, so each view starts from a fresh copy of the
        // screen point.
        UPoint local = screen;
        current->screenToLocal(local);
        message.setObject("Where", &local, false);
        int64_t answer = current->notify(&message);
        // local ends with this pass, so the entry that points to it must go first.
        message.removeAttribute("Where");
        if (answer == 1) {
            handled = true;
            break;
        }
        if (answer == -1)
            return nullptr;
    }
    menu->tidy();
    return menu.detach();
}

bool showContextMenu(UView* view, bool atMouse)
{
    if (!view)
        return false;
    UPoint where;
    if (atMouse) {
        where = mouseOnScreen();
        activateWindowOf(view);
    } else {
        where = viewCorner(view);
    }
    bool handled = false;
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(buildContextMenu(view, &where, handled));
    // The view was checked above, so null means that a view answered -1; handled is still false
    // then.
    if (!menu)
        return handled;
    if (menu->countVisibleLeaves() > 0) {
        menu->popup(where);
        return true;
    }
    return handled;
}

bool popupMenuAtMouse(UMenu* menu, UView* view)
{
    if (!menu)
        return false;
    IPtr<UMenu> keep(menu);
    UPoint where = mouseOnScreen();
    activateWindowOf(view);
    menu->tidy();
    if (menu->countVisibleLeaves() == 0)
        return false;
    menu->popup(where, -1, nullptr, UMenu::kNoPreselect, nullptr, view ? view->getWindow() : nullptr);
    return true;
}

} // namespace vorn
