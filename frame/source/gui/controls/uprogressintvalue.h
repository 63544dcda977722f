// UProgressIntValue, the integer value behind the progress bars of long operations: setting it
// also runs the GUI's throttled event pump.
#pragma once

#include "gui/values/unumericvalue.h"

#include <cstdint>

namespace vorn {

// GUI thread only. Range 0 to 1 and value 0 at first. Every setValue may dispatch input (a click
// on Abort) before it returns: callers must expect their cancel flag to change on each call.
class UProgressIntValue : public UIntValue
{
public:
    VORN_DECLARE_CMCLASS(UProgressIntValue, UIntValue)

    UProgressIntValue() : UIntValue(0, 1) {}
    UProgressIntValue(const UProgressIntValue& other) = default;

    CmObject* clone() const override { return new UProgressIntValue(*this); }

    using UIntValue::setInt;
    // Clamps and announces as UIntValue does, then the controller's throttled pump (nothing
    // without a controller).
    void setInt(int32_t value) override;

protected:
    ~UProgressIntValue() override = default;
};

} // namespace vorn
