// The bitmap, multi-handle, ribbon and volume sliders: background layouts, light strips, the
// printed value, handle selection and the ribbon's frame.
#include "gui/controls/ubitmapslider.h"

#include "base/classfactory.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/controls/ufilmstrip.h"
#include "gui/controls/umovedrect.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/ubitmapfill.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/values/uvalue.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

FUnknown* createBitmapSlider() { return static_cast<CmObject*>(new UBitmapSlider); }
FUnknown* createRibbonSlider() { return static_cast<CmObject*>(new URibbonSlider); }
FUnknown* createVolumeSlider() { return static_cast<CmObject*>(new UVolumeSlider); }

constexpr int16_t kCopy = UDrawDevice::kTransferCopy;
constexpr int32_t kStripStandardColour = 15;
constexpr int32_t kValueFont = UScheme::kSmallDataFont;
// computeStripRect lays the light strip along the x axis when one of these bits is set, and along
// the y axis otherwise.
constexpr uint32_t kHorizontalStyles = USlider::kHorizontal | USlider::kHorizontalSmall | USlider::kHorizontalSmallReversed;
// The light strip's end beside a handle without a bitmap.
constexpr int32_t kStripGapWithoutHandle = 10;

// Draws the source piece of the bitmap onto the destination unless either is empty.
void drawPiece(UDrawPort& port, UBitmap* bitmap, const URect& source, const URect& destination)
{
    if (!source.isEmpty() && !destination.isEmpty())
        port.drawBitmap(bitmap, source, destination, kCopy);
}

} // namespace

// ---- UBitmapSlider

MetaClass UBitmapSlider::metaClass("UBitmapSlider", createBitmapSlider, nullptr, &USlider::metaClass);

UBitmapSlider::UBitmapSlider() : UBitmapSlider(URect(), kHorizontal, nullptr, nullptr, nullptr, UPoint()) {}

UBitmapSlider::UBitmapSlider(const URect& frame, uint32_t style, UValue* value, UBitmap* handle, UBitmap* background,
                             const UPoint& offset)
    : USlider(frame, style & ~uint32_t(kNoBackground), value), background_(background), offset_(offset),
      handleBitmap_(handle)
{
    getControlScheme(this).getNamedColor("normalStripColor", kStripStandardColour, stripColor_);
    // This reads handleBitmap_, style_ and value_, so it has to follow the base constructor and
    // the member initialisers.
    computeBitmapHandleSize();
}

UBitmap* UBitmapSlider::getDisabledVeil()
{
    static UBitmapFill* veil = new UBitmapFill(Point(16, 16), UColor(uint32_t(0x000000)), 0.4f);
    return veil;
}

// Sets handleSize_, the handle's length along the axis. It runs only from the constructor, so a
// later change of the value's range or of the handle bitmap does not change the size.
void UBitmapSlider::computeBitmapHandleSize()
{
    if (!handleBitmap_)
        handleSize_ = 1;
    else
        handleSize_ = isVertical(style_) ? handleBitmap_->getHeight() : handleBitmap_->getWidth();
    // The text is printed inside the handle, so the length taken from the bitmap is replaced by
    // one based on the wider of the texts at the two ends of the range, with 12 added for space
    // around it. A text between the ends is taken to be no wider than these two.
    if ((style_ & kHorizontal) && (style_ & kShowValue)) {
        UFont font(getControlScheme(this).getFont(kValueFont));
        String low, high;
        value_->toStringAtValue(value_->getMin(), low);
        value_->toStringAtValue(value_->getMax(), high);
        const int32_t w =
            std::max(getStringWidthWithFont(font, low.text16()), getStringWidthWithFont(font, high.text16())) + 12;
        handleSize_ = w + w % 8;
    }
}

void UBitmapSlider::replaceHandleBitmap(UBitmap* bitmap)
{
    // The same bitmap again causes no redraw. For a different one only the picture changes:
    // handleSize_ stays as the constructor computed it, so handles that replace each other should
    // have the same length.
    if (bitmap == handleBitmap_.get())
        return;
    handleBitmap_ = bitmap;
    invalidate();
}

void UBitmapSlider::drawBack(UDrawPort& port, const URect& updateRect, bool flag)
{
    // The layouts exclude each other, and the first style bit that matches in this order wins. The
    // segments layout exists only for horizontal sliders; a vertical one with that bit falls
    // through to the plain copy.
    if (background_) {
        const URect size(0, 0, getWidth(), getHeight());
        if (style_ & kScale) {
            if (!size.isEmpty())
                port.drawBitmap(background_.get(), URect(background_->getBounds()), size, kCopy);
        } else if (style_ & kTiled) {
            drawTiled(port);
        } else if (style_ & kSplit) {
            drawSplit(port);
        } else if ((style_ & kSegments) && !isVertical(style_)) {
            drawSegments(port);
        } else {
            // The plain copy draws only the part to be updated, and offset_ decides which part of
            // the background appears there. The layouts above redraw their whole area instead.
            port.drawBitmap(background_.get(), movedRect(updateRect, offset_), updateRect, kCopy);
        }
    }
    // The veil goes on last, so that it covers whichever background was drawn before it.
    if (!value_->isEnabled())
        port.drawBitmapTiled(getDisabledVeil(), updateRect, updateRect);
}

// Keeps the background's two ends, each half a handle long, and repeats what lies between them.
// With a background of 100, a handle of 20 and a slider of 250, c is 10 and the middle is 80:
// tiles start at 10, 90 and 170, the last one is cut to 70, and the end piece covers 240 to 250.
void UBitmapSlider::drawTiled(UDrawPort& port)
{
    const bool vertical = isVertical(style_);
    // Without a handle c is 0; both end pieces are then empty, drawPiece skips them, and the whole
    // background is repeated.
    const int32_t c = handleBitmap_ ? (vertical ? handleBitmap_->getHeight() : handleBitmap_->getWidth()) / 2 : 0;
    const int32_t length = vertical ? background_->getHeight() : background_->getWidth();
    const int32_t across = vertical ? background_->getWidth() : background_->getHeight();
    const int32_t travel = vertical ? getHeight() : getWidth();
    // A piece [from, to) of the background along the axis drawn at [at, at + to - from).
    auto piece = [&](int32_t from, int32_t to, int32_t at) {
        const URect source = vertical ? URect(0, from, across, to) : URect(from, 0, to, across);
        const URect destination = vertical ? URect(0, at, across, at + to - from) : URect(at, 0, at + to - from, across);
        drawPiece(port, background_.get(), source, destination);
    };
    piece(0, c, 0);
    const int32_t middle = length - 2 * c;
    // The check also guards the loop, which would never advance with a middle of 0.
    if (middle > 0)
        for (int32_t at = c; at < travel - c; at += middle)
            piece(c, c + std::min(middle, travel - c - at), at);
    piece(length - c, length, travel - c);
}

// The background holds two pictures of the track side by side across the axis, and each stretch of
// the slider is copied from one of them. The division t is the handle's centre, measured along the
// background's length and not the slider's.
void UBitmapSlider::drawSplit(UDrawPort& port)
{
    const bool vertical = isVertical(style_);
    const float x = value_->getNormalized();
    const int32_t length = vertical ? background_->getHeight() : background_->getWidth();
    const int32_t m = handleBitmap_ ? (vertical ? handleBitmap_->getHeight() : handleBitmap_->getWidth()) : 0;
    int32_t t = 0;
    if (vertical) {
        // The vertical axis runs upwards, so the value is subtracted. With a length of 120, a
        // handle of 20 and a value of 0.25, t is 100 - 25 + 10 = 85; a horizontal slider gets 25 +
        // 10 = 35, or 120 - 35 = 85 when reversed.
        t = int32_t(float(length - m) - x * float(length - m)) + m / 2;
    } else {
        t = int32_t(x * float(length - m)) + m / 2;
        if (style_ & kHorizontalSmallReversed)
            t = length - t;
    }
    // The halves lie across the axis: left and right columns of a vertical slider, upper and
    // lower rows of a horizontal one; the unlit half first.
    const int32_t half = (vertical ? background_->getWidth() : background_->getHeight()) / 2;
    // Draws one stretch from the lit or the unlit half, in both cases at the slider's near edge.
    // Empty and inverted stretches are dropped, which lets the callers below pass limits that have
    // crossed.
    auto piece = [&](bool lit, int32_t from, int32_t to) {
        if (to <= from)
            return;
        const int32_t shift = lit ? half : 0;
        const URect source = vertical ? URect(shift, from, shift + half, to) : URect(from, shift, to, shift + half);
        const URect destination = vertical ? URect(0, from, half, to) : URect(from, 0, to, half);
        drawPiece(port, background_.get(), source, destination);
    };
    if (style_ & kSplitCentered) {
        // The lit stretch runs between the centre and the handle and is widened at both ends, so
        // something stays lit even with the handle at the centre. For a horizontal length of 120
        // and t = 35 it covers 32 to 63; at t = 60 it covers 57 to 63.
        const int32_t widen = vertical ? 2 : 3;
        const int32_t from = std::min(t, length / 2) - widen;
        const int32_t to = std::max(t, length / 2) + widen;
        piece(false, 0, from);
        // Near the ends the widening can pass 0 or the length, so the lit stretch is clamped; the
        // unlit one on that side is then inverted and skipped.
        piece(true, std::max(from, 0), std::min(to, length));
        piece(false, to, length);
    } else if (vertical) {
        // A vertical slider has its minimum at the bottom, so the lit part lies below t. The
        // reversed style is not consulted here.
        piece(false, 0, t);
        piece(true, t, length);
    } else if (style_ & kSplitReversed) {
        piece(false, 0, t);
        piece(true, t, length);
    } else {
        piece(true, 0, t);
        piece(false, t, length);
    }
}

// The lower half of the background is the lit row and the upper half the unlit one; both are drawn
// at the top of the slider. With a background 200 wide and 20 high and a value of 0.25, columns 0
// to 50 come from rows 10 to 20, and the rest, up to the slider's width, from rows 0 to 10.
void UBitmapSlider::drawSegments(UDrawPort& port)
{
    const int32_t h = background_->getHeight() / 2;
    const int32_t lit = int32_t(value_->getNormalized() * float(background_->getWidth()));
    drawPiece(port, background_.get(), URect(0, h, lit, 2 * h), URect(0, 0, lit, h));
    drawPiece(port, background_.get(), URect(lit, 0, getWidth(), h), URect(lit, 0, getWidth(), h));
}

URect UBitmapSlider::computeStripRect(const URect& handle) const
{
    // The strip starts as the whole client area and is then cut along the axis. If several strip
    // bits are set, the first one tested decides.
    URect strip(0, 0, getWidth(), getHeight());
    if (style_ & kHorizontalStyles) {
        const int32_t handleWidth = handleBitmap_ ? handleBitmap_->getWidth() : kStripGapWithoutHandle;
        if (style_ & kLightStripLinear) {
            strip.right = handle.left;
        } else if (style_ & kLightStripLinearMax) {
            strip.left = handle.right;
        } else if (style_ & kLightStripBilinear) {
            // The strip joins the centre to the facing edge of the handle. On a slider 200 wide
            // with a handle of 20, a handle at 40 gives 60 to 100, and one at 130 gives 100 to
            // 130.
            const int32_t c = strip.left + strip.getWidth() / 2;
            if (handle.left < c) {
                strip.left = handle.left + handleWidth;
                strip.right = c;
            } else {
                strip.left = c;
                strip.right = handle.left;
            }
        }
        strip.top += 2;
        // The strip keeps a height of at least 2 on a very low slider: with a height of 3, top is
        // 2 and bottom becomes 4 instead of 1.
        strip.bottom = std::max(strip.bottom - 2, strip.top + 2);
    } else {
        const int32_t handleHeight = handleBitmap_ ? handleBitmap_->getHeight() : kStripGapWithoutHandle;
        if (style_ & kLightStripLinear) {
            // Down the axis the minimum is at the bottom, so the linear strip runs from below the
            // handle to the bottom edge, and the "max" strip from the top edge to the handle.
            strip.top = handle.top + handleHeight;
        } else if (style_ & kLightStripLinearMax) {
            strip.bottom = handle.top;
        } else if (style_ & kLightStripBilinear) {
            const int32_t c = strip.top + strip.getHeight() / 2;
            if (handle.top < c) {
                strip.top = handle.top + handleHeight;
                strip.bottom = c;
            } else {
                strip.top = c;
                strip.bottom = handle.top;
            }
        }
        strip.left += 2;
        strip.right -= 2;
    }
    return strip;
}

void UBitmapSlider::drawHandle(UDrawPort& port, const URect& handle, bool flag)
{
    // The strip is painted before the handle so that the handle's bitmap lies over it. It is drawn
    // even without a handle bitmap, whereas the printed value is not.
    if (style_ & kLightStrips) {
        port.setBrush(UBrush(stripColor_));
        port.fillRect(computeStripRect(handle));
    }
    if (!handleBitmap_)
        return;
    const int32_t bitmapWidth = handleBitmap_->getWidth();
    const int32_t bitmapHeight = handleBitmap_->getHeight();
    if (!(style_ & kShowValue)) {
        port.drawBitmap(handleBitmap_.get(), URect(0, 0, bitmapWidth, bitmapHeight),
                        URect(handle.left, handle.top, handle.left + bitmapWidth, handle.top + bitmapHeight), kCopy);
        return;
    }
    UFont font(getControlScheme(this).getFont(kValueFont));
    // The printed value takes the strip's colour, so setStripColor changes both.
    font.setColor(stripColor_);
    String text;
    value_->toString(text);
    URect textRect;
    if (style_ & kHorizontal) {
        // Two pieces, so that the handle may be wider than its bitmap.
        const int32_t half = handle.getWidth() / 2;
        // The left piece comes from the bitmap's left end and the right piece from its right end.
        // For a handle of 80 and a bitmap of 60, half is 40: source columns 0 to 40 are followed
        // by 20 to 60. The bitmap must be at least half as wide as the handle, or the second
        // source would start below 0.
        port.drawBitmap(handleBitmap_.get(), URect(0, 0, half, bitmapHeight),
                        URect(handle.left, handle.top, handle.left + half, handle.top + bitmapHeight), kCopy);
        port.drawBitmap(handleBitmap_.get(), URect(bitmapWidth - half, 0, bitmapWidth, bitmapHeight),
                        URect(handle.left + half, handle.top, handle.left + 2 * half, handle.top + bitmapHeight), kCopy);
        textRect = URect(handle.left, handle.top, handle.right, handle.top + bitmapHeight);
    } else {
        port.drawBitmap(handleBitmap_.get(), URect(0, 0, bitmapWidth, bitmapHeight),
                        URect(handle.left, handle.top, handle.left + bitmapWidth, handle.top + bitmapHeight), kCopy);
        // The text may use the background's full width, since a vertical slider's handle is not
        // widened for it.
        const int32_t width = background_ ? background_->getWidth() : bitmapWidth;
        textRect = URect(handle.left, handle.top, handle.left + width, handle.bottom);
    }
    port.setFont(font);
    port.drawString(text.text16(), textRect, 0, 0);
}

// ---- UMultiHandleBitmapSlider

MetaClass UMultiHandleBitmapSlider::metaClass("UMultiHandleBitmapSlider", nullptr, nullptr, &UBitmapSlider::metaClass);

UMultiHandleBitmapSlider::UMultiHandleBitmapSlider(const URect& frame, uint32_t style, UValue* value, UBitmap* handle,
                                                   UBitmap* background, const UPoint& offset)
    : UBitmapSlider(frame, style, value, handle, background, offset)
{
    // A null handle still takes entry 0, so bitmaps added later are numbered from 1 either way.
    handles_.push_back(IPtr<UBitmap>(handle));
}

// The copy shows the handle chosen at this moment, because the base copy takes the current bitmap;
// it keeps it until a selector is added or an index is set.
UMultiHandleBitmapSlider::UMultiHandleBitmapSlider(const UMultiHandleBitmapSlider& other)
    : UBitmapSlider(other), handles_(other.handles_)
{
}

UMultiHandleBitmapSlider::~UMultiHandleBitmapSlider()
{
    if (!handles_.empty())
        replaceHandleBitmap(handles_.front().get());
    // A selector can outlive the slider, so the slider must be taken off its dependents before it
    // is gone; otherwise the next change would notify a destroyed object.
    for (const IPtr<UValue>& selector : selectors_)
        FObject::removeDependent(static_cast<IDependent*>(selector.get()), this);
}

void UMultiHandleBitmapSlider::addHandleBitmap(UBitmap* bitmap)
{
    if (bitmap)
        handles_.push_back(IPtr<UBitmap>(bitmap));
}

void UMultiHandleBitmapSlider::addSelector(UValue* value)
{
    if (!value)
        return;
    value->addDependent(static_cast<IDependent*>(this));
    selectors_.push_back(IPtr<UValue>(value));
    // The new selector is already in the list here and counts at once. A second one also changes
    // how the first is read: a first selector at 3 meant index 3 alone, but afterwards sets only
    // bit 0.
    setHandleIndex(computeHandleIndex());
}

void UMultiHandleBitmapSlider::setHandleIndex(int32_t index)
{
    // A refused index leaves the present handle showing, so a selector combination with no bitmap
    // of its own changes nothing.
    if (index < 0 || index >= int32_t(handles_.size()) || !handles_[size_t(index)] || !getHandleBitmap())
        return;
    replaceHandleBitmap(handles_[size_t(index)].get());
}

int32_t UMultiHandleBitmapSlider::computeHandleIndex() const
{
    if (selectors_.size() == 1)
        return selectors_.front()->getInt();
    // Selectors at 1, 0 and 5 set bits 0 and 2, giving index 5. Without any selector the result is
    // 0, the constructor's handle.
    uint32_t index = 0;
    uint32_t bit = 1;
    for (const IPtr<UValue>& selector : selectors_) {
        if (selector->getInt() > 0)
            index |= bit;
        // The bit wraps round after 32 selectors, so the 33rd would share bit 0.
        bit = (bit << 1) | (bit >> 31);
    }
    return int32_t(index);
}

void UMultiHandleBitmapSlider::onChanged(CmObject* changedObject, int32_t message)
{
    const auto found = std::find_if(selectors_.begin(), selectors_.end(), [changedObject](const IPtr<UValue>& selector) {
        return changedObject && selector.get() == changedObject;
    });
    // The slider's own value and a null object are not found among the selectors and take the base
    // path. Messages from a selector stop here, whatever they are.
    if (found == selectors_.end()) {
        UBitmapSlider::onChanged(changedObject, message);
        return;
    }
    if (message == kMsgChanged) {
        setHandleIndex(computeHandleIndex());
    } else if (message == kMsgDestroyed) {
        // The dependency is removed while the list still holds its reference; erasing first would
        // invalidate found. The index is not computed again, so the handle stays until the next
        // change, when the remaining selectors move down to lower bits.
        FObject::removeDependent(static_cast<IDependent*>(found->get()), this);
        selectors_.erase(found);
    }
}

// ---- URibbonSlider

MetaClass URibbonSlider::metaClass("URibbonSlider", createRibbonSlider, nullptr, &USlider::metaClass);

URibbonSlider::URibbonSlider() : URibbonSlider(URect(), kHorizontal, nullptr, nullptr, 0, nullptr) {}

URibbonSlider::URibbonSlider(const URect& frame, uint32_t style, UValue* value, UFilmStrip* ribbon, int32_t repeats,
                             UBitmap* handle)
    : USlider(frame, style, value), ribbon_(ribbon), handleBitmap_(handle), repeats_(repeats)
{
}

float URibbonSlider::ribbonPosition() const
{
    float x = value_->getNormalized();
    // With 3 repeats a value of 0.5 gives 1.5 and so position 0.5. The maximum gives 3.0 and so
    // position 0, the start of the strip again. With repeats of 0 or less the value is used as it
    // is and can reach 1.
    if (repeats_ > 0)
        x = float(std::fmod(double(repeats_) * double(x), 1.0));
    return x;
}

void URibbonSlider::drawBack(UDrawPort& port, const URect& updateRect, bool flag)
{
    if (ribbon_)
        ribbon_->drawFrameForValue(port, UPoint(0, 0), ribbonPosition(), kCopy);
}

void URibbonSlider::drawHandle(UDrawPort& port, const URect& handle, bool flag)
{
    if (handleBitmap_)
        port.drawBitmapAt(handleBitmap_.get(), UPoint(handle.left, handle.top), kCopy);
}

// ---- UVolumeSlider

MetaClass UVolumeSlider::metaClass("UVolumeSlider", createVolumeSlider, nullptr, &USlider::metaClass);

UVolumeSlider::UVolumeSlider() : UVolumeSlider(URect(), nullptr) {}

UVolumeSlider::UVolumeSlider(const URect& frame, UValue* value) : USlider(frame, kVolumeStyle, value) {}

} // namespace vorn
