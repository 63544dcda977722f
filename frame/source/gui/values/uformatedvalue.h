// UFormatedValue, the integer value that carries the format kind of its quantity, with the text
// helpers of its kinds.
#pragma once

#include "collect/formattedvalue.h"
#include "gui/values/unumericvalue.h"

#include <cstdint>

namespace vorn {

// As a value it belongs to the GUI thread; the text helpers it takes over may be called from any
// thread.
class UFormatedValue : public UIntValue, public FormattedValueTexts
{
public:
    VORN_DECLARE_TYPE(UFormatedValue, UIntValue)

    // The value starts at the minimum. A date and time value (kind 5) always takes the whole
    // 32-bit range: its integer holds the 32 bits of CmTime seconds, so times from 1969 on
    // read as negative integers.
    UFormatedValue(int32_t kind, int32_t minimum, int32_t maximum);
    UFormatedValue(const UFormatedValue& other) = default;

    CmObject* clone() const override { return new UFormatedValue(*this); }

    int32_t getFormatKind() const { return formatKind_; }

    // Text input. Date and time: the representation first, else the text is read as a CmTime
    // starting from the current value (a time of day alone gives that time on 1 January 1901)
    // and its seconds are set as a user edit; an unreadable text sets the unchanged seconds
    // again. Other kinds read the text as UIntValue does.
    void fromString(const char16_t* text) override;

protected:
    ~UFormatedValue() override = default;

private:
    int32_t formatKind_;
};

} // namespace vorn
