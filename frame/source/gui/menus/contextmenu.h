// Context menus: a menu collected from a view and its ancestors through "ContextMenu"
// messages, and shown at the mouse or at the view.
#pragma once

namespace vorn {

class UMenu;
class UPoint;
class UView;

// GUI thread only. Each view up the chain receives an FMessage "ContextMenu" with "Menu",
// "BaseView", "Window" and "Where" (the point in that view's client coordinates); an answer of
// 1 stops the walk as handled, -1 cancels the menu. Separators are put between the items of the
// views that contributed. Answers a new, tidied menu (the caller's), or null when cancelled or
// without a view. where (screen coordinates) may be null: the view's top-left corner then.
UMenu* buildContextMenu(UView* view, const UPoint* where, bool& handled);

// Builds the view's context menu and pops it up (at the mouse, activating the view's window, or
// at the view's top-left corner). True when it was shown or a view took the request over.
bool showContextMenu(UView* view, bool atMouse);

// Tidies a prepared menu and pops it up at the mouse, activating the view's window; false
// without a menu or when the menu has nothing to show.
bool popupMenuAtMouse(UMenu* menu, UView* view);

} // namespace vorn
