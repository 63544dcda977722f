// The string family's editing, searching, comparing and hashing operations.
#include "base/fstring.h"

#include "base/stringdetail.h"
#include "base/textconvert.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vorn {

using detail::boundedLength;

namespace {

char16_t foldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// The length of a source text limited to n (n < 0: all); -1 when it is longer than a string can be.
template <class T>
int32_t sourceLength(const T* text, int32_t n)
{
    const int64_t counted = n < 0 ? boundedLength(text, ConstString::kMaxLength) : detail::cappedLength(text, n);
    return counted > ConstString::kMaxLength ? -1 : static_cast<int32_t>(counted);
}

// A 16-bit copy of a view (system code page); false when the copy cannot be made.
bool widenedCopy(const ConstString& text, String& copy)
{
    copy.assign(text);
    if (copy.length() != text.length())
        return false;
    return copy.toWideString(kCodePageSystem);
}

// A 16-bit copy of a terminated 8-bit text.
bool widenedCopy(const char* text, String& copy) { return widenedCopy(ConstString(text), copy); }

// The bytes of the set's characters that have a form in the system code page.
bool narrowedSet(const char16_t* set, String& copy)
{
    copy.assign8("");
    for (int64_t i = 0; set[i] != 0 && i <= ConstString::kMaxLength; ++i) {
        char byte = 0;
        if (narrowSystemChar(set[i], byte)) {
            const int32_t before = copy.length();
            copy.appendChar8(byte);
            if (copy.length() != before + 1)
                return false;
        }
    }
    return true;
}

bool inSet(const char* set, char c)
{
    for (; *set; ++set) {
        if (*set == c)
            return true;
    }
    return false;
}

bool inSet(const char16_t* set, char16_t c)
{
    for (; *set; ++set) {
        if (*set == c)
            return true;
    }
    return false;
}

bool isOfClass(char16_t unit, int32_t charClass)
{
    switch (charClass) {
    case ConstString::kWhiteSpace:
        return isWhiteSpaceUnit(unit);
    case ConstString::kNotAlphaNum:
        return !isLetterUnit(unit) && !isDigitUnit(unit);
    case ConstString::kNotAlpha:
        return !isLetterUnit(unit);
    default:
        return false;
    }
}

// Characters of either width as units for the classification; 8-bit ones through the system code
// page, so that both widths classify alike.
char16_t classUnit(char c) { return widenSystemChar(c); }

template <class T>
bool unitsEqual(const T* a, const T* b, int32_t m, bool ignoreCase)
{
    for (int32_t k = 0; k < m; ++k) {
        const char16_t x = detail::unitOf(a[k]);
        const char16_t y = detail::unitOf(b[k]);
        if (x != y && (!ignoreCase || foldAscii(x) != foldAscii(y)))
            return false;
    }
    return true;
}

// The first index i from start with i < limit and i + m <= length where the m characters of
// wanted (m >= 1) stand, or -1. The exact search jumps from one occurrence of the first
// character to the next (memchr for 8-bit text) and compares only there.
template <class T>
int32_t findUnits(const T* text, int32_t length, const T* wanted, int32_t m, int32_t start, int32_t limit,
                  bool ignoreCase)
{
    if (start >= limit || int64_t(start) + m > length)
        return -1;
    // Only positions below limit may start a match, so the text ends at limit - 1 + m.
    const int32_t extent = int64_t(limit) - 1 + m < length ? limit - 1 + m : length;
    if (!ignoreCase) {
        using Traits = std::char_traits<T>;
        const T* at = text + start;
        const T* const last = text + (extent - m); // the last position a match may start at
        while (at <= last) {
            at = Traits::find(at, size_t(last - at) + 1, wanted[0]);
            if (!at)
                return -1;
            if (Traits::compare(at + 1, wanted + 1, size_t(m) - 1) == 0)
                return static_cast<int32_t>(at - text);
            ++at;
        }
        return -1;
    }
    for (int32_t i = start; int64_t(i) + m <= extent; ++i)
        if (unitsEqual(text + i, wanted, m, true))
            return i;
    return -1;
}

// The last index i at or below start (start >= 0) with i + m <= length where the m characters of
// wanted stand, or -1.
template <class T>
int32_t findPrevUnits(const T* text, int32_t length, const T* wanted, int32_t m, int32_t start, bool ignoreCase)
{
    if (!ignoreCase) {
        const size_t found = std::basic_string_view<T>(text, size_t(length)).rfind(wanted, size_t(start), size_t(m));
        return found == std::basic_string_view<T>::npos ? -1 : static_cast<int32_t>(found);
    }
    for (int32_t i = start; i >= 0; --i)
        if (unitsEqual(text + i, wanted, m, true))
            return i;
    return -1;
}

// A character as the comparisons order it: by its own unit when both texts have the same width,
// else 8-bit characters widened with the system code page, as a widened copy would hold them.
template <class Other>
char16_t orderUnit(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if constexpr (std::is_same_v<Other, char>)
        return byte;
    else
        return byte < 0x80 ? char16_t(byte) : widenSystemChar(c);
}
template <class Other>
char16_t orderUnit(char16_t c)
{
    return c;
}

// How many leading characters of an 8-bit and a 16-bit text, both at least limit long, are
// certainly equal once the 8-bit one is widened: it stops at the first character that differs
// or whose byte is not ASCII (those widen through the code page table), so the caller compares
// on from there.
#if defined(__x86_64__)
// One bit for each of the 32 characters from at that is not ASCII or differs (AVX2).
__attribute__((target("avx2"))) uint32_t widenedStops32(const char* narrow, const char16_t* wide, int32_t at)
{
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(narrow + at));
    const __m256i low = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes));
    const __m256i high = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1));
    const __m256i sameLow = _mm256_cmpeq_epi16(low, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wide + at)));
    const __m256i sameHigh =
        _mm256_cmpeq_epi16(high, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wide + at + 16)));
    // Packing works within 128-bit lanes; the permute puts the 32 results back in order.
    const __m256i same = _mm256_permute4x64_epi64(_mm256_packs_epi16(sameLow, sameHigh), 0xD8);
    return static_cast<uint32_t>(_mm256_movemask_epi8(bytes)) | ~static_cast<uint32_t>(_mm256_movemask_epi8(same));
}

// The equal prefix in blocks of 32 characters, for limits of at least 32.
__attribute__((target("avx2"))) int32_t equalWidenedPrefixAvx2(const char* narrow, const char16_t* wide,
                                                               int32_t limit)
{
    int32_t k = 0;
    for (; k + 32 <= limit; k += 32)
        if (const uint32_t found = widenedStops32(narrow, wide, k))
            return k + __builtin_ctz(found);
    if (k < limit) {
        const uint32_t found = widenedStops32(narrow, wide, limit - 32);
        return found ? limit - 32 + __builtin_ctz(found) : limit;
    }
    return k;
}

// One bit for each of the 32 characters from at that is not ASCII or differs (AVX-512 BW).
__attribute__((target("avx512f,avx512bw"))) uint64_t widenedStops32Avx512(const char* narrow, const char16_t* wide,
                                                                          int32_t at)
{
    const __m512i units = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(narrow + at)));
    return _mm512_cmpneq_epi16_mask(units, _mm512_loadu_si512(wide + at)) |
           _mm512_cmpgt_epu16_mask(units, _mm512_set1_epi16(0x7F));
}

// The same for the 64 characters from at.
__attribute__((target("avx512f,avx512bw"))) uint64_t widenedStops64(const char* narrow, const char16_t* wide,
                                                                    int32_t at)
{
    return widenedStops32Avx512(narrow, wide, at) | (widenedStops32Avx512(narrow, wide, at + 32) << 32);
}

// The equal prefix in blocks of 64 characters, for limits of at least 64.
__attribute__((target("avx512f,avx512bw"))) int32_t equalWidenedPrefixAvx512(const char* narrow,
                                                                            const char16_t* wide, int32_t limit)
{
    int32_t k = 0;
    for (; k + 64 <= limit; k += 64)
        if (const uint64_t found = widenedStops64(narrow, wide, k))
            return k + __builtin_ctzll(found);
    if (k < limit) {
        const uint64_t found = widenedStops64(narrow, wide, limit - 64);
        return found ? limit - 64 + __builtin_ctzll(found) : limit;
    }
    return k;
}

const bool hasAvx2 = __builtin_cpu_supports("avx2");
const bool hasAvx512 = __builtin_cpu_supports("avx512bw");
#endif

// In line in the comparison, which then calls the block loops directly.
[[gnu::always_inline]] inline int32_t equalWidenedPrefix(const char* narrow, const char16_t* wide, int32_t limit)
{
    int32_t k = 0;
#if defined(__x86_64__)
    if (limit >= 64 && hasAvx512)
        return equalWidenedPrefixAvx512(narrow, wide, limit);
    if (limit >= 32 && hasAvx2)
        return equalWidenedPrefixAvx2(narrow, wide, limit);
#endif
#if defined(__SSE2__)
    // One bit for each of the 16 characters from at that is not ASCII or differs.
    const auto stops = [narrow, wide](int32_t at) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(narrow + at));
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wide + at));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wide + at + 8));
        const __m128i same = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_unpacklo_epi8(bytes, zero), low),
                                             _mm_cmpeq_epi16(_mm_unpackhi_epi8(bytes, zero), high));
        return static_cast<uint32_t>(_mm_movemask_epi8(bytes)) |
               (~static_cast<uint32_t>(_mm_movemask_epi8(same)) & 0xFFFFu);
    };
    for (; k + 16 <= limit; k += 16)
        if (const uint32_t found = stops(k))
            return k + __builtin_ctz(found);
    // The rest as the last 16 characters, when there are that many: those before k are already
    // known to be equal ASCII, so the first stop lies at k or later.
    if (k < limit && limit >= 16) {
        const uint32_t found = stops(limit - 16);
        return found ? limit - 16 + __builtin_ctz(found) : limit;
    }
#endif
    return k;
}

#if defined(__SSE2__)
// 'A'-'Z' lowered in every lane: the offset moves 'A'-'Z' onto the 26 lowest signed values.
inline __m128i foldAscii8(__m128i v)
{
    const __m128i upper =
        _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(char(128 - 'A'))), _mm_set1_epi8(char(-128 + 26)));
    return _mm_add_epi8(v, _mm_and_si128(upper, _mm_set1_epi8(32)));
}

inline __m128i foldAscii16(__m128i v)
{
    const __m128i upper =
        _mm_cmplt_epi16(_mm_add_epi16(v, _mm_set1_epi16(short(0x8000 - 'A'))), _mm_set1_epi16(short(-0x8000 + 26)));
    return _mm_add_epi16(v, _mm_and_si128(upper, _mm_set1_epi16(32)));
}
#endif

#if defined(__x86_64__)
// The same foldings on 32 bytes (AVX2).
__attribute__((target("avx2"))) inline __m256i foldAscii8x32(__m256i v)
{
    const __m256i upper = _mm256_cmpgt_epi8(_mm256_set1_epi8(char(-128 + 26)),
                                            _mm256_add_epi8(v, _mm256_set1_epi8(char(128 - 'A'))));
    return _mm256_add_epi8(v, _mm256_and_si256(upper, _mm256_set1_epi8(32)));
}

__attribute__((target("avx2"))) inline __m256i foldAscii16x16(__m256i v)
{
    const __m256i upper = _mm256_cmpgt_epi16(_mm256_set1_epi16(short(-0x8000 + 26)),
                                             _mm256_add_epi16(v, _mm256_set1_epi16(short(0x8000 - 'A'))));
    return _mm256_add_epi16(v, _mm256_and_si256(upper, _mm256_set1_epi16(32)));
}

// One bit for each of the 32 bytes from at that differ once folded.
template <class T>
__attribute__((target("avx2"))) inline uint32_t foldedDifferences32(const T* a, const T* b, int32_t at)
{
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + at));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + at));
    if constexpr (sizeof(T) == 1)
        return ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(foldAscii8x32(x), foldAscii8x32(y))));
    else
        return ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(foldAscii16x16(x), foldAscii16x16(y))));
}

// The equal folded prefix 32 bytes at a time, for limits of at least 32 bytes; the rest as the
// last 32 bytes, which overlap those already known to be equal.
template <class T>
[[gnu::always_inline]] inline __attribute__((target("avx2"))) int32_t
equalFoldedPrefixAvx2(const T* a, const T* b, int32_t limit)
{
    constexpr int32_t step = 32 / int32_t(sizeof(T));
    int32_t k = 0;
    for (; k + step <= limit; k += step)
        if (const uint32_t differ = foldedDifferences32(a, b, k))
            return k + int32_t(__builtin_ctz(differ) / sizeof(T));
    if (k < limit) {
        const uint32_t differ = foldedDifferences32(a, b, limit - step);
        return differ ? limit - step + int32_t(__builtin_ctz(differ) / sizeof(T)) : limit;
    }
    return k;
}
#endif

// How many leading characters of two texts of one width, both at least limit long, are equal
// once 'A'-'Z' are folded, found 16 bytes at a time; the caller compares on from there.
int32_t equalFoldedPrefix(const char* a, const char* b, int32_t limit)
{
    int32_t k = 0;
#if defined(__SSE2__)
    // One bit for each of the 16 characters from at that differ once folded.
    const auto differing = [a, b](int32_t at) {
        const __m128i x = foldAscii8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)));
        const __m128i y = foldAscii8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)));
        return ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
    };
    for (; k + 16 <= limit; k += 16)
        if (const uint32_t differ = differing(k))
            return k + __builtin_ctz(differ);
    // The rest as the last 16 characters, when there are that many: those before k are already
    // known to be equal, so the first difference lies at k or later.
    if (k < limit && limit >= 16) {
        const uint32_t differ = differing(limit - 16);
        return differ ? limit - 16 + __builtin_ctz(differ) : limit;
    }
#endif
    return k;
}

int32_t equalFoldedPrefix(const char16_t* a, const char16_t* b, int32_t limit)
{
    int32_t k = 0;
#if defined(__SSE2__)
    // Two bits for each of the 8 characters from at that differ once folded.
    const auto differing = [a, b](int32_t at) {
        const __m128i x = foldAscii16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)));
        const __m128i y = foldAscii16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)));
        return ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(x, y))) & 0xFFFFu;
    };
    for (; k + 8 <= limit; k += 8)
        if (const uint32_t differ = differing(k))
            return k + __builtin_ctz(differ) / 2;
    // The rest as the last 8 characters, as for 8-bit texts.
    if (k < limit && limit >= 8) {
        const uint32_t differ = differing(limit - 8);
        return differ ? limit - 8 + __builtin_ctz(differ) / 2 : limit;
    }
#endif
    return k;
}

// The order of two texts of the given lengths compared up to limit characters (the lesser length,
// or n when n >= 0 is less), the first k of them known to be equal.
template <class A, class B>
inline int32_t orderFrom(const A* a, int32_t la, const B* b, int32_t lb, int32_t n, int32_t limit, int32_t k,
                         bool ignoreCase)
{
    for (; k < limit; ++k) {
        char16_t x = orderUnit<B>(a[k]);
        char16_t y = orderUnit<A>(b[k]);
        if (ignoreCase) {
            x = foldAscii(x);
            y = foldAscii(y);
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (n >= 0 && limit == n)
        return 0;
    return la == lb ? 0 : (la < lb ? -1 : 1);
}

#if defined(__x86_64__)
// The comparison of texts of one width ignoring case, for limits of at least one block of 32
// bytes: the equal prefix in blocks and the rest in one function, with no call between them.
template <class T>
__attribute__((target("avx2"))) int32_t compareFoldedAvx2(const T* a, int32_t la, const T* b, int32_t lb, int32_t n,
                                                          int32_t limit)
{
    return orderFrom(a, la, b, lb, n, limit, equalFoldedPrefixAvx2(a, b, limit), true);
}
#endif

// Ordinal comparison of up to n characters (n < 0: all) of two texts of the given lengths, of
// the same or different widths.
template <class A, class B>
int32_t compareUnits(const A* a, int32_t la, const B* b, int32_t lb, int32_t n, bool ignoreCase)
{
    int32_t limit = la < lb ? la : lb;
    if (n >= 0 && n < limit)
        limit = n;
    int32_t k = 0;
    if constexpr (std::is_same_v<A, B>) {
        // Units of one width order as the character traits compare them (memcmp for 8-bit).
        if (!ignoreCase) {
            const int order = std::char_traits<A>::compare(a, b, size_t(limit));
            if (order != 0)
                return order < 0 ? -1 : 1;
            k = limit;
        } else {
#if defined(__x86_64__)
            if (limit >= 32 / int32_t(sizeof(A)) && hasAvx2)
                return compareFoldedAvx2(a, la, b, lb, n, limit);
#endif
            k = equalFoldedPrefix(a, b, limit);
        }
    } else if constexpr (std::is_same_v<A, char>) {
        k = equalWidenedPrefix(a, b, limit);
    } else {
        k = equalWidenedPrefix(b, a, limit);
    }
    return orderFrom(a, la, b, lb, n, limit, k, ignoreCase);
}

char lowerUnit(char c) { return ConstString::toLowerChar8(c); }
char16_t lowerUnit(char16_t c) { return ConstString::toLowerChar16(c); }

// The first index from start up to (not including) limit whose character matches, or -1.
template <class T>
int32_t findNextUnit(const T* text, int32_t start, int32_t limit, T c, bool ignoreCase)
{
    const T wanted = ignoreCase ? lowerUnit(c) : c;
    for (int32_t i = start < 0 ? 0 : start; i < limit; ++i)
        if ((ignoreCase ? lowerUnit(text[i]) : text[i]) == wanted)
            return i;
    return -1;
}

// The last index from start down to 0 whose character matches, or -1.
template <class T>
int32_t findPrevUnit(const T* text, int32_t start, T c, bool ignoreCase)
{
    const T wanted = ignoreCase ? lowerUnit(c) : c;
    for (int32_t i = start; i >= 0; --i)
        if ((ignoreCase ? lowerUnit(text[i]) : text[i]) == wanted)
            return i;
    return -1;
}

} // namespace

// Editing -------------------------------------------------------------------------------------

bool String::reserveFor(int32_t n)
{
    const size_t width = isWide() ? 2 : 1;
    const size_t needed = (size_t(n) + 1) * width;
    if (!buffer_ || n == 0)
        return resize(n, isWide());
    if (needed <= blockBytes_)
        return true;
    if (isPlaced()) {
        if (!moveBlock(needed, (size_t(storedLength()) + 1) * width))
            return false;
        blockBytes_ = uint32_t(needed);
        return true;
    }
    // A block not sized by growth may still be larger than the text (the allocator's rounding,
    // or a shortening replacement): then the text grows in place.
    const size_t usable = malloc_usable_size(buffer_);
    if (needed <= usable) {
        blockBytes_ = uint32_t(usable);
        return true;
    }
    // Doubling keeps appending in a loop to amortised constant time per character.
    const size_t limit = (size_t(kMaxLength) + 1) * width;
    const size_t grown = std::min(std::max(needed, usable * 2), limit);
    void* moved = std::realloc(buffer_, grown);
    if (!moved)
        return false;
    buffer_ = moved;
    blockBytes_ = uint32_t(grown);
    return true;
}

bool String::insertUnits(int32_t index, const void* text, int32_t m)
{
    const int32_t n = storedLength();
    if (m <= 0 || index < 0 || index > n || int64_t(n) + m > kMaxLength)
        return false;
    void* copy = nullptr;
    if (!copyIfOwned(text, copy))
        return false;
    detail::HeapBlock owned(copy);
    if (owned)
        text = owned.get();
    if (!reserveFor(n + m))
        return false;
    const size_t width = isWide() ? 2 : 1;
    char* bytes = static_cast<char*>(buffer_);
    std::memmove(bytes + (size_t(index) + m) * width, bytes + size_t(index) * width, size_t(n - index) * width);
    std::memcpy(bytes + size_t(index) * width, text, size_t(m) * width);
    std::memset(bytes + (size_t(n) + m) * width, 0, width);
    setLength(n + m);
    return true;
}

bool String::replaceUnits(int32_t index, int32_t count, const void* text, int32_t m)
{
    const int32_t n = storedLength();
    if (!buffer_ || index < 0 || count <= 0 || m < 0 || int64_t(index) + count > n)
        return false;
    const int64_t grown = int64_t(n) + m - count;
    if (grown > kMaxLength)
        return false;
    void* copy = nullptr;
    if (!copyIfOwned(text, copy))
        return false;
    detail::HeapBlock owned(copy);
    if (owned)
        text = owned.get();
    const int32_t newLength = static_cast<int32_t>(grown);
    // The buffer grows when needed and keeps its size when the text gets shorter.
    if (newLength > n && !reserveFor(newLength))
        return false;
    const size_t width = isWide() ? 2 : 1;
    char* bytes = static_cast<char*>(buffer_);
    std::memmove(bytes + (size_t(index) + m) * width, bytes + (size_t(index) + count) * width,
                 size_t(n - index - count) * width);
    std::memcpy(bytes + size_t(index) * width, text, size_t(m) * width);
    std::memset(bytes + size_t(newLength) * width, 0, width);
    setLength(newLength);
    return true;
}

void String::removeUnits(int32_t index, int32_t count)
{
    const int32_t n = storedLength();
    const size_t width = isWide() ? 2 : 1;
    char* bytes = static_cast<char*>(buffer_);
    std::memmove(bytes + size_t(index) * width, bytes + (size_t(index) + count) * width,
                 (size_t(n - index - count) + 1) * width);
    // A failed shrink keeps the larger buffer, which still holds the terminated text.
    resize(n - count, isWide());
    setLength(n - count);
}

template <class Predicate>
bool String::removeWhere(Predicate drop)
{
    const int32_t n = storedLength();
    if (!buffer_ || n == 0)
        return false;
    int32_t kept = 0;
    if (isWide()) {
        char16_t* units = static_cast<char16_t*>(buffer_);
        for (int32_t i = 0; i < n; ++i) {
            if (!drop(units[i]))
                units[kept++] = units[i];
        }
        units[kept] = 0;
    } else {
        char* bytes = static_cast<char*>(buffer_);
        for (int32_t i = 0; i < n; ++i) {
            if (!drop(detail::unitOf(bytes[i])))
                bytes[kept++] = bytes[i];
        }
        bytes[kept] = 0;
    }
    if (kept == n)
        return false;
    resize(kept, isWide());
    setLength(kept);
    return true;
}

String& String::append8(const char* text, int32_t n)
{
    if (!text || text == buffer_)
        return *this;
    if (storedLength() == 0)
        return assign8(text, n, true);
    return insertAt8(storedLength(), text, n);
}

String& String::append16(const char16_t* text, int32_t n)
{
    if (!text || text == buffer_)
        return *this;
    if (storedLength() == 0)
        return assign16(text, n, true);
    return insertAt16(storedLength(), text, n);
}

String& String::append(const ConstString& other, int32_t n)
{
    if (other.isWide())
        return append16(static_cast<const char16_t*>(other.rawBuffer()), n);
    return append8(static_cast<const char*>(other.rawBuffer()), n);
}

String& String::appendChar8(char c, int32_t n)
{
    if (n <= 0)
        return *this;
    if (isWide())
        return appendChar16(widenSystemChar(c), n);
    // One terminator appends nothing, as appending the one-character text would.
    if (n == 1 && c == 0)
        return *this;
    const int32_t old = storedLength();
    if (int64_t(old) + n > kMaxLength || !reserveFor(old + n))
        return *this;
    std::memset(static_cast<char*>(buffer_) + old, static_cast<unsigned char>(c), size_t(n));
    static_cast<char*>(buffer_)[old + n] = 0;
    setLength(old + n);
    return *this;
}

String& String::appendUnits16(char16_t c, int32_t n)
{
    const int32_t length = storedLength();
    if (n <= 0 || int64_t(length) + n > kMaxLength)
        return *this;
    // One terminator appends nothing, as appending the one-character text would.
    if (n == 1 && c == 0)
        return *this;
    if (!isWide() && !widenBuffer(kCodePageSystem))
        return *this;
    const int32_t old = storedLength();
    if (!reserveFor(old + n))
        return *this;
    char16_t* units = static_cast<char16_t*>(buffer_);
    for (int32_t i = 0; i < n; ++i)
        units[old + i] = c;
    units[old + n] = 0;
    setLength(old + n);
    return *this;
}

String& String::insertAt8(int32_t index, const char* text, int32_t n)
{
    if (!text || index < 0 || index > storedLength())
        return *this;
    if (isWide()) {
        String copy;
        if (widenedCopy(text, copy))
            insertAt16(index, static_cast<const char16_t*>(copy.rawBuffer()), n);
        return *this;
    }
    const int32_t m = sourceLength(text, n);
    if (m > 0)
        insertUnits(index, text, m);
    return *this;
}

String& String::insertAt16(int32_t index, const char16_t* text, int32_t n)
{
    if (!text || index < 0 || index > storedLength())
        return *this;
    const int32_t m = sourceLength(text, n);
    if (m <= 0 || int64_t(storedLength()) + m > kMaxLength)
        return *this;
    void* copy = nullptr;
    if (!isWide() && !copyIfOwned(text, copy))
        return *this;
    detail::HeapBlock owned(copy);
    if (owned)
        text = static_cast<const char16_t*>(owned.get());
    if (widenBuffer(kCodePageSystem))
        insertUnits(index, text, m);
    return *this;
}

String& String::insertAt(int32_t index, const ConstString& other, int32_t n)
{
    if (other.isWide())
        return insertAt16(index, static_cast<const char16_t*>(other.rawBuffer()), n);
    return insertAt8(index, static_cast<const char*>(other.rawBuffer()), n);
}

String& String::replace8(int32_t index, int32_t count, const char* text, int32_t n)
{
    const int32_t length = storedLength();
    if (!text || index < 0 || index > length)
        return *this;
    if (count < 0 || int64_t(index) + count > length)
        count = length - index;
    if (count == 0)
        return *this;
    if (isWide()) {
        String copy;
        if (widenedCopy(text, copy))
            replace16(index, count, copy.text16(), n);
        return *this;
    }
    const int32_t m = sourceLength(text, n);
    if (m >= 0)
        replaceUnits(index, count, text, m);
    return *this;
}

String& String::replace16(int32_t index, int32_t count, const char16_t* text, int32_t n)
{
    const int32_t length = storedLength();
    if (!text || index < 0 || index > length)
        return *this;
    if (count < 0 || int64_t(index) + count > length)
        count = length - index;
    if (count == 0)
        return *this;
    const int32_t m = sourceLength(text, n);
    if (m < 0)
        return *this;
    void* copy = nullptr;
    if (!isWide() && !copyIfOwned(text, copy))
        return *this;
    detail::HeapBlock owned(copy);
    if (owned)
        text = static_cast<const char16_t*>(owned.get());
    if (widenBuffer(kCodePageSystem))
        replaceUnits(index, count, text, m);
    return *this;
}

String& String::replace(int32_t index, int32_t count, const ConstString& other, int32_t n)
{
    if (other.isWide())
        return replace16(index, count, static_cast<const char16_t*>(other.rawBuffer()), n);
    return replace8(index, count, static_cast<const char*>(other.rawBuffer()), n);
}

String& String::remove(int32_t index, int32_t n)
{
    const int32_t length = storedLength();
    if (!buffer_ || length == 0 || index < 0 || index >= length || n == 0)
        return *this;
    if (n < 0 || int64_t(index) + n > length)
        n = length - index;
    removeUnits(index, n);
    return *this;
}

bool String::trim(int32_t charClass)
{
    const int32_t n = storedLength();
    if (!buffer_ || n == 0)
        return false;
    int32_t first = 0;
    while (first < n && isOfClass(isWide() ? buffer16()[first] : classUnit(buffer8()[first]), charClass))
        ++first;
    int32_t end = n;
    while (end > first && isOfClass(isWide() ? buffer16()[end - 1] : classUnit(buffer8()[end - 1]), charClass))
        --end;
    if (first == 0 && end == n)
        return false;
    if (end < n)
        removeUnits(end, n - end);
    if (first > 0)
        removeUnits(0, first);
    return true;
}

String& String::removeCharsOfClass(int32_t charClass)
{
    const bool wide = isWide();
    removeWhere([wide, charClass](char16_t unit) {
        return isOfClass(wide ? unit : classUnit(static_cast<char>(unit)), charClass);
    });
    return *this;
}

bool String::replaceChars8(const char* set, char c)
{
    const int32_t n = storedLength();
    if (!buffer_ || n == 0 || !set)
        return false;
    if (isWide()) {
        String wideSet;
        if (!widenedCopy(set, wideSet))
            return false;
        return replaceChars16(wideSet.text16(), widenSystemChar(c));
    }
    const char replacement = c == 0 ? ' ' : c;
    char* bytes = static_cast<char*>(buffer_);
    bool replaced = false;
    for (int32_t i = 0; i < n; ++i) {
        if (inSet(set, bytes[i])) {
            bytes[i] = replacement;
            replaced = true;
        }
    }
    return replaced;
}

bool String::replaceChars16(const char16_t* set, char16_t c)
{
    const int32_t n = storedLength();
    if (!buffer_ || n == 0 || !set)
        return false;
    if (!isWide()) {
        // Characters of the set without an 8-bit form cannot occur in the text.
        String narrowSet;
        char byte = ' ';
        if (!narrowedSet(set, narrowSet) || (c != 0 && !narrowSystemChar(c, byte)))
            return false;
        return replaceChars8(narrowSet.text8(), byte);
    }
    const char16_t replacement = c == 0 ? u' ' : c;
    char16_t* units = static_cast<char16_t*>(buffer_);
    bool replaced = false;
    for (int32_t i = 0; i < n; ++i) {
        if (inSet(set, units[i])) {
            units[i] = replacement;
            replaced = true;
        }
    }
    return replaced;
}

bool String::removeChars8(const char* set)
{
    if (!set)
        return true;
    if (isWide()) {
        String wideSet;
        if (!widenedCopy(set, wideSet))
            return false;
        return removeChars16(wideSet.text16());
    }
    removeWhere([set](char16_t unit) { return inSet(set, static_cast<char>(unit)); });
    return true;
}

bool String::removeChars16(const char16_t* set)
{
    if (!set)
        return true;
    if (!isWide()) {
        String narrowSet;
        if (!narrowedSet(set, narrowSet))
            return false;
        return removeChars8(narrowSet.text8());
    }
    removeWhere([set](char16_t c) { return inSet(set, c); });
    return true;
}

int32_t String::replaceEach(const String& find, const String& replacement, bool all)
{
    const int32_t findLength = find.length();
    const int32_t replacementLength = replacement.length();
    const void* replacementUnits = isWide() ? static_cast<const void*>(replacement.text16()) : replacement.text8();
    int32_t count = 0;
    int32_t start = 0;
    for (;;) {
        const int32_t found = findNext(start, find);
        if (found < 0 || !replaceUnits(found, findLength, replacementUnits, replacementLength))
            break;
        ++count;
        if (!all)
            break;
        start = found + replacementLength;
    }
    return count;
}

int32_t String::replaceText8(const char* find, const char* replacement, bool all)
{
    if (!find || !replacement)
        return 0;
    if (isWide()) {
        String wideFind;
        String wideReplacement;
        if (!widenedCopy(find, wideFind) || !widenedCopy(replacement, wideReplacement))
            return 0;
        return replaceText16(wideFind.text16(), wideReplacement.text16(), all);
    }
    // Own copies: the texts may lie in the buffer that the replacements change.
    return replaceEach(String(find), String(replacement), all);
}

int32_t String::replaceText16(const char16_t* find, const char16_t* replacement, bool all)
{
    if (!find || !replacement)
        return 0;
    const String findCopy(find);
    const String replacementCopy(replacement);
    if (findCopy.length() == 0 || !widenBuffer(kCodePageSystem))
        return 0;
    return replaceEach(findCopy, replacementCopy, all);
}

bool String::removeText(const ConstString& other)
{
    const String copy(other);
    const int32_t m = copy.length();
    if (m == 0)
        return false;
    bool removed = false;
    for (int32_t found = findNext(0, copy); found >= 0; found = findNext(0, copy)) {
        removeUnits(found, m);
        removed = true;
    }
    return removed;
}

String& String::toLower()
{
    for (int32_t i = 0; i < storedLength(); ++i)
        toLowerAt(i);
    return *this;
}

String& String::toUpper()
{
    for (int32_t i = 0; i < storedLength(); ++i)
        toUpperAt(i);
    return *this;
}

// Searching -----------------------------------------------------------------------------------

int32_t ConstString::findNext(int32_t start, const ConstString& other, int32_t n, bool ignoreCase,
                              int32_t end) const
{
    int32_t m = other.length();
    if (n >= 0 && n < m)
        m = n;
    if (m <= 0 || !buffer_ || !other.rawBuffer())
        return -1;
    if (isWide() != other.isWide()) {
        String widened;
        if (isWide()) {
            if (!widenedCopy(other, widened))
                return -1;
            return findNext(start, widened, n, ignoreCase, end);
        }
        if (!widenedCopy(*this, widened))
            return -1;
        return widened.findNext(start, other, n, ignoreCase, end);
    }
    const int32_t length = storedLength();
    const int32_t limit = (end >= 0 && end < length) ? end + 1 : length;
    const int32_t from = start < 0 ? 0 : start;
    if (isWide())
        return findUnits(buffer16(), length, static_cast<const char16_t*>(other.rawBuffer()), m, from, limit,
                         ignoreCase);
    return findUnits(buffer8(), length, static_cast<const char*>(other.rawBuffer()), m, from, limit, ignoreCase);
}

int32_t ConstString::findPrev(int32_t start, const ConstString& other, int32_t n, bool ignoreCase) const
{
    int32_t m = other.length();
    if (n >= 0 && n < m)
        m = n;
    if (m <= 0 || !buffer_ || !other.rawBuffer())
        return -1;
    if (isWide() != other.isWide()) {
        String widened;
        if (isWide()) {
            if (!widenedCopy(other, widened))
                return -1;
            return findPrev(start, widened, n, ignoreCase);
        }
        if (!widenedCopy(*this, widened))
            return -1;
        return widened.findPrev(start, other, n, ignoreCase);
    }
    const int32_t length = storedLength();
    if (start < 0 || start >= length)
        start = length - 1;
    if (start > length - m)
        start = length - m;
    if (start < 0)
        return -1;
    if (isWide())
        return findPrevUnits(buffer16(), length, static_cast<const char16_t*>(other.rawBuffer()), m, start,
                             ignoreCase);
    return findPrevUnits(buffer8(), length, static_cast<const char*>(other.rawBuffer()), m, start, ignoreCase);
}

int32_t ConstString::findNextChar8(int32_t start, char c, bool ignoreCase, int32_t end) const
{
    if (isWide())
        return findNextChar16(start, widenSystemChar(c), ignoreCase, end);
    const int32_t length = storedLength();
    if (!buffer_)
        return -1;
    const int32_t limit = (end >= 0 && end < length) ? end + 1 : length;
    return findNextUnit(buffer8(), start, limit, c, ignoreCase);
}

int32_t ConstString::findNextChar16(int32_t start, char16_t c, bool ignoreCase, int32_t end) const
{
    if (!isWide()) {
        char byte = 0;
        if (!narrowSystemChar(c, byte))
            return -1;
        return findNextChar8(start, byte, ignoreCase, end);
    }
    const int32_t length = storedLength();
    if (!buffer_)
        return -1;
    const int32_t limit = (end >= 0 && end < length) ? end + 1 : length;
    return findNextUnit(buffer16(), start, limit, c, ignoreCase);
}

int32_t ConstString::findPrevChar8(int32_t start, char c, bool ignoreCase) const
{
    if (isWide())
        return findPrevChar16(start, widenSystemChar(c), ignoreCase);
    const int32_t length = storedLength();
    if (!buffer_ || length == 0)
        return -1;
    if (start < 0 || start > length)
        start = length;
    // Index length is the terminator, which is there to read.
    return findPrevUnit(buffer8(), start, c, ignoreCase);
}

int32_t ConstString::findPrevChar16(int32_t start, char16_t c, bool ignoreCase) const
{
    if (!isWide()) {
        char byte = 0;
        if (!narrowSystemChar(c, byte))
            return -1;
        return findPrevChar8(start, byte, ignoreCase);
    }
    const int32_t length = storedLength();
    if (!buffer_ || length == 0)
        return -1;
    if (start < 0 || start > length)
        start = length;
    return findPrevUnit(buffer16(), start, c, ignoreCase);
}

int32_t ConstString::countChar8(char c, int32_t start, bool ignoreCase) const
{
    int32_t count = 0;
    for (int32_t at = findNextChar8(start, c, ignoreCase); at >= 0; at = findNextChar8(at + 1, c, ignoreCase))
        ++count;
    return count;
}

int32_t ConstString::countChar16(char16_t c, int32_t start, bool ignoreCase) const
{
    char byte = 0;
    if (!isWide() && !narrowSystemChar(c, byte))
        return -1;
    int32_t count = 0;
    for (int32_t at = findNextChar16(start, c, ignoreCase); at >= 0; at = findNextChar16(at + 1, c, ignoreCase))
        ++count;
    return count;
}

// Comparing -----------------------------------------------------------------------------------

int32_t ConstString::compareAt(int32_t index, const ConstString& other, int32_t n, bool ignoreCase) const
{
    if (n == 0)
        return 0;
    // The other's fields directly: no string class reads its text or length differently.
    const int32_t ownLength = buffer_ ? storedLength() : 0;
    const int32_t otherLength = other.buffer_ ? other.storedLength() : 0;
    if (otherLength == 0)
        return ownLength > 0 ? 1 : 0;
    if (ownLength == 0)
        return -1;
    if (index < 0 || index >= ownLength)
        return -1;
    // Mixed widths compare the 8-bit side widened unit by unit, with no copy.
    const int32_t rest = ownLength - index;
    if (isWide()) {
        if (other.isWide())
            return compareUnits(buffer16() + index, rest, other.buffer16(), otherLength, n, ignoreCase);
        return compareUnits(buffer16() + index, rest, other.buffer8(), otherLength, n, ignoreCase);
    }
    if (other.isWide())
        return compareUnits(buffer8() + index, rest, other.buffer16(), otherLength, n, ignoreCase);
    return compareUnits(buffer8() + index, rest, other.buffer8(), otherLength, n, ignoreCase);
}

int32_t ConstString::compareNatural(const ConstString& other, bool ignoreCase) const
{
    return compareNaturalFolded(other, ignoreCase ? NaturalFold::kLatinLetters : NaturalFold::kNone);
}

int32_t ConstString::compareNaturalFolded(const ConstString& other, NaturalFold fold) const
{
    const int32_t la = buffer_ ? storedLength() : 0;
    const int32_t lb = other.rawBuffer() ? other.length() : 0;
    if (lb == 0)
        return la > 0 ? 1 : 0;
    if (la == 0)
        return -1;
    if (isWide() != other.isWide()) {
        String widened;
        if (isWide()) {
            if (!widenedCopy(other, widened))
                return -1;
            return compareNaturalFolded(widened, fold);
        }
        if (!widenedCopy(*this, widened))
            return -1;
        return widened.compareNaturalFolded(other, fold);
    }
    const bool wide = isWide();
    const auto folded = [fold, wide](char16_t unit) {
        switch (fold) {
        case NaturalFold::kNone:
            return unit;
        case NaturalFold::kLatinLetters:
            return unit >= u'a' && unit <= u'z' ? char16_t(unit - 32) : unit;
        case NaturalFold::kEveryLetter:
            break;
        }
        return wide ? toUpperChar16(unit) : char16_t(static_cast<unsigned char>(toUpperChar8(char(unit))));
    };
    const ConstString b(other, 0);
    int32_t i = 0;
    int32_t j = 0;
    while (i < la && j < lb) {
        const char16_t x = unitAt(i);
        const char16_t y = b.unitAt(j);
        if (isDigitUnit(x) && isDigitUnit(y)) {
            int32_t zerosA = 0;
            while (i < la && unitAt(i) == u'0') {
                ++i;
                ++zerosA;
            }
            int32_t zerosB = 0;
            while (j < lb && b.unitAt(j) == u'0') {
                ++j;
                ++zerosB;
            }
            int32_t runA = 0;
            while (i + runA < la && isDigitUnit(unitAt(i + runA)))
                ++runA;
            int32_t runB = 0;
            while (j + runB < lb && isDigitUnit(b.unitAt(j + runB)))
                ++runB;
            if (runA != runB)
                return runA - runB;
            for (int32_t k = 0; k < runA; ++k) {
                if (unitAt(i + k) != b.unitAt(j + k))
                    return int32_t(unitAt(i + k)) - int32_t(b.unitAt(j + k));
            }
            if (zerosA != zerosB)
                return zerosA - zerosB;
            i += runA;
            j += runB;
            continue;
        }
        const char16_t cx = folded(x);
        const char16_t cy = folded(y);
        if (cx != cy)
            return int32_t(cx) - int32_t(cy);
        ++i;
        ++j;
    }
    if (i < la)
        return 1;
    if (j < lb)
        return -1;
    return 0;
}

int32_t compareNaturalIgnoringCase(const ConstString& string, const ConstString& other)
{
    // Texts of one width fold as they are compared. Of two widths, each is folded in its own
    // width before the narrow one is widened, as toUpper of copies would fold them.
    if (string.isWide() == other.isWide())
        return string.compareNaturalFolded(other, ConstString::NaturalFold::kEveryLetter);
    String folded(string);
    String otherFolded(other);
    return folded.toUpper().compareNatural(otherFolded.toUpper());
}

int32_t ConstString::mismatchIndex(const ConstString& other, bool ignoreCase) const
{
    if (isWide() != other.isWide()) {
        String widened;
        if (isWide()) {
            if (!widenedCopy(other, widened))
                return -1;
            return mismatchIndex(widened, ignoreCase);
        }
        if (!widenedCopy(*this, widened))
            return -1;
        return widened.mismatchIndex(other, ignoreCase);
    }
    const ConstString b(other, 0);
    const int32_t la = buffer_ ? storedLength() : 0;
    const int32_t lb = b.rawBuffer() ? b.length() : 0;
    const int32_t shorter = la < lb ? la : lb;
    for (int32_t i = 0; i < shorter; ++i) {
        char16_t x = unitAt(i);
        char16_t y = b.unitAt(i);
        if (ignoreCase) {
            x = isWide() ? toLowerChar16(x) : detail::unitOf(toLowerChar8(static_cast<char>(x)));
            y = isWide() ? toLowerChar16(y) : detail::unitOf(toLowerChar8(static_cast<char>(y)));
        }
        if (x != y)
            return i;
    }
    // Texts of different lengths differ at the shorter length, where one has its terminator.
    return la == lb ? -1 : shorter;
}

uint32_t ConstString::hash8(const char* text, uint32_t tableSize)
{
    if (!text || tableSize == 0)
        return 0;
    uint32_t h = 0;
    for (; *text; ++text)
        h = (h * 64 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*text)))) % tableSize;
    return h;
}

uint32_t ConstString::hash16(const char16_t* text, uint32_t tableSize)
{
    if (!text || tableSize == 0)
        return 0;
    uint32_t h = 0;
    for (; *text; ++text)
        h = (h * 64 + static_cast<uint32_t>(*text)) % tableSize;
    return h;
}

} // namespace vorn
