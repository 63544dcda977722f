// Benchmarks of the own pixel code on 1024 x 768 pixels of 32 bits: a copying transfer between two
// bitmaps beside memcpy of the rows, a scroll inside one bitmap (down, up, right) beside memmove of
// the rows in an order that reads each row before it is written, an inverting transfer beside a
// plain loop, and stretched transfers, nearest-pixel and halftone, beside Cairo scaling the same
// image with its nearest and good filters, and the conversion of a window's pixels into a 16-bit
// (5-6-5), a 30-bit and an 8-bit (3-3-2) screen's beside pixman converting the same image into those formats.
#include "gui/os/pixelops.h"
#include "ratio.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace vorn {
namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

// Opaque pixels of a fixed pattern; the view points at them (and also serves Cairo). Each bitmap
// starts at its own distance from a page boundary: blocks of this size all start at one such
// distance, and copies between rows that lie a whole number of pages apart run several times
// slower on some processors, which would time where the bitmaps happen to lie.
struct Bitmap
{
    Bitmap(int32_t width, int32_t height) : store(size_t(width) * size_t(height) + kShifts)
    {
        static int32_t made = 0;
        const auto shift = size_t(16 * (made++ % (kShifts / 16)));
        pixels = std::span<OsPixel>(store.data() + shift, size_t(width) * size_t(height));
        uint32_t state = 12345;
        for (OsPixel& p : pixels) {
            state = state * 1664525u + 1013904223u;
            p = 0xFF000000u | (state >> 8);
        }
        view = OsPixels{reinterpret_cast<uint8_t*>(pixels.data()), width, height, width * 4};
    }

    bool operator==(const Bitmap& other) const
    {
        return std::equal(pixels.begin(), pixels.end(), other.pixels.begin(), other.pixels.end());
    }

    cairo_surface_t* surface() const
    {
        return cairo_image_surface_create_for_data(view.data, CAIRO_FORMAT_ARGB32, view.width, view.height, view.stride);
    }

    static constexpr size_t kShifts = 16 * 8;
    std::vector<OsPixel> store;
    std::span<OsPixel> pixels;
    OsPixels view;
};

// A transfer of a whole bitmap onto another with the operation, against the reference doing the
// same to the same pixels.
template <class Reference>
void transferAgainst(benchmark::State& state, uint32_t rop, Reference&& reference)
{
    const Bitmap source(kWidth, kHeight);
    Bitmap own(kWidth, kHeight);
    Bitmap theirs(kWidth, kHeight);
    const Rect all(0, 0, kWidth, kHeight);
    bench::compareSideBySide(
        state, 1, [&] { osRasterBlit(own.view, all, &source.view, Point(), 0, rop, nullptr); },
        [&] {
            reference(source, theirs);
            benchmark::ClobberMemory();
        });
    if (!(own == theirs))
        state.SkipWithError("the transfer and the reference left other pixels");
}

void BM_CopyBlitAgainstRowCopies(benchmark::State& state)
{
    transferAgainst(state, OsRop::kSrcCopy, [](const Bitmap& source, Bitmap& to) {
        for (int32_t y = 0; y < kHeight; ++y)
            std::memcpy(to.view.row(y), source.view.row(y), size_t(kWidth) * 4);
    });
}
BENCHMARK(BM_CopyBlitAgainstRowCopies)->Unit(benchmark::kMicrosecond);

// The area of the bitmap moved by (dx, dy) within itself, as a view scrolls its pixels: the part
// that stays inside the bitmap.
void BM_ScrollAgainstRowMoves(benchmark::State& state)
{
    const auto dx = int32_t(state.range(0));
    const auto dy = int32_t(state.range(1));
    Bitmap own(kWidth, kHeight);
    Bitmap reference(kWidth, kHeight);
    const Rect kept(std::max(0, dx), std::max(0, dy), kWidth + std::min(0, dx), kHeight + std::min(0, dy));
    const Point from(kept.left - dx, kept.top - dy);
    const int32_t rows = kept.getHeight();
    const size_t bytes = size_t(kept.getWidth()) * 4;
    bench::compareSideBySide(
        state, 1, [&] { osRasterBlit(own.view, kept, &own.view, from, 0, OsRop::kSrcCopy, nullptr); },
        [&] {
            // Rows read from below are moved top to bottom, rows read from above bottom to top.
            for (int32_t i = 0; i < rows; ++i) {
                const int32_t y = dy > 0 ? kept.bottom - 1 - i : kept.top + i;
                std::memmove(reference.view.row(y) + kept.left, reference.view.row(y - dy) + from.x, bytes);
            }
            benchmark::ClobberMemory();
        });
    if (!(own == reference))
        state.SkipWithError("the scroll and the row moves left other pixels");
}
BENCHMARK(BM_ScrollAgainstRowMoves)->Args({0, 16})->Args({0, -16})->Args({16, 0})->Unit(benchmark::kMicrosecond);

void BM_InvertBlitAgainstPlainLoop(benchmark::State& state)
{
    // The colour bytes take source xor destination; the destination keeps its alpha.
    transferAgainst(state, OsRop::kSrcInvert, [](const Bitmap& source, Bitmap& to) {
        for (size_t i = 0; i < to.pixels.size(); ++i) {
            const OsPixel d = to.pixels[i];
            to.pixels[i] = ((source.pixels[i] ^ d) & 0x00FFFFFFu) | (d & 0xFF000000u);
        }
    });
}
BENCHMARK(BM_InvertBlitAgainstPlainLoop)->Unit(benchmark::kMicrosecond);

// A bitmap of the source's size stretched over the whole destination: 512 x 384 doubled with the
// nearest pixels, or 1024 x 768 shrunk to 400 x 300 with halftone.
void BM_StretchAgainstCairo(benchmark::State& state)
{
    const bool halftone = state.range(0) != 0;
    const Bitmap source(halftone ? kWidth : kWidth / 2, halftone ? kHeight : kHeight / 2);
    const int32_t width = halftone ? 400 : kWidth;
    const int32_t height = halftone ? 300 : kHeight;
    Bitmap own(width, height);
    Bitmap reference(width, height);
    cairo_surface_t* from = source.surface();
    cairo_surface_t* to = reference.surface();
    cairo_t* cr = cairo_create(to);
    cairo_scale(cr, double(width) / source.view.width, double(height) / source.view.height);
    cairo_set_source_surface(cr, from, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), halftone ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    const OsStretchMode mode = halftone ? OsStretchMode::halftone : OsStretchMode::nearest;
    bench::compareSideBySide(
        state, 1,
        [&] {
            osStretchBlit(own.view, own.view.bounds(), source.view, source.view.bounds(), mode, OsRop::kSrcCopy, 0,
                          nullptr);
            benchmark::ClobberMemory();
        },
        [&] {
            cairo_paint(cr);
            cairo_surface_flush(to);
        });
    // With the nearest pixels both take the same source pixel for each of the doubled ones.
    if (!halftone && !(own == reference))
        state.SkipWithError("the stretch and Cairo left other pixels");
    cairo_destroy(cr);
    cairo_surface_destroy(to);
    cairo_surface_destroy(from);
}
BENCHMARK(BM_StretchAgainstCairo)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A window's pixels converted for a screen of another format, row by row as the window shows
// them, against pixman's copy into that format. The two round a channel's level differently
// (pixman drops the low bits, the window rounds to the nearest, which takes a multiplication a
// channel), so only their times compare.
void BM_ScreenConversionAgainstPixman(benchmark::State& state)
{
    struct Screen
    {
        OsVisualLevels levels;
        int32_t bitsPerPixel;
        pixman_format_code_t format;
    };
    const Screen screens[] = {{OsVisualLevels(0xF800, 0x07E0, 0x001F), 16, PIXMAN_r5g6b5},
                              {OsVisualLevels(0x3FF00000, 0x000FFC00, 0x000003FF), 32, PIXMAN_x2r10g10b10},
                              {OsVisualLevels(0xE0, 0x1C, 0x03), 8, PIXMAN_r3g3b2}};
    const Screen& screen = screens[state.range(0)];
    const OsVisualLevels& levels = screen.levels;
    const int32_t bitsPerPixel = screen.bitsPerPixel;
    const int32_t stride = kWidth * bitsPerPixel / 8;
    const Bitmap source(kWidth, kHeight);
    std::vector<uint32_t> own(size_t(stride) * kHeight / 4);
    std::vector<uint32_t> theirs(own.size());
    pixman_image_t* from = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
                                                    reinterpret_cast<uint32_t*>(source.view.data), source.view.stride);
    pixman_image_t* to = pixman_image_create_bits(screen.format, kWidth, kHeight,
                                                  theirs.data(), stride);
    bench::compareSideBySide(
        state, 1,
        [&] {
            auto* rows = reinterpret_cast<uint8_t*>(own.data());
            for (int32_t y = 0; y < kHeight; ++y)
                levels.convertRow(&source.pixels[size_t(y) * kWidth], kWidth, rows + size_t(y) * stride, bitsPerPixel);
            benchmark::ClobberMemory();
        },
        [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
            benchmark::ClobberMemory();
        });
    pixman_image_unref(to);
    pixman_image_unref(from);
}
BENCHMARK(BM_ScreenConversionAgainstPixman)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vorn
