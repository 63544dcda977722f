// The interface faces of the menu objects: small members that answer IMenuItem, IMenu,
// IMenuPopup and IMenuBar for their owner and share its reference count.
#pragma once

#include "gui/menus/imenu.h"

namespace vorn {

class UMenu;
class UMenuBar;
class UMenuItem;

// A face's FUnknown operations are its owner's.
class MenuItemFace final : public IMenuItem
{
public:
    explicit MenuItemFace(UMenuItem& owner) : owner_(owner) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;

    int32_t getType() override;
    const char16_t* getTitle() override;
    tresult setTitle(const char16_t* title) override;
    IMenu* getParentMenu() override;
    uint32_t getState() override;
    tresult setState(uint32_t state) override;
    int32_t getTag() override;
    tresult setTag(int32_t tag) override;
    tresult setTarget(IMenuTarget* target) override;
    IMenuTarget* getTarget() override;

    // The framework item behind an interface of this framework; null for a foreign one.
    static UMenuItem* toItem(FUnknown* item);

private:
    UMenuItem& owner_;
};

class MenuFace final : public IMenu
{
public:
    explicit MenuFace(UMenu& owner) : owner_(owner) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;

    tresult insertItem(IMenuItem* item, int32_t index) override;
    IMenuItem* appendCommand(const char* category, const char* name, int32_t index) override;
    tresult removeItem(IMenuItem* item) override;
    tresult removeAll() override;
    IMenuItem* findItemByTag(int32_t tag) override;
    int32_t countItems() override;
    IMenuItem* getItem(int32_t index) override;
    int32_t countLeaves() override;
    IMenuItem* getLeaf(int32_t number) override;
    int32_t getLeafIndex(IMenuItem* item) override;

    // The framework menu behind an interface of this framework; null for anything else.
    static UMenu* toMenu(FUnknown* menu);

private:
    UMenu& owner_;
};

class MenuPopupFace final : public IMenuPopup
{
public:
    explicit MenuPopupFace(UMenu& owner) : owner_(owner) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;

    tresult popup(int32_t x, int32_t y, int32_t indexToCheck, int32_t* tagOut, int32_t preselectTag) override;

private:
    UMenu& owner_;
};

class MenuBarFace final : public IMenuBar
{
public:
    explicit MenuBarFace(UMenuBar& owner) : owner_(owner) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;

    int32_t countMenus() override;
    IMenu* getMenu(int32_t index) override;
    IMenu* findMenuByPath(const char* path) override;
    tresult addMenu(IMenu* menu) override;
    tresult removeMenu(IMenu* menu) override;
    tresult tidy() override;

private:
    UMenuBar& owner_;
};

} // namespace vorn
