// The time-of-day and date values.
#include "gui/values/utimevalue.h"

#include "base/classfactory.h"
#include "collect/cmdate.h"
#include "collect/datetext.h"

#include <cstdint>

namespace vorn {

namespace {

// Gives integer values a clock or calendar text: one counts seconds, the other holds a day number.
// Formatting splits or converts the stored integer, and reading goes the other way and ends in
// editInt, so accepted text counts as an edit. A representation, when set, is tried first in both
// directions.
FUnknown* createUSecondsValue() { return static_cast<CmObject*>(new USecondsValue); }
FUnknown* createUDateValue() { return static_cast<CmObject*>(new UDateValue); }

int32_t dayNumberOf(const CmDate& date)
{
    // Day numbers are unsigned in CmDate, so those above the int32 maximum are held at 2147483647
    // to avoid turning negative.
    const uint32_t julian = date.getJulian();
    return julian > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(julian);
}

} // namespace

MetaClass USecondsValue::metaClass("USecondsValue", &createUSecondsValue, nullptr, &UIntValue::metaClass);

void USecondsValue::toString(String& out)
{
    if (getRepresentationText(out))
        return;
    // Whole days are dropped: 90061 leaves 3661, shown as 1 hour, 1 minute and 1 second.
    const int32_t seconds = value_ % 86400;
    formatTimeText(out, seconds / 3600, seconds % 3600 / 60, seconds % 60, true);
}

void USecondsValue::fromString(const char16_t* text)
{
    if (!text)
        return;
    if (IStringRepresentation* representation = getRepresentation()) {
        if (representation->fromString(static_cast<IValue2*>(this), text) == kResultOk)
            return;
    }
    DateTimeParts parts;
    if (!readDateTimeText(text, parts))
        return;
    // 13:05:30 gives 46800 + 300 + 30 = 47130. A date in the text is ignored.
    editInt(parts.hour * 3600 + parts.minute * 60 + parts.second);
}

MetaClass UDateValue::metaClass("UDateValue", &createUDateValue, nullptr, &UIntValue::metaClass);

UDateValue::UDateValue(int32_t format)
    : UIntValue(int32_t(CmDate::toJulian(1, 1, 1601)), int32_t(CmDate::toJulian(31, 12, 32767))), format_(format)
{
    CmDate today;
    today.setToday();
    // The field is set directly, so construction announces nothing; constrain keeps today inside
    // the range given to the base.
    value_ = constrain(dayNumberOf(today));
    setStepByUnit(true);
}

void UDateValue::toString(String& out)
{
    if (getRepresentationText(out))
        return;
    CmDate(uint32_t(value_)).format(out, format_);
}

void UDateValue::fromString(const char16_t* text)
{
    if (!text)
        return;
    if (IStringRepresentation* representation = getRepresentation()) {
        if (representation->fromString(static_cast<IValue2*>(this), text) == kResultOk)
            return;
    }
    CmDate date;
    if (!date.parse(ConstString(text)))
        return;
    editInt(dayNumberOf(date));
}

void UDateValue::setFormat(int32_t format)
{
    if (format == format_)
        return;
    format_ = format;
    // The day number is unchanged, but its text is not, so dependents have to be told.
    changed(kMsgChanged);
}

void UDateValue::setDate(const CmDate& date) { setInt(dayNumberOf(date)); }

} // namespace vorn
