// UTextEdit: starting and ending the in-place edit, its keys, clicks, focus and messages.
#include "gui/controls/utextedit.h"

#include "base/classfactory.h"
#include "base/textconvert.h"
#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/menus/gcommand.h"
#include "gui/os/osgraphics.h"
#include "gui/os/ossurface.h"
#include "gui/shell/umodaldialog.h"
#include "gui/values/ustringvalue.h"

#include <memory>
#include <vector>

namespace vorn {

namespace {

// Lays a native one-line edit field over a text display and moves text between that field and the
// control's value. A click or a focus gain leads to startEdit, which creates field_; whether
// field_ is set is the editing state that the text, update and message methods branch on. endEdit
// reads the field, drops it and passes the text to commitText, which writes an accepted text to
// the value. Return, Enter and focus loss commit, while Escape and removal discard. The commit
// reason is one static shared by the instances, set only around a commit.
FUnknown* createTextEdit()
{
    return static_cast<CmObject*>(new UTextEdit);
}

constexpr uint32_t kPrimaryButton = 1;
constexpr uint32_t kSecondaryButton = 4;

// The line height (ascent plus descent) of the font.
int32_t lineHeightOf(const UFont& font)
{
    // Font metrics need a graphics context, so a one-pixel surface is made just for measuring. If
    // it cannot be made, the result 0 gives startEdit a rectangle without height.
    std::unique_ptr<OsSurface> scratch = OsSurface::create(1, 1);
    if (!scratch)
        return 0;
    OsGraphics g(*scratch);
    g.setFont(*createNativeFont(font));
    const OsFontMetrics metrics = g.fontMetrics();
    return metrics.ascent + metrics.descent;
}

void precompose(const String& in, String& out)
{
    const char16_t* text = in.text16();
    const int32_t length = in.length();
    if (!text || length <= 0) {
        out.assign16(u"");
        return;
    }
    // The first call only asks for the size, the second fills the vector. The extra zero unit
    // terminates the text for assign16.
    const int32_t needed = foldPrecomposed(text, length, nullptr, 0);
    std::vector<char16_t> folded(size_t(needed) + 1, 0);
    foldPrecomposed(text, length, folded.data(), needed);
    out.assign16(folded.data());
}

} // namespace

MetaClass UTextEdit::metaClass("UTextEdit", createTextEdit, nullptr, &UTextDisplay::metaClass);

int32_t UTextEdit::commitReason_ = UTextEdit::kCommitOther;

UTextEdit::UTextEdit()
{
    applyEditStyle();
}

UTextEdit::UTextEdit(const URect& frame, uint32_t style, const char* initialText, const ConstString& title,
                     int32_t valueWidth)
    : UTextEdit(frame, style, static_cast<UValue*>(new UStringValue(initialText ? initialText : "")), title,
                valueWidth)
{
    // The control holds its own reference to the new value, so the creator's reference is given
    // back here.
    value_->release();
}

UTextEdit::UTextEdit(const URect& frame, uint32_t style, UValue* value, const ConstString& title, int32_t valueWidth)
    : UTextDisplay(frame, style, value, title, valueWidth)
{
    applyEditStyle();
    if (!hasStyle(kSizeDisplay))
        sizeToFit();
}

UTextEdit::UTextEdit(const UTextEdit& other) : UTextDisplay(other) {}

UTextEdit::~UTextEdit() = default;

void UTextEdit::applyEditStyle()
{
    // Gaining focus opens the edit, so the click styles withdraw the wish for focus; such a
    // control is opened through mouseDown.
    setWantsFocus(!hasStyle(kDoubleClick | kRightClick));
    setFlag(kSecondaryMouseDown, hasStyle(kRightClick));
}

void UTextEdit::setStyle(uint32_t style)
{
    UControl::setStyle(style);
    applyEditStyle();
}

void UTextEdit::setValue(UValue* value)
{
    // endEdit writes to whatever value_ is then, so swapping it during an edit would send the
    // typed text to another value.
    if (!field_)
        UTextDisplay::setValue(value);
}

uint32_t UTextEdit::getEditOptions(const UControl&) const
{
    uint32_t options = 0;
    if (getAlignment() & kAlignRight)
        options |= MsTextEdit::kAlignRight;
    else if (getAlignment() & kAlignLeft)
        options |= MsTextEdit::kAlignLeft;
    if (hasStyle(kTransparent))
        options |= MsTextEdit::kMarginStyle;
    return options;
}

// Needs an open field; callers check field_ first.
void UTextEdit::fieldText(String& out) const
{
    String raw;
    field_->getText(raw);
    precompose(raw, out);
}

void UTextEdit::getText(String& out) const
{
    if (field_)
        fieldText(out);
    else
        UTextDisplay::getText(out);
}

void UTextEdit::setText(const ConstString& text)
{
    if (field_) {
        const String copy(text);
        field_->setText(copy.text16());
    } else {
        commitText(text);
    }
}

void UTextEdit::commitText(const ConstString& text)
{
    const String copy(text);
    if (!value_->isEnabled() || !acceptsText(copy))
        return;
    // endEdit has cleared field_ by now, so a callback could replace value_ through setValue. This
    // reference keeps the calls below on one object, and reading the automatable flag once keeps
    // beginEdit and endEdit paired.
    IPtr<UValue> value(value_);
    const bool automatable = value->isAutomatable();
    if (automatable)
        value->beginEdit();
    value->setString(copy.text16(), true);
    if (automatable)
        value->endEdit(true);
}

void UTextEdit::textChanged()
{
    if (!field_ || !hasStyle(kImmediate))
        return;
    String text;
    fieldText(text);
    IPtr<UValue> value(value_);
    value->setString(text.text16(), true);
}

bool UTextEdit::startEdit()
{
    if (field_ || !getWindow())
        return false;
    IPtr<UTextEdit> keep(this);
    URect rect = getWindowBoundsOfClient();
    const int32_t inset = getTextInset();
    rect.left += inset;
    // Only the left side is always inset; left-aligned text may run to the right edge.
    if ((getAlignment() & 0xF) != kAlignLeft)
        rect.right -= inset;
    const int32_t line = lineHeightOf(getTextFont());
    // Bottom wins over top, and neither means centred. With a top of 100, a height of 20 and a
    // line of 14, the centred field runs from 103 to 117.
    if (getAlignment() & kAlignBottom)
        rect.top = rect.bottom - line;
    else if (!(getAlignment() & kAlignTop))
        rect.top += (rect.getHeight() - line) / 2;
    rect.bottom = rect.top + line;
    field_ = IPtr<IPlatformTextEdit>::adopt(MsTextEdit::createFor(this, this, rect));
    if (!field_)
        return false;
    UDesktop::instance()->setTextEditFocus(this);
    invalidate();
    return true;
}

URect UTextEdit::getWindowBoundsOfClient() const
{
    UPoint origin(0, 0);
    localToWindow(origin);
    return URect(origin.x, origin.y, origin.x + getWidth(), origin.y + getHeight());
}

void UTextEdit::endEdit(bool commit, int32_t reason)
{
    IPtr<UTextEdit> keep(this);
    if (UDesktop* desktop = UDesktop::peek(); desktop && desktop->getInlineEdit() == this)
        desktop->setTextEditFocus(nullptr);
    const bool hadField = field_ != nullptr;
    String text;
    if (commit && hadField) {
        // The text must be read before field_ is dropped below.
        fieldText(text);
        // An unchanged text is skipped on focus loss, or when kImmediate has already sent it while
        // typing. A plain Return commits it again, and kAlwaysNotify turns the comparison off.
        if (!hasStyle(kAlwaysNotify) && (hasStyle(kImmediate) || reason == kCommitOther)) {
            String current;
            // The base version is named because the class's own getText would return the field's
            // text and compare it with itself.
            UTextDisplay::getText(current);
            if (current.compare(text) == 0)
                commit = false;
        }
    }
    // Dropped before the commit, so that callbacks find the control no longer editing and a nested
    // endEdit has nothing to commit.
    field_ = nullptr;
    if (commit && hadField) {
        commitReason_ = reason;
        commitText(text);
        commitReason_ = kCommitOther;
    }
    // Sent for a cancelled edit too, but not when no field was open.
    if (hadField)
        changed(1);
    invalidate();
}

namespace {

// The key is assigned to the focus command of the name.
bool isFocusCommandKey(const char* name, const UKeyCode& key)
{
    GCommandManager* manager = GCommandManager::instance();
    if (!manager)
        return false;
    for (const UKeyCode& assigned : manager->getKeys("Focus", name))
        if (assigned.isEqual(key))
            return true;
    return false;
}

} // namespace

bool UTextEdit::keyDown(const UKeyCode& key)
{
    IPtr<UTextEdit> keep(this);
    // Fetched before endEdit, whose commit may run code that detaches this view.
    UWindow* window = getWindow();
    switch (key.type) {
    case UKeyType::kTab:
    case UKeyType::kPageUp:
    case UKeyType::kPageDown: {
        // The edit is not ended here; if the focus moves away, onFocusLost commits it.
        return UDesktop::instance()->handleNavigationKey(key);
    }
    case UKeyType::kReturn:
    case UKeyType::kEnter:
        endEdit(true, kCommitReturn);
        if (window && window->isTypeOf("UModalDialog", true) &&
            (window->getStyleFlags() & UModalDialog::kPassReturnToDialog))
            window->keyDown(key);
        else if (window && hasStyle(kCloseOnReturnEscape))
            window->postClose();
        else
            UDesktop::instance()->restoreFocus();
        return true;
    case UKeyType::kEscape:
        // The field is gone before the focus moves, so the onFocusLost that may follow finds
        // nothing to commit.
        endEdit(false, kCommitOther);
        if (window && hasStyle(kCloseOnReturnEscape)) {
            window->postClose();
        } else {
            if (window)
                window->setFocusView(nullptr);
            UDesktop::instance()->restoreFocus();
        }
        return true;
    case UKeyType::kUp:
    case UKeyType::kDown: {
        // Only hints 2 and 3 let the arrow keys step the value; otherwise the parent gets the key.
        const int32_t hints = value_->getControlHints();
        if (hints == 2 || hints == 3) {
            IPtr<UValue> value(value_);
            if (key.type == UKeyType::kUp)
                value->increment();
            else
                value->decrement();
            return true;
        }
        return parent_ ? parent_->keyDown(key) : false;
    }
    default: {
        const bool fore = isFocusCommandKey("Fore", key);
        if (!fore && !isFocusCommandKey("Back", key))
            return false;
        UDesktop::instance()->moveFocus(fore, false, 0, 1);
        return true;
    }
    }
}

bool UTextEdit::mouseDown(const UPoint& point)
{
    UController* controller = UController::instance();
    // Without a controller the click counts as a primary one, but a double click cannot be
    // confirmed, so kDoubleClick then refuses it.
    const uint32_t buttons = controller ? controller->getClickButtons() : kPrimaryButton;
    const bool right = (buttons & kSecondaryButton) != 0;
    if (hasStyle(kDoubleClick) && (buttons & kPrimaryButton) && !(controller && controller->isDoubleClick()))
        return false;
    if (right && hasStyle(kNoFocusRightClick))
        return false;
    if (!right && hasStyle(kRightClick))
        return false;
    if (field_)
        return true;
    IPtr<UTextEdit> keep(this);
    if (hasFocus())
        startEdit();
    else if (!takeFocus() || !field_)
        startEdit();
    return true;
}

void UTextEdit::onFocusGained()
{
    if (!field_)
        startEdit();
}

void UTextEdit::onFocusLost()
{
    endEdit(true, kCommitOther);
}

bool UTextEdit::removed(UView* parent)
{
    if (field_)
        endEdit(false, kCommitOther);
    return UTextDisplay::removed(parent);
}

bool UTextEdit::updateRect(const URect& rect)
{
    if (!field_)
        return UTextDisplay::updateRect(rect);
    String valueText;
    UTextDisplay::getText(valueText);
    String shown;
    fieldText(shown);
    // With kImmediate the value gets its text from the field; skipping equal text keeps the
    // resulting update from rewriting what the user is typing.
    if (valueText.compare(shown) != 0)
        field_->setText(valueText.text16());
    return true;
}

int64_t UTextEdit::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("SyncValue")) {
        // The value is brought up to date while the edit stays open; without a field there is
        // nothing to hand over, yet the answer is still 1.
        if (field_) {
            String text;
            fieldText(text);
            IPtr<UValue> value(value_);
            value->setString(text.text16(), true);
        }
        return 1;
    }
    if (field_ && message->isId("MenuSelect"))
        return 1;
    if (field_ && message->isId("MenuCanSelect")) {
        const int64_t tag = message->getInt("Tag");
        if (tag >= 8 && tag <= 15)
            return 1;
    }
    return UTextDisplay::notify(message);
}

} // namespace vorn
