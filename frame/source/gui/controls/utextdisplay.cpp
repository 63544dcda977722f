// UTextDisplay: the field layout beside the title, the text with its unit, font and colours by
// value state, tooltips and the click message to the value's controller.
#include "gui/controls/utextdisplay.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/os/win/udrawport.h"
#include "gui/values/ustringvalue.h"

#include <algorithm>

namespace vorn {

namespace {

FUnknown* createTextDisplay() { return new UTextDisplay(); }

// The standard look of the fields: data and label fonts, text colours by state, field brushes.
constexpr int32_t kDataFontSize = 10;
constexpr int32_t kLabelFontSize = 10;
constexpr int32_t kTextColour = 0;         // black
constexpr int32_t kDisabledTextColour = 7; // gray50
constexpr int32_t kFieldColour = 1;        // white
constexpr int32_t kLedFieldColour = 31;    // black50
constexpr int16_t kOpaque = 1;
// A field of a titled display without a value width.
constexpr int32_t kDefaultValueWidth = 100;
constexpr int32_t kMinimumTitleSpace = 20;

UFont dataFont()
{
    UFont font;
    font.setSize(kDataFontSize);
    return font;
}

UFont labelFont()
{
    UFont font;
    font.setSize(kLabelFontSize);
    return font;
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

UTextDisplay::UTextDisplay() : UTextDisplay(URect(), 0, nullptr, ConstString(""), -1) {}

UTextDisplay::UTextDisplay(const URect& frame, uint32_t style, UValue* value, const ConstString& title,
                           int32_t valueWidth)
    : UControl(frame, title, retainedOrNewString(value), style),
      font_(dataFont()), brush_(kFieldColour), valueWidth_(valueWidth)
{
    value_->release();
    if (hasTitle() && valueWidth_ < 0) {
        const int32_t width = frame.getWidth();
        int32_t chosen = kDefaultValueWidth;
        if (hasStyle(kSizeDisplay)) {
            chosen = width - (getTitleWidth() + kTitleGap);
            if (hasStyle(kBorder))
                chosen -= hasStyle(kLed) ? 1 : 2 * kBorderWidth;
        }
        valueWidth_ = std::min(chosen, width - kMinimumTitleSpace);
        alignment_ = kAlignLeft;
    }
    UTextDisplay::updateSizeFromFrame();
}

UTextDisplay::UTextDisplay(const UTextDisplay& other)
    : UControl(other), font_(other.font_), brush_(other.brush_), titleColor_(other.titleColor_),
      alignment_(other.alignment_), ownLook_(other.ownLook_), valueWidth_(other.valueWidth_), unit_(other.unit_)
{
}

void UTextDisplay::updateSizeFromFrame()
{
    const URect& frame = getFrameRect();
    URect field(0, 0, frame.getWidth(), frame.getHeight());
    if (hasStyle(kBorder)) {
        field.left += kBorderWidth;
        field.top += kBorderWidth;
        field.right -= kBorderWidth;
        field.bottom -= kBorderWidth;
    }
    if (valueWidth_ > 0) {
        if (hasStyle(kTitleRight))
            field.left = field.right - valueWidth_;
        else
            field.right = field.left + valueWidth_;
    } else if (hasStyle(kTitleRight)) {
        field.left += getTitleWidth() + kTitleGap;
    }
    setRects(frame, field);
}

bool UTextDisplay::hasTitle() const { return !name_.isEmpty() && !hasStyle(kNoTitle); }

int32_t UTextDisplay::getTitleWidth() const
{
    return name_.isEmpty() ? 0 : getStringWidthWithFont(labelFont(), name_.text16());
}

int32_t UTextDisplay::getTextInset() const
{
    const bool left = (alignment_ & 0xF) == kAlignLeft;
    if (hasStyle(kBorder))
        return left ? 5 : 1;
    if (hasStyle(kTransparent))
        return 0;
    return left ? 3 : 0;
}

const UBrush& UTextDisplay::getFieldBrush() const
{
    static const UBrush led{UColor(kLedFieldColour)};
    if ((ownLook_ & kOwnBrush) != 0 || !hasStyle(kLed))
        return brush_;
    return led;
}

void UTextDisplay::setTextFont(const UFont& font)
{
    font_ = font;
    font_.setStyle(kOpaque);
    ownLook_ |= kOwnFont;
    if (hasStyle(kLedMixmap))
        font_.setColor(UColor(kTextColour));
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
    valueWidth_ = std::min(width, getFrameRect().getWidth());
    updateSizeFromFrame();
}

void UTextDisplay::getText(String& out) const
{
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
    const bool own = (ownLook_ & kOwnFont) != 0;
    font = own ? font_ : dataFont();
    if (!value_->isEnabled())
        font.setColor(UColor(kDisabledTextColour));
    else if (!own)
        font.setColor(UColor(kTextColour));
    font.setStyle(hasStyle(kTransparent) ? 0 : kOpaque);
    int32_t defaultValue = 0;
    if (hasStyle(kShowDefault) && value_->getDefault(defaultValue) && value_->getInt() == defaultValue)
        font.setColor(UColor("datafielddefault", UColor(1)));
    return font;
}

void UTextDisplay::drawText(UDrawPort& port, const URect& rect)
{
    String text;
    getText(text);
    if ((value_->isEnabled() || !hasStyle(kHideInactive)) && !unit_.isEmpty()) {
        text.appendChar16(u' ');
        text.append(unit_);
    }
    port.setBrush(getFieldBrush());
    UFont font(getTextFont());
    font.setStyle(0);
    port.setFont(font);
    port.drawString(text.text16(), rect, alignment_, getTextInset());
}

bool UTextDisplay::drawContent(const URect& rect)
{
    if (hasStyle(kNoDraw))
        return true;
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
    value_->toString(out);
    if (!tip.isEmpty()) {
        out.append16(u" - ");
        out.append(tip);
    }
}

bool UTextDisplay::setFrame(const URect& frame, bool redraw)
{
    if (hasStyle(kSizeDisplay) && valueWidth_ > 0)
        valueWidth_ += frame.getWidth() - getFrameRect().getWidth();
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
    const bool moves = hasStyle(kSizeDisplay) || a == 0
        || (widthChanged && ((a & kAlignRight) != 0 || a == kAlignTop || a == kAlignBottom || hasStyle(kFitString | kFitPath)))
        || (heightChanged && ((a & kAlignBottom) != 0 || a == kAlignLeft || a == kAlignRight));
    if (moves)
        invalidate();
    return true;
}

} // namespace vorn
