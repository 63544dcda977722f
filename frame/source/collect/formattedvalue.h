// FormattedValueTexts, the text helpers of the formatted value: integers as the texts of technical
// quantities (sample rate, channels, bit depth, bit rate, byte size, date and time, duration,
// hexadecimal) and back, with the format kinds.
#pragma once

#include "base/fstring.h"

#include <cstdint>

namespace vorn {

// Unit words are English keys looked up through UTranslatedString; the format strings are not
// translated. Every helper may be called from any thread; each replaces the content of its out
// string unless said otherwise. UFormatedValue, the value of a format kind, takes them over.
class FormattedValueTexts
{
public:
    // The format kinds of a value.
    enum Kind : int32_t
    {
        kPlain = -1,
        kSampleRate = 0,
        kChannels = 1,
        kBitDepth = 2,
        kBitRate = 3,
        kSize = 4,
        kDateTime = 5,
        kDuration = 6,
        kHexadecimal = 7,
    };

    // What formatClock adds behind the number.
    enum ClockUnit : int32_t
    {
        kNoUnit = 0,
        kUnitLetter = 1, // "h", "m" or "s"
        kUnitWord = 2,   // the translated word, singular for a count of 1
    };

    // The text of v in the kind; any other kind leaves out as it was. Date and time (kind 5)
    // read v as CmTime seconds; durations (kind 6) are spelled coarsely.
    static void formatValue(String& out, int64_t v, int32_t kind);
    // Kind 4 as parseSize, kind 5 as parseDateTime, any other kind the first integer in the
    // text; false (out unchanged) when nothing could be read.
    static bool parseValue(const ConstString& text, int64_t& out, int32_t kind);

    // "Mono", "Stereo" or "<n> Channels".
    static void formatChannels(String& out, int64_t channels);
    // "32 bit float" for 32, else "<n> bit".
    static void formatBitDepth(String& out, int64_t bits);
    // "%.3f kHz" of the rate in Hz divided by 1000.
    static void formatSampleRate(String& out, int64_t rate);
    // "%d kBit/s" of the rate in bit/s divided by 1000 (integer division).
    static void formatBitRate(String& out, int64_t rate);
    // The local date (short style), a blank and the local time of day with seconds.
    static void formatDateTime(String& out, int64_t seconds);
    // In steps of 1024 up to gigabytes: "1024 Bytes", "1.00 KB", "1.50 KB".
    static void formatSize(String& out, double bytes);
    // A "K", "M" or "G" anywhere in the text (any case) gives the factor 1024, 1024^2 or
    // 1024^3; the number is the first in the text (a decimal comma accepted), rounded. False
    // (out unchanged) without a number or when the result leaves the 64-bit range.
    static bool parseSize(const ConstString& text, int64_t& out);
    // A date, optionally followed by a blank and a time of day (else 0:00:00), as CmTime
    // seconds; false (out unchanged) when either part cannot be read or the date lies outside the
    // range of CmTime.
    static bool parseDateTime(const ConstString& text, int64_t& out);
    // "1 hour 2 minutes 5 seconds"; coarse leaves out minutes and seconds behind days and
    // seconds behind hours. Up to 60 seconds are always "<n> seconds".
    static void formatDuration(String& out, uint32_t seconds, bool coarse);
    // With decimals >= 0 that many decimals (a negative value that rounds to 0 shows as 0);
    // with decimals < 0 two decimals with trailing zeros dropped ("3.00" gives "3.").
    static void formatDouble(String& out, double x, int32_t decimals);
    // Appends a blank and the translated word for copy, or, when the name holds it already,
    // counts its trailing number up (2 the first).
    static void makeCopyName(String& name);

    // Hours, minutes and seconds as "h:mm:ss", "m:ss" or "s" by the largest non-zero unit
    // (zero-padded: two digits for the first field too), with the unit of that field.
    static void formatClock(String& out, uint32_t seconds, bool zeroPadded, ClockUnit unit);
    // Always "h:mm:ss" (zero-padded: "hh:mm:ss").
    static void formatHms(String& out, uint32_t seconds, bool zeroPadded);
    static double hoursOf(uint32_t seconds) { return seconds / 3600.0; }
    static uint32_t daysOf(uint32_t seconds) { return seconds / 86400; }
    static int32_t hourOfDay(uint32_t seconds) { return int32_t(seconds % 86400 / 3600); }
    static int32_t minuteOfHour(uint32_t seconds) { return int32_t(seconds % 3600 / 60); }
    static int32_t secondOfMinute(uint32_t seconds) { return int32_t(seconds % 60); }
};

} // namespace vorn
