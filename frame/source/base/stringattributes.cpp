// Strings stored into and loaded from attribute sets through the attribute interface.
#include "base/fstring.h"

#include "base/fuid.h"
#include "base/iattributes.h"

namespace vorn {

bool ConstString::storeToAttributes(IAttributes& attributes, const char* key) const
{
    FVariant value;
    toVariant(value);
    return attributes.set(key, value) == kResultOk;
}

bool String::loadFromAttributes(IAttributes& attributes, const char* key)
{
    FVariant value;
    if (attributes.get(key, value) != kResultOk)
        return false;
    return fromVariant(value);
}

} // namespace vorn
