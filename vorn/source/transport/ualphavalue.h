// UAlphaValue, the value of an endless wheel (the transport's jog wheel): a wrapping integer
// that steps by any amount.
#pragma once

#include "gui/values/unumericvalue.h"

namespace vorn {

// GUI thread only. Made by name through the class registry ("UAlphaValue", range 0 to 1).
class UAlphaValue : public UIntValue
{
public:
    VORN_DECLARE_CMCLASS(UAlphaValue, UIntValue)

    // Wraps around between the ends; starts at the value given.
    UAlphaValue(int32_t minimum = 0, int32_t maximum = 1, int32_t value = 0);
    UAlphaValue(const UAlphaValue& other) = default;

    CmObject* clone() const override { return new UAlphaValue(*this); }

    // value - amount and value + amount, as edits (wrapping at the ends).
    void stepDown(int32_t amount);
    void stepUp(int32_t amount);

protected:
    ~UAlphaValue() override = default;
};

} // namespace vorn
