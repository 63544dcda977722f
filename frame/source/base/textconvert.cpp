// Code-page conversion, case mapping and precomposed folding of texts.
#include "base/textconvert.h"

#include "base/unicodetables.h"

#include <algorithm>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn {

namespace {

// Bytes 0x80 to 0x9F of Windows-1252; the five bytes the code page leaves undefined map to the
// C1 control of the same value, as the Windows conversion does.
const char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool isSystemCodePage(uint32_t codePage) { return codePage == kCodePageSystem || codePage == kCodePageWindows1252; }

bool inRanges(const unicode::Range* ranges, int32_t count, char16_t unit)
{
    int32_t low = 0;
    int32_t high = count - 1;
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        if (unit < ranges[middle].first)
            high = middle - 1;
        else if (unit > ranges[middle].last)
            low = middle + 1;
        else
            return true;
    }
    return false;
}

// Collects output units: counts them, and writes them while there is room.
template <class T>
struct Sink
{
    T* out;
    int32_t capacity;
    int64_t count = 0;
    bool overflow = false;

    void put(T unit)
    {
        if (out) {
            if (count >= capacity) {
                overflow = true;
                return;
            }
            out[count] = unit;
        }
        ++count;
    }
    // The answer of the conversion calls.
    int32_t result() const
    {
        if (overflow || count > INT32_MAX)
            return 0;
        return static_cast<int32_t>(count);
    }
};

// The input extent: a given length, or up to and including the terminator.
template <class T>
int64_t inputLength(const T* text, int32_t length)
{
    if (length >= 0)
        return length;
    int64_t n = 0;
    while (text[n] != 0)
        ++n;
    return n + 1;
}

// Decodes one UTF-8 sequence starting at text[i] (i < end) and advances i. Ill-formed input gives
// U+FFFD for each maximal ill-formed subpart, never reading at or past end.
uint32_t decodeUtf8(const unsigned char* text, int64_t& i, int64_t end)
{
    const unsigned char lead = text[i++];
    if (lead < 0x80)
        return lead;
    int trail = 0;
    uint32_t value = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return kReplacementChar16;
    }
    for (int k = 0; k < trail; ++k) {
        if (i >= end)
            return kReplacementChar16;
        const unsigned char byte = text[i];
        if (byte < low || byte > high)
            return kReplacementChar16;
        low = 0x80;
        high = 0xBF;
        value = (value << 6) | (byte & 0x3F);
        ++i;
    }
    return value;
}

// One code point as one unit or a surrogate pair.
void putUtf16(Sink<char16_t>& sink, uint32_t value)
{
    if (value >= 0x10000) {
        sink.put(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
        sink.put(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
    } else {
        sink.put(static_cast<char16_t>(value));
    }
}

// UTF-8 into out, which has room for as many units as the input has bytes: no unit takes less
// than a byte, so nothing is checked for room. ASCII goes 16 bytes at a time while 48 or more
// bytes remain: the 16 units stored may run past the ASCII, but every unit takes at most three
// bytes, so the output grows over all of them later and nothing is left written past the end.
// Well-formed two- and three-byte sequences are decoded directly, the rest by the general
// decoder. Answers the number of units.
int64_t decodeUtf8WithRoom(const unsigned char* bytes, int64_t end, char16_t* out)
{
    int64_t i = 0;
    int64_t n = 0;
    while (i < end) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
#if defined(__SSE2__)
            if (end - i >= 48) {
                const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), _mm_unpacklo_epi8(chunk, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n + 8), _mm_unpackhi_epi8(chunk, zero));
                const uint32_t high = static_cast<uint32_t>(_mm_movemask_epi8(chunk));
                const int64_t run = high ? __builtin_ctz(high) : 16;
                n += run;
                i += run;
                continue;
            }
#endif
            out[n++] = lead;
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF && end - i >= 2 && (bytes[i + 1] & 0xC0) == 0x80) {
            out[n++] = static_cast<char16_t>(((lead & 0x1F) << 6) | (bytes[i + 1] & 0x3F));
            i += 2;
            continue;
        }
        // E0 and ED limit their first trail byte (no overlong forms, no surrogates): left to the
        // general decoder.
        if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && end - i >= 3 && (bytes[i + 1] & 0xC0) == 0x80 &&
            (bytes[i + 2] & 0xC0) == 0x80) {
            out[n++] = static_cast<char16_t>(((lead & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) |
                                             (bytes[i + 2] & 0x3F));
            i += 3;
            continue;
        }
        const uint32_t value = decodeUtf8(bytes, i, end);
        if (value >= 0x10000) {
            out[n++] = static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
            out[n++] = static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
        } else {
            out[n++] = static_cast<char16_t>(value);
        }
    }
    return n;
}

bool findCase(const unicode::CaseRun* runs, int32_t count, char16_t unit, char16_t& mapped)
{
    for (int32_t k = 0; k < count; ++k) {
        const unicode::CaseRun& run = runs[k];
        if (unit < run.first)
            return false;
        if (unit <= run.last && (unit - run.first) % run.step == 0) {
            mapped = static_cast<char16_t>(unit + run.delta);
            return true;
        }
    }
    return false;
}

// The precomposed character of base and mark, or 0.
char16_t compose(char16_t base, char16_t mark)
{
    int32_t low = 0;
    int32_t high = unicode::kCompositionCount - 1;
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        const unicode::Composition& entry = unicode::kCompositions[middle];
        if (entry.base == base && entry.mark == mark)
            return entry.composed;
        if (entry.base < base || (entry.base == base && entry.mark < mark))
            low = middle + 1;
        else
            high = middle - 1;
    }
    return 0;
}

} // namespace

bool isSupportedCodePage(uint32_t codePage) { return isSystemCodePage(codePage) || codePage == kCodePageUtf8; }

char16_t widenSystemChar(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && byte < 0xA0)
        return kHigh1252[byte - 0x80];
    return byte;
}

bool narrowSystemChar(char16_t unit, char& out)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        out = static_cast<char>(unit);
        return true;
    }
    for (int k = 0; k < 32; ++k) {
        if (kHigh1252[k] == unit) {
            out = static_cast<char>(0x80 + k);
            return true;
        }
    }
    return false;
}

int32_t multiByteToWide(uint32_t codePage, const char* text, int32_t length, char16_t* out, int32_t capacity)
{
    if (!text || !isSupportedCodePage(codePage))
        return 0;
    if (capacity <= 0)
        out = nullptr;
    const int64_t end = inputLength(text, length);
    Sink<char16_t> sink{out, capacity};
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    if (isSystemCodePage(codePage)) {
        for (int64_t i = 0; i < end && !sink.overflow; ++i)
            sink.put(widenSystemChar(static_cast<char>(bytes[i])));
        return sink.result();
    }
    if (out && int64_t(capacity) >= end) {
        sink.count = decodeUtf8WithRoom(bytes, end, out);
        return sink.result();
    }
    int64_t i = 0;
    // While the output has room for a whole run of eight units (or only counts), the common
    // forms are decoded in line: ASCII eight bytes at a time, well-formed two- and three-byte
    // sequences directly; everything else goes through the general decoder.
    while (i < end && (!out || int64_t(capacity) - sink.count >= 8)) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            uint64_t word = 0;
            if (end - i >= 8 && (std::memcpy(&word, bytes + i, 8), (word & 0x8080808080808080ull) == 0)) {
                if (out) {
                    for (int k = 0; k < 8; ++k)
                        out[sink.count + k] = bytes[i + k];
                }
                sink.count += 8;
                i += 8;
                continue;
            }
            sink.put(lead);
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF && end - i >= 2 && (bytes[i + 1] & 0xC0) == 0x80) {
            sink.put(static_cast<char16_t>(((lead & 0x1F) << 6) | (bytes[i + 1] & 0x3F)));
            i += 2;
            continue;
        }
        // E0 and ED limit their first trail byte (no overlong forms, no surrogates): left to the
        // general decoder.
        if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && end - i >= 3 && (bytes[i + 1] & 0xC0) == 0x80 &&
            (bytes[i + 2] & 0xC0) == 0x80) {
            sink.put(static_cast<char16_t>(((lead & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) |
                                           (bytes[i + 2] & 0x3F)));
            i += 3;
            continue;
        }
        putUtf16(sink, decodeUtf8(bytes, i, end));
    }
    while (i < end && !sink.overflow)
        putUtf16(sink, decodeUtf8(bytes, i, end));
    return sink.result();
}

namespace {

// The code point at text[i], a surrogate pair advancing i past its second unit; a lone
// surrogate answers 0xFFFFFFFF.
uint32_t nextCodePoint(const char16_t* text, int64_t& i, int64_t end)
{
    const uint32_t value = text[i];
    if (value < 0xD800 || value >= 0xE000)
        return value;
    if (value < 0xDC00 && i + 1 < end && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
        ++i;
        return 0x10000 + ((value - 0xD800) << 10) + (text[i] - 0xDC00);
    }
    return 0xFFFFFFFFu;
}

// UTF-8 output: runs of ASCII are copied in a tight loop, the rest encoded unit by unit; a
// lone surrogate becomes the replacement character.
int32_t wideToUtf8(const char16_t* text, int64_t end, char* out, int32_t capacity)
{
    Sink<char> sink{out, capacity};
    for (int64_t i = 0; i < end && !sink.overflow; ++i) {
        if (out) {
            const int64_t runEnd = i + std::min<int64_t>(end - i, capacity - sink.count);
            while (i < runEnd && text[i] < 0x80)
                out[sink.count++] = static_cast<char>(text[i++]);
            if (i == end)
                break;
        }
        uint32_t value = nextCodePoint(text, i, end);
        if (value == 0xFFFFFFFFu)
            value = kReplacementChar16;
        if (value < 0x80) {
            sink.put(static_cast<char>(value));
        } else if (value < 0x800) {
            sink.put(static_cast<char>(0xC0 | (value >> 6)));
            sink.put(static_cast<char>(0x80 | (value & 0x3F)));
        } else if (value < 0x10000) {
            sink.put(static_cast<char>(0xE0 | (value >> 12)));
            sink.put(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            sink.put(static_cast<char>(0x80 | (value & 0x3F)));
        } else {
            sink.put(static_cast<char>(0xF0 | (value >> 18)));
            sink.put(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
            sink.put(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            sink.put(static_cast<char>(0x80 | (value & 0x3F)));
        }
    }
    return sink.result();
}

} // namespace

int32_t wideToMultiByte(uint32_t codePage, const char16_t* text, int32_t length, char* out, int32_t capacity,
                        bool* usedDefault)
{
    if (usedDefault)
        *usedDefault = false;
    if (!text || !isSupportedCodePage(codePage))
        return 0;
    if (capacity <= 0)
        out = nullptr;
    const int64_t end = inputLength(text, length);
    if (!isSystemCodePage(codePage))
        return wideToUtf8(text, end, out, capacity);
    Sink<char> sink{out, capacity};
    for (int64_t i = 0; i < end && !sink.overflow; ++i) {
        const uint32_t value = nextCodePoint(text, i, end);
        char byte = 0;
        if (value > 0xFFFF || !narrowSystemChar(static_cast<char16_t>(value), byte)) {
            byte = kDefaultChar8;
            if (usedDefault)
                *usedDefault = true;
        }
        sink.put(byte);
    }
    return sink.result();
}

char16_t toLowerUnit(char16_t unit)
{
    if (unit < 0x80)
        return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 32) : unit;
    char16_t mapped = unit;
    findCase(unicode::kLowerRuns, unicode::kLowerRunCount, unit, mapped);
    return mapped;
}

char16_t toUpperUnit(char16_t unit)
{
    if (unit < 0x80)
        return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - 32) : unit;
    char16_t mapped = unit;
    findCase(unicode::kUpperRuns, unicode::kUpperRunCount, unit, mapped);
    return mapped;
}

char toLowerSystemChar(char c)
{
    char mapped = c;
    return narrowSystemChar(toLowerUnit(widenSystemChar(c)), mapped) ? mapped : c;
}

char toUpperSystemChar(char c)
{
    char mapped = c;
    return narrowSystemChar(toUpperUnit(widenSystemChar(c)), mapped) ? mapped : c;
}

bool isLetterUnit(char16_t unit)
{
    if (unit < 0x80)
        return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
    return inRanges(unicode::kLetterRanges, unicode::kLetterRangeCount, unit);
}

bool isWhiteSpaceUnit(char16_t unit)
{
    switch (unit) {
    case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0020: case 0x0085:
    case 0x00A0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return unit >= 0x2000 && unit <= 0x200A;
    }
}

namespace {

// A unit that belongs to the character before it: a combining mark (of the scripts the tables
// know), a variation selector or the zero-width joiner.
bool extendsCharacterUnit(char16_t unit)
{
    return unit >= 0x0300 && inRanges(unicode::kExtendingRanges, unicode::kExtendingRangeCount, unit);
}

// Whether a regional indicator, U+1F1E6 to U+1F1FF, begins at the unit at.
bool isRegionalIndicatorAt(const char16_t* text, size_t length, size_t at)
{
    return at + 1 < length && text[at] == 0xD83C && text[at + 1] >= 0xDDE6 && text[at + 1] <= 0xDDFF;
}

// splitsCharacter16 for a place inside the text, given how many regional indicators run up to
// it, one right behind the other: a walk through the text counts them as it goes instead of
// counting back at every place.
bool splitsInside(const char16_t* text, size_t length, size_t at, size_t indicatorsBefore)
{
    const char16_t before = text[at - 1];
    const char16_t after = text[at];
    if (before < 0x20 || after < 0x20)
        return false;
    if (isLeadSurrogate(before) && isTrailSurrogate(after))
        return true;
    if (before == 0x200D || extendsCharacterUnit(after))
        return true;
    // Regional indicators pair into flags from the first of a run on: a cut after an odd count
    // of them splits a flag.
    if (isRegionalIndicatorAt(text, length, at))
        return indicatorsBefore % 2 == 1;
    // The skin tones U+1F3FB to U+1F3FF.
    return after == 0xD83C && at + 1 < length && text[at + 1] >= 0xDFFB && text[at + 1] <= 0xDFFF;
}

} // namespace

bool splitsCharacter16(const char16_t* text, size_t length, size_t at)
{
    if (!text || at == 0 || at >= length)
        return false;
    size_t indicators = 0;
    if (isRegionalIndicatorAt(text, length, at)) {
        while (at >= 2 * (indicators + 1) && isRegionalIndicatorAt(text, length, at - 2 * (indicators + 1)))
            ++indicators;
    }
    return splitsInside(text, length, at, indicators);
}

size_t characterBound16(const char16_t* text, size_t length, size_t at, bool forward)
{
    at = std::min(at, length);
    while (splitsCharacter16(text, length, at)) {
        if (forward)
            ++at;
        else
            --at;
    }
    return at;
}

size_t countCharacters16(const char16_t* text, size_t length)
{
    if (!text || length == 0)
        return 0;
    // One character begins at the start and one at every place a cut does not split. The run of
    // regional indicators up to a place grows from the run two units before it, so the two runs
    // of even and odd places are kept.
    size_t count = 1;
    size_t runs[2] = {0, 0};
    for (size_t at = 1; at < length; ++at) {
        size_t& run = runs[at % 2];
        run = at >= 2 && isRegionalIndicatorAt(text, length, at - 2) ? run + 1 : 0;
        if (!splitsInside(text, length, at, run))
            ++count;
    }
    return count;
}

int32_t foldPrecomposed(const char16_t* text, int32_t length, char16_t* out, int32_t capacity)
{
    if (!text || length < 0)
        return 0;
    if (capacity <= 0)
        out = nullptr;
    // Composes into a running character and emits it when the next one does not combine with it.
    Sink<char16_t> sink{out, capacity};
    int32_t i = 0;
    while (i < length && !sink.overflow) {
        char16_t current = text[i++];
        while (i < length) {
            const char16_t composed = compose(current, text[i]);
            if (composed == 0)
                break;
            current = composed;
            ++i;
        }
        sink.put(current);
    }
    return sink.result();
}

size_t utf8CutBefore(const char* text, size_t length, size_t limit)
{
    if (length <= limit)
        return length;
    size_t cut = limit;
    while (cut > 0 && limit - cut < 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

int32_t validUtf8Length(const unsigned char* bytes, size_t available)
{
    if (available == 0)
        return 0;
    int64_t end = 0;
    const uint32_t value = decodeUtf8(bytes, end, int64_t(available));
    // The replacement character stands for an ill-formed sequence, unless it was written itself.
    const bool written = end == 3 && bytes[0] == 0xEF && bytes[1] == 0xBF && bytes[2] == 0xBD;
    return value == kReplacementChar16 && !written ? 0 : int32_t(end);
}

} // namespace vorn
