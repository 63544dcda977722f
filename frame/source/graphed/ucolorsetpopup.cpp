// The colour-set pop-up, its swatch strip, and the colour set's measuring and strip runs.
#include "graphed/ucolorsetpopup.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/graphics/upolygon.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/values/uvalue.h"

#include <algorithm>

namespace vorn {

namespace {

// Lets the user pick a colour from a set through a strip of swatches, and draws the control that
// opens it. A click leads from the pop-up control's runPopup to the colour set, which creates the
// strip, runs it and turns the chosen cell into an entry index for the control's value. The strip
// has one cell more than the set has entries: cell 0 is the default colour and cell n is entry n -
// 1, so -1 stands for the default throughout.
constexpr const char16_t* kDefaultColorText = u"Default Color";
constexpr int32_t kBlack = 0;
constexpr int32_t kWhite = 1;
constexpr int32_t kGround = 4;
constexpr int32_t kOwnColour = 7;
constexpr int32_t kCellFrame = 11;
constexpr int32_t kStripFrame = 31;
constexpr int32_t kNameFont = 6;
constexpr int32_t kCaptionFont = 5;
constexpr int32_t kCaptionInset = 4;
constexpr int32_t kFrameGrowth = 4;
constexpr uint32_t kAddedStyle = 0x20200;
constexpr uint32_t kCentred = 0;
constexpr int32_t kMinimumSwatchHeight = 20;
constexpr int32_t kMaximumSwatchHeight = 60;

UScheme& currentScheme()
{
    return *UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme());
}

// Converts a copy, because toWideString works in place and the callers need text16 from a wide
// string.
String wide(const ConstString& text)
{
    String copy(text);
    copy.toWideString();
    return copy;
}

} // namespace

// ---- UColorSet: measuring and strip runs

void UColorSet::measureNames(URect& out) const
{
    const UFont& font = currentScheme().getFont(kNameFont);
    measureStringWithFont(font, kDefaultColorText, out);
    for (int32_t i = count() - 1; i >= 0; --i) {
        URect box;
        const String name = wide(names_[size_t(i)]);
        measureStringWithFont(font, name.text16(), box);
        // Width alone decides, so the result has the height of the widest text's box, not of the
        // tallest.
        if (box.getWidth() > out.getWidth())
            out = box;
    }
    out.top -= 2;
    out.bottom += 2;
}

bool UColorSet::popupStrip(int32_t& index, const UPoint& where, const UColor& defaultColour, UView* owner,
                           int32_t cellWidth, int32_t cellHeight)
{
    // The strip's margin moved over the point: the first swatch starts there.
    const UPoint at(where.x - UColorSwatchStrip::kMargin, where.y - UColorSwatchStrip::kMargin);
    // Only the height is limited: 12 becomes 20 and 80 becomes 60, while the cell width passes as
    // given.
    return runStrip(index, at, defaultColour, owner, cellWidth,
                    std::clamp(cellHeight, kMinimumSwatchHeight, kMaximumSwatchHeight));
}

bool UColorSet::runStrip(int32_t& index, const UPoint& where, const UColor& defaultColour, UView* owner,
                         int32_t cellWidth, int32_t cellHeight)
{
    // Holds the set while the pop-up runs, since events handled meanwhile may release the caller's
    // reference.
    IPtr<UColorSet> keepSelf(this);
    // The strip serves as both the view shown and the selector asked for cells, hence its two
    // places in the runPopup call.
    auto* strip = new UColorSwatchStrip(cellWidth, cellHeight, this, defaultColour, true);
    strip->setHover(index);
    int32_t row = -1;
    int32_t column = -1;
    const bool chosen = UPopupSelector::runPopup(strip, strip, owner, nullptr, where, row, column, 0);
    strip->release();
    // A run that ends without a chosen cell leaves index as it was on entry.
    if (!chosen || column < 0)
        return false;
    index = column - 1;
    return true;
}

int32_t UColorSet::runStripPopup(UColorSet* set, const UColor& defaultColour, const UPoint& where, UView* owner,
                                 int32_t index, int32_t cellWidth, int32_t cellHeight)
{
    if (!set)
        return index;
    // Turns an entry into its cell for the hover: entry 2 starts at cell 3, and -1 at cell 0.
    // Unlike popupStrip, this neither shifts the point by the margin nor limits the height.
    int32_t chosen = index + 1;
    return set->runStrip(chosen, where, defaultColour, owner, cellWidth, cellHeight) ? chosen : index;
}

// ---- UColorSwatchStrip

UColorSwatchStrip::UColorSwatchStrip(int32_t cellWidth, int32_t cellHeight, UColorSet* set, const UColor& defaultColour,
                                     bool measureNames)
    : UView(URect(), ConstString("")), set_(set), defaultColour_(defaultColour)
{
    const int32_t cells = (set_ ? set_->count() : 0) + 1;
    // Five entries with cells 16 wide give six cells and an area 96 wide. The area is stored apart
    // from the frame because long names widen only the frame.
    cellArea_ = URect(kMargin, kMargin, kMargin + cellWidth * cells, kMargin + cellHeight);
    URect frame = cellArea_;
    if (measureNames && set_) {
        URect names;
        set_->measureNames(names);
        // The widest name's box is put under the cells to reserve room for the caption drawn
        // there.
        names.moveTo(Point(cellArea_.left, cellArea_.bottom));
        frame.join(names);
    }
    frame.right += kFrameGrowth;
    frame.bottom += kFrameGrowth;
    setFrame(frame, false);
}

UColor UColorSwatchStrip::cellColor(int32_t index) const
{
    if (index == 0)
        return defaultColour_;
    return UColor(set_ ? set_->getColor(index - 1) : UColorSet::kWhite);
}

URect UColorSwatchStrip::getCellRect(int32_t index) const
{
    // Divides the stored area by the current count, so the cells still share the area if the set's
    // count changes after construction. In an area 96 wide with six cells, cell 2 runs from 32 to
    // 48 past the left edge.
    const int32_t cells = (set_ ? set_->count() : 0) + 1;
    const int32_t width = cellArea_.getWidth() / cells;
    return URect(cellArea_.left + index * width, cellArea_.top, cellArea_.left + (index + 1) * width,
                 cellArea_.bottom);
}

bool UColorSwatchStrip::drawContent(const URect&)
{
    UDrawPort port(this);
    const URect bounds = getSizeRect();
    port.setBrushColor(kGround);
    port.fillRect(bounds);
    port.setPenColor(kStripFrame);
    port.frameRect(bounds);
    const int32_t count = set_ ? set_->count() : 0;
    int32_t captionCentre = 0;
    for (int32_t i = 0; i <= count; ++i) {
        URect cell = getCellRect(i);
        const UColor colour = cellColor(i);
        if (i == hover_) {
            // The hovered cell gets a black ring: black is filled at an inset of 1, then the
            // colour at a total inset of 3. Its centre is kept for the caption.
            cell.insetUniform(1);
            port.setBrushColor(kBlack);
            port.fillRect(cell);
            cell.insetUniform(2);
            port.setBrush(UBrush(colour));
            port.fillRect(cell);
            captionCentre = (cell.left + cell.right) / 2;
        } else {
            cell.insetUniform(2);
            port.setBrush(UBrush(colour));
            port.fillRect(cell);
            port.setPenColor(kCellFrame);
            port.frameRect(cell);
        }
    }
    // Without a hovered cell no caption centre was found, so drawing ends here.
    if (hover_ < 0 || hover_ > count)
        return true;
    const String text = hover_ == 0 ? String(kDefaultColorText) : wide(set_->getName(hover_ - 1));
    port.setFont(getControlScheme(this).getFont(kCaptionFont));
    URect measured;
    port.measureString(text.text16(), measured);
    const int32_t width = measured.getWidth();
    // Adding the full width to the left edge keeps odd widths whole: 41 around 50 gives 30 to 71.
    caption_ = URect(captionCentre - width / 2, cellArea_.bottom, captionCentre - width / 2 + width, bounds.bottom);
    const int32_t leftLimit = bounds.left + kCaptionInset;
    const int32_t rightLimit = bounds.right - kCaptionInset;
    // A caption that fits is pushed back inside the limits: with limits 4 and 96, a width of 40
    // around 10 moves from -10..30 to 4..44. A wider one stays centred on its swatch.
    if (width <= rightLimit - leftLimit) {
        if (caption_.left < leftLimit)
            caption_ = URect(leftLimit, caption_.top, leftLimit + width, caption_.bottom);
        else if (caption_.right > rightLimit)
            caption_ = URect(rightLimit - width, caption_.top, rightLimit, caption_.bottom);
    }
    port.drawString(text.text16(), caption_, kCentred, 0);
    return true;
}

bool UColorSwatchStrip::findCell(const UPoint& point, int32_t& row, int32_t& column)
{
    // The cells as drawn: a caption wider than the cells widens the view, but not the cells.
    const int32_t cells = (set_ ? set_->count() : 0) + 1;
    const int32_t width = cellArea_.getWidth() / cells;
    if (width <= 0 || !getSizeRect().pointInside(point))
        return false;
    // Clamping gives the margins to the nearest cell, and the height of the point does not matter,
    // so pointing at the caption picks the cell above it. row is left alone, as there is one row.
    column = std::clamp((point.x - cellArea_.left) / width, 0, cells - 1);
    return true;
}

void UColorSwatchStrip::highlightCell(int32_t row, int32_t column, bool on)
{
    // Switching off is ignored: the last cell stays hovered until another replaces it, and
    // getSelection reports it as the choice.
    if (!on)
        return;
    hover_ = column;
    if (isShown())
        updateNow();
}

bool UColorSwatchStrip::getSelection(int32_t& row, int32_t& column)
{
    column = hover_;
    return hover_ >= 0;
}

// ---- UColorSetPopup

MetaClass UColorSetPopup::metaClass("UColorSetPopup", nullptr, nullptr, &UOptionPopup::metaClass);

UColorSetPopup::UColorSetPopup(UColorSet* set, const URect& frame, uint32_t style, UValue* value)
    : UOptionPopup(frame, style | kAddedStyle, value, ConstString(""), -1), set_(set), ownColour_(UColor(kOwnColour))
{
    if (set_)
        set_->addRef();
}

UColorSetPopup::UColorSetPopup(const UColorSetPopup& other)
    : UOptionPopup(other), set_(other.set_), colorIndex_(other.colorIndex_), ownColour_(other.ownColour_)
{
    if (set_)
        set_->addRef();
}

UColorSetPopup::~UColorSetPopup()
{
    if (set_)
        set_->release();
}

UColor UColorSetPopup::getDisplayColor() const
{
    if (colorIndex_ == -1 || !set_)
        return ownColour_;
    return UColor(set_->getColor(colorIndex_));
}

// Setting an index discards the own colour and setOwnColor discards the index, so the later call
// wins.
void UColorSetPopup::setColorIndex(int32_t index)
{
    colorIndex_ = index;
    ownColour_ = UColor(kOwnColour);
    invalidate();
}

void UColorSetPopup::setOwnColor(const UColor& colour)
{
    ownColour_ = colour;
    colorIndex_ = -1;
    invalidate();
}

bool UColorSetPopup::modifierHeld() const
{
    UController* controller = UController::instance();
    return controller && controller->getModifiers() != 0;
}

bool UColorSetPopup::mouseDown(const UPoint& point)
{
    if ((style_ & kClickNeedsModifier) && !modifierHeld())
        return false;
    return UOptionPopup::mouseDown(point);
}

int64_t UColorSetPopup::notify(FMessage* message)
{
    // A wheel turn without a modifier is answered with 0 and not passed to the base class.
    if (message && message->isId("Wheel") && (style_ & kWheelNeedsModifier) && !modifierHeld())
        return 0;
    return UOptionPopup::notify(message);
}

// The value comes first; at -1 the colour set through setColorIndex or setOwnColor shows instead.
UColor UColorSetPopup::shownColor() const
{
    const int32_t index = value_->getInt();
    if (index == -1)
        return getDisplayColor();
    return UColor(set_ ? set_->getColor(index) : UColorSet::kWhite);
}

bool UColorSetPopup::drawContent(const URect&)
{
    if ((style_ & kHideFirst) && !value_->isEnabled())
        return true;
    if (value_->getInt() == -1 && (style_ & kInvisible))
        return true;
    const UColor colour = shownColor();
    UDrawPort port(this);
    port.setBrush(UBrush(colour));
    port.fillRect(URect(0, 0, getWidth(), getHeight()));
    if (style_ & kMarker) {
        // Centres a triangle 4 wide and 8 high that points right. In a control of 24 by 20 its
        // corners are (10, 6), (14, 10) and (10, 14).
        const int32_t dx = (getWidth() - 4) / 2;
        const int32_t dy = (getHeight() - 8) / 2;
        UPolygon marker;
        marker.addPoint(dx, dy);
        marker.addPoint(dx + 4, dy + 4);
        marker.addPoint(dx, dy + 8);
        // White on dark colours and black on light ones keeps the marker visible; a luminance of
        // exactly 0.5 takes white.
        const int32_t markerColour = colour.getLuminance() <= 0.5f ? kWhite : kBlack;
        port.setBrushColor(markerColour);
        port.setPenColor(markerColour);
        port.fillPolygon(marker);
    }
    return true;
}

bool UColorSetPopup::runPopup(const UPoint&)
{
    if (style_ & kAlwaysNotify)
        return false;
    if (!set_)
        return true;
    // Both are held because the control and its value are used again after the strip has run, and
    // events handled during the run could release them.
    IPtr<UColorSetPopup> keepSelf(this);
    IPtr<UValue> keepValue(value_);
    URect visible;
    if (!getVisibleRect(visible))
        return true;
    // The strip opens at the top right corner of the visible part, converted because popupStrip
    // expects a screen point.
    UPoint corner(visible.right, visible.top);
    localToScreen(corner);
    // Value 2 hovers cell 3; choosing cell 1 returns 0, which is stored as entry 0. Choosing cell
    // 0 stores -1, and the control then shows the same display colour that was passed in as the
    // default swatch.
    int32_t index = value_->getInt() + 1;
    if (set_->popupStrip(index, corner, getDisplayColor(), this, kCellWidth, visible.getHeight()))
        value_->setInt(index, true);
    return true;
}

} // namespace vorn
