// The skinned scroll bar: the thumb's place and length, drawing from the bitmap collection, the
// press tracking of end buttons, track and thumb, and the wheel.
#include "gui/controls/ubitmapscrollbar.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uactivewindowsaver.h"
#include "gui/controls/uscrollbar.h"
#include "gui/graphics/ubitmap.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/ubitmapcollection.h"
#include "gui/values/uvalue.h"
#include "gui/view/uscrollvalue.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

namespace vorn {

namespace {

FUnknown* createBitmapScrollBar() { return static_cast<CmObject*>(new (std::nothrow) UBitmapScrollBar); }

// The first repeat of a held end button or track comes after this, the others after the second.
constexpr uint32_t kFirstRepeat = 500;
// Both delays are counted in the controller's getTicks() units, from the start of the pass of
// mouseDown's loop that made the step.
constexpr uint32_t kNextRepeat = 20;
// Indexes of the horizontal bar's bitmaps lie this far above the vertical bar's.
constexpr int32_t kHorizontalOffset = 6;
constexpr int32_t kTrackCapIndex = 12;
// bitmap() maps vertical index 12 to 14 and 13 to 15 through this constant, while the indexes
// below 12 are moved by kHorizontalOffset.
constexpr int32_t kHorizontalTrackCapIndex = 14;
// Shift turns the wheel finely.
constexpr double kWheelStep = 0.01;
constexpr double kFineWheelStep = 0.002;

// The new value arrives with the reference of its creation, which the constructor gives up again
// once the control holds its own.
UValue* ownValueOr(UValue* value) { return value ? value : new UScrollValue; }

UScrollValue* scrollValueOf(UValue* value)
{
    // The type name is tested before the cast, so any other kind of value, and null, gives null
    // and callers use their defaults.
    return value && value->isTypeOf("UScrollValue", true) ? static_cast<UScrollValue*>(value) : nullptr;
}

// A missing bitmap counts as 0 wide, so the layout sums work for skins that leave a piece out.
int32_t widthOf(UBitmap* bitmap) { return bitmap ? bitmap->getWidth() : 0; }
int32_t heightOf(UBitmap* bitmap) { return bitmap ? bitmap->getHeight() : 0; }

int32_t signOf(int32_t x) { return (x > 0) - (x < 0); }

// A wide number kept to the int32 range, a fraction cut towards zero: a value's range may span
// all of int32, and steps or drags past its ends must not overflow.
int32_t saturate(int64_t x)
{
    return int32_t(std::clamp<int64_t>(x, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
int32_t saturate(double x)
{
    // Both int32 limits are exact in a double, so the clamped result can be converted without
    // overflow. A float would round the upper limit up to 2147483648.
    return int32_t(std::clamp<double>(x, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The value's maximum minus its minimum, 0 without a value.
int64_t rangeOf(UValue* value) { return value ? int64_t(value->getMax()) - value->getMin() : 0; }

// The bitmap's own size drawn with its top-left corner at the point.
void drawUnscaled(UDrawPort& port, UBitmap* bitmap, int32_t x, int32_t y, int32_t mode)
{
    if (!bitmap)
        return;
    const int32_t w = bitmap->getWidth();
    const int32_t h = bitmap->getHeight();
    port.drawBitmap(bitmap, URect(0, 0, w, h), URect(x, y, x + w, y + h), int16_t(mode));
}

// What the press does while it is held.
enum class Gesture
{
    kNothing,
    kLineBack,
    kLineForward,
    kPageBack,
    kPageForward,
    // Also entered from the four repeating gestures, when the thumb's edge and the mouse pass each
    // other during the press.
    kDrag,
};

} // namespace

MetaClass UBitmapScrollBar::metaClass("UBitmapScrollBar", createBitmapScrollBar, nullptr, &UControl::metaClass);

// Without a bitmap collection the end size and thickness keep their initial values, and the bar
// makes its own UScrollValue.
UBitmapScrollBar::UBitmapScrollBar() : UBitmapScrollBar(URect(), nullptr, 0, nullptr, false, 0, 4) {}

// The orientation and the collection are set in the initialiser list because bitmap(), used in the
// body, picks its index by them. Stretch is stored inverted as tiled_: it decides whether fill()
// or the cut and scaled drawing is used for track and thumb.
UBitmapScrollBar::UBitmapScrollBar(const URect& frame, UBitmapCollection* bitmaps, uint32_t style, UValue* value,
                                   bool stretch, int32_t minThumbMiddle, int32_t transferMode)
    : UControl(frame, ConstString(""), ownValueOr(value), style), tiled_(!stretch), vertical_((style & kVertical) != 0),
      minThumbMiddle_(minThumbMiddle), transferMode_(transferMode), bitmaps_(bitmaps)
{
    // Drops the creation reference of the value made by ownValueOr(). The control's own reference
    // keeps it alive for the rest of the constructor. A value passed in stays the caller's to
    // release.
    if (!value)
        value_->release();
    if (bitmaps_)
        bitmaps_->addRef();
    // Measured before the frame is narrowed, which is harmless to the result since narrowing
    // changes the bar's thickness and not its length.
    const int32_t len = length();
    URect narrowed = getFrameRect();
    if (UBitmap* button = bitmap(0)) {
        if (vertical_) {
            thickness_ = int16_t(button->getWidth());
            // The button bitmap holds the normal and the pressed picture one after the other along
            // the bar, so half its length is one button. A vertical bitmap 16 wide and 32 high
            // gives thickness 16 and end size 16.
            endSize_ = int16_t((style & kNoEndButtons) ? 0 : button->getHeight() / 2);
            // The frame is narrowed to the bitmap but not widened: a bar thinner than its bitmap
            // keeps its size.
            if (thickness_ < getWidth())
                narrowed.right = narrowed.left + thickness_;
        } else {
            thickness_ = int16_t(button->getHeight());
            endSize_ = int16_t((style & kNoEndButtons) ? 0 : button->getWidth() / 2);
            if (thickness_ < getHeight())
                narrowed.bottom = narrowed.top + thickness_;
        }
        setFrame(narrowed, false);
    }
    // A length of 200 with ends of 16 leaves 168. When the ends use up the length exactly the
    // track counts as 1, so the division below has no zero divisor.
    trackLength_ = len == 2 * endSize_ ? 1 : len - 2 * endSize_;
    // One line step is about one pixel of track: a range of 1000 over 168 gives 5, and so a page
    // step of 25. A range of 100 gives 0, which is raised to 1 below, as is a negative result from
    // a bar shorter than its two ends.
    if (value_ && trackLength_ != 0)
        lineStep_ = getRange() / trackLength_;
    if (lineStep_ <= 0)
        lineStep_ = 1;
    pageStep_ = saturate(5 * int64_t(lineStep_));
}

// The collection is shared with the original, so the copy takes its own reference for its
// destructor to release. The pressed part is not taken over, since it belongs to a press in
// progress.
UBitmapScrollBar::UBitmapScrollBar(const UBitmapScrollBar& other)
    : UControl(other), tiled_(other.tiled_), noThumb_(other.noThumb_), sharedEnds_(other.sharedEnds_),
      vertical_(other.vertical_), trackLength_(other.trackLength_), minThumbMiddle_(other.minThumbMiddle_),
      transferMode_(other.transferMode_), bitmaps_(other.bitmaps_), range_(other.range_), lineStep_(other.lineStep_),
      pageStep_(other.pageStep_), thumbLength_(other.thumbLength_), endSize_(other.endSize_),
      thickness_(other.thickness_)
{
    if (bitmaps_)
        bitmaps_->addRef();
}

UBitmapScrollBar::~UBitmapScrollBar()
{
    if (bitmaps_)
        bitmaps_->release();
}

UBitmap* UBitmapScrollBar::bitmap(int32_t verticalIndex) const
{
    if (!bitmaps_)
        return nullptr;
    int32_t index = verticalIndex;
    // On a horizontal bar index 4 becomes 10 and index 12 becomes 14. The callers use the vertical
    // numbering throughout.
    if (!vertical_)
        index = verticalIndex < kTrackCapIndex ? verticalIndex + kHorizontalOffset
                                               : verticalIndex - kTrackCapIndex + kHorizontalTrackCapIndex;
    return bitmaps_->at(index);
}

void UBitmapScrollBar::onChanged(CmObject* changedObject, int32_t message)
{
    // A scroll value brings its own steps, which replace those derived from the range in the
    // constructor. With other kinds of value the derived steps stay.
    if (UScrollValue* scroll = scrollValueOf(value_)) {
        lineStep_ = scroll->getLineStep();
        pageStep_ = scroll->getPageStep();
    }
    UControl::onChanged(changedObject, message);
}

// A value spanning all of int32 has a range of 4294967295, returned here as 2147483647.
// computeThumb() works with the unsaturated range instead.
int32_t UBitmapScrollBar::getRange() const { return saturate(rangeOf(value_)); }

// Besides returning the rectangle, this refreshes range_, thumbLength_ and noThumb_, which
// partAt() and the drag arithmetic read, so it has to run before them and again after the value
// changes. It relies on trackLength_ and endSize_ being current.
URect UBitmapScrollBar::computeThumb()
{
    URect thumb(0, 0, getWidth(), getHeight());
    range_ = rangeOf(value_);
    const UScrollValue* scroll = scrollValueOf(value_);
    const int32_t visible = scroll ? scroll->getVisibleSize() : 1;
    const int32_t track = trackLength_;
    // The thumb takes the share of the track that the visible part has of the whole: visible 10,
    // range 90 and track 168 give 10 * 168 / 100 = 16.8, cut to 16. Range 0 is handled apart, as
    // the sum below the line could then be 0.
    thumbLength_ = range_ == 0 ? track : int32_t(float(visible) * float(track) / (float(range_) + float(visible)));
    // The caps' heights count for both directions of the bar.
    const UBitmapCollection* all = bitmaps_;
    const int32_t shortest = heightOf(all ? all->at(4) : nullptr) + minThumbMiddle_ + heightOf(all ? all->at(5) : nullptr);
    if (thumbLength_ <= shortest)
        thumbLength_ = shortest;
    // A thumb that would fill the track, or a value without a range, means no thumb. Its length is
    // then the track's, made even (167 becomes 168), and the returned rectangle is the whole bar.
    // A missing value also ends here, since its range is 0, so value_ can be dereferenced below.
    if (track - thumbLength_ <= 0 || range_ <= 0) {
        noThumb_ = true;
        thumbLength_ = track + track % 2;
        return thumb;
    }
    noThumb_ = false;
    const int64_t offset = int64_t(value_->getInt()) - value_->getMin();
    // The thumb travels over the track less its own length, starting behind the first button; 0.5
    // rounds. With the numbers above, an end size of 16 and an offset of 45: 45 * 152 / 90 + 16.5
    // = 92.5, so the thumb lies from 92 to 108.
    const int32_t position = int32_t(float(offset) * float(track - thumbLength_) / float(range_) + float(endSize_) + 0.5f);
    if (vertical_) {
        thumb.top = position;
        thumb.bottom = position + thumbLength_;
    } else {
        thumb.left = position;
        thumb.right = position + thumbLength_;
    }
    return thumb;
}

URect UBitmapScrollBar::firstButtonRect() const
{
    if (!sharedEnds_)
        return vertical_ ? URect(0, 0, getWidth(), endSize_) : URect(0, 0, endSize_, getHeight());
    // With shared ends the two buttons divide the bar between them. For a length of 25 this one
    // gets 12 and secondButtonRect() the remaining 13.
    const int32_t half = length() / 2;
    return vertical_ ? URect(0, 0, getWidth(), half) : URect(0, 0, half, getHeight());
}

URect UBitmapScrollBar::secondButtonRect() const
{
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    if (!sharedEnds_)
        return vertical_ ? URect(0, h - endSize_, w, h) : URect(w - endSize_, 0, w, h);
    const int32_t half = length() / 2;
    return vertical_ ? URect(0, half, w, h) : URect(half, 0, w, h);
}

bool UBitmapScrollBar::drawContent(const URect& rect)
{
    UDrawPort port(this);
    port.setClipRect(rect);
    // Recomputed on each draw because the bar may have been resized. Unlike in the constructor, 0
    // stays 0 here and means that there is no room for a track.
    trackLength_ = length() - 2 * endSize_;
    if (trackLength_ > 0) {
        sharedEnds_ = false;
        // A missing or disabled value leaves the bar with its track and end buttons but no thumb.
        if (value_ && value_->isEnabled()) {
            const URect thumb = computeThumb();
            if (noThumb_) {
                drawTrack(port, 0, thumb);
            } else if (style_ & kWholeTrack) {
                drawTrack(port, 0, thumb);
                drawThumb(port, thumb);
            } else {
                // The two pieces leave out the thumb's place, so nothing of the track lies beneath
                // it; kWholeTrack above draws the track through under the thumb.
                drawTrack(port, kTrackBefore, thumb);
                drawTrack(port, kTrackAfter, thumb);
                drawThumb(port, thumb);
            }
        } else {
            drawTrack(port, 0, URect());
        }
    } else {
        sharedEnds_ = true;
    }
    // The buttons come last because their rectangles depend on sharedEnds_, which is settled
    // above.
    drawEndButton(port, firstButtonRect(), true);
    drawEndButton(port, secondButtonRect(), false);
    return true;
}

void UBitmapScrollBar::drawEndButton(UDrawPort& port, const URect& rect, bool first)
{
    UBitmap* button = bitmap(first ? 0 : 1);
    if (!button || rect.isEmpty() || endSize_ <= 0)
        return;
    const bool pressed = pressedPart_ == (first ? kFirstButton : kSecondButton);
    // The pressed picture starts one end size into the bitmap: with an end size of 16, a pressed
    // vertical button is taken from rows 16 to 32.
    const int32_t from = pressed ? endSize_ : 0;
    const URect source = vertical_ ? URect(0, from, thickness_, from + endSize_) : URect(from, 0, from + endSize_, thickness_);
    port.drawBitmap(button, source, rect, int16_t(transferMode_));
}

void UBitmapScrollBar::drawTrack(UDrawPort& port, int32_t part, const URect& thumb)
{
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    const int32_t e = endSize_;
    // The rectangle runs one pixel beyond the track's end. In drawContent() the second button is
    // drawn later and goes over that pixel.
    URect r = vertical_ ? URect(0, e, w, h - e + 1) : URect(e, 0, w - e + 1, h);
    if (style_ & kTrackCaps) {
        UBitmap* firstCap = bitmap(kTrackCapIndex);
        UBitmap* secondCap = bitmap(kTrackCapIndex + 1);
        if (vertical_) {
            drawUnscaled(port, firstCap, 0, r.top, transferMode_);
            r.top += heightOf(firstCap);
            r.bottom -= heightOf(firstCap);
            // The 1 taken off undoes the extra pixel of r. For a height of 200, ends of 16 and
            // caps of 5, r runs from 16 to 185, then from 21 to 180, and this cap goes from 179 to
            // 184, where the second button begins.
            drawUnscaled(port, secondCap, 0, r.bottom - 1, transferMode_);
        } else {
            drawUnscaled(port, firstCap, r.left, 0, transferMode_);
            r.left += widthOf(firstCap);
            r.right -= widthOf(firstCap);
            drawUnscaled(port, secondCap, r.right - 1, 0, transferMode_);
        }
    }
    // Part 0 matches neither case and keeps the whole track.
    if (part == kTrackBefore) {
        if (vertical_)
            r.bottom = thumb.top;
        else
            r.right = thumb.left;
    } else if (part == kTrackAfter) {
        if (vertical_)
            r.top = thumb.bottom;
        else
            r.left = thumb.right;
    }
    UBitmap* track = bitmap(2);
    if (!track || r.isEmpty())
        return;
    if (tiled_) {
        fill(port, track, r);
        return;
    }
    // The whole bitmap repeated unscaled along the bar, the last repeat cut.
    const int32_t step = vertical_ ? track->getHeight() : track->getWidth();
    // A step of 0 would keep the loop below from ending.
    if (step <= 0)
        return;
    for (int32_t at = start(r); at < (vertical_ ? r.bottom : r.right); at += step) {
        const int32_t end = vertical_ ? r.bottom : r.right;
        // A stretch of 169 with a bitmap 50 long is drawn as 50, 50, 50 and 19.
        const int32_t piece = at + step <= end ? step : end - at;
        if (vertical_)
            port.drawBitmap(track, URect(0, 0, track->getWidth(), piece), URect(r.left, at, r.left + track->getWidth(), at + piece),
                            int16_t(transferMode_));
        else
            port.drawBitmap(track, URect(0, 0, piece, track->getHeight()), URect(at, r.top, at + piece, r.top + track->getHeight()),
                            int16_t(transferMode_));
    }
}

// The thumb is passed by value because it is shrunk here by each cap drawn; what remains is the
// middle's place, and may be empty.
void UBitmapScrollBar::drawThumb(UDrawPort& port, URect thumb)
{
    UBitmap* firstCap = bitmap(4);
    UBitmap* secondCap = bitmap(5);
    if (vertical_) {
        drawUnscaled(port, firstCap, thumb.left, thumb.top, transferMode_);
        thumb.top += heightOf(firstCap);
        drawUnscaled(port, secondCap, thumb.left, thumb.bottom - heightOf(secondCap), transferMode_);
        thumb.bottom -= heightOf(secondCap);
    } else {
        drawUnscaled(port, firstCap, thumb.left, thumb.top, transferMode_);
        thumb.left += widthOf(firstCap);
        drawUnscaled(port, secondCap, thumb.right - widthOf(secondCap), thumb.top, transferMode_);
        thumb.right -= widthOf(secondCap);
    }
    UBitmap* middle = bitmap(3);
    if (!middle || thumb.isEmpty())
        return;
    if (tiled_)
        fill(port, middle, thumb);
    else
        port.drawBitmap(middle, URect(0, 0, middle->getWidth(), middle->getHeight()), thumb, int16_t(transferMode_));
}

// Copies drawn unscaled along the bar while a whole one fits; the gap left is filled with the
// bitmap's first rows (columns) that fit, scaled across the rectangle's thickness.
void UBitmapScrollBar::fill(UDrawPort& port, UBitmap* bitmap, const URect& rect)
{
    const int32_t w = bitmap->getWidth();
    const int32_t h = bitmap->getHeight();
    const int16_t mode = int16_t(transferMode_);
    if (vertical_) {
        if (h <= 0)
            return;
        int32_t y = rect.top;
        // A bitmap 10 high in a rectangle from 0 to 35 is drawn at 0, 10 and 20; its first 5 rows
        // then fill 30 to 35.
        for (; y + h <= rect.bottom; y += h)
            port.drawBitmap(bitmap, URect(0, 0, w, h), URect(rect.left, y, rect.left + w, y + h), mode);
        if (y < rect.bottom)
            port.drawBitmap(bitmap, URect(0, 0, w, rect.bottom - y), URect(rect.left, y, rect.right, rect.bottom), mode);
        return;
    }
    if (w <= 0)
        return;
    int32_t x = rect.left;
    for (; x + w <= rect.right; x += w)
        port.drawBitmap(bitmap, URect(0, 0, w, h), URect(x, rect.top, x + w, rect.top + h), mode);
    if (x < rect.right)
        port.drawBitmap(bitmap, URect(0, 0, rect.right - x, h), URect(x, rect.top, rect.right, rect.bottom), mode);
}

int32_t UBitmapScrollBar::partAt(const UPoint& point, const URect& thumb) const
{
    // With shared ends each button is half the bar, rounded up, from its end.
    URect first = firstButtonRect();
    URect second = secondButtonRect();
    if (sharedEnds_) {
        // For a length of 25 both halves are 13 and overlap by one pixel, which goes to the first
        // button as it is tested first.
        const int32_t half = int32_t(length() * 0.5 + 0.5);
        first = vertical_ ? URect(0, 0, getWidth(), half) : URect(0, 0, half, getHeight());
        second = vertical_ ? URect(0, getHeight() - half, getWidth(), getHeight())
                           : URect(getWidth() - half, 0, getWidth(), getHeight());
    }
    // Without a thumb there is nothing to page towards, so a press between the buttons hits no
    // part.
    if (noThumb_) {
        if (first.pointInside(point))
            return kFirstButton;
        if (second.pointInside(point))
            return kSecondButton;
        return kNoPart;
    }
    if (thumb.pointInside(point))
        return kThumb;
    if (first.pointInside(point))
        return kFirstButton;
    if (second.pointInside(point))
        return kSecondButton;
    // The point lies in neither thumb nor buttons, so its side of the thumb's start decides the
    // page direction.
    return along(point) < start(thumb) ? kTrackBefore : kTrackAfter;
}

// Tracks the whole press in a loop of its own, returning after the button is released or the
// controller stops yielding. Each pass applies the gesture, sets the value, lets the controller
// work, reads the mouse and redraws. The step comes before the button test, so even the shortest
// click on a button or the track makes one step.
bool UBitmapScrollBar::mouseDown(const UPoint& point)
{
    // Events handled while the loop yields may drop other references to the bar or its value;
    // these two keep both alive until the return.
    IPtr<UBitmapScrollBar> keep(this);
    IPtr<UValue> value(value_);
    URect thumb = computeThumb();
    int32_t grab = int32_t(thumbLength_ * 0.5 + 0.5);
    if (!value || !value->isEnabled())
        return true;
    const int32_t part = partAt(point, thumb);
    Gesture gesture = Gesture::kNothing;
    switch (part) {
    case kFirstButton: gesture = Gesture::kLineBack; break;
    case kSecondButton: gesture = Gesture::kLineForward; break;
    case kTrackBefore: gesture = Gesture::kPageBack; break;
    case kTrackAfter: gesture = Gesture::kPageForward; break;
    case kThumb:
        gesture = Gesture::kDrag;
        // The distance from the thumb's start to the mouse is kept during the drag, so that the
        // thumb does not jump when it is seized.
        grab = along(point) - start(thumb);
        break;
    // Leaves before the window is told of a scroll, so no start message goes out without its
    // "ScrollDone".
    default: return true;
    }
    if (part != kThumb)
        pressedPart_ = part;
    IPtr<UWindow> window(getWindow());
    auto tellWindow = [&window](const char* id) {
        if (!window)
            return;
        IPtr<FMessage> message = IPtr<FMessage>::adopt(new FMessage(id));
        window->notify(message.get());
    };
    tellWindow(vertical_ ? "VerticalScroll" : "HorizontalScroll");
    // Gives the activation back when the function returns, after "ScrollDone".
    UActiveWindowSaver activation(window.get());

    UController* controller = UController::instance();
    // Without a controller the clock stands at 0, and the loop below ends after its first step.
    auto ticks = [controller] { return controller ? controller->getTicks() : 0u; };
    int32_t target = value->getInt();
    int32_t lastSet = target;
    uint32_t delay = kFirstRepeat;
    int32_t m = along(point);
    for (;;) {
        const uint32_t started = ticks();
        const URect previous = thumb;
        switch (gesture) {
        case Gesture::kPageBack: target = saturate(int64_t(target) - pageStep_); break;
        case Gesture::kPageForward: target = saturate(int64_t(target) + pageStep_); break;
        case Gesture::kLineForward: target = saturate(int64_t(target) + lineStep_); break;
        case Gesture::kLineBack: target = saturate(int64_t(target) - lineStep_); break;
        case Gesture::kDrag: {
            pressedPart_ = kThumb;
            // The inverse of computeThumb()'s position. With its numbers and a minimum of 0, a
            // thumb start of 92 gives (92 - 16) * 90 / 152 + 0.5 = 45.5, cut to 45. If the thumb
            // has no room to move, the divisor would not be positive, and the middle of the range
            // is taken.
            const float x = trackLength_ > thumbLength_
                                ? float(value->getMin()) + float(m - grab - endSize_) * float(range_) / float(trackLength_ - thumbLength_) + 0.5f
                                : float(value->getMin()) + float(range_) / 2.0f + 0.5f;
            // The mouse may be dragged far past the bar; the result is held within int32 first and
            // then within the value's own limits.
            target = value->constrain(saturate(double(x)));
            break;
        }
        case Gesture::kNothing: break;
        }
        // The value is edited when the target moves, so a mouse held still in a drag causes no
        // repeated edits. The thumb is then computed anew from what the value holds.
        if (target != lastSet) {
            lastSet = target;
            value->editInt(target);
            thumb = computeThumb();
        }
        if (!controller || !controller->yieldStep())
            break;
        UPoint mouse;
        int32_t n = m;
        // If the mouse position can't be had, the last known one stays in force.
        if (getMousePosition(mouse))
            n = along(mouse);
        if (gesture != Gesture::kDrag) {
            const int32_t edge = start(thumb) + (gesture == Gesture::kPageBack ? 0 : thumbLength_);
            const int32_t previousEdge = start(previous) + (gesture == Gesture::kPageBack ? 0 : thumbLength_);
            // The press becomes a drag when the mouse crosses the thumb's leading edge or a step
            // carries that edge across the mouse. Paging forward with the mouse at 120, a thumb
            // moving from 92 to 109 with length 16 takes its edge from 108 to 125, past the mouse;
            // the drag then starts with a grab of 11.
            if (signOf(m - edge) != signOf(n - edge) || signOf(n - edge) != signOf(n - previousEdge)) {
                gesture = Gesture::kDrag;
                pressedPart_ = kThumb;
                grab = n - start(thumb);
            }
        }
        updateNow();
        if (gesture != Gesture::kDrag) {
            bool running = true;
            // Waits for the next repeat but keeps yielding, and ends early on release. The
            // unsigned difference stays right when the tick count wraps round.
            while (running && ticks() - started < delay && getMouseButtons() != 0)
                running = controller->yieldStep();
            if (!running)
                break;
            delay = kNextRepeat;
        }
        if (getMouseButtons() == 0)
            break;
        m = n;
    }
    // Cleared before the redraw so that the button appears released, and before the window hears
    // that scrolling is done.
    pressedPart_ = kNoPart;
    updateNow();
    tellWindow("ScrollDone");
    return true;
}

bool UBitmapScrollBar::sizeChanged(const URect& previousSize)
{
    // The thumb's length and place depend on the bar's whole length, so a change of size redraws
    // everything.
    invalidRect(URect(0, 0, getWidth(), getHeight()));
    return UControl::sizeChanged(previousSize);
}

void UBitmapScrollBar::updateSizeFromFrame()
{
    const URect& frame = getFrameRect();
    // The thickness comes from the track bitmap and the length from the frame; without that bitmap
    // the thickness is 0.
    if (vertical_)
        setRects(frame, URect(0, 0, widthOf(bitmap(2)), frame.getHeight()));
    else
        setRects(frame, URect(0, 0, frame.getWidth(), heightOf(bitmap(2))));
}

int64_t UBitmapScrollBar::notify(FMessage* message)
{
    if (!message || !message->isId("Wheel"))
        return UControl::notify(message);
    // A vertical bar scrolls by the wheel's turns, not by the sideways wheel's.
    if (vertical_ && message->getInt("Axis") == 2)
        return 1;
    UController* controller = UController::instance();
    // Without a controller the modifiers are unknown and the wheel turns by the normal step.
    const bool fine = controller && (controller->getModifiers() & UModifier::kShift) != 0;
    turnScrollValueByWheel(value_, message->getFloat("Distance"), vertical_, fine ? kFineWheelStep : kWheelStep);
    return 1;
}

} // namespace vorn
