// Tests of the vector variants' byte copy: every small count and remainder at every pair of
// offsets, the large-copy paths, the cache probe against processor identifications made up here,
// and the choice of path that follows from it.
#include "processorvariant.h"
#include "tests/variantprobe.h"
#include "variantroutines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vorn::sig {
namespace {

// The identification of a made-up processor: its vendor, its highest basic leaf, the cores per
// package of leaf 4 and the four registers of leaf 2.
struct MadeUpProcessor
{
    const char* vendor = "GenuineIntel";
    uint32_t highestLeaf = 11;
    uint32_t coresPerPackage = 1;
    uint32_t leaf2[4] = {0x00000001, 0, 0, 0};
};

MadeUpProcessor gProcessor;

void madeUpCpuid(uint32_t leaf, uint32_t, uint32_t record[4])
{
    record[0] = record[1] = record[2] = record[3] = 0;
    if (leaf == 0) {
        record[0] = gProcessor.highestLeaf;
        std::memcpy(&record[1], gProcessor.vendor, 4);
        std::memcpy(&record[3], gProcessor.vendor + 4, 4);
        std::memcpy(&record[2], gProcessor.vendor + 8, 4);
    } else if (leaf == 2) {
        std::memcpy(record, gProcessor.leaf2, sizeof(gProcessor.leaf2));
    } else if (leaf == 4) {
        record[0] = (gProcessor.coresPerPackage - 1) << 26;
    }
}

// Runs a check with the copy of every vector variant the processor runs; form A is variant 1's.
template <class Check>
void forEachCopyUnit(Check check)
{
    forEachVectorTable(&VariantRoutines::copies,
                       [&](const CopyKernelTable& copies, int32_t variant) { check(copies, variant == variantSse3); });
}

uint8_t patternAt(size_t i)
{
    return uint8_t(i * 131 + 7);
}

// Copies count bytes from source offset s to destination offset d of fresh buffers and checks
// the copied bytes, the untouched guards and the answer.
void expectExactCopy(const CopyKernelTable& copies, size_t count, size_t s, size_t d, CpuidReader reader)
{
    std::vector<uint8_t> source(count + 64), target(count + 64, 0xEE);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = patternAt(i);
    // Both buffers from a 16-byte boundary, so that s and d are the offsets within 16 bytes.
    uint8_t* from = source.data() + ((16 - reinterpret_cast<uintptr_t>(source.data()) % 16) % 16);
    uint8_t* to = target.data() + ((16 - reinterpret_cast<uintptr_t>(target.data()) % 16) % 16);
    ASSERT_LE(size_t(to - target.data()) + d + count + 16, target.size());
    ASSERT_LE(size_t(from - source.data()) + s + count, source.size());
    EXPECT_EQ(copies.copyBytesProbed(from + s, to + d, int32_t(count), reader), to + d);
    for (size_t i = 0; i < count; ++i)
        if (to[d + i] != from[s + i]) {
            ADD_FAILURE() << "byte " << i << " of " << count << " offsets " << s << " " << d;
            return;
        }
    for (uint8_t* p = target.data(); p < to + d; ++p)
        ASSERT_EQ(*p, 0xEE) << "before, " << count << " offsets " << s << " " << d;
    for (uint8_t* p = to + d + count; p < target.data() + target.size(); ++p)
        ASSERT_EQ(*p, 0xEE) << "after, " << count << " offsets " << s << " " << d;
}

TEST(CopyKernels, EveryCountAndRemainderAtEveryOffsetPair)
{
    forEachCopyUnit([](const CopyKernelTable& copies, bool) {
        std::vector<size_t> counts;
        for (size_t n = 0; n <= 200; ++n)
            counts.push_back(n);
        for (size_t n : {255, 256, 257, 1000, 4096 + 13, 4096 + 63})
            counts.push_back(n);
        // Every destination offset (the paths and the first form's small copies go by it) against
        // sources aligned, 4-, 8- and 12-byte shifted and odd.
        for (size_t count : counts)
            for (size_t s : {0, 1, 4, 8, 12, 13})
                for (size_t d = 0; d < 16; ++d)
                    expectExactCopy(copies, count, s, d, readCpuid);
    });
}

TEST(CopyKernels, ZeroOrNegativeCountLeavesTheDestinationAndAnswersIt)
{
    forEachCopyUnit([](const CopyKernelTable& copies, bool) {
        const uint8_t source[4] = {1, 2, 3, 4};
        uint8_t target[4] = {9, 9, 9, 9};
        EXPECT_EQ(copies.copyBytes(source, target, 0), target);
        EXPECT_EQ(copies.copyBytes(source, target, -5), target);
        EXPECT_EQ(copies.zeroBytes(target, -5), target);
        for (uint8_t v : target)
            EXPECT_EQ(v, 9);
    });
}

TEST(CopyKernels, ProbeReadsTheLargestListedCache)
{
    forEachCopyUnit([](const CopyKernelTable& copies, bool formA) {
        const int64_t mib = 1 << 20;
        struct Case
        {
            MadeUpProcessor processor;
            int64_t formASize;
            int64_t formBSize;
        };
        const Case cases[] = {
            // 8 MiB over eight cores per package for form A.
            {{"GenuineIntel", 11, 8, {0x00004B01, 0, 0, 0}}, mib, 8 * mib},
            // Below leaf 4 the cores count as one.
            {{"GenuineIntel", 3, 8, {0x00004B01, 0, 0, 0}}, 8 * mib, 8 * mib},
            // Another vendor, a descriptor not listed, a leaf-2 count other than 1.
            {{"AuthenticAMD", 11, 1, {0x00004B01, 0, 0, 0}}, 0, 0},
            {{"GenuineIntel", 11, 1, {0x0000FF01, 0, 0, 0}}, 0, 0},
            {{"GenuineIntel", 11, 1, {0x00004B02, 0, 0, 0}}, 0, 0},
            // 512 KiB and 8 MiB: the earlier table entry, 8 MiB, wins.
            {{"GenuineIntel", 11, 1, {0x00008001, 0x0000004B, 0, 0}}, 8 * mib, 8 * mib},
            {{"GenuineIntel", 11, 1, {0x00008001, 0, 0, 0}}, mib / 2, mib / 2},
            // A register with bit 31 set holds no descriptors; the low byte of eax is none.
            {{"GenuineIntel", 11, 1, {0x00000001, 0x8000004B, 0, 0x0000EC00}}, 24 * mib, 24 * mib},
            {{"GenuineIntel", 11, 1, {0x00000001, 0x8000004B, 0, 0}}, 0, 0},
            {{"GenuineIntel", 11, 1, {0x0000004D, 0, 0, 0}}, 0, 0},
            {{"GenuineIntel", 11, 1, {0x00000001, 0, 0x00480000, 0}}, 3 * mib, 3 * mib},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.processor.vendor << " " << std::hex << c.processor.leaf2[0]);
            gProcessor = c.processor;
            EXPECT_EQ(copies.probeCacheSize(madeUpCpuid), formA ? c.formASize : c.formBSize);
        }
    });
}

TEST(CopyKernels, LargeCopiesBypassTheCacheFromFloorAndHalfTheCache)
{
    forEachCopyUnit([](const CopyKernelTable& copies, bool formA) {
        alignas(16) static uint8_t place[64];
        const uint8_t* aligned = place;
        // 8 MiB and eight cores: form A's threshold is 512 KiB, form B's 4 MiB.
        gProcessor = {"GenuineIntel", 11, 8, {0x00004B01, 0, 0, 0}};
        EXPECT_EQ(copies.copyPath(aligned, aligned + 16, 0x80057, madeUpCpuid),
                  formA ? copyNonTemporal : copyAligned);
        EXPECT_EQ(copies.copyPath(aligned + 1, aligned + 16, 0x80057, madeUpCpuid),
                  formA ? copyNonTemporal : copyUnalignedSource);
        EXPECT_EQ(copies.copyPath(aligned, aligned + 16, 0x7FFFF, madeUpCpuid), copyAligned);
        EXPECT_EQ(copies.copyPath(aligned, aligned, 4 << 20, madeUpCpuid), copyNonTemporal);
        // Below leaf 4 form A's threshold is 4 MiB too.
        gProcessor.highestLeaf = 3;
        EXPECT_EQ(copies.copyPath(aligned, aligned + 16, 0x80057, madeUpCpuid), copyAligned);
        // 512 KiB alone: the threshold lies under the floor, so from the floor up every copy to
        // an aligned destination bypasses the cache.
        gProcessor = {"GenuineIntel", 11, 1, {0x00008001, 0, 0, 0}};
        const int32_t floor = formA ? 0x80000 : 0x100000;
        EXPECT_EQ(copies.copyPath(aligned + 3, aligned, floor, madeUpCpuid), copyNonTemporal);
        EXPECT_EQ(copies.copyPath(aligned + 3, aligned, floor - 1, madeUpCpuid), copyUnalignedSource);
        // The same offset within 16 bytes and a misaligned destination: the aligned path after
        // the head, however long.
        EXPECT_EQ(copies.copyPath(aligned + 5, aligned + 21, 64 << 20, madeUpCpuid), copyAligned);
        // A destination aligned by the head and a source that is not: the test is made again.
        EXPECT_EQ(copies.copyPath(aligned + 5, aligned + 1, 64 << 20, madeUpCpuid), copyNonTemporal);
        // Another vendor never bypasses.
        gProcessor.vendor = "AuthenticAMD";
        EXPECT_EQ(copies.copyPath(aligned, aligned + 16, 64 << 20, madeUpCpuid), copyAligned);
        // Short copies, and those the head leaves under 64 bytes, take the small-block path.
        EXPECT_EQ(copies.copyPath(aligned, aligned + 16, 63, madeUpCpuid), copySmall);
        EXPECT_EQ(copies.copyPath(aligned, aligned + 1, 64, madeUpCpuid), copySmall);
        EXPECT_EQ(copies.copyPath(aligned, aligned + 16, 64, madeUpCpuid), copyAligned);
    });
}

TEST(CopyKernels, LargeCopiesWriteExactlyTheirBytes)
{
    forEachCopyUnit([](const CopyKernelTable& copies, bool) {
        // A threshold of 256 KiB: every copy from the floor up to an aligned destination streams.
        gProcessor = {"GenuineIntel", 11, 1, {0x00008001, 0, 0, 0}};
        for (size_t count : {size_t(0x100000), size_t(0x100000 + 0x40000 + 7), size_t(0x140057)})
            for (size_t s : {0, 3, 8})
                expectExactCopy(copies, count, s, 0, madeUpCpuid);
        // The regular paths over many megabytes, with the probe the processor gives.
        expectExactCopy(copies, 3 << 20, 5, 5, readCpuid);
        expectExactCopy(copies, (3 << 20) + 61, 12, 0, readCpuid);
    });
}

TEST(ZeroKernels, ClearExactlyTheirBytesAtEveryOffset)
{
    forEachCopyUnit([](const CopyKernelTable& copies, bool) {
        // A 512 KiB cache: clears above 512 KiB stream past it.
        gProcessor = {"GenuineIntel", 11, 1, {0x00008001, 0, 0, 0}};
        std::vector<size_t> counts;
        for (size_t n = 0; n <= 150; ++n)
            counts.push_back(n);
        for (size_t n : {0x80000 + 1, 0x80000 + 0x4D})
            counts.push_back(n);
        for (size_t count : counts)
            for (size_t d : {0, 1, 7, 8, 15}) {
                std::vector<uint8_t> target(count + 48, 0xEE);
                uint8_t* to = target.data() + ((16 - reinterpret_cast<uintptr_t>(target.data()) % 16) % 16) + d;
                EXPECT_EQ(copies.zeroBytesProbed(to, int32_t(count), madeUpCpuid), to);
                for (uint8_t* p = target.data(); p < target.data() + target.size(); ++p) {
                    const bool inside = p >= to && p < to + count;
                    if (*p != (inside ? 0 : 0xEE)) {
                        ADD_FAILURE() << "byte " << (p - to) << " of " << count << " offset " << d;
                        break;
                    }
                }
            }
    });
}

TEST(ZeroKernels, LargeClearsStreamOnlyPastTheListedCache)
{
    forEachCopyUnit([](const CopyKernelTable& copies, bool) {
        gProcessor = {"GenuineIntel", 11, 8, {0x00008001, 0, 0, 0}};
        EXPECT_FALSE(copies.zeroBypassesCache(0x80000, madeUpCpuid));
        EXPECT_TRUE(copies.zeroBypassesCache(0x80001, madeUpCpuid));
        // The whole cache, not a core's share, is compared.
        gProcessor.leaf2[0] = 0x00004B01;
        EXPECT_FALSE(copies.zeroBypassesCache((8 << 20) - 1, madeUpCpuid));
        EXPECT_TRUE(copies.zeroBypassesCache(8 << 20, madeUpCpuid));
        gProcessor.vendor = "AuthenticAMD";
        EXPECT_FALSE(copies.zeroBypassesCache(64 << 20, madeUpCpuid));
        gProcessor = {"GenuineIntel", 11, 1, {0x0000FF01, 0, 0, 0}};
        EXPECT_FALSE(copies.zeroBypassesCache(64 << 20, madeUpCpuid));
    });
}

} // namespace
} // namespace vorn::sig
