// UDynamicBitmap: the three bands of nine pieces and the tiling of repeated pieces.
#include "gui/graphics/udynamicbitmap.h"

#include "base/classfactory.h"
#include "base/saturatedcoordinate.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/graphics/urect.h"

#include <algorithm>

namespace vorn {

namespace {

int32_t widthOf(const Rect& r)
{
    return saturatedCoordinate(int64_t(r.right) - r.left);
}

int32_t heightOf(const Rect& r)
{
    return saturatedCoordinate(int64_t(r.bottom) - r.top);
}

// The part of piece within source; false when they do not overlap (touching gives nothing).
bool cut(const Rect& piece, const Rect& source, Rect& out)
{
    return Rect::getIntersection(piece, source, out) && !out.isEmpty();
}

// Lays copies of [from, to) over [begin, end) along one axis and hands each copy's source and
// destination span to put: the first starts at the phase (taken modulo the length) when it is
// not 0, the whole ones follow, and the last is cut where the span ends. Copies wholly outside
// [visibleBegin, visibleEnd) are skipped, so that a narrow piece over a long view costs only
// the copies that can be seen.
template <class Put>
void repeatSpan(int32_t from, int32_t to, int32_t begin, int32_t end, int32_t phase, int32_t visibleBegin,
                int32_t visibleEnd, Put put)
{
    const int64_t length = int64_t(to) - from;
    if (length <= 0)
        return;
    int64_t at = begin;
    int64_t skip = phase % length;
    if (skip < 0)
        skip += length;
    if (skip != 0) {
        put(int32_t(from + skip), to, int32_t(at), saturatedCoordinate(at + length - skip));
        at += length - skip;
    }
    if (at + length <= visibleBegin && at + length <= end)
        at += std::min((int64_t(visibleBegin) - at) / length, (int64_t(end) - at) / length) * length;
    for (; at + length <= end; at += length) {
        if (at >= visibleEnd)
            return;
        put(from, to, int32_t(at), int32_t(at + length));
    }
    if (end > at && at < visibleEnd)
        put(from, saturatedCoordinate(to - (at + length - end)), int32_t(at), end);
}

// The device's clip rectangle, where drawing can be seen.
Rect visibleArea(UPhysicalDrawDevice& device)
{
    URect clip;
    device.getClipRect(clip);
    return clip;
}

} // namespace

MetaClass UDynamicBitmap::metaClass("UDynamicBitmap", nullptr, nullptr, &UDelegatedBitmap::metaClass);

UDynamicBitmap::UDynamicBitmap(UBitmap* delegate, uint32_t style, const Rect& centre)
    : UDelegatedBitmap(delegate), style_(style), centre_(centre), width_(delegate ? delegate->getWidth() : 0),
      height_(delegate ? delegate->getHeight() : 0)
{
}

UDynamicBitmap::UDynamicBitmap(const UDynamicBitmap& other)
    : UDelegatedBitmap(other), style_(other.style_), centre_(other.centre_), width_(other.width_),
      height_(other.height_)
{
}

void UDynamicBitmap::drawTile(UPhysicalDrawDevice& device, const Rect& from, const Rect& to, int16_t mode)
{
    if (delegate_ && !from.isEmpty() && !to.isEmpty())
        delegate_->draw(device, from, to, mode);
}

void UDynamicBitmap::drawPiece(UPhysicalDrawDevice& device, const Rect& source, const Rect& piece, int32_t x,
                               int32_t y, int16_t mode)
{
    Rect part;
    if (cut(piece, source, part))
        drawTile(device, part, saturatedRect(Point(x, y), widthOf(part), heightOf(part)), mode);
}

void UDynamicBitmap::repeat(UPhysicalDrawDevice& device, const Rect& strip, const Rect& to, int32_t phase,
                            int32_t thickness, Axis axis, int16_t mode)
{
    // Down is across with x and y exchanged: the rectangles are turned, and each copy turned back.
    const bool turned = axis == kDown;
    const auto turn = [turned](const Rect& r) { return turned ? Rect(r.top, r.left, r.bottom, r.right) : r; };
    const Rect from = turn(strip);
    const Rect area = turn(to);
    const Rect visible = turn(visibleArea(device));
    const int32_t far = saturatedCoordinate(int64_t(area.top) + thickness);
    repeatSpan(from.left, from.right, area.left, area.right, phase, visible.left, visible.right,
               [&](int32_t first, int32_t last, int32_t begin, int32_t end) {
                   const Rect copy(first, from.top, last, from.bottom);
                   drawTile(device, turn(copy), turn(Rect(begin, area.top, end, far)), mode);
               });
}

void UDynamicBitmap::repeatBoth(UPhysicalDrawDevice& device, const Rect& strip, const Rect& to, int32_t phaseAcross,
                                int32_t phaseDown, int16_t mode)
{
    const Rect visible = visibleArea(device);
    repeatSpan(strip.left, strip.right, to.left, to.right, phaseAcross, visible.left, visible.right,
               [&](int32_t from, int32_t until, int32_t begin, int32_t end) {
                   repeat(device, Rect(from, strip.top, until, strip.bottom), Rect(begin, to.top, end, to.bottom),
                          phaseDown, end - begin, kDown, mode);
               });
}

void UDynamicBitmap::draw(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, int16_t mode)
{
    if (!delegate_)
        return;
    const Rect& c = centre_;
    const Rect& s = source;
    const Rect& d = destination;
    const bool across = (style_ & kRepeatHorizontally) != 0;
    const bool down = (style_ & kRepeatVertically) != 0;
    const int32_t marginRight = saturatedCoordinate(int64_t(width_) - std::min(s.right, c.right));
    const int32_t marginBottom = saturatedCoordinate(int64_t(height_) - std::min(s.bottom, c.bottom));
    const int32_t xL = saturatedCoordinate(int64_t(d.left) + std::max(s.left, c.left));
    const int32_t xR = saturatedCoordinate(int64_t(d.right) - marginRight);
    const int32_t yT = saturatedCoordinate(int64_t(d.top) + std::max(s.top, c.top));
    const int32_t yB = saturatedCoordinate(int64_t(d.bottom) - marginBottom);
    // The height left for the middle band.
    const int64_t middle = int64_t(d.bottom) - d.top - c.top - marginBottom;
    // Across, as down: a destination narrower than the corners shortens the left column by the
    // width missing, and when even that is not enough the right column shows its right-hand
    // columns only, so that no piece reaches outside the destination.
    const int64_t centreWidth = int64_t(d.right) - d.left - c.left - marginRight;
    const int32_t leftWidth = centreWidth < 0 ? saturatedCoordinate(c.left + centreWidth) : c.left;
    const int32_t leftEnd = saturatedCoordinate(int64_t(d.left) + leftWidth);
    const int32_t xRight = std::max(xR, d.left);
    const int32_t rightFrom = saturatedCoordinate(int64_t(c.right) + xRight - xR);
    Rect piece;

    if (s.top <= c.top) {
        const int32_t height = middle < 0 ? saturatedCoordinate(c.top + middle) : c.top;
        drawPiece(device, s, Rect(0, 0, leftWidth, height), d.left, d.top, mode);
        if (cut(Rect(c.left, 0, c.right, height), s, piece)) {
            if (across) {
                repeat(device, piece, Rect(xL, d.top, xR, d.top), piece.left - c.left, heightOf(piece), kAcross, mode);
            } else {
                // Stretched as low as the corners, so that a shortened band ends where the bottom
                // band starts instead of below the destination.
                device.drawBitmap(delegate_, URect(piece),
                                  URect(Rect(xL, d.top, xR, saturatedCoordinate(int64_t(d.top) + height))), mode);
            }
        }
        drawPiece(device, s, Rect(rightFrom, 0, width_, height), xRight, d.top, mode);
    }

    if (s.top <= c.bottom && s.bottom >= c.top && middle > 0) {
        if (cut(Rect(0, c.top, leftWidth, c.bottom), s, piece)) {
            if (down)
                repeat(device, piece, Rect(d.left, yT, d.left, yB), piece.top - c.top, widthOf(piece), kDown, mode);
            else
                device.drawBitmap(delegate_, URect(piece), URect(Rect(d.left, yT, leftEnd, yB)), mode);
        }
        if (cut(c, s, piece)) {
            const Rect area(xL, yT, xR, yB);
            if (across && down)
                repeatBoth(device, piece, area, piece.left - c.left, piece.top - c.top, mode);
            else if (down)
                repeat(device, piece, area, piece.top - c.top, widthOf(area), kDown, mode);
            else if (across)
                repeat(device, piece, area, piece.left - c.left, heightOf(area), kAcross, mode);
            else
                device.drawBitmap(delegate_, URect(piece), URect(area), mode);
        }
        if (cut(Rect(rightFrom, c.top, width_, c.bottom), s, piece)) {
            if (down)
                repeat(device, piece, Rect(xRight, yT, xRight, yB), piece.top - c.top, widthOf(piece), kDown, mode);
            else
                device.drawBitmap(delegate_, URect(piece), URect(Rect(xRight, yT, d.right, yB)), mode);
        }
    }

    if (s.bottom >= c.bottom) {
        // A destination lower than the bottom band shows the band's lower rows, from its top on,
        // rather than the whole band reaching up above it.
        const int32_t y = std::max(yB, d.top);
        const int32_t top = saturatedCoordinate(int64_t(c.bottom) + y - yB);
        drawPiece(device, s, Rect(0, top, leftWidth, height_), d.left, y, mode);
        if (cut(Rect(c.left, top, c.right, height_), s, piece)) {
            if (across)
                repeat(device, piece, Rect(xL, y, xR, y), piece.left - c.left, heightOf(piece), kAcross, mode);
            else
                device.drawBitmap(delegate_, URect(piece), URect(Rect(xL, y, xR, d.bottom)), mode);
        }
        drawPiece(device, s, Rect(rightFrom, top, width_, height_), xRight, y, mode);
    }
}

} // namespace vorn
