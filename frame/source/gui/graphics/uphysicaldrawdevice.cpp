// UPhysicalDrawDevice: drawing on a platform context through the selection cache, text
// placement, the measuring offscreen and the software alpha blend.
#include "gui/graphics/uphysicaldrawdevice.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "base/tcontainer.h"
#include "base/textconvert.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uoffscreen.h"
#include "gui/graphics/upath.h"
#include "gui/graphics/upolygon.h"
#include "gui/os/ossurface.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vorn {

namespace {

// The two reaches differ on purpose of the comparison in applyClip: a new device clips to 30000
// while a reset cache claims 299999, so the first applyClip after a reset finds a mismatch and
// sets the context's clip.
constexpr int32_t kClipReach = 30000;
constexpr int32_t kAppliedClipReach = 299999;
// Segments handed to the context in one call.
constexpr int32_t kMaxPolyPoints = 1024;

FUnknown* createPhysicalDevice()
{
    return static_cast<CmObject*>(new UPhysicalDrawDevice());
}

// The offscreen draws into the bitmap without keeping it alive, so the two are made together and
// the bitmap must outlive the offscreen.
UDIBitmap* gMeasuringBitmap = nullptr;
UOffscreen* gMeasuringOffscreen = nullptr;
UDIBitmap* gBlendDestination = nullptr;
UDIBitmap* gBlendSource = nullptr;

UOffscreen& measuringOffscreen()
{
    if (!gMeasuringOffscreen) {
        // The depth must be 32 bits, since an offscreen over a bitmap of another depth gets no
        // context and could measure nothing.
        gMeasuringBitmap = new UDIBitmap(Point(500, 100), 32);
        gMeasuringOffscreen = new UOffscreen(gMeasuringBitmap, nullptr);
        // Made on first use when no start-up ran (tests, tools): released with the singletons.
        addSingleton(&gMeasuringOffscreen);
        addSingleton(&gMeasuringBitmap);
    }
    return *gMeasuringOffscreen;
}

bool initDrawDevice()
{
    measuringOffscreen();
    return true;
}

bool termDrawDevice()
{
    // The offscreen goes first, because it marks its bitmap modified when it goes. The cleared
    // pointers let a later measurement build a new pair.
    if (gMeasuringOffscreen) {
        gMeasuringOffscreen->release();
        gMeasuringOffscreen = nullptr;
        gMeasuringBitmap->release();
        gMeasuringBitmap = nullptr;
    }
    return true;
}

bool termAlphaBlend()
{
    for (UDIBitmap** scratch : {&gBlendDestination, &gBlendSource}) {
        if (*scratch) {
            (*scratch)->release();
            *scratch = nullptr;
        }
    }
    return true;
}

const OneTimeProcedure gInitDevice(true, &initDrawDevice, "UDrawDevice", 50);
const OneTimeProcedure gTermDevice(false, &termDrawDevice, "UDrawDevice", 50);
const OneTimeProcedure gTermBlend(false, &termAlphaBlend, "UAlphaBlend", 50);

// A cached 32-bit scratch bitmap of at least w x h, made anew (exactly w x h) when smaller.
UDIBitmap* scratchBitmap(UDIBitmap*& cached, int32_t w, int32_t h)
{
    // A cached bitmap is reused when both sides are large enough, so callers must work with the
    // size they asked for, not the bitmap's own. The sides do not grow separately: with 100 x 20
    // cached, a request for 20 x 100 replaces it by 20 x 100.
    if (cached && cached->hasPixels() && cached->getWidth() >= w && cached->getHeight() >= h)
        return cached;
    if (cached)
        cached->release();
    cached = new UDIBitmap(Point(w, h), 32);
    // A bitmap that got no pixels is not kept: the caller receives null and the next request tries
    // again.
    if (!cached->hasPixels()) {
        cached->release();
        cached = nullptr;
    }
    return cached;
}

std::vector<Point> pointsOf(const UPolygon& polygon)
{
    std::vector<Point> points;
    points.reserve(size_t(polygon.countPoints()));
    for (int32_t i = 0; i < polygon.countPoints(); ++i)
        points.push_back(polygon.pointAt(i));
    return points;
}

// Converting a double outside the int32 range is undefined in C++, so such values are pinned
// first: 3e9 gives INT32_MAX. The negated comparisons also catch NaN, which ends as INT32_MIN.
// Values in range lose their fraction towards zero, so -2.7 gives -2.
int32_t truncateCoordinate(double v)
{
    if (!(v > -2147483648.0))
        return INT32_MIN;
    if (!(v < 2147483647.0))
        return INT32_MAX;
    return int32_t(v);
}

} // namespace

MetaClass UPhysicalDrawDevice::metaClass("UPhysicalDrawDevice", &createPhysicalDevice, nullptr,
                                         &UDrawDevice::metaClass);

std::string utf8Of(const char16_t* text)
{
    std::string out;
    if (!text)
        return out;
    // The first call only asks for the size, which counts the terminator. Thus "ab" needs 3 bytes,
    // and the last resize cuts the string back to 2. A size of 1 or less means empty text or a
    // failed conversion, and both give an empty string.
    const int32_t needed = wideToMultiByte(kCodePageUtf8, text, -1, nullptr, 0);
    if (needed <= 1)
        return out;
    out.resize(size_t(needed));
    wideToMultiByte(kCodePageUtf8, text, -1, out.data(), needed);
    out.resize(size_t(needed - 1));
    return out;
}

// Forgets what the context holds: -1 stands for nothing known, so the next prepare call sees a
// difference and selects again. The context itself is not touched.
void UPhysicalDrawDevice::SelectionCache::reset()
{
    backgroundColor = brushColor = penColor = penWidth = -1;
    penStyle = rasterOp = backgroundMode = fontFamily = -1;
    fontFace = String();
    fontSize = -1;
    fontFlags = -1;
    textColor = -1;
    patternBitmap = nullptr;
    appliedClip = URect(-kAppliedClipReach, -kAppliedClipReach, kAppliedClipReach, kAppliedClipReach);
}

UPhysicalDrawDevice::UPhysicalDrawDevice() : clipRect_(-kClipReach, -kClipReach, kClipReach, kClipReach)
{
}

// The copy shares the context pointer and takes over the drawing state, but not the selection
// cache, the created flags or the saved initial objects. It therefore selects its own objects when
// it first draws.
UPhysicalDrawDevice::UPhysicalDrawDevice(const UPhysicalDrawDevice& other)
    : UDrawDevice(other), context_(other.context_), owner_(other.owner_), penPosition_(other.penPosition_),
      clipRect_(other.clipRect_), brush_(other.brush_), pen_(other.pen_), font_(other.font_)
{
}

UPhysicalDrawDevice::~UPhysicalDrawDevice()
{
    // Dependents hear of the end while this part of the object still exists; the parts of derived
    // classes are already destroyed by then.
    changed(kMsgDestroyed);
}

// Last step of the prepare methods. It sends the clip to the context when it differs from the one
// last applied, and answers false for an empty clip as well as for a missing context, so that
// callers skip drawing that could show nothing.
bool UPhysicalDrawDevice::applyClip()
{
    if (!context_)
        return false;
    if (clipRect_.notEquals(cache_.appliedClip)) {
        context_->setClipRect(clipRect_);
        cache_.appliedClip = clipRect_;
    }
    return !cache_.appliedClip.isEmpty();
}

bool UPhysicalDrawDevice::selectBrush(bool withPattern)
{
    if (!context_)
        return false;
    const int32_t colour = int32_t(brush_.color.toNativeColor());
    // The created flag is tested beside the colour because releaseObjects clears the flag but
    // leaves the cache, whose colour would otherwise look as if it were still selected.
    if (colour != cache_.brushColor || !createdBrush_) {
        // The context's own brush is saved once, before the first change, so that releaseObjects
        // can put it back.
        if (!initialBrush_)
            initialBrush_ = context_->brush();
        OsBrush b;
        b.color = OsColorRef(colour);
        context_->setBrush(b);
        createdBrush_ = true;
        cache_.brushColor = colour;
    }
    // fillClipped takes its tile from the cache, so a fill that honours patterns must refresh it
    // here. A solid fill leaves the cached tile as it was.
    if (withPattern) {
        UBitmap* pattern = brush_.getPatternBitmap();
        cache_.patternBitmap = pattern ? pattern->getHandle() : nullptr;
    }
    return true;
}

// Needs a context, which the callers have checked. Font style 1 gives mode 2, an opaque
// background; any other style gives mode 1, transparent.
bool UPhysicalDrawDevice::selectBackgroundMode()
{
    const int16_t mode = font_.getStyle() == 1 ? 2 : 1;
    if (mode != cache_.backgroundMode) {
        context_->setBackgroundMode(mode == 2 ? OsBackgroundMode::opaque : OsBackgroundMode::transparent);
        cache_.backgroundMode = mode;
    }
    return true;
}

bool UPhysicalDrawDevice::prepareText()
{
    if (!context_)
        return false;
    const int32_t textColour = int32_t(font_.color.toNativeColor());
    if (textColour != cache_.textColor) {
        context_->setTextColor(OsColorRef(textColour));
        cache_.textColor = textColour;
    }
    // The background colour shows only behind opaque text, so it is left alone for the other
    // styles. It comes from the brush, not from the font.
    if (font_.getStyle() == 1) {
        const int32_t background = int32_t(brush_.color.toNativeColor());
        if (background != cache_.backgroundColor) {
            context_->setBackgroundColor(OsColorRef(background));
            cache_.backgroundColor = background;
        }
    }
    selectBackgroundMode();
    // The family code is cached in 16 bits: a code that does not fit never matches.
    const bool sameKey = font_.face.compare(cache_.fontFace) == 0 && font_.familyCode == int32_t(cache_.fontFamily) &&
                         font_.size == cache_.fontSize && font_.flags == cache_.fontFlags;
    if (!sameKey || !createdFont_) {
        LogFont record;
        font_.toLogFont(record);
        if (!initialFont_)
            initialFont_ = context_->font();
        context_->setFont(osFontFromLogFont(record));
        createdFont_ = true;
        cache_.fontFace = font_.face;
        // A code of 70000 is stored as 4464, so the comparison above fails and the font is
        // selected again at each call instead of being mistaken for family 4464.
        cache_.fontFamily = int16_t(font_.familyCode);
        cache_.fontSize = font_.size;
        cache_.fontFlags = font_.flags;
    }
    return applyClip();
}

bool UPhysicalDrawDevice::prepareFill()
{
    if (!selectBrush(true))
        return false;
    return applyClip();
}

bool UPhysicalDrawDevice::prepareSolidFill()
{
    if (!selectBrush(false))
        return false;
    return applyClip();
}

bool UPhysicalDrawDevice::prepareLine()
{
    if (!context_)
        return false;
    const int32_t colour = int32_t(pen_.color.toNativeColor());
    // Folding the non-zero styles into 2 keeps the cache from selecting a new pen when the style
    // changes from one dotted value to another.
    const int16_t style = pen_.style != 0 ? 2 : 0;
    if (colour != cache_.penColor || pen_.width != cache_.penWidth || style != cache_.penStyle || !createdPen_) {
        OsPen p;
        p.color = OsColorRef(colour);
        p.width = pen_.width;
        p.style = style == 2 ? OsPenStyle::dotted : OsPenStyle::solid;
        // A solid pen of 3 pixels or more is geometric, with flat ends.
        p.flatCaps = style == 0 && pen_.width >= 3;
        if (!initialPen_)
            initialPen_ = context_->pen();
        context_->setPen(p);
        createdPen_ = true;
        cache_.penColor = colour;
        cache_.penWidth = pen_.width;
        cache_.penStyle = style;
    }
    selectBackgroundMode();
    // The raster operation stays set in the context after the line. Code that changes it for a
    // moment, as invertRect does, must put back the cached one.
    const int16_t rop = int16_t(modeToRasterOp(pen_.mode));
    if (rop != cache_.rasterOp) {
        context_->setRop2(rop);
        cache_.rasterOp = rop;
    }
    return applyClip();
}

bool UPhysicalDrawDevice::prepareBitmap()
{
    return applyClip();
}

// Of the font only the family code is reset; its size, flags and colour stay, as does the brush's
// alpha. Resetting the cache makes the next prepare calls select everything afresh, while the
// saved initial objects remain for releaseObjects.
void UPhysicalDrawDevice::resetState()
{
    brush_.color.setStandard(1);
    brush_.mode = 0;
    brush_.pattern = 0;
    brush_.setPatternBitmap(nullptr);
    pen_.color.setStandard(0);
    pen_.mode = 0;
    pen_.style = 0;
    pen_.width = 1;
    clipRect_ = URect(-kClipReach, -kClipReach, kClipReach, kClipReach);
    font_.familyCode = 0;
    cache_.reset();
}

// One limit serves both axes, so it takes the smaller of left and top and goes 5 pixels further:
// the initial clip gives -30005. The 64-bit sum keeps a clip edge near INT32_MIN from overflowing.
int32_t UPhysicalDrawDevice::getLowerLimit() const
{
    return int32_t(std::max<int64_t>(int64_t(std::min(clipRect_.left, clipRect_.top)) - 5, INT32_MIN));
}

// Counterpart of getLowerLimit with a margin of 10: the initial clip gives 30010.
int32_t UPhysicalDrawDevice::getUpperLimit() const
{
    return int32_t(std::min<int64_t>(int64_t(std::max(clipRect_.right, clipRect_.bottom)) + 10, INT32_MAX));
}

// Puts back the brush, pen and font that the context had before this device first changed them, so
// it must run while the context still exists. Clearing the created flags forces a new selection at
// the next use, although the cache keeps its old values.
void UPhysicalDrawDevice::releaseObjects()
{
    if (context_) {
        if (initialBrush_)
            context_->setBrush(*initialBrush_);
        if (initialPen_)
            context_->setPen(*initialPen_);
        if (initialFont_)
            context_->setFont(*initialFont_);
    }
    initialBrush_.reset();
    initialPen_.reset();
    initialFont_.reset();
    createdBrush_ = createdPen_ = createdFont_ = false;
}

void UPhysicalDrawDevice::moveTo(const UPoint& point)
{
    penPosition_ = point;
}

void UPhysicalDrawDevice::moveBy(const UPoint& distance)
{
    // The addition is done unsigned so that an overflow wraps, where signed overflow would be
    // undefined: INT32_MAX plus 1 becomes INT32_MIN.
    penPosition_.x = int32_t(uint32_t(penPosition_.x) + uint32_t(distance.x));
    penPosition_.y = int32_t(uint32_t(penPosition_.y) + uint32_t(distance.y));
}

void UPhysicalDrawDevice::lineTo(const UPoint& point)
{
    const Point target(point.x, point.y);
    Point a(penPosition_.x, penPosition_.y);
    Point b = target;
    // The position moves before anything can return, so a line that is clipped away or has no
    // context still sets the start of the next one.
    penPosition_ = target;
    if (!prepareLine())
        return;
    const int32_t lower = getLowerLimit();
    const int32_t upper = getUpperLimit();
    const OsColorRef colour = OsColorRef(cache_.penColor);

    if (pen_.style != 0) {
        // Every second pixel, so that the dots keep their phase with the coordinates.
        auto dottedRun = [&](int32_t fixed, int32_t from, int32_t to, bool vertical) {
            if (from > to)
                std::swap(from, to);
            if (fixed < 0 || fixed > upper || from > upper || to < 0)
                return;
            // A start left of or above zero is moved up without changing between odd and even: -7
            // becomes -1 and goes on with 1, 3, while -8 becomes 0 and goes on with 2, 4.
            if (from < 0)
                from = (from % 2 != 0) ? -1 : 0;
            to = std::min(to, upper);
            // The counter has 64 bits because adding 2 near INT32_MAX would overflow an int32 and
            // the loop might not end.
            for (int64_t v = from; v <= to; v += 2)
                context_->setPixel(vertical ? Point(fixed, int32_t(v)) : Point(int32_t(v), fixed), colour);
        };
        if (a.x == b.x) {
            dottedRun(a.x, a.y, b.y, true);
        } else if (a.y == b.y) {
            dottedRun(a.y, a.x, b.x, false);
        } else {
            if (a.x > b.x)
                std::swap(a, b);
            // Clipping can bring both ends to the same x. Such a remainder is dropped, since the
            // slope below would divide by zero.
            if (!Rect(0, 0, upper, upper).clipLine(a, b) || a.x == b.x)
                return;
            const double m = double(b.y - a.y) / double(b.x - a.x);
            const double offset = a.y - a.x * m;
            // For slopes above 1 the loop steps through y, because stepping x would leave wide
            // gaps. From (0, 0) to (10, 20) the slope is 2, so y = 0, 2, 4 gives x = 0, 1, 2.
            if (m > 1) {
                for (int64_t y = a.y; y <= b.y; y += 2)
                    context_->setPixel(Point(truncateCoordinate((double(y) - offset) / m), int32_t(y)), colour);
            } else {
                for (int64_t x = a.x; x <= b.x; x += 2)
                    context_->setPixel(Point(int32_t(x), truncateCoordinate(double(x) * m + offset)), colour);
            }
        }
        return;
    }

    // Clamps a straight run to [lower, upper]; false when it lies wholly outside.
    auto clampRun = [&](int32_t fixed, int32_t& from, int32_t& to) {
        if (fixed < lower || fixed > upper)
            return false;
        if (from < lower) {
            if (to < lower)
                return false;
            from = lower;
        } else if (from > upper) {
            if (to > upper)
                return false;
            from = upper;
        }
        // The far end may lie beyond the opposite limit even when the start was inside. With
        // limits -5 and 1010, a run from -40 to 2000 becomes -5 to 1010.
        to = std::clamp(to, lower, upper);
        return true;
    };
    if (a.x == b.x || a.y == b.y) {
        const bool vertical = a.x == b.x;
        int32_t from = vertical ? a.y : a.x;
        int32_t to = vertical ? b.y : b.x;
        if (!clampRun(vertical ? a.x : a.y, from, to))
            return;
        // Ascending order makes the extra pixel below fall past the far end whichever way the line
        // was drawn: 10 to 4 becomes 4 to 11 and paints 4 through 10.
        if (from > to)
            std::swap(from, to);
        // A one-pixel line leaves out its last pixel: reach one further so both ends are painted.
        if (pen_.width <= 1)
            ++to;
        const int32_t fixed = vertical ? a.x : a.y;
        context_->moveTo(vertical ? Point(fixed, from) : Point(from, fixed));
        context_->lineTo(vertical ? Point(fixed, to) : Point(to, fixed));
        return;
    }
    // Slanted lines are cut to the area from 0 to the upper limit; the lower limit is used for
    // straight runs.
    if (!Rect(0, 0, upper, upper).clipLine(a, b))
        return;
    if (a.x > b.x)
        std::swap(a, b);
    context_->moveTo(a);
    context_->lineTo(b);
}

// The values are groups of four, x and y of the start and then of the end, and count is the number
// of integers, not of points. Ten values give two segments. The pen position is neither used nor
// moved.
void UPhysicalDrawDevice::drawLines(int32_t* values, int32_t count)
{
    if (!values || count < 4 || !prepareLine())
        return;
    // Only whole segments are read.
    const int32_t segments = count / 4;
    // Half the count is the number of points, so at most 512 segments go out in one call; longer
    // lists are drawn one segment at a time.
    if (count / 2 <= kMaxPolyPoints) {
        std::vector<Point> points;
        points.reserve(size_t(segments) * 2);
        for (int32_t i = 0; i < segments * 4; i += 2)
            points.emplace_back(values[i], values[i + 1]);
        // The table is shared by the calls and says that each polyline has two points. It must
        // hold at least as many entries as there are segments in one call.
        static const std::vector<int32_t> kCounts(kMaxPolyPoints, 2);
        context_->polyPolyline(points.data(), kCounts.data(), segments);
        return;
    }
    for (int32_t s = 0; s < segments; ++s) {
        const int32_t* v = values + s * 4;
        context_->moveTo(Point(v[0], v[1]));
        context_->lineTo(Point(v[2], v[3]));
    }
}

void UPhysicalDrawDevice::eraseRect(const URect& rect)
{
    if (!prepareSolidFill())
        return;
    // The area becomes white whatever the brush is. The preparation above serves to check the
    // context and apply the clip.
    OsBrush white;
    white.color = 0xFFFFFF;
    context_->fillRect(rect, white);
}

// The caller must have run prepareLine. Left and right are cut to the drawing limits, top and
// bottom are passed as they are.
void UPhysicalDrawDevice::frameClipped(const URect& rect)
{
    const int32_t left = std::max(rect.left, getLowerLimit());
    const int32_t right = std::min(rect.right, getUpperLimit());
    if (pen_.style != 0) {
        context_->drawFocusRect(Rect(left, rect.top, right, rect.bottom));
        return;
    }
    // The right and bottom edges lie outside the rectangle, hence the -1: (0, 0, 10, 5) is drawn
    // through (9, 0), (9, 4) and (0, 4). Since a line leaves out its last pixel, each side paints
    // the corner where the one before it stopped, and the last returns to the start.
    context_->moveTo(Point(left, rect.top));
    context_->lineTo(Point(right - 1, rect.top));
    context_->lineTo(Point(right - 1, rect.bottom - 1));
    context_->lineTo(Point(left, rect.bottom - 1));
    context_->lineTo(Point(left, rect.top));
}

void UPhysicalDrawDevice::frameRect(const URect& rect)
{
    if (rect.isEmpty() || !prepareLine())
        return;
    frameClipped(rect);
}

// The caller must have run prepareFill, because this reads the applied clip, the cached tile and
// the brush selected in the context.
void UPhysicalDrawDevice::fillClipped(const URect& rect)
{
    Rect r;
    Rect::getIntersection(rect, cache_.appliedClip, r);
    // An intersection that comes out inverted is turned into an empty rectangle, so that neither
    // branch below sees a negative size.
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    if (OsSurface* tile = cache_.patternBitmap) {
        const int64_t w = tile->width(), h = tile->height();
        if (r.isEmpty())
            return;
        // The tiles keep their phase from the rectangle's corner; those wholly outside the clipped
        // part are skipped.
        const int64_t firstX = rect.left + (int64_t(r.left) - rect.left) / w * w;
        // Whole tiles before the clipped part are jumped over: with top 0, a clip starting at 25
        // and a tile height of 10, the first row of tiles starts at 20.
        const int64_t firstY = rect.top + (int64_t(r.top) - rect.top) / h * h;
        // Each tile is cut to the rectangle: tiles never paint beyond what was asked to be filled.
        for (int64_t y = firstY; y < rect.bottom && y < r.bottom; y += h) {
            for (int64_t x = firstX; x < rect.right && x < r.right; x += w) {
                Rect part;
                const Rect whole(int32_t(x), int32_t(y), int32_t(std::min<int64_t>(x + w, INT32_MAX)),
                                 int32_t(std::min<int64_t>(y + h, INT32_MAX)));
                // The blit starts inside the tile by as much as the tile was cut: a tile from 20
                // to 30 cut at 25 is copied from its column 5, so the pattern does not shift.
                if (Rect::getIntersection(whole, r, part) && !part.isEmpty())
                    context_->bitBlt(part, *tile, Point(part.left - whole.left, part.top - whole.top),
                                     OsRop::kSrcCopy);
            }
        }
        return;
    }
    context_->fillRect(r, context_->brush());
}

void UPhysicalDrawDevice::fillRect(const URect& rect)
{
    if (rect.isEmpty() || !prepareFill())
        return;
    // The alpha applies to plain colours; a brush with a pattern bitmap is tiled opaquely.
    if (brush_.alpha < 1.0f && !cache_.patternBitmap) {
        fillTranslucent(rect);
        return;
    }
    fillClipped(rect);
}

void UPhysicalDrawDevice::fillTranslucent(const URect& rect)
{
    // Rounded to the nearest of 255 steps, so 0.5 becomes 128. A very small alpha can round to 0,
    // and then nothing is drawn.
    const uint8_t alpha = uint8_t(std::lround(std::clamp(brush_.alpha, 0.0f, 1.0f) * 255.0f));
    Rect r;
    Rect::getIntersection(rect, cache_.appliedClip, r);
    if (alpha == 0 || r.isEmpty())
        return;
    // The platform's fill is opaque: the brush colour is blended over the area in place.
    context_->blendColor(r, OsColorRef(brush_.color.toNativeColor()), alpha);
}

void UPhysicalDrawDevice::drawRoundRect(const URect& rect, int32_t cornerSize)
{
    if (rect.isEmpty() || !prepareFill())
        return;
    context_->roundRect(rect, cornerSize, cornerSize);
}

void UPhysicalDrawDevice::invertRect(const URect& rect)
{
    if (rect.isEmpty() || !applyClip())
        return;
    const int64_t w = int64_t(rect.right) - rect.left;
    // Rectangles at least 6 pixels wide are inverted as an area; narrower ones are drawn as one
    // vertical line as thick as the rectangle is wide.
    if (w >= 6) {
        context_->patBlt(rect, OsRop::kDstInvert);
        return;
    }
    const OsPen previous = context_->pen();
    OsPen invertPen;
    // With not-xor a black pen turns each pixel into its inverse, which is why the colour must be
    // 0.
    invertPen.color = 0;
    invertPen.width = int32_t(w);
    invertPen.flatCaps = w >= 3;
    context_->setPen(invertPen);
    context_->setRop2(OsRop2::kNotXorPen);
    // The line runs along the middle: a rectangle from 10 to 14 is drawn at x = 12 with a pen of
    // width 4.
    const int32_t x = int32_t(rect.left + w / 2);
    context_->moveTo(Point(x, rect.top));
    context_->lineTo(Point(x, rect.bottom));
    // The cache was not told of the change, so the context must return to what the cache records.
    // A value of -1 means none was selected since the last reset, and then plain copying is set.
    context_->setRop2(cache_.rasterOp > 0 ? cache_.rasterOp : OsRop2::kCopyPen);
    context_->setPen(previous);
}

void UPhysicalDrawDevice::drawRects(TContainer<URect*>& rects, bool fill)
{
    // The state is prepared once for the whole list, which is why the loop calls the clipped
    // variants and not fillRect or frameRect.
    if (fill ? !prepareFill() : !prepareLine())
        return;
    TIterator<URect*>* it = rects.newIterator();
    while (!it->done()) {
        URect* r = it->next();
        if (!r || r->isEmpty())
            continue;
        if (fill)
            fillClipped(*r);
        else
            frameClipped(*r);
    }
    // The iterator belongs to this method; the rectangles stay with the container.
    delete it;
}

// Gives a point in the direction of the angle, in radians, from the centre of the box. The
// distance is the box's longer side, which puts the point outside the ellipse. For the box (0, 0,
// 100, 40) and angle 0 the result is (150, 20). Positive angles turn from the right edge towards
// the bottom.
Point UPhysicalDrawDevice::arcPoint(const URect& box, float angle) const
{
    const double cx = (double(box.left) + box.right) * 0.5;
    const double cy = (double(box.top) + box.bottom) * 0.5;
    const double reach = std::max(double(box.right) - box.left, double(box.bottom) - box.top);
    return Point(truncateCoordinate(cx + std::cos(angle) * reach), truncateCoordinate(cy + std::sin(angle) * reach));
}

void UPhysicalDrawDevice::drawArc(const URect& box, float startAngle, float sweepAngle)
{
    if (sweepAngle == 0 || !prepareLine())
        return;
    // The end of the sweep is passed before its start; fillPie uses the same order, so a pie and
    // an arc with equal angles match.
    context_->arc(box, arcPoint(box, startAngle + sweepAngle), arcPoint(box, startAngle));
}

void UPhysicalDrawDevice::fillPie(const URect& box, float startAngle, float sweepAngle)
{
    if (sweepAngle == 0 || !prepareFill())
        return;
    // Unless the device keeps its pen for pies, the outline is drawn in the brush colour with a
    // fresh pen, so no differently coloured border appears. Afterwards the device's pen value
    // returns; the context still holds the other pen, but the cache knows that and the next
    // prepareLine selects again.
    const UPen saved(pen_);
    if (!getKeepPiePen())
        pen_ = UPen(brush_.color);
    prepareLine();
    context_->pie(box, arcPoint(box, startAngle + sweepAngle), arcPoint(box, startAngle));
    pen_ = saved;
}

void UPhysicalDrawDevice::framePolygon(const UPolygon& polygon)
{
    if (!prepareLine())
        return;
    const std::vector<Point> points = pointsOf(polygon);
    // An empty brush keeps the interior unpainted. The former brush must come back, because the
    // cache still names it as selected.
    const OsBrush previous = context_->brush();
    OsBrush none;
    none.style = OsBrushStyle::none;
    context_->setBrush(none);
    context_->polygon(points.data(), int32_t(points.size()));
    context_->setBrush(previous);
}

void UPhysicalDrawDevice::fillPolygon(const UPolygon& polygon)
{
    if (!prepareFill())
        return;
    const std::vector<Point> points = pointsOf(polygon);
    // Mirror of framePolygon: here the pen is taken away so that no outline is drawn, and it is
    // put back to agree with the cache.
    const OsPen previous = context_->pen();
    OsPen none;
    none.style = OsPenStyle::none;
    context_->setPen(none);
    context_->polygon(points.data(), int32_t(points.size()));
    context_->setPen(previous);
}

void UPhysicalDrawDevice::drawPolyline(const UPolygon& polygon)
{
    if (!prepareLine())
        return;
    const std::vector<Point> points = pointsOf(polygon);
    context_->polyline(points.data(), int32_t(points.size()));
}

// Besides the colour, width, mode and style go back to a plain one-pixel line, so a caller who
// wants others must set them afterwards. The context learns of it at the next prepareLine.
void UPhysicalDrawDevice::setPenColor(int32_t standardIndex)
{
    pen_.color.setStandard(standardIndex);
    pen_.width = 1;
    pen_.mode = 0;
    pen_.style = 0;
}

void UPhysicalDrawDevice::setBrushColor(int32_t standardIndex)
{
    brush_.color.setStandard(standardIndex);
    brush_.mode = 0;
    brush_.pattern = 1;
    // Without this a brush that had a pattern bitmap would go on tiling instead of filling with
    // the new colour.
    brush_.setPatternBitmap(nullptr);
}

void UPhysicalDrawDevice::drawStringAt(const char16_t* text, const UPoint& point)
{
    if (!text || !prepareText())
        return;
    context_->setTextAlign(OsTextAlign::baseline);
    // Text whose x does not fit in 16 bits is silently left out; y is not tested.
    if (point.x >= -32768 && point.x <= 32767)
        context_->textOut(Point(point.x, point.y), utf8Of(text));
}

void UPhysicalDrawDevice::drawString(const char16_t* text, const URect& rect, uint32_t alignment, int32_t inset)
{
    if (!text)
        return;
    UFontMetrics m;
    getFontMetrics(m);
    const int64_t width = getStringWidth(text);
    int64_t x, y;
    // The low four bits of the alignment choose the horizontal place. Right alignment keeps one
    // pixel besides the inset: right 100, inset 2 and width 30 give x = 67. Unlisted values centre
    // the text.
    switch (alignment & 0x0F) {
    case kAlignLeft: x = int64_t(rect.left) + inset; break;
    case kAlignRight: x = int64_t(rect.right) - inset - width - 1; break;
    default: x = (int64_t(rect.right) - rect.left - width) / 2 + rect.left; break;
    }
    // The next four bits choose the baseline. Bottom puts it on the lower edge, so descenders
    // reach below the rectangle. Centring a font with ascent 12 and descent 4 in a height of 20
    // gives 2 + 12 = 14.
    switch (alignment & 0xF0) {
    case kAlignTop: y = int64_t(rect.top) + m.ascent - m.descent; break;
    case kAlignBottom: y = rect.bottom; break;
    default: y = (int64_t(rect.bottom) - rect.top - m.descent - m.ascent) / 2 + rect.top + m.ascent; break;
    }
    drawStringAt(text, UPoint(int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
                              int32_t(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX))));
}

void UPhysicalDrawDevice::drawCharAt(char16_t character, const UPoint& point)
{
    const char16_t text[2] = {character, 0};
    drawStringAt(text, point);
}

int32_t UPhysicalDrawDevice::getStringWidth(const char16_t* text)
{
    if (!text || !context_)
        return 0;
    // The result is ignored on purpose of measuring: it is false for an empty clip, yet the font
    // is selected by then and the width can be taken.
    prepareText();
    return context_->textExtent(utf8Of(text)).x;
}

void UPhysicalDrawDevice::measureString(const char16_t* text, URect& out)
{
    // The height is that of the font, not of the characters, so null text still gives a rectangle
    // of full line height and width 0.
    UFontMetrics m;
    getFontMetrics(m);
    out = URect(0, 0, getStringWidth(text), m.height);
}

void UPhysicalDrawDevice::getFontMetrics(UFontMetrics& out)
{
    if (!context_) {
        out = UFontMetrics();
        return;
    }
    prepareText();
    const OsFontMetrics m = context_->fontMetrics();
    out.height = m.height;
    out.ascent = m.ascent;
    out.descent = m.descent;
    out.leading = m.externalLeading;
}

void UPhysicalDrawDevice::drawBitmap(UBitmap* bitmap, const URect& source, const URect& destination, int16_t mode)
{
    if (!bitmap || source.isEmpty() || destination.isEmpty() || !prepareBitmap())
        return;
    // The bitmap does the drawing itself on this device; the device has checked the rectangles and
    // applied its clip before.
    bitmap->draw(*this, source, destination, mode);
}

void UPhysicalDrawDevice::drawBitmapAt(UBitmap* bitmap, const UPoint& point, int16_t mode)
{
    // The pointer is tested here as well, since the size is read before drawBitmap can test it.
    if (!bitmap)
        return;
    const int32_t w = bitmap->getWidth(), h = bitmap->getHeight();
    drawBitmap(bitmap, URect(0, 0, w, h), URect(UPoint(point.x, point.y), w, h), mode);
}

void UPhysicalDrawDevice::drawBitmapAlpha(UBitmap* bitmap, const URect& source, const URect& destination,
                                          uint8_t opacity, int16_t flags)
{
    if (!bitmap || !prepareBitmap())
        return;
    bitmap->drawAlpha(*this, source, destination, opacity, flags);
}

void UPhysicalDrawDevice::strokePath(UPath* path, bool emit)
{
    if (!context_)
        return;
    // With emit false, or without a path object, nothing new is built and the path already in the
    // context is stroked. This lets a caller reuse a path it made before.
    if (emit && path) {
        context_->beginPath();
        path->emit(*context_);
        context_->endPath();
    }
    prepareLine();
    context_->strokePath();
}

void UPhysicalDrawDevice::fillPath(UPath* path, bool emit)
{
    if (!context_)
        return;
    if (emit && path) {
        context_->beginPath();
        path->emit(*context_);
        context_->endPath();
    }
    // The brush is selected after the path is closed and before the fill, which paints with the
    // context's current brush.
    prepareFill();
    context_->fillPath();
}

void UPhysicalDrawDevice::clipToPath(UPath* path)
{
    if (!context_ || !path)
        return;
    context_->beginPath();
    path->emit(*context_);
    context_->endPath();
    const OsRegion region = context_->pathToRegion();
    // An empty region leaves the former clip in place. The selection cache does not learn of the
    // region, which therefore stays in force until applyClip meets a rectangle different from the
    // one last applied.
    if (!region.isEmpty())
        context_->setClipRegion(&region);
}

void UPhysicalDrawDevice::setClipRect(const URect& rect)
{
    clipRect_ = rect;
    // An inverted rectangle becomes empty instead of negative: left 50 and right 20 give 20 to 20,
    // and applyClip then answers false. The context sees the new clip at the next prepare call.
    if (clipRect_.right < clipRect_.left)
        clipRect_.left = clipRect_.right;
    if (clipRect_.bottom < clipRect_.top)
        clipRect_.top = clipRect_.bottom;
}

void measureStringWithFont(const UFont& font, const char16_t* text, URect& out)
{
    UOffscreen& device = measuringOffscreen();
    // The measuring device is shared and keeps the font of the last call, so each of these
    // functions must set its own font first.
    device.setFont(font);
    device.measureString(text, out);
}

void getFontMetricsWithFont(const UFont& font, UFontMetrics& out)
{
    UOffscreen& device = measuringOffscreen();
    device.setFont(font);
    device.getFontMetrics(out);
}

int32_t getStringWidthWithFont(const UFont& font, const char16_t* text)
{
    if (!text)
        return 0;
    UOffscreen& device = measuringOffscreen();
    device.setFont(font);
    return device.getStringWidth(text);
}

// Works in three steps: the area under dst is copied from the device into a scratch bitmap, the
// source is blended into it, and the result is copied back. The final copy runs under whatever
// clip the context has, which drawBitmapAlpha applies beforehand. False means that nothing was
// drawn.
bool UAlphaBlend(UPhysicalDrawDevice& device, const Rect& dst, UBitmap* source, const Rect& src, uint8_t opacity)
{
    const int32_t w = dst.getWidth(), h = dst.getHeight();
    if (w <= 0 || h <= 0 || !source)
        return false;
    // The scratch may be larger than asked for, so the work stays in its top left w x h pixels.
    UDIBitmap* d = scratchBitmap(gBlendDestination, w, h);
    if (!d)
        return false;
    d->copyFromDevice(device, dst, Rect(0, 0, w, h));

    UDIBitmap* s = nullptr;
    Rect sRect;
    // The source's pixels are read in place when it is a bitmap of this type with at least 24 bits
    // and the same size as the target. Otherwise it is first brought to w x h in the second
    // scratch, so that source and destination match pixel for pixel.
    if (source->isTypeOf("UDIBitmap") && source->getBitsPerPixel() >= 24 && src.getWidth() == w &&
        src.getHeight() == h && static_cast<UDIBitmap*>(source)->hasPixels()) {
        s = static_cast<UDIBitmap*>(source);
        sRect = src;
    } else {
        s = scratchBitmap(gBlendSource, w, h);
        if (!s)
            return false;
        s->copyFromBitmap(source, src, Rect(0, 0, w, h), UDrawDevice::kTransferCopy);
        sRect = Rect(0, 0, w, h);
    }
    const int32_t sourceBits = s->getBitsPerPixel();
    const int32_t sourceStep = sourceBits / 8;
    const uint32_t a = opacity;
    // Rows and columns of the source that lie outside it are skipped.
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* dp = d->getRow(y);
        const uint8_t* sp = s->getRow(sRect.top + y);
        if (!dp || !sp)
            continue;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t sx = sRect.left + x;
            if (sx < 0 || sx >= s->getWidth())
                continue;
            uint8_t* dpx = dp + x * 4;
            const uint8_t* spx = sp + sx * sourceStep;
            // The three colour bytes are blended; the destination's fourth byte keeps its value.
            for (int32_t c = 0; c < 3; ++c) {
                const uint32_t sc = spx[c], dc = dpx[c];
                uint32_t out;
                // Divisions by 255, rounded: shifting by 8 instead would darken the destination by
                // a level where the source adds nothing.
                if (sourceBits == 24) {
                    // Weighted mean of source and destination: opacity 128, source 200 and
                    // destination 100 give (25600 + 12700 + 127) / 255 = 150.
                    out = a < 255 ? (a * sc + (255 - a) * dc + 127) / 255 : sc;
                } else {
                    const uint32_t sa = spx[3];
                    if (a < 255) {
                        // The source colour counts as already multiplied by its alpha, so it is
                        // scaled by the opacity alone. With alpha 128, opacity 128, source 100 and
                        // destination 200 the weight is 48641 and the result 200. The sums stay
                        // far below the 32-bit limit.
                        const uint32_t k = 65025 - sa * a; // destination weight, in 255ths squared
                        out = (sc * a * 255 + dc * k + 32512) / 65025;
                    } else {
                        out = (dc * (255 - sa) + 127) / 255 + sc;
                    }
                }
                // A source colour larger than its own alpha can push the sum past 255: source 200
                // with alpha 0 over 100 gives 300, which would wrap to 44 in a byte.
                dpx[c] = uint8_t(std::min<uint32_t>(out, 255));
            }
        }
    }
    // The pixels were written directly into the rows, so the surface has to be told of the change
    // before it is used as a source for the copy below.
    if (OsSurface* handle = d->getHandle())
        handle->markDirty();
    OsGraphics* context = device.getNativeContext();
    OsSurface* blended = d->getHandle();
    if (!context || !blended)
        return false;
    context->bitBlt(dst, *blended, Point(0, 0), OsRop::kSrcCopy);
    return true;
}

} // namespace vorn
