// Benchmarks of a view's draw port into a 32-bit bitmap beside Cairo on an image surface of the
// same size: filled rectangles, opaque and half transparent, lines of one pixel, and a skin-sized
// bitmap with alpha drawn at many places; the same bitmap with a colour key beside a plain
// loop that copies the pixels not of the key; and a nine-piece bitmap stretched over larger
// rectangles beside Cairo painting the same nine pieces scaled.
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/udynamicbitmap.h"
#include "gui/graphics/upen.h"
#include "gui/graphics/uoffscreen.h"
#include "gui/os/win/udrawport.h"
#include "gui/view/uview.h"
#include "ratio.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <vector>

namespace vorn {
namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr int kRectangles = 10000;

// Rectangles of 1 to 64 pixels a side at pseudo-random places, some reaching over the edges.
std::vector<URect> rectangles()
{
    std::vector<URect> rects;
    uint32_t state = 99;
    auto next = [&state](uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return int32_t((state >> 8) % range);
    };
    for (int i = 0; i < kRectangles; ++i) {
        const int32_t left = next(kWidth + 32) - 16;
        const int32_t top = next(kHeight + 32) - 16;
        rects.emplace_back(left, top, left + 1 + next(64), top + 1 + next(64));
    }
    return rects;
}

// A view drawing into a 32-bit bitmap of the benchmark's size through an offscreen.
struct Canvas
{
    Canvas()
    {
        root->setOwnedDrawDevice(offscreen);
    }
    ~Canvas()
    {
        root->release();
        offscreen->release();
        bitmap->release();
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    UDIBitmap* bitmap = new UDIBitmap(Point(kWidth, kHeight), 32);
    UOffscreen* offscreen = new UOffscreen(bitmap, nullptr);
    UView* root = new UView(URect(0, 0, kWidth, kHeight), ConstString("root"));
};

// The same pixels, pixel(x, y), in a square bitmap of ours and in Cairo's surface of that side.
template <class Pixel>
void fillBoth(UDIBitmap* tile, cairo_surface_t* tileSurface, int32_t side, Pixel pixel)
{
    cairo_surface_flush(tileSurface);
    for (int32_t y = 0; y < side; ++y) {
        auto* own = reinterpret_cast<uint32_t*>(tile->getRow(y));
        auto* reference = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(tileSurface)
                                                      + y * cairo_image_surface_get_stride(tileSurface));
        for (int32_t x = 0; x < side; ++x)
            own[x] = reference[x] = pixel(x, y);
    }
    tile->markModified();
    cairo_surface_mark_dirty(tileSurface);
}

// The rectangles filled with a brush of the argument's opacity in percent (below 100 blended
// over what is there); Cairo fills them with the colour at that alpha.
void BM_FillRectangles(benchmark::State& state)
{
    const std::vector<URect> rects = rectangles();
    const double alpha = double(state.range(0)) / 100.0;
    Canvas canvas;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    int colour = 0;
    bench::compareSideBySide(
        state, 1,
        [&] {
            UDrawPort port(canvas.root);
            UBrush brush(UColor(uint32_t(0x204080 + ++colour)));
            brush.alpha = float(alpha);
            port.setBrush(brush);
            for (const URect& r : rects)
                port.fillRect(r);
        },
        [&] {
            cairo_set_source_rgba(cr, 0.5, 0.25, (++colour % 256) / 255.0, alpha);
            for (const URect& r : rects) {
                cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
                cairo_fill(cr);
            }
            cairo_surface_flush(surface);
        });
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_FillRectangles)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond);

// Lines of one pixel between the rectangles' corners, in the pen's colour: through the port's
// moveTo and lineTo, and by Cairo without antialiasing, each line stroked on its own as the port
// draws it.
void BM_DrawThinLines(benchmark::State& state)
{
    const std::vector<URect> rects = rectangles();
    Canvas canvas;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1.0);
    cairo_set_source_rgb(cr, 0.5, 0.25, 0.75);
    bench::compareSideBySide(
        state, 1,
        [&] {
            UDrawPort port(canvas.root);
            port.setPen(UPen(UColor(uint32_t(0x8040C0))));
            for (const URect& r : rects) {
                port.moveTo(UPoint(r.left, r.top));
                port.lineTo(UPoint(r.right, r.bottom));
            }
        },
        [&] {
            for (const URect& r : rects) {
                cairo_move_to(cr, r.left + 0.5, r.top + 0.5);
                cairo_line_to(cr, r.right + 0.5, r.bottom + 0.5);
                cairo_stroke(cr);
            }
            cairo_surface_flush(surface);
        });
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_DrawThinLines)->Unit(benchmark::kMillisecond);

// A 48 x 48 bitmap of three-quarter opaque pixels, the size of a skin's control images, drawn
// (transfer mode 4: a 32-bit bitmap composites its premultiplied alpha) at the rectangles'
// corners; Cairo composites the same pixels over its surface.
void BM_DrawAlphaBitmaps(benchmark::State& state)
{
    constexpr int32_t kSide = 48;
    constexpr uint32_t kPixel = 0xC0244890u; // 0x3060C0 at alpha 0xC0, premultiplied
    const std::vector<URect> rects = rectangles();
    Canvas canvas;
    UDIBitmap* tile = new UDIBitmap(Point(kSide, kSide), 32);
    tile->setOpacity(255);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_surface_t* tileSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    fillBoth(tile, tileSurface, kSide, [](int32_t, int32_t) { return kPixel; });
    cairo_t* cr = cairo_create(surface);
    bench::compareSideBySide(
        state, 1,
        [&] {
            UDrawPort port(canvas.root);
            for (const URect& r : rects)
                port.drawBitmapAt(tile, UPoint(r.left, r.top), UDrawDevice::kTransferCopy);
        },
        [&] {
            for (const URect& r : rects) {
                cairo_set_source_surface(cr, tileSurface, r.left, r.top);
                cairo_rectangle(cr, r.left, r.top, kSide, kSide);
                cairo_fill(cr);
            }
            cairo_surface_flush(surface);
        });
    cairo_destroy(cr);
    cairo_surface_destroy(tileSurface);
    cairo_surface_destroy(surface);
    tile->release();
}
BENCHMARK(BM_DrawAlphaBitmaps)->Unit(benchmark::kMillisecond);

// The 48 x 48 bitmap in opaque colour and the magenta key in alternate rows of eight pixels,
// drawn with its key left out (transfer mode 3) at the rectangles' corners. Its opacity is -1, as
// a bitmap without alpha has, so that the key is left out by the keyed transfer and not by an
// alpha channel made from the key.
void BM_DrawKeyedBitmaps(benchmark::State& state)
{
    constexpr int32_t kSide = 48;
    constexpr uint32_t kKey = 0xFFFF00FFu;
    const std::vector<URect> rects = rectangles();
    Canvas canvas;
    UDIBitmap* tile = new UDIBitmap(Point(kSide, kSide), 32);
    tile->setOpacity(-1);
    std::vector<uint32_t> pixels(size_t(kSide) * kSide);
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x)
            pixels[size_t(y * kSide + x)] = (x / 8 + y) % 2 ? kKey : 0xFF3060C0u;
        std::copy_n(pixels.data() + y * kSide, kSide, reinterpret_cast<uint32_t*>(tile->getRow(y)));
    }
    tile->setTransparentColor(UColor(uint32_t(0xFF00FF)));
    tile->markModified();
    std::vector<uint32_t> target(size_t(kWidth) * kHeight);
    bench::compareSideBySide(
        state, 1,
        [&] {
            UDrawPort port(canvas.root);
            for (const URect& r : rects)
                port.drawBitmapAt(tile, UPoint(r.left, r.top), UDrawDevice::kTransferColorKey);
        },
        [&] {
            for (const URect& r : rects) {
                for (int32_t y = std::max(0, -r.top); y < kSide && r.top + y < kHeight; ++y) {
                    const uint32_t* from = pixels.data() + y * kSide;
                    uint32_t* to = target.data() + (r.top + y) * kWidth + r.left;
                    for (int32_t x = std::max(0, -r.left); x < kSide && r.left + x < kWidth; ++x) {
                        if (from[x] != kKey)
                            to[x] = from[x];
                    }
                }
            }
            benchmark::DoNotOptimize(target.data());
        });
    tile->release();
}
BENCHMARK(BM_DrawKeyedBitmaps)->Unit(benchmark::kMillisecond);

// The 48 x 48 opaque bitmap as a nine-piece bitmap with a 16-pixel frame, drawn stretched over
// 200 x 120 at the first thousand rectangles' corners: the corners unscaled, the edges and the
// centre scaled between them. Cairo paints the same nine pieces, each clipped to its place and
// scaled from its part of the source surface.
void BM_DrawNinePieceBitmap(benchmark::State& state)
{
    constexpr int32_t kSide = 48;
    constexpr int32_t kFrame = 16;
    constexpr int32_t kDrawWidth = 200;
    constexpr int32_t kDrawHeight = 120;
    constexpr size_t kDraws = 1000;
    std::vector<URect> rects = rectangles();
    rects.resize(kDraws);
    Canvas canvas;
    UDIBitmap* tile = new UDIBitmap(Point(kSide, kSide), 32);
    tile->setOpacity(-1);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_surface_t* tileSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
    fillBoth(tile, tileSurface, kSide,
             [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x * 5) << 16 | uint32_t(y * 5) << 8 | 0x40u; });
    UDynamicBitmap* nine = new UDynamicBitmap(tile, 0, Rect(kFrame, kFrame, kSide - kFrame, kSide - kFrame));
    // The pieces' columns and rows in the source and, for a destination at 0, in the destination.
    const int32_t from[4] = {0, kFrame, kSide - kFrame, kSide};
    const int32_t acrossTo[4] = {0, kFrame, kDrawWidth - kFrame, kDrawWidth};
    const int32_t downTo[4] = {0, kFrame, kDrawHeight - kFrame, kDrawHeight};
    cairo_t* cr = cairo_create(surface);
    bench::compareSideBySide(
        state, 1,
        [&] {
            UDrawPort port(canvas.root);
            for (const URect& r : rects)
                port.drawBitmap(nine, URect(0, 0, kSide, kSide),
                                URect(r.left, r.top, r.left + kDrawWidth, r.top + kDrawHeight),
                                UDrawDevice::kTransferCopy);
        },
        [&] {
            for (const URect& r : rects) {
                for (int row = 0; row < 3; ++row) {
                    for (int column = 0; column < 3; ++column) {
                        const double scaleX = double(acrossTo[column + 1] - acrossTo[column])
                                              / (from[column + 1] - from[column]);
                        const double scaleY = double(downTo[row + 1] - downTo[row]) / (from[row + 1] - from[row]);
                        cairo_save(cr);
                        cairo_rectangle(cr, r.left + acrossTo[column], r.top + downTo[row],
                                        acrossTo[column + 1] - acrossTo[column], downTo[row + 1] - downTo[row]);
                        cairo_clip(cr);
                        cairo_translate(cr, r.left + acrossTo[column], r.top + downTo[row]);
                        cairo_scale(cr, scaleX, scaleY);
                        cairo_set_source_surface(cr, tileSurface, -from[column], -from[row]);
                        cairo_paint(cr);
                        cairo_restore(cr);
                    }
                }
            }
            cairo_surface_flush(surface);
        });
    cairo_destroy(cr);
    cairo_surface_destroy(tileSurface);
    cairo_surface_destroy(surface);
    nine->release();
    tile->release();
}
BENCHMARK(BM_DrawNinePieceBitmap)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorn
