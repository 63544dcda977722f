// UDrawPort: mapping of a view's drawing calls onto its device, and the clip the port keeps.
#include "gui/os/win/udrawport.h"

#include "base/classfactory.h"
#include "base/saturatedcoordinate.h"
#include "base/tcontainer.h"
#include "base/textconvert.h"
#include "gui/app/uoverlaywindow.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/uoffscreen.h"
#include "gui/graphics/upath.h"
#include "gui/os/win/uscreen.h"
#include "gui/view/uview.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace vorn {

// Maps the drawing calls of a view from port coordinates to device coordinates and passes them on
// to the device. The constructors obtain the device, note its clip in savedClip_, open a physical
// device with beginDraw and narrow the clip; the destructor gives the clip back, copies an
// offscreen out where that was asked for, and closes and releases the device. In between,
// transform_ holds offset and scale, and clip_ bounds what setClipRect may open. beginDraw and
// endDraw switch the port between content and frame coordinates. The text fitting and tiling
// further down rest on getStringWidth and drawBitmap. A port without a device draws nothing.
MetaClass UDrawPort::metaClass("UDrawPort", nullptr, nullptr, &UDrawDevice::metaClass);

namespace {

// Accepts null and gives null for a device that is not a physical one, so callers can test the
// result alone.
UPhysicalDrawDevice* physicalOf(UDrawDevice* device)
{
    return device && device->isTypeOf("UPhysicalDrawDevice") ? static_cast<UPhysicalDrawDevice*>(device) : nullptr;
}

// The overlay window the device draws for, when that is not the view's own window.
const UOverlayWindow* overlayOf(UDrawDevice* device, const UView* view)
{
    // The device is used without a null check: the constructor asks only after it has made sure
    // there is one.
    if (!device->isA("UScreen"))
        return nullptr;
    const UView* target = static_cast<UScreen*>(device)->getTarget();
    if (!target || target == view->getWindow() || !target->isTypeOf("UOverlayWindow", true))
        return nullptr;
    return static_cast<const UOverlayWindow*>(target);
}

// A mapped point before it is narrowed to int32, so that leaving the coordinate range can still be
// noticed.
struct WidePoint
{
    int64_t x = 0;
    int64_t y = 0;
};

bool inRange(const WidePoint& p)
{
    return p.x >= INT32_MIN && p.x <= INT32_MAX && p.y >= INT32_MIN && p.y <= INT32_MAX;
}

// Cuts the mapped points of a line or an outline to the coordinate range, one side of it at a
// time: where the points run beyond a side they are replaced by a run along it. Held at the
// range's ends instead, a point beyond it would turn its edges, and what shows of them would lie
// at another slope. A line that leaves the range and comes back keeps a run along the side.
std::vector<Point> cutToRange(std::vector<WidePoint> points, bool closed)
{
    struct Side
    {
        bool vertical;  // a side of constant x
        int64_t at;
        bool keepsBelow; // the range lies at coordinates up to at
    };
    // Each side cuts what the side before it left over, so after the fourth pass the points
    // satisfy all four. The order of the sides does not matter for that.
    const Side sides[] = {{true, INT32_MIN, false}, {true, INT32_MAX, true}, {false, INT32_MIN, false},
                          {false, INT32_MAX, true}};
    std::vector<WidePoint> kept;
    for (const Side& side : sides) {
        // A point exactly on the side counts as inside and is kept as it is. The crossing below is
        // therefore only asked for two points that differ in the tested coordinate, and its
        // division is not by zero.
        const auto inside = [&side](const WidePoint& p) {
            const int64_t v = side.vertical ? p.x : p.y;
            return side.keepsBelow ? v <= side.at : v >= side.at;
        };
        // Where the edge from a to b crosses the side, a and b lying on either side of it. The
        // differences are taken in doubles: scaled coordinates lie up to 2^62 from 0.
        const auto crossing = [&side](const WidePoint& a, const WidePoint& b) {
            const double dx = double(b.x) - double(a.x);
            const double dy = double(b.y) - double(a.y);
            // t is the fraction of the way from a to b at which the side is met. From (0, 0) to
            // (4294967294, 100) with the side x = 2147483647, t is 0.5 and the crossing
            // (2147483647, 50).
            const double t = double(side.at - (side.vertical ? a.x : a.y)) / (side.vertical ? dx : dy);
            if (side.vertical)
                return WidePoint{side.at, a.y + std::llround(t * dy)};
            return WidePoint{a.x + std::llround(t * dx), side.at};
        };
        // After the swap below, kept holds the input of the previous pass, which has to go before
        // this one collects its points.
        kept.clear();
        if (points.empty())
            break;
        // The first point of an open line has no edge leading to it, so the loop would not add it.
        // In a closed outline the edge from the last point to the first does that.
        if (!closed && inside(points[0]))
            kept.push_back(points[0]);
        for (size_t i = closed ? 0 : 1; i < points.size(); ++i) {
            const WidePoint& from = i == 0 ? points.back() : points[i - 1];
            const WidePoint& to = points[i];
            // An edge coming in adds its crossing and then its end, an edge going out only its
            // crossing, and an edge wholly outside nothing. The crossing has to be added before
            // the end to keep the points in order.
            if (inside(to) != inside(from))
                kept.push_back(crossing(from, to));
            if (inside(to))
                kept.push_back(to);
        }
        points.swap(kept);
    }
    std::vector<Point> cut;
    cut.reserve(points.size());
    for (const WidePoint& p : points)
        cut.emplace_back(saturatedCoordinate(p.x), saturatedCoordinate(p.y));
    return cut;
}

} // namespace

// The device from getDrawDevice is released by the destructor. If there is no view or no device,
// device_ stays null and the members that draw return without effect.
UDrawPort::UDrawPort(UView* view) : view_(view), flags_(kContentCoordinates)
{
    if (!view)
        return;
    UPoint offset(0, 0);
    device_ = view->getDrawDevice(offset);
    if (!device_)
        return;
    // A view offscreen (no bitmap of its own) is laid out in window coordinates; every other
    // device in the coordinates of the view that owns it.
    UPoint origin = offset;
    if (device_->isA("UOffscreen") && !static_cast<UOffscreen*>(device_)->getBitmap()) {
        // addOffsetToWindow adds to the point it is given, so it has to start from 0 and not from
        // the offset of the device.
        origin = UPoint(0, 0);
        view->addOffsetToWindow(origin);
    } else if (const UOverlayWindow* overlay = overlayOf(device_, view)) {
        // A view of the owner's window drawn into the overlay lies where it shows in that window,
        // seen from the overlay's origin over the visible part of the owner.
        origin = UPoint(0, 0);
        view->addOffsetToWindow(origin);
        const UPoint corner = overlay->getOriginInOwnerWindow();
        // With the view at (120, 80) in the owner's window and the overlay's corner at (100, 50),
        // the view's origin lies at (20, 30) in the overlay.
        origin.x -= corner.x;
        origin.y -= corner.y;
    }
    transform_.translate(origin);
    if (UPhysicalDrawDevice* physical = physicalOf(device_))
        physical->beginDraw();
    // Read before startClip narrows the device's clip: the destructor restores this rectangle, and
    // beginDraw and endDraw start from it again.
    device_->getClipRect(savedClip_);
    URect visible;
    view->getVisibleRect(visible);
    startClip(visible, savedClip_);
}

// Takes over the caller's reference to the offscreen: it is released here if there is no view or
// the offscreen does not open, otherwise by the destructor. If it does not open, the port draws
// straight to the view's device, limited to the offscreen's bounds. sourceRect is kept as a
// pointer and read only when the port ends, so the rectangle has to live at least that long.
UDrawPort::UDrawPort(UView* view, UOffscreen* offscreen, const URect* sourceRect, int16_t copyMode)
    : view_(view), flags_(kContentCoordinates), sourceRect_(sourceRect), copyMode_(copyMode)
{
    if (!view) {
        if (offscreen)
            offscreen->release();
        return;
    }
    UPoint origin(0, 0);
    view->addOffsetToWindow(origin);
    transform_.translate(origin);
    URect deviceClip;
    if (offscreen && offscreen->open()) {
        device_ = offscreen;
        // Set only when the offscreen really is the device. In the other branch the drawing goes
        // to the view's device directly and there is nothing to copy at the end.
        flags_ |= kCopyOutOnEnd;
        device_->getClipRect(savedClip_);
        deviceClip = savedClip_;
    } else {
        // The bounds are fetched before the release, which may destroy the offscreen.
        URect area = offscreen ? offscreen->getBounds() : URect();
        if (offscreen)
            offscreen->release();
        UPoint unused(0, 0);
        device_ = view->getDrawDevice(unused);
        if (!device_)
            return;
        // The clip given back is the one the device had before the port narrowed it.
        device_->getClipRect(savedClip_);
        deviceClip = area;
        clipRectTo(deviceClip, savedClip_);
    }
    if (UPhysicalDrawDevice* physical = physicalOf(device_))
        physical->beginDraw();
    URect visible;
    view->getVisibleRect(visible);
    startClip(visible, deviceClip);
}

// Takes visible in port coordinates and deviceClip in device coordinates, and makes their common
// part the port's clip. With offset 10 and scale 2, a device edge at 110 becomes (110 - 10) / 2 =
// 50 in the port.
void UDrawPort::startClip(const URect& visible, const URect& deviceClip)
{
    // The device clip in port coordinates: the exact inverse of the mapping, the offset taken
    // off before dividing by the scale (a zero factor, which maps nothing, counts as 1). It is
    // worked out in 64 bits and held at the range's ends: content as wide as the range, scrolled
    // to its end, has an offset whose distance to the device's edges lies beyond int32.
    const int64_t ox = transform_.offsetX;
    const int64_t oy = transform_.offsetY;
    const int64_t sx = transform_.scaleX ? transform_.scaleX : 1;
    const int64_t sy = transform_.scaleY ? transform_.scaleY : 1;
    URect limit(saturatedCoordinate((deviceClip.left - ox) / sx), saturatedCoordinate((deviceClip.top - oy) / sy),
                saturatedCoordinate((deviceClip.right - ox) / sx), saturatedCoordinate((deviceClip.bottom - oy) / sy));
    // clip_ has to be in place before setClipRect runs, because that narrows its argument to
    // clip_; with the old value still there, a new clip could not grow beyond the old one.
    clip_ = visible;
    clipRectTo(clip_, limit);
    setClipRect(clip_);
}

// Does something only after endDraw, since the constructors already start in content coordinates.
// The flag keeps a second call from adding the view's offset twice.
void UDrawPort::beginDraw()
{
    if (!view_ || (flags_ & kContentCoordinates))
        return;
    flags_ |= kContentCoordinates;
    const URect& size = view_->getSizeRect();
    // The view's position is in port units and the offset in device units, hence the
    // multiplication: left 5 at scale 2 moves the offset by 10.
    transform_.translate(Point(size.left * transform_.scaleX, size.top * transform_.scaleY));
    URect visible;
    view_->getVisibleRect(visible);
    // Starts from the clip the device had at the beginning, not from its present one, so the clip
    // can widen again when the coordinates change.
    startClip(visible, savedClip_);
}

// Takes the view's position off the offset, so that the top left corner of its size rectangle
// lands where the content's origin was. The clip then comes from the visible frame instead of the
// visible content. beginDraw undoes this.
void UDrawPort::endDraw()
{
    if (!view_ || !(flags_ & kContentCoordinates))
        return;
    flags_ &= ~kContentCoordinates;
    const URect& size = view_->getSizeRect();
    transform_.translate(Point(-size.left * transform_.scaleX, -size.top * transform_.scaleY));
    URect visible;
    view_->getVisibleFrame(visible);
    startClip(visible, savedClip_);
}

// Draws on a device of the caller, of which the port holds a reference of its own. No view offset
// is applied, and area is cut with the device's clip without any mapping. The view may be null:
// here it only serves eraseRect, beginDraw and endDraw.
UDrawPort::UDrawPort(UView* view, UDrawDevice* device, const URect& area)
    : view_(view), flags_(kContentCoordinates), device_(device)
{
    if (!device_)
        return;
    device_->addRef();
    if (UPhysicalDrawDevice* physical = physicalOf(device_))
        physical->beginDraw();
    device_->getClipRect(savedClip_);
    clip_ = area;
    clipRectTo(clip_, savedClip_);
    setClipRect(clip_);
}

UDrawPort::UDrawPort(const UDrawPort& other)
    : UDrawDevice(other), view_(other.view_), flags_(other.flags_), savedClip_(other.savedClip_),
      clip_(other.clip_), transform_(other.transform_), device_(other.device_), sourceRect_(other.sourceRect_),
      copyMode_(other.copyMode_), penX_(other.penX_), penY_(other.penY_), penKnown_(other.penKnown_)
{
    // Each port releases the device in its destructor, so the copy needs its own reference.
    if (device_)
        device_->addRef();
}

// The order matters: copyOut and endDraw still need the device, so the release comes last.
UDrawPort::~UDrawPort()
{
    if (!device_)
        return;
    device_->setClipRect(savedClip_);
    if (flags_ & kCopyOutOnEnd)
        copyOut();
    if (UPhysicalDrawDevice* physical = physicalOf(device_))
        physical->endDraw();
    device_->release();
}

void UDrawPort::copyOut()
{
    // Only an offscreen without a bitmap of its own is copied out; one that has a bitmap keeps the
    // drawing there.
    if (!device_->isTypeOf("UOffscreen") || static_cast<UOffscreen*>(device_)->getBitmap())
        return;
    UOffscreen* offscreen = static_cast<UOffscreen*>(device_);
    // A view without parent is its window: the window's own screen device takes the copy (a
    // second screen device would replace the window's registration).
    UView* targetView = view_->getParent() ? view_->getParent() : view_->getWindow();
    UPoint unused(0, 0);
    UDrawDevice* target = targetView ? targetView->getDrawDevice(unused) : nullptr;
    UPhysicalDrawDevice* physical = physicalOf(target);
    if (physical) {
        URect kept;
        // The target's clip is changed only for the copy and put back afterwards, so that other
        // users of that device find it as they left it.
        physical->getClipRect(kept);
        // The copy area: the sourceRect when given, else the port's clip, in device coordinates.
        URect area = sourceRect_ ? *sourceRect_ : clip_;
        transform(area);
        physical->setClipRect(area);
        physical->applyClip();
        offscreen->copyTo(physical, nullptr, copyMode_);
        physical->setClipRect(kept);
    }
    if (target)
        target->release();
}

void UDrawPort::transform(URect& r) const
{
    transform_.transformRect(r);
}

// Returns a mapped copy; the caller's polygon stays as it is. closed tells whether the edge from
// the last point to the first belongs to the outline, which it does for framing and filling but
// not for a polyline. When points leave the coordinate range the copy may have a different number
// of points, even none.
UPolygon UDrawPort::mapped(const UPolygon& polygon, bool closed) const
{
    UPolygon copy = polygon;
    std::vector<WidePoint> wide(size_t(copy.countPoints()));
    bool within = true;
    for (int32_t i = 0; i < copy.countPoints(); ++i) {
        WidePoint& p = wide[size_t(i)];
        transform_.transformWide(copy.pointAt(i), p.x, p.y);
        within = within && inRange(p);
        // Written at once, so that the usual case with all points in range needs no second pass.
        // If one lies outside, these held values are thrown away below and replaced by the cut
        // outline.
        copy.setPointAt(i, Point(saturatedCoordinate(p.x), saturatedCoordinate(p.y)));
    }
    if (within)
        return copy;
    copy.clear();
    for (const Point& p : cutToRange(std::move(wide), closed))
        copy.addPoint(p);
    copy.setBounds(polygon.getBounds());
    return copy;
}

// The path's points are not mapped here. The path carries offset and scale to the device instead,
// replacing those of an earlier call, so one path can be drawn through several ports in turn. The
// caller's path object is changed by this.
void UDrawPort::preparePath(UPath* path) const
{
    if (!path)
        return;
    path->offsetX = transform_.offsetX;
    path->offsetY = transform_.offsetY;
    path->scaleX = transform_.scaleX;
    path->scaleY = transform_.scaleY;
}

// penX_ and penY_ hold the pen in device units before it is held to int32, so a line that starts
// outside the range still gets its true slope. A pen not yet known leaves the start to the device.
void UDrawPort::lineTo(const UPoint& point)
{
    if (!device_)
        return;
    WidePoint to;
    transform_.transformWide(point, to.x, to.y);
    const UPoint held(saturatedCoordinate(to.x), saturatedCoordinate(to.y));
    const WidePoint from{penX_, penY_};
    if (!penKnown_ || (inRange(from) && inRange(to))) {
        device_->lineTo(held);
    } else {
        const std::vector<Point> cut = cutToRange({from, to}, false);
        // Cutting a single line gives two points or, where nothing of it lies in the range, none.
        if (cut.size() == 2) {
            device_->moveTo(UPoint(cut[0].x, cut[0].y));
            device_->lineTo(UPoint(cut[1].x, cut[1].y));
        }
        // Leaves the device's pen where a plain lineTo would have left it, whether or not a part
        // of the line was drawn.
        device_->moveTo(held);
    }
    penX_ = to.x;
    penY_ = to.y;
    penKnown_ = true;
}

void UDrawPort::moveTo(const UPoint& point)
{
    if (!device_)
        return;
    transform_.transformWide(point, penX_, penY_);
    penKnown_ = true;
    device_->moveTo(UPoint(saturatedCoordinate(penX_), saturatedCoordinate(penY_)));
}

// A distance is scaled but gets no offset. At scale 4 a distance of 1073741824 wraps to 0 for the
// device, while penX_ grows by 4294967296; lineTo then sees a start outside the range and places
// the device's pen itself.
void UDrawPort::moveBy(const UPoint& distance)
{
    if (!device_)
        return;
    // Scaled in unsigned arithmetic: a distance wraps instead of overflowing.
    UPoint d(int32_t(uint32_t(distance.x) * uint32_t(transform_.scaleX)),
             int32_t(uint32_t(distance.y) * uint32_t(transform_.scaleY)));
    device_->moveBy(d);
    // A pen moved beyond what 64 bits hold is unknown: a line from it starts where the device
    // holds its pen.
    penKnown_ = penKnown_ && !__builtin_add_overflow(penX_, int64_t(distance.x) * transform_.scaleX, &penX_) &&
                !__builtin_add_overflow(penY_, int64_t(distance.y) * transform_.scaleY, &penY_);
}

// Maps the values in place: afterwards the caller's array holds device coordinates, and passing it
// in again would map it twice.
void UDrawPort::drawLines(int32_t* values, int32_t count)
{
    if (!device_ || !values)
        return;
    int32_t i = 0;
    // Runs over whole segments only. With count 10 it handles the values from 0 and from 4 and
    // stops at 8, leaving one point for the loop below.
    for (; i + 3 < count; i += 4) {
        WidePoint from;
        WidePoint to;
        transform_.transformWide(Point(values[i], values[i + 1]), from.x, from.y);
        transform_.transformWide(Point(values[i + 2], values[i + 3]), to.x, to.y);
        values[i] = saturatedCoordinate(from.x);
        values[i + 1] = saturatedCoordinate(from.y);
        values[i + 2] = saturatedCoordinate(to.x);
        values[i + 3] = saturatedCoordinate(to.y);
        if (inRange(from) && inRange(to))
            continue;
        // Of a segment that reaches beyond the range, the part within it.
        const std::vector<Point> cut = cutToRange({from, to}, false);
        // With no part in range the cut is empty, and the ends stay as held above.
        if (cut.size() == 2) {
            values[i] = cut[0].x;
            values[i + 1] = cut[0].y;
            values[i + 2] = cut[1].x;
            values[i + 3] = cut[1].y;
        }
    }
    // A point after the last whole segment, which the device does not draw.
    for (; i + 1 < count; i += 2) {
        Point p(values[i], values[i + 1]);
        transform_.transform(p);
        values[i] = p.x;
        values[i + 1] = p.y;
    }
    device_->drawLines(values, count);
}

// Sets the background brush of the view's window, or of the view itself if it has no window, and
// leaves it set afterwards. Without a view the area is filled with the device's current brush.
void UDrawPort::eraseRect(const URect& rect)
{
    if (!device_)
        return;
    UView* window = view_ ? view_->getWindow() : nullptr;
    UView* source = window ? window : view_;
    if (source)
        device_->setBrush(source->getBackgroundBrush());
    fillRect(rect);
}

void UDrawPort::frameRect(const URect& rect)
{
    if (!device_)
        return;
    URect r(rect);
    transform(r);
    device_->frameRect(r);
}

void UDrawPort::fillRect(const URect& rect)
{
    if (!device_)
        return;
    URect r(rect);
    transform(r);
    device_->fillRect(r);
}

void UDrawPort::drawRoundRect(const URect& rect, int32_t cornerSize)
{
    if (!device_)
        return;
    // Only the rectangle is mapped; cornerSize reaches the device unscaled.
    URect r(rect);
    transform(r);
    device_->drawRoundRect(r, cornerSize);
}

void UDrawPort::invertRect(const URect& rect)
{
    if (!device_)
        return;
    URect r(rect);
    transform(r);
    device_->invertRect(r);
}

// Maps the caller's rectangles in place, so after the call they hold device coordinates. Null
// entries are skipped here but stay in the container the device gets.
void UDrawPort::drawRects(TContainer<URect*>& rects, bool fill)
{
    if (!device_)
        return;
    std::unique_ptr<TIterator<URect*>> it(rects.newIterator());
    if (!it)
        return;
    while (!it->done()) {
        URect* r = it->next();
        if (r)
            transform(*r);
    }
    device_->drawRects(rects, fill);
}

void UDrawPort::drawArc(const URect& box, float startAngle, float sweepAngle)
{
    if (!device_)
        return;
    URect r(box);
    transform(r);
    device_->drawArc(r, startAngle, sweepAngle);
}

void UDrawPort::fillPie(const URect& box, float startAngle, float sweepAngle)
{
    if (!device_)
        return;
    URect r(box);
    transform(r);
    device_->fillPie(r, startAngle, sweepAngle);
}

void UDrawPort::framePolygon(const UPolygon& polygon)
{
    if (device_)
        device_->framePolygon(mapped(polygon, true));
}

void UDrawPort::fillPolygon(const UPolygon& polygon)
{
    if (device_)
        device_->fillPolygon(mapped(polygon, true));
}

void UDrawPort::drawPolyline(const UPolygon& polygon)
{
    if (device_)
        device_->drawPolyline(mapped(polygon, false));
}

void UDrawPort::setPenColor(int32_t standardIndex)
{
    if (device_)
        device_->setPenColor(standardIndex);
}

void UDrawPort::setPen(const UPen& pen)
{
    if (device_)
        device_->setPen(pen);
}

// Returns a reference, so without a device it needs an object that outlives the call: the port's
// own fallback pen. getBrush and getFont do the same.
const UPen& UDrawPort::getPen()
{
    return device_ ? device_->getPen() : fallbackPen_;
}

void UDrawPort::setBrushColor(int32_t standardIndex)
{
    if (device_)
        device_->setBrushColor(standardIndex);
}

void UDrawPort::setBrush(const UBrush& brush)
{
    if (device_)
        device_->setBrush(brush);
}

const UBrush& UDrawPort::getBrush()
{
    return device_ ? device_->getBrush() : fallbackBrush_;
}

// Text grows with the vertical scale: size 12 at scaleY 2 is set as 24. The device then holds the
// scaled font, and getFont returns that one, not the font given here.
void UDrawPort::setFont(const UFont& font)
{
    if (!device_)
        return;
    if (transform_.scaleY == 1) {
        device_->setFont(font);
        return;
    }
    UFont scaled(font);
    scaled.setSize(font.size * transform_.scaleY);
    device_->setFont(scaled);
}

const UFont& UDrawPort::getFont()
{
    return device_ ? device_->getFont() : fallbackFont_;
}

void UDrawPort::drawStringAt(const char16_t* text, const UPoint& point)
{
    if (!device_)
        return;
    UPoint p(point);
    transform_.transform(p);
    device_->drawStringAt(text, p);
}

void UDrawPort::drawString(const char16_t* text, const URect& rect, uint32_t alignment, int32_t inset)
{
    if (!device_)
        return;
    URect r(rect);
    transform(r);
    device_->drawString(text, r, alignment, inset);
}

void UDrawPort::drawCharAt(char16_t character, const UPoint& point)
{
    if (!device_)
        return;
    UPoint p(point);
    transform_.transform(p);
    device_->drawCharAt(character, p);
}

// The width is the one the device measures with its current font; it is not divided by the port's
// scale.
int32_t UDrawPort::getStringWidth(const char16_t* text)
{
    return device_ ? device_->getStringWidth(text) : 0;
}

void UDrawPort::measureString(const char16_t* text, URect& out)
{
    if (device_)
        device_->measureString(text, out);
    else
        out = URect(0, 0, 0, 0);
}

void UDrawPort::getFontMetrics(UFontMetrics& out)
{
    if (device_)
        device_->getFontMetrics(out);
    else
        out = UFontMetrics();
}

void UDrawPort::drawBitmap(UBitmap* bitmap, const URect& source, const URect& destination, int16_t mode)
{
    if (!device_)
        return;
    // Only the destination is mapped. The source rectangle counts in the bitmap's own pixels.
    URect d(destination);
    transform(d);
    device_->drawBitmap(bitmap, source, d, mode);
}

void UDrawPort::drawBitmapAt(UBitmap* bitmap, const UPoint& point, int16_t mode)
{
    if (!device_)
        return;
    UPoint p(point);
    transform_.transform(p);
    device_->drawBitmapAt(bitmap, p, mode);
}

void UDrawPort::drawBitmapAlpha(UBitmap* bitmap, const URect& source, const URect& destination, uint8_t opacity,
                                int16_t flags)
{
    if (!device_)
        return;
    URect d(destination);
    transform(d);
    device_->drawBitmapAlpha(bitmap, source, d, opacity, flags);
}

void UDrawPort::strokePath(UPath* path, bool emit)
{
    if (!device_)
        return;
    preparePath(path);
    device_->strokePath(path, emit);
}

void UDrawPort::fillPath(UPath* path, bool emit)
{
    if (!device_)
        return;
    preparePath(path);
    device_->fillPath(path, emit);
}

void UDrawPort::pathHook(UPath* path, void* argument1, void* argument2)
{
    if (device_)
        device_->pathHook(path, argument1, argument2);
}

void UDrawPort::clipToPath(UPath* path)
{
    if (!device_)
        return;
    preparePath(path);
    device_->clipToPath(path);
}

// Narrows to clip_ and leaves clip_ unchanged, so calls replace each other and do not add up: with
// clip_ from 0 to 100, a request of 50 to 200 gives 50 to 100, and a following one of 0 to 30
// gives 0 to 30.
void UDrawPort::setClipRect(const URect& rect)
{
    if (!device_)
        return;
    URect r(rect);
    clipRectTo(r, clip_);
    transform(r);
    device_->setClipRect(r);
}

// Asks the device and maps its clip back, so the answer is in port coordinates.
void UDrawPort::getClipRect(URect& out)
{
    if (!device_) {
        out = URect(0, 0, 0, 0);
        return;
    }
    device_->getClipRect(out);
    transform_.inverseTransformRect(out);
}

// False means there is no device or it is not a physical one, or that the device itself refused.
// prepareFill answers in the same way.
bool UDrawPort::prepareText()
{
    UPhysicalDrawDevice* physical = physicalOf(device_);
    return physical && physical->prepareText();
}

bool UDrawPort::prepareFill()
{
    UPhysicalDrawDevice* physical = physicalOf(device_);
    return physical && physical->prepareFill();
}

namespace {

constexpr char16_t kEllipsis[] = u"...";

// Covers the plain and the no-break space and the wide and narrow Unicode spaces up to the zero
// width space. Tabs and line ends do not count.
bool isBlank(char16_t c)
{
    return c == u' ' || c == 0x00A0 || (c >= 0x2002 && c <= 0x200B) || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Lowercase ASCII only: capitals and accented letters are neither vowels nor consonants here, so
// abbreviating keeps them.
bool isVowel(char16_t c)
{
    return c == u'a' || c == u'e' || c == u'i' || c == u'o' || c == u'u' || c == u'y';
}

bool isLowerConsonant(char16_t c)
{
    return c >= u'b' && c <= u'z' && !isVowel(c);
}

// The nearest place at or before at (after it with forward) where a cut splits no character.
size_t characterBound(const std::u16string& text, size_t at, bool forward = false)
{
    return characterBound16(text.data(), text.size(), at, forward);
}

// Whether the unit at is a character of its own, which may be taken away alone.
bool standsAlone(const std::u16string& text, size_t at)
{
    // Both ends of the unit have to be character boundaries. Half of a surrogate pair fails this,
    // so removing a unit cannot leave a broken character.
    return !splitsCharacter16(text.data(), text.size(), at) && !splitsCharacter16(text.data(), text.size(), at + 1);
}

} // namespace

// The comparison is strict: at width 100 a text of 99 fits and one of 100 does not.
bool UDrawPort::fits(const std::u16string& text, int32_t width)
{
    return getStringWidth(text.c_str()) < width;
}

// Rule 1: blanks from the end backwards, then a growing middle part replaced by "...".
void UDrawPort::fitMiddle(std::u16string& text, int32_t width)
{
    // Measures after each blank removed, so no more go than needed. Going backwards keeps the
    // places still to be visited valid after an erase.
    for (size_t p = text.size(); p-- > 0;) {
        if (!isBlank(text[p]) || !standsAlone(text, p))
            continue;
        text.erase(p, 1);
        if (fits(text, width))
            return;
    }
    // Needed for a text without removable blanks, which the loop has not measured at all.
    if (fits(text, width))
        return;
    int32_t m = int32_t(text.size());
    if (m < 3)
        return;
    int32_t h = m / 2;
    std::u16string candidate;
    // Drops 2 * j units around the middle. For ten units h is 5: j = 2 keeps 3 units on each side
    // of the dots, j = 3 keeps 2. If nothing fits, the last and shortest candidate is used. The
    // cut places move outwards to the next character boundary, so no character is split.
    for (int32_t j = 2; h - j >= 0 && j < m; ++j) {
        candidate = text.substr(0, characterBound(text, size_t(h - j))) + kEllipsis;
        if (h + j < m)
            candidate += text.substr(characterBound(text, size_t(h + j), true));
        if (fits(candidate, width))
            break;
    }
    if (!candidate.empty())
        text = candidate;
}

// Returns false, with the text untouched, for fewer than 8 units. Otherwise it returns true, also
// when even the shortest form does not fit, so true is no promise that the result has the wanted
// width.
bool UDrawPort::fitText(String& text, const URect& rect, int32_t rule)
{
    std::u16string s(text.text16() ? text.text16() : u"");
    int32_t n = int32_t(s.size());
    if (n < 8)
        return false;
    int32_t width = rect.getWidth();
    if (fits(s, width))
        return true;
    // Resolved before the switch: a width of 89 abbreviates, 90 and more falls to the default
    // case, which removes blanks and then cuts the middle.
    if (rule == kFitAbbreviateNarrow)
        rule = width < 90 ? kFitAbbreviate : kFitSpacesThenMiddle;

    std::u16string result;
    switch (rule) {
    case kFitKeepEnd: {
        // The tail is the last two characters, which may be more than two units.
        const size_t last = characterBound(s, size_t(n - 1));
        const size_t tailStart = last > 0 ? characterBound(s, last - 1) : 0;
        std::u16string tail = s.substr(tailStart);
        // Shortens the front from just before the tail down to 3 units. "Document0012" is tried as
        // "Documen...12", then "Docume...12", and at the shortest as "Doc...12", which stays even
        // if it is too wide.
        for (int32_t k = int32_t(tailStart) - 3; k >= 3; --k) {
            if (splitsCharacter16(s.data(), s.size(), size_t(k)))
                continue;
            result = s.substr(0, size_t(k)) + kEllipsis + tail;
            if (fits(result, width))
                break;
        }
        // The loop makes no candidate when the tail starts before unit 6, as it can with
        // characters of several units.
        if (result.empty())
            result = s;
        break;
    }
    case kFitPath: {
        size_t first = s.find(u'\\');
        size_t second = first == std::u16string::npos ? first : s.find(u'\\', first + 1);
        size_t last = s.rfind(u'\\');
        if (second != std::u16string::npos && last != std::u16string::npos && last > 0) {
            // For "C:\Users\Data\Music\a.wav" upper is "C:\" and lower "Users\". The tail starts
            // as "\a.wav" and may widen to "\Music\a.wav".
            std::u16string upper = s.substr(0, first + 1);
            std::u16string lower = s.substr(first + 1, second - first);
            // Widens the tail one part at a time while the candidate keeps fitting.
            auto widen = [&](const std::u16string& head, size_t keptEnd) {
                size_t tailStart = last;
                std::u16string best = head + kEllipsis + s.substr(tailStart);
                while (tailStart > keptEnd) {
                    size_t previous = s.rfind(u'\\', tailStart - 1);
                    // A part that would reach back into the kept head ends the widening, so head
                    // and tail do not overlap.
                    if (previous == std::u16string::npos || previous < keptEnd)
                        break;
                    std::u16string candidate = head + kEllipsis + s.substr(previous);
                    if (!fits(candidate, width))
                        break;
                    best = candidate;
                    tailStart = previous;
                }
                return best;
            };
            // Keeps the first folder if that fits with the last part, else only what stands up to
            // the first separator. If neither fits, result stays empty and the middle cut below
            // takes over.
            if (last > second && fits(upper + lower + kEllipsis + s.substr(last), width))
                result = widen(upper + lower, second + 1);
            else if (last > first && fits(upper + kEllipsis + s.substr(last), width))
                result = widen(upper, first + 1);
        }
        if (result.empty()) {
            result = s;
            fitMiddle(result, width);
        }
        break;
    }
    case kFitAbbreviate: {
        std::u16string copy = s;
        // A unit of a character of several (a letter with its marks) is not taken away.
        auto removeFromEnd = [&](bool (*test)(char16_t), size_t lowest) {
            for (size_t p = copy.size(); p-- > lowest;) {
                if (!test(copy[p]) || !standsAlone(copy, p))
                    continue;
                copy.erase(p, 1);
                if (fits(copy, width))
                    return true;
            }
            return false;
        };
        // Runs from the least to the most harmful loss for reading: blanks, vowels, consonants.
        // "Master Volume" becomes "MasterVolume", then "MasterVolum", "MasterVolm" and so on,
        // stopping at the first that fits. The first letter stays.
        if (removeFromEnd(&isBlank, 3) || removeFromEnd(&isVowel, 1) || removeFromEnd(&isLowerConsonant, 1)) {
            result = copy;
            break;
        }
        fitMiddle(copy, width);
        result = copy;
        break;
    }
    default:
        result = s;
        fitMiddle(result, width);
        break;
    }
    text.assign16(result.c_str());
    return true;
}

// Draws the part of a piece that lies in the clip, without scaling, and shifts the source by as
// much as the clip takes off: with the destination from 10 and the clip from 14, the source starts
// 4 pixels further in.
void UDrawPort::drawPiece(UBitmap* bitmap, int32_t sourceX, int32_t sourceY, const URect& destination,
                          const URect& clip, int16_t mode)
{
    Rect cut;
    if (!Rect::getIntersection(destination, clip, cut) || cut.isEmpty())
        return;
    int32_t x = sourceX + cut.left - destination.left;
    int32_t y = sourceY + cut.top - destination.top;
    drawBitmap(bitmap, URect(x, y, x + cut.getWidth(), y + cut.getHeight()),
               URect(cut.left, cut.top, cut.right, cut.bottom), mode);
}

// The tiles start at the corner of the clipped area, not at that of rect.
void UDrawPort::drawBitmapTiled(UBitmap* bitmap, const URect& rect, const URect& clip)
{
    Rect cut;
    if (!bitmap || !Rect::getIntersection(rect, clip, cut) || cut.isEmpty())
        return;
    int32_t bw = bitmap->getWidth(), bh = bitmap->getHeight();
    // An empty bitmap would give the loops below a step of 0, and they would not end.
    if (bw <= 0 || bh <= 0)
        return;
    for (int32_t y = cut.top; y < cut.bottom; y += bh) {
        int32_t h = std::min(bh, cut.bottom - y);
        for (int32_t x = cut.left; x < cut.right; x += bw) {
            int32_t w = std::min(bw, cut.right - x);
            drawBitmap(bitmap, URect(0, 0, w, h), URect(x, y, x + w, y + h), kTransferCopy);
        }
    }
}

namespace {

// Along one axis, the start of the first tile of size (from start on) that reaches the clip and
// the end of the tiled stretch inside it: the tiles before and after draw nothing, and a stretch
// far longer than the clip costs no more than the clip. In 64 bits, so that tiles near the end of
// the range do not overflow.
std::pair<int64_t, int64_t> tilesThrough(int32_t start, int32_t end, int32_t clipStart, int32_t clipEnd, int32_t size)
{
    // With start 10, size 20 and a clip from 75, the first tile starts at 10 + 65 / 20 * 20 = 70,
    // so the tiles keep their places relative to start. size has to be above 0, which the callers
    // check.
    const int64_t first = std::max<int64_t>(start, clipStart);
    return {start + (first - start) / size * size, std::min<int64_t>(end, clipEnd)};
}

} // namespace

// Draws one row of tiles, laid out from rect.left whatever the clip is. A bitmap taller than rect
// is cut off at the bottom, a lower one is not repeated.
void UDrawPort::drawBitmapTiledHorizontally(UBitmap* bitmap, const URect& rect, const URect& clip)
{
    if (!bitmap)
        return;
    int32_t bw = bitmap->getWidth();
    int32_t h = std::min(bitmap->getHeight(), rect.getHeight());
    if (bw <= 0 || h <= 0)
        return;
    const auto [from, to] = tilesThrough(rect.left, rect.right, clip.left, clip.right, bw);
    for (int64_t x = from; x < to; x += bw) {
        // The last tile is cut at the end of rect: 50 pixels with a bitmap 20 wide give tiles of
        // 20, 20 and 10.
        int32_t w = int32_t(std::min<int64_t>(bw, rect.right - x));
        drawPiece(bitmap, 0, 0, URect(int32_t(x), rect.top, int32_t(x + w), rect.top + h), clip, kTransferCopy);
    }
}

void UDrawPort::drawBitmapTiledVertically(UBitmap* bitmap, const URect& rect, const URect& clip)
{
    if (!bitmap)
        return;
    int32_t bh = bitmap->getHeight();
    int32_t w = std::min(bitmap->getWidth(), rect.getWidth());
    if (bh <= 0 || w <= 0)
        return;
    const auto [from, to] = tilesThrough(rect.top, rect.bottom, clip.top, clip.bottom, bh);
    for (int64_t y = from; y < to; y += bh) {
        int32_t h = int32_t(std::min<int64_t>(bh, rect.bottom - y));
        drawPiece(bitmap, 0, 0, URect(rect.left, int32_t(y), rect.left + w, int32_t(y + h)), clip, kTransferCopy);
    }
}

// Draws the two ends of the source once and repeats what lies between them. A negative
// sourceLength means the rest of the bitmap from sourceOffset on; caps that are wider together
// than the source draw nothing. The height is the bitmap's, so destination.bottom plays no part
// and only the clip limits it.
void UDrawPort::drawThreePartHorizontal(const URect& destination, const URect& clip, UBitmap* bitmap,
                                        const URect& caps, int32_t sourceOffset, int32_t sourceLength)
{
    if (!bitmap)
        return;
    int32_t length = sourceLength < 0 ? bitmap->getWidth() - sourceOffset : sourceLength;
    int32_t h = bitmap->getHeight();
    int32_t first = std::max(caps.left, 0), second = std::max(caps.right, 0);
    if (length <= 0 || h <= 0 || first + second > length)
        return;
    int32_t t = destination.top, l = destination.left, r = destination.right;
    // For a source of 30 with caps of 10 and a destination from 0 to 50, end is 40 and the middle
    // fills 10 to 40. For 0 to 15, end is 10, so there is no middle.
    int32_t end = std::max(l + first, r - second);
    if (first > 0)
        drawPiece(bitmap, sourceOffset, 0, URect(l, t, std::min(l + first, r), t + h), clip, kTransferColorKey);
    int32_t middle = length - first - second;
    if (middle > 0) {
        const auto [from, to] = tilesThrough(l + first, end, clip.left, clip.right, middle);
        for (int64_t x = from; x < to; x += middle)
            drawPiece(bitmap, sourceOffset + first, 0,
                      URect(int32_t(x), t, int32_t(std::min<int64_t>(x + middle, end)), t + h), clip,
                      kTransferColorKey);
    }
    // Drawn last, so in a narrow destination it covers part of the first end. It is left out when
    // it would start before the destination, as a cap of 10 would in a width of 8.
    if (second > 0 && r - second >= l)
        drawPiece(bitmap, sourceOffset + length - second, 0, URect(r - second, t, r, t + h), clip, kTransferColorKey);
}

// The same as drawThreePartHorizontal turned by a quarter: caps.top and caps.bottom give the ends,
// the source runs down the bitmap, and the width is the bitmap's, whatever destination.right is.
void UDrawPort::drawThreePartVertical(const URect& destination, const URect& clip, UBitmap* bitmap, const URect& caps,
                                      int32_t sourceOffset, int32_t sourceLength)
{
    if (!bitmap)
        return;
    int32_t length = sourceLength < 0 ? bitmap->getHeight() - sourceOffset : sourceLength;
    int32_t w = bitmap->getWidth();
    int32_t first = std::max(caps.top, 0), second = std::max(caps.bottom, 0);
    if (length <= 0 || w <= 0 || first + second > length)
        return;
    int32_t l = destination.left, t = destination.top, b = destination.bottom;
    // Keeps the middle from starting behind its own end when the destination is shorter than both
    // caps.
    int32_t end = std::max(t + first, b - second);
    if (first > 0)
        drawPiece(bitmap, 0, sourceOffset, URect(l, t, l + w, std::min(t + first, b)), clip, kTransferColorKey);
    int32_t middle = length - first - second;
    if (middle > 0) {
        const auto [from, to] = tilesThrough(t + first, end, clip.top, clip.bottom, middle);
        for (int64_t y = from; y < to; y += middle)
            drawPiece(bitmap, 0, sourceOffset + first,
                      URect(l, int32_t(y), l + w, int32_t(std::min<int64_t>(y + middle, end))), clip,
                      kTransferColorKey);
    }
    if (second > 0 && b - second >= t)
        drawPiece(bitmap, 0, sourceOffset + length - second, URect(l, b - second, l + w, b), clip, kTransferColorKey);
}

} // namespace vorn
