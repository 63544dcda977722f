// Drawing and editing of the bitmap display, the drawn scale and the bitmap scale.
#include "gui/controls/ubitmapdisplay.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/umovedrect.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/ubrush.h"
#include "gui/os/win/udrawport.h"
#include "gui/values/uvalue.h"

#include <algorithm>
#include <climits>

namespace vorn {

namespace {

// Draws values as film-strip frames, solid level bars and bars cut from bitmaps, and lets a mouse
// drag edit a scale's value. Bitmaps are kept alive by references taken in hold and given back on
// release, while the peak value is a bare pointer guarded by a dependency. Both scales measure
// through litLength and peakSegment, so their bars end on whole segments in the same way. A drag
// runs in mouseDown, which turns points into positions with positionAt and sends the constrained
// results to the value between beginEdit and endEdit.
FUnknown* createBitmapDisplay() { return static_cast<CmObject*>(new UBitmapDisplay); }
FUnknown* createDrawnScale() { return static_cast<CmObject*>(new UDrawnScale); }

// The lit bar's and the unlit part's standard colours.
constexpr int32_t kLitColour = 16;
constexpr int32_t kUnlitColour = 0;
// The value kind that reverses the mouse direction.
constexpr int32_t kReversedKind = 0x4;
// Pixels beyond which a mouse point counts as this far off.
constexpr int64_t kFarPixels = int64_t(1) << 30;


// Adds a reference and returns the same pointer, so it fits into initializer lists; null passes
// through. Each non-null hold needs one matching release.
UBitmap* hold(UBitmap* bitmap)
{
    if (bitmap)
        bitmap->addRef();
    return bitmap;
}

// Takes the pointer by reference to clear it, so a second call on the same member does nothing.
void releaseBitmap(UBitmap*& bitmap)
{
    if (bitmap)
        bitmap->release();
    bitmap = nullptr;
}

bool swallowsWheel(FMessage* message) { return message && message->isId("Wheel"); }

} // namespace

MetaClass UBitmapDisplay::metaClass("UBitmapDisplay", createBitmapDisplay, nullptr, &UControl::metaClass);
MetaClass UDrawnScale::metaClass("UDrawnScale", createDrawnScale, nullptr, &UControl::metaClass);
// No create function is given: the class has no default constructor that one could call.
MetaClass UBitmapScale::metaClass("UBitmapScale", nullptr, nullptr, &UDrawnScale::metaClass);

// ---- UBitmapDisplay ----

UBitmapDisplay::UBitmapDisplay() = default;

UBitmapDisplay::UBitmapDisplay(const URect& frame, UValue* value, UBitmap* strip, uint32_t style, UBitmap* offBitmap,
                               UBitmap* onBitmap)
    : UControl(frame, ConstString(""), value, style), strip_(hold(strip)), off_(hold(offBitmap)), on_(hold(onBitmap))
{
}

// The copy shares the bitmaps but takes references of its own, so either display may be destroyed
// first.
UBitmapDisplay::UBitmapDisplay(const UBitmapDisplay& other)
    : UControl(other), overlayOffset_(other.overlayOffset_), strip_(hold(other.strip_)), off_(hold(other.off_)),
      on_(hold(other.on_))
{
}

UBitmapDisplay::~UBitmapDisplay()
{
    releaseBitmap(strip_);
    releaseBitmap(off_);
    releaseBitmap(on_);
}

int64_t UBitmapDisplay::notify(FMessage* message)
{
    return swallowsWheel(message) ? 1 : UControl::notify(message);
}

void UBitmapDisplay::replace(UBitmap*& held, UBitmap* bitmap)
{
    UBitmap* old = held;
    // The new bitmap is referenced before the old one is released. In the other order, passing the
    // bitmap already held could destroy it before it is taken again.
    held = hold(bitmap);
    if (old)
        old->release();
    if (getWindow() && isShown())
        invalidate();
}

void UBitmapDisplay::setOffBitmap(UBitmap* bitmap) { replace(off_, bitmap); }

void UBitmapDisplay::setOnBitmap(UBitmap* bitmap) { replace(on_, bitmap); }

bool UBitmapDisplay::drawContent(const URect& rect)
{
    const bool enabled = value_->isEnabled();
    // Without a strip the overlays are not drawn either.
    if (!strip_ || (!enabled && (style_ & kInactiveNoDraw)))
        return true;
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    // In 64 bits, so that a value range wider than 32 bits cannot overflow.
    const int64_t frames = std::max<int64_t>(int64_t(value_->getMax()) - value_->getMin() + 1, 1);
    const bool sideBySide = (style_ & kHorizontal) != 0;
    // One frame per integer value. A range of 0 to 4 makes 5 frames; a stacked strip 200 pixels
    // high gives 40 per frame, and value 2 starts at offset 80.
    const int64_t frameSize = (sideBySide ? strip_->getWidth() : strip_->getHeight()) / frames;
    const int32_t offset = int32_t(frameSize * (int64_t(value_->getInt()) - value_->getMin()));
    const int16_t mode = (!enabled && (style_ & kInactiveDimmed)) ? UDrawDevice::kTransferDisabled
                                                                   : UDrawDevice::kTransferCopy;
    UDrawPort port(this);
    // The source has the size of the display, not of a frame, so the two should match; a larger
    // display would show part of the next frame.
    const URect source = sideBySide ? URect(offset, 0, offset + w, h) : URect(0, offset, w, offset + h);
    port.drawBitmap(strip_, source, URect(0, 0, w, h), mode);
    // The test is against 0, not the minimum. Without an on bitmap, the off bitmap serves for
    // non-zero values too.
    UBitmap* overlay = (on_ && value_->getInt() != 0) ? on_ : off_;
    if (overlay) {
        Rect place(0, 0, overlay->getWidth(), overlay->getHeight());
        place.centerIn(Rect(0, 0, w, h));
        const URect moved = movedRect(URect(place), overlayOffset_);
        port.drawBitmapAt(overlay, UPoint(moved.left, moved.top), mode);
    }
    return true;
}

// ---- UDrawnScale ----

UDrawnScale::UDrawnScale() = default;

UDrawnScale::UDrawnScale(const URect& frame, UValue* value, uint32_t style)
    : UControl(frame, ConstString(""), value, style)
{
}

UDrawnScale::UDrawnScale(const URect& frame, UValue* value, UValue* peakValue, uint32_t style)
    : UControl(frame, ConstString(""), value, style)
{
    watchPeak(peakValue);
}

UDrawnScale::UDrawnScale(const UDrawnScale& other)
    : UControl(other), segmentSize_(other.segmentSize_), peakLevel_(other.peakLevel_)
{
    // The copied base knows nothing of the peak value, so the copy registers its own dependency.
    watchPeak(other.peakValue_);
}

// Ends the dependency directly, because watchPeak would overwrite the pointer without removing it.
UDrawnScale::~UDrawnScale()
{
    if (peakValue_)
        FObject::removeDependent(static_cast<IDependent*>(peakValue_), this);
}

// Expects that no peak value is being watched yet, which holds in the constructors that call it.
void UDrawnScale::watchPeak(UValue* value)
{
    peakValue_ = value;
    if (value)
        value->addDependent(static_cast<IDependent*>(this));
}

void UDrawnScale::onChanged(CmObject* changedObject, int32_t message)
{
    // Reports from anything but the peak value go to UControl; those of the peak value are handled
    // here alone.
    if (!peakValue_ || changedObject != static_cast<CmObject*>(peakValue_)) {
        UControl::onChanged(changedObject, message);
        return;
    }
    if (message == kMsgChanged) {
        updateRect(URect(0, 0, getWidth(), getHeight()));
    } else if (message == kMsgDestroyed) {
        // After this getPeakLevel returns 0 and peakSegment reports nothing to draw.
        FObject::removeDependent(static_cast<IDependent*>(peakValue_), this);
        peakValue_ = nullptr;
    }
}

int64_t UDrawnScale::notify(FMessage* message)
{
    return swallowsWheel(message) ? 1 : UControl::notify(message);
}

float UDrawnScale::getLevel() const { return value_->getNormalized(); }

float UDrawnScale::getPeakLevel() const { return peakValue_ ? peakValue_->getNormalized() : 0.0f; }

int32_t UDrawnScale::litLength(float level, int32_t length) const
{
    // Cuts to whole pixels, then down to whole segments: level 0.5 over 105 pixels with segments
    // of 10 gives 52, then 50. setSegmentSize keeps the size at 1 or more, so the remainder never
    // divides by zero.
    const int32_t lit = int32_t(level * float(length));
    return lit - lit % segmentSize_;
}

int32_t UDrawnScale::getLevelPosition() const
{
    // Measured from the top: height 100, level 0.25 and segments of 10 light 20 pixels, so the
    // boundary is at 80.
    if (isVertical())
        return getHeight() - litLength(getLevel(), getHeight());
    return litLength(getLevel(), getWidth());
}

// Takes the area as arguments because UBitmapScale measures in its bitmap's size. As a side effect
// it stores the level for getLastPeakLevel, so that reads the level of the last drawing, not the
// current one.
bool UDrawnScale::peakSegment(int32_t width, int32_t height, URect& segment)
{
    if (!peakValue_)
        return false;
    peakLevel_ = getPeakLevel();
    if (peakLevel_ <= 0.0f)
        return false;
    if (isVertical()) {
        // With height 100, segments of 10 and a peak of 0.5, p is 50 and the segment covers 50 to
        // 60 from the top. A peak shorter than one segment gives p = 0 and an empty rectangle, so
        // nothing is drawn.
        const int32_t p = litLength(peakLevel_, height);
        segment = URect(0, height - p, width, std::min(height - p + segmentSize_, height));
    } else {
        const int32_t p = litLength(peakLevel_, width);
        segment = URect(p, 0, std::min(p + segmentSize_, width), height);
    }
    return !segment.isEmpty();
}

bool UDrawnScale::drawContent(const URect& rect)
{
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    URect lit, unlit;
    if (isVertical()) {
        // Both rectangles are built from the same length, so they meet without a gap or an
        // overlap.
        const int32_t l = litLength(getLevel(), h);
        lit = URect(0, h - l, w, h);
        unlit = URect(0, 0, w, h - l);
    } else {
        const int32_t l = litLength(getLevel(), w);
        lit = URect(0, 0, l, h);
        unlit = URect(l, 0, w, h);
    }
    UDrawPort port(this);
    if (!lit.isEmpty()) {
        port.setBrush(UBrush(kLitColour));
        port.fillRect(lit);
    }
    if (!unlit.isEmpty()) {
        port.setBrush(UBrush(kUnlitColour));
        port.fillRect(unlit);
    }
    // Drawn last, since the unlit fill would otherwise cover it.
    URect peak;
    if (peakSegment(w, h, peak)) {
        port.setBrush(UBrush(kLitColour));
        port.fillRect(peak);
    }
    return true;
}

int64_t UDrawnScale::positionAt(const UPoint& point) const
{
    // In 64 bits: a wide range times a pixel distance overflows 32. A point further off than
    // any screen reaches counts at that distance, so that the product stays within 64 bits.
    const auto near = [](int64_t pixels) { return std::clamp<int64_t>(pixels, -kFarPixels, kFarPixels); };
    const int64_t range = int64_t(getMax()) - getMin();
    const bool reversed = (value_->getKind() & kReversedKind) != 0;
    // At least 1, so that a control without extent does not divide by zero.
    const int64_t length = std::max(isVertical() ? getHeight() : getWidth(), 1);
    // The top stands for the maximum: height 100, range 200 and y = 25 give 75 * 200 / 100 = 150.
    // Reversed, the rows count from the top starting at 1, so y = 25 gives 26 * 200 / 100 = 52.
    // Points outside the control give results outside the range.
    if (isVertical())
        return reversed ? near(int64_t(point.y) + 1) * range / length : near(length - point.y) * range / length;
    // Doubling, adding 1 and halving rounds to the nearest position. Over 100 pixels and a range
    // of 10, x = 36 gives 7.2 + 1, cut to 8, halved to 4; x = 33 gives 7.6, cut to 7, halved to 3.
    const int64_t position = int64_t(double(near(point.x)) / double(length) * 2.0 * double(range) + 1.0) / 2;
    return reversed ? range - position : position;
}

bool UDrawnScale::mouseDown(const UPoint& point)
{
    if (!(style_ & kEditable) || !value_->isEnabled())
        return true;
    // Positions above the minimum in 64 bits: a range over all of int32 spans more than 31 bits.
    const int64_t min = getMin();
    // The anchor is the position from which Shift measures its tenth; last is the position most
    // recently sent to the value.
    int64_t anchor = int64_t(getInt()) - min;
    int64_t last = anchor;
    UPoint at(point);
    // The loop yields to the controller while the button is down, so the scale could lose its
    // other references; this one keeps it alive until the method returns.
    IPtr<UDrawnScale> keepSelf(this);
    // The drag edits the value it began on; one bound during the drag ends it.
    const IPtr<UValue> edited(value_);
    // Paired with endEdit after the loop. Leave the loop with break, not return, or the edit stays
    // open.
    edited->beginEdit();
    UController* controller = UController::instance();
    do {
        // The pressed point is handled before the button is tested, so a short click already sets
        // the value.
        int64_t position = positionAt(at);
        // Read anew at each step, so Shift can be pressed or let go during the drag. Without a
        // controller there is no fine mode.
        const bool fine = controller && (controller->getModifiers() & UModifier::kShift) != 0;
        if (fine)
            position = anchor + (position - anchor) / 10;
        // Limited to 32 bits before the cast, because a point far outside yields positions that
        // would wrap. constrain then applies the value's own rules.
        const int32_t wanted = int32_t(std::clamp<int64_t>(position + min, INT32_MIN, INT32_MAX));
        const int64_t next = int64_t(edited->constrain(wanted)) - min;
        // Follows the value while Shift is up and stays put while it is down. With the anchor at
        // 50, a mouse position of 80 gives 53, and repeated steps do not add up.
        if (!fine)
            anchor = next;
        // Sends an edit only when the constrained position differs, so a mouse at rest causes
        // none.
        if (next != last) {
            edited->edit(int32_t(next + min));
            last = next;
        }
        if (!getMousePosition(at))
            break;
        if (controller)
            controller->yieldStep();
    } while (getMouseButtons() != 0 && value_ == edited);
    edited->endEdit(true);
    return true;
}

// ---- UBitmapScale ----

UBitmapScale::UBitmapScale(const URect& frame, UValue* value, uint32_t style, UBitmap* lit, UBitmap* unlit,
                           const UPoint& offset)
    : UDrawnScale(frame, value, style), lit_(hold(lit)), unlit_(hold(unlit)), offset_(offset)
{
}

UBitmapScale::UBitmapScale(const URect& frame, UValue* value, UValue* peakValue, uint32_t style, UBitmap* lit,
                           UBitmap* unlit, const UPoint& offset)
    : UDrawnScale(frame, value, peakValue, style), lit_(hold(lit)), unlit_(hold(unlit)), offset_(offset)
{
}

UBitmapScale::UBitmapScale(const UBitmapScale& other)
    : UDrawnScale(other), lit_(hold(other.lit_)), unlit_(hold(other.unlit_)), offset_(other.offset_)
{
}

UBitmapScale::~UBitmapScale()
{
    releaseBitmap(lit_);
    releaseBitmap(unlit_);
}

int32_t UBitmapScale::getLevelPosition() const
{
    // Without a lit bitmap there is nothing to measure, so the control's own size is used.
    if (!lit_)
        return UDrawnScale::getLevelPosition();
    if (isVertical())
        return lit_->getHeight() - litLength(getLevel(), lit_->getHeight());
    return litLength(getLevel(), lit_->getWidth());
}

bool UBitmapScale::drawContent(const URect& rect)
{
    if (!lit_)
        return true;
    const int32_t bw = lit_->getWidth();
    const int32_t bh = lit_->getHeight();
    URect lit, unlit;
    if (isVertical()) {
        const int32_t l = litLength(getLevel(), bh);
        lit = URect(0, bh - l, bw, bh);
        unlit = URect(0, 0, bw, bh - l);
    } else {
        const int32_t l = litLength(getLevel(), bw);
        lit = URect(0, 0, l, bh);
        unlit = URect(l, 0, getWidth(), bh);
    }
    UDrawPort port(this);
    // Source and destination are the same rectangle, so a growing level uncovers more of a picture
    // that stays in place.
    if (!lit.isEmpty())
        port.drawBitmap(lit_, lit, lit, UDrawDevice::kTransferCopy);
    // The offset shifts the source alone, so the unlit bitmap can be a larger picture of which the
    // scale shows a part. Without one the rest is left unpainted.
    if (unlit_ && !unlit.isEmpty()) {
        port.drawBitmap(unlit_, movedRect(unlit, offset_), unlit, UDrawDevice::kTransferCopy);
    }
    URect peak;
    // Measured in the lit bitmap's size, like the bar, so the peak falls on the same segment grid.
    if (peakSegment(bw, bh, peak))
        port.drawBitmap(lit_, peak, peak, UDrawDevice::kTransferCopy);
    return true;
}

} // namespace vorn
