// FixedString16 and the bounded 16-bit copies.
#include "base/textbuffer.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace vorn {

namespace {

// The count of characters a copy may take: min(n, capacity), all of capacity for n < 0.
int32_t copyLimit(int32_t capacity, int32_t n)
{
    return n < 0 ? capacity : std::min(n, capacity);
}

template <class Dst, class Src, class Convert>
void boundedCopy(Dst* dst, int32_t capacity, const Src* src, int32_t n, Convert convert)
{
    if (!dst || capacity <= 0)
        return;
    // With a null source the slots before the last keep what they held.
    if (src) {
        const int32_t limit = copyLimit(capacity, n);
        for (int32_t i = 0; i < limit; ++i) {
            dst[i] = convert(src[i]);
            // The test looks at the source character, not the converted one: U+0100 narrows to a
            // zero byte, yet the copy goes on past it.
            if (src[i] == 0)
                break;
        }
    }
    // With four slots, "abcd" is first copied whole and then loses its d here.
    dst[capacity - 1] = 0;
}

} // namespace

int32_t fixedLength16(const char16_t* text, int32_t capacity)
{
    if (!text || capacity == 0)
        return 0;
    int32_t length = 0;
    // The bound is tested before the read, so a full array without a terminator is not read past
    // its end.
    while ((capacity < 0 || length < capacity) && text[length] != 0)
        ++length;
    return length;
}

void fixedCopy16(char16_t* dst, int32_t capacity, const char16_t* src, int32_t n)
{
    boundedCopy(dst, capacity, src, n, [](char16_t c) { return c; });
}

void fixedWiden(char16_t* dst, int32_t capacity, const char* src, int32_t n)
{
    // The step through int8_t makes the sign extension the same whether the platform's char is
    // signed or not.
    boundedCopy(dst, capacity, src, n,
                [](char c) { return static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(c))); });
}

void fixedNarrow(char* dst, int32_t capacity, const char16_t* src, int32_t n)
{
    boundedCopy(dst, capacity, src, n, [](char16_t c) { return static_cast<char>(c & 0xFF); });
}

void FixedString16::append(const char16_t* src, int32_t n)
{
    if (!buffer_ || capacity_ <= 0)
        return;
    const int32_t length = getLength();
    fixedCopy16(buffer_ + length, capacity_ - length, src, n);
    // This matters when the array is full without a terminator: the copy then gets a capacity of 0
    // and writes nothing, and the last character gives way to the terminator.
    buffer_[capacity_ - 1] = 0;
}

void FixedString16::copyTo(char16_t* dst, int32_t dstCapacity) const
{
    // Passing capacity_ as the count keeps the copy from reading past an unterminated array.
    fixedCopy16(dst, dstCapacity, buffer_, capacity_);
}

void FixedString16::toAscii(char* dst, int32_t dstCapacity) const
{
    fixedNarrow(dst, dstCapacity, buffer_, capacity_);
}

bool FixedString16::scanFloat(double& out) const
{
    std::string text;
    try {
        text.resize(size_t(getLength()));
    } catch (const std::bad_alloc&) {
        return false;
    }
    toScanText(text.data(), int32_t(text.size()));
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(start, &end);
    // ERANGE also reports underflow, so only an infinite result is refused: "1e999" fails, while a
    // number too small for a double is taken as strtod rounds it.
    if (end == start || (errno == ERANGE && std::isinf(value)))
        return false;
    out = value;
    return true;
}

bool FixedString16::scanInt(int64_t& out) const
{
    std::string text;
    try {
        text.resize(size_t(getLength()));
    } catch (const std::bad_alloc&) {
        return false;
    }
    toScanText(text.data(), int32_t(text.size()));
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(start, &end, 10);
    // strtoll clamps a number out of range and tells so only through errno, hence the reset above.
    // Text behind the digits is ignored: "12ab" gives 12.
    if (end == start || errno == ERANGE)
        return false;
    out = int64_t(value);
    return true;
}

void FixedString16::toScanText(char* out, int32_t outCapacity) const
{
    // Taking the low byte instead would turn U+0131 into the digit 1. The caller passes
    // getLength() as outCapacity, which keeps the reads inside the array.
    for (int32_t i = 0; i < outCapacity; ++i)
        out[i] = buffer_[i] < 0x80 ? static_cast<char>(buffer_[i]) : '\x7F';
}

void FixedString16::printFloat(double x, int32_t precision)
{
    // More decimals than the array holds cannot be shown, and the C formatter needs no more
    // than about 310 digits before the point.
    char text[768];
    // The longest text is a sign, 309 digits, the point and 400 decimals, 711 characters, which
    // fits.
    const int32_t shown = std::min({precision, capacity_, int32_t(400)});
    std::snprintf(text, sizeof(text), "%.*f", int(shown), x);
    writePrinted(text);
}

void FixedString16::printInt(int64_t v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%" PRId64, v);
    writePrinted(text);
}

void FixedString16::writePrinted(const char* text)
{
    if (!buffer_ || capacity_ <= 0)
        return;
    int32_t i = 0;
    // Stopping at capacity_ - 1 leaves a slot for the terminator: "12345" in four slots becomes
    // "123".
    for (; i < capacity_ - 1 && text[i] != 0; ++i)
        buffer_[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    buffer_[i] = 0;
}

} // namespace vorn
