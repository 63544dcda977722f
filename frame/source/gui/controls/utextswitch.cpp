// The text switches: their look by kind and state, sizing to the title, the in-place rename and
// the title in bitmap fonts.
#include "gui/controls/utextswitch.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/app/ucontroller.h"
#include "gui/controls/ubitmapfont.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/controls/umovedrect.h"
#include "gui/controls/utextedit.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ustringvalue.h"

#include <algorithm>
#include <map>
#include <new>

namespace vorn {

namespace {

FUnknown* createTextSwitch() { return static_cast<CmObject*>(new UTextSwitch); }
FUnknown* createBitmapTextSwitch() { return static_cast<CmObject*>(new UBitmapTextSwitch); }

constexpr int32_t kStandardFont = 1;
constexpr int32_t kTitleColour = 20;
constexpr int32_t kDisabledTitleColour = 21;
constexpr const char* kRemoveEditMessage = "Remove EditControl";
// The in-place editor's "led" style and left alignment.
constexpr uint32_t kEditorStyle = 0x20;
constexpr uint8_t kEditorAlignLeft = 0x1;

// A light colour becomes dark and the reverse; each result is kept for its source colour.
UColor contrastColour(const UColor& colour)
{
    static std::map<uint32_t, UColor> cache;
    const uint32_t key = colour.toNativeColor();
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    int32_t hue = 0;
    int32_t saturation = 0;
    int32_t lightness = 0;
    colour.getHSL(hue, saturation, lightness);
    const int32_t light = std::clamp(256 - lightness, 5, 250);
    const int32_t sat = std::clamp(lightness * saturation / (256 - lightness), 5, 250);
    UColor result;
    result.setHSL(std::clamp(hue, 0, 255), sat, light);
    cache.emplace(key, result);
    return result;
}

// A text value holding the title; null when memory ran out.
UStringValue* newTextValue(const ConstString& title)
{
    UStringValue* value = new (std::nothrow) UStringValue;
    if (value)
        value->setString(title);
    return value;
}

} // namespace

MetaClass UTextSwitch::metaClass("UTextSwitch", createTextSwitch, nullptr, &USwitch::metaClass);

UTextSwitch::UTextSwitch() = default;

UTextSwitch::UTextSwitch(const URect& frame, UBitmap* strip, const ConstString& title, uint32_t style)
    : USwitch(frame, strip, style), textValue_(newTextValue(title))
{
    UView::setName(title);
    initFont(true);
}

UTextSwitch::UTextSwitch(const URect& frame, UBitmap* strip, const ConstString& title, uint32_t style, UValue* value)
    : USwitch(frame, value, strip, style), textValue_(newTextValue(title))
{
    UView::setName(title);
    initFont(false);
}

UTextSwitch::UTextSwitch(const URect& frame, UBitmap* strip, uint32_t style, UValue* value, UStringValue* textValue)
    : USwitch(frame, value, strip, style), textValue_(textValue)
{
    if (textValue_) {
        textValue_->addRef();
        String title;
        textValue_->toString(title);
        UView::setName(title);
    }
    initFont(false);
}

UTextSwitch::UTextSwitch(const UTextSwitch& other)
    : USwitch(other), textFont_(other.textFont_), textOffset_(other.textOffset_), textValue_(other.textValue_),
      justification_(other.justification_)
{
    if (textValue_)
        textValue_->addRef();
}

UTextSwitch::~UTextSwitch()
{
    // The editor's removal may still be queued for this switch.
    if (FMessenger* messenger = FMessenger::instance())
        messenger->cancelMessages(static_cast<IDependent*>(this));
    if (editControl_)
        FObject::removeDependent(static_cast<IDependent*>(editControl_), this);
    if (textValue_)
        textValue_->release();
}

void UTextSwitch::initFont(bool kindColour)
{
    UScheme& scheme = getControlScheme(this);
    textFont_ = scheme.getFont(kStandardFont);
    // Every kind but push, button and repeat has a non-zero pair of low bits.
    if (kindColour && (style_ & 0x3) != 0)
        textFont_.setColor(scheme.getColor(kTitleColour));
}

bool UTextSwitch::isLit() const
{
    const bool atMax = value_->getInt() == value_->getMax();
    const bool highlight = (getFlags() & kHighlight) != 0;
    const uint32_t kind = getKind();
    if (kind == kOnOff || kind == kOn)
        return atMax != highlight;
    return atMax || highlight;
}

int32_t UTextSwitch::getTitleWidth() const { return getStringWidthWithFont(textFont_, getName().text16()); }

void UTextSwitch::drawTitle(UDrawPort& port, const URect& rect, const UColor& colour)
{
    UFont font(textFont_);
    font.setColor(colour);
    font.setStyle(int16_t(font.style & ~1));
    port.setFont(font);
    if (textOffset_.x != 0)
        justification_ |= kJustifyLeft;
    if (textOffset_.y != 0)
        justification_ |= kJustifyTop;
    port.drawString(getName().text16(), rect, uint32_t(justification_), 0);
}

bool UTextSwitch::drawContent(const URect& rect)
{
    const bool enabled = value_->isEnabled();
    if (!enabled && hasStyle(kHideInactive))
        return true;
    UScheme& scheme = getControlScheme(this);
    const bool lit = isLit();
    UColor colour = textFont_.color;
    if (!enabled)
        colour = scheme.getColor(kDisabledTitleColour);
    else if (hasStyle(kAutoTextColor) && value_->getInt() != 0)
        colour = contrastColour(textFont_.color);

    UDrawPort port(this);
    const URect bounds(0, 0, getWidth(), getHeight());
    if (bitmap_) {
        drawFrame(port, UDrawDevice::kTransferCopy);
    } else if (hasStyle(kRollover)) {
        if (!enabled)
            return true;
        if ((getFlags() & kMouseOver) || lit) {
            UColor fill;
            if (!scheme.findColor("rolloverButton", fill))
                fill = scheme.getColor(0);
            UBrush brush(fill);
            brush.alpha = 0.5f;
            port.setBrush(brush);
            port.fillRect(bounds);
            scheme.drawBevel(port, URect(0, 0, bounds.right - 1, bounds.bottom - 1), lit);
        } else {
            colour = scheme.getColor(kTitleColour);
        }
        if (!textFont_.color.equals(UColor(0)))
            colour = textFont_.color;
    } else if (!hasStyle(kNoDraw)) {
        int32_t element = UScheme::kButtonElement;
        const uint32_t kind = getKind();
        if (kind == kOnOff)
            element = lit ? UScheme::kHighlightedPressedButtonElement : UScheme::kButtonElement;
        else if (kind != kOff && lit)
            element = UScheme::kPressedButtonElement;
        scheme.drawElement(port, bounds, element, nullptr);
        if (hasFocus())
            drawFocus(true);
    }

    URect titleRect = movedRect(bounds, textOffset_);
    if (hasStyle(kRollover))
        titleRect.left = saturatedCoordinate(int64_t(titleRect.left) + 3);
    if ((getKind() == kPush || getKind() == kButton) && lit)
        titleRect = movedRect(titleRect, UPoint(1, 1));
    drawTitle(port, titleRect, colour);
    return true;
}

void UTextSwitch::sizeToFit()
{
    if ((bitmap_ && !hasStyle(kAutoWidth)) || getName().isEmpty())
        return;
    // Wide, then held at the end of int32: a skin's text offset may be any number.
    int64_t wide = int64_t(getTitleWidth()) + (justification_ == 0 ? 25 : 10);
    if (textOffset_.x > 0)
        wide += 2 * int64_t(textOffset_.x);
    const int32_t width = saturatedCoordinate(wide);
    const URect& frame = getFrameRect();
    const bool resize = hasStyle(kAutoWidth) ? frame.getWidth() != width : frame.getWidth() < width;
    if (!resize)
        return;
    resizeWidthByAttachment(*this, width);
    if (hasStyle(kRespectWidth | kRespectHeight))
        fitBitmapToSize();
}

void UTextSwitch::setName(const ConstString& name)
{
    if (hasStyle(kAutoWidth))
        style_ |= kRespectWidth;
    if (getName() == name)
        return;
    UView::setName(name);
    if (hasStyle(kAutoWidth))
        sizeToFit();
    updateRect(URect(0, 0, getWidth(), getHeight()));
}

bool UTextSwitch::mouseDown(const UPoint& point)
{
    if (!value_->isEnabled())
        return true;
    UController* controller = UController::instance();
    if (hasStyle(kEdit) && !editControl_ && textValue_ && controller && controller->isDoubleClick()) {
        auto* edit = new (std::nothrow)
            UTextEdit(URect(0, 0, getWidth(), getHeight()), kEditorStyle, textValue_, ConstString(), 0);
        if (!edit)
            return true;
        editControl_ = edit;
        edit->setTextFont(textFont_);
        edit->setBackgroundBrush(UBrush(1));
        edit->setAlignment(kEditorAlignLeft);
        FObject::addDependent(static_cast<IDependent*>(edit), this);
        addView(edit);
        edit->takeFocus();
        return true;
    }
    return USwitch::mouseDown(point);
}

void UTextSwitch::onChanged(CmObject* changedObject, int32_t message)
{
    if (editControl_ && changedObject == static_cast<CmObject*>(editControl_)) {
        FMessenger* messenger = FMessenger::instance();
        FMessage* remove = messenger ? new (std::nothrow) FMessage(kRemoveEditMessage) : nullptr;
        if (remove)
            messenger->postMessage(static_cast<IDependent*>(this), remove);
        return;
    }
    USwitchBase::onChanged(changedObject, message);
}

int64_t UTextSwitch::notify(FMessage* message)
{
    if (message && message->isId(kRemoveEditMessage)) {
        if (UTextEdit* edit = editControl_) {
            editControl_ = nullptr;
            FObject::removeDependent(static_cast<IDependent*>(edit), this);
            if (removeView(edit))
                edit->release();
        }
        if (textValue_) {
            String title;
            textValue_->toString(title);
            setName(title);
        }
        return 1;
    }
    return USwitch::notify(message);
}

// ---- UBitmapTextSwitch ----

MetaClass UBitmapTextSwitch::metaClass("UBitmapTextSwitch", createBitmapTextSwitch, nullptr, &UTextSwitch::metaClass);

UBitmapTextSwitch::UBitmapTextSwitch() = default;

UBitmapTextSwitch::UBitmapTextSwitch(const URect& frame, UBitmap* strip, const ConstString& title, uint32_t style)
    : UTextSwitch(frame, strip, title, style)
{
}

UBitmapTextSwitch::UBitmapTextSwitch(const URect& frame, UBitmap* strip, const ConstString& title, uint32_t style,
                                     UValue* value)
    : UTextSwitch(frame, strip, title, style, value)
{
}

UBitmapTextSwitch::UBitmapTextSwitch(const URect& frame, UBitmap* strip, uint32_t style, UValue* value,
                                     UStringValue* textValue)
    : UTextSwitch(frame, strip, style, value, textValue)
{
}

UBitmapTextSwitch::UBitmapTextSwitch(const UBitmapTextSwitch& other)
    : UTextSwitch(other), fontNormal_(other.fontNormal_), fontPressed_(other.fontPressed_),
      fontRollover_(other.fontRollover_), fontDisabled_(other.fontDisabled_), textMargin_(other.textMargin_)
{
}

UBitmapTextSwitch::~UBitmapTextSwitch() = default;

void UBitmapTextSwitch::setBitmapFonts(UBitmapFont* normal, UBitmapFont* pressed, UBitmapFont* rollover,
                                       UBitmapFont* disabled)
{
    if (!pressed)
        pressed = normal;
    if (!rollover)
        rollover = pressed;
    if (!disabled)
        disabled = rollover;
    fontNormal_ = normal;
    fontPressed_ = pressed;
    fontRollover_ = rollover;
    fontDisabled_ = disabled;
}

int32_t UBitmapTextSwitch::getTitleWidth() const
{
    if (!fontNormal_)
        return 0;
    return fontNormal_->getTextWidth(getName().text16()) + textMargin_;
}

void UBitmapTextSwitch::drawTitle(UDrawPort& port, const URect& rect, const UColor&)
{
    const bool pressed = value_->getInt() == 1;
    UBitmapFont* font = nullptr;
    if (!value_->isEnabled())
        font = fontDisabled_;
    else if (getPressState() == 2)
        font = pressed ? fontPressed_ : fontRollover_;
    else
        font = pressed ? fontPressed_ : fontNormal_;
    if (font)
        font->draw(getName().text16(), port, rect, getJustification(), textMargin_, UDrawDevice::kTransferCopy);
}

} // namespace vorn
