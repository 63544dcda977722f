// The bitmap text button: its faces by state, the tracked click, the keys, the shortcut's
// underline and tooltip, and sizing to its title.
#include "gui/controls/ubmptextbutton.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "collect/uilanguagetable.h"
#include "gui/app/ucontroller.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/ubitmapcollection.h"
#include "gui/skin/uscheme.h"
#include "gui/values/uvalue.h"

#include <new>

namespace vorn {

namespace {

// Runs a push button that edits its value to the maximum on a click released inside or on Return
// or Enter. Bits in state_ record pressed, hover and dialog focus. The input handlers change them
// and invalidate, and drawContent turns them into a face index. mouseDown follows the whole click
// in its own loop, so mouseUp has nothing left to do. setShortcutKey works out the underline
// rectangle in advance and drawContent just fills it. setName and attached both end in sizeToFit,
// which measures the same display text that is drawn.
FUnknown* createBmpTextButton() { return static_cast<CmObject*>(new UBmpTextButton); }

constexpr int32_t kSizingFont = 1;
constexpr int32_t kSizingPadding = 40;
// Face indexes: normal, pressed, hovered; plus kFocusFaces with the keyboard or dialog focus.
constexpr int32_t kPressedFace = 1;
constexpr int32_t kHoverFace = 2;
constexpr int32_t kFocusFaces = 3;
// Standard colours of the flat face, the title and the underline.
constexpr int32_t kPressedColour = 1;
constexpr int32_t kHoverColour = 15;
constexpr int32_t kFaceColour = 7;
constexpr int32_t kTitleColour = 0;
constexpr int32_t kUnderlineColour = 31;

// Decides whether getDisplayText appends the shortcut character. The language is asked for on each
// call, not cached.
bool isAsianInterface()
{
    return UserInterfaceLanguageTable::isAsianLanguage(UserInterfaceLanguageTable::getUserLanguageIndex());
}

} // namespace

MetaClass UBmpTextButton::metaClass("UBmpTextButton", createBmpTextButton, nullptr, &UControl::metaClass);

UBmpTextButton::UBmpTextButton() { setWantsFocus(true); }

UBmpTextButton::UBmpTextButton(const URect& frame, const ConstString& title, UValue* value, uint32_t style,
                               USkinBitmapCollection* faces)
    : UControl(frame, title, value, style), faces_(faces)
{
    // The button owns one reference on the collection from here until the destructor, which
    // releases it; the copy constructor adds its own in the same way.
    if (faces_)
        faces_->addRef();
    setWantsFocus(true);
    if (frame.isEmpty()) {
        UScheme& scheme = getControlScheme(this);
        setFrame(URect(0, 0, scheme.getMetric(UScheme::kButtonWidth), scheme.getMetric(UScheme::kButtonHeight)),
                 false);
    }
}

UBmpTextButton::UBmpTextButton(const UBmpTextButton& other)
    : UControl(other), font_(other.font_), faces_(other.faces_), state_(other.state_), shortcut_(other.shortcut_),
      underline_(other.underline_)
{
    if (faces_)
        faces_->addRef();
}

UBmpTextButton::~UBmpTextButton()
{
    if (faces_)
        faces_->release();
}

void UBmpTextButton::setState(uint16_t bits, bool on)
{
    // Integer operators promote to int, hence the casts back to 16 bits. Several bits may be
    // passed at once, as mouseDown does with kPressed | kHover. Repainting is left to the caller.
    state_ = on ? uint16_t(state_ | bits) : uint16_t(state_ & ~bits);
}

void UBmpTextButton::editToMaximum()
{
    // The local pointer keeps the value usable through the edit, even if a listener reacts by
    // letting go of the button. The maximum is read from the value, so any range works.
    IPtr<UValue> value(value_);
    value->editInt(value->getMax());
}

int64_t UBmpTextButton::notify(FMessage* message)
{
    if (message && message->isId("Wheel"))
        return 0;
    return UControl::notify(message);
}

String UBmpTextButton::getDisplayText() const
{
    // For example, the title "Save" with the shortcut character S becomes "Save (S)" in an Asian
    // interface and stays "Save" elsewhere. The stored name is not changed.
    String text(getName());
    if (shortcut_.character != 0 && isAsianInterface()) {
        text.append8(" (");
        text.appendChar16(shortcut_.character);
        text.append8(")");
    }
    return text;
}

bool UBmpTextButton::drawContent(const URect& rect)
{
    UDrawPort port(this);
    const URect bounds(0, 0, getWidth(), getHeight());
    const bool focused = hasFocus() || (state_ & kDialogFocus) != 0;
    // Pressed wins over hover, and focus adds 3. A hovered button with focus uses face 2 + 3 = 5,
    // a pressed one 1 + 3 = 4, so a full collection has faces 0 to 5.
    int32_t index = (state_ & kPressed) ? kPressedFace : (state_ & kHover) ? kHoverFace : 0;
    if (focused)
        index += kFocusFaces;
    // A missing collection and a null entry for this index both lead to the flat face below.
    UBitmap* face = faces_ ? faces_->at(index) : nullptr;
    if (face) {
        const int32_t faceWidth = face->getWidth();
        const int32_t faceHeight = face->getHeight();
        // The face is drawn in three pieces so that its ends keep their shape. With a face 64 wide
        // on a button 200 wide, columns 16 to 48 stretch over 16 to 184, and the two 16-wide ends
        // are copied as they are. The height stays that of the face.
        const int32_t end = kFaceEndWidth;
        port.drawBitmap(face, URect(0, 0, end, faceHeight), URect(0, 0, end, faceHeight),
                        UDrawDevice::kTransferColorKey);
        port.drawBitmap(face, URect(end, 0, faceWidth - end, faceHeight),
                        URect(end, 0, bounds.right - end, faceHeight), UDrawDevice::kTransferColorKey);
        port.drawBitmap(face, URect(faceWidth - end, 0, faceWidth, faceHeight),
                        URect(bounds.right - end, 0, bounds.right, faceHeight), UDrawDevice::kTransferColorKey);
    } else {
        const int32_t colour = (state_ & kPressed) ? kPressedColour : (state_ & kHover) ? kHoverColour : kFaceColour;
        port.setBrush(UBrush(colour));
        port.fillRect(bounds);
        if (focused)
            port.frameRect(URect(1, 1, bounds.right - 1, bounds.bottom - 1));
    }
    // Works on a copy, so the black colour and the cleared lowest style bit do not reach the font
    // that getTextFont returns.
    UFont font(font_);
    font.setColor(UColor(kTitleColour));
    font.setStyle(int16_t(font.style & ~1));
    port.setFont(font);
    const String text = getDisplayText();
    port.drawString(text.text16(), bounds, 0, 0);
    if (!underline_.isEmpty() && value_->isEnabled()) {
        port.setBrush(UBrush(kUnderlineColour));
        port.fillRect(underline_);
    }
    return true;
}

bool UBmpTextButton::mouseDown(const UPoint& point)
{
    // State is still written after the edit, and a listener may release the button during it, so a
    // reference is held to the end.
    IPtr<UBmpTextButton> hold(this);
    bool inside = true;
    setState(kPressed, true);
    invalidate();
    UController* controller = UController::instance();
    while (controller && getMouseButtons() != 0) {
        UPoint mouse;
        inside = getMousePosition(mouse) && getSizeRect().pointInside(mouse);
        // Compares with the state last drawn, so the button repaints when the pointer crosses its
        // edge and not on each pass of the loop.
        if (inside != ((state_ & kPressed) != 0)) {
            setState(kPressed, inside);
            invalidate();
        }
        if (!controller->yieldStep())
            break;
    }
    if (inside)
        editToMaximum();
    // Hover goes as well, so the button shows its normal or focus face after a click until
    // mouseEntered sets the bit again.
    setState(kPressed | kHover, false);
    invalidate();
    return true;
}

bool UBmpTextButton::mouseEntered(const UPoint& point)
{
    invalidate();
    setState(kHover, true);
    invalidate();
    return true;
}

bool UBmpTextButton::mouseExited(const UPoint& point)
{
    invalidate();
    setState(kHover, false);
    invalidate();
    return true;
}

bool UBmpTextButton::keyDown(const UKeyCode& key)
{
    if (key.type != UKeyType::kReturn && key.type != UKeyType::kEnter)
        return false;
    editToMaximum();
    return true;
}

void UBmpTextButton::onFocusGained()
{
    if (value_->isEnabled())
        invalidate();
}

// Repaints even when the value is disabled, unlike onFocusGained, so that a focus face drawn
// earlier does not stay behind.
void UBmpTextButton::onFocusLost() { invalidate(); }

void UBmpTextButton::setName(const ConstString& name)
{
    UControl::setName(name);
    sizeToFit();
}

bool UBmpTextButton::attached(UView* parent)
{
    // The base attaches first, because sizeToFit takes its font from the control's scheme and
    // resizes by the attach bits.
    const bool done = UControl::attached(parent);
    sizeToFit();
    return done;
}

void UBmpTextButton::setDialogFocus(bool on)
{
    setState(kDialogFocus, on);
    invalidate();
}

bool UBmpTextButton::getShortcutKey(UKeyCode& key) const
{
    if (shortcut_.character == 0)
        return false;
    key = shortcut_;
    return true;
}

bool UBmpTextButton::setShortcutKey(const UKeyCode& key)
{
    shortcut_ = key;
    // Cleared before the search, so a character that the title lacks leaves no underline from the
    // previous key. A key without a character stops here and leaves the tooltip alone.
    underline_ = URect();
    if (key.character == 0)
        return true;
    const String& title = getName();
    const int32_t at = title.findNextChar16(0, key.character, true);
    if (at >= 0) {
        UFontMetrics metrics;
        getFontMetricsWithFont(font_, metrics);
        const String before(title.text16(), at);
        const String through(title.text16(), at + 1);
        const int32_t titleWidth = getStringWidthWithFont(font_, title.text16());
        // Repeats the centring of the title to find the letter. With a width of 200 and a title 80
        // wide, x0 is 60; if the text before the letter is 20 wide and through it 30, the
        // underline runs from 80 to 90.
        const int32_t x0 = int16_t((getWidth() - titleWidth) / 2);
        // This is the baseline: with height 24, ascent 11 and descent 3 it is 11 + 10 / 2 = 16,
        // and the underline covers 18 to 20.
        const int32_t y0 = int16_t(metrics.ascent + (getHeight() - metrics.ascent - metrics.descent) / 2);
        underline_.left = x0 + getStringWidthWithFont(font_, before.text16());
        underline_.right = x0 + getStringWidthWithFont(font_, through.text16());
        underline_.top = y0 + 2;
        underline_.bottom = underline_.top + 2;
    }
    String keyText;
    key.toString(keyText, true, false);
    String tooltip;
    UView::getTooltip(tooltip, UPoint());
    String combined;
    combined.printf16(u"%s (%s)", tooltip.isEmpty() ? title.text16() : tooltip.text16(), keyText.text16());
    setTooltip(combined);
    return true;
}

void UBmpTextButton::sizeToFit()
{
    if (getName().isEmpty())
        return;
    const String text = getDisplayText();
    // A text 70 wide needs 110. A button already 120 wide is left alone, so a shorter title never
    // narrows it.
    const int32_t width = getStringWidthWithFont(getControlScheme(this).getFont(kSizingFont), text.text16())
                          + kSizingPadding;
    if (getFrameRect().getWidth() >= width)
        return;
    resizeWidthByAttachment(*this, width);
}

} // namespace vorn
