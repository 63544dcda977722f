// UAlphaValue: a wrapping integer value that steps by any amount.
#include "transport/ualphavalue.h"

#include "base/classfactory.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace vorn {

namespace {

// The sum held in the 32-bit range before the value wraps it.
int32_t stepped(int32_t value, int64_t amount)
{
    return int32_t(std::clamp<int64_t>(int64_t(value) + amount, INT32_MIN, INT32_MAX));
}

FUnknown* createAlphaValue()
{
    return static_cast<CmObject*>(new (std::nothrow) UAlphaValue(0, 1));
}

} // namespace

MetaClass UAlphaValue::metaClass("UAlphaValue", &createAlphaValue, nullptr, &UIntValue::metaClass);

UAlphaValue::UAlphaValue(int32_t minimum, int32_t maximum, int32_t value) : UIntValue(minimum, maximum)
{
    setWrapping(true);
    setInt(value);
}

void UAlphaValue::stepDown(int32_t amount)
{
    editInt(stepped(getInt(), -int64_t(amount)));
}

void UAlphaValue::stepUp(int32_t amount)
{
    editInt(stepped(getInt(), amount));
}

} // namespace vorn
