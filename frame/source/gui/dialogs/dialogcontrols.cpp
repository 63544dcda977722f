// The push button and the text field of the common dialogs.
#include "gui/dialogs/dialogcontrols.h"

#include "gui/app/ukeycode.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/upen.h"
#include "gui/os/osdisplay.h"
#include "gui/os/win/udrawport.h"
#include "gui/values/ustringvalue.h"

#include <utility>

namespace vorn {

// Draws the boxes and texts of the common dialogs and implements their push button and text field.
// A box is filled whole in the edge colour and then again one pixel smaller, which leaves the
// border. The button follows the mouse from press to release and runs its action only for a
// release inside. The field keeps its text in a value and, once beginEdit has run, also in a
// native edit placed over its box; textChanged copies the edit's text back to the value.
void drawDialogBox(UDrawPort& port, const URect& rect, uint32_t fill)
{
    port.setBrush(UBrush(UColor(dialogcolours::kEdge)));
    port.fillRect(rect);
    port.setBrush(UBrush(UColor(fill)));
    port.fillRect(URect(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1));
}

void drawDialogText(UDrawPort& port, const char16_t* text, const URect& rect, uint32_t colour)
{
    port.setPen(UPen(UColor(colour)));
    port.drawString(text, rect, UDrawDevice::kAlignLeft, 3);
}

bool isReachableDialogCorner(const Point& corner)
{
    Rect desktop = OsDisplay::instance().virtualScreen();
    // The margin refuses corners at the far right or bottom, where almost nothing of the dialog
    // would show. On a desktop from 0 to 1920 the right limit becomes 1915.
    desktop.right -= 5;
    desktop.bottom -= 5;
    return desktop.pointInside(corner);
}

UDialogButton::UDialogButton(const URect& frame, const ConstString& title, std::function<void()> action)
    : UView(frame, title), title_(title), action_(std::move(action))
{
}

void UDialogButton::setTitle(const ConstString& title)
{
    title_.assign(title);
    invalidate();
}

void UDialogButton::setDefault(bool on)
{
    default_ = on;
    invalidate();
}

void UDialogButton::press()
{
    if (!isEnabled() || !action_)
        return;
    // The action may close the dialog that holds the button.
    IPtr<UDialogButton> keep(this);
    // The local copy keeps the callable alive during the call even if action_ is changed by it.
    std::function<void()> action = action_;
    action();
}

bool UDialogButton::drawContent(const URect&)
{
    UDrawPort port(this);
    const URect area(0, 0, getWidth(), getHeight());
    drawDialogBox(port, area, pressed_ ? dialogcolours::kPressed : dialogcolours::kButton);
    // The default button gets a second frame just inside the border, so it looks heavier than the
    // others.
    if (default_) {
        port.setBrush(UBrush(UColor(dialogcolours::kEdge)));
        port.frameRect(URect(1, 1, getWidth() - 1, getHeight() - 1));
    }
    port.setPen(UPen(UColor(isEnabled() ? dialogcolours::kText : dialogcolours::kGreyText)));
    port.drawString(title_.text16(), area, 0, 0);
    return true;
}

bool UDialogButton::mouseDown(const UPoint& point)
{
    if (!hitTest(point) || !isEnabled())
        return false;
    pressed_ = true;
    // With the mouse captured, the release is reported here even when it happens outside the
    // button.
    captureMouse();
    invalidate();
    return true;
}

bool UDialogButton::mouseUp(const UPoint& point)
{
    if (!pressed_)
        return false;
    // The pressed state is cleared and the redraw requested before the action runs, because the
    // action may close the dialog.
    pressed_ = false;
    invalidate();
    // The point is relative to the button, so the rectangle starts at 0, 0. A release outside it
    // cancels the click.
    if (URect(0, 0, getWidth(), getHeight()).pointInside(point))
        press();
    return true;
}

bool UDialogButton::mouseExited(const UPoint&)
{
    // Leaving gives up the press for good: coming back and releasing does nothing, since mouseUp
    // finds pressed_ false.
    if (pressed_) {
        pressed_ = false;
        invalidate();
    }
    return true;
}

UDialogTextField::UDialogTextField(const URect& frame)
    : UControl(frame, ConstString("name"), IPtr<UStringValue>::adopt(new UStringValue(u"")), 0x1)
{
    setWantsFocus(true);
}

bool UDialogTextField::beginEdit()
{
    if (edit_)
        return true;
    // The native edit is placed in window coordinates and inset by one pixel so that the drawn
    // border stays visible. A field of 200 by 22 at 20, 30 in the window gets an edit from 21, 31
    // to 219, 51.
    UPoint origin(0, 0);
    localToWindow(origin);
    edit_ = IPtr<IPlatformTextEdit>::adopt(
        MsTextEdit::createFor(this, this, URect(origin.x + 1, origin.y + 1, origin.x + getWidth() - 1, origin.y + getHeight() - 1)));
    return edit_ != nullptr;
}

// The cast holds because beginEdit fills edit_ from MsTextEdit::createFor.
MsTextEdit* UDialogTextField::getEdit() const { return static_cast<MsTextEdit*>(edit_.get()); }

void UDialogTextField::getText(String& out) const
{
    // While an edit exists its text takes precedence, as it can be ahead of the value during
    // typing.
    if (edit_)
        edit_->getText(out);
    else
        getValue()->toString(out);
}

void UDialogTextField::setText(const ConstString& text)
{
    String copy(text);
    // The value is set as well as the edit, so getText gives the same answer before and after the
    // edit exists.
    getValue()->fromString(copy.text16());
    if (edit_) {
        edit_->setText(copy.text16());
        edit_->setSelection(0, -1);
    }
}

void UDialogTextField::focus()
{
    if (MsTextEdit* edit = getEdit(); edit && edit->getNativeWindow())
        edit->getNativeWindow()->setFocus();
}

bool UDialogTextField::keyDown(const UKeyCode& key)
{
    if (keyHandler) {
        // The handler may close the dialog that holds the field.
        IPtr<UDialogTextField> keep(this);
        std::function<bool(const UKeyCode&)> handler = keyHandler;
        return handler(key);
    }
    return false;
}

bool UDialogTextField::drawContent(const URect&)
{
    UDrawPort port(this);
    drawDialogBox(port, URect(0, 0, getWidth(), getHeight()), dialogcolours::kField);
    return true;
}

bool UDialogTextField::removed(UView* parent)
{
    // Dropping the edit lets a later beginEdit create a new one at the field's new place, instead
    // of returning early with the old.
    edit_ = nullptr;
    return UControl::removed(parent);
}

void UDialogTextField::textChanged()
{
    String text;
    getText(text);
    // The value is updated before the handler is called, so a handler that reads the value sees
    // the new text.
    getValue()->fromString(text.text16());
    if (changeHandler) {
        std::function<void()> handler = changeHandler;
        handler();
    }
}

UFont UDialogTextField::getEditFont() const
{
    UFont font;
    font.color = UColor(dialogcolours::kText);
    return font;
}

// This is the fill colour drawContent uses, so the edit blends into its box.
UColor UDialogTextField::getEditBackground() const { return UColor(dialogcolours::kField); }

} // namespace vorn
