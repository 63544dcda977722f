// The texts of formatted values: technical quantities, durations, clocks, sizes and copies.
#include "collect/formattedvalue.h"

#include "base/clampedint.h"
#include "collect/cmdate.h"
#include "collect/cmtime.h"
#include "collect/utranslatedstring.h"

#include <cmath>
#include <cstdio>

namespace vorn {

namespace {

const UTranslatedString kWordBytes("Bytes");
const UTranslatedString kWordKilobytes("KB");
const UTranslatedString kWordMegabytes("MB");
const UTranslatedString kWordGigabytes("GB");
const UTranslatedString kWordMono("Mono");
const UTranslatedString kWordStereo("Stereo");
const UTranslatedString kWordChannels("Channels");
const UTranslatedString kWordDay("day");
const UTranslatedString kWordDays("days");
const UTranslatedString kWordHour("hour");
const UTranslatedString kWordHours("hours");
const UTranslatedString kWordMinute("minute");
const UTranslatedString kWordMinutes("minutes");
const UTranslatedString kWordSecond("second");
const UTranslatedString kWordSeconds("seconds");
const UTranslatedString kWordCopy("Copy{{Noun}}");

const char16_t* unitWord(uint32_t count, const UTranslatedString& singular, const UTranslatedString& plural)
{
    return count == 1 ? singular.text() : plural.text();
}

// Appends "<count> <word>", behind a blank unless out is still empty.
void appendCount(String& out, uint32_t count, const char16_t* word)
{
    String part;
    part.printf16(u"%u %s", count, word);
    if (!out.isEmpty())
        out.append16(u" ");
    out.append(part);
}

} // namespace

void FormattedValueTexts::formatValue(String& out, int64_t v, int32_t kind)
{
    switch (kind) {
    case kPlain:
        out.printf8("%I64d", static_cast<long long>(v));
        break;
    case kSampleRate:
        formatSampleRate(out, v);
        break;
    case kChannels:
        formatChannels(out, v);
        break;
    case kBitDepth:
        formatBitDepth(out, v);
        break;
    case kBitRate:
        formatBitRate(out, v);
        break;
    case kSize:
        formatSize(out, double(v));
        break;
    case kDateTime:
        formatDateTime(out, v);
        break;
    case kDuration:
        formatDuration(out, uint32_t(v), true);
        break;
    case kHexadecimal:
        out.printf8("%X", unsigned(uint32_t(v)));
        break;
    default:
        break;
    }
}

bool FormattedValueTexts::parseValue(const ConstString& text, int64_t& out, int32_t kind)
{
    if (kind == kSize)
        return parseSize(text, out);
    if (kind == kDateTime)
        return parseDateTime(text, out);
    return text.scanInt64(out, 0, true);
}

void FormattedValueTexts::formatChannels(String& out, int64_t channels)
{
    if (channels == 1)
        out.assign16(kWordMono.text());
    else if (channels == 2)
        out.assign16(kWordStereo.text());
    else
        out.printf16(u"%d %s", int32_t(channels), kWordChannels.text());
}

void FormattedValueTexts::formatBitDepth(String& out, int64_t bits)
{
    if (bits == 32)
        out.assign8("32 bit float");
    else
        out.printf8("%d bit", int32_t(bits));
}

void FormattedValueTexts::formatSampleRate(String& out, int64_t rate) { out.printf8("%.3f kHz", double(rate) / 1000.0); }

void FormattedValueTexts::formatBitRate(String& out, int64_t rate) { out.printf8("%d kBit/s", int32_t(rate / 1000)); }

void FormattedValueTexts::formatDateTime(String& out, int64_t seconds)
{
    const CmTime time(uint32_t(seconds & 0xFFFFFFFF));
    String timeOfDay;
    time.format(timeOfDay, true);
    String date;
    if (time.getDate().format(date, 0)) {
        date.append16(u" ");
        date.append(timeOfDay);
        out = date;
    } else {
        out = timeOfDay;
    }
}

void FormattedValueTexts::formatSize(String& out, double bytes)
{
    static const UTranslatedString* const kUnits[] = {&kWordKilobytes, &kWordMegabytes, &kWordGigabytes};
    int32_t divisions = 0;
    while (bytes > 1024.0 && divisions < 3) {
        bytes /= 1024.0;
        ++divisions;
    }
    if (divisions == 0)
        out.printf16(u"%d %s", truncateToInt32(bytes), kWordBytes.text());
    else
        out.printf16(u"%.2f %s", bytes, kUnits[divisions - 1]->text());
}

bool FormattedValueTexts::parseSize(const ConstString& text, int64_t& out)
{
    String upper(text);
    upper.toWideString();
    upper.toUpper();
    double factor = 1.0;
    if (upper.findNextChar16(0, u'K') >= 0)
        factor = 1024.0;
    else if (upper.findNextChar16(0, u'M') >= 0)
        factor = 1048576.0;
    else if (upper.findNextChar16(0, u'G') >= 0)
        factor = 1073741824.0;
    double number = 0.0;
    if (!text.scanFloat(number, 0, true))
        return false;
    const double value = number * factor + 0.5;
    // 2^63 is exact; anything at or beyond it (or not a number) does not fit.
    if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0))
        return false;
    out = static_cast<int64_t>(value);
    return true;
}

bool FormattedValueTexts::parseDateTime(const ConstString& text, int64_t& out)
{
    String whole(text);
    whole.toWideString();
    String datePart;
    String timePart(u"0:00:00");
    const int32_t blank = whole.findNextChar16(0, u' ');
    if (blank < 0) {
        datePart = whole;
    } else {
        whole.extract(datePart, 0, blank);
        if (!whole.extract(timePart, blank + 1))
            timePart.assign16(u"");
    }
    CmDate date;
    CmTime timeOfDay;
    if (!date.parse(datePart) || !timeOfDay.parse(timePart))
        return false;
    int32_t hour = 0, minute = 0, second = 0;
    timeOfDay.getTimeOfDay(hour, minute, second);
    if (!CmTime::isInRange(date, hour, minute, second))
        return false;
    out = CmTime(date, timeOfDay).getSeconds();
    return true;
}

void FormattedValueTexts::formatDuration(String& out, uint32_t seconds, bool coarse)
{
    if (seconds <= 60) {
        out.printf16(u"%u %s", seconds, unitWord(seconds, kWordSecond, kWordSeconds));
        return;
    }
    out.assign16(u"");
    uint32_t days = seconds / 86400;
    uint32_t hours = seconds % 86400 / 3600;
    const uint32_t minutes = seconds % 3600 / 60;
    const uint32_t rest = seconds % 60;
    if (days == 1 && hours == 0) {
        days = 0;
        hours = 24;
    }
    if (days)
        appendCount(out, days, unitWord(days, kWordDay, kWordDays));
    if (hours)
        appendCount(out, hours, unitWord(hours, kWordHour, kWordHours));
    if (minutes && !(coarse && days))
        appendCount(out, minutes, unitWord(minutes, kWordMinute, kWordMinutes));
    if (rest && !(coarse && (days || hours)))
        appendCount(out, rest, unitWord(rest, kWordSecond, kWordSeconds));
}

void FormattedValueTexts::formatDouble(String& out, double x, int32_t decimals)
{
    if (decimals >= 0) {
        if (std::signbit(x) && (x == 0.0 || -x * std::pow(10.0, decimals) < 0.5))
            x = 0.0;
        char format[24];
        std::snprintf(format, sizeof format, "%%.%dlf", decimals);
        out.printf8(format, x);
        return;
    }
    out.printf8("%.2lf", x);
    const int32_t n = out.length();
    if (n >= 2 && out.getChar8(n - 1) == '0' && out.getChar8(n - 2) == '0')
        out.remove(n - 2);
    else if (n >= 1 && out.getChar8(n - 1) == '0')
        out.remove(n - 1);
}

void FormattedValueTexts::makeCopyName(String& name)
{
    const char16_t* word = kWordCopy.text();
    if (name.findNext(0, ConstString(word)) < 0) {
        name.append16(u" ");
        name.append16(word);
    } else {
        name.incrementTrailingNumber(0, u' ', 2);
    }
}

void FormattedValueTexts::formatClock(String& out, uint32_t seconds, bool zeroPadded, ClockUnit unit)
{
    const uint32_t hours = seconds / 3600;
    const uint32_t minutes = seconds % 3600 / 60;
    const uint32_t rest = seconds % 60;
    uint32_t largest = rest;
    const char* letter = "s";
    const UTranslatedString* singular = &kWordSecond;
    const UTranslatedString* plural = &kWordSeconds;
    if (hours) {
        out.printf8(zeroPadded ? "%.2u:%.2u:%.2u" : "%u:%.2u:%.2u", hours, minutes, rest);
        largest = hours;
        letter = "h";
        singular = &kWordHour;
        plural = &kWordHours;
    } else if (minutes) {
        out.printf8(zeroPadded ? "%.2u:%.2u" : "%u:%.2u", minutes, rest);
        largest = minutes;
        letter = "m";
        singular = &kWordMinute;
        plural = &kWordMinutes;
    } else {
        out.printf8(zeroPadded ? "%.2u" : "%u", rest);
    }
    if (unit == kUnitLetter) {
        out.append8(" ");
        out.append8(letter);
    } else if (unit == kUnitWord) {
        out.append8(" ");
        out.append16(unitWord(largest, *singular, *plural));
    }
}

void FormattedValueTexts::formatHms(String& out, uint32_t seconds, bool zeroPadded)
{
    out.printf8(zeroPadded ? "%.2u:%.2u:%.2u" : "%u:%.2u:%.2u", seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

} // namespace vorn
