// UTextDisplay: the field layout beside the title, the border and the title, the text with its
// unit, font and colours by value state, the focus mark, tooltips and the click message to the
// value's controller.
#include "gui/controls/utextdisplay.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ustringvalue.h"
#include "gui/view/udragpack.h"
#include "gui/view/uframedrawport.h"

#include <algorithm>

namespace vorn {

namespace {

FUnknown* createTextDisplay() { return new UTextDisplay(); }

// The scheme's entries of the fields.
constexpr int32_t kDataFont = UScheme::kSmallDataFont;
constexpr int32_t kLabelFont = UScheme::kLabelFont;
constexpr int32_t kTextColour = UScheme::kDataFieldFore;
constexpr int32_t kDisabledTextColour = UScheme::kDataFieldForeInactive;
constexpr int32_t kTransparentTextColour = UScheme::kLabelColor;
constexpr int32_t kFieldBrush = UScheme::kDataFieldBack;
constexpr int32_t kLedFieldBrush = UScheme::kDataFieldLedBack;
constexpr int32_t kTitleColour = UScheme::kLabelColor;
constexpr int32_t kDisabledTitleColour = UScheme::kLabelColorInactive;
constexpr int32_t kBorderMetric = UScheme::kDataFieldBorder;
// Standard colours: the text at the default without a skin colour, the focus mark, the LED
// gadgets without a skin colour.
constexpr int32_t kDefaultTextColour = 1; // white
constexpr int32_t kFocusColour = 0;       // black
constexpr int32_t kLedGadgetColour = 1;   // white
constexpr int16_t kOpaque = 1;
constexpr int16_t kDottedPen = 1;
constexpr uint32_t kAlignRightText = 0x2;
constexpr uint32_t kAlignLeftText = 0x1;
// A field of a titled display without a value width.
constexpr int32_t kDefaultValueWidth = 100;
constexpr int32_t kMinimumTitleSpace = 20;
// The gap between the field and a title on its right.
constexpr int32_t kTitleTextInset = 5;

UScheme& schemeOf(const UView* view) { return getControlScheme(view); }

UFont dataFont(const UView* view)
{
    UFont font(schemeOf(view).getFont(kDataFont));
    font.setColor(schemeOf(view).getColor(kTextColour));
    font.setStyle(kOpaque);
    return font;
}

UFont labelFont(const UView* view) { return UFont(schemeOf(view).getFont(kLabelFont)); }

const UColor& ledGadgetColour(const UView* view)
{
    // A function-local static is initialised once, with the view of the first caller. Later calls
    // ignore their view, so a scheme change does not alter the colour.
    static const UColor colour = [view] {
        UColor c;
        schemeOf(view).getNamedColor("datafieldledgadget", kLedGadgetColour, c);
        return c;
    }();
    return colour;
}

// The text a drag pack carries; false when it has none.
bool textOfPack(UDragPack* pack, String& text)
{
    IDataPackage* objects = pack ? pack->getObjects() : nullptr;
    return objects && objects->hasText() && objects->getText(text);
}

// The value with one more reference, or a new empty text value; the caller releases it once
// the control holds its own reference.
UValue* retainedOrNewString(UValue* value)
{
    if (!value)
        return new UStringValue();
    value->addRef();
    return value;
}

} // namespace

MetaClass UTextDisplay::metaClass("UTextDisplay", createTextDisplay, nullptr, &UControl::metaClass);

// The empty title makes hasTitle false, so the value width stays -1 and the field takes the whole
// frame.
UTextDisplay::UTextDisplay() : UTextDisplay(URect(), 0, nullptr, ConstString(""), -1) {}

UTextDisplay::UTextDisplay(const URect& frame, uint32_t style, UValue* value, const ConstString& title,
                           int32_t valueWidth)
    : UControl(frame, title, retainedOrNewString(value), style),
      valueWidth_(valueWidth)
{
    // Balances the reference added by retainedOrNewString. A passed value ends up with just the
    // control's own reference added, and a new one belongs to the control alone.
    value_->release();
    // Starting values only: getTextFont and getFieldBrush ignore font_ and brush_ until the
    // matching ownLook_ bit is set, and ask the scheme on each call instead.
    font_ = dataFont(this);
    brush_.assign(schemeOf(this).getBrush(kFieldBrush));
    ledColor_ = ledGadgetColour(this);
    if (hasTitle() && valueWidth_ < 0) {
        const int32_t width = frame.getWidth();
        int32_t chosen = kDefaultValueWidth;
        if (hasStyle(kSizeDisplay)) {
            // The field gets what the title and gap leave over. A frame 200 wide with a title of
            // 60 gives 200 - 60 - 6 = 134; a border of 2 takes 4 more and leaves 130, while a
            // bordered LED display gives up just 1 and keeps 133.
            chosen = wrapCoordinate(int64_t(width) - getTitleWidth() - kTitleGap);
            if (hasStyle(kBorder))
                chosen = wrapCoordinate(int64_t(chosen) - (hasStyle(kLed) ? 1 : 2 * int64_t(getBorderWidth())));
        }
        // At least 20 units stay free for the title: the default 100 in a frame 90 wide becomes
        // 70. A frame narrower than 20 gives a negative width, which updateSizeFromFrame treats as
        // no value width.
        valueWidth_ = std::min(chosen, wrapCoordinate(int64_t(width) - kMinimumTitleSpace));
        // Reached only when the width is chosen here; a display given its width explicitly keeps
        // alignment 0.
        alignment_ = kAlignLeft;
    }
    // Must come after the width is settled, because the layout reads valueWidth_.
    UTextDisplay::updateSizeFromFrame();
}

// ownLook_ has to travel with the font, brush and title colour, since its bits say which of them
// are in use.
UTextDisplay::UTextDisplay(const UTextDisplay& other)
    : UControl(other), font_(other.font_), brush_(other.brush_), titleColor_(other.titleColor_),
      alignment_(other.alignment_), ownLook_(other.ownLook_), valueWidth_(other.valueWidth_), unit_(other.unit_),
      ledColor_(other.ledColor_)
{
}

void UTextDisplay::updateSizeFromFrame()
{
    const URect& frame = getFrameRect();
    URect field(0, 0, frame.getWidth(), frame.getHeight());
    if (hasStyle(kBorder)) {
        const int32_t e = getBorderWidth();
        // The border comes off first, so the value width below counts the inside of the border
        // only. The arithmetic runs in 64 bits to avoid signed overflow before the result is
        // brought back to a coordinate.
        field = URect(e, e, wrapCoordinate(int64_t(field.right) - e), wrapCoordinate(int64_t(field.bottom) - e));
    }
    if (valueWidth_ > 0) {
        // With this style the field sits at the right end of the frame and the title to its left.
        // For a frame 200 wide, a border of 2 and a value width of 100, the field runs from 98 to
        // 198; without the style it runs from 2 to 102.
        if (hasStyle(kTitleRight))
            field.left = wrapCoordinate(int64_t(field.right) - valueWidth_);
        else
            field.right = wrapCoordinate(int64_t(field.left) + valueWidth_);
    } else if (hasStyle(kTitleRight)) {
        // Without a value width the field starts after the title: border 2, title 60 and gap 6 put
        // its left edge at 68. Without this style the field fills the frame inside the border.
        field.left = wrapCoordinate(int64_t(field.left) + getTitleWidth() + kTitleGap);
    }
    setRects(frame, field);
}

bool UTextDisplay::hasTitle() const { return !name_.isEmpty() && !hasStyle(kNoTitle); }

int32_t UTextDisplay::getTitleWidth() const
{
    return name_.isEmpty() ? 0 : getStringWidthWithFont(labelFont(this), name_.text16());
}

int32_t UTextDisplay::getTextInset() const
{
    // The low four bits hold the horizontal alignment, so left with top (0x11) still counts as
    // left. The border is tested before transparency, so a bordered transparent display gets the
    // bordered inset.
    const bool left = (alignment_ & 0xF) == kAlignLeft;
    if (hasStyle(kBorder))
        return left ? 5 : 1;
    if (hasStyle(kTransparent))
        return 0;
    return left ? 3 : 0;
}

int32_t UTextDisplay::getBorderWidth() const { return schemeOf(this).getMetric(kBorderMetric); }

const UBrush& UTextDisplay::getFieldBrush() const
{
    // A brush set by setBackgroundBrush wins over the LED style as well as the standard look.
    if ((ownLook_ & kOwnBrush) != 0)
        return brush_;
    return schemeOf(this).getBrush(hasStyle(kLed) ? kLedFieldBrush : kFieldBrush);
}

void UTextDisplay::setTextFont(const UFont& font)
{
    font_ = font;
    font_.setStyle(kOpaque);
    ownLook_ |= kOwnFont;
    // Replaces the colour of the font just stored, which getTextFont would otherwise keep for an
    // enabled value. This happens only here, so setting the style bit later has no effect on a
    // font already given.
    if (hasStyle(kLedMixmap))
        font_.setColor(schemeOf(this).getColor(kTextColour));
}

void UTextDisplay::setBackgroundBrush(const UBrush& brush)
{
    brush_.assign(brush);
    ownLook_ |= kOwnBrush;
}

void UTextDisplay::setTitleColor(const UColor& colour)
{
    titleColor_ = colour;
    ownLook_ |= kOwnTitleColor;
}

void UTextDisplay::setValueWidth(int32_t width)
{
    // There is no lower limit: zero or a negative width switches to the layout without a value
    // width, and the automatic choice of the constructor is not repeated.
    valueWidth_ = std::min(width, getFrameRect().getWidth());
    updateSizeFromFrame();
}

void UTextDisplay::getText(String& out) const
{
    // Cleared first, so that a hidden value does not leave the caller's earlier text in place.
    out.assign16(u"");
    if (!value_->isEnabled() && hasStyle(kHideInactive))
        return;
    value_->toString(out);
}

void UTextDisplay::setText(const ConstString& text)
{
    if (!value_->isEnabled())
        return;
    // A view of an 8-bit text has no 16-bit form of its own: widen a copy.
    String wide(text);
    value_->setString(wide.text16(), true);
}

const UFont& UTextDisplay::getTextFont() const
{
    static UFont font;
    // The colour is settled in steps, each overriding the one before: the font's own or the
    // scheme's, then the disabled colour, then the default-value colour.
    const UScheme& scheme = schemeOf(this);
    const bool own = (ownLook_ & kOwnFont) != 0;
    font = own ? font_ : UFont(scheme.getFont(kDataFont));
    if (!value_->isEnabled())
        font.setColor(scheme.getColor(kDisabledTextColour));
    else if (!own)
        font.setColor(scheme.getColor(hasStyle(kTransparent) ? kTransparentTextColour : kTextColour));
    font.setStyle(hasStyle(kTransparent) ? 0 : kOpaque);
    int32_t defaultValue = 0;
    // Comes last, so a value at its default shows this colour even when disabled or drawn with an
    // own font. A value that reports no default is left as it was.
    if (hasStyle(kShowDefault) && value_->getDefault(defaultValue) && value_->getInt() == defaultValue) {
        UColor colour;
        scheme.getNamedColor("datafielddefault", kDefaultTextColour, colour);
        font.setColor(colour);
    }
    return font;
}

void UTextDisplay::getDisplayText(String& out) const
{
    getText(out);
    // Repeats the hiding test of getText, so that a hidden value does not leave its unit standing
    // alone. "440" with the unit "Hz" becomes "440 Hz".
    if ((value_->isEnabled() || !hasStyle(kHideInactive)) && !unit_.isEmpty()) {
        out.appendChar16(u' ');
        out.append(unit_);
    }
}

UFont UTextDisplay::getDrawingFont() const
{
    // A copy is needed: clearing the style on the shared object of getTextFont would change it for
    // others who hold the reference.
    UFont font(getTextFont());
    font.setStyle(0);
    return font;
}

int32_t UTextDisplay::getDisplayTextWidth() const
{
    String text;
    getDisplayText(text);
    // Measures with the same text and font as drawText, so the unit is included, but the text
    // inset is not.
    return getStringWidthWithFont(getDrawingFont(), text.text16());
}

void UTextDisplay::drawText(UDrawPort& port, const URect& rect)
{
    String text;
    getDisplayText(text);
    port.setBrush(getFieldBrush());
    port.setFont(getDrawingFont());
    const int32_t inset = getTextInset();
    if (hasStyle(kFitString | kFitPath)) {
        // Only the right edge gives way to the inset: a rectangle from 0 to 100 with inset 5
        // leaves 0 to 95. The fitted text is then drawn in the full rectangle, where the inset is
        // applied. With both fit styles set, kFitString decides.
        const URect room(rect.left, rect.top, wrapCoordinate(int64_t(rect.right) - inset), rect.bottom);
        port.fitText(text, room, hasStyle(kFitString) ? UDrawPort::kFitKeepEnd : UDrawPort::kFitPath);
    }
    port.drawString(text.text16(), rect, alignment_, inset);
}

bool UTextDisplay::dragEnter(const UPoint& point, UDragPack* pack)
{
    String text;
    // The text is fetched only to prove that the pack has some; drop reads it again.
    if (!hasStyle(kAcceptsDrop) || !textOfPack(pack, text))
        return false;
    setCursor("copy");
    return true;
}

bool UTextDisplay::dragLeave(const UPoint& point, UDragPack* pack)
{
    if (!hasStyle(kAcceptsDrop))
        return false;
    resetCursor();
    return true;
}

// Looks at the style alone; the pack's content is checked on entering and on dropping.
bool UTextDisplay::dragOver(const UPoint& point, UDragPack* pack) { return hasStyle(kAcceptsDrop); }

int32_t UTextDisplay::drop(const UPoint& point, UDragPack* pack)
{
    String text;
    if (!hasStyle(kAcceptsDrop) || !textOfPack(pack, text))
        return 0;
    setText(text);
    invalidate();
    return 2;
}

URect UTextDisplay::getFieldFrame() const
{
    URect r = getSizeRect();
    if (hasStyle(kBorder)) {
        const int32_t e = getBorderWidth();
        // A negative inset grows the rectangle, undoing the inset of updateSizeFromFrame: a field
        // from 2 to 102 with border 2 becomes 0 to 104.
        r.insetUniform(-e);
    }
    return r;
}

bool UTextDisplay::drawBackground()
{
    UScheme& scheme = schemeOf(this);
    // The border and title lie outside the client area, so they need the port for the whole frame;
    // drawContent uses a plain UDrawPort for the field.
    UFrameDrawPort port(this);
    const URect field = getTitledField();
    if (hasStyle(kBorder)) {
        if (hasStyle(kTransparent))
            scheme.drawFrame(port, field, false);
        else
            scheme.drawElement(port, field,
                               value_->isEnabled() ? UScheme::kDataFieldElement : UScheme::kDialogPanelElement, nullptr);
    }
    if (hasTitle())
        drawTitle(port, field);
    return true;
}

void UTextDisplay::drawTitle(UDrawPort& port, const URect& field)
{
    UScheme& scheme = schemeOf(this);
    UFont font = labelFont(this);
    if ((ownLook_ & kOwnTitleColor) != 0)
        font.setColor(titleColor_);
    else
        font.setColor(scheme.getColor(value_->isEnabled() ? kTitleColour : kDisabledTitleColour));
    port.setFont(font);
    const int32_t titleWidth = getTitleWidth();
    const bool right = hasStyle(kTitleRight);
    const int32_t border = hasStyle(kBorder) ? getBorderWidth() : 0;
    // The field passed in includes the border, so the border is added back to measure the gap from
    // the inner edge. With border 2, field.left 66 and title 60, x is 2 + 66 - 60 - 5 = 3 and the
    // text ends at 63, 5 before the inner edge at 68. On the other side the box starts at the
    // field's edge and the inset makes the gap.
    const int32_t x =
        right ? wrapCoordinate(int64_t(border) + field.left - titleWidth - kTitleTextInset) : field.right;
    const URect box(x, 0, wrapCoordinate(int64_t(x) + titleWidth + (right ? 0 : kTitleTextInset)), field.getHeight());
    port.drawString(name_.text16(), box, right ? kAlignRightText : kAlignLeftText, right ? 0 : kTitleTextInset);
}

void UTextDisplay::drawFocus(bool focused)
{
    if (!hasTitle() || hasStyle(kLed))
        return;
    const URect field = getTitledField();
    const int32_t titleWidth = getTitleWidth();
    const int32_t x = wrapCoordinate(hasStyle(kTitleRight) ? int64_t(field.left) - titleWidth - 3
                                                          : int64_t(field.right) + kTitleTextInset);
    // One unit wider than the title on each side: a field ending at 104 with a title of 60 gives x
    // = 109 and a mark from 108 to 170.
    const URect mark(wrapCoordinate(int64_t(x) - 1), 0, wrapCoordinate(int64_t(x) + titleWidth + 1),
                     wrapCoordinate(int64_t(getFrameRect().getHeight()) - 1));
    UFrameDrawPort port(this);
    const UBrush& behind = parent_ ? parent_->getBackgroundBrush() : getBackgroundBrush();
    // A solid outline in the background colour comes first in both cases. It removes an earlier
    // mark, and a dotted pen alone would leave old pixels between its dots.
    port.setPen(UPen(behind.getColor()));
    port.frameRect(mark);
    if (!focused)
        return;
    // The braces matter: with parentheses this line would declare a function instead of a pen.
    UPen dotted{UColor(kFocusColour)};
    dotted.style = kDottedPen;
    port.setPen(dotted);
    port.frameRect(mark);
}

bool UTextDisplay::setEnabled(bool enable)
{
    // The state is compared before and after instead of relying on the result of the base call, so
    // a call that changes nothing causes no redraw. The whole frame is invalidated because the
    // title lies outside the field.
    const bool was = isEnabled();
    const bool result = UControl::setEnabled(enable);
    if (was != isEnabled() && isShown() && hasTitle())
        invalidateFrame();
    return result;
}

void UTextDisplay::setName(const ConstString& name)
{
    const bool shown = hasTitle();
    // The old and the new title can differ in width, so the area is invalidated for each of them.
    if (shown)
        invalidateFrame();
    UControl::setName(name);
    if (shown)
        invalidateFrame();
}

int32_t UTextDisplay::getFittedWidth() const
{
    // Reverses the width choice of the constructor: a field of 130, title 60, gap 6 and a border
    // of 2 on both sides give 200 again.
    const int32_t width = wrapCoordinate(int64_t(getSizeRect().getWidth()) + getTitleWidth() + kTitleGap);
    if (!hasStyle(kBorder))
        return width;
    return wrapCoordinate(int64_t(width) + (hasStyle(kLed) ? 1 : 2 * int64_t(getBorderWidth())));
}

void UTextDisplay::sizeToFit()
{
    if (!hasTitle())
        return;
    // getFittedWidth reads the field rectangle, so it has to be brought up to date first.
    updateSizeFromFrame();
    const int32_t width = getFittedWidth();
    URect frame = getFrameRect();
    // A frame that already fits is left alone, which also spares the parent a layout.
    if (frame.getWidth() == width)
        return;
    if (hasStyle(kTitleRight))
        frame.left = wrapCoordinate(int64_t(frame.right) - width);
    else
        frame.right = wrapCoordinate(int64_t(frame.left) + width);
    if (parent_)
        parent_->setChildFrame(this, frame, true);
    else
        setFrame(frame, true);
}

bool UTextDisplay::drawContent(const URect& rect)
{
    if (hasStyle(kNoDraw))
        return true;
    // The order sets what lies on top: border and title, then the field's fill, then the text. The
    // whole field is drawn whatever part the rectangle names.
    drawBackground();
    UDrawPort port(this);
    const URect bounds(0, 0, getWidth(), getHeight());
    if (!hasStyle(kTransparent)) {
        port.setBrush(getFieldBrush());
        port.fillRect(bounds);
    }
    drawText(port, bounds);
    return true;
}

int64_t UTextDisplay::notify(FMessage* message)
{
    if (message && message->isId("Wheel"))
        return 0;
    return UControl::notify(message);
}

bool UTextDisplay::mouseDown(const UPoint& point)
{
    if (UControl::mouseDown(point))
        return true;
    CmObject* controller = value_->getControllerObject();
    if (!controller || !value_->isEnabled())
        return false;
    // The message lives on the stack, so the controller has to finish with it before notify
    // returns.
    FMessage message("TD Mouse Down");
    message.setInt("Tag", value_->getTag());
    message.setObject("Control", this, false);
    return controller->notify(&message) != 0;
}

bool UTextDisplay::hasTooltip() const { return hasStyle(kAutoTooltip) || UControl::hasTooltip(); }

void UTextDisplay::getTooltip(String& out, const UPoint& where) const
{
    String tip;
    UControl::getTooltip(tip, where);
    if (!hasStyle(kAutoTooltip)) {
        out = tip;
        return;
    }
    // Takes the value's text directly, not through getDisplayText, so the unit is left out and a
    // value hidden by kHideInactive still shows here. A value of "440" with the tooltip "Pitch"
    // gives "440 - Pitch".
    value_->toString(out);
    if (!tip.isEmpty()) {
        out.append16(u" - ");
        out.append(tip);
    }
}

bool UTextDisplay::setFrame(const URect& frame, bool redraw)
{
    if (hasStyle(kSizeDisplay) && valueWidth_ > 0)
        valueWidth_ = wrapCoordinate(int64_t(valueWidth_) + frame.getWidth() - getFrameRect().getWidth());
    return UControl::setFrame(frame, redraw);
}

bool UTextDisplay::sizeChanged(const URect& previousSize)
{
    UControl::sizeChanged(previousSize);
    const bool widthChanged = previousSize.getWidth() != sizeRect_.getWidth();
    const bool heightChanged = previousSize.getHeight() != sizeRect_.getHeight();
    if (!widthChanged && !heightChanged)
        return true;
    const uint8_t a = alignment_;
    // Text moves when it hangs on an edge that moves or has no alignment bit on the changed axis.
    // Left only (0x1) redraws for a new height but not for a new width; left with top (0x11)
    // redraws for neither, unless size-display or, for the width, a fit style is set.
    const bool moves = hasStyle(kSizeDisplay) || a == 0
        || (widthChanged && ((a & kAlignRight) != 0 || a == kAlignTop || a == kAlignBottom || hasStyle(kFitString | kFitPath)))
        || (heightChanged && ((a & kAlignBottom) != 0 || a == kAlignLeft || a == kAlignRight));
    if (moves)
        invalidate();
    return true;
}

} // namespace vorn
