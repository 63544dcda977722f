// UColorValue, an integer value holding a colour as 0xRRGGBB, shown and typed as "#RRGGBB".
#pragma once

#include "gui/values/unumericvalue.h"

namespace vorn {

class UColorValue : public UIntValue
{
public:
    VORN_DECLARE_CMCLASS(UColorValue, UIntValue)

    // Range 0 to 2147483647, value 0.
    UColorValue() : UIntValue(0, 0x7FFFFFFF) {}
    UColorValue(const UColorValue& other) = default;

    CmObject* clone() const override { return new UColorValue(*this); }

    // "#%06X" of the integer.
    void toString(String& out) override;
    // "#" and hexadecimal digits, else a decimal number (leading non-number characters skipped);
    // an empty text, a failed read or -1 changes nothing.
    void fromString(const char16_t* text) override;

protected:
    ~UColorValue() override = default;
};

} // namespace vorn
