// UMenuBar, the top-level menus of a window installed as its platform menu bar, and UWindowMenu,
// the "Window" menu with the window commands and one entry per open window.
#pragma once

#include "collect/cmarray.h"
#include "gui/menus/umenu.h"

#include <cstdint>
#include <vector>

namespace vorn {

class IPlatformMenu;
class UWindow;

// Tags of the window menu's items; negative so that they never clash with application tags.
namespace UWindowMenuTag {
constexpr int32_t kMinimizeAll = -1000;
constexpr int32_t kRestoreAll = -999;
constexpr int32_t kCloseAll = -998;
constexpr int32_t kWindowList = -997;
constexpr int32_t kWindowEntry = -996;
constexpr int32_t kMinimize = -995;
constexpr int32_t kMaximize = -994;
} // namespace UWindowMenuTag

// The window menu. The windows of the overflow list have no entry because the menu lists ten
// already; they are not retained.
class UWindowMenu : public UMenu
{
public:
    VORN_DECLARE_TYPE(UWindowMenu, UMenu)

    // At most this many windows are listed.
    static constexpr int32_t kMaxEntries = 10;

    explicit UWindowMenu(const ConstString& title) : UMenu(title) {}

    std::vector<UWindow*>& getOverflow() { return overflow_; }
    const std::vector<UWindow*>& getOverflow() const { return overflow_; }
    // The number of items in front of the first window entry's separator.
    int32_t getFixedCount() const { return fixedCount_; }
    void setFixedCount(int32_t count) { fixedCount_ = count; }

protected:
    ~UWindowMenu() override = default;

private:
    std::vector<UWindow*> overflow_;
    int32_t fixedCount_ = 0;
};

// GUI thread only. The bar holds the one reference of each top-level menu that the adder handed
// over; the windows it lists are not retained: each leaves through removeWindow before it goes.
class UMenuBar : public CmObject
{
public:
    VORN_DECLARE_TYPE(UMenuBar, CmObject)

    // Flags of getBarFlags.
    static constexpr uint32_t kInstalled = 0x01;
    static constexpr uint32_t kDisabled = 0x04;
    static constexpr uint32_t kNoPlatformBar = 0x08;

    // Opens the window browser for the "Windows..." entry with the application's menu mode;
    // installed by the framework that holds the browser. Without one the entry only activates
    // an open browser window.
    using WindowBrowserOpener = void (*)(int32_t menuMode);
    static void setWindowBrowserOpener(WindowBrowserOpener opener);

    UMenuBar() = default;
    // Answers IMenuBar besides the FObject identifiers.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    // No reference added.
    IMenuBar* getBarInterface() { return &barFace_; }
    UMenuBar(const UMenuBar&) = delete;
    UMenuBar& operator=(const UMenuBar&) = delete;

    // Takes over the caller's reference; false (the caller keeps it) for a null menu or one that
    // is in a menu or bar already.
    bool addMenu(UMenu* menu);
    // In front of before; appends when before is null or not in the bar.
    bool insertMenu(UMenu* menu, UMenu* before);
    // Marks the menu as the help menu, the one with the "about" entry (its items are not asked
    // for their state), and appends it.
    bool setHelpMenu(UMenu* menu);
    // Hands the reference back to the caller; false when the menu is not in the bar.
    bool removeMenu(UMenu* menu);

    // Null out of range; no reference added.
    UMenu* getMenu(int32_t index) const;
    int32_t countMenus() const { return menus_.count(); }
    UWindowMenu* getWindowMenu() const { return windowMenu_; }
    UMenu* getHelpMenu() const { return helpMenu_; }
    UWindow* getOwnerWindow() const { return owner_; }
    uint32_t getBarFlags() const { return flags_; }
    void setBarFlags(uint32_t bits, bool on) { flags_ = on ? (flags_ | bits) : (flags_ & ~bits); }
    bool isInstalled() const { return (flags_ & kInstalled) != 0; }
    // Null while not installed or without a platform bar; no reference added.
    IPlatformMenu* getPlatformMenu() const { return platform_; }

    // The first top-level menu whose name equals the text case-insensitively; null when none.
    UMenu* findMenuByName(const char* name) const;
    // "/"-separated names (trimmed, empty parts dropped); every part must name a menu.
    UMenu* findMenuByPath(const char* path) const;

    // Installs the bar on the window (null: the main frame window). Counts as installed even
    // when the platform bar cannot be made.
    void install(UWindow* window);
    void uninstall();
    // Shows or hides one top-level menu on the installed platform bar.
    void showMenu(UMenu* menu, bool show);
    void setDisabled(bool disabled);
    void tidyAll();

    // False when the window menu exists already.
    bool createWindowMenu();
    void addWindow(UWindow* window);
    void removeWindow(UWindow* window);
    void updateWindowTitle(UWindow* window);
    // The windows of the entries in menu order, then those of the overflow list.
    void collectWindows(std::vector<UWindow*>& out) const;

    // A command of the platform menu (handle 0 for the platform menus here); false when the bar
    // is not installed or no visible item has the id.
    bool onMenuCommand(uintptr_t handle, int32_t id);
    // A submenu of the bar is about to open; true when it was one of the bar's menus.
    bool onSubmenuOpening(uintptr_t parentHandle, uintptr_t submenuHandle);
    // Runs the first item whose shortcut is the key; true when one ran.
    bool handleKey(const UKeyCode& key);

    // The active-window change of the desktop checks the entry of the active window.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // The "Windows" commands ("Interpret", "CanInterpret") and the window menu's items
    // ("MenuCanSelect", "MenuSelect").
    int64_t notify(FMessage* message) override;

protected:
    // Leaves the desktop's dependents, releases the menus and destroys the platform bar.
    ~UMenuBar() override;

private:
    bool placeMenu(UMenu* menu, int32_t index);
    void closeAll();
    void minimizeAll(bool minimize);
    // The entry title of a window, indented by its depth where indentation applies.
    String entryTitle(UWindow* window) const;
    bool indents() const;
    int32_t countEntries() const;
    // The index of the window's entry, -1 when it has none.
    int32_t entryIndex(const UWindow* window) const;
    void insertEntry(UWindow* window, int32_t index);

    CmArray menus_{10, 5};
    UWindowMenu* windowMenu_ = nullptr;
    UMenu* helpMenu_ = nullptr;
    UWindow* owner_ = nullptr;
    IPlatformMenu* platform_ = nullptr;
    uint32_t flags_ = 0;
    bool desktopDependent_ = false;
    MenuBarFace barFace_{*this};
};

} // namespace vorn
