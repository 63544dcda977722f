// UWindowsPlatformMenu: the platform menu of a realised framework menu, one native menu whose
// items mirror the framework items (text with access letter and shortcut, state, submenus,
// pictures, column breaks), and the popup tracking of that menu.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/os/win/iplatformmenu.h"
#include "gui/os/win/osmenu.h"

#include <memory>
#include <string>

namespace vorn {

struct UKeyCode;

// GUI thread only.
class UWindowsPlatformMenu : public CmObject, public IPlatformMenu
{
public:
    VORN_DECLARE_TYPE(UWindowsPlatformMenu, CmObject)

    // A menu bar when the menu passes the class test "UMenuBar", else a popup menu; the caller
    // owns the one reference. Null for a null menu.
    static IPlatformMenu* createFor(CmObject* menu);

    explicit UWindowsPlatformMenu(bool bar);
    // A new object for the same native menu.
    UWindowsPlatformMenu(const UWindowsPlatformMenu& other);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* clone() const override { return new UWindowsPlatformMenu(*this); }

    bool attachToWindow(UWindow* window) override { return true; }
    bool detachFromWindow(UWindow* window) override { return true; }
    void redraw(UWindow* window) override {}
    void beginChanges() override {}
    int32_t getMenuId() override { return 0; }
    void itemEnabledAgain(UMenuItem* item) override {}
    void itemsInserted() override {}
    bool isNativeMenu(uintptr_t handle) override { return handle != 0 && handle == getHandle(); }
    bool insertItem(UMenuItem* item, int32_t position, UMenuItem* before) override;
    bool removeItem(UMenuItem* item, int32_t position) override;
    // The chosen item is looked up by its unique id in the menu's tree; null when nothing was
    // chosen or the item has gone meanwhile. The secondary button chooses too when the
    // controller's last click was made with it.
    UMenuItem* popup(UMenu* menu, const UPoint& screen, UWindow* owner) override;
    bool setDefaultItem(UMenuItem* item, int32_t position) override;
    bool setBarDisabled(bool disabled) override { return true; }
    bool updateItem(UMenuItem* item, int32_t kind) override;

    // The native menu's handle: its address, unique while it exists.
    uintptr_t getHandle() const { return reinterpret_cast<uintptr_t>(native_.get()); }
    const std::shared_ptr<OsMenu>& getNativeMenu() const { return native_; }

    // The native text of an item: "&" doubled, the access letter marked ("(&X)" appended under
    // Japanese, Chinese and Korean interfaces), then a tab and the shortcut's text.
    static std::u16string buildItemText(UMenuItem* item);
    // The display text of a shortcut key: modifier names joined with "+", then the key.
    static std::u16string keyText(const UKeyCode& key);
    // The rows that fit on the smallest monitor work area above 100 pixels high (0 when none),
    // measured once per process.
    static int32_t maxItemsPerColumn();
    // The same, measured now.
    static int32_t measureItemsPerColumn();

protected:
    ~UWindowsPlatformMenu() override = default;

private:
    std::shared_ptr<OsMenu> native_;
};

} // namespace vorn
