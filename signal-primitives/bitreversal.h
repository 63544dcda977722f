// The bit-reversal permutations of interleaved complex values (8-byte items), in place and into
// another buffer, by 4 x 4 tiles whose partners the block bit-reversal table gives. Internal to
// the variant unit that includes it.
#pragma once

#include <cstdint>
#include <cstring>

namespace {

// Item (h, mid, l) of n = 2^k items, with h the two top and l the two bottom index bits, goes
// to (rev l, rev mid, rev h); a tile is the 16 items of one mid, and the table's entry 4 mid is
// twice the mid of its partner tile.
struct ReversalTiles
{
    int64_t quarter; // n / 4, the distance of the top bits

    int64_t at(int64_t mid, int32_t h, int32_t l) const { return h * quarter + 4 * mid + l; }
};

constexpr int32_t kReversed2[4] = {0, 2, 1, 3};

// Items 1 <-> 4 and 3 <-> 6 of eight.
template <class Move>
void reverseEight(Move move)
{
    for (int32_t i = 0; i < 8; ++i) {
        const int32_t j = ((i & 1) << 2) | (i & 2) | (i >> 2);
        move(i, j);
    }
}

// n = 2^k complex values (n >= 8) into bit-reversed order in place. No checks.
void bitReverseBlockInPlace64(float* data, uint64_t n, const int32_t* table)
{
    auto* items = reinterpret_cast<char*>(data);
    if (n == 8) {
        char copy[64];
        std::memcpy(copy, data, sizeof(copy));
        reverseEight([&](int32_t i, int32_t j) { std::memcpy(items + 8 * j, copy + 8 * i, 8); });
        return;
    }
    const ReversalTiles tiles{int64_t(n) / 4};
    for (int64_t mid = 0; mid < int64_t(n) / 16; ++mid) {
        const int64_t partner = table[4 * mid] / 2;
        if (partner < mid)
            continue;
        uint64_t mine[16], theirs[16];
        for (int32_t h = 0; h < 4; ++h)
            for (int32_t l = 0; l < 4; ++l) {
                std::memcpy(&mine[4 * h + l], items + 8 * tiles.at(mid, h, l), 8);
                std::memcpy(&theirs[4 * h + l], items + 8 * tiles.at(partner, h, l), 8);
            }
        for (int32_t h = 0; h < 4; ++h)
            for (int32_t l = 0; l < 4; ++l) {
                std::memcpy(items + 8 * tiles.at(partner, kReversed2[l], kReversed2[h]), &mine[4 * h + l], 8);
                std::memcpy(items + 8 * tiles.at(mid, kReversed2[l], kReversed2[h]), &theirs[4 * h + l], 8);
            }
    }
}

// The n = 2^k complex values of src (n >= 8) into dst in bit-reversed order; the buffers do not
// overlap. No checks.
void bitReverseBlockCopy64(const float* src, float* dst, uint64_t n, const int32_t* table)
{
    const auto* from = reinterpret_cast<const char*>(src);
    auto* to = reinterpret_cast<char*>(dst);
    if (n == 8) {
        reverseEight([&](int32_t i, int32_t j) { std::memcpy(to + 8 * j, from + 8 * i, 8); });
        return;
    }
    const ReversalTiles tiles{int64_t(n) / 4};
    for (int64_t mid = 0; mid < int64_t(n) / 16; ++mid) {
        const int64_t partner = table[4 * mid] / 2;
        for (int32_t h = 0; h < 4; ++h)
            for (int32_t l = 0; l < 4; ++l)
                std::memcpy(to + 8 * tiles.at(partner, kReversed2[l], kReversed2[h]), from + 8 * tiles.at(mid, h, l), 8);
    }
}

} // namespace
