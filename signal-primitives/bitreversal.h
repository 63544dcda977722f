// The bit-reversal permutations of the variants: arrays of 2^f items of 4, 8 or 16 bytes put
// into bit-reversed order (item i to rev_f(i)) in place or into another array, through the swap
// table or the permutation table the transform set-up builds. Internal to the variant unit that
// includes it (the scalar one runs them inside its transforms only); the kernels check nothing.
#pragma once

#include "variantroutines.h"

#include <cstdint>
#include <cstring>

namespace {

template <int Bytes>
struct Item
{
    unsigned char bytes[Bytes];
};

// The item at index i of an array at any address.
template <int Bytes>
[[gnu::always_inline]] inline Item<Bytes> itemAt(const void* data, int64_t i)
{
    Item<Bytes> item;
    std::memcpy(&item, static_cast<const unsigned char*>(data) + i * Bytes, Bytes);
    return item;
}

template <int Bytes>
[[gnu::always_inline]] inline void putItem(void* data, int64_t i, const Item<Bytes>& item)
{
    std::memcpy(static_cast<unsigned char*>(data) + i * Bytes, &item, Bytes);
}

template <int Bytes>
[[gnu::always_inline]] inline void exchangeItems(void* data, int64_t a, int64_t b)
{
    const Item<Bytes> first = itemAt<Bytes>(data, a), second = itemAt<Bytes>(data, b);
    putItem<Bytes>(data, a, second);
    putItem<Bytes>(data, b, first);
}

// The swap kernels' view i = h n/2 + 2k + l.
[[gnu::always_inline]] inline int64_t swapIndex(int64_t n, int64_t h, int64_t k, int64_t l)
{
    return h * (n / 2) + 2 * k + l;
}

// In place through the swap table: the pairs of middle positions k < rev(k), a 0, then the
// self-reversed positions but 0, and a 0.
template <int Bytes>
void bitRevSwapInPlace(void* data, int64_t n, const int32_t* table)
{
    if (n < 4)
        return;
    const int32_t* at = table;
    for (; at[0] != 0; at += 2) {
        const int64_t k = at[0] / 4, partner = at[1] / 4;
        exchangeItems<Bytes>(data, swapIndex(n, 0, k, 0), swapIndex(n, 0, partner, 0));
        exchangeItems<Bytes>(data, swapIndex(n, 0, k, 1), swapIndex(n, 1, partner, 0));
        exchangeItems<Bytes>(data, swapIndex(n, 1, k, 0), swapIndex(n, 0, partner, 1));
        exchangeItems<Bytes>(data, swapIndex(n, 1, k, 1), swapIndex(n, 1, partner, 1));
    }
    exchangeItems<Bytes>(data, swapIndex(n, 0, 0, 1), swapIndex(n, 1, 0, 0));
    for (++at; at[0] != 0; ++at) {
        const int64_t k = at[0] / 4;
        exchangeItems<Bytes>(data, swapIndex(n, 0, k, 1), swapIndex(n, 1, k, 0));
    }
}

// Destination position k from source position from.
template <int Bytes>
[[gnu::always_inline]] inline void swapCopyPosition(const void* src, void* dst, int64_t n, int64_t k, int64_t from)
{
    putItem<Bytes>(dst, swapIndex(n, 0, k, 0), itemAt<Bytes>(src, swapIndex(n, 0, from, 0)));
    putItem<Bytes>(dst, swapIndex(n, 0, k, 1), itemAt<Bytes>(src, swapIndex(n, 1, from, 0)));
    putItem<Bytes>(dst, swapIndex(n, 1, k, 0), itemAt<Bytes>(src, swapIndex(n, 0, from, 1)));
    putItem<Bytes>(dst, swapIndex(n, 1, k, 1), itemAt<Bytes>(src, swapIndex(n, 1, from, 1)));
}

// Into another array through the swap table; below 8 items without it.
template <int Bytes>
void bitRevSwapCopy(const void* src, void* dst, int64_t n, const int32_t* table)
{
    if (n < 8) {
        putItem<Bytes>(dst, 0, itemAt<Bytes>(src, 0));
        putItem<Bytes>(dst, n - 1, itemAt<Bytes>(src, n - 1));
        if (n >= 4) {
            putItem<Bytes>(dst, 1, itemAt<Bytes>(src, 2));
            putItem<Bytes>(dst, 2, itemAt<Bytes>(src, 1));
        }
        return;
    }
    const int32_t* at = table;
    for (; at[0] != 0; at += 2) {
        const int64_t k = at[0] / 4, partner = at[1] / 4;
        swapCopyPosition<Bytes>(src, dst, n, k, partner);
        swapCopyPosition<Bytes>(src, dst, n, partner, k);
    }
    swapCopyPosition<Bytes>(src, dst, n, 0, 0);
    for (++at; at[0] != 0; ++at)
        swapCopyPosition<Bytes>(src, dst, n, at[0] / 4, at[0] / 4);
}

// Two bits reversed.
constexpr int64_t kReversed2[4] = {0, 2, 1, 3};

// The block kernels' view i = h n/4 + 4k + l: the sixteen items of block k.
template <int Bytes>
struct Block
{
    Item<Bytes> items[4][4]; // [h][l]
};

template <int Bytes>
[[gnu::always_inline]] inline Block<Bytes> loadBlock(const void* data, int64_t n, int64_t k)
{
    Block<Bytes> block;
#pragma GCC unroll 4
    for (int64_t h = 0; h < 4; ++h)
#pragma GCC unroll 4
        for (int64_t l = 0; l < 4; ++l)
            block.items[h][l] = itemAt<Bytes>(data, h * (n / 4) + 4 * k + l);
    return block;
}

// Stores the transpose of a block, quarters in the order 0, 2, 1, 3, as block k.
template <int Bytes>
[[gnu::always_inline]] inline void storeTransposed(void* data, int64_t n, int64_t k, const Block<Bytes>& block)
{
#pragma GCC unroll 4
    for (int64_t h = 0; h < 4; ++h)
#pragma GCC unroll 4
        for (int64_t l = 0; l < 4; ++l)
            putItem<Bytes>(data, kReversed2[l] * (n / 4) + 4 * k + kReversed2[h], block.items[h][l]);
}

// Eight items: 0, 4, 2, 6, 1, 5, 3, 7.
template <int Bytes>
void bitRevEight(const void* src, void* dst)
{
    constexpr int64_t order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    Item<Bytes> items[8];
#pragma GCC unroll 8
    for (int64_t i = 0; i < 8; ++i)
        items[i] = itemAt<Bytes>(src, order[i]);
#pragma GCC unroll 8
    for (int64_t i = 0; i < 8; ++i)
        putItem<Bytes>(dst, i, items[i]);
}

// In place through the permutation table (entry k = 8 rev(k) for the blocks k < n/16); n = 8 or
// n >= 16.
template <int Bytes>
void bitRevBlockInPlace(void* data, int64_t n, const int32_t* perm)
{
    if (n == 8) {
        bitRevEight<Bytes>(data, data);
        return;
    }
    for (int64_t k = n / 16 - 1; k >= 0; --k) {
        const int64_t partner = perm[k] / 8;
        if (partner < k)
            continue;
        const Block<Bytes> mine = loadBlock<Bytes>(data, n, k);
        if (partner == k) {
            storeTransposed<Bytes>(data, n, k, mine);
        } else {
            const Block<Bytes> theirs = loadBlock<Bytes>(data, n, partner);
            storeTransposed<Bytes>(data, n, partner, mine);
            storeTransposed<Bytes>(data, n, k, theirs);
        }
    }
}

// Into another array through the permutation table: source blocks last to first up to the
// threshold, destination blocks in order above it (last to first when Descending).
template <int Bytes, int64_t Threshold, bool Descending>
void bitRevBlockCopy(const void* src, void* dst, int64_t n, const int32_t* perm)
{
    if (n == 8) {
        bitRevEight<Bytes>(src, dst);
        return;
    }
    const int64_t blocks = n / 16;
    if (n <= Threshold) {
        for (int64_t k = blocks - 1; k >= 0; --k)
            storeTransposed<Bytes>(dst, n, perm[k] / 8, loadBlock<Bytes>(src, n, k));
        return;
    }
    for (int64_t i = 0; i < blocks; ++i) {
        const int64_t k = Descending ? blocks - 1 - i : i;
        const int64_t from = k == 0 ? 0 : perm[k] / 8;
        storeTransposed<Bytes>(dst, n, k, loadBlock<Bytes>(src, n, from));
    }
}

// The 8-byte items move whole whatever they hold, so the tiered, packed and double-precision
// members are the same permutations.
const vorn::sig::BitReversalTable kBitReversals = {
    bitRevSwapInPlace<4>,
    bitRevSwapInPlace<8>,
    bitRevSwapInPlace<8>,
    bitRevSwapInPlace<8>,
    bitRevSwapInPlace<16>,
    bitRevSwapCopy<4>,
    bitRevSwapCopy<8>,
    bitRevBlockInPlace<4>,
    bitRevBlockCopy<4, 131072, false>,
    bitRevBlockInPlace<8>,
    bitRevBlockCopy<8, 65536, false>,
    bitRevBlockInPlace<8>,
    bitRevBlockCopy<8, 65536, false>,
    bitRevBlockInPlace<16>,
    bitRevBlockCopy<16, 65536, true>,
};

} // namespace
