// The large-order driver of the complex transform: a cache-blocked bit reversal by 64 x 64
// tiles, sub-transforms of the rows by the in-place kernel (or one more level), and the
// combining radix passes on gathered column groups. Internal to the variant unit that includes it
// (through realfft.h, after the kernels it calls).
#pragma once

#include <cstdint>
#include <cstring>

namespace {

constexpr int64_t kTileSide = 64;

// Tile b of the M points: 64 rows of 64 consecutive points, the rows M / 64 apart.
void gatherTile(const float* data, int64_t count, int64_t b, float* block)
{
    for (int64_t a = 0; a < kTileSide; ++a)
        std::memcpy(block + 2 * kTileSide * a, data + 2 * (a * (count / kTileSide) + b * kTileSide),
                    8 * size_t(kTileSide));
}

void scatterTile(float* data, int64_t count, int64_t b, const float* block)
{
    for (int64_t a = 0; a < kTileSide; ++a)
        std::memcpy(data + 2 * (a * (count / kTileSide) + b * kTileSide), block + 2 * kTileSide * a,
                    8 * size_t(kTileSide));
}

// The M = 2^m points of src into bit-reversed order in dst: point (a, b, c) (top six, middle,
// low six bits) goes to (rev c, rev b, rev a), tile b to tile rev b, reordered inside in work.
void permuteLarge(const int32_t* perm, const float* src, float* dst, int32_t m, float* work)
{
    const int64_t count = int64_t(1) << m;
    const int32_t bytes = int32_t(8 * count);
    if (m < kBlockedPermOrder) {
        // Apart below 2^18 points the block kernel copies as it permutes.
        if (src != dst && m < 18) {
            kBitReversals.blockCopy64(src, dst, count, perm);
            return;
        }
        if (src != dst)
            copyChecked(src, dst, bytes);
        kBitReversals.blockInPlace64(dst, count, perm);
        return;
    }
    const int64_t tiles = count >> 12;
    const int32_t* list = perm + tiles;
    float* first = work;
    float* second = work + 2 * 4096;
    // Apart, the variants that tile from 2^19 points on gather each tile from the source up to
    // 2^20 points; the SSE3 variant, tiling from 2^20, copies first.
    if (src != dst && m <= 20 && kBlockedPermOrder == 19) {
        for (int64_t b = 0; b < tiles; ++b) {
            gatherTile(src, count, perm[b] / kTileSide, first);
            kBitReversals.swapInPlace64Tiered(first, 4096, list);
            scatterTile(dst, count, b, first);
        }
        return;
    }
    if (src != dst)
        copyChecked(src, dst, bytes);
    for (int64_t b = 0; b < tiles; ++b) {
        const int64_t partner = perm[b] / kTileSide;
        if (partner < b)
            continue;
        gatherTile(dst, count, b, first);
        kBitReversals.swapInPlace64Tiered(first, 4096, list);
        if (partner == b) {
            scatterTile(dst, count, b, first);
            continue;
        }
        gatherTile(dst, count, partner, second);
        kBitReversals.swapInPlace64Tiered(second, 4096, list);
        scatterTile(dst, count, partner, first);
        scatterTile(dst, count, b, second);
    }
}

// The 2^s points at data, in bit-reversed order, transformed in place: C = 2^x rows of D points
// by the in-place kernel (SplitQuad output, scaled as the record asks) or one level deeper,
// then the combining passes on column groups of E points per row. Depth 0 leaves interleaved
// values, deeper levels SplitQuads for the level above.
void complexFftLargeLevel(const RealFftSpec* spec, float* data, int32_t s, int32_t depth, float* work)
{
    const int32_t x = outerLevelOf(s);
    const int64_t rows = int64_t(1) << x, length = int64_t(1) << (s - x);
    for (int64_t j = 0; j < rows; ++j) {
        float* block = data + 2 * j * length;
        if (s - x <= kSingleTableLimit) {
            complexFftInPlaceForward(block, uint64_t(length), spec->twiddleTable, work, 0);
            if (spec->scaleForward == 1)
                scaleInPlace(spec->scaleFactor, block, int32_t(2 * length));
        } else {
            complexFftLargeLevel(spec, block, s - x, depth + 1, work);
        }
    }
    const int64_t width = int64_t(1) << (blockOrderOf(s) - x);
    const float* w = spec->passTables[depth];
    for (int64_t g0 = 0; g0 < length; g0 += width) {
        gatherRows(data + 2 * g0, work, length, rows, width);
        int64_t g = width, groups = rows;
        for (int32_t left = x; left > 0;) {
            const int32_t radixLog = levelRadixLog(left);
            if (radixLog == 2)
                radix4Pass(work, work, g, groups / 4, w);
            else
                radix8Pass(work, nullptr, g, groups / 8, w);
            w += 2 * ((1 << radixLog) - 1) * g;
            g <<= radixLog;
            groups >>= radixLog;
            left -= radixLog;
        }
        scatterRows(data + 2 * g0, work, length, rows, width, depth == 0 ? 1 : 0);
    }
}

// The 2^m points of src (m above the single-table limit) into dst (which may be src), natural
// order, interleaved, scaled as the record asks; work is 32-byte aligned from its first boundary.
void complexFftLargeForward(const RealFftSpec* spec, const float* src, float* dst, int32_t m, void* work)
{
    float* area = alignedWork(work);
    permuteLarge(spec->permTable, src, dst, m, area);
    complexFftLargeLevel(spec, dst, m, 0, area);
}

} // namespace
