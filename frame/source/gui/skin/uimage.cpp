// The image views, their creation by style, and the repeated, fitted and margin bitmap drawing.
#include "gui/skin/uimage.h"

#include "base/saturatedcoordinate.h"
#include "collect/fmessage.h"
#include "gui/graphics/ubitmap.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uanimatedimage.h"
#include "gui/skin/ucustomimage.h"
#include "gui/skin/ustretchedbitmapcache.h"
#include "gui/values/ubitmapvalue.h"
#include "gui/values/uvalue.h"

#include <algorithm>
#include <new>

namespace vorn {

namespace {

// The repeated draws and the scaled branch of drawBitmapFitted copy with kModeCopy. Margin pieces,
// tiles and the centred unscaled bitmap go through kModeKeyed.
constexpr int16_t kModeCopy = 4;
constexpr int16_t kModeKeyed = 3;
constexpr int32_t kDefaultMargin = 18;

// Rectangles that merely share an edge do not meet, since their common part is empty.
bool meets(const Rect& a, const Rect& b)
{
    Rect common;
    return Rect::getIntersection(a, b, common) && !common.isEmpty();
}

// One piece: source to destination when the destination meets the update rectangle.
void piece(UDrawPort& port, UBitmap* bitmap, const Rect& source, const Rect& destination, const Rect& update,
           int16_t mode)
{
    // Empty pieces are normal here: a margin of 0 makes an empty cap or corner, and the callers
    // leave it to this test to skip them.
    if (source.isEmpty() || destination.isEmpty() || !meets(destination, update))
        return;
    port.drawBitmap(bitmap, URect(source), URect(destination), mode);
}

// The source repeated unscaled over the area from its top-left corner, the last repetitions cut.
// Only the repetitions that meet the update rectangle are walked, in 64 bits: an area may span
// the coordinate range.
void tile(UDrawPort& port, UBitmap* bitmap, const Rect& source, const Rect& area, const Rect& update)
{
    const int32_t w = source.getWidth();
    const int32_t h = source.getHeight();
    Rect visible;
    if (w <= 0 || h <= 0 || area.isEmpty() || !Rect::getIntersection(area, update, visible) || visible.isEmpty())
        return;
    // Rounds down to the repetition that contains the visible edge, so the pattern stays anchored
    // to the area whatever part is updated. With area.left 0, a width of 10 and visible.left 25
    // the walk starts at 20.
    const int64_t firstX = area.left + (int64_t(visible.left) - area.left) / w * w;
    const int64_t firstY = area.top + (int64_t(visible.top) - area.top) / h * h;
    for (int64_t y = firstY; y < visible.bottom; y += h) {
        const int32_t rows = int32_t(std::min<int64_t>(h, area.bottom - y));
        for (int64_t x = firstX; x < visible.right; x += w) {
            // The source is cut by the same amount as the destination, which keeps the last column
            // unscaled: with area.right 35 and x at 30 only 5 of 10 columns are drawn.
            const int32_t columns = int32_t(std::min<int64_t>(w, area.right - x));
            piece(port, bitmap, Rect(source.left, source.top, source.left + columns, source.top + rows),
                  Rect(int32_t(x), int32_t(y), int32_t(x + columns), int32_t(y + rows)), update, kModeKeyed);
        }
    }
}

// The first of the places start, start + step, start + 2 * step ... at or after bound; a
// repeated drawing walks only the repetitions from the first that can meet the update
// rectangle, in 64 bits: an area may span the coordinate range.
int64_t firstStepFrom(int64_t start, int64_t step, int64_t bound)
{
    return bound <= start ? start : start + (bound - start + step - 1) / step * step;
}

// Where the full repetitions of step from start stop before end: the remainder's place.
int64_t stepsEnd(int64_t start, int64_t step, int64_t end)
{
    return start + std::max<int64_t>(0, (end - start) / step) * step;
}

// Margins that leave every side 0 become the default on every side.
Rect nineMargins(const Rect& margins)
{
    if (margins.left + margins.top + margins.right + margins.bottom == 0)
        return Rect(kDefaultMargin, kDefaultMargin, kDefaultMargin, kDefaultMargin);
    return margins;
}

// The nine pieces of the margins over the area: corners, edges and centre, with their sources.
struct NinePieces
{
    Rect source[9];
    Rect destination[9];
};

// Four cuts per axis give three columns and three rows, and neighbouring pieces share a cut, so no
// gap opens between them. A bitmap 60 wide with side margins of 18 has source columns 0-18, 18-42
// and 42-60; over an area from 0 to 200 they go to 0-18, 18-182 and 182-200.
NinePieces ninePieces(UBitmap* bitmap, const Rect& area, const Rect& m)
{
    const int32_t bw = bitmap->getWidth();
    const int32_t bh = bitmap->getHeight();
    const int32_t xs[4] = {0, m.left, bw - m.right, bw};
    const int32_t ys[4] = {0, m.top, bh - m.bottom, bh};
    const int32_t xd[4] = {area.left, area.left + m.left, area.right - m.right, area.right};
    const int32_t yd[4] = {area.top, area.top + m.top, area.bottom - m.bottom, area.bottom};
    NinePieces pieces;
    for (int32_t row = 0; row < 3; ++row) {
        for (int32_t column = 0; column < 3; ++column) {
            // Stored row by row, so the corners are 0, 2, 6 and 8 and the centre is 4. drawNine
            // depends on this numbering.
            pieces.source[row * 3 + column] = Rect(xs[column], ys[row], xs[column + 1], ys[row + 1]);
            pieces.destination[row * 3 + column] = Rect(xd[column], yd[row], xd[column + 1], yd[row + 1]);
        }
    }
    return pieces;
}

// How drawNine fills what lies between the corners. kTiled repeats the edges and the centre,
// kScaled stretches them, and kBorder repeats the edges but leaves the centre undrawn.
enum class Fill
{
    kTiled,
    kScaled,
    kBorder,
};

void drawNine(UDrawPort& port, const Rect& area, const Rect& update, UBitmap* bitmap, const Rect& margins, Fill fill)
{
    // Tested before ninePieces, which reads the bitmap's size without checking for null.
    if (!bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0)
        return;
    const NinePieces pieces = ninePieces(bitmap, area, margins);
    for (int32_t i = 0; i < 9; ++i) {
        const bool corner = i == 0 || i == 2 || i == 6 || i == 8;
        if (i == 4 && fill == Fill::kBorder)
            continue;
        const Rect& source = pieces.source[i];
        const Rect& destination = pieces.destination[i];
        if (corner) {
            // Corners stay unscaled at their corners of the area.
            const Rect placed(destination.left, destination.top, destination.left + source.getWidth(),
                              destination.top + source.getHeight());
            piece(port, bitmap, source, placed, update, kModeKeyed);
        } else if (fill == Fill::kScaled) {
            piece(port, bitmap, source, destination, update, kModeKeyed);
        } else {
            tile(port, bitmap, source, destination, update);
        }
    }
}

// A frame without a size takes the bitmap's, each direction on its own: (10, 10, 10, 10) with a 32
// by 16 bitmap becomes (10, 10, 42, 26), while a frame 100 wide and 0 high keeps its width.
// Without a bitmap the frame stays as it is.
Rect adjustedFrame(const URect& frame, UBitmap* bitmap)
{
    Rect adjusted = frame;
    if (bitmap) {
        // A skin may place the image anywhere: the far edge stays inside the coordinate range.
        if (adjusted.getWidth() <= 0)
            adjusted.right = saturatedCoordinate(int64_t(adjusted.left) + bitmap->getWidth());
        if (adjusted.getHeight() <= 0)
            adjusted.bottom = saturatedCoordinate(int64_t(adjusted.top) + bitmap->getHeight());
    }
    return adjusted;
}

} // namespace

// ---- bitmap drawing ----

void drawBitmapRepeatedH(UDrawPort& port, UBitmap* bitmap, const Rect& area, const Rect& update)
{
    const int32_t w = bitmap ? bitmap->getWidth() : 0;
    if (w <= 0)
        return;
    const int32_t height = area.getHeight();
    // The last place where a full copy still fits; beyond it only the remainder below is drawn.
    const int64_t last = int64_t(area.right) - w;
    // Copies that only touch the update rectangle are drawn too: with copies 10 wide from 0 and
    // update.left 30, the walk starts at 20.
    for (int64_t x = firstStepFrom(area.left, w, int64_t(update.left) - w); x <= last && x <= update.right; x += w)
        port.drawBitmap(bitmap, URect(0, 0, w, height), URect(int32_t(x), area.top, int32_t(x + w), area.bottom),
                        kModeCopy);
    // An area from 0 to 35 with copies 10 wide leaves 5 columns at 30. An area narrower than the
    // bitmap has no full copy and is drawn entirely by this step.
    const int64_t x = stepsEnd(area.left, w, area.right);
    if (x < area.right && update.right >= x)
        port.drawBitmap(bitmap, URect(0, 0, int32_t(area.right - x), height),
                        URect(int32_t(x), area.top, area.right, area.bottom), kModeCopy);
}

// The same walk as drawBitmapRepeatedH turned by 90 degrees: full copies downward, then the cut
// remainder at the bottom, with the source as wide as the area.
void drawBitmapRepeatedV(UDrawPort& port, UBitmap* bitmap, const Rect& area, const Rect& update)
{
    const int32_t h = bitmap ? bitmap->getHeight() : 0;
    if (h <= 0)
        return;
    const int32_t width = area.getWidth();
    const int64_t last = int64_t(area.bottom) - h;
    for (int64_t y = firstStepFrom(area.top, h, int64_t(update.top) - h); y <= last && y <= update.bottom; y += h)
        port.drawBitmap(bitmap, URect(0, 0, width, h), URect(area.left, int32_t(y), area.right, int32_t(y + h)),
                        kModeCopy);
    const int64_t y = stepsEnd(area.top, h, area.bottom);
    if (y < area.bottom && update.bottom >= y)
        port.drawBitmap(bitmap, URect(0, 0, width, int32_t(area.bottom - y)),
                        URect(area.left, int32_t(y), area.right, area.bottom), kModeCopy);
}

// Covers the common part of area and update in strips one bitmap high and leaves each strip to
// drawBitmapRepeatedH. A common part 35 high with a bitmap 16 high gives two full strips and one
// of 3 rows.
void drawBitmapRepeated(UDrawPort& port, UBitmap* bitmap, const Rect& area, const Rect& update)
{
    const int32_t h = bitmap ? bitmap->getHeight() : 0;
    if (h <= 0)
        return;
    Rect clipped(std::max(area.left, update.left), std::max(area.top, update.top), std::min(area.right, update.right),
                 std::min(area.bottom, update.bottom));
    // When area and update do not overlap, the far edges come out before the near ones. Raising
    // them to zero size makes both the loop and the last strip draw nothing.
    clipped.right = std::max(clipped.right, clipped.left);
    clipped.bottom = std::max(clipped.bottom, clipped.top);
    int32_t y = clipped.top;
    for (; y <= clipped.bottom - h; y += h) {
        if (update.bottom >= y && y + h >= update.top)
            drawBitmapRepeatedH(port, bitmap, Rect(clipped.left, y, clipped.right, y + h), update);
    }
    if (y < clipped.bottom && update.bottom >= y)
        drawBitmapRepeatedH(port, bitmap, Rect(clipped.left, y, clipped.right, clipped.bottom), update);
}

// Scales, keeping the proportions, when forced or when the bitmap does not fit; otherwise the
// bitmap is centred at its own size. Without force it is therefore never enlarged.
void drawBitmapFitted(UDrawPort& port, UBitmap* bitmap, const Rect& destination, bool force)
{
    const int32_t bw = bitmap ? bitmap->getWidth() : 0;
    const int32_t bh = bitmap ? bitmap->getHeight() : 0;
    if (bw <= 0 || bh <= 0)
        return;
    const int32_t dw = destination.getWidth();
    const int32_t dh = destination.getHeight();
    const URect source(0, 0, bw, bh);
    if (force || dw < bw || dh < bh) {
        // In 64 bits: a destination as wide or high as the coordinate range overflows the
        // product. Each length taken is within the destination's.
        const int64_t scaledHeight = int64_t(dw) * bh / bw;
        // The height that belongs to the full width decides which side limits. A 100 by 50 bitmap
        // forced into 200 by 50 would need a height of 100, so the height limits: it is drawn 100
        // wide, 50 from the left. Into 60 by 60 it is drawn 60 by 30, 15 from the top.
        if (dh < scaledHeight) {
            const int32_t scaledWidth = int32_t(int64_t(bw) * dh / bh);
            const int32_t left = destination.left + (dw - scaledWidth) / 2;
            port.drawBitmap(bitmap, source, URect(left, destination.top, left + scaledWidth, destination.bottom),
                            kModeCopy);
        } else {
            const int32_t top = destination.top + int32_t((dh - scaledHeight) / 2);
            port.drawBitmap(bitmap, source,
                            URect(destination.left, top, destination.right, top + int32_t(scaledHeight)), kModeCopy);
        }
        return;
    }
    port.drawBitmapAt(bitmap, UPoint(destination.left + (dw - bw) / 2, destination.top + (dh - bh) / 2), kModeKeyed);
}

// Draws a left cap, a repeated middle and a right cap, all at the bitmap's own height; the area's
// height is not used.
void drawBitmapMarginsH(UDrawPort& port, const Rect& area, const Rect& update, UBitmap* bitmap, const Rect& margins)
{
    if (!bitmap)
        return;
    const int32_t bw = bitmap->getWidth();
    const int32_t bh = bitmap->getHeight();
    const int32_t left = margins.left;
    const int32_t right = margins.right;
    piece(port, bitmap, Rect(0, 0, left, bh), Rect(area.left, area.top, area.left + left, area.top + bh), update,
          kModeKeyed);
    // Margins that use up the whole bitmap leave no middle to repeat. The step would then not be
    // positive, so only the caps are drawn.
    const int32_t middle = bw - left - right;
    if (middle > 0) {
        const int64_t start = int64_t(area.left) + left;
        const int64_t end = int64_t(area.right) - right;
        // The + 1 skips copies that merely end at update.left. With a bitmap 50 wide, margins of
        // 10 and an area from 0 to 100, copies of 30 columns start at 10, 40 and 70, the last cut
        // to 20 at the right cap.
        for (int64_t x = firstStepFrom(start, middle, int64_t(update.left) - middle + 1); x < end && x < update.right;
             x += middle) {
            const int64_t stop = std::min(x + middle, end);
            piece(port, bitmap, Rect(left, 0, int32_t(left + (stop - x)), bh),
                  Rect(int32_t(x), area.top, int32_t(stop), area.top + bh), update, kModeKeyed);
        }
    }
    piece(port, bitmap, Rect(bw - right, 0, bw, bh), Rect(area.right - right, area.top, area.right, area.top + bh),
          update, kModeKeyed);
}

// Works on a band of the bitmap that starts at sourceOffset and is sourceHeight high; a negative
// height means the bitmap's full height. With offset 40, height 20 and margins of 5, the top cap
// comes from rows 40-45, the middle from 45-55 and the bottom cap from 55-60.
void drawBitmapMarginsV(UDrawPort& port, const Rect& area, const Rect& update, UBitmap* bitmap, const Rect& margins,
                        int32_t sourceOffset, int32_t sourceHeight)
{
    if (!bitmap)
        return;
    const int32_t bw = bitmap->getWidth();
    const int32_t bh = sourceHeight < 0 ? bitmap->getHeight() : sourceHeight;
    const int32_t top = margins.top;
    const int32_t bottom = margins.bottom;
    piece(port, bitmap, Rect(0, sourceOffset, bw, sourceOffset + top), Rect(area.left, area.top, area.left + bw, area.top + top),
          update, kModeKeyed);
    const int32_t middle = bh - top - bottom;
    const int64_t start = int64_t(area.top) + top;
    const int64_t end = int64_t(area.bottom) - bottom;
    if (middle > 0) {
        for (int64_t y = firstStepFrom(start, middle, int64_t(update.top) - middle + 1); y < end && y < update.bottom;
             y += middle) {
            const int64_t stop = std::min(y + middle, end);
            piece(port, bitmap, Rect(0, sourceOffset + top, bw, int32_t(sourceOffset + top + (stop - y))),
                  Rect(area.left, int32_t(y), area.left + bw, int32_t(stop)), update, kModeKeyed);
        }
    }
    // The bottom cap lies where the middle stopped.
    const int32_t y = int32_t(middle > 0 && start < end ? end : start);
    piece(port, bitmap, Rect(0, sourceOffset + bh - bottom, bw, sourceOffset + bh),
          Rect(area.left, y, area.left + bw, y + bottom), update, kModeKeyed);
}

// Uses the margins as given, since the default for zero margins is applied in the UMarginImage
// constructor. Called with zero margins, it has only the centre piece left, which tiles the whole
// bitmap over the area.
void drawBitmapTiledMargins(UDrawPort& port, const Rect& area, const Rect& update, UBitmap* bitmap,
                            const Rect& margins)
{
    drawNine(port, area, update, bitmap, margins, Fill::kTiled);
}

void drawBitmapScaledMargins(UDrawPort& port, const Rect& area, const Rect& update, UBitmap* bitmap,
                             const Rect& margins)
{
    drawNine(port, area, update, bitmap, margins, Fill::kScaled);
}

// With zero margins nothing is drawn, because the corners and edges are empty and the centre is
// left out.
void drawBitmapTiledBorder(UDrawPort& port, const Rect& area, const Rect& update, UBitmap* bitmap,
                           const Rect& margins)
{
    drawNine(port, area, update, bitmap, margins, Fill::kBorder);
}

// ---- UImage ----

UImage::UImage() : UView(URect(), ConstString("")) {}

// The base view needs its final frame before any member exists, so the size is taken from the
// bitmap argument and not from the list. addBitmap then takes the image's own reference and makes
// the bitmap current.
UImage::UImage(const URect& frame, UBitmap* bitmap) : UView(URect(adjustedFrame(frame, bitmap)), ConstString(""))
{
    if (bitmap)
        addBitmap(bitmap);
}

UImage::UImage(const UImage& other)
    : UView(other), bitmaps_(other.bitmaps_), target_(other.target_), drawingMode_(other.drawingMode_)
{
    // The copied list holds plain pointers, and the destructor of each image releases every entry,
    // so the copy needs a reference of its own for each.
    for (UBitmap* bitmap : bitmaps_)
        bitmap->addRef();
    // Set before setValue, which may replace both the list and the current bitmap when the value
    // holds a bitmap.
    current_ = other.current_;
    if (other.value_)
        setValue(other.value_);
}

UImage::~UImage()
{
    if (value_) {
        // The value may outlive this image, so the registration must go first or the value would
        // later notify a destroyed object. Releasing comes second because it can destroy the
        // value.
        FObject::removeDependent(static_cast<IDependent*>(value_), this);
        value_->release();
    }
    for (UBitmap* bitmap : bitmaps_)
        bitmap->release();
}

// The low 16 bits choose the class, and a combination without a case of its own gives a plain
// UImage. Null means that memory ran out or that a custom image was asked for without a bitmap.
// The object is returned as a bare pointer that nothing here keeps.
UImage* UImage::createForStyle(const URect& frame, UBitmap* bitmap, int32_t style, const Rect& margins)
{
    switch (style & 0xFFFF) {
    case kScale:
        // Only the high bits are handed on; UScaledImage tests them for kKeepAspect.
        return new (std::nothrow) UScaledImage(frame, bitmap, style & ~0xFFFF);
    case kHRepeat:
    case kVRepeat:
    case kHRepeat | kVRepeat:
        return new (std::nothrow) URepeatedImage(frame, bitmap, style);
    case kHRepeatMargin:
        return new (std::nothrow) UMarginImage(frame, bitmap, style, margins, UMarginImage::kRepeatedHorizontal);
    case kVRepeatMargin:
        return new (std::nothrow) UMarginImage(frame, bitmap, style, margins, UMarginImage::kRepeatedVertical);
    case kTiledMargin:
        return new (std::nothrow) UMarginImage(frame, bitmap, style, margins, UMarginImage::kTiled);
    case kTiledMargin | kScale:
        return new (std::nothrow) UMarginImage(frame, bitmap, style, margins, UMarginImage::kScaled);
    case kTiledBorder:
        return new (std::nothrow) UMarginImage(frame, bitmap, style, margins, UMarginImage::kTiledBorder);
    case kHCacheScale:
        return new (std::nothrow) UCachedScaledImage(frame, bitmap, 9);
    case kVCacheScale:
        return new (std::nothrow) UCachedScaledImage(frame, bitmap, 10);
    case kAnimate:
    case kAnimate | kScale:
        // The high bits are cut off here and for the custom image, whereas the repeated and margin
        // images receive the whole style.
        return new (std::nothrow) UAnimatedImage(frame, bitmap, style & 0xFFFF, nullptr, 17);
    case kCustom:
    case kCustom | kScale:
        return bitmap ? new (std::nothrow) UCustomImage(frame, bitmap, style & 0xFFFF, nullptr) : nullptr;
    default:
        return new (std::nothrow) UImage(frame, bitmap);
    }
}

bool UImage::selectBitmap(int16_t index)
{
    // An index outside the list is not an error: with two bitmaps, -1 or 2 leaves no current
    // bitmap, and the image draws nothing until another is selected.
    UBitmap* chosen = index >= 0 && index < int16_t(bitmaps_.size()) ? bitmaps_[size_t(index)] : nullptr;
    if (chosen != current_) {
        current_ = chosen;
        invalidate();
    }
    return true;
}

// Replaces only the current bitmap; the others stay in the list. The new one goes to the end, so
// indices can shift: with A, B, C and B current, setting D gives A, C, D with D at index 2.
bool UImage::setBitmap(UBitmap* bitmap)
{
    // Held while the current one goes: it may be that bitmap, held only by this image.
    IPtr<UBitmap> kept(bitmap);
    if (current_) {
        auto found = std::find(bitmaps_.begin(), bitmaps_.end(), current_);
        if (found != bitmaps_.end()) {
            // Removes one entry and drops one reference, which keeps the count right when the same
            // bitmap was added twice.
            bitmaps_.erase(found);
            current_->release();
        }
        // Clearing the pointer also makes selectBitmap see a change when the same bitmap is set
        // again, so the view is redrawn.
        current_ = nullptr;
    }
    if (!bitmap) {
        // selectBitmap is not reached on this path, so the redraw is requested here.
        invalidate();
        return true;
    }
    bitmap->addRef();
    bitmaps_.push_back(bitmap);
    selectBitmap(int16_t(bitmaps_.size() - 1));
    return true;
}

bool UImage::addBitmap(UBitmap* bitmap)
{
    if (!bitmap)
        return false;
    bitmap->addRef();
    bitmaps_.push_back(bitmap);
    // Without a current bitmap the first of the list is shown, which is not always the one just
    // added: after an index outside the list was selected, adding a third bitmap brings back the
    // first.
    if (!current_)
        selectBitmap(0);
    return true;
}

void UImage::removeAllBitmaps()
{
    for (UBitmap* bitmap : bitmaps_)
        bitmap->release();
    bitmaps_.clear();
    // The pointer refers into the list without a reference of its own, so it must not survive the
    // release above. No redraw is requested here.
    current_ = nullptr;
}

void UImage::setValue(UValue* value)
{
    // Besides saving work, this keeps the value from being released below and destroyed before it
    // is used again.
    if (value == value_)
        return;
    if (value_) {
        FObject::removeDependent(static_cast<IDependent*>(value_), this);
        value_->release();
    }
    value_ = value;
    if (!value_)
        return;
    value_->addRef();
    value_->addDependent(this);
    // Asks for an update with message 1, the number onChanged accepts.
    value_->deferUpdate(1);
    // A bitmap value supplies the picture itself and is read at once. For other values the bitmaps
    // already in the list stay, and onChanged reads the value as an index into them.
    if (value_->isTypeOf("UBitmapValue"))
        takeValueBitmap();
}

// The value must be a UBitmapValue, which both callers test before the cast. Emptying the list
// first clears the current bitmap, so even an unchanged bitmap is selected anew and redrawn.
void UImage::takeValueBitmap()
{
    removeAllBitmaps();
    if (UBitmap* bitmap = static_cast<UBitmapValue*>(value_)->getBitmap())
        addBitmap(bitmap);
    selectBitmap(0);
}

void UImage::onChanged(CmObject* changedObject, int32_t message)
{
    // Other messages, and changes of objects that are not the current value, are ignored.
    if (message != 1 || !value_ || changedObject != value_)
        return;
    if (value_->isTypeOf("UBitmapValue"))
        takeValueBitmap();
    else
        selectBitmap(int16_t(value_->getInt()));
}

bool UImage::drawWithPort(const URect& update)
{
    // The overrides of drawBitmap rely on this check: UScaledImage and UMarginImage use the
    // current bitmap without testing it for null.
    if (!current_)
        return false;
    UDrawPort port(this);
    // The area is in the view's own coordinates, starting at (0, 0) wherever the frame lies.
    drawBitmap(port, Rect(0, 0, getWidth(), getHeight()), update);
    return true;
}

bool UImage::drawContent(const URect& rect)
{
    return drawWithPort(rect);
}

void UImage::drawBitmap(UDrawPort& port, const Rect&, const Rect& update)
{
    drawBitmapClipped(port, current_, update);
}

// The bitmap lies unscaled at the view's origin, so the same rectangle serves as source and
// destination. A 32 by 32 bitmap with the update (10, -5, 100, 20) draws (10, 0, 32, 20).
void UImage::drawBitmapClipped(UDrawPort& port, UBitmap* bitmap, const Rect& update) const
{
    if (!bitmap)
        return;
    const int32_t left = std::max(0, update.left);
    const int32_t top = std::max(0, update.top);
    const int32_t right = std::min(update.right, bitmap->getWidth());
    const int32_t bottom = std::max(std::min(update.bottom, bitmap->getHeight()), top);
    if (left < right && top < bottom)
        port.drawBitmap(bitmap, URect(left, top, right, bottom), URect(left, top, right, bottom), drawingMode_);
}

// Does nothing without a target. If the message cannot be allocated the notification is dropped,
// and the mouse handling of the caller goes on.
void UImage::notifyTarget(const char* identifier, const UPoint& point)
{
    if (!target_)
        return;
    IPtr<FMessage> message = IPtr<FMessage>::adopt(new (std::nothrow) FMessage(identifier));
    if (!message)
        return;
    message->setObject("Where", new UPoint(point), true);
    message->setObject("View", this, false);
    target_->notify(message.get());
}

// The target is told first but has no say in the outcome: the result is that of UView. mouseUp and
// mouseMoved follow the same pattern.
bool UImage::mouseDown(const UPoint& point)
{
    notifyTarget("MouseDown", point);
    return UView::mouseDown(point);
}

bool UImage::mouseUp(const UPoint& point)
{
    notifyTarget("MouseUp", point);
    return UView::mouseUp(point);
}

bool UImage::mouseMoved(const UPoint& point)
{
    notifyTarget("MouseMove", point);
    return UView::mouseMoved(point);
}

// ---- kinds ----

URepeatedImage::URepeatedImage(const URect& frame, UBitmap* bitmap, int32_t flags)
    : UImage(frame, bitmap), flags_(flags)
{
}

void URepeatedImage::drawBitmap(UDrawPort& port, const Rect& area, const Rect& update)
{
    const bool horizontal = (flags_ & kHRepeat) != 0;
    const bool vertical = (flags_ & kVRepeat) != 0;
    if (horizontal && vertical)
        drawBitmapRepeated(port, getCurrentBitmap(), area, update);
    else if (horizontal)
        drawBitmapRepeatedH(port, getCurrentBitmap(), area, update);
    else
        drawBitmapRepeatedV(port, getCurrentBitmap(), area, update);
}

UScaledImage::UScaledImage(const URect& frame, UBitmap* bitmap, int32_t options)
    : UImage(frame, bitmap), options_(options)
{
}

bool UScaledImage::sizeChanged(const URect& previousSize)
{
    // A new size changes the scale of the whole picture, so redrawing only the newly uncovered
    // part would leave old pixels at the former scale.
    invalidate();
    return UImage::sizeChanged(previousSize);
}

// The update rectangle is not used: the whole bitmap is drawn each time. With kKeepAspect a bitmap
// smaller than the area is centred and not enlarged, and the modes of drawBitmapFitted replace the
// image's drawing mode.
void UScaledImage::drawBitmap(UDrawPort& port, const Rect& area, const Rect&)
{
    UBitmap* bitmap = getCurrentBitmap();
    if (options_ & kKeepAspect)
        drawBitmapFitted(port, bitmap, area, false);
    else
        port.drawBitmap(bitmap, URect(0, 0, bitmap->getWidth(), bitmap->getHeight()), URect(area), getDrawingMode());
}

UMarginImage::UMarginImage(const URect& frame, UBitmap* bitmap, int32_t style, const Rect& margins, Kind kind)
    : UImage(frame, bitmap),
      margins_(kind == kRepeatedHorizontal || kind == kRepeatedVertical ? margins : nineMargins(margins)), kind_(kind)
{
}

// One class serves five kinds, and each reports a name of its own. isTypeOf compares with this
// name, so the answer depends on the kind of the object.
const char* UMarginImage::className() const
{
    switch (kind_) {
    case kRepeatedHorizontal: return "URepeatedHorizontalMarginImage";
    case kRepeatedVertical: return "URepeatedVerticalMarginImage";
    case kTiled: return "UTiledMarginImage";
    case kScaled: return "UScaledMarginImage";
    case kTiledBorder: return "UTiledBorderImage";
    }
    return "UImage";
}

bool UMarginImage::isTypeOf(const char* name, bool askBase) const
{
    return classNameIs(name, className()) || (askBase && UImage::isTypeOf(name, true));
}

void UMarginImage::updateSizeFromFrame()
{
    UImage::updateSizeFromFrame();
    // In the nine-piece kinds the right and bottom pieces move with the size and the ones between
    // grow or shrink, so the whole view has to be drawn again.
    if (kind_ == kTiled || kind_ == kScaled || kind_ == kTiledBorder)
        invalidate();
}

void UMarginImage::drawBitmap(UDrawPort& port, const Rect& area, const Rect& update)
{
    UBitmap* bitmap = getCurrentBitmap();
    switch (kind_) {
    case kRepeatedHorizontal: drawBitmapMarginsH(port, area, update, bitmap, margins_); break;
    // Offset 0 and the full height make the whole bitmap the band to draw from.
    case kRepeatedVertical: drawBitmapMarginsV(port, area, update, bitmap, margins_, 0, bitmap->getHeight()); break;
    case kTiled: drawBitmapTiledMargins(port, area, update, bitmap, margins_); break;
    case kScaled: drawBitmapScaledMargins(port, area, update, bitmap, margins_); break;
    case kTiledBorder: drawBitmapTiledBorder(port, area, update, bitmap, margins_); break;
    }
}

UCachedScaledImage::UCachedScaledImage(const URect& frame, UBitmap* bitmap, int32_t cacheMode)
    : UImage(frame, bitmap), cacheMode_(cacheMode)
{
    // Without a bitmap there is nothing to stretch, so no cache is made and drawBitmap draws
    // nothing.
    if (bitmap)
        cache_ = std::make_unique<UStretchedBitmapCache>(bitmap, cacheMode);
}

UCachedScaledImage::UCachedScaledImage(const UCachedScaledImage& other) : UImage(other), cacheMode_(other.cacheMode_)
{
    if (other.cache_)
        cache_ = std::make_unique<UStretchedBitmapCache>(other.cache_->getSource(), cacheMode_);
}

// Defined here because destroying the cache through its unique_ptr needs the complete cache type,
// which this file includes.
UCachedScaledImage::~UCachedScaledImage() = default;

void UCachedScaledImage::drawBitmap(UDrawPort& port, const Rect& area, const Rect& update)
{
    if (cache_)
        cache_->draw(port, URect(area), URect(update));
}

} // namespace vorn
