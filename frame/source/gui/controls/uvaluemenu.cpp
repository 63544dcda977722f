// UValueMenu: one menu entry per integer of a value's range, and the popup that sets the value.
#include "gui/controls/uvaluemenu.h"

#include "gui/graphics/urect.h"
#include "gui/menus/umenu.h"
#include "gui/values/umenuvalue.h"
#include "gui/values/uvalue.h"

#include <algorithm>

namespace vorn {

// The texts are collected first, and an item's index is then its distance from the minimum: a
// range of 3 to 7 at value 5 gives five items tagged 3 to 7, with index 2 checked. An inverted
// range gives an empty menu.
UMenu* UValueMenu::createValueMenu(UValue* value, CmObject* target, int32_t columns, bool noCheck)
{
    if (!value)
        return nullptr;
    auto* menu = new UMenu(ConstString(), UMenuItemFlag::kNoMnemonic);
    const int32_t current = value->getInt();
    const int64_t minimum = value->getMin();
    std::vector<String> titles;
    collectTexts(*value, titles);
    for (size_t i = 0; i < titles.size(); ++i)
        menu->appendItem(titles[i].text16(), int32_t(minimum + int64_t(i)), target);

    // The null test covers a current value that has no item, such as one past kMaxEntries.
    if (!noCheck)
        if (UMenuItem* item = menu->getItem(int32_t(int64_t(current) - minimum)))
            item->setChecked(true);
    if (columns == 1) {
        menu->setFlags(UMenuItemFlag::kColumnBreak, true);
    } else if (columns > 1) {
        // Index 0 starts the first column anyway, so the breaks begin at index columns: 8 items in
        // columns of 3 break at 3 and 6, giving columns of 3, 3 and 2 items.
        for (int32_t i = columns; i < menu->countItems(); i += columns)
            menu->getItem(i)->setFlags(UMenuItemFlag::kColumnBreak, true);
    }
    return menu;
}

void UValueMenu::collectTexts(UValue& value, std::vector<String>& texts)
{
    // The text is asked of the value itself, so the value is walked through its range.
    // Notifications stay off until it is back at its old number, to keep the walk hidden from
    // those who watch it.
    value.enableNotify(false);
    const int32_t current = value.getInt();
    const int64_t minimum = value.getMin();
    // 64-bit bounds keep the cap and the last ++i from overflowing near the top of int32_t. A
    // range of 0 to 10000 stops at 4095, which makes 4096 texts.
    const int64_t maximum = std::min<int64_t>(value.getMax(), minimum + kMaxEntries - 1);
    for (int64_t i = minimum; i <= maximum; ++i) {
        value.setInt(int32_t(i));
        String title;
        value.getText(title);
        texts.push_back(title);
    }
    value.setInt(current);
    value.enableNotify(true);
}

int32_t UValueMenu::popupMenuValue(const UPoint& where, UMenuValue* value, uint32_t options)
{
    // Declared before the scope, this reference is dropped after it, so the value is still alive
    // when the scope ends. The value must not be null here.
    IPtr<UMenuValue> keep(value);
    UMenuValuePopupScope scope(*value);
    UMenu* menu = value->getMenu();
    if (!menu)
        return -1;
    // Handlers run while the menu is open may rebuild it or give the value another one: the menu
    // and the marked item stay alive for this run.
    IPtr<UMenu> holdMenu(menu);
    if (options & kUpdateItemStates)
        menu->updateItemStates();
    if (options & kUpdateRange)
        value->updateRange();
    const bool tagMode = value->isTagMode();
    IPtr<UMenuItem> current(tagMode ? menu->findItemByTag(value->getInt()) : menu->getItem(value->getInt()));
    // The check mark shows the current item only while the menu is open.
    const bool markCurrent = !(options & kNoCheck) && current && !current->isChecked();
    // An item that was already checked is left alone, or the uncheck after the popup would take
    // away a mark the menu had before.
    if (markCurrent)
        current->setChecked(true);
    UMenuItem* chosen = nullptr;
    const int32_t preselect = tagMode && current ? value->getInt() : UMenu::kNoPreselect;
    const int32_t index = menu->popup(where, -1, nullptr, preselect, &chosen);
    if (markCurrent)
        current->setChecked(false);
    // A choice from a menu the value no longer has means nothing to it.
    if (index < 0 || value->getMenu() != menu)
        return -1;
    value->beginEdit();
    if (tagMode) {
        // Without a chosen item the value is set to what it already holds. Choosing index 2 with
        // tag 40 sets 40 but answers 2.
        value->setInt(chosen ? chosen->getTag() : value->getInt(), true);
    } else {
        value->enableNotify(false);
        const int32_t minimum = value->getMin();
        value->enableNotify(true);
        value->setInt(minimum + index, true);
    }
    value->endEdit(true);
    return tagMode ? index : value->getInt();
}

int32_t UValueMenu::popupValueMenu(const UPoint& where, UValue* value, int32_t columns, bool noCheck)
{
    if (!value)
        return -1;
    if (value->isTypeOf("UMenuValue", true))
        return popupMenuValue(where, static_cast<UMenuValue*>(value), noCheck ? kNoCheck : 0);
    IPtr<UValue> keep(value);
    // The new menu's reference is adopted, so it is released on each return below. The items get
    // no target; the choice comes back as the popup's index.
    IPtr<UMenu> menu = IPtr<UMenu>::adopt(createValueMenu(value, nullptr, columns, noCheck));
    int32_t index = menu->popup(where);
    if (index < 0)
        return -1;
    value->beginEdit();
    value->enableNotify(false);
    const int32_t minimum = value->getMin();
    value->enableNotify(true);
    // With a minimum of -12, choosing index 15 sets 3. Notifications are on again by now, so this
    // change is not muted.
    value->setInt(minimum + index, true);
    value->endEdit(true);
    return value->getInt();
}

} // namespace vorn
