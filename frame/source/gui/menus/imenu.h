// The menu interfaces for code that does not link against the menu classes: IMenuItem, IMenu,
// IMenuPopup and IMenuBar (answered by the menu objects) and IMenuTarget (implemented by the
// foreign code that an item runs).
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class IMenu;
class IMenuTarget;

// Returned interfaces are the objects' own: no reference is added, so a caller that keeps one
// adds its own. GUI thread only.
class IMenuItem : public FUnknown
{
public:
    // {622E9493-0065-41F6-B1DF-3CC22293CCE6}
    static const FUID& iid();

    // 1 for a menu, 2 for a separator, else 0.
    virtual int32_t getType() = 0;
    // Valid until the title changes.
    virtual const char16_t* getTitle() = 0;
    virtual tresult setTitle(const char16_t* title) = 0;
    // Null when the item is in no menu.
    virtual IMenu* getParentMenu() = 0;
    // Bit 0 enabled, bit 1 checked.
    virtual uint32_t getState() = 0;
    virtual tresult setState(uint32_t state) = 0;
    // 0 for a menu.
    virtual int32_t getTag() = 0;
    // Ignored by a menu.
    virtual tresult setTag(int32_t tag) = 0;
    // Null clears the target; the item keeps its own reference to a target.
    virtual tresult setTarget(IMenuTarget* target) = 0;
    // The foreign target set through setTarget, null for any other target.
    virtual IMenuTarget* getTarget() = 0;

protected:
    ~IMenuItem() override = default;
};

class IMenu : public FUnknown
{
public:
    // {12EF0904-61EE-43BC-81EF-D6283544BCB1}
    static const FUID& iid();

    // The menu adds its own reference to the item. Null inserts a separator (appended for a
    // negative index). kInvalidArgument for an item that is not one of this framework's or that
    // cannot be inserted.
    virtual tresult insertItem(IMenuItem* item, int32_t index) = 0;
    // An item for the command (registered when new), titled by the command; null when no command
    // can be had.
    virtual IMenuItem* appendCommand(const char* category, const char* name, int32_t index) = 0;
    // The menu's reference goes; kInvalidArgument for a foreign item.
    virtual tresult removeItem(IMenuItem* item) = 0;
    virtual tresult removeAll() = 0;
    virtual IMenuItem* findItemByTag(int32_t tag) = 0;
    virtual int32_t countItems() = 0;
    virtual IMenuItem* getItem(int32_t index) = 0;
    virtual int32_t countLeaves() = 0;
    virtual IMenuItem* getLeaf(int32_t number) = 0;
    // -1 for a foreign item or one that is no leaf of the menu.
    virtual int32_t getLeafIndex(IMenuItem* item) = 0;

protected:
    ~IMenu() override = default;
};

class IMenuPopup : public FUnknown
{
public:
    // {CD7AA5E1-8C7D-4341-AA35-ED3019171C07}
    static const FUID& iid();

    // Runs the menu at the screen point; the chosen item is selected before this returns. 0 when
    // an item was chosen (its tag in tagOut, which may be null), 1 when dismissed.
    virtual tresult popup(int32_t x, int32_t y, int32_t indexToCheck, int32_t* tagOut, int32_t preselectTag) = 0;

protected:
    ~IMenuPopup() override = default;
};

class IMenuBar : public FUnknown
{
public:
    // {D176AC71-0546-47A3-85B4-951AC8F95AA8}
    static const FUID& iid();

    virtual int32_t countMenus() = 0;
    virtual IMenu* getMenu(int32_t index) = 0;
    virtual IMenu* findMenuByPath(const char* path) = 0;
    // The bar adds its own reference; 1 for a menu that is not one of this framework's.
    virtual tresult addMenu(IMenu* menu) = 0;
    // The bar's reference goes; 1 for a menu that is not one of this framework's or not in the bar.
    virtual tresult removeMenu(IMenu* menu) = 0;
    // Tidies every menu; 1.
    virtual tresult tidy() = 0;

protected:
    ~IMenuBar() override = default;
};

// Implemented by foreign code and handed over directly (never queried for).
class IMenuTarget : public FUnknown
{
public:
    // The item was chosen.
    virtual tresult execute(IMenuItem* item) = 0;
    // 0 selectable, kNotImplemented keeps the item's state, anything else not selectable.
    virtual tresult canExecute(IMenuItem* item) = 0;

protected:
    ~IMenuTarget() override = default;
};

} // namespace vorn
