// Fuzz harness of the date and time texts: the date-and-time reader, dates, times, the date and
// time quantity and the time values read from a text and shown again.
#include "collect/cmdate.h"
#include "collect/cmtime.h"
#include "collect/datetext.h"
#include "gui/values/uformatedvalue.h"
#include "fuzzinput.h"
#include "gui/values/utimevalue.h"
#include "textvalues.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string text = fuzz::text16Of(data, size);
    const ConstString view(text.c_str());
    String out;
    DateTimeParts parts;
    if (readDateTimeText(text.c_str(), parts)) {
        formatDateText(out, parts.day, parts.month, parts.year, DateTextStyle::kShort);
        formatDateText(out, parts.day, parts.month, parts.year, DateTextStyle::kLong);
        formatTimeText(out, parts.hour, parts.minute, parts.second, true);
    }
    auto date = IPtr<CmDate>::adopt(new CmDate);
    if (date->parse(view)) {
        for (int32_t style = 0; style < 4; ++style)
            date->format(out, style);
    }
    auto time = IPtr<CmTime>::adopt(new CmTime);
    if (time->parse(view))
        time->format(out, true);
    int64_t seconds = 0;
    if (UFormatedValue::parseDateTime(view, seconds))
        UFormatedValue::formatDateTime(out, seconds);
    fuzz::readIntoValue(new USecondsValue, text.c_str());
    fuzz::readIntoValue(new UDateValue, text.c_str());
    fuzz::readIntoValue(new UFormatedValue(UFormatedValue::kDateTime, 0, 0), text.c_str());
    return 0;
}
