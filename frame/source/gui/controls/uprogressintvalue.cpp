// UProgressIntValue: the integer value whose changes run the throttled event pump.
#include "gui/controls/uprogressintvalue.h"

#include "base/classfactory.h"
#include "gui/app/ucontroller.h"

namespace vorn {

namespace {

FUnknown* createProgressIntValue() { return static_cast<CmObject*>(new UProgressIntValue); }

} // namespace

MetaClass UProgressIntValue::metaClass("UProgressIntValue", createProgressIntValue, nullptr, &UIntValue::metaClass);

void UProgressIntValue::setInt(int32_t value)
{
    UIntValue::setInt(value);
    if (UController* controller = UController::instance())
        controller->yieldIfDue();
}

} // namespace vorn
