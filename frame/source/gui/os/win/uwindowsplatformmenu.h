// UWindowsPlatformMenu: the platform menu of a realised framework menu, one native menu whose
// items mirror the framework items (text with access letter and shortcut, state, submenus,
// pictures, column breaks), the popup tracking of that menu, and for a menu bar the strip its
// window keeps above the client area, which shows the bar and opens its menus.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/os/win/iplatformmenu.h"
#include "gui/os/win/osmenu.h"

#include <memory>
#include <string>

namespace vorn {

struct UKeyCode;
class MsWindow;
class UMenuBar;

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

    // A menu bar shows itself in the strip the window keeps above its client area (the client
    // area shrinks below it), drawn here; false when the window (or the main frame window for
    // null) has no native window that can keep one. Detaching gives the height back. A popup
    // menu answers true.
    bool attachToWindow(UWindow* window) override;
    bool detachFromWindow(UWindow* window) override;
    // Repaints the strip.
    void redraw(UWindow* window) override;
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
    // A disabled bar shows grey titles and opens no menu.
    bool setBarDisabled(bool disabled) override
    {
        barDisabled_ = disabled;
        return true;
    }
    bool updateItem(UMenuItem* item, int32_t kind) override;

    // The native menu's handle: its address, unique while it exists.
    uintptr_t getHandle() const { return reinterpret_cast<uintptr_t>(native_.get()); }
    const std::shared_ptr<OsMenu>& getNativeMenu() const { return native_; }
    // The window whose strip shows the attached menu bar, null otherwise.
    MsWindow* getStripWindow() const;
    // The strip's rectangle of top-level item i in strip coordinates; empty out of range.
    Rect getBarItemRect(int32_t index) const;
    // Opens the bar's menu at the position as a click on its title does: the bar is told that
    // the submenu opens, the menu runs, and a chosen item reaches the bar as a menu command.
    void openBarMenu(int32_t index);
    int32_t getOpenBarMenu() const { return openIndex_; }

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

    // The height of the bar strip, in pixels.
    static constexpr int32_t kBarHeight = 20;

protected:
    ~UWindowsPlatformMenu() override;

private:
    class BarStrip;

    std::shared_ptr<OsMenu> native_;
    // The bar this platform menu shows; not retained (the bar owns this object).
    UMenuBar* bar_ = nullptr;
    std::unique_ptr<BarStrip> strip_;
    bool barDisabled_ = false;
    int32_t openIndex_ = -1;
};

} // namespace vorn
