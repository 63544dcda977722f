// OsGraphics: GDI-like drawing on an OsSurface. Shapes and text go through Cairo without
// antialiasing for shapes; one-pixel lines, raster operations and transfers use the own pixel code.
#include "gui/os/osgraphics.h"

#include "gui/os/osfontfaces.h"
#include "gui/os/ostextruns.h"

#include "base/fobject.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace vorn {

namespace {

// Draws lines, shapes, text and pixel transfers on an OsSurface, inside a clip region that never
// leaves the surface. Shapes reach renderShape as callbacks that build a Cairo path; it passes
// them to the recorder while a path is being recorded, else paints them through Cairo or, for
// raster operations other than copying, through a coverage mask. Thin lines, fills and transfers
// write the pixels themselves, so Cairo's drawing is flushed before such code can follow.
// context() applies a changed clip, and applyFont, called after it, a changed font. The helpers up
// here cut geometry that lies too far out for Cairo.
void setSourceColor(cairo_t* cr, OsColorRef c)
{
    cairo_set_source_rgb(cr, osRed(c) / 255.0, osGreen(c) / 255.0, osBlue(c) / 255.0);
}

// Cairo refuses malformed UTF-8 (and then stops drawing); bad bytes become U+FFFD.
std::string validUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is 14,
        // so three; 0xF0 >> 3 is 30, so four. A stray continuation byte such as 0x82 gives 0 and
        // counts as bad.
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A NUL is replaced as well, since text passed on as a C string would end there.
        bool ok = length > 0 && i + length <= text.size() && c != 0;
        uint32_t cp = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; ok && k < length; ++k) {
            unsigned char n = static_cast<unsigned char>(text[i + k]);
            ok = (n >> 6) == 2;
            cp = (cp << 6) | (n & 0x3F);
        }
        if (ok) {
            // The smallest code point each length may hold, which refuses overlong forms: C0 80
            // decodes to 0, below 0x80. Surrogates and values past 0x10FFFF are refused too.
            static const uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= kMinimum[length] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (ok) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out.append("\xEF\xBF\xBD");
            // Only one byte is skipped, so a good character after a broken sequence survives: E2
            // 82 41 becomes two U+FFFD and then A.
            ++i;
        }
    }
    return out;
}

// Centre and radii in whole-pixel coordinates; the half pixel to the pixel centres is added by
// renderShape when it strokes.
struct Ellipse
{
    double cx, cy, rx, ry;
};

// The ellipse through the pixel centres of rect's outermost pixels.
Ellipse ellipseOf(const Rect& r)
{
    // Right and bottom are exclusive: from 0 to 10 the centre is 4.5 and the radius 4.5, reaching
    // pixels 0 and 9. A rectangle one pixel wide gets radius 0. The conversion to double comes
    // first so that the sums cannot overflow.
    return {(double(r.left) + r.right - 1) / 2.0, (double(r.top) + r.bottom - 1) / 2.0,
            (double(r.right) - 1 - r.left) / 2.0, (double(r.bottom) - 1 - r.top) / 2.0};
}

// Cairo holds path coordinates in 24.8 fixed point, which wrap past about 8 million pixels. A
// shape with a coordinate beyond this reach is cut to the clip's bounds, widened by a margin that
// keeps whatever the pen paints near the clip, before Cairo gets it; nearer shapes go as they are.
constexpr double kCairoReach = 4194304.0;

struct CutPoint
{
    double x, y;
    // Exact comparison is meant: cutSegment leaves an end it does not cut untouched, so any
    // difference shows a cut.
    bool operator==(const CutPoint&) const = default;
};

struct CutBox
{
    double left, top, right, bottom;
};

// Compares as double, so the absolute value of the smallest int32_t does not overflow.
bool beyondCairo(const Point* points, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (std::abs(double(points[i].x)) > kCairoReach || std::abs(double(points[i].y)) > kCairoReach)
            return true;
    return false;
}

// The clip's bounds widened by what a pen of the width can paint beside a point of its path (a
// miter join reaches out five widths), and by extra.
CutBox cutBoxOf(const Rect& clipBounds, int32_t penWidth, double extra)
{
    // A pen of width 3 with no extra gives 6 * 3 + 2 = 20 pixels on each side.
    const double margin = 6.0 * std::max(1, penWidth) + 2.0 + extra;
    return {clipBounds.left - margin, clipBounds.top - margin, clipBounds.right + margin, clipBounds.bottom + margin};
}

// The part of the segment from a to b inside the box; false when none.
bool cutSegment(CutPoint& a, CutPoint& b, const CutBox& box)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    // For left, right, top and bottom in turn, p is how fast the segment moves outwards through
    // that side and q how far a lies inside it. A negative p means the segment is coming in there,
    // a positive one that it is going out.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - box.left, box.right - a.x, a.y - box.top, box.bottom - a.y};
    // The part kept runs from enter to leave as fractions of the segment. From (-10, 5) to (30, 5)
    // with the box from 0 to 20 in x, enter becomes 10 / 40 = 0.25 and leave 30 / 40 = 0.75, so
    // the ends move to x 0 and x 20.
    double enter = 0.0, leave = 1.0;
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: the segment is either wholly outside it or not limited by it. A
        // segment of no length takes this way for all four sides.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
    }
    if (enter > leave)
        return false;
    const CutPoint from = a;
    // The ends are rewritten only when really cut; appendCutLines compares them exactly to see
    // where a run breaks.
    if (leave < 1.0)
        b = {from.x + leave * dx, from.y + leave * dy};
    if (enter > 0.0)
        a = {from.x + enter * dx, from.y + enter * dy};
    return true;
}

// The lines through the points, closed back to the first when closed, as sub-paths of the parts
// inside the box: a run of points inside stays one sub-path with its joins.
void appendCutLines(cairo_t* cr, const Point* points, int32_t count, bool closed, const CutBox& box)
{
    // An open line has one edge fewer than points; a closed one also has the edge from the last
    // point to the first.
    const int32_t edges = closed ? count : count - 1;
    // A closed outline starts at an edge whose start is cut, so that no run inside is split.
    int32_t start = 0;
    if (closed) {
        // Looks for the first edge that misses the box or enters it from outside. When every edge
        // starts inside the box, the walk begins at point 0.
        for (int32_t i = 0; i < count; ++i) {
            CutPoint a{double(points[i].x), double(points[i].y)};
            CutPoint b{double(points[(i + 1) % count].x), double(points[(i + 1) % count].y)};
            const CutPoint original = a;
            if (!cutSegment(a, b, box) || a != original) {
                start = i;
                break;
            }
        }
    }
    // True while the edge before reached its real end uncut, so the next edge may continue the
    // sub-path.
    bool joined = false;
    CutPoint last{};
    for (int32_t k = 0; k < edges; ++k) {
        const int32_t i = (start + k) % count;
        const int32_t j = (i + 1) % count;
        CutPoint a{double(points[i].x), double(points[i].y)};
        CutPoint b{double(points[j].x), double(points[j].y)};
        const CutPoint end = b;
        if (!cutSegment(a, b, box)) {
            joined = false;
            continue;
        }
        // Continuing with only a line_to lets Cairo draw a join at the shared point; a new
        // sub-path would put two line ends there.
        if (!joined || a != last)
            cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
        last = b;
        joined = b == end;
    }
}

// The polygon's part inside the box, closed: inside the box it covers what the whole polygon
// covers, by either fill rule.
void appendCutPolygon(cairo_t* cr, const Point* points, int32_t count, const CutBox& box)
{
    // Each pass cuts the shape against one side and hands the result to the next. Separate parts
    // may stay linked by edges running along the box, which do not show, as the box is wider than
    // the clip.
    std::vector<CutPoint> shape;
    shape.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        shape.push_back({double(points[i].x), double(points[i].y)});
    // One side of the box after the other: x >= left, x <= right, y >= top, y <= bottom.
    for (int side = 0; side < 4 && !shape.empty(); ++side) {
        const auto inside = [&](const CutPoint& p) {
            switch (side) {
            case 0: return p.x >= box.left;
            case 1: return p.x <= box.right;
            case 2: return p.y >= box.top;
            default: return p.y <= box.bottom;
            }
        };
        // Called only when one end is inside this side and the other outside, so the two
        // coordinates differ and the divisor is not 0.
        const auto crossing = [&](const CutPoint& a, const CutPoint& b) {
            const double edge = side == 0 ? box.left : side == 1 ? box.right : side == 2 ? box.top : box.bottom;
            if (side < 2) {
                const double t = (edge - a.x) / (b.x - a.x);
                return CutPoint{edge, a.y + t * (b.y - a.y)};
            }
            const double t = (edge - a.y) / (b.y - a.y);
            return CutPoint{a.x + t * (b.x - a.x), edge};
        };
        std::vector<CutPoint> kept;
        kept.reserve(shape.size() + 4);
        // Each edge adds its start when that is inside, and the crossing when its ends lie on
        // different sides. With left at 0, the edge from (-10, 3) to (10, 3) adds (0, 3), and (10,
        // 3) follows as the start of the next edge.
        for (size_t i = 0; i < shape.size(); ++i) {
            const CutPoint& a = shape[i];
            const CutPoint& b = shape[(i + 1) % shape.size()];
            if (inside(a)) {
                kept.push_back(a);
                if (!inside(b))
                    kept.push_back(crossing(a, b));
            } else if (inside(b)) {
                kept.push_back(crossing(a, b));
            }
        }
        shape = std::move(kept);
    }
    if (shape.empty())
        return;
    cairo_move_to(cr, shape[0].x, shape[0].y);
    for (size_t i = 1; i < shape.size(); ++i)
        cairo_line_to(cr, shape[i].x, shape[i].y);
    cairo_close_path(cr);
}

// Whether the rectangle, widened by the pen, reaches the clip's bounds.
bool reachesClip(const Rect& rect, const Rect& clipBounds, int32_t penWidth)
{
    // Worked in 64 bits, so rectangles at the ends of the coordinate range do not wrap. A
    // rectangle with right 10 and a one-pixel pen misses a clip that begins at 11.
    const int64_t w = std::max(1, penWidth);
    return int64_t(rect.left) - w < clipBounds.right && int64_t(rect.right) + w > clipBounds.left &&
           int64_t(rect.top) - w < clipBounds.bottom && int64_t(rect.bottom) + w > clipBounds.top;
}

double angleTowards(const Ellipse& e, Point p)
{
    // The angle is taken after scaling the ellipse to a unit circle, because ellipticArc draws in
    // that scale. With radii 20 and 10, a point 20 right of and 10 below the centre gives 45
    // degrees, and the arc then meets the ray through that point. The tiny minimum avoids dividing
    // by a zero radius.
    return std::atan2((p.y - e.cy) / std::max(e.ry, 1e-9), (p.x - e.cx) / std::max(e.rx, 1e-9));
}

// Counter-clockwise on the screen from one angle to the other; equal angles make the whole ellipse, as
// an arc or pie whose two rays coincide does.
void ellipticArc(cairo_t* cr, const Ellipse& e, double from, double to)
{
    // Equal angles would otherwise give an arc of no length.
    if (to == from)
        to = from - 2 * M_PI;
    cairo_save(cr);
    cairo_translate(cr, e.cx, e.cy);
    cairo_scale(cr, e.rx, e.ry);
    cairo_arc_negative(cr, 0, 0, 1, from, to);
    // Cairo transforms points as they are added, so the arc keeps its place, and the pen that
    // strokes it later is not stretched by the scale.
    cairo_restore(cr);
}

} // namespace

OsGraphics::OsGraphics(OsSurface& target)
    : surface_(target), clip_(target.bounds()), textRuns_(std::make_unique<OsTextRuns>())
{
}

OsGraphics::~OsGraphics()
{
    discardPath();
    if (recorder_)
        cairo_destroy(recorder_);
    if (cr_)
        cairo_destroy(cr_);
}

cairo_t* OsGraphics::context()
{
    // A Cairo context that once failed stays in its error state and ignores further drawing, so it
    // is replaced. The new one knows neither clip nor font, which is why both are marked for
    // applying again.
    if (cr_ && cairo_status(cr_) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr_);
        cr_ = nullptr;
    }
    if (!cr_) {
        cr_ = cairo_create(surface_.cairoSurface());
        cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
        clipDirty_ = true;
        fontDirty_ = true;
    }
    if (clipDirty_) {
        // cairo_clip only narrows the present clip, so the old one is removed first. An empty
        // region adds no rectangle, and clipping to an empty path shuts out all drawing.
        cairo_reset_clip(cr_);
        for (const Rect& r : clip_.rects())
            cairo_rectangle(cr_, r.left, r.top, r.getWidth(), r.getHeight());
        cairo_clip(cr_);
        clipDirty_ = false;
    }
    return cr_;
}

void OsGraphics::setClipRegion(const OsRegion* region)
{
    // Starting from the surface's bounds keeps every clip inside the surface, also with a null
    // region, which means the whole surface. The pixel code relies on this: a point that passes
    // the clip test is a valid index into the pixels.
    clip_ = OsRegion(surface_.bounds());
    if (region)
        clip_.combine(*region, OsRegionOp::intersect);
    clipDirty_ = true;
}

void OsGraphics::setClipRect(const Rect& rect)
{
    OsRegion region(rect);
    setClipRegion(&region);
}

void OsGraphics::setFont(const OsFont& font)
{
    if (font != font_) {
        font_ = font;
        fontDirty_ = true;
    }
}

void OsGraphics::applyFont(cairo_t* cr)
{
    // The context must come from context(), which marks the font as changed whenever it had to
    // make a new one.
    if (!fontDirty_)
        return;
    releaseFontCachesAtExit();
    OsFontRequest request;
    request.family = osFamilyForFace(font_.face);
    request.italic = font_.italic;
    // Cairo's simple font selection knows only normal and bold, so weights from 600 up count as
    // bold.
    request.bold = font_.weight >= 600;
    request.pixelSize = std::max(1, font_.size);
    cairo_select_font_face(cr, request.family.c_str(),
                           request.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           request.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, request.pixelSize);
    cairo_font_options_t* options = cairo_font_options_create();
    // Rounds the font's measures to whole pixels, so text advances in whole steps.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    textRuns_->setFont(request);
    fontDirty_ = false;
}

void OsGraphics::plot(const OsPixels& px, int32_t x, int32_t y, OsPixel pixel)
{
    if (!clip_.contains(Point(x, y)))
        return;
    OsPixel& d = px.at(x, y);
    d = osApplyRop2(pixel, d, rop2_);
}

void OsGraphics::thinLine(Point a, Point b, bool dotted)
{
    if (clip_.isEmpty())
        return;
    const OsPixels& px = surface_.pixels();
    OsPixel pixel = osPixelOf(pen_.color);
    // Bresenham's walk, with dy held as a negative number so that err can be corrected by plain
    // additions. The differences are taken in 64 bits because two int32_t ends can lie further
    // apart than an int32_t holds.
    int64_t dx = std::abs(int64_t(b.x) - a.x);
    int64_t dy = -std::abs(int64_t(b.y) - a.y);
    int32_t sx = a.x < b.x ? 1 : -1;
    int32_t sy = a.y < b.y ? 1 : -1;
    // Every step moves along the major axis; only the steps whose major coordinate lies inside
    // the clip's bounds can paint, so the walk starts at the first of them and stops after the
    // last, in the state the full walk from a would have there (after k major steps the minor
    // axis has moved (2 * minor * k + major) / (2 * major) times).
    const bool xMajor = dx >= -dy;
    const int64_t major = xMajor ? dx : -dy;
    const int64_t minor = xMajor ? -dy : dx;
    const Rect bounds = clip_.bounds();
    const int64_t low = xMajor ? bounds.left : bounds.top;
    const int64_t high = xMajor ? bounds.right : bounds.bottom;
    const int64_t from = xMajor ? a.x : a.y;
    const bool rising = xMajor ? sx > 0 : sy > 0;
    // Step numbers counted from a, with last exclusive. From (-100, 0) to (100, 50) with a clip
    // from 0 to 20 in x, first is 100 and last is 120.
    const int64_t first = std::max<int64_t>(0, rising ? low - from : from - high + 1);
    // Capped at major, so b itself is not painted. Connected segments then paint a shared corner
    // once, which matters for raster operations that undo themselves, and a line of no length
    // paints nothing.
    const int64_t last = std::min<int64_t>(major, rising ? high - from : from - low + 1);
    if (first >= last)
        return;
    // For the line above, (2 * 50 * 100 + 200) / 400 gives 25, so the walk starts at (0, 25). The
    // product can pass 64 bits when both factors come near 2^32, hence __int128.
    const int64_t minorSteps = int64_t((__int128(2) * minor * first + major) / (__int128(2) * major));
    const int64_t xSteps = xMajor ? first : minorSteps;
    const int64_t ySteps = xMajor ? minorSteps : first;
    // The full walk starts with dx + dy and adds dy for each x step and dx for each y step; this
    // is that sum after the skipped steps.
    int64_t err = int64_t(__int128(dx) + dy + __int128(xSteps) * dy + __int128(ySteps) * dx);
    int32_t x = int32_t(a.x + sx * xSteps);
    int32_t y = int32_t(a.y + sy * ySteps);
    for (int64_t step = first; step < last; ++step) {
        // The step is counted from a and not from the clip's edge, so the dots stay in place when
        // only part of the line is repainted.
        if (!dotted || step % 2 == 0)
            plot(px, x, y, pixel);
        int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    surface_.markDirty();
}

// build can run twice, once for the fill and once for the stroke, each time on an emptied path or
// a fresh context, so it must add the same geometry each time and leave nothing changed.
void OsGraphics::renderShape(bool fill, bool stroke, const std::function<void(cairo_t*)>& build)
{
    // While recording, only the geometry counts; pen, brush, clip and raster operation are read
    // when strokePath or fillPath paints it.
    if (recorder_) {
        build(recorder_);
        return;
    }
    if (clip_.isEmpty())
        return;
    bool doFill = fill && brush_.style != OsBrushStyle::none && !(brush_.style == OsBrushStyle::pattern && !brush_.pattern);
    bool doStroke = stroke && pen_.style != OsPenStyle::none;
    if (!doFill && !doStroke)
        return;

    auto strokeSetup = [&](cairo_t* cr) {
        cairo_set_line_width(cr, std::max(1, pen_.width));
        cairo_set_line_cap(cr, pen_.flatCaps ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, pen_.flatCaps ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND);
        if (pen_.style == OsPenStyle::dotted) {
            const double dash[] = {1.0, 1.0};
            cairo_set_dash(cr, dash, 2, 0);
        }
    };

    if (rop2_ == OsRop2::kCopyPen) {
        cairo_t* cr = context();
        if (doFill) {
            cairo_new_path(cr);
            build(cr);
            if (brush_.style == OsBrushStyle::pattern) {
                cairo_pattern_t* pattern = cairo_pattern_create_for_surface(brush_.pattern->cairoSurface());
                cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
                // The context takes a reference of its own, so the pattern can be released at
                // once.
                cairo_set_source(cr, pattern);
                cairo_pattern_destroy(pattern);
            } else {
                setSourceColor(cr, brush_.color);
            }
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(cr);
        }
        if (doStroke) {
            cairo_save(cr);
            cairo_new_path(cr);
            // Whole coordinates name a pixel's corner; the shift puts the outline through pixel
            // centres. A pen of width 3 along y 5 then covers 4.0 to 7.0, which is rows 4, 5 and
            // 6.
            cairo_translate(cr, 0.5, 0.5);
            build(cr);
            cairo_restore(cr);
            // The shift is undone by now, but the path keeps it. This second save keeps line
            // width, caps and dashes from reaching later drawing.
            cairo_save(cr);
            strokeSetup(cr);
            setSourceColor(cr, pen_.color);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
        // The own pixel code works on the same memory, so Cairo's pending drawing has to be
        // finished before it.
        cairo_surface_flush(surface_.cairoSurface());
        return;
    }

    // Other raster operations: the shape's coverage first, then the operation per covered pixel.
    Rect box = clip_.bounds();
    // As large as the clip's bounds only, since nothing outside them can change.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, box.getWidth(), box.getHeight());
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return;
    }
    auto coverage = [&](bool forStroke) {
        cairo_t* m = cairo_create(mask);
        // Fill and stroke use the same mask in turn, so the coverage left by the first is wiped
        // before the second.
        cairo_set_operator(m, CAIRO_OPERATOR_CLEAR);
        cairo_paint(m);
        cairo_set_operator(m, CAIRO_OPERATOR_OVER);
        cairo_set_antialias(m, CAIRO_ANTIALIAS_NONE);
        // Mask pixel (0, 0) stands for the top left corner of the clip's bounds; apply subtracts
        // the same offset.
        cairo_translate(m, -box.left, -box.top);
        cairo_set_source_rgba(m, 0, 0, 0, 1);
        if (forStroke) {
            cairo_save(m);
            cairo_translate(m, 0.5, 0.5);
            build(m);
            cairo_restore(m);
            strokeSetup(m);
            cairo_stroke(m);
        } else {
            build(m);
            cairo_set_fill_rule(m, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(m);
        }
        cairo_destroy(m);
        cairo_surface_flush(mask);
    };
    auto apply = [&](bool forStroke) {
        const uint8_t* bits = cairo_image_surface_get_data(mask);
        int32_t maskStride = cairo_image_surface_get_stride(mask);
        const OsPixels& px = surface_.pixels();
        OsPixels pattern;
        if (!forStroke && brush_.style == OsBrushStyle::pattern)
            pattern = brush_.pattern->pixels();
        for (const Rect& r : clip_.rects()) {
            for (int32_t y = r.top; y < r.bottom; ++y) {
                const uint8_t* m = bits + ptrdiff_t(y - box.top) * maskStride;
                OsPixel* d = px.row(y);
                for (int32_t x = r.left; x < r.right; ++x) {
                    // Without antialiasing the coverage is all or nothing, and half is the
                    // dividing line.
                    if (m[x - box.left] < 128)
                        continue;
                    // The tile is laid out from the surface's origin, not the shape's, so
                    // neighbouring shapes match: with a tile 8 wide, x 10 takes column 2.
                    // Coordinates inside the clip are never negative.
                    OsPixel pen = forStroke ? osPixelOf(pen_.color)
                                  : pattern.isValid() ? pattern.at(x % pattern.width, y % pattern.height)
                                                      : osPixelOf(brush_.color);
                    d[x] = osApplyRop2(pen, d[x], rop2_);
                }
            }
        }
        surface_.markDirty();
    };
    if (doFill) {
        coverage(false);
        apply(false);
    }
    // Runs after the fill on the pixels it has already changed, so a pixel under both gets the
    // operation twice, first with the brush and then with the pen.
    if (doStroke) {
        coverage(true);
        apply(true);
    }
    cairo_surface_destroy(mask);
}

// For callers that are not recording: a thin line goes straight to the pixels without a look at
// the recorder.
void OsGraphics::segment(Point a, Point b)
{
    if (pen_.style == OsPenStyle::none)
        return;
    if (pen_.width <= 1) {
        thinLine(a, b, pen_.style == OsPenStyle::dotted);
        return;
    }
    const Point ends[] = {a, b};
    if (!recorder_ && beyondCairo(ends, 2)) {
        if (clip_.isEmpty())
            return;
        CutPoint from{double(a.x), double(a.y)}, to{double(b.x), double(b.y)};
        // The cut ends lie outside the clip by more than the pen's reach, so the line ends drawn
        // there do not show.
        if (!cutSegment(from, to, cutBoxOf(clip_.bounds(), pen_.width, 0.0)))
            return;
        renderShape(false, true, [&](cairo_t* cr) {
            cairo_move_to(cr, from.x, from.y);
            cairo_line_to(cr, to.x, to.y);
        });
        return;
    }
    renderShape(false, true, [&](cairo_t* cr) {
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
    });
}

void OsGraphics::moveTo(Point p)
{
    if (recorder_)
        cairo_move_to(recorder_, p.x, p.y);
    // Kept up to date while recording too, so drawing goes on from the last point once the path
    // has ended.
    position_ = p;
}

void OsGraphics::lineTo(Point p)
{
    if (recorder_) {
        if (!cairo_has_current_point(recorder_))
            cairo_move_to(recorder_, position_.x, position_.y);
        cairo_line_to(recorder_, p.x, p.y);
    } else {
        segment(position_, p);
    }
    position_ = p;
}

void OsGraphics::polyline(const Point* points, int32_t count)
{
    if (!points || count < 2)
        return;
    // Thin lines need no cutting, because thinLine itself skips to the part inside the clip.
    if (!recorder_ && pen_.width > 1 && beyondCairo(points, count)) {
        if (clip_.isEmpty())
            return;
        const CutBox box = cutBoxOf(clip_.bounds(), pen_.width, 0.0);
        renderShape(false, true, [&](cairo_t* cr) { appendCutLines(cr, points, count, false, box); });
        return;
    }
    // One path for all points, so that a wide pen gets joins at the corners and not separate line
    // ends.
    if (recorder_ || pen_.width > 1) {
        renderShape(false, true, [&](cairo_t* cr) {
            cairo_move_to(cr, points[0].x, points[0].y);
            for (int32_t i = 1; i < count; ++i)
                cairo_line_to(cr, points[i].x, points[i].y);
        });
        return;
    }
    for (int32_t i = 0; i + 1 < count; ++i)
        segment(points[i], points[i + 1]);
}

void OsGraphics::polyPolyline(const Point* points, const int32_t* counts, int32_t polylineCount)
{
    if (!points || !counts)
        return;
    for (int32_t i = 0; i < polylineCount; ++i) {
        polyline(points, counts[i]);
        // Points of a line too short to be drawn are still passed over, so the following lines
        // find theirs; a negative count passes over none.
        points += std::max(0, counts[i]);
    }
}

void OsGraphics::polygon(const Point* points, int32_t count)
{
    if (!points || count < 2)
        return;
    auto build = [&](cairo_t* cr) {
        cairo_move_to(cr, points[0].x, points[0].y);
        for (int32_t i = 1; i < count; ++i)
            cairo_line_to(cr, points[i].x, points[i].y);
        cairo_close_path(cr);
    };
    bool thin = pen_.width <= 1;
    if (!recorder_ && beyondCairo(points, count)) {
        if (clip_.isEmpty())
            return;
        const CutBox box = cutBoxOf(clip_.bounds(), pen_.width, 0.0);
        // Fill and border are cut differently: the cut fill may have edges along the box, and a
        // border made from it would follow them. The border is therefore cut edge by edge from the
        // real points.
        renderShape(true, false, [&](cairo_t* cr) { appendCutPolygon(cr, points, count, box); });
        if (!thin)
            renderShape(false, true, [&](cairo_t* cr) { appendCutLines(cr, points, count, true, box); });
        else
            for (int32_t i = 0; i < count; ++i)
                segment(points[i], points[(i + 1) % count]);
        return;
    }
    // While recording, renderShape runs build once whatever the flags say, so the polygon enters
    // the path a single time.
    renderShape(true, !thin || recorder_, build);
    if (thin && !recorder_)
        for (int32_t i = 0; i < count; ++i)
            segment(points[i], points[(i + 1) % count]);
}

void OsGraphics::roundRect(const Rect& rect, int32_t cornerWidth, int32_t cornerHeight)
{
    if (rect.isEmpty())
        return;
    Ellipse box = ellipseOf(rect);
    // The corner sizes are full widths and heights of the corner ellipse, so they are halved and
    // limited to the box: in a rectangle 20 wide, a corner width of 40 gives 20 and is held to
    // 9.5.
    double rx = std::min(std::max(cornerWidth, 0) / 2.0, box.rx);
    double ry = std::min(std::max(cornerHeight, 0) / 2.0, box.ry);
    // The last column and row are right - 1 and bottom - 1; the conversion comes first so that the
    // subtraction cannot overflow.
    double l = rect.left, t = rect.top, r = double(rect.right) - 1, b = double(rect.bottom) - 1;
    // A side cut to the clip lies outside it with the corners at its ends, which are then square.
    bool cutLeft = false, cutTop = false, cutRight = false, cutBottom = false;
    const Point corners[] = {Point(rect.left, rect.top), Point(rect.right, rect.bottom)};
    if (!recorder_ && beyondCairo(corners, 2)) {
        if (clip_.isEmpty() || !reachesClip(rect, clip_.bounds(), pen_.width))
            return;
        // Widening by the larger radius keeps a cut side so far out that its squared corners
        // cannot reach into the clip.
        const CutBox reach = cutBoxOf(clip_.bounds(), pen_.width, std::max(rx, ry));
        cutLeft = l < reach.left;
        cutTop = t < reach.top;
        cutRight = r > reach.right;
        cutBottom = b > reach.bottom;
        l = std::max(l, reach.left);
        t = std::max(t, reach.top);
        r = std::min(r, reach.right);
        b = std::min(b, reach.bottom);
    }
    renderShape(true, true, [&](cairo_t* cr) {
        if (rx <= 0 || ry <= 0) {
            cairo_rectangle(cr, l, t, r - l, b - t);
            return;
        }
        auto corner = [&](bool round, double x, double y, double cx, double cy, double a0, double a1) {
            if (!round) {
                cairo_line_to(cr, x, y);
                return;
            }
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_scale(cr, rx, ry);
            cairo_arc(cr, 0, 0, 1, a0, a1);
            cairo_restore(cr);
        };
        // Without it, a path being recorded would get a line from its last point to the first
        // corner.
        cairo_new_sub_path(cr);
        // The corners follow one another clockwise on the screen, starting at the top right. Cairo
        // links each arc to the point before it with a straight line, which makes the sides.
        corner(!cutTop && !cutRight, r, t, r - rx, t + ry, -M_PI / 2, 0);
        corner(!cutRight && !cutBottom, r, b, r - rx, b - ry, 0, M_PI / 2);
        corner(!cutBottom && !cutLeft, l, b, l + rx, b - ry, M_PI / 2, M_PI);
        corner(!cutLeft && !cutTop, l, t, l + rx, t + ry, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
    });
}

void OsGraphics::arc(const Rect& rect, Point start, Point end)
{
    // The clip is not asked while recording, since the path may be used later under another clip.
    if (rect.isEmpty() || (!recorder_ && !reachesClip(rect, clip_.bounds(), pen_.width)))
        return;
    Ellipse e = ellipseOf(rect);
    // A rectangle one pixel wide or high has a zero radius, and scaling by 0 would put the Cairo
    // context into its error state.
    if (e.rx <= 0 || e.ry <= 0)
        return;
    double from = angleTowards(e, start);
    double to = angleTowards(e, end);
    renderShape(false, true, [&](cairo_t* cr) {
        cairo_new_sub_path(cr);
        ellipticArc(cr, e, from, to);
    });
}

void OsGraphics::pie(const Rect& rect, Point start, Point end)
{
    if (rect.isEmpty() || (!recorder_ && !reachesClip(rect, clip_.bounds(), pen_.width)))
        return;
    Ellipse e = ellipseOf(rect);
    if (e.rx <= 0 || e.ry <= 0)
        return;
    double from = angleTowards(e, start);
    double to = angleTowards(e, end);
    renderShape(true, true, [&](cairo_t* cr) {
        // Both rays on one line make the whole ellipse, without a radius drawn from the centre.
        if (from == to)
            cairo_new_sub_path(cr);
        else
            cairo_move_to(cr, e.cx, e.cy);
        // From the centre, Cairo first draws a line to the start of the arc, which is one ray;
        // closing the path gives the other.
        ellipticArc(cr, e, from, to);
        cairo_close_path(cr);
    });
}

void OsGraphics::fillRect(const Rect& rect, const OsBrush& brush)
{
    if (brush.style == OsBrushStyle::none || rect.isEmpty())
        return;
    const OsPixels& px = surface_.pixels();
    if (brush.style == OsBrushStyle::pattern) {
        if (!brush.pattern)
            return;
        const OsPixels& tile = brush.pattern->pixels();
        if (!tile.isValid())
            return;
        osForEachClipped(rect, px.bounds(), &clip_, [&](const Rect& r) {
            for (int32_t y = r.top; y < r.bottom; ++y) {
                OsPixel* d = px.row(y);
                // Counted from the surface's origin, as in renderShape, so both ways of filling
                // with a pattern line up.
                const OsPixel* t = tile.row(y % tile.height);
                for (int32_t x = r.left; x < r.right; ++x)
                    d[x] = t[x % tile.width];
            }
        });
    } else {
        osRasterBlit(px, rect, nullptr, Point(), osPixelOf(brush.color), OsRop::kPatCopy, &clip_);
    }
    surface_.markDirty();
}

void OsGraphics::setPixel(Point p, OsColorRef color)
{
    if (!clip_.contains(p))
        return;
    // The colour is stored as it is; the raster operation set for lines and shapes plays no part
    // here.
    surface_.pixels().at(p.x, p.y) = osPixelOf(color);
    surface_.markDirty();
}

OsColorRef OsGraphics::getPixel(Point p)
{
    if (!clip_.contains(p))
        return 0xFFFFFFFFu;
    return osColorOf(surface_.pixels().at(p.x, p.y));
}

void OsGraphics::drawFocusRect(const Rect& rect)
{
    if (rect.isEmpty() || clip_.isEmpty())
        return;
    const OsPixels& px = surface_.pixels();
    // The exclusive or turns the colour round and spares the top byte, so drawing the same
    // rectangle again under the same clip restores the pixels.
    auto flip = [&](int32_t x, int32_t y) {
        // x + y even, told from the low bits so that coordinates at the ends of the range do
        // not overflow.
        if (((x ^ y) & 1) == 0 && clip_.contains(Point(x, y)))
            px.at(x, y) ^= 0x00FFFFFFu;
    };
    // Only the stretches of the edges inside the clip's bounds can change, so a rectangle reaching
    // far outside costs no more than the visible part.
    const Rect bounds = clip_.bounds();
    for (int32_t x = std::max(rect.left, bounds.left); x < std::min(rect.right, bounds.right); ++x) {
        flip(x, rect.top);
        // With a height of one pixel both edges are the same row, and a second flip would undo the
        // first.
        if (rect.bottom - 1 > rect.top)
            flip(x, rect.bottom - 1);
    }
    // Starts below the top row and stops above the bottom one, because the loop before has already
    // flipped the corners.
    for (int32_t y = std::max(rect.top + 1, bounds.top); y < std::min(rect.bottom - 1, bounds.bottom); ++y) {
        flip(rect.left, y);
        if (rect.right - 1 > rect.left)
            flip(rect.right - 1, y);
    }
    surface_.markDirty();
}

void OsGraphics::patBlt(const Rect& rect, uint32_t rop)
{
    OsPixel pattern = osPixelOf(brush_.color);
    osRasterBlit(surface_.pixels(), rect, nullptr, Point(), pattern, rop, &clip_);
    surface_.markDirty();
}

OsFontMetrics OsGraphics::fontMetrics()
{
    cairo_t* cr = context();
    applyFont(cr);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    OsFontMetrics m;
    // Rounded up so that the line holds the whole glyphs. An ascent of 11.2 and a descent of 2.9
    // give 12 + 3 = 15; a font height of 16.4 is rounded to 16 and leaves 1 as external leading.
    m.ascent = int32_t(std::ceil(fe.ascent));
    m.descent = int32_t(std::ceil(fe.descent));
    m.height = m.ascent + m.descent;
    m.externalLeading = std::max(0, int32_t(std::lround(fe.height)) - m.height);
    cairo_text_extents_t te;
    cairo_text_extents(cr, "x", &te);
    m.averageCharWidth = int32_t(std::lround(te.x_advance));
    return m;
}

Point OsGraphics::textExtent(std::string_view text)
{
    cairo_t* cr = context();
    applyFont(cr);
    std::string utf8 = validUtf8(text);
    // The height comes from the font alone, so it is the same for every text, an empty one
    // included.
    return Point(int32_t(std::lround(textRuns_->measure(cr, utf8))), fontMetrics().height);
}

void OsGraphics::textOut(Point p, std::string_view text)
{
    if (clip_.isEmpty() || text.empty())
        return;
    OsFontMetrics m = fontMetrics();
    // p.y is either the baseline or the top of the text's cell. 64 bits keep the sums for the test
    // below from overflowing.
    const int64_t baseline = textAlign_ == OsTextAlign::baseline ? int64_t(p.y) : int64_t(p.y) + m.ascent;
    int32_t width = textExtent(text).x;
    // One fourteenth of the font size but at least one pixel: sizes below 28 give 1, size 28 gives
    // 2.
    int32_t thickness = std::max(1, font_.size / 14);
    // A text wholly outside the clip is left out: Cairo would read a far place as another one.
    // Glyphs may reach beyond the text's cell, by less than a line's height.
    const Rect bounds = clip_.bounds();
    const int64_t slack = std::max(1, m.height);
    if (int64_t(p.x) - slack >= bounds.right || int64_t(p.x) + width + slack <= bounds.left ||
        baseline - m.ascent - slack >= bounds.bottom || baseline + m.descent + thickness + slack <= bounds.top)
        return;
    if (backgroundMode_ == OsBackgroundMode::opaque) {
        OsBrush background;
        background.color = backgroundColor_;
        fillRect(Rect(p.x, int32_t(baseline - m.ascent), p.x + width, int32_t(baseline + m.descent)), background);
    }
    cairo_t* cr = context();
    applyFont(cr);
    std::string utf8 = validUtf8(text);
    setSourceColor(cr, textColor_);
    textRuns_->show(cr, utf8, p.x, double(baseline));
    // The lines below are written straight into the pixels, so the glyphs have to be there first.
    cairo_surface_flush(surface_.cairoSurface());
    OsBrush line;
    line.color = textColor_;
    if (font_.underline)
        fillRect(Rect(p.x, int32_t(baseline + 1), p.x + width, int32_t(baseline + 1 + thickness)), line);
    if (font_.strikeOut) {
        // A third of the ascent above the baseline: with baseline 20 and ascent 12, the line
        // starts at row 16.
        const int32_t y = int32_t(baseline - m.ascent / 3);
        fillRect(Rect(p.x, y, p.x + width, y + thickness), line);
    }
}

void OsGraphics::bitBlt(const Rect& dst, OsSurface& src, Point srcOrigin, uint32_t rop)
{
    const OsPixels& source = src.pixels();
    // The brush colour goes along as the pattern for raster operations that combine one with the
    // source.
    osRasterBlit(surface_.pixels(), dst, &source, srcOrigin, osPixelOf(brush_.color), rop, &clip_);
    surface_.markDirty();
}

void OsGraphics::stretchBlt(const Rect& dst, OsSurface& src, const Rect& srcRect, uint32_t rop, OsStretchMode mode)
{
    const OsPixels& source = src.pixels();
    osStretchBlit(surface_.pixels(), dst, source, srcRect, mode, rop, osPixelOf(brush_.color), &clip_);
    surface_.markDirty();
}

void OsGraphics::transparentBlt(const Rect& dst, OsSurface& src, const Rect& srcRect, OsColorRef key)
{
    const OsPixels& source = src.pixels();
    osColorKeyBlit(surface_.pixels(), dst, source, srcRect, key, &clip_);
    surface_.markDirty();
}

void OsGraphics::alphaBlend(const Rect& dst, OsSurface& src, const Rect& srcRect, uint8_t constantAlpha,
                            bool perPixelAlpha)
{
    const OsPixels& source = src.pixels();
    osAlphaBlend(surface_.pixels(), dst, source, srcRect, constantAlpha, perPixelAlpha, &clip_);
    surface_.markDirty();
}

void OsGraphics::blendColor(const Rect& rect, OsColorRef color, uint8_t constantAlpha)
{
    // A one-pixel source on the stack: the blend takes it over the rectangle in place.
    OsPixel pixel = osPixelOf(color);
    OsPixels source;
    source.data = reinterpret_cast<uint8_t*>(&pixel);
    source.width = 1;
    source.height = 1;
    source.stride = 4;
    osAlphaBlend(surface_.pixels(), rect, source, Rect(0, 0, 1, 1), constantAlpha, false, &clip_);
    surface_.markDirty();
}

void OsGraphics::discardPath()
{
    if (path_) {
        cairo_path_destroy(path_);
        path_ = nullptr;
    }
}

void OsGraphics::beginPath()
{
    // Starting a path drops a finished one that was not used, and a recording still under way.
    discardPath();
    if (recorder_)
        cairo_destroy(recorder_);
    // The recorder only collects path geometry; its one-pixel target is never drawn on.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    recorder_ = cairo_create(scratch);
    // The recorder holds its own reference to the surface.
    cairo_surface_destroy(scratch);
    // Starts at the current position, so a lineTo without a moveTo before it continues from there.
    cairo_move_to(recorder_, position_.x, position_.y);
}

void OsGraphics::endPath()
{
    // Without a beginPath this does nothing, and a path finished earlier stays usable.
    if (!recorder_)
        return;
    discardPath();
    path_ = cairo_copy_path(recorder_);
    cairo_destroy(recorder_);
    recorder_ = nullptr;
    // On failure Cairo returns a path object that carries an error status; dropping it keeps the
    // rule that a non-null path_ can be drawn.
    if (path_ && path_->status != CAIRO_STATUS_SUCCESS)
        discardPath();
}

void OsGraphics::strokePath()
{
    // During a recording, renderShape would add the old path to the new one, so nothing is done
    // and the path stays.
    if (!path_ || recorder_)
        return;
    cairo_path_t* path = path_;
    renderShape(false, true, [path](cairo_t* cr) { cairo_append_path(cr, path); });
    // Painting uses the path up; a second strokePath or fillPath needs a new recording.
    discardPath();
}

void OsGraphics::fillPath()
{
    if (!path_ || recorder_)
        return;
    cairo_path_t* path = path_;
    renderShape(true, false, [path](cairo_t* cr) { cairo_append_path(cr, path); });
    discardPath();
}

OsRegion OsGraphics::pathToRegion()
{
    OsRegion region;
    if (!path_ || recorder_)
        return region;
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* measure = cairo_create(scratch);
    cairo_append_path(measure, path_);
    double x0, y0, x1, y1;
    cairo_path_extents(measure, &x0, &y0, &x1, &y1);
    cairo_destroy(measure);
    cairo_surface_destroy(scratch);

    // Only the surface's pixels are told: a path's whole extent may be larger than a mask can be
    // made (32,767 pixels), which gave no region at all, and a clip holds no pixel beyond them.
    const auto bounded = [](double v) { return int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX))); };
    // The extent is rounded outwards, so 2.3 to 7.6 becomes 2 to 8 and no partly covered pixel is
    // lost. Values are limited before the conversion, because turning a double beyond the int32_t
    // range into one is undefined.
    Rect box;
    Rect::getIntersection(Rect(bounded(std::floor(x0)), bounded(std::floor(y0)), bounded(std::ceil(x1)),
                               bounded(std::ceil(y1))),
                          surface_.bounds(), box);
    if (!box.isEmpty()) {
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, box.getWidth(), box.getHeight());
        if (cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS) {
            cairo_t* m = cairo_create(mask);
            cairo_set_antialias(m, CAIRO_ANTIALIAS_NONE);
            cairo_translate(m, -box.left, -box.top);
            cairo_append_path(m, path_);
            // The same rule as in renderShape, so the region holds holes where fillPath leaves
            // them.
            cairo_set_fill_rule(m, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(m);
            cairo_destroy(m);
            cairo_surface_flush(mask);
            const uint8_t* bits = cairo_image_surface_get_data(mask);
            int32_t stride = cairo_image_surface_get_stride(mask);
            region = OsRegion::fromPredicate(box.getWidth(), box.getHeight(), [&](int32_t x, int32_t y) {
                return bits[ptrdiff_t(y) * stride + x] >= 128;
            });
            // The predicate was asked in mask coordinates, so the region is moved to the place of
            // the box on the surface.
            region.offset(box.left, box.top);
        }
        cairo_surface_destroy(mask);
    }
    // The path is used up here too, even when it lay off the surface or the mask could not be
    // made; the region is then empty.
    discardPath();
    return region;
}

} // namespace vorn
