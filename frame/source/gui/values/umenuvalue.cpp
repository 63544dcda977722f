// The menu value and its popup scope.
#include "gui/values/umenuvalue.h"

#include "base/classfactory.h"
#include "collect/cmarray.h"
#include "collect/fmessage.h"
#include "gui/menus/umenu.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace vorn {

namespace {

// Ties an integer to one leaf of a menu, by flattened position or, in tag mode, by item tag.
// currentPosition and currentItem turn the integer into a leaf, and selectPosition turns a leaf
// back into the integer as an edit; stepping and typed titles both end there. The menu is a
// counted reference that setMenu swaps before it calls updateRange, so that the range follows the
// new leaves. UMenuValuePopupScope brackets a popup, calling the value's own hook first and then
// notifying its controller.
FUnknown* createUMenuValue() { return static_cast<CmObject*>(new UMenuValue); }

FUnknown* createMenuValueParameter()
{
    UMenuValue* value = new (std::nothrow) UMenuValue;
    // The cast picks one base, as FUnknown is reached through IOptionMenu as well and a plain
    // conversion would be ambiguous.
    return value ? static_cast<IValue2*>(value) : nullptr;
}

// Walks the leaves of the menu (a submenu stands for its items) in their flattened order, counting
// the position, until the test accepts one. One walk: looking a leaf up by its position walks the
// menu from its start every time.
template <class Test>
bool findLeafFrom(const UMenu& menu, int32_t& position, Test& test)
{
    for (int32_t i = 0; i < menu.countItems(); ++i) {
        UMenuItem* item = menu.getItem(i);
        if (UMenu* submenu = item->getSubmenu()) {
            // The position is shared by reference, so counting runs on through the submenu. For A,
            // a submenu with B and C, then D, the leaves are 0, 1, 2 and 3; the submenu entry
            // itself takes no number.
            if (findLeafFrom(*submenu, position, test))
                return true;
        } else if (test(*item)) {
            return true;
        } else {
            // Separators are counted too, which is why the stepping methods have to skip them.
            ++position;
        }
    }
    return false;
}

// The position of the first leaf the test accepts; -1 for none.
template <class Test>
int32_t findLeaf(const UMenu& menu, Test test)
{
    int32_t position = 0;
    // After a failed walk the position holds the number of leaves, so the walk's answer decides,
    // not the position.
    return findLeafFrom(menu, position, test) ? position : -1;
}

// The test of the leaf a tag-mode value chooses: no separator, and the tag. The tag is compared
// first, as it rules out nearly every item without comparing its title with the separator's.
auto holdsTag(int32_t tag)
{
    return [tag](UMenuItem& item) { return item.getTag() == tag && !item.isSeparator(); };
}

MetaClass gMenuValueRecord(nullptr, &createMenuValueParameter,
                           FUID::fromInts(0x712A8053, 0xD7334FEE, 0xB1A35CBD, 0xC17D0532).data(), nullptr);

} // namespace

const FUID& IOptionMenu::iid()
{
    static const FUID id = FUID::fromInts(0x9A4C2E61, 0x5B7D4F08, 0x8E13C6A2, 0x74D9B05F);
    return id;
}

MetaClass UMenuValue::metaClass("UMenuValue", &createUMenuValue, nullptr, &UIntValue::metaClass);

// The flags are set before setMenu runs, because updateRange reads the mode from them; the range 0
// to 1 is a placeholder until then.
UMenuValue::UMenuValue(UMenu* menu, bool tagMode) : UIntValue(0, 1), menuFlags_(tagMode ? kTagMode : 0)
{
    setMenu(menu);
}

// The copy shares the menu and takes its own reference, which its destructor gives back.
UMenuValue::UMenuValue(const UMenuValue& other)
    : UIntValue(other), IOptionMenu(), menu_(other.menu_), menuFlags_(other.menuFlags_)
{
    if (menu_)
        menu_->addRef();
}

UMenuValue::~UMenuValue()
{
    if (menu_)
        menu_->release();
}

tresult UMenuValue::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IOptionMenu>(this, iid, obj))
        return kResultOk;
    return UIntValue::queryInterface(iid, obj);
}

// Tags may have gaps, so a tag inside the range need not exist. With tags 10 and 20 the integer 15
// is kept, and currentPosition answers -1 for it.
int32_t UMenuValue::constrain(int32_t value) { return isTagMode() ? value : UValue::constrain(value); }

int32_t UMenuValue::currentPosition() const
{
    if (!menu_)
        return -1;
    // Checked against the menu's present leaf count rather than maximum_, which is as old as the
    // last updateRange.
    if (!(menuFlags_ & kTagMode))
        return value_ >= 0 && value_ < menu_->countLeaves() ? value_ : -1;
    return findLeaf(*menu_, holdsTag(value_));
}

UMenuItem* UMenuValue::currentItem() const
{
    if (!menu_ || !(menuFlags_ & kTagMode)) {
        const int32_t position = currentPosition();
        return position >= 0 ? menu_->getLeaf(position) : nullptr;
    }
    // Taken where the walk finds it, rather than looked up again by its position.
    UMenuItem* found = nullptr;
    findLeaf(*menu_, [&found, holds = holdsTag(value_)](UMenuItem& item) {
        if (!holds(item))
            return false;
        found = &item;
        return true;
    });
    return found;
}

void UMenuValue::selectPosition(int32_t position)
{
    // Callers must have made sure that there is a menu; a position from currentPosition or
    // findLeaf that is not -1 proves it.
    UMenuItem* item = menu_->getLeaf(position);
    if (item)
        editInt(isTagMode() ? item->getTag() : position);
}

void UMenuValue::decrement()
{
    const int32_t position = currentPosition();
    // Also covers a missing menu, for which the position is -1.
    if (position < 0)
        return;
    // With the leaves Open, separator, Save and the current position 2, leaf 1 is passed over and
    // 0 is selected.
    for (int32_t i = position - 1; i >= 0; --i) {
        UMenuItem* item = menu_->getLeaf(i);
        if (item && !item->isSeparator()) {
            selectPosition(i);
            return;
        }
    }
}

void UMenuValue::increment()
{
    const int32_t position = currentPosition();
    if (position < 0)
        return;
    const int32_t n = menu_->countLeaves();
    for (int32_t i = position + 1; i < n; ++i) {
        UMenuItem* item = menu_->getLeaf(i);
        if (item && !item->isSeparator()) {
            selectPosition(i);
            return;
        }
    }
}

void UMenuValue::toString(String& out)
{
    if (getRepresentationText(out))
        return;
    if (!menu_)
        return;
    UMenuItem* item = currentItem();
    if (item && !item->isSeparator())
        out = item->getTitle();
    else
        out.assign16(u" - ");
}

void UMenuValue::fromString(const char16_t* text)
{
    if (!text)
        return;
    if (IStringRepresentation* representation = getRepresentation()) {
        if (representation->fromString(static_cast<IValue2*>(this), text) == kResultOk)
            return;
    }
    if (maximum_ == -1 || !menu_)
        return;
    const ConstString wanted(text);
    // The first leaf with exactly this title wins; without a match the integer stays as it is.
    const int32_t position = findLeaf(*menu_, [&wanted](UMenuItem& item) { return item.getTitle().compare(wanted) == 0; });
    if (position >= 0)
        selectPosition(position);
}

void UMenuValue::setTagMode(bool state)
{
    // Switches the mode alone: the integer is not translated, and the range stays until
    // updateRange runs.
    menuFlags_ = state ? (menuFlags_ | kTagMode) : (menuFlags_ & ~kTagMode);
}

CmArray* UMenuValue::getMenuItems() { return menu_ ? &menu_->getItemList() : nullptr; }

void UMenuValue::updateRange()
{
    if (!isTagMode()) {
        setMin(0);
        setMax(menu_ ? menu_->countLeaves() - 1 : -1);
        return;
    }
    int32_t lowest = 0;
    int32_t highest = 0;
    bool any = false;
    // Every leaf is looked at: the test accepts none.
    if (menu_) {
        findLeaf(*menu_, [&](UMenuItem& item) {
            const int32_t tag = item.getTag();
            // The first tag replaces the starting 0, so tags 30, 10 and 20 give 10 to 30 and not 0
            // to 30.
            lowest = any ? std::min(lowest, tag) : tag;
            highest = any ? std::max(highest, tag) : tag;
            any = true;
            return false;
        });
    }
    // A moved bound also pulls the integer in, although constrain lets every tag pass: with tags
    // 10 to 30 a value of 0 becomes 10.
    setMin(lowest);
    setMax(highest);
}

void UMenuValue::beforePopup()
{
    if ((menuFlags_ & kRefreshBeforePopup) && menu_)
        menu_->updateItemStates();
}

void UMenuValue::setMenu(UMenu* menu)
{
    // Retained before the old menu is released, so that setting the same menu again cannot destroy
    // it.
    if (menu)
        menu->addRef();
    else
        menu = new (std::nothrow) UMenu;
    if (menu_)
        menu_->release();
    menu_ = menu;
    if (menu_)
        menu_->setFlags(UMenuItemFlag::kNoMnemonic, true);
    updateRange();
}

UMenuValuePopupScope::UMenuValuePopupScope(UMenuValue& value) : value_(&value)
{
    value_->beforePopup();
    tellController("BeforePopup");
}

UMenuValuePopupScope::~UMenuValuePopupScope()
{
    // value_ is destroyed after this body, so the value outlives both calls.
    value_->afterPopup();
    tellController("AfterPopup");
}

void UMenuValuePopupScope::tellController(const char* identifier)
{
    CmObject* controller = value_->getControllerObject();
    if (!controller)
        return;
    // The message lives on the stack and ends with this call.
    FMessage message(identifier);
    message.setObject("MenuValue", value_.get(), false);
    message.setObject("Menu", value_->getMenu(), false);
    message.setInt("Tag", value_->getTag());
    controller->notify(&message);
}

} // namespace vorn
