// The byte copy and byte clear of the vector variants. The copy has a small-block path, 16-byte
// paths chosen by the alignment of the two pointers, and a cache-bypassing path for copies large
// against the processor's cache, whose size it reads from the processor identification. The SSE3 unit builds the first form
// (LDDQU loads, the cache shared by the package's cores); the SSSE3 unit and those above it the
// second (PALIGNR for 4-byte aligned sources, page-offset copy direction). Internal to the unit
// that includes it; only vector units include it.
#pragma once

#include "processorvariant.h"
#include "variantroutines.h"

#include <cstdint>
#include <cstring>
#include <pmmintrin.h>
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif

namespace {

using namespace vorn::sig;

#if defined(__SSSE3__)
constexpr bool kCopyFormA = false;
// Copies from this many bytes may bypass the caches; one source byte per stride is read ahead.
constexpr int64_t kLargeCopyFloor = 0x100000;
constexpr int64_t kTouchStride = 64;
#else
constexpr bool kCopyFormA = true;
constexpr int64_t kLargeCopyFloor = 0x80000;
constexpr int64_t kTouchStride = 128;
#endif
constexpr int64_t kStreamBlock = 0x40000;

// Pairs of a leaf-2 cache descriptor and its size code (h x 2^(l + 18) bytes for the nibbles h, l),
// sizes never rising, ended by a 0 descriptor.
constexpr uint8_t kCacheSizeTable[] = {
    0xEC, 0xC3, 0xEB, 0x93, 0x4D, 0x16, 0xEA, 0x34, 0x4C, 0x34, 0xE4, 0x15, 0xDE, 0x15, 0x4B, 0x15, 0x47,
    0x15, 0x4E, 0x33, 0x4A, 0x33, 0xE3, 0x14, 0xDD, 0x14, 0xD8, 0x14, 0x49, 0x14, 0x29, 0x14, 0x46, 0x14,
    0x48, 0x32, 0xE2, 0x13, 0xDC, 0x13, 0xD7, 0x13, 0xD2, 0x13, 0x25, 0x13, 0x7D, 0x13, 0x85, 0x13, 0x45,
    0x13, 0xD6, 0x12, 0xD1, 0x12, 0x23, 0x12, 0x87, 0x12, 0x7C, 0x12, 0x78, 0x12, 0x84, 0x12, 0x44, 0x12,
    0xD0, 0x11, 0x22, 0x11, 0x7B, 0x11, 0x80, 0x11, 0x86, 0x11, 0x3E, 0x11, 0x7F, 0x11, 0x83, 0x11, 0x43,
    0x11, 0x00, 0x00,
};

// The bytes of the largest listed cache the processor reports, per core of the package when
// asked, 0 for none.
int64_t listedCacheSize(CpuidReader reader, bool perCore)
{
    uint32_t record[4] = {};
    reader(0, 0, record);
    char vendor[12];
    std::memcpy(vendor, &record[1], 4);
    std::memcpy(vendor + 4, &record[3], 4);
    std::memcpy(vendor + 8, &record[2], 4);
    if (std::memcmp(vendor, "GenuineIntel", 12) != 0)
        return 0;
    uint32_t cores = 1;
    if (perCore && record[0] >= 4) {
        uint32_t leaf4[4] = {};
        reader(4, 0, leaf4);
        cores = ((leaf4[0] >> 26) & 0x3F) + 1;
    }
    reader(2, 0, record);
    if ((record[0] & 0xFF) != 1)
        return 0;
    uint8_t descriptors[16];
    int32_t count = 0;
    for (int32_t r = 0; r < 4; ++r) {
        if (record[r] & 0x80000000u)
            continue;
        for (int32_t b = r == 0 ? 1 : 0; b < 4; ++b)
            if (record[r] != 0)
                descriptors[count++] = uint8_t(record[r] >> (8 * b));
    }
    if (count == 0)
        return 0;
    for (const uint8_t* entry = kCacheSizeTable; entry[0] != 0; entry += 2)
        for (int32_t i = 0; i < count; ++i)
            if (descriptors[i] == entry[0]) {
                const int64_t size = int64_t(entry[1] >> 4) << ((entry[1] & 0xF) + 18);
                return size / cores;
            }
    return 0;
}

// The cache the copy measures itself against (the first form: per core of the package). Asked
// anew at every large copy.
int64_t probeCacheSize(CpuidReader reader)
{
    return listedCacheSize(reader, kCopyFormA);
}

// The path the copy takes after its head, and the head's length (0 when dst was aligned).
struct CopyPlan
{
    CopyPath path;
    int64_t head;
};

bool isAligned16(const void* p)
{
    return (reinterpret_cast<uintptr_t>(p) & 15) == 0;
}

CopyPlan planCopy(const uint8_t* s, const uint8_t* d, int64_t n, CpuidReader reader)
{
    if (n < 64)
        return {copySmall, 0};
    const bool alignedOnEntry = isAligned16(d);
    const int64_t head = alignedOnEntry ? 0 : 16 - int64_t(reinterpret_cast<uintptr_t>(d) & 15);
    s += head;
    n -= head;
    if (n < 64)
        return {copySmall, head};
    const CopyPath bySource = isAligned16(s) ? copyAligned : copyUnalignedSource;
    if (!alignedOnEntry && isAligned16(s))
        return {copyAligned, head};
    if (n < kLargeCopyFloor)
        return {bySource, head};
    const int64_t cache = probeCacheSize(reader);
    if (cache == 0 || n < (cache >> 1))
        return {bySource, head};
    return {copyNonTemporal, head};
}

[[gnu::always_inline]] inline void move8(const uint8_t* s, uint8_t* d)
{
    uint64_t word;
    std::memcpy(&word, s, 8);
    std::memcpy(d, &word, 8);
}

[[gnu::always_inline]] inline void move4(const uint8_t* s, uint8_t* d)
{
    uint32_t word;
    std::memcpy(&word, s, 4);
    std::memcpy(d, &word, 4);
}

[[gnu::always_inline]] inline __m128i loadUnaligned(const uint8_t* s)
{
    if constexpr (kCopyFormA)
        return _mm_lddqu_si128(reinterpret_cast<const __m128i*>(s));
    else
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
}

[[gnu::always_inline]] inline void moveAligned16(const uint8_t* s, uint8_t* d)
{
    _mm_store_si128(reinterpret_cast<__m128i*>(d), _mm_load_si128(reinterpret_cast<const __m128i*>(s)));
}

// Fewer than 64 bytes forward by the bits of the count: 32, 16, 8 and 4 bytes (the 32 and 16 as
// aligned 16-byte moves when both pointers are aligned, else as 8-byte moves), then the last
// bytes singly from the last down.
template <bool Aligned>
[[gnu::always_inline]] inline void copyForwardByBits(const uint8_t* s, uint8_t* d, int64_t n)
{
    for (int64_t bytes = 32; bytes >= 4; bytes /= 2) {
        if (!(n & bytes))
            continue;
        for (int64_t i = 0; i < bytes; i += bytes >= 16 && Aligned ? 16 : bytes >= 8 ? 8 : 4) {
            if (bytes >= 16 && Aligned)
                moveAligned16(s + i, d + i);
            else if (bytes >= 8)
                move8(s + i, d + i);
            else
                move4(s + i, d + i);
        }
        s += bytes;
        d += bytes;
    }
    for (int64_t i = (n & 3) - 1; i >= 0; --i)
        d[i] = s[i];
}

// Fewer than 64 bytes.
void copySmallBlock(const uint8_t* s, uint8_t* d, int64_t n)
{
    if constexpr (kCopyFormA) {
        if (n < 8) {
            for (int64_t i = n - 1; i >= 0; --i)
                d[i] = s[i];
            return;
        }
        // Overlapping 8-byte moves: the last eight, the words that end on 8-byte boundaries of
        // dst, then the first eight unless a word started there.
        move8(s + n - 8, d + n - 8);
        const int64_t end = n - int64_t((reinterpret_cast<uintptr_t>(d) + uintptr_t(n)) & 7);
        int64_t last = -1;
        for (int64_t at = end - 8; at >= 0; at -= 8) {
            move8(s + at, d + at);
            last = at;
        }
        if (last != 0)
            move8(s, d);
    } else {
        copyForwardByBits<false>(s, d, n);
    }
}

// dst aligned; the source is pre-read one byte per stride block by block, then streamed out.
void copyNonTemporalPath(const uint8_t* s, uint8_t* d, int64_t n)
{
    const volatile uint8_t* touch = s;
    while (n >= kStreamBlock) {
        for (int64_t at = 0; at < kStreamBlock; at += kTouchStride)
            (void)touch[at];
        for (int64_t at = 0; at < kStreamBlock; at += 16)
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + at), loadUnaligned(s + at));
        s += kStreamBlock;
        d += kStreamBlock;
        touch += kStreamBlock;
        n -= kStreamBlock;
    }
    if (n == 0) {
        _mm_sfence();
        return;
    }
    for (int64_t at = n - kTouchStride; at >= 0; at -= kTouchStride)
        (void)touch[at];
    for (; n >= 16; n -= 16, s += 16, d += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(d), loadUnaligned(s));
    _mm_sfence();
    copySmallBlock(s, d, n);
}

// Steps of 64 bytes to an aligned destination: four loads, then four aligned stores; leaves the
// pointers and the count at the remainder.
template <bool AlignedSource>
[[gnu::always_inline]] inline void copyBlocksOf64(const uint8_t*& s, uint8_t*& d, int64_t& n)
{
    for (; n >= 64; n -= 64, s += 64, d += 64) {
        __m128i block[4];
        for (int32_t i = 0; i < 4; ++i)
            block[i] = AlignedSource ? _mm_load_si128(reinterpret_cast<const __m128i*>(s + 16 * i))
                                     : loadUnaligned(s + 16 * i);
        for (int32_t i = 0; i < 4; ++i)
            _mm_store_si128(reinterpret_cast<__m128i*>(d + 16 * i), block[i]);
    }
}

// Both pointers aligned.
void copyAlignedPath(const uint8_t* s, uint8_t* d, int64_t n)
{
    if constexpr (kCopyFormA) {
        copyBlocksOf64<true>(s, d, n);
        for (; n >= 16; n -= 16, s += 16, d += 16)
            moveAligned16(s, d);
        copySmallBlock(s, d, n);
        return;
    }
    // The direction that keeps loads and stores from falling on the same cache sets.
    const int64_t k = int64_t(reinterpret_cast<uintptr_t>(s) & 4095) - int64_t(reinterpret_cast<uintptr_t>(d) & 4095);
    if ((k > 0 && k <= 160) || k < -3936) {
        for (; n >= 64; n -= 64, s += 64, d += 64)
            for (int32_t i = 0; i < 64; i += 16)
                moveAligned16(s + i, d + i);
        copyForwardByBits<true>(s, d, n);
        return;
    }
    int64_t end = n;
    if (n & 1) {
        end -= 1;
        d[end] = s[end];
    }
    if (n & 2) {
        end -= 2;
        std::memcpy(d + end, s + end, 2);
    }
    if (n & 4) {
        end -= 4;
        move4(s + end, d + end);
    }
    if (n & 8) {
        end -= 8;
        move8(s + end, d + end);
    }
    if (n & 16) {
        end -= 16;
        moveAligned16(s + end, d + end);
    }
    if (n & 32) {
        end -= 32;
        moveAligned16(s + end + 16, d + end + 16);
        moveAligned16(s + end, d + end);
    }
    for (; end >= 64; end -= 64)
        for (int32_t i = 48; i >= 0; i -= 16)
            moveAligned16(s + end - 64 + i, d + end - 64 + i);
}

void copyUnalignedLoads(const uint8_t* s, uint8_t* d, int64_t n)
{
    copyBlocksOf64<false>(s, d, n);
    copySmallBlock(s, d, n);
}

#if defined(__SSSE3__)
// A source Shift bytes past a 16-byte boundary: aligned loads joined by PALIGNR. dst aligned.
template <int Shift>
void copyShiftedSource(const uint8_t* s, uint8_t* d, int64_t n)
{
    _mm_store_si128(reinterpret_cast<__m128i*>(d), loadUnaligned(s));
    s += 16;
    d += 16;
    n -= 16;
    const __m128i* block = reinterpret_cast<const __m128i*>(s - Shift);
    int64_t written = 0;
    __m128i previous = _mm_load_si128(block);
    for (; n - written >= 80; written += 64, block += 4) {
        const __m128i b1 = _mm_load_si128(block + 1), b2 = _mm_load_si128(block + 2);
        const __m128i b3 = _mm_load_si128(block + 3), b4 = _mm_load_si128(block + 4);
        __m128i* to = reinterpret_cast<__m128i*>(d + written);
        _mm_store_si128(to, _mm_alignr_epi8(b1, previous, Shift));
        _mm_store_si128(to + 1, _mm_alignr_epi8(b2, b1, Shift));
        _mm_store_si128(to + 2, _mm_alignr_epi8(b3, b2, Shift));
        _mm_store_si128(to + 3, _mm_alignr_epi8(b4, b3, Shift));
        previous = b4;
    }
    copyUnalignedLoads(s + written, d + written, n - written);
}
#endif

// dst aligned, the source not.
void copyUnalignedSourcePath(const uint8_t* s, uint8_t* d, int64_t n)
{
#if defined(__SSSE3__)
    switch (reinterpret_cast<uintptr_t>(s) & 15) {
    case 4:
        copyShiftedSource<4>(s, d, n);
        return;
    case 8:
        copyShiftedSource<8>(s, d, n);
        return;
    case 12:
        copyShiftedSource<12>(s, d, n);
        return;
    default:
        break;
    }
#endif
    copyUnalignedLoads(s, d, n);
}

// Copies count bytes from source to destination, which must not overlap (they may be the same
// array); answers destination. Checks nothing; the processor identification comes from reader.
void* copyBytesProbed(const void* source, void* destination, int32_t count, CpuidReader reader)
{
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    int64_t n = count;
    if (n <= 0)
        return destination;
    const CopyPlan plan = planCopy(s, d, n, reader);
    if (plan.head > 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
        s += plan.head;
        d += plan.head;
        n -= plan.head;
    }
    switch (plan.path) {
    case copySmall:
        copySmallBlock(s, d, n);
        break;
    case copyAligned:
        copyAlignedPath(s, d, n);
        break;
    case copyUnalignedSource:
        copyUnalignedSourcePath(s, d, n);
        break;
    case copyNonTemporal:
        copyNonTemporalPath(s, d, n);
        break;
    }
    return destination;
}

void* copyBytes(const void* source, void* destination, int32_t count)
{
    return copyBytesProbed(source, destination, count, readCpuid);
}

CopyPath copyPathOf(const void* source, const void* destination, int32_t count, CpuidReader reader)
{
    return planCopy(static_cast<const uint8_t*>(source), static_cast<const uint8_t*>(destination), count, reader)
        .path;
}

// Whether a clear of count bytes streams past the caches: above 512 KiB on a processor whose
// largest listed cache is no larger than the clear.
bool zeroBypassesCache(int32_t count, CpuidReader reader)
{
    if (count <= 0x80000)
        return false;
    const int64_t cache = listedCacheSize(reader, false);
    return cache != 0 && cache <= count;
}

// Clears count bytes at destination and answers it; checks nothing.
void* zeroBytesProbed(void* destination, int32_t count, CpuidReader reader)
{
    uint8_t* d = static_cast<uint8_t*>(destination);
    int64_t n = count;
    for (; n > 0 && !isAligned16(d); --n)
        *d++ = 0;
    const __m128i zero = _mm_setzero_si128();
    if (zeroBypassesCache(count, reader)) {
        for (; n >= 16; n -= 16, d += 16)
            _mm_stream_si128(reinterpret_cast<__m128i*>(d), zero);
        _mm_sfence();
    } else {
        for (; n >= 64; n -= 64, d += 64)
            for (int32_t i = 0; i < 64; i += 16)
                _mm_store_si128(reinterpret_cast<__m128i*>(d + i), zero);
        for (; n >= 16; n -= 16, d += 16)
            _mm_store_si128(reinterpret_cast<__m128i*>(d), zero);
    }
    for (; n > 0; --n)
        *d++ = 0;
    return destination;
}

void* zeroBytes(void* destination, int32_t count)
{
    return zeroBytesProbed(destination, count, readCpuid);
}

const CopyKernelTable kCopies = {copyBytes,  copyBytesProbed, copyPathOf,       probeCacheSize,
                                 zeroBytes, zeroBytesProbed, zeroBypassesCache};

} // namespace
