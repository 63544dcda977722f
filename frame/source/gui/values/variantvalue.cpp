// Writing a variant into a user-interface value.
#include "collect/cmvariant.h"
#include "gui/values/unumericvalue.h"

#include <algorithm>
#include <climits>

namespace vorn {

void CmVariant::applyTo(UValue* value) const
{
    if (!value)
        return;
    switch (getKind()) {
    case kInteger:
        // A plain conversion would wrap a large integer around to an unrelated value.
        value->setInt(int32_t(std::clamp<int64_t>(toInt64(), INT32_MIN, INT32_MAX)));
        return;
    case kDouble:
        if (value->isTypeOf("UFloatValue", true))
            static_cast<UFloatValue*>(value)->setFloat(float(value_.d));
        else
            value->setInt(truncateToInt32(value_.d));
        return;
    case kString16:
        if (value_.s16) {
            value->fromString(value_.s16);
            return;
        }
        break;
    default:
        break;
    }
    String text;
    toString(text);
    value->fromString(text.text16());
}

} // namespace vorn
