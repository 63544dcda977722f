// The menu model: UMenuItem (the base of every item), UCommandMenuItem (a leaf with a target, a
// tag and a shortcut) and UMenu (an item that holds items), mirrored to a platform menu while shown.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "collect/cmarray.h"
#include "gui/app/ukeycode.h"
#include "gui/menus/umenufaces.h"

#include <cstdint>

namespace vorn {

class FMessage;
class GCommandManager;
class IPlatformMenu;
class UMenu;
class UWindow;
class UPoint;

// Flags of an item.
namespace UMenuItemFlag {
constexpr uint32_t kEnabled = 0x001;
constexpr uint32_t kChecked = 0x002;
constexpr uint32_t kColumnBreak = 0x004; // on a menu: automatic columns
constexpr uint32_t kHidden = 0x008;
constexpr uint32_t kBarDisabled = 0x010;
constexpr uint32_t kRealised = 0x020;
constexpr uint32_t kManualState = 0x040;
constexpr uint32_t kCannotDisable = 0x080;
constexpr uint32_t kNotTidied = 0x100;
constexpr uint32_t kVisibilityFixed = 0x200;
constexpr uint32_t kNoMnemonic = 0x400;
constexpr uint32_t kOwnsTarget = 0x800;
} // namespace UMenuItemFlag

// Change codes handed to the platform menu.
namespace UMenuChange {
constexpr int32_t kTitle = 0;
constexpr int32_t kEnabled = 1;
constexpr int32_t kChecked = 2;
constexpr int32_t kMnemonic = 3;
constexpr int32_t kShortcut = 4;
constexpr int32_t kVisibility = 5;
} // namespace UMenuChange

// Menus live on the GUI thread only. An item is created with one reference (the creator's),
// which it hands to the menu it is inserted into.
class UMenuItem : public CmObject
{
public:
    VORN_DECLARE_TYPE(UMenuItem, CmObject)

    // The separator title.
    static const char16_t* const kSeparatorTitle;
    // A title longer than this is cut.
    static constexpr int32_t kMaxTitleLength = 100;

    // Answers IMenuItem besides the FObject identifiers.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    // The item's IMenuItem; no reference added.
    IMenuItem* getItemInterface() { return &itemFace_; }

    virtual bool isSeparator() const { return false; }
    // The menu this item is, null for a leaf.
    virtual UMenu* getSubmenu() { return nullptr; }
    // Ignored for false on an item that cannot be disabled, unless it carries the bar-disabled flag.
    virtual void setEnabled(bool enabled);
    virtual void setChecked(bool checked) {}
    // No reference added.
    virtual CmObject* getIcon() const { return icon_; }
    // Takes a reference to the new icon (null removes it); no platform update.
    virtual void setIcon(CmObject* icon);
    // Not owned: the item only points at the target; owned: released with the item.
    virtual bool setTarget(CmObject* target, bool owned) { return false; }
    virtual CmObject* getTarget() const { return nullptr; }
    virtual void setShortcut(const UKeyCode& key) {}
    // False (out untouched) without a shortcut.
    virtual bool getShortcut(UKeyCode& out) const { return false; }
    virtual bool canSelect() = 0;
    virtual bool select() { return false; }
    // Builds the platform counterpart of what the item holds (a submenu's platform menu).
    virtual void realise() = 0;
    virtual void unrealise() = 0;

    // Case-sensitive; a title above 100 characters is cut to 96 and "..." appended.
    void setTitle(const ConstString& title);
    const FString& getTitle() const { return title_; }
    void setName(const ConstString& name) { name_ = name; }
    const FString& getName() const { return name_; }
    // Ignored with the no-mnemonic flag.
    void setMnemonic(char16_t mnemonic);
    char16_t getMnemonic() const { return mnemonic_; }
    uint32_t getFlags() const { return flags_; }
    // Sets or clears flag bits without any platform update (builders and the menu code).
    void setFlags(uint32_t bits, bool on) { flags_ = on ? (flags_ | bits) : (flags_ & ~bits); }
    bool hasFlag(uint32_t bit) const { return (flags_ & bit) != 0; }
    bool isEnabled() const { return hasFlag(UMenuItemFlag::kEnabled); }
    bool isChecked() const { return hasFlag(UMenuItemFlag::kChecked); }
    bool isHidden() const { return hasFlag(UMenuItemFlag::kHidden); }
    bool isRealisedItem() const { return hasFlag(UMenuItemFlag::kRealised); }
    // Unique among live items; the platform item's command identifier.
    int32_t getId() const { return id_; }
    // The UMenu (or menu bar) that holds the item; null while it is in none. No reference.
    CmObject* getParent() const { return parent_; }
    UMenu* getParentMenu() const;
    void setParent(CmObject* parent) { parent_ = parent; }
    // 0 for items that carry no tag.
    virtual int32_t getTag() const { return 0; }

    // Ignored with the visibility-fixed flag; mirrors the change to the platform.
    void setHidden(bool hidden);
    // -1 when the parent is no UMenu.
    int32_t getIndexInParent() const;
    // Unchecks every item of the parent menu, then checks this one.
    void checkExclusively();
    // "/"-separated names from the top; true when the top is a menu bar ("/MainMenu/" in front).
    bool getMenuPath(String& out);
    // Tells the platform item of a change; false when the item is not realised or the platform
    // could not apply it.
    bool updatePlatformItem(int32_t code);

protected:
    UMenuItem(const ConstString& title, uint32_t flags, CmObject* icon);
    UMenuItem(const UMenuItem& other);
    // Releases the icon and returns the id.
    ~UMenuItem() override;

    // The flags a new item starts with.
    static uint32_t initialFlags(uint32_t flags);

    FString title_;
    FString name_;
    char16_t mnemonic_ = 0;
    uint32_t flags_ = 0;
    int32_t id_ = 0;
    CmObject* parent_ = nullptr;
    CmObject* icon_ = nullptr;

private:
    MenuItemFace itemFace_{*this};
};

class UCommandMenuItem : public UMenuItem
{
public:
    VORN_DECLARE_TYPE(UCommandMenuItem, UMenuItem)

    // The target is stored as by setTarget with owned false.
    UCommandMenuItem(const ConstString& title, int32_t tag, CmObject* target, CmObject* icon, uint32_t flags);
    // The title, name, mnemonic, flags (not realised), icon, tag and shortcut; an owned target is
    // cloned, any other one is shared.
    UCommandMenuItem(const UCommandMenuItem& other);

    CmObject* clone() const override { return new UCommandMenuItem(*this); }

    bool isSeparator() const override;
    void setChecked(bool checked) override;
    // A command the item does not own is held by the item all the same.
    bool setTarget(CmObject* target, bool owned) override;
    CmObject* getTarget() const override { return target_; }
    void setShortcut(const UKeyCode& key) override;
    bool getShortcut(UKeyCode& out) const override;
    // Asks the target with "MenuCanSelect": 1 selectable, 100 keeps the enabled flag.
    bool canSelect() override;
    // Sends "MenuSelect" to the target; true, also without a target.
    bool select() override;
    void realise() override {}
    void unrealise() override {}

    int32_t getTag() const override { return tag_; }
    void setTag(int32_t tag) { tag_ = tag; }

protected:
    ~UCommandMenuItem() override;

private:
    void releaseOwnedTarget();

    CmObject* target_ = nullptr;
    // The target again when it is a command the item does not own: the command table may drop
    // a command (a plug-in removes it) while menus still show its items.
    IPtr<CmObject> heldCommand_;
    int32_t tag_ = 0;
    UKeyCode shortcut_;
};

class UMenu : public UMenuItem
{
public:
    VORN_DECLARE_TYPE(UMenu, UMenuItem)

    // No tag to preselect in popup.
    static constexpr int32_t kNoPreselect = -99999999;
    // Options of copyFiltered.
    static constexpr uint32_t kCopySelectableOnly = 1;
    static constexpr uint32_t kCopyNullWhenEmpty = 2;

    UMenu(const ConstString& title = ConstString(), uint32_t flags = 0, CmObject* icon = nullptr);
    // The title, name, mnemonic, flags (not realised), icon and clones of the items.
    UMenu(const UMenu& other);

    CmObject* clone() const override { return new UMenu(*this); }

    // Answers IMenu and IMenuPopup besides those of an item.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    // No reference added.
    IMenu* getMenuInterface() { return &menuFace_; }
    IMenuPopup* getPopupInterface() { return &popupFace_; }

    UMenu* getSubmenu() override { return this; }
    // updateItemStates.
    bool canSelect() override { return updateItemStates(); }
    // Builds the platform popup menu with every visible item; nothing when already realised.
    void realise() override;
    void unrealise() override;

    // Takes over the caller's reference and answers the item; null (the caller keeps its
    // reference) for a null item, an item already in a menu, a menu that would come to hold
    // itself, or when the list cannot grow.
    UMenuItem* insertItemObject(UMenuItem* item, int32_t index);
    UMenuItem* addItemObject(UMenuItem* item) { return insertItemObject(item, -1); }
    // Null for a null title. The new item belongs to the menu.
    UCommandMenuItem* insertItem(int32_t index, const char16_t* title, int32_t tag, CmObject* target,
                                 CmObject* icon = nullptr, uint32_t flags = 0);
    UCommandMenuItem* appendItem(const char16_t* title, int32_t tag, CmObject* target, CmObject* icon = nullptr,
                                 uint32_t flags = 0)
    {
        return insertItem(-1, title, tag, target, icon, flags);
    }
    // Registers (category, name) with the command manager and inserts an item targeted at the
    // command: titled with the command's title when title is null or empty, shown unless the
    // command is hideable and not shown, with the command's first key as shortcut. Null when no
    // command can be had.
    UCommandMenuItem* appendCommand(const char* category, const char* name, const char16_t* title, int32_t index,
                                    int32_t tag, CmObject* icon = nullptr);
    // Shows the first key the manager assigns to the command as the item's shortcut, a lower-case
    // character upper-case; nothing without a key.
    static void showCommandKey(UMenuItem& item, const GCommandManager& manager, const char* category,
                               const char* name);
    // One item per title of the null-terminated array, tag 0, no target.
    void appendItems(const char16_t* const* titles);
    UCommandMenuItem* appendSeparator() { return appendItem(kSeparatorTitle, 0, nullptr); }
    // Releases the item; false when it is not in this menu.
    bool removeItem(UMenuItem* item);
    void removeAll();

    // Null out of range.
    UMenuItem* getItem(int32_t index) const;
    int32_t countItems() const { return items_.count(); }
    int32_t indexOfItem(const UMenuItem* item) const;
    // The direct items first (no separators), then the submenus in order; null when none.
    UMenuItem* findItemByTag(int32_t tag) const;
    UMenuItem* findItemById(int32_t id) const;
    // Direct items only; the name compared case-insensitively.
    UMenuItem* findItemByName(const char* name) const;
    // Direct items only; case-sensitive.
    UMenuItem* findItemByTitle(const char16_t* title) const;

    // Leaves numbered depth first, a submenu standing for its own leaves.
    int32_t countLeaves() const;
    UMenuItem* getLeaf(int32_t n) const;
    // -1 when the item is no leaf of this menu.
    int32_t getLeafIndex(const UMenuItem* item) const;
    int32_t countAllItems() const;
    int32_t countVisibleLeaves() const;

    // Enables and disables the items by asking them; answers the menu's enabled flag.
    bool updateItemStates();
    bool hasSelectableItem();
    void assignMnemonics();
    // The same over any list of items (a menu bar's top-level menus).
    static void assignMnemonicsOver(const CmArray& items);
    // Hides empty submenus and redundant separators; false at once with the not-tidied flag.
    bool tidy();

    // Shows the menu at the screen point and answers the leaf number of the chosen item, or -1.
    // indexToCheck (-1: none) is checked first; tagOut (may be null) receives the chosen tag;
    // with itemOut the chosen item is handed out (no reference) instead of being selected.
    int32_t popup(const UPoint& where, int32_t indexToCheck = -1, int32_t* tagOut = nullptr,
                  int32_t preselectTag = kNoPreselect, UMenuItem** itemOut = nullptr, UWindow* owner = nullptr);

    // A new menu (the caller's) with the visible items the filter accepts; null with
    // kCopyNullWhenEmpty when nothing was copied.
    UMenu* copyFiltered(uint32_t flags, uint32_t options, CmObjectFilter* filter) const;

    bool isRealised() const { return platform_ != nullptr; }
    // Null while not realised; no reference added.
    IPlatformMenu* getPlatformMenu() const { return platform_; }
    void refreshPlatform() {}
    CmArray& getItemList() { return items_; }
    const CmArray& getItemList() const { return items_; }

    // True when this menu or a menu above it carries the manual-state flag.
    bool isManualState() const;
    // The number of realised items in front of the item.
    int32_t platformPosition(const UMenuItem* item) const;
    // Realises a visible item and inserts it into the platform menu (mnemonics reassigned first).
    void showOnPlatform(UMenuItem* item);
    // Removes a realised item from the platform menu and unrealises it.
    void hideOnPlatform(UMenuItem* item);

protected:
    // Unrealises and releases the items.
    ~UMenu() override;

private:
    // The next realised item behind the item, null when none.
    UMenuItem* nextRealised(const UMenuItem* item) const;

    IPlatformMenu* platform_ = nullptr;
    CmArray items_{10, 5};
    MenuFace menuFace_{*this};
    MenuPopupFace popupFace_{*this};
};

} // namespace vorn
