// The property collection: its type test and the appending of properties.
#include "gui/skin/upropertycollection.h"

#include "gui/skin/fstructurenodes.h"

#include <cstring>

namespace vorn {

bool UPropertyCollection::isTypeOf(const char* name, bool askBase) const
{
    if (!name)
        return false;
    if (std::strcmp(name, "UPropertyCollection") == 0)
        return true;
    return askBase && std::strcmp(name, "FObject") == 0;
}

bool UPropertyCollection::addProperty(const ConstString& name, const ConstString& value)
{
    FTagNode* property = FPropertyNode::create();
    if (!property)
        return false;
    property->setName(name);
    property->setData(value);
    appendChild(property);
    return true;
}

} // namespace vorn
