// The date and time texts of the user's interface language: formatting and reading of dates and
// times of day. English (United States) forms are the only language so far.
#pragma once

#include "base/fstring.h"

#include <cstdint>

namespace vorn {

// The parts of a date-and-time text; a text without a date leaves hasDate false and the date
// parts 0, a text without a time of day gives 0:00:00.
struct DateTimeParts
{
    bool hasDate = false;
    int32_t day = 0;
    int32_t month = 0;
    int32_t year = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
};

enum class DateTextStyle
{
    kShort, // 3/14/2024
    kLong,  // Thursday, March 14, 2024
};

// Replaces out with the date; false (out unchanged) for a date the formatter cannot show
// (years outside 1601 to 9999, or not a valid date).
bool formatDateText(String& out, int32_t day, int32_t month, int32_t year, DateTextStyle style);
// Replaces out with the time of day, 12-hour with AM or PM ("2:05 PM", "2:05:09 PM"); false
// (out unchanged) for parts outside a day.
bool formatTimeText(String& out, int32_t hour, int32_t minute, int32_t second, bool withSeconds);

// Reads a date, a time of day or both (in either order) from the text: numeric dates as
// month/day/year (also with '-' or '.') or year-month-day, dates with month names
// ("March 14, 2024", "14 Mar 2024") optionally after a weekday name, two-digit years 00-29 as
// 2000-2029 and 30-99 as 1930-1999, times as h:mm or h:mm:ss with optional AM or PM, or an hour
// with AM or PM. False (out unchanged) for anything else, including impossible dates and times.
bool readDateTimeText(const char16_t* text, DateTimeParts& out);

} // namespace vorn
