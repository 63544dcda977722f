// ULabel: the fixed text of dialogs and panels, aligned in its frame and fitted to its text on
// request; UBlinkingLabel: a label blinking on the idle pass.
#include "gui/view/ulabel.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"

namespace vorn {

namespace {

// Draws a view's name as text and, where asked, makes the frame follow it. Each change of text or
// font passes through fitIfAutoSized to sizeToSubViews, which measures with the current font and
// moves the sides the auto-size bits allow. A new text also invalidates the view, while a new font
// leaves that to the caller. The blinking label adds no drawing of its own: idle messages from the
// controller call show and hide.
FUnknown* createLabel() { return static_cast<CmObject*>(new ULabel); }

constexpr int16_t kOpaqueTextStyle = 1;

String wideText(const FString& name)
{
    String text(name);
    text.toWideString();
    return text;
}

} // namespace

MetaClass ULabel::metaClass("ULabel", createLabel, nullptr, &UView::metaClass);

ULabel::ULabel() : ULabel(URect(), ConstString(""), kVisible, kKeepFrame) {}

ULabel::ULabel(const URect& frame, const ConstString& text, uint32_t flags, uint32_t autoSize, uint32_t alignment)
    : UView(frame, text), alignment_(alignment), autoSize_(autoSize)
{
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    font_ = scheme->getFont(UScheme::kLabelFont);
    font_.setColor(scheme->getColor(UScheme::kLabelColor));
    // Replaces the flags the base constructor set. The fitting follows last because it measures
    // with the font prepared above; called from a constructor, it runs this class's
    // sizeToSubViews, not an override.
    flags_ = flags;
    fitIfAutoSized();
}

void ULabel::fitIfAutoSized()
{
    // One bit is enough to start the fitting; sizeToSubViews then leaves the other dimension
    // alone.
    if (autoSize_ & kAutoBoth)
        sizeToSubViews(0, 0);
}

void ULabel::sizeToSubViews(int32_t extraWidth, int32_t extraHeight)
{
    if (name_.isEmpty())
        return;
    const String text = wideText(name_);
    URect bounds;
    measureStringWithFont(font_, text.text16(), bounds);
    const int32_t width = bounds.getWidth() + extraWidth;
    const int32_t height = bounds.getHeight() + extraHeight;
    URect frame = getFrameRect();
    if (frame.getWidth() == width && frame.getHeight() == height)
        return;
    if (autoSize_ & kAutoWidth) {
        if (alignment_ & kAlignLeft) {
            frame.right = frame.left + width;
        } else if (alignment_ & kAlignRight) {
            frame.left = frame.right - width;
        } else {
            // Half the spare width goes to each side: from 10 to 110 with a text of 60, left moves
            // by 20 to 30 and right becomes 90.
            frame.left += (frame.right - frame.left - width) / 2;
            frame.right = frame.left + width;
        }
    }
    if (autoSize_ & kAutoHeight) {
        if (alignment_ & kAlignTop) {
            frame.bottom = frame.top + height;
        } else if (alignment_ & kAlignBottom) {
            frame.top = frame.bottom - height;
        } else {
            // Keeps the vertical centre: top 0, bottom 40 and height 20 give 10 and 30.
            frame.top = (frame.bottom + frame.top - height) / 2;
            frame.bottom = frame.top + height;
        }
    }
    if (UView* parent = getParent())
        parent->setChildFrame(this, frame, isShown());
    else
        setFrame(frame, false);
}

void ULabel::setName(const ConstString& name)
{
    if (name_.compare(name) == 0 && name_.length() == name.length())
        return;
    // The base class stores the text first, since the fitting measures name_.
    UView::setName(name);
    fitIfAutoSized();
    invalidate();
}

bool ULabel::sizeChanged(const URect& previousSize)
{
    const uint32_t horizontal = alignment_ & (kAlignLeft | kAlignRight);
    const uint32_t vertical = alignment_ & (kAlignTop | kAlignBottom);
    bool redraw = alignment_ == 0;
    // Left-aligned text stays put when the right edge moves, so only right-aligned or centred text
    // needs a redraw for a new width.
    if (getWidth() != previousSize.getWidth() && ((alignment_ & kAlignRight) || horizontal == 0))
        redraw = true;
    else if (getHeight() != previousSize.getHeight() && ((alignment_ & kAlignBottom) || vertical == 0))
        redraw = true;
    if (redraw)
        invalidate();
    return UView::sizeChanged(previousSize);
}

bool ULabel::drawContent(const URect&)
{
    const String text = wideText(name_);
    UDrawPort port(this);
    port.setFont(font_);
    // The background brush is set only for a font of the opaque style; other labels leave the
    // port's brush as it is.
    if (font_.getStyle() == kOpaqueTextStyle)
        port.setBrush(getBackgroundBrush());
    port.drawString(text.text16(), URect(0, 0, getWidth(), getHeight()), alignment_, 0);
    return true;
}

void ULabel::setSchemeFont(int32_t index, const UColor& color, int16_t styleFlags)
{
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    // Colour and flags go onto the label's own copy of the scheme font, before the fitting,
    // because a style such as bold changes the text's width.
    font_ = scheme->getFont(index);
    font_.setColor(color);
    font_.setFlags(styleFlags);
    fitIfAutoSized();
}

void ULabel::setFont(const UFont& font)
{
    font_ = font;
    fitIfAutoSized();
}

// The copy starts out not blinking, as only the original is registered with the controller.
UBlinkingLabel::UBlinkingLabel(const UBlinkingLabel& other) : ULabel(other), blinkPeriod_(other.blinkPeriod_) {}

UBlinkingLabel::~UBlinkingLabel()
{
    // The controller must not go on sending idle messages to a destroyed label.
    if (blinking_)
        if (UController* controller = UController::instance())
            controller->removeIdleClient(this);
}

void UBlinkingLabel::setBlinking(bool on)
{
    // Keeps the label from being registered or removed twice.
    if (on == blinking_)
        return;
    blinking_ = on;
    UController* controller = UController::instance();
    if (on) {
        if (controller)
            controller->addIdleClient(this);
        return;
    }
    if (controller)
        controller->removeIdleClient(this);
    // Blinking may have stopped in a hidden phase.
    show();
}

int64_t UBlinkingLabel::notify(FMessage* message)
{
    if (!message || !message->isId("Idle"))
        return 0;
    UController* controller = UController::instance();
    // With a period of 500, tick 1200 gives phase 200 and hides the label; tick 1300 gives 300,
    // above 250, and shows it. The period is at least 1, so the modulo never divides by zero.
    const uint32_t phase = (controller ? controller->getTicks() : 0) % blinkPeriod_;
    if (phase > blinkPeriod_ / 2)
        show();
    else
        hide();
    return 1;
}

} // namespace vorn
