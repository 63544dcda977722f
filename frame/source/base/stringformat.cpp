// The string family's formatting, number reading, copying out, variants and concatenation.
#include "base/fstring.h"

#include "base/fuid.h"
#include "base/stringdetail.h"
#include "base/stringtable.h"
#include "base/textconvert.h"

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vorn {

namespace {

constexpr int32_t kFormatBufferSize = 4096;

// Turns the Windows length modifiers of a printf format into the C library's: "I64" becomes
// "ll", "I32" goes, "I" becomes "z". The copy is never longer than the format.
void translateFormat(const char* format, char* out)
{
    while (*format) {
        const char c = *format++;
        *out++ = c;
        if (c != '%')
            continue;
        if (*format == '%') {
            *out++ = *format++;
            continue;
        }
        while (*format && std::strchr("-+ #0123456789.*", *format))
            *out++ = *format++;
        if (format[0] == 'I' && format[1] == '6' && format[2] == '4') {
            *out++ = 'l';
            *out++ = 'l';
            format += 3;
        } else if (format[0] == 'I' && format[1] == '3' && format[2] == '2') {
            format += 3;
        } else if (format[0] == 'I') {
            *out++ = 'z';
            ++format;
        }
    }
    *out = 0;
}

// The output of the 16-bit formatter: at most kFormatBufferSize - 1 units, always terminated.
struct Output16
{
    char16_t text[kFormatBufferSize];
    int32_t length = 0;

    void put(char16_t unit)
    {
        if (length < kFormatBufferSize - 1)
            text[length++] = unit;
    }
    void pad(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            put(u' ');
    }
};

// One conversion of a 16-bit format, parsed.
struct Spec
{
    char flags[8] = {};
    int32_t flagCount = 0;
    bool leftAlign = false;
    int32_t width = -1;
    int32_t precision = -1;
    enum Size { kDefault, kChar, kShort, kLong, kLongLong, kSize, kMax, kPtrDiff, kLongDouble } size = kDefault;
    bool narrowText = false; // %hs, %hc, %S, %C: 8-bit argument
    char conversion = 0;
};

int32_t readNumber(const char16_t*& format)
{
    int64_t value = 0;
    while (*format >= u'0' && *format <= u'9') {
        if (value < kFormatBufferSize)
            value = value * 10 + (*format - u'0');
        ++format;
    }
    return static_cast<int32_t>(value > kFormatBufferSize ? kFormatBufferSize : value);
}

// Formats one numeric conversion with the C library into out.
void formatNumber(const Spec& spec, va_list& arguments, Output16& out)
{
    char pattern[40];
    int32_t k = 0;
    pattern[k++] = '%';
    for (int32_t i = 0; i < spec.flagCount; ++i)
        pattern[k++] = spec.flags[i];
    k += std::snprintf(pattern + k, sizeof(pattern) - size_t(k), "%s", "*.*");
    const char* modifier = "";
    const bool isInteger = std::strchr("diouxX", spec.conversion) != nullptr;
    if (isInteger) {
        switch (spec.size) {
        case Spec::kChar: modifier = "hh"; break;
        case Spec::kShort: modifier = "h"; break;
        case Spec::kLong: modifier = "l"; break;
        case Spec::kLongLong: modifier = "ll"; break;
        case Spec::kSize: modifier = "z"; break;
        case Spec::kMax: modifier = "j"; break;
        case Spec::kPtrDiff: modifier = "t"; break;
        default: break;
        }
    } else if (spec.size == Spec::kLongDouble && spec.conversion != 'p') {
        modifier = "L";
    }
    std::snprintf(pattern + k, sizeof(pattern) - size_t(k), "%s%c", modifier, spec.conversion);
    // The C library treats a negative precision as absent; a negative width cannot occur here.
    const int width = spec.width < 0 ? 0 : spec.width;
    const int precision = spec.precision;
    char text[kFormatBufferSize];
    int written = 0;
    const bool isSigned = spec.conversion == 'd' || spec.conversion == 'i';
    if (isInteger) {
        switch (spec.size) {
        case Spec::kLong:
            written = isSigned ? std::snprintf(text, sizeof text, pattern, width, precision, va_arg(arguments, long))
                               : std::snprintf(text, sizeof text, pattern, width, precision,
                                               va_arg(arguments, unsigned long));
            break;
        case Spec::kLongLong:
            written = isSigned ? std::snprintf(text, sizeof text, pattern, width, precision,
                                               va_arg(arguments, long long))
                               : std::snprintf(text, sizeof text, pattern, width, precision,
                                               va_arg(arguments, unsigned long long));
            break;
        case Spec::kSize:
            written = isSigned ? std::snprintf(text, sizeof text, pattern, width, precision,
                                               va_arg(arguments, ptrdiff_t))
                               : std::snprintf(text, sizeof text, pattern, width, precision,
                                               va_arg(arguments, size_t));
            break;
        case Spec::kMax:
            written = isSigned ? std::snprintf(text, sizeof text, pattern, width, precision,
                                               va_arg(arguments, intmax_t))
                               : std::snprintf(text, sizeof text, pattern, width, precision,
                                               va_arg(arguments, uintmax_t));
            break;
        case Spec::kPtrDiff:
            written = std::snprintf(text, sizeof text, pattern, width, precision, va_arg(arguments, ptrdiff_t));
            break;
        default:
            written = isSigned ? std::snprintf(text, sizeof text, pattern, width, precision, va_arg(arguments, int))
                               : std::snprintf(text, sizeof text, pattern, width, precision,
                                               va_arg(arguments, unsigned int));
            break;
        }
    } else if (spec.conversion == 'p') {
        written = std::snprintf(text, sizeof text, pattern, width, precision, va_arg(arguments, void*));
    } else if (spec.size == Spec::kLongDouble) {
        written = std::snprintf(text, sizeof text, pattern, width, precision, va_arg(arguments, long double));
    } else {
        written = std::snprintf(text, sizeof text, pattern, width, precision, va_arg(arguments, double));
    }
    if (written < 0)
        return;
    for (int i = 0; text[i] != 0; ++i)
        out.put(static_cast<unsigned char>(text[i]));
}

// Formats a text or character conversion: width and precision count characters.
template <class T>
void formatText(const Spec& spec, const T* text, int32_t available, Output16& out)
{
    int32_t n = available;
    if (spec.precision >= 0 && spec.precision < n)
        n = spec.precision;
    const int32_t padding = spec.width > n ? spec.width - n : 0;
    if (!spec.leftAlign)
        out.pad(padding);
    for (int32_t i = 0; i < n; ++i) {
        if constexpr (sizeof(T) == 1)
            out.put(widenSystemChar(text[i]));
        else
            out.put(text[i]);
    }
    if (spec.leftAlign)
        out.pad(padding);
}

// The characters of a text argument that a conversion may read: never more than its precision.
template <class T>
int32_t textLength(const Spec& spec, const T* text)
{
    const int32_t limit = spec.precision >= 0 && spec.precision < kFormatBufferSize ? spec.precision : kFormatBufferSize;
    return static_cast<int32_t>(detail::cappedLength(text, limit));
}

void format16(const char16_t* format, va_list& arguments, Output16& out)
{
    while (*format) {
        const char16_t c = *format++;
        if (c != u'%') {
            out.put(c);
            continue;
        }
        if (*format == u'%') {
            out.put(u'%');
            ++format;
            continue;
        }
        Spec spec;
        while (*format != 0 && *format < 0x80 && std::strchr("-+ #0", static_cast<char>(*format)) &&
               spec.flagCount < 7) {
            if (*format == u'-')
                spec.leftAlign = true;
            spec.flags[spec.flagCount++] = static_cast<char>(*format++);
        }
        if (*format == u'*') {
            spec.width = va_arg(arguments, int);
            if (spec.width < 0) {
                spec.leftAlign = true;
                spec.flags[spec.flagCount++] = '-';
                spec.width = spec.width == INT32_MIN ? kFormatBufferSize : -spec.width;
            }
            if (spec.width > kFormatBufferSize)
                spec.width = kFormatBufferSize;
            ++format;
        } else {
            spec.width = readNumber(format);
        }
        if (*format == u'.') {
            ++format;
            if (*format == u'*') {
                spec.precision = va_arg(arguments, int);
                if (spec.precision > kFormatBufferSize)
                    spec.precision = kFormatBufferSize;
                ++format;
            } else {
                spec.precision = readNumber(format);
            }
        }
        if (format[0] == u'I' && format[1] == u'6' && format[2] == u'4') {
            spec.size = Spec::kLongLong;
            format += 3;
        } else if (format[0] == u'I' && format[1] == u'3' && format[2] == u'2') {
            format += 3;
        } else if (format[0] == u'I') {
            spec.size = Spec::kSize;
            ++format;
        } else if (format[0] == u'h' && format[1] == u'h') {
            spec.size = Spec::kChar;
            format += 2;
        } else if (format[0] == u'h') {
            spec.size = Spec::kShort;
            spec.narrowText = true;
            ++format;
        } else if (format[0] == u'l' && format[1] == u'l') {
            spec.size = Spec::kLongLong;
            format += 2;
        } else if (format[0] == u'l' || format[0] == u'w') {
            spec.size = Spec::kLong;
            ++format;
        } else if (format[0] == u'z') {
            spec.size = Spec::kSize;
            ++format;
        } else if (format[0] == u'j') {
            spec.size = Spec::kMax;
            ++format;
        } else if (format[0] == u't') {
            spec.size = Spec::kPtrDiff;
            ++format;
        } else if (format[0] == u'L') {
            spec.size = Spec::kLongDouble;
            ++format;
        }
        const char16_t conversion = *format;
        if (conversion == 0)
            break;
        ++format;
        switch (conversion) {
        case u'd': case u'i': case u'o': case u'u': case u'x': case u'X': case u'f': case u'F': case u'e':
        case u'E': case u'g': case u'G': case u'a': case u'A': case u'p':
            spec.conversion = static_cast<char>(conversion);
            formatNumber(spec, arguments, out);
            break;
        case u'S':
        case u's':
            if (conversion == u'S' || spec.narrowText) {
                const char* text = va_arg(arguments, const char*);
                if (!text)
                    text = "(null)";
                formatText(spec, text, textLength(spec, text), out);
            } else {
                const char16_t* text = va_arg(arguments, const char16_t*);
                if (!text)
                    text = u"(null)";
                formatText(spec, text, textLength(spec, text), out);
            }
            break;
        case u'C':
        case u'c': {
            const int value = va_arg(arguments, int);
            if (conversion == u'C' || spec.narrowText) {
                const char one = static_cast<char>(value);
                formatText(spec, &one, 1, out);
            } else {
                const char16_t one = static_cast<char16_t>(value);
                formatText(spec, &one, 1, out);
            }
            break;
        }
        case u'n':
            // Writing the count through an argument is refused; the argument is passed over.
            va_arg(arguments, void*);
            break;
        default:
            out.put(u'%');
            out.put(conversion);
            break;
        }
    }
    out.text[out.length] = 0;
}

// An 8-bit copy of a view (a 16-bit text narrowed with the system code page).
bool narrowedCopy(const ConstString& source, String& copy)
{
    copy.assign(source);
    if (copy.length() != source.length())
        return false;
    return copy.toMultiByte(kCodePageSystem);
}

// Reads one number at each position from index on (only at index without skip) of a terminated
// 8-bit text of the given length; parse(at, end), end the terminator, answers whether a number
// was found at a position. In line in each caller, so that the parsed value stays in registers.
template <class Parse>
[[gnu::always_inline]] inline bool scanPositions(const char* text, int32_t length, int32_t index, bool skip,
                                                 Parse parse)
{
    for (int32_t at = index; at < length; ++at) {
        if (parse(text + at, text + length))
            return true;
        if (!skip)
            return false;
    }
    return false;
}

// A 16-bit source narrowed into a copy (false when it cannot be) and read over the copy's own
// length, which is shorter where narrowing joins a surrogate pair into one character. Out of
// line, so that the in-place reading of 8-bit texts keeps no copy on its stack.
template <class Parse>
[[gnu::noinline]] bool scanNarrowedCopy(const ConstString& source, int32_t index, bool skip, Parse parse)
{
    String copy;
    return narrowedCopy(source, copy) && scanPositions(copy.text8(), copy.length(), index, skip, parse);
}

// The same over the source's 8-bit form: an 8-bit text (narrow, the source's own buffer, of the
// given length) is read in place, a 16-bit one through a narrowed copy.
template <class Parse>
[[gnu::always_inline]] inline bool scanAt(const ConstString& source, const char* narrow, int32_t length,
                                          int32_t index, bool skip, Parse parse)
{
    if (!source.isWide())
        return scanPositions(narrow, length, index, skip, parse);
    return scanNarrowedCopy(source, index, skip, parse);
}

// A decimal digit of an 8-bit text, tested in the char's own width: widening it first costs a
// conversion in every step of the digit loops.
inline bool isDecimalDigit(char c) { return static_cast<unsigned>(c - '0') <= 9; }

// Passes over the white space and the one sign that strtoll and strtod take before a number;
// negative tells whether the sign was a minus. The sign is kept in a local, as a store through
// negative could alias the text and make every later read of it load again.
inline const char* skipSpaceAndSign(const char* p, bool& negative)
{
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const char sign = *p;
    negative = sign == '-';
    return sign == '+' || sign == '-' ? p + 1 : p;
}

// A decimal number as strtoll and strtoull read it in the C locale (the program sets no other):
// white space, a sign, then digits; false when no digit follows. Otherwise answers true after
// handing the value of the digits, whether the sign was a minus and whether the digits exceed
// 64 bits to store, which writes the result. Their library forms cost several times more.
// store is called in line, so that nothing passes through memory on the way.
template <class Store>
[[gnu::always_inline]] inline bool parseDecimal(const char* at, Store store)
{
    bool negative = false;
    const char* p = skipSpaceAndSign(at, negative);
    if (!isDecimalDigit(*p))
        return false;
    // Nineteen digits always fit in 64 bits; only those after them are checked.
    uint64_t sum = 0;
    for (int32_t n = 0; n < 19 && isDecimalDigit(*p); ++n, ++p)
        sum = sum * 10 + static_cast<uint64_t>(*p - '0');
    bool over = false;
    for (; isDecimalDigit(*p); ++p) {
        const uint64_t digit = static_cast<uint64_t>(*p - '0');
        if (sum > (UINT64_MAX - digit) / 10)
            over = true;
        else
            sum = sum * 10 + digit;
    }
    store(sum, negative, over);
    return true;
}

// strtoll: out-of-range values clamp to the nearest end.
inline bool parseInt64(const char* at, int64_t& value)
{
    return parseDecimal(at, [&value](uint64_t magnitude, bool negative, bool overflow) {
        const uint64_t limit = negative ? uint64_t(1) << 63 : uint64_t(INT64_MAX);
        if (overflow || magnitude > limit)
            value = negative ? INT64_MIN : INT64_MAX;
        else
            value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    });
}

// strtoull: a minus sign negates in unsigned arithmetic; beyond 64 bits the value is UINT64_MAX.
inline bool parseUInt64(const char* at, uint64_t& value)
{
    return parseDecimal(at, [&value](uint64_t magnitude, bool negative, bool overflow) {
        value = overflow ? UINT64_MAX : (negative ? 0 - magnitude : magnitude);
    });
}

// The plain decimal forms go through std::from_chars, which costs a fraction of strtod and
// rounds the same (correctly); the others (hexadecimal, infinity, NaN with its payload, values
// out of range) go to strtod itself. end is the text's terminator: std::from_chars reads no
// further than the run of digits, points, exponent letters and signs that a decimal form is
// made of, so the whole rest of the text can be handed to it.
inline bool readDouble(const char* at, const char* end, double& value)
{
    bool negative = false;
    const char* p = skipSpaceAndSign(at, negative);
    const bool hexadecimal = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if ((isDecimalDigit(p[0]) && !hexadecimal) || (p[0] == '.' && isDecimalDigit(p[1]))) {
        double magnitude = 0;
        if (std::from_chars(p, end, magnitude, std::chars_format::general).ec == std::errc()) {
            value = negative ? -magnitude : magnitude;
            return true;
        }
    }
    char* stop = nullptr;
    value = std::strtod(at, &stop);
    return stop != at;
}

} // namespace

bool parseDouble(const char* text, int32_t length, double& value) { return readDouble(text, text + length, value); }

// Formatting ----------------------------------------------------------------------------------

String& String::printf8(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    vprintf8(format, arguments);
    va_end(arguments);
    return *this;
}

String& String::vprintf8(const char* format, va_list arguments)
{
    if (!format)
        return assign8("");
    detail::HeapBlock translated(std::malloc(std::strlen(format) + 1));
    if (!translated)
        return *this;
    translateFormat(format, static_cast<char*>(translated.get()));
    char text[kFormatBufferSize];
    if (std::vsnprintf(text, sizeof text, static_cast<const char*>(translated.get()), arguments) < 0)
        text[0] = 0;
    return assign8(text);
}

String& String::printf16(const char16_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    vprintf16(format, arguments);
    va_end(arguments);
    return *this;
}

String& String::vprintf16(const char16_t* format, va_list arguments)
{
    if (!format)
        return assign16(u"");
    Output16 out;
    va_list copy;
    va_copy(copy, arguments);
    format16(format, copy, out);
    va_end(copy);
    return assign16(out.text, out.length, false);
}

String& String::fromInt64(int64_t value)
{
    // The digits of "%I64d" without the detour through a format.
    char digits[24];
    const int32_t n = static_cast<int32_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    if (!isWide())
        return assign8(digits, n, false);
    char16_t wide[24];
    for (int32_t i = 0; i < n; ++i)
        wide[i] = static_cast<char16_t>(digits[i]);
    return assign16(wide, n, false);
}

String& String::fromDouble(double value)
{
    if (isWide())
        printf16(StringTable::instance().getString("%lf"), value);
    else
        printf8("%lf", value);
    const int32_t point = findPrevChar8(-1, '.');
    if (point < 0)
        return *this;
    int32_t last = storedLength() - 1;
    while (last > point + 1 && unitAt(last) == u'0')
        --last;
    remove(last + 1);
    return *this;
}

bool String::fromVariant(const FVariant& variant)
{
    switch (variant.getType() & ~uint16_t(FVariant::kOwner)) {
    case FVariant::kInteger:
        fromInt64(variant.getInt());
        return true;
    case FVariant::kFloat:
        fromDouble(variant.getFloat());
        return true;
    case FVariant::kString8:
        assign8(variant.getString8());
        return true;
    case FVariant::kString16:
        assign16(variant.getString16());
        return true;
    default:
        resize(0, isWide());
        return false;
    }
}

bool String::incrementTrailingNumber(uint32_t width, char16_t separator, int64_t minimum)
{
    if (width > 32)
        return false;
    uint64_t number = 1;
    int32_t cut = trailingNumberIndex(0);
    if (cut >= 0) {
        uint64_t found = 0;
        if (scanUInt64(found, cut, false))
            number = found == UINT64_MAX ? found : found + 1;
        if (separator != 0 && cut > 0 && unitAt(cut - 1) == separator)
            --cut;
        remove(cut);
    }
    if (minimum > 0 && number < static_cast<uint64_t>(minimum))
        number = static_cast<uint64_t>(minimum);
    if (separator != 0 && storedLength() > 0) {
        char byte = 0;
        if (!isWide() && narrowSystemChar(separator, byte))
            appendChar8(byte);
        else
            appendChar16(separator);
    }
    char digits[40];
    std::snprintf(digits, sizeof digits, "%0*llu", static_cast<int>(width), static_cast<unsigned long long>(number));
    if (isWide()) {
        String wide(digits);
        append(wide);
    } else {
        append8(digits);
    }
    return true;
}

// Reading numbers -----------------------------------------------------------------------------

bool ConstString::scanInt64(int64_t& value, int32_t index, bool skip) const
{
    if (!buffer_ || index < 0 || index >= storedLength())
        return false;
    int64_t parsed = 0;
    if (!scanAt(*this, buffer8(), storedLength(), index, skip,
                [&parsed](const char* at, const char*) { return parseInt64(at, parsed); }))
        return false;
    value = parsed;
    return true;
}

bool ConstString::scanUInt64(uint64_t& value, int32_t index, bool skip) const
{
    if (!buffer_ || index < 0 || index >= storedLength())
        return false;
    uint64_t parsed = 0;
    if (!scanAt(*this, buffer8(), storedLength(), index, skip,
                [&parsed](const char* at, const char*) { return parseUInt64(at, parsed); }))
        return false;
    value = parsed;
    return true;
}

bool ConstString::scanInt32(int32_t& value, int32_t index, bool skip) const
{
    int64_t wide = 0;
    if (!scanInt64(wide, index, skip))
        return false;
    value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
    return true;
}

bool ConstString::scanUInt32(uint32_t& value, int32_t index, bool skip) const
{
    uint64_t wide = 0;
    if (!scanUInt64(wide, index, skip))
        return false;
    value = static_cast<uint32_t>(wide);
    return true;
}

bool ConstString::scanHexByte(uint8_t& value, int32_t index, bool skip) const
{
    if (!buffer_ || index < 0 || index >= storedLength())
        return false;
    unsigned long parsed = 0;
    const auto parse = [&parsed](const char* at, const char*) {
        char* end = nullptr;
        parsed = std::strtoul(at, &end, 16);
        return end != at;
    };
    if (!scanAt(*this, buffer8(), storedLength(), index, skip, parse))
        return false;
    value = static_cast<uint8_t>(parsed);
    return true;
}

bool ConstString::scanFloat(double& value, int32_t index, bool skip) const
{
    if (!buffer_ || index < 0 || index >= storedLength())
        return false;
    double parsed = 0;
    const auto parse = [&parsed](const char* at, const char* end) { return readDouble(at, end, parsed); };
    // Only a decimal comma needs a changed copy; an 8-bit text without one is read in place.
    const int32_t length = storedLength();
    if (!isWide() && !std::memchr(buffer8() + index, ',', size_t(length - index))) {
        if (!scanAt(*this, buffer8(), length, index, skip, parse))
            return false;
    } else {
        String copy;
        if (!narrowedCopy(*this, copy))
            return false;
        const int32_t comma = copy.findNextChar8(index, ',');
        if (comma >= 0)
            copy.setChar8(comma, '.');
        if (!scanAt(copy, copy.text8(), copy.length(), index, skip, parse))
            return false;
    }
    value = parsed;
    return true;
}

// Values, copies and results ------------------------------------------------------------------

void ConstString::toVariant(FVariant& variant) const
{
    variant.empty();
    if (isWide())
        variant.setString16(text16(), false);
    else
        variant.setString8(text8(), false);
}

void ConstString::bufferToVariant(FVariant& variant) const
{
    variant.empty();
    if (isWide())
        variant.setString16(buffer16(), false);
    else
        variant.setString8(buffer8(), false);
}

void String::passToVariant(FVariant& variant)
{
    variant.empty();
    const int32_t n = storedLength();
    if (!buffer_ || n == 0) {
        if (isWide())
            variant.setString16(detail::kEmptyText16, false);
        else
            variant.setString8(detail::kEmptyText8, false);
        resize(0, isWide());
        return;
    }
    // The variant frees an owned text with delete[], so the text moves into a block of that kind.
    if (isWide()) {
        char16_t* text = new (std::nothrow) char16_t[size_t(n) + 1];
        if (!text)
            return;
        std::memcpy(text, buffer_, (size_t(n) + 1) * 2);
        variant.setString16(text, true);
    } else {
        char* text = new (std::nothrow) char[size_t(n) + 1];
        if (!text)
            return;
        std::memcpy(text, buffer_, size_t(n) + 1);
        variant.setString8(text, true);
    }
    resize(0, isWide());
}

bool ConstString::extract(String& destination, int32_t index, int32_t n) const
{
    const int32_t length = storedLength();
    if (!buffer_ || length == 0 || index < 0 || index >= length)
        return false;
    if (n < 0 || int64_t(index) + n > length)
        n = length - index;
    if (static_cast<const ConstString*>(&destination) == this) {
        destination.remove(index + n);
        destination.remove(0, index);
        return true;
    }
    if (isWide())
        destination.assign16(buffer16() + index, n, false);
    else
        destination.assign8(buffer8() + index, n, false);
    return destination.length() == n;
}

int32_t ConstString::copyTo8(char* buffer, int32_t index, int32_t n) const
{
    if (!buffer)
        return 0;
    buffer[0] = 0;
    const int32_t length = storedLength();
    if (!buffer_ || index < 0 || index >= length)
        return 0;
    if (isWide()) {
        String copy;
        if (!narrowedCopy(*this, copy))
            return 0;
        return copy.copyTo8(buffer, index, n);
    }
    const int32_t count = (n < 0 || n > length - index) ? length - index : n;
    std::memcpy(buffer, buffer8() + index, size_t(count));
    buffer[count] = 0;
    return count;
}

int32_t ConstString::copyTo16(char16_t* buffer, int32_t index, int32_t n) const
{
    if (!buffer)
        return 0;
    buffer[0] = 0;
    const int32_t length = storedLength();
    if (!buffer_ || index < 0 || index >= length)
        return 0;
    if (!isWide()) {
        String copy(*this);
        if (copy.length() != length || !copy.toWideString(kCodePageSystem))
            return 0;
        return copy.copyTo16(buffer, index, n);
    }
    const int32_t count = (n < 0 || n > length - index) ? length - index : n;
    std::memcpy(buffer, buffer16() + index, size_t(count) * 2);
    buffer[count] = 0;
    return count;
}

uint8_t* ConstString::toPascalString(uint8_t* out) const
{
    if (!out)
        return out;
    const int32_t length = buffer_ ? storedLength() : 0;
    if (length == 0) {
        out[0] = 0;
        return out;
    }
    if (isWide()) {
        String copy;
        if (!narrowedCopy(*this, copy)) {
            out[0] = 0;
            return out;
        }
        return copy.toPascalString(out);
    }
    const int32_t count = length < 255 ? length : 255;
    out[0] = static_cast<uint8_t>(count);
    // Characters 0 to count: for texts up to 255 characters the last one is the terminator.
    std::memcpy(out + 1, buffer8(), size_t(count) + 1);
    return out;
}

// Concatenation -------------------------------------------------------------------------------

String concatStringText8(const ConstString& string, const char* text)
{
    String result(string);
    result.append8(text);
    return result;
}

String concatStrings(const ConstString& string, const ConstString& other)
{
    String result(string);
    result.append(other);
    return result;
}

} // namespace vorn
