// Time as text: format names, formatting of field records right to left, and parsing typed
// texts into field records.
#include "transport/ttimetext.h"

#include "base/clampedint.h"
#include "base/fstring.h"
#include "collect/utranslatedstring.h"
#include "transport/ttime.h"
#include "transport/ttimefields.h"


namespace vorn {

namespace {

// Text and time values meet in a TTimeFields record: TTime::toString fills one and hands it to
// formatTimeFields, while TTime::fromString has parseTimeFields fill one and converts it into a
// value. Both directions take visible range, field widths and display numbers from the record, so
// a change to a kind's layout affects both. TypedText trims and bounds the input before parsing,
// and parseDigits limits the size of each number. The names below are looked up with the kind as
// index, so their order must follow the kind values.
const UTranslatedString kFormatNames[kTimeBars] = {
    UTranslatedString("Bars+Beats"),
    UTranslatedString("Seconds"),
    UTranslatedString("24 fps"),
    UTranslatedString("25 fps"),
    UTranslatedString("29.97 fps"),
    UTranslatedString("30 fps"),
    UTranslatedString("29.97 dfps"),
    UTranslatedString("30 dfps"),
    UTranslatedString("Feet+Frames 16mm"),
    UTranslatedString("Feet+Frames 35mm"),
    UTranslatedString("Samples"),
    UTranslatedString("%d fps (User)"),
    UTranslatedString("23.98 fps"),
    UTranslatedString("24.98 fps"),
    UTranslatedString("59.94 fps"),
    UTranslatedString("60 fps"),
};
const UTranslatedString kTimecodeGroup("Timecode");

// Digits of a number, least significant first; answers their count (a "-" counts as one).
int32_t digitsOf(int64_t value, char16_t* out)
{
    const bool negative = value < 0;
    // Negating in unsigned arithmetic keeps the smallest int64_t defined: its magnitude,
    // 9223372036854775808, does not fit the signed type.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    int32_t n = 0;
    // The body runs once even for 0, which gives one "0". The longest result is 19 digits and a
    // sign, within the 24 units formatTimeFields provides.
    do {
        out[n++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        out[n++] = u'-';
    return n;
}

bool isDigit(char16_t c)
{
    // ASCII digits only, because parseDigits subtracts u'0' from what passes here.
    return c >= u'0' && c <= u'9';
}

bool isSeparator(char16_t c)
{
    // A character that separatorAfter can put between fields must be accepted here, or formatted
    // text would not parse again.
    return c == u' ' || c == u':' || c == u';' || c == u'.' || c == u'\'' || c == u'+';
}

// More digits than this in one field cannot be a time.
constexpr int32_t kMaxDigits = 18;
// The largest number of kMaxDigits digits.
constexpr int64_t kLargestTypedNumber = 999999999999999999;

// The typed text without its surrounding spaces, as 16-bit units.
struct TypedText
{
    explicit TypedText(const ConstString& text)
    {
        int32_t begin = 0;
        int32_t end = text.length();
        while (begin < end && text.getChar16(begin) == u' ')
            begin++;
        while (end > begin && text.getChar16(end - 1) == u' ')
            end--;
        for (int32_t i = begin; i < end && length < kCapacity; i++)
            units[length++] = text.getChar16(i);
        // Measured after trimming, so surrounding spaces never make a text too long. The units are
        // then cut at the capacity, and parseTimeFields must check this flag before using them.
        tooLong = end - begin > kCapacity;
    }

    static constexpr int32_t kCapacity = 128;
    char16_t units[kCapacity] = {};
    int32_t length = 0;
    bool tooLong = false;
};

bool parseDigits(const char16_t* from, int32_t count, int64_t& value)
{
    // Eighteen nines fit in an int64_t, but 19 digits can exceed its maximum, so the count is
    // checked before the loop. A count of 0 gives 0, which is how an empty field reads.
    if (count > kMaxDigits)
        return false;
    value = 0;
    for (int32_t i = 0; i < count; i++)
        value = value * 10 + (from[i] - u'0');
    return true;
}

} // namespace

const char16_t* timeFormatName(int32_t kind)
{
    if (kind < 0 || kind >= kTimeBars)
        return u"";
    if (kind != kTimeUser)
        return kFormatNames[kind].text();
    static String userName;
    static int32_t userNameRate = 0;
    const int32_t rate = getUserFrameRate();
    // The empty check makes the first call build the name whatever the rate is.
    if (rate != userNameRate || userName.isEmpty()) {
        // The rate goes in where the translation has "%d"; the translation is no format string.
        String name;
        name.assign16(kFormatNames[kTimeUser].text());
        String digits;
        digits.fromInt64(rate);
        const int32_t at = name.findNext(0, ConstString(u"%d"));
        if (at >= 0)
            name.replace(at, 2, digits);
        userName.moveFrom(name);
        userNameRate = rate;
    }
    return userName.text16();
}

const char16_t* timeFormatGroupName(int32_t kind)
{
    if (isTimecodeKind(kind) && kind != kTimeUser)
        return kTimecodeGroup.text();
    return timeFormatName(kind);
}

void formatTimeFields(const TTimeFields& fields, bool compact, String& text)
{
    constexpr int32_t kBufferSize = 64;
    char16_t buffer[kBufferSize];
    // The buffer fills from its end downwards, so digits that arrive least significant first land
    // in reading order.
    int32_t pos = kBufferSize;
    char16_t digits[24];

    if (fields.kind == kTimeSamples) {
        int32_t n = digitsOf(fields.getNumber(0), digits);
        for (int32_t i = 0; i < n; i++)
            buffer[--pos] = digits[i];
        // Sample counts show at least four digits: 7 becomes "0007", and -7 becomes "-0007".
        for (; n < 4; n++)
            buffer[--pos] = u'0';
        if (fields.isNegative())
            buffer[--pos] = u'-';
        text.append16(buffer + pos, kBufferSize - pos);
        return;
    }

    int32_t first = 0;
    int32_t last = 0;
    fields.visibleRange(fields.kind == kTimeTicks, first, last);
    for (int32_t a = last; a >= first; a--) {
        const int64_t v = fields.getDisplayNumber(a);
        const int32_t n = digitsOf(v, digits);
        int32_t width = fields.fieldWidth(a);
        // The first field widens to hold its whole number; a later field keeps its width and shows
        // only its lowest digits.
        if (a == first && n > width)
            width = n;
        int32_t written = 0;
        for (; written < width && written < n; written++)
            buffer[--pos] = digits[written];
        if (a != first && !(fields.kind == kTimeTicks && compact)) {
            // A negative number is padded with spaces, since its "-" is already written: -3 in a
            // width of 3 gives " -3".
            for (; written < width; written++)
                buffer[--pos] = v >= 0 ? u'0' : u' ';
        }
        if (a == first)
            break;
        if (a > 0)
            buffer[--pos] = fields.separatorAfter(a - 1);
    }
    // A negative first number already brought its own "-" from digitsOf, so a second one is
    // avoided.
    if (fields.isNegative() && fields.getDisplayNumber(first) >= 0)
        buffer[--pos] = u'-';
    text.append16(buffer + pos, kBufferSize - pos);
}

bool parseTimeFields(const ConstString& text, TTimeFields& fields)
{
    TypedText typed(text);
    if (typed.tooLong || typed.length == 0)
        return false;
    const char16_t* units = typed.units;
    int32_t begin = 0;
    int32_t end = typed.length;
    // Only a "-" in first place sets the sign. A later one fails the character check, or is
    // dropped in a sample count.
    const bool negative = units[0] == u'-';
    if (negative)
        begin++;
    // Only kind and length flag are carried over, so on success the caller's other field options
    // are replaced; TTimeValue::setFields applies its own again.
    TTimeFields record(fields.kind);
    record.setLength(fields.isLength());
    // A sample count is every digit of the text; other characters in it are ignored.
    if (record.kind == kTimeSamples) {
        char16_t digits[TypedText::kCapacity];
        int32_t count = 0;
        // "44.100" therefore reads as 44100 samples.
        for (int32_t i = begin; i < end; i++)
            if (isDigit(units[i]))
                digits[count++] = units[i];
        int64_t samples = 0;
        if (count == 0 || !parseDigits(digits, count, samples))
            return false;
        record.setNumber(0, samples);
    } else {
        bool anyDigit = false;
        for (int32_t i = begin; i < end; i++) {
            if (isDigit(units[i]))
                anyDigit = true;
            else if (!isSeparator(units[i]))
                return false;
        }
        if (!anyDigit)
            return false;
        int32_t first = 0;
        int32_t last = 0;
        record.visibleRange(true, first, last);
        if (record.kind == kTimeTicks) {
            int32_t at = begin;
            for (int32_t field = first; field <= last && at < end; field++) {
                // One digit more than the limit is let in, so that an overlong run reaches
                // parseDigits and is refused there.
                const int32_t width = field == first ? kMaxDigits + 1 : record.fieldWidth(field);
                int32_t n = 0;
                while (at + n < end && n < width && isDigit(units[at + n]))
                    n++;
                int64_t number = 0;
                if (!parseDigits(units + at, n, number))
                    return false;
                record.setDisplayNumber(field, number);
                at += n;
                // One separator is skipped per field: "1..3" sets the second field's display
                // number to 0 and the third's to 3.
                if (at < end && !isDigit(units[at]))
                    at++;
            }
            if (at < end)
                return false;
        } else {
            int32_t at = end;
            for (int32_t field = last; field >= first && at > begin; field--) {
                const int32_t width = field == first ? kMaxDigits + 1 : record.fieldWidth(field);
                int32_t n = 0;
                while (at - n > begin && n < width && isDigit(units[at - n - 1]))
                    n++;
                int64_t number = 0;
                if (!parseDigits(units + at - n, n, number))
                    return false;
                record.setDisplayNumber(field, number);
                at -= n;
                // A trailing separator also ends a field: "5:" leaves the last field 0 and puts 5
                // in the one before it.
                if (at > begin && !isDigit(units[at - 1]))
                    at--;
            }
            if (at > begin)
                return false;
        }
    }
    record.setNegative(negative);
    record.roundUpSkippedLabel();
    // The carry of drop-frame fields can take the first field past the digits a typed field
    // holds: shown, that text would not read back.
    int32_t first = 0;
    int32_t last = 0;
    record.visibleRange(true, first, last);
    if (record.getDisplayNumber(first) > kLargestTypedNumber)
        return false;
    // Every failure returns before this assignment, which keeps the caller's record intact.
    fields = record;
    return true;
}

void TTime::toString(String& text) const
{
    TTimeFields fields(getKind());
    toFields(fields, *this);
    formatTimeFields(fields, false, text);
}

int32_t TTime::fromString(const ConstString& text)
{
    TTimeFields fields(getKind());
    if (parseTimeFields(text, fields)) {
        // The copy gives fromFields this time's domain to convert into; a failed conversion leaves
        // value_ alone, and the returned number does not tell the caller so.
        TTime parsed(*this);
        if (fromFields(fields, parsed))
            value_ = parsed.value_;
    }
    return truncateToInt32(value_);
}

} // namespace vorn
