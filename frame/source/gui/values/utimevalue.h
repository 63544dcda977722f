// USecondsValue (a time of day in seconds) and UDateValue (a calendar date as a day number), the
// integer values with the texts of the user's interface language.
#pragma once

#include "gui/values/unumericvalue.h"

#include <cstdint>

namespace vorn {

class CmDate;

class USecondsValue : public UIntValue
{
public:
    VORN_DECLARE_CMCLASS(USecondsValue, UIntValue)

    // Range 0 to 2147483647, value 0; the format is kept and copied.
    explicit USecondsValue(int32_t format = 0) : UIntValue(0, 0x7FFFFFFF), format_(format) {}
    USecondsValue(const USecondsValue& other) = default;

    CmObject* clone() const override { return new USecondsValue(*this); }

    // The time of day of the value (seconds modulo 86400), with seconds.
    void toString(String& out) override;
    // A time of day (or a date and time) sets its hours, minutes and seconds as an edit; any
    // other text changes nothing.
    void fromString(const char16_t* text) override;

    int32_t getFormat() const { return format_; }

protected:
    ~USecondsValue() override = default;

private:
    int32_t format_;
};

// Day numbers are CmDate's; the range is 1 January 1601 to 31 December 32767, stepped by days.
class UDateValue : public UIntValue
{
public:
    VORN_DECLARE_CMCLASS(UDateValue, UIntValue)

    // Today, with the date style of CmDate::format.
    explicit UDateValue(int32_t format = 0);
    UDateValue(const UDateValue& other) = default;

    CmObject* clone() const override { return new UDateValue(*this); }

    void toString(String& out) override;
    // A readable date sets its day number as an edit; any other text changes nothing.
    void fromString(const char16_t* text) override;

    // Announces message 1 when the format differs.
    void setFormat(int32_t format);
    int32_t getFormat() const { return format_; }
    void setDate(const CmDate& date);

protected:
    ~UDateValue() override = default;

private:
    int32_t format_;
};

} // namespace vorn
