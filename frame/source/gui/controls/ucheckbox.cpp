// The check box and radio button kinds: width fitting, title and focus drawing, mouse tracking,
// the Space key and the box of each kind.
#include "gui/controls/ucheckbox.h"

#include "base/classfactory.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/graphics/upen.h"
#include "gui/menus/gcommand.h"
#include "gui/os/win/udrawport.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/values/uvalue.h"

#include <algorithm>
#include <numbers>

namespace vorn {

namespace {

// Implements check boxes and radio buttons on one base that handles width, title, focus and input,
// while each kind supplies its box through drawBox. The value holds the on state: it is on
// whenever it differs from its minimum. Mouse and Space both end in toggle, which edits the value,
// and the highlight flag shows a press while the mouse is tracked. Option bits mark radio, push
// and own-font behaviour. Changes of title or font, and construction of each kind, lead to
// fitWidth, which relies on the box size of the finished class.
constexpr float kFullCircle = float(2.0 * std::numbers::pi);
// The font style bits a scheme font gets replaced (bold, italic, underline, strike-out).
constexpr int16_t kFontStyleBits = 0xF;
// Windows where Space always belongs to the control: modal dialogs, popups, offscreen windows.
constexpr int32_t kModalDialogKind = 2;
constexpr int32_t kPopupKind = 3;
constexpr int32_t kOffscreenKind = 8;
// The dotted pen of the focus frame.
constexpr int16_t kDottedPen = 10;

FUnknown* createCheckBoxBase()
{
    return static_cast<CmObject*>(new UCheckBoxBase(URect(), nullptr, ConstString("")));
}
FUnknown* createCustomCheckBox()
{
    return static_cast<CmObject*>(new UCustomCheckBox(URect(), nullptr, ConstString("")));
}
FUnknown* createCustomRadioButton()
{
    return static_cast<CmObject*>(new UCustomRadioButton(URect(), nullptr, ConstString("")));
}

// Holds a reference for the length of a call, as a reported change may release the control.
class Hold
{
public:
    explicit Hold(CmObject* object) : object_(object) { object_->addRef(); }
    ~Hold() { object_->release(); }
    // A copy would release the object a second time for a single added reference.
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    CmObject* object_;
};

UScheme* schemeOrDefault(UScheme* scheme)
{
    // The result is used without a null check by the callers here, so a default scheme must exist
    // before a control is built or drawn.
    return scheme ? scheme : UDelegatingScheme::getDefaultScheme();
}

} // namespace

MetaClass UCheckBoxBase::metaClass("UCheckBoxBase", createCheckBoxBase, nullptr, &UControl::metaClass);
MetaClass UCustomCheckBox::metaClass("UCustomCheckBox", createCustomCheckBox, nullptr, &UCheckBoxBase::metaClass);
MetaClass UCustomRadioButton::metaClass("UCustomRadioButton", createCustomRadioButton, nullptr,
                                        &UCheckBoxBase::metaClass);

// ---- the base

UCheckBoxBase::UCheckBoxBase(const URect& frame, UValue* value, const ConstString& title)
    : UControl(frame, title, value, 0)
{
    setWantsFocus(true);
    updateSizeFromFrame();
    // A virtual call in a constructor stays in the class being built, so this fit cannot see the
    // box size of a derived kind.
    fitWidth();
}

UCheckBoxBase::UCheckBoxBase(const UCheckBoxBase& other)
    : UControl(other), ownFont_(other.ownFont_), options_(other.options_)
{
}

bool UCheckBoxBase::isOn() const
{
    // Anything but the minimum counts as on: in a range of 0 to 10 the value 3 is on, and the next
    // toggle takes it to 0.
    return value_->getInt() != value_->getMin();
}

void UCheckBoxBase::setSchemeFont(int32_t fontIndex, const UColor& colour, uint32_t style)
{
    // Changes a copy of the scheme's font and hands it to setFont, so it becomes the control's own
    // font and no longer follows the scheme.
    UFont font(schemeOrDefault(nullptr)->getFont(fontIndex));
    font.setColor(colour);
    font.removeFlags(kFontStyleBits);
    // Only the low four bits of style count: 0x15 adds 0x5.
    font.addFlags(int16_t(int16_t(style) & kFontStyleBits));
    setFont(font);
}

void UCheckBoxBase::setFont(const UFont& font)
{
    ownFont_ = font;
    // Must be set before fitWidth, which picks the font to measure by this bit.
    options_ = uint16_t(options_ | kOwnFont);
    fitWidth();
}

void UCheckBoxBase::setName(const ConstString& name)
{
    UControl::setName(name);
    fitWidth();
}

void UCheckBoxBase::sizeToSubViews(int32_t, int32_t)
{
    // The proposed sizes are ignored; the width depends on the box and title alone.
    fitWidth();
}

void UCheckBoxBase::fitWidth()
{
    // Without a title the width is the box plus 4. With one it is box, text and 9: a box 14 wide
    // and a text 50 wide give 73. The sums are made in 64 bits before being brought back to a
    // coordinate.
    int32_t width = wrapCoordinate(int64_t(getBoxSize()) + 4);
    if (!name_.isEmpty()) {
        const UFont font = (options_ & kOwnFont) ? ownFont_
                                                 : schemeOrDefault(UDelegatingScheme::getDialogScheme())
                                                       ->getFont(UScheme::kLabelFont);
        width = wrapCoordinate(int64_t(getBoxSize()) + getStringWidthWithFont(font, String(name_).text16()) + 9);
    }
    URect frame = getFrameRect();
    // Stopping here spares the parent a frame change when the width already fits.
    if (frame.getWidth() == width)
        return;
    // The left edge, top and height stay, so the control grows or shrinks at its right side. A
    // parent, when there is one, makes the change itself.
    frame.right = wrapCoordinate(int64_t(frame.left) + width);
    if (parent_)
        parent_->setChildFrame(this, frame, isShown());
    else
        setFrame(frame, false);
}

UFont UCheckBoxBase::getTitleFont() const
{
    UScheme* scheme = schemeOrDefault(getScheme());
    UFont font = (options_ & kOwnFont) ? ownFont_ : scheme->getFont(UScheme::kLabelFont);
    // The inactive colour applies even to an own font. While enabled, an own font keeps its own
    // colour and a scheme font takes the label colour.
    if (!value_->isEnabled())
        font.setColor(scheme->getColor(UScheme::kLabelColorInactive));
    else if (!(options_ & kOwnFont))
        font.setColor(scheme->getColor(UScheme::kLabelColor));
    return font;
}

URect UCheckBoxBase::getSquareBox() const
{
    const int32_t side = UCustomCheckBox::kBoxSize;
    // Centred vertically at the left edge: a side of 13 in a height of 21 starts at 4.
    const int32_t top = (getHeight() - side) / 2;
    return URect(0, top, side, top + side);
}

void UCheckBoxBase::drawTitle(UDrawPort& port)
{
    port.setFont(getTitleFont());
    UFontMetrics metrics;
    port.getFontMetrics(metrics);
    const int32_t x = getBoxSize() + kTitleGap;
    // Baseline of the vertically centred line: ascent 11, descent 3 and height 24 give 11 + 10 / 2
    // = 16.
    const int32_t y = metrics.ascent + (getHeight() - metrics.descent - metrics.ascent) / 2;
    port.drawStringAt(String(name_).text16(), UPoint(x, y));
}

bool UCheckBoxBase::drawContent(const URect&)
{
    UDrawPort port(this);
    drawBox(port);
    drawTitle(port);
    return true;
}

void UCheckBoxBase::toggle(bool viaPush)
{
    // The first edit may make a listener release the control, so the second edit of a push goes
    // through this local pointer and not through the member.
    IPtr<UValue> value(value_);
    // A push sends the maximum and then the minimum, so listeners see a pulse and the value ends
    // off. keyDown passes false, so Space flips the value even with kPush set.
    if (viaPush && (options_ & kPush)) {
        value->editInt(value->getMax());
        value->editInt(value->getMin());
        return;
    }
    // The new value is worked out before the edit, and no member is touched after it. keyDown
    // relies on this, as it holds no reference of its own.
    value->editInt(isOn() ? value->getMin() : value->getMax());
}

bool UCheckBoxBase::mouseDown(const UPoint&)
{
    // A click on a disabled control is taken without any effect.
    if (!value_->isEnabled())
        return true;
    Hold hold(this);
    const URect all(0, 0, getWidth(), getHeight());
    setFlag(kHighlight, true);
    updateRect(all);
    bool inside = true;
    UController* controller = UController::instance();
    while (controller && getMouseButtons() != 0) {
        UPoint mouse;
        // When the position cannot be read, the last known inside state stands.
        if (getMousePosition(mouse)) {
            inside = all.pointInside(mouse);
            // Repaints only when the pointer crosses the edge, since the highlight flag tells what
            // was drawn last.
            if (inside != isPressed()) {
                setFlag(kHighlight, inside);
                updateRect(all);
            }
        }
        controller->yieldStep();
    }
    // Cleared before the toggle, so a repaint caused by the value change already shows the box
    // released.
    setFlag(kHighlight, false);
    // A box no longer shown (taken out of its window meanwhile) had no release over it.
    if (inside && isShown() && !((options_ & kRadio) && isOn()))
        toggle(true);
    updateRect(all);
    return true;
}

bool UCheckBoxBase::keyDown(const UKeyCode& key)
{
    if (key.type != UKeyType::kSpace)
        return false;
    // A disabled control still consumes Space, so the key does not go on to a command.
    if (!value_->isEnabled())
        return true;
    UWindow* window = getWindow();
    if (!window)
        return false;
    const int32_t kind = window->getWindowKind();
    // In other windows a command assigned to this key takes precedence: returning false leaves
    // Space unhandled here. The three listed kinds skip the lookup.
    if (kind != kModalDialogKind && kind != kPopupKind && kind != kOffscreenKind) {
        GCommandManager* commands = GCommandManager::instance();
        if (commands && commands->findKeyCommand(key))
            return false;
    }
    // As in mouseDown, a radio button that is on takes the input without an edit. It is turned off
    // by a change of its value from elsewhere.
    if ((options_ & kRadio) && isOn())
        return true;
    toggle(false);
    return true;
}

void UCheckBoxBase::onFocusGained()
{
    invalidate();
}

void UCheckBoxBase::onFocusLost()
{
    updateRect(URect(0, 0, getWidth(), getHeight()));
}

void UCheckBoxBase::drawFocus(bool focused)
{
    // Nothing is drawn for lost focus; the old frame disappears through the repaint in
    // onFocusLost.
    if (!focused || !value_->isEnabled())
        return;
    UDrawPort port(this);
    port.setFont(getTitleFont());
    const String title(name_);
    URect mark;
    port.measureString(title.text16(), mark);
    const int32_t dx = getBoxSize() + kTitleGap;
    const int32_t dy = (getHeight() - mark.getHeight()) / 2;
    // Moves the measured text to where the title is drawn and widens it by 2 at the sides and 1
    // above and below. A text of 50 by 14 at dx 18 in a height of 24 gives 16 to 70 across and 4
    // to 20 down.
    mark = URect(mark.left + dx - 2, mark.top + dy - 1, mark.right + dx + 2, mark.bottom + dy + 1);
    UPen dotted(0);
    dotted.style = kDottedPen;
    port.setPen(dotted);
    port.moveTo(UPoint(mark.left, mark.top));
    port.lineTo(UPoint(mark.right, mark.top));
    port.lineTo(UPoint(mark.right, mark.bottom));
    port.lineTo(UPoint(mark.left, mark.bottom));
    port.lineTo(UPoint(mark.left, mark.top));
}

void UCheckBoxBase::drawSchemeBox(UDrawPort& port, bool cross)
{
    UScheme* scheme = schemeOrDefault(getScheme());
    URect box = getSquareBox();
    // Disabled and pressed boxes share the panel look; otherwise the box looks like a data field.
    // The mark below depends on isOn alone, so it shows in both looks.
    const bool flat = !value_->isEnabled() || isPressed();
    scheme->drawElement(port, box, flat ? UScheme::kDialogPanelElement : UScheme::kDataFieldElement, nullptr);
    if (!isOn())
        return;
    box.insetUniform(3);
    const UColor colour = scheme->getColor(UScheme::kDataFieldFore);
    if (cross)
        scheme->drawCross(port, box, colour);
    else
        scheme->drawCheckMark(port, box, colour);
}

// ---- the kinds

UCustomCheckBox::UCustomCheckBox(const URect& frame, UValue* value, const ConstString& title)
    : UCheckBoxBase(frame, value, title)
{
    fitWidth();
}

void UCustomCheckBox::drawBox(UDrawPort& port)
{
    drawSchemeBox(port, false);
}

// The base leaves the width at box size 0; the box kinds fit again so that the title is not cut.
UCrossCheckBox::UCrossCheckBox(const URect& frame, UValue* value, const ConstString& title)
    : UCheckBoxBase(frame, value, title)
{
    fitWidth();
}

void UCrossCheckBox::drawBox(UDrawPort& port)
{
    drawSchemeBox(port, true);
}

UCustomRadioButton::UCustomRadioButton(const URect& frame, UValue* value, const ConstString& title)
    : UCheckBoxBase(frame, value, title)
{
    // This option makes mouseDown and keyDown ignore input while the button is on.
    setOption(kRadio, true);
    fitWidth();
}

void UCustomRadioButton::drawBox(UDrawPort& port)
{
    UScheme* scheme = schemeOrDefault(getScheme());
    // The setting belongs to UDrawDevice and not to this port, so the value found is put back at
    // the end. An early return added in between would leave it changed for other drawing.
    const bool keep = UDrawDevice::getKeepPiePen();
    UDrawDevice::setKeepPiePen(true);
    const URect box = getSquareBox();
    const bool plain = value_->isEnabled() && !isPressed();
    // Disabled or pressed, the circle takes the control's background brush, matching the flat look
    // of the square box.
    port.setBrush(plain ? scheme->getBrush(UScheme::kDataFieldBack) : getBackgroundBrush());
    port.setPen(scheme->getPen(UScheme::kFrameBottom));
    port.fillPie(box, 0.0f, kFullCircle);
    // The lower right of the outline again in the light pen.
    URect saved;
    // The clip is the old one cut to the box moved by 3 each way. A box from (0, 4) to (13, 17)
    // gives (3, 7) to (16, 20), so the top and left of the outline keep the first pen. The old
    // clip is restored before the dot is drawn.
    port.getClipRect(saved);
    const URect moved(box.left + 3, box.top + 3, box.right + 3, box.bottom + 3);
    port.setClipRect(URect(std::max(saved.left, moved.left), std::max(saved.top, moved.top),
                           std::min(saved.right, moved.right), std::min(saved.bottom, moved.bottom)));
    port.setPen(scheme->getPen(UScheme::kFrameTop));
    port.drawArc(box, 0.0f, kFullCircle);
    port.setClipRect(saved);
    if (isOn()) {
        URect dot = box;
        dot.insetUniform(4);
        port.setPen(scheme->getPen(UScheme::kFrameBottom));
        // While pressed the dot takes the field's back colour, because the circle around it is
        // then filled with the background brush.
        port.setBrush(scheme->getBrush(isPressed() ? UScheme::kDataFieldBack : UScheme::kDataFieldFore));
        port.fillPie(dot, 0.0f, kFullCircle);
    }
    UDrawDevice::setKeepPiePen(keep);
}

UBitmapCheckBox::UBitmapCheckBox(const URect& frame, UValue* value, const ConstString& title, UBitmap* bitmap)
    : UCheckBoxBase(frame, value, title), bitmap_(bitmap)
{
    if (bitmap_)
        bitmap_->addRef();
    // The bitmap is set only now, so this is the first fit that counts its width.
    fitWidth();
}

UBitmapCheckBox::~UBitmapCheckBox()
{
    if (bitmap_)
        bitmap_->release();
}

int32_t UBitmapCheckBox::getBoxSize() const
{
    return bitmap_ ? bitmap_->getWidth() : 0;
}

int32_t UBitmapCheckBox::getFrameIndex() const
{
    // Frames 0 to 2 are off and 3 to 5 on, each in the order normal, pressed, disabled. On and
    // pressed gives 4; disabled wins over pressed.
    const int32_t base = isOn() ? 3 : 0;
    if (!value_->isEnabled())
        return base + 2;
    return isPressed() ? base + 1 : base;
}

void UBitmapCheckBox::drawBox(UDrawPort& port)
{
    if (!bitmap_)
        return;
    // The six frames lie one below the other. A bitmap 84 high has frames of 14, so index 4 takes
    // rows 56 to 70, centred at top 3 in a view 20 high. Rows left over by the division are not
    // used.
    const int32_t frameHeight = bitmap_->getHeight() / 6;
    const int32_t width = bitmap_->getWidth();
    const int32_t index = getFrameIndex();
    const URect source(0, index * frameHeight, width, index * frameHeight + frameHeight);
    const int32_t top = (getHeight() - frameHeight) / 2;
    port.drawBitmap(bitmap_, source, URect(0, top, width, top + frameHeight), UDrawDevice::kTransferCopy);
}

UBitmapRadioButton::UBitmapRadioButton(const URect& frame, UValue* value, const ConstString& title,
                                       UBitmap* bitmap)
    : UBitmapCheckBox(frame, value, title, bitmap)
{
    // Shares the frames and drawing of the bitmap check box; the option only stops a click or
    // Space from editing a button that is already on.
    setOption(kRadio, true);
    fitWidth();
}

} // namespace vorn
