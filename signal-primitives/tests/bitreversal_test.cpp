// Tests of the bit-reversal permutations of the vector variants: every kernel at every size it
// takes, in place and into another array, at misaligned addresses and on both sides of the block
// copies' order switch, through tables built here from their definitions.
#include "tests/variantprobe.h"
#include "variantroutines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vorn::sig {
namespace {

int64_t reversed(int64_t value, int32_t bits)
{
    int64_t out = 0;
    for (int32_t b = 0; b < bits; ++b)
        out = 2 * out + ((value >> b) & 1);
    return out;
}

// The pairs 4k, 4 rev(k) for k < rev(k), a 0, the self-reversed 4k (k >= 1) downwards, a 0.
std::vector<int32_t> swapTable(int32_t f)
{
    const int64_t q = int64_t(1) << (f - 2);
    std::vector<int32_t> pairs, selves;
    for (int64_t k = 1; k < q; ++k) {
        const int64_t r = reversed(k, f - 2);
        if (k < r) {
            pairs.push_back(int32_t(4 * k));
            pairs.push_back(int32_t(4 * r));
        } else if (k == r) {
            selves.insert(selves.begin(), int32_t(4 * k));
        }
    }
    pairs.push_back(0);
    pairs.insert(pairs.end(), selves.begin(), selves.end());
    pairs.push_back(0);
    return pairs;
}

// Entry j = 2 rev_(f-2)(j) for j < 2^f / 4, and a 0.
std::vector<int32_t> permutationTable(int32_t f)
{
    const int64_t quarter = int64_t(1) << (f - 2);
    std::vector<int32_t> table;
    for (int64_t j = 0; j < quarter; ++j)
        table.push_back(int32_t(2 * reversed(j, f - 2)));
    table.push_back(0);
    return table;
}

TEST(BitReversal, SwapTableOfThirtyTwoItemsIsTheListedOne)
{
    EXPECT_EQ(swapTable(5), (std::vector<int32_t>{4, 16, 12, 24, 0, 28, 20, 8, 0}));
    EXPECT_EQ(swapTable(2), (std::vector<int32_t>{0, 0}));
    for (int32_t f = 2; f <= 14; ++f)
        EXPECT_EQ(swapTable(f).size(), (size_t(1) << (f - 2)) + 1) << f;
}

enum class Kind
{
    swapInPlace,
    swapCopy,
    blockInPlace,
    blockCopy,
};

struct Kernel
{
    const char* name;
    Kind kind;
    int32_t itemBytes;
    void (*inPlace)(void*, int64_t, const int32_t*);
    void (*copy)(const void*, void*, int64_t, const int32_t*);
};

std::vector<Kernel> kernelsOf(const BitReversalTable& t)
{
    return {
        {"swapInPlace32", Kind::swapInPlace, 4, t.swapInPlace32, nullptr},
        {"swapInPlace64", Kind::swapInPlace, 8, t.swapInPlace64, nullptr},
        {"swapInPlace64Tiered", Kind::swapInPlace, 8, t.swapInPlace64Tiered, nullptr},
        {"swapInPlace64Packed", Kind::swapInPlace, 8, t.swapInPlace64Packed, nullptr},
        {"swapInPlace128", Kind::swapInPlace, 16, t.swapInPlace128, nullptr},
        {"swapCopy32", Kind::swapCopy, 4, nullptr, t.swapCopy32},
        {"swapCopy64", Kind::swapCopy, 8, nullptr, t.swapCopy64},
        {"blockInPlace32", Kind::blockInPlace, 4, t.blockInPlace32, nullptr},
        {"blockCopy32", Kind::blockCopy, 4, nullptr, t.blockCopy32},
        {"blockInPlace64", Kind::blockInPlace, 8, t.blockInPlace64, nullptr},
        {"blockCopy64", Kind::blockCopy, 8, nullptr, t.blockCopy64},
        {"blockInPlaceF64", Kind::blockInPlace, 8, t.blockInPlaceF64, nullptr},
        {"blockCopyF64", Kind::blockCopy, 8, nullptr, t.blockCopyF64},
        {"blockInPlace128", Kind::blockInPlace, 16, t.blockInPlace128, nullptr},
        {"blockCopy128", Kind::blockCopy, 16, nullptr, t.blockCopy128},
    };
}

// Item i of the source holds bytes that name i; after the kernel, item i must name rev_f(i).
void expectReversed(const Kernel& kernel, int32_t f, size_t offset)
{
    const int64_t n = int64_t(1) << f;
    const size_t bytes = size_t(n) * size_t(kernel.itemBytes);
    std::vector<int32_t> table;
    if (kernel.kind == Kind::blockInPlace || kernel.kind == Kind::blockCopy)
        table = f >= 3 ? permutationTable(f) : std::vector<int32_t>{};
    else
        table = f >= 2 ? swapTable(f) : std::vector<int32_t>{};
    std::vector<unsigned char> source(bytes + 32), target(bytes + 32, 0xEE);
    unsigned char* from = source.data() + offset;
    for (int64_t i = 0; i < n; ++i)
        for (int32_t b = 0; b < kernel.itemBytes; b += 4) {
            const uint32_t word = uint32_t(i) * 4u + uint32_t(b / 4);
            std::memcpy(from + size_t(i) * size_t(kernel.itemBytes) + size_t(b), &word, 4);
        }
    const std::vector<unsigned char> original = source;
    unsigned char* result = from;
    if (kernel.copy) {
        result = target.data() + offset;
        kernel.copy(from, result, n, table.data());
        EXPECT_EQ(source, original) << "source changed";
        for (size_t i = 0; i < offset; ++i)
            ASSERT_EQ(target[i], 0xEE);
        for (size_t i = offset + bytes; i < target.size(); ++i)
            ASSERT_EQ(target[i], 0xEE);
    } else {
        kernel.inPlace(from, n, table.data());
    }
    for (int64_t i = 0; i < n; ++i) {
        const int64_t want = reversed(i, f);
        if (std::memcmp(result + size_t(i) * size_t(kernel.itemBytes),
                        original.data() + offset + size_t(want) * size_t(kernel.itemBytes),
                        size_t(kernel.itemBytes)) != 0) {
            ADD_FAILURE() << kernel.name << " 2^" << f << " offset " << offset << ": item " << i;
            return;
        }
    }
    if (!kernel.copy) {
        // Its own inverse.
        kernel.inPlace(from, n, table.data());
        EXPECT_EQ(source, original) << kernel.name << " twice, 2^" << f;
    }
}

TEST(BitReversal, EveryKernelAtEverySizeAndAlignment)
{
    forEachVectorTable(&VariantRoutines::bitReversals, [](const BitReversalTable& table, int32_t) {
        for (const Kernel& kernel : kernelsOf(table)) {
            const bool block = kernel.kind == Kind::blockInPlace || kernel.kind == Kind::blockCopy;
            for (int32_t f = block ? 3 : 0; f <= 12; ++f)
                for (size_t offset : {0, 4, 8, 12}) {
                    SCOPED_TRACE(testing::Message() << kernel.name << " 2^" << f << " +" << offset);
                    expectReversed(kernel, f, offset);
                }
        }
    });
}

// The block copies switch from scatter to gather order above 131072 items of 4 bytes and 65536
// of 8 and 16 bytes.
TEST(BitReversal, BlockCopiesOnBothSidesOfTheOrderSwitch)
{
    forEachVectorTable(&VariantRoutines::bitReversals, [](const BitReversalTable& table, int32_t) {
        for (const Kernel& kernel : kernelsOf(table)) {
            if (kernel.kind != Kind::blockCopy)
                continue;
            const int32_t last = kernel.itemBytes == 4 ? 17 : 16;
            for (int32_t f : {last, last + 1}) {
                SCOPED_TRACE(testing::Message() << kernel.name << " 2^" << f);
                expectReversed(kernel, f, 4);
            }
        }
    });
}

TEST(BitReversal, ListedSmallResults)
{
    forEachVectorTable(&VariantRoutines::bitReversals, [](const BitReversalTable& t, int32_t) {
        const BitReversalTable* table = &t;
        // Sixteen items: one block, its own partner.
        std::vector<uint64_t> items(16);
        for (size_t i = 0; i < items.size(); ++i)
            items[i] = i;
        const std::vector<int32_t> perm = permutationTable(4);
        table->blockInPlace64(items.data(), 16, perm.data());
        EXPECT_EQ(items, (std::vector<uint64_t>{0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15}));
        // Eight items take no table.
        std::vector<uint32_t> eight = {0, 1, 2, 3, 4, 5, 6, 7}, out(8);
        table->blockCopy32(eight.data(), out.data(), 8, nullptr);
        EXPECT_EQ(out, (std::vector<uint32_t>{0, 4, 2, 6, 1, 5, 3, 7}));
        // Four items: 1 and 2 exchange through the table of two zeros.
        std::vector<uint64_t> four = {10, 11, 12, 13};
        const int32_t zeros[2] = {0, 0};
        table->swapInPlace64(four.data(), 4, zeros);
        EXPECT_EQ(four, (std::vector<uint64_t>{10, 12, 11, 13}));
        // Two items stay in place; out of place they are copied.
        std::vector<uint32_t> two = {5, 6}, copied(2);
        table->swapInPlace32(two.data(), 2, nullptr);
        EXPECT_EQ(two, (std::vector<uint32_t>{5, 6}));
        table->swapCopy32(two.data(), copied.data(), 2, nullptr);
        EXPECT_EQ(copied, two);
    });
}

} // namespace
} // namespace vorn::sig
