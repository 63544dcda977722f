// The component registry's views of a category: the menu of its classes and the list of their
// names.
#include "gui/menus/umenu.h"
#include "gui/values/ustringvalue.h"
#include "storage/fcomponentregistry.h"

namespace vorn {

UMenu* FComponentRegistry::buildClassMenu(const char* category, CmObject* target) const
{
    UMenu* menu = new UMenu;
    walkCategory(category, [&](FComponentDescription* description, int32_t position) {
        if (UCommandMenuItem* item = menu->appendItem(description->getName(), position, target)) {
            char idText[33];
            description->getClassID().toString(idText);
            item->setName(ConstString(idText));
        }
        return true;
    });
    if (menu->countItems() == 0) {
        menu->release();
        return nullptr;
    }
    return menu;
}

UStringListValue* FComponentRegistry::buildClassNameList(const char* category) const
{
    UStringListValue* list = new UStringListValue;
    walkCategory(category, [&](FComponentDescription* description, int32_t) {
        list->add(description->getName());
        return true;
    });
    if (list->count() == 0) {
        list->release();
        return nullptr;
    }
    return list;
}

} // namespace vorn
