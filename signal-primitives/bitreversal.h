// The bit-reversal permutations of arrays of 4-, 8- and 16-byte items (8 bytes: an interleaved
// complex value): by 4 x 4 tiles whose partners the block bit-reversal table gives, or by a swap
// list, in place or into another buffer. They move bytes and never look at the values. Internal
// to the variant unit that includes it.
#pragma once

#include <cstdint>
#include <cstring>

namespace {

// Item (q, k, j) of n = 2^m items, with q the two top and j the two bottom index bits, goes to
// (rev j, rev k, rev q); a tile is the 16 items of one block k, and the table's entry k (below
// n / 16) is eight times the block of its partner tile.
template <int Item>
struct ReversedItems
{
    int64_t quarter; // n / 4, the distance of the top bits

    int64_t at(int64_t block, int32_t q, int32_t j) const { return Item * (q * quarter + 4 * block + j); }
};

constexpr int32_t kReversed2[4] = {0, 2, 1, 3};

// Items 1 <-> 4 and 3 <-> 6 of eight, from `from` to `to` (which may be the same).
template <int Item>
void reverseEight(const char* from, char* to)
{
    char copy[8 * Item];
    std::memcpy(copy, from, sizeof(copy));
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t j = ((i & 1) << 2) | (i & 2) | (i >> 2);
        std::memcpy(to + Item * j, copy + Item * i, Item);
    }
}

// n = 2^m items (n >= 8) into bit-reversed order in place. No checks.
template <int Item>
void bitReverseBlockInPlace(void* data, uint64_t n, const int32_t* table)
{
    auto* items = static_cast<char*>(data);
    if (n == 8) {
        reverseEight<Item>(items, items);
        return;
    }
    const ReversedItems<Item> tiles{int64_t(n) / 4};
    for (int64_t block = 0; block < int64_t(n) / 16; ++block) {
        const int64_t partner = table[block] / 8;
        if (partner < block)
            continue;
        char mine[16 * Item], theirs[16 * Item];
        for (int32_t q = 0; q < 4; ++q)
            for (int32_t j = 0; j < 4; ++j) {
                std::memcpy(mine + Item * (4 * q + j), items + tiles.at(block, q, j), Item);
                std::memcpy(theirs + Item * (4 * q + j), items + tiles.at(partner, q, j), Item);
            }
        for (int32_t q = 0; q < 4; ++q)
            for (int32_t j = 0; j < 4; ++j) {
                std::memcpy(items + tiles.at(partner, kReversed2[j], kReversed2[q]), mine + Item * (4 * q + j), Item);
                std::memcpy(items + tiles.at(block, kReversed2[j], kReversed2[q]), theirs + Item * (4 * q + j), Item);
            }
    }
}

// The n = 2^m items of src (n >= 8) into dst in bit-reversed order; the buffers do not overlap.
template <int Item>
void bitReverseBlockCopy(const void* src, void* dst, uint64_t n, const int32_t* table)
{
    const auto* from = static_cast<const char*>(src);
    auto* to = static_cast<char*>(dst);
    if (n == 8) {
        reverseEight<Item>(from, to);
        return;
    }
    const ReversedItems<Item> tiles{int64_t(n) / 4};
    for (int64_t block = 0; block < int64_t(n) / 16; ++block) {
        const int64_t partner = table[block] / 8;
        for (int32_t q = 0; q < 4; ++q)
            for (int32_t j = 0; j < 4; ++j)
                std::memcpy(to + tiles.at(partner, kReversed2[j], kReversed2[q]), from + tiles.at(block, q, j), Item);
    }
}

// The moves a swap list makes on n = 2^m items (H = n / 2): each pair naming e and f exchanges
// e with f, e + 1 with H + f, H + e with f + 1 and H + e + 1 with H + f + 1; after the first 0,
// which stands for item 0, each single e exchanges e + 1 with H + e and keeps e and H + e + 1.
// move(a, b) moves item a to b; keep(a) leaves a where it is.
template <class Move, class Keep>
void walkSwapList(uint64_t n, const int32_t* list, Move move, Keep keep)
{
    const int64_t half = int64_t(n) / 2;
    auto exchange = [&](int64_t a, int64_t b) {
        move(a, b);
        move(b, a);
    };
    for (; *list != 0; list += 2) {
        const int64_t e = list[0] / 2, f = list[1] / 2;
        exchange(e, f);
        exchange(e + 1, half + f);
        exchange(half + e, f + 1);
        exchange(half + e + 1, half + f + 1);
    }
    int64_t e = 0;
    do {
        exchange(e + 1, half + e);
        keep(e);
        keep(half + e + 1);
        e = *++list / 2;
    } while (*list != 0);
}

// n = 2^m items (n >= 4; below, nothing) into bit-reversed order in place by the swap list of
// order m. No checks.
template <int Item>
void bitReverseSwapInPlace(void* data, uint64_t n, const int32_t* list)
{
    if (n < 4)
        return;
    auto* items = static_cast<char*>(data);
    // Each exchange is reported as two moves; the first does the swap, the second nothing.
    bool second = false;
    walkSwapList(
        n, list,
        [&](int64_t a, int64_t b) {
            if (!second) {
                char t[Item];
                std::memcpy(t, items + Item * a, Item);
                std::memcpy(items + Item * a, items + Item * b, Item);
                std::memcpy(items + Item * b, t, Item);
            }
            second = !second;
        },
        [](int64_t) {});
}

// The n = 2^m items (n >= 4) of src into dst in bit-reversed order by the swap list; the
// buffers do not overlap.
template <int Item>
void bitReverseSwapCopy(const void* src, void* dst, uint64_t n, const int32_t* list)
{
    const auto* from = static_cast<const char*>(src);
    auto* to = static_cast<char*>(dst);
    walkSwapList(
        n, list, [&](int64_t a, int64_t b) { std::memcpy(to + Item * b, from + Item * a, Item); },
        [&](int64_t a) { std::memcpy(to + Item * a, from + Item * a, Item); });
}

void bitReverseBlockInPlace32(float* data, uint64_t n, const int32_t* table)
{
    bitReverseBlockInPlace<4>(data, n, table);
}

void bitReverseBlockCopy32(const float* src, float* dst, uint64_t n, const int32_t* table)
{
    bitReverseBlockCopy<4>(src, dst, n, table);
}

void bitReverseBlockInPlace64(float* data, uint64_t n, const int32_t* table)
{
    bitReverseBlockInPlace<8>(data, n, table);
}

void bitReverseBlockCopy64(const float* src, float* dst, uint64_t n, const int32_t* table)
{
    bitReverseBlockCopy<8>(src, dst, n, table);
}

void bitReverseBlockInPlace128(float* data, uint64_t n, const int32_t* table)
{
    bitReverseBlockInPlace<16>(data, n, table);
}

void bitReverseBlockCopy128(const float* src, float* dst, uint64_t n, const int32_t* table)
{
    bitReverseBlockCopy<16>(src, dst, n, table);
}

void bitReverseSwapInPlace32(float* data, uint64_t n, const int32_t* list)
{
    bitReverseSwapInPlace<4>(data, n, list);
}

void bitReverseSwapInPlace64(float* data, uint64_t n, const int32_t* list)
{
    bitReverseSwapInPlace<8>(data, n, list);
}

void bitReverseSwapInPlace128(float* data, uint64_t n, const int32_t* list)
{
    bitReverseSwapInPlace<16>(data, n, list);
}

void bitReverseSwapCopy32(const float* src, float* dst, uint64_t n, const int32_t* list)
{
    bitReverseSwapCopy<4>(src, dst, n, list);
}

void bitReverseSwapCopy64(const float* src, float* dst, uint64_t n, const int32_t* list)
{
    bitReverseSwapCopy<8>(src, dst, n, list);
}

} // namespace
