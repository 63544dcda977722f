// The formatted value: an integer value of a format kind, read from dates for date values.
#include "gui/values/uformatedvalue.h"

#include "collect/cmtime.h"

namespace vorn {

UFormatedValue::UFormatedValue(int32_t kind, int32_t minimum, int32_t maximum)
    : UIntValue(kind == kDateTime ? INT32_MIN : minimum, kind == kDateTime ? INT32_MAX : maximum), formatKind_(kind)
{
}

void UFormatedValue::fromString(const char16_t* text)
{
    if (!text)
        return;
    if (formatKind_ != kDateTime) {
        UIntValue::fromString(text);
        return;
    }
    if (IStringRepresentation* representation = getRepresentation()) {
        if (representation->fromString(static_cast<IValue2*>(this), text) == kResultOk)
            return;
    }
    CmTime time{uint32_t(value_)};
    time.parse(ConstString(text));
    editInt(int32_t(time.getSeconds()));
}

} // namespace vorn
