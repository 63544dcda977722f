// The menu objects' interfaces for foreign code, the turning of interface arguments back into
// framework objects, and the class-registry creators of items and menus.
#include "gui/menus/umenufaces.h"

#include "base/classfactory.h"
#include "gui/graphics/urect.h"
#include "gui/menus/umenu.h"
#include "gui/menus/umenubar.h"
#include "gui/menus/upluginmenutarget.h"

namespace vorn {

const FUID& IMenuItem::iid()
{
    static const FUID id = FUID::fromInts(0x622E9493, 0x006541F6, 0xB1DF3CC2, 0x2293CCE6);
    return id;
}

const FUID& IMenu::iid()
{
    static const FUID id = FUID::fromInts(0x12EF0904, 0x61EE43BC, 0x81EFD628, 0x3544BCB1);
    return id;
}

const FUID& IMenuPopup::iid()
{
    static const FUID id = FUID::fromInts(0xCD7AA5E1, 0x8C7D4341, 0xAA35ED30, 0x19171C07);
    return id;
}

const FUID& IMenuBar::iid()
{
    static const FUID id = FUID::fromInts(0xD176AC71, 0x054647A3, 0x85B4951A, 0xC8F95AA8);
    return id;
}

namespace {

// The framework object behind an interface when it passes the class test; the query's
// temporary reference is released again.
FObject* frameworkObject(FUnknown* unknown, const char* className)
{
    if (!unknown)
        return nullptr;
    void* found = nullptr;
    if (unknown->queryInterface(FObject::iid().data(), &found) != kResultOk || !found)
        return nullptr;
    auto* object = static_cast<FObject*>(static_cast<IDependent*>(found));
    bool passes = object->isTypeOf(className, true);
    object->release();
    return passes ? object : nullptr;
}

FUnknown* createMenuItem()
{
    auto* item = new UCommandMenuItem(ConstString(), 0, nullptr, nullptr, 0);
    return item->getItemInterface();
}

FUnknown* createMenu()
{
    auto* menu = new UMenu();
    return menu->getMenuInterface();
}

const MetaClass menuItemCreator(nullptr, &createMenuItem, IMenuItem::iid().data(), nullptr);
const MetaClass menuCreator(nullptr, &createMenu, IMenu::iid().data(), nullptr);

} // namespace

// ---- MenuItemFace ----

tresult MenuItemFace::queryInterface(const uint8_t* iid, void** obj)
{
    return owner_.queryInterface(iid, obj);
}

uint32_t MenuItemFace::addRef()
{
    return owner_.addRef();
}

uint32_t MenuItemFace::release()
{
    return owner_.release();
}

UMenuItem* MenuItemFace::toItem(FUnknown* item)
{
    return static_cast<UMenuItem*>(frameworkObject(item, "UMenuItem"));
}

int32_t MenuItemFace::getType()
{
    if (owner_.getSubmenu())
        return 1;
    return owner_.isSeparator() ? 2 : 0;
}

const char16_t* MenuItemFace::getTitle()
{
    return owner_.getTitle().text16();
}

tresult MenuItemFace::setTitle(const char16_t* title)
{
    owner_.setTitle(ConstString(title ? title : u""));
    return kResultOk;
}

IMenu* MenuItemFace::getParentMenu()
{
    UMenu* parent = owner_.getParentMenu();
    return parent ? parent->getMenuInterface() : nullptr;
}

uint32_t MenuItemFace::getState()
{
    return (owner_.isEnabled() ? 1u : 0u) | (owner_.isChecked() ? 2u : 0u);
}

tresult MenuItemFace::setState(uint32_t state)
{
    bool enabled = (state & 1) != 0;
    bool checked = (state & 2) != 0;
    if (enabled != owner_.isEnabled())
        owner_.setEnabled(enabled);
    if (checked != owner_.isChecked())
        owner_.setChecked(checked);
    return kResultOk;
}

int32_t MenuItemFace::getTag()
{
    return owner_.getSubmenu() ? 0 : owner_.getTag();
}

tresult MenuItemFace::setTag(int32_t tag)
{
    if (owner_.isTypeOf("UCommandMenuItem", true))
        static_cast<UCommandMenuItem&>(owner_).setTag(tag);
    return kResultOk;
}

tresult MenuItemFace::setTarget(IMenuTarget* target)
{
    if (!target) {
        owner_.setTarget(nullptr, false);
        return kResultOk;
    }
    auto* wrapper = new UPluginMenuTarget(target);
    if (!owner_.setTarget(wrapper, true))
        wrapper->release();
    return kResultOk;
}

IMenuTarget* MenuItemFace::getTarget()
{
    CmObject* target = owner_.getTarget();
    return target && target->isTypeOf("UPluginMenuTarget") ? static_cast<UPluginMenuTarget*>(target)->getTarget()
                                                           : nullptr;
}

// ---- MenuFace ----

tresult MenuFace::queryInterface(const uint8_t* iid, void** obj)
{
    return owner_.queryInterface(iid, obj);
}

uint32_t MenuFace::addRef()
{
    return owner_.addRef();
}

uint32_t MenuFace::release()
{
    return owner_.release();
}

UMenu* MenuFace::toMenu(FUnknown* menu)
{
    return static_cast<UMenu*>(frameworkObject(menu, "UMenu"));
}

tresult MenuFace::insertItem(IMenuItem* item, int32_t index)
{
    if (!item) {
        UCommandMenuItem* separator = owner_.insertItem(index < 0 ? -1 : index, UMenuItem::kSeparatorTitle, 0, nullptr);
        return separator ? kResultOk : kInvalidArgument;
    }
    UMenuItem* object = MenuItemFace::toItem(item);
    if (!object)
        return kInvalidArgument;
    object->addRef();
    if (!owner_.insertItemObject(object, index)) {
        object->release();
        return kInvalidArgument;
    }
    return kResultOk;
}

IMenuItem* MenuFace::appendCommand(const char* category, const char* name, int32_t index)
{
    UCommandMenuItem* item = owner_.appendCommand(category, name, nullptr, index, 0);
    return item ? item->getItemInterface() : nullptr;
}

tresult MenuFace::removeItem(IMenuItem* item)
{
    UMenuItem* object = MenuItemFace::toItem(item);
    if (!object)
        return kInvalidArgument;
    owner_.removeItem(object);
    return kResultOk;
}

tresult MenuFace::removeAll()
{
    owner_.removeAll();
    return kResultOk;
}

IMenuItem* MenuFace::findItemByTag(int32_t tag)
{
    UMenuItem* item = owner_.findItemByTag(tag);
    return item ? item->getItemInterface() : nullptr;
}

int32_t MenuFace::countItems()
{
    return owner_.countItems();
}

IMenuItem* MenuFace::getItem(int32_t index)
{
    UMenuItem* item = owner_.getItem(index);
    return item ? item->getItemInterface() : nullptr;
}

int32_t MenuFace::countLeaves()
{
    return owner_.countLeaves();
}

IMenuItem* MenuFace::getLeaf(int32_t number)
{
    UMenuItem* item = owner_.getLeaf(number);
    return item ? item->getItemInterface() : nullptr;
}

int32_t MenuFace::getLeafIndex(IMenuItem* item)
{
    UMenuItem* object = MenuItemFace::toItem(item);
    return object ? owner_.getLeafIndex(object) : -1;
}

// ---- MenuPopupFace ----

tresult MenuPopupFace::queryInterface(const uint8_t* iid, void** obj)
{
    return owner_.queryInterface(iid, obj);
}

uint32_t MenuPopupFace::addRef()
{
    return owner_.addRef();
}

uint32_t MenuPopupFace::release()
{
    return owner_.release();
}

tresult MenuPopupFace::popup(int32_t x, int32_t y, int32_t indexToCheck, int32_t* tagOut, int32_t preselectTag)
{
    return owner_.popup(UPoint(x, y), indexToCheck, tagOut, preselectTag) >= 0 ? kResultOk : kResultFalse;
}

// ---- MenuBarFace ----

tresult MenuBarFace::queryInterface(const uint8_t* iid, void** obj)
{
    return owner_.queryInterface(iid, obj);
}

uint32_t MenuBarFace::addRef()
{
    return owner_.addRef();
}

uint32_t MenuBarFace::release()
{
    return owner_.release();
}

int32_t MenuBarFace::countMenus()
{
    return owner_.countMenus();
}

IMenu* MenuBarFace::getMenu(int32_t index)
{
    UMenu* menu = owner_.getMenu(index);
    return menu ? menu->getMenuInterface() : nullptr;
}

IMenu* MenuBarFace::findMenuByPath(const char* path)
{
    UMenu* menu = owner_.findMenuByPath(path);
    return menu ? menu->getMenuInterface() : nullptr;
}

tresult MenuBarFace::addMenu(IMenu* menu)
{
    UMenu* object = MenuFace::toMenu(menu);
    if (!object)
        return kResultFalse;
    object->addRef();
    if (!owner_.addMenu(object)) {
        object->release();
        return kResultFalse;
    }
    return kResultOk;
}

tresult MenuBarFace::removeMenu(IMenu* menu)
{
    UMenu* object = MenuFace::toMenu(menu);
    if (!object || !owner_.removeMenu(object))
        return kResultFalse;
    object->release();
    return kResultOk;
}

tresult MenuBarFace::tidy()
{
    owner_.tidyAll();
    return kResultFalse;
}

} // namespace vorn
