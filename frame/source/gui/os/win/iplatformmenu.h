// IPlatformMenu: the platform counterpart of a framework menu or menu bar, as the menu model
// addresses it.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class UMenu;
class UMenuItem;
class UPoint;
class UWindow;

// GUI thread only. Positions are the numbers of realised items in front of an item.
class IPlatformMenu : public FUnknown
{
public:
    // {C04C5C44-F346-414E-A8F9-09E2181DF7E4}
    static const FUID& iid();

    // Installs a menu bar on the window (null: the main frame window).
    virtual bool attachToWindow(UWindow* window) = 0;
    virtual bool detachFromWindow(UWindow* window) = 0;
    virtual void redraw(UWindow* window) = 0;
    // A batch of changes starts; nothing here.
    virtual void beginChanges() = 0;
    virtual int32_t getMenuId() = 0;
    // Told for each item when a menu bar is enabled again; nothing here.
    virtual void itemEnabledAgain(UMenuItem* item) = 0;
    // A popup menu's items were inserted.
    virtual void itemsInserted() = 0;
    virtual bool isNativeMenu(uintptr_t handle) = 0;
    // False when the platform refused the item (it then stays unrealised).
    virtual bool insertItem(UMenuItem* item, int32_t position, UMenuItem* before) = 0;
    virtual bool removeItem(UMenuItem* item, int32_t position) = 0;
    // Runs the menu at the screen point until the user chooses or cancels; the chosen item (no
    // reference) or null. owner (may be null) is the window the popup stays in front of.
    virtual UMenuItem* popup(UMenu* menu, const UPoint& screen, UWindow* owner) = 0;
    virtual bool setDefaultItem(UMenuItem* item, int32_t position) = 0;
    virtual bool setBarDisabled(bool disabled) = 0;
    // Applies a change (UMenuChange codes); false when the platform cannot apply it.
    virtual bool updateItem(UMenuItem* item, int32_t kind) = 0;

protected:
    ~IPlatformMenu() override = default;
};

} // namespace vorn
