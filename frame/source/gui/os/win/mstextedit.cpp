// MsTextEdit: creation of the in-place edit field, its colours, the key filter in front of the
// field, and the field itself: caret, selection, typing, deleting, clipboard and drawing.
#include "gui/os/win/mstextedit.h"

#include "base/textconvert.h"
#include "gui/app/ucontroller.h"
#include "gui/app/uwindow.h"
#include "gui/controls/ucontrol.h"
#include "gui/os/osdisplay.h"
#include "gui/os/osgraphics.h"
#include "gui/os/win/mscontrol.h"
#include "gui/os/win/textdatasource.h"
#include "gui/os/win/trvdclipboard.h"
#include "gui/values/uvalue.h"

#include <algorithm>

namespace vorn {

namespace {

// Fields whose native window exists; GUI thread only.
int32_t gOpenFields = 0;

constexpr uint8_t kPad0 = 24;
constexpr uint8_t kPad9 = 33;
constexpr uint8_t kDelete = 22;
constexpr uint8_t kInsert = 21;

const OsColorRef kSelectionFace = osRgb(0x00, 0x78, 0xD7);
const OsColorRef kSelectionText = osRgb(0xFF, 0xFF, 0xFF);

OsWindow* nativeParentOf(UView* view)
{
    UWindow* window = view ? view->getWindow() : nullptr;
    return window ? window->getNativeWindow() : nullptr;
}

bool isControlOnly(uint32_t modifiers)
{
    return (modifiers & (UModifier::kCtrl | UModifier::kAlt)) == UModifier::kCtrl;
}

} // namespace

uint32_t MsTextEditClient::getEditOptions(const UControl& textEdit) const
{
    return textEdit.getStyle();
}

const FUID& IPlatformTextEdit::iid()
{
    static const FUID id = FUID::fromInts(0x1B1205F7, 0x071F4FC6, 0x8A17A52C, 0x1CF747A4);
    return id;
}

MsTextEdit::MsTextEdit(UControl* textEdit, MsTextEditClient* client) : textEdit_(textEdit), client_(client) {}

MsTextEdit::MsTextEdit(const MsTextEdit& other)
    : CmObject(other), native_(other.native_), textColor_(other.textColor_), backgroundColor_(other.backgroundColor_),
      textEdit_(other.textEdit_), client_(other.client_), text_(other.text_), anchor_(other.anchor_),
      caret_(other.caret_), scroll_(other.scroll_), margin_(other.margin_), alignment_(other.alignment_)
{
}

MsTextEdit::~MsTextEdit()
{
    if (owned_) {
        --gOpenFields;
        owned_->setListener(nullptr);
        owned_->setUserData(nullptr);
    }
}

tresult MsTextEdit::queryInterface(const uint8_t* iid, void** obj)
{
    if (IPlatformTextEdit::iid().equals(iid)) {
        addRef();
        *obj = static_cast<IPlatformTextEdit*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

int32_t MsTextEdit::countOpenFields() { return gOpenFields; }

IPlatformTextEdit* MsTextEdit::createFor(UControl* textEdit, MsTextEditClient* client, const URect& rect)
{
    if (!textEdit || !client || !nativeParentOf(textEdit))
        return nullptr;
    auto* edit = new MsTextEdit(textEdit, client);
    if (!edit->create(rect)) {
        edit->release();
        return nullptr;
    }
    return edit;
}

bool MsTextEdit::create(const URect& rect)
{
    String initial;
    textEdit_->getValue()->toString(initial);
    text_ = initial.text16();
    const uint32_t style = client_->getEditOptions(*textEdit_);
    alignment_ = style & (kAlignLeft | kAlignRight);
    masked_ = client_->masksText();
    URect area = rect;
    if (style & kMarginStyle) {
        area.left -= 2;
        area.right += 2;
        margin_ = 2;
    }

    const UFont font = client_->getEditFont();
    UColor background = client_->getEditBackground();
    // Text and background both light or both dark: the background's lightness is shifted. The
    // shift leaves the lightest and darkest backgrounds on the text's side; those are inverted.
    const bool brightText = font.color.isBrighterThan(0.5f);
    if (brightText == background.isBrighterThan(0.5f)) {
        background.makeContrasting(1.0f);
        if (brightText == background.isBrighterThan(0.5f))
            background.invert();
    }
    textColor_ = font.color.toNativeColor();
    backgroundColor_ = background.toNativeColor();
    font_ = createNativeFont(font);

    OsWindowParams params;
    params.style = OsWindowStyle::kChild;
    params.clientRect = area;
    params.parent = nativeParentOf(textEdit_);
    owned_ = OsDisplay::instance().createWindow(params, this);
    if (!owned_)
        return false;
    ++gOpenFields;
    native_ = owned_.get();
    anchor_ = 0;
    caret_ = int32_t(text_.size());
    native_->setUserData(this);
    native_->show(OsShowCommand::showNoActivate);
    native_->setFocus();
    scrollToCaret();
    native_->invalidateAll();
    return true;
}

bool MsTextEdit::isKeyCodeEdit() const
{
    return textEdit_->isTypeOf("UKeyCodeEdit", true);
}

void MsTextEdit::setText(const char16_t* text)
{
    text_ = text ? text : u"";
    anchor_ = caret_ = 0;
    scroll_ = 0;
    if (native_)
        native_->invalidateAll();
}

void MsTextEdit::getText(String& out)
{
    out.assign16(text_.c_str());
}

void MsTextEdit::setSelection(int32_t start, int32_t end)
{
    const int32_t length = int32_t(text_.size());
    if (start < 0) {
        anchor_ = caret_;
    } else {
        anchor_ = std::min(start, length);
        caret_ = end < 0 ? length : std::min(end, length);
    }
    scrollToCaret();
    if (native_)
        native_->invalidateAll();
}

bool MsTextEdit::getSelection(int32_t& start, int32_t& end)
{
    start = selectionStart();
    end = selectionEnd();
    return true;
}

int32_t MsTextEdit::selectionStart() const
{
    return std::min(anchor_, caret_);
}

int32_t MsTextEdit::selectionEnd() const
{
    return std::max(anchor_, caret_);
}

bool MsTextEdit::onKey(OsWindow& window, const OsKeyEvent& event)
{
    // The text edit may end the editing (and release the field) from inside a key.
    IPtr<MsTextEdit> keep(this);
    IPtr<UControl> keepEdit(textEdit_);
    if (event.down)
        onKeyDown(event);
    else
        onKeyUp(event);
    return true;
}

void MsTextEdit::onKeyDown(const OsKeyEvent& event)
{
    const UKeyCode key = MsControl::keyCodeFor(event);
    if (textEdit_->keyDown(key) || !native_)
        return;
    const bool editable = client_->isEditable();
    if (key.type >= kPad0 && key.type <= kPad9 && key.character == 0) {
        // NumLock off: the keypad still types its digit.
        onCharacter(std::u16string(1, char16_t(u'0' + (key.type - kPad0))));
        return;
    }
    // The keypad's Delete (Num Lock off) deletes as the other one does, only while editable.
    if (key.type == UKeyType::kBackspace || key.type == kDelete || event.virtualKey == 0x2E) {
        if (editable) {
            nativeKeyDown(event);
            client_->textChanged();
        }
        return;
    }
    if (isControlOnly(key.modifiers) && event.virtualKey == 'V') {
        onPaste();
        return;
    }
    if ((key.modifiers & UModifier::kShift) && key.type == kInsert) {
        onPaste();
        return;
    }
    nativeKeyDown(event);
    const std::u16string typed = MsControl::typedUnits(event.character);
    if (!typed.empty() && !isControlOnly(key.modifiers))
        onCharacter(typed);
}

void MsTextEdit::onKeyUp(const OsKeyEvent& event)
{
    const UKeyCode key = MsControl::keyCodeFor(event);
    if (key.character == 0 && key.type >= UKeyType::kShiftKey && key.type <= UKeyType::kAltKey) {
        if (UController* controller = UController::instance())
            controller->keyUp(key);
    }
}

void MsTextEdit::onCharacter(const std::u16string& units)
{
    if (!client_->isEditable() || isKeyCodeEdit())
        return;
    nativeCharacter(units);
    client_->textChanged();
}

void MsTextEdit::onPaste()
{
    if (!client_->isEditable())
        return;
    nativePaste();
    client_->textChanged();
}

void MsTextEdit::nativeKeyDown(const OsKeyEvent& event)
{
    const bool shift = (event.modifiers & UModifier::kShift) != 0;
    const int32_t length = int32_t(text_.size());
    switch (event.virtualKey) {
    case 0x25: // left
        moveCaret(!shift && hasSelection() ? selectionStart() : MsControl::characterBefore(text_, caret_), shift);
        break;
    case 0x27: // right
        moveCaret(!shift && hasSelection() ? selectionEnd() : MsControl::characterAfter(text_, caret_), shift);
        break;
    case 0x24: // home
        moveCaret(0, shift);
        break;
    case 0x23: // end
        moveCaret(length, shift);
        break;
    case 0x08: // backspace
        if (!hasSelection() && caret_ > 0)
            anchor_ = MsControl::characterBefore(text_, caret_);
        replaceSelection(std::u16string());
        break;
    case 0x2E: // delete
        if (shift && hasSelection()) {
            // Shift+Delete cuts; a password field keeps its text from the clipboard.
            if (masked_)
                break;
            nativeCopy();
        } else if (!hasSelection() && caret_ < length) {
            anchor_ = MsControl::characterAfter(text_, caret_);
        }
        replaceSelection(std::u16string());
        break;
    case 'A':
        if (isControlOnly(event.modifiers)) {
            anchor_ = 0;
            moveCaret(length, true);
        }
        break;
    case 'C':
    case 0x2D: // insert
        if (isControlOnly(event.modifiers))
            nativeCopy();
        break;
    case 'X':
        if (isControlOnly(event.modifiers) && hasSelection() && client_->isEditable() && !masked_) {
            nativeCopy();
            replaceSelection(std::u16string());
            client_->textChanged();
        }
        break;
    default:
        break;
    }
}

void MsTextEdit::nativeCharacter(const std::u16string& units) { replaceSelection(units); }

void MsTextEdit::nativeCopy()
{
    if (!hasSelection() || masked_)
        return;
    TrvdClipboard::instance().setData(new TextDataSource(text_.substr(size_t(selectionStart()),
                                                                      size_t(selectionEnd() - selectionStart()))));
}

void MsTextEdit::nativePaste()
{
    IDataSource* data = TrvdClipboard::instance().getData();
    String pasted;
    if (!data || !data->getText(pasted))
        return;
    // A one-line field keeps the text up to the first line break.
    std::u16string text = pasted.text16();
    const size_t lineEnd = text.find_first_of(u"\r\n");
    if (lineEnd != std::u16string::npos)
        text.resize(lineEnd);
    replaceSelection(text);
}

void MsTextEdit::replaceSelection(const std::u16string& text)
{
    const int32_t start = selectionStart();
    text_.replace(size_t(start), size_t(selectionEnd() - start), text);
    anchor_ = caret_ = start + int32_t(text.size());
    scrollToCaret();
    if (native_)
        native_->invalidateAll();
}

void MsTextEdit::moveCaret(int32_t position, bool extend)
{
    caret_ = std::clamp(position, 0, int32_t(text_.size()));
    if (!extend)
        anchor_ = caret_;
    scrollToCaret();
    if (native_)
        native_->invalidateAll();
}

int32_t MsTextEdit::textWidth(int32_t count)
{
    if (!native_ || count <= 0)
        return 0;
    OsGraphics g(native_->surface());
    if (font_)
        g.setFont(*font_);
    return g.textExtent(MsControl::toUtf8(shownText(0, count))).x;
}

std::u16string MsTextEdit::shownText(int32_t start, int32_t count) const
{
    const size_t from = std::min(size_t(std::max(start, 0)), text_.size());
    const size_t length = std::min(size_t(std::max(count, 0)), text_.size() - from);
    return masked_ ? std::u16string(countCharacters16(text_.data() + from, length), u'*') : text_.substr(from, length);
}

int32_t MsTextEdit::textOrigin()
{
    if (!native_)
        return 0;
    const int32_t width = native_->clientRect().getWidth();
    const int32_t full = textWidth(int32_t(text_.size()));
    const int32_t visible = width - 2 * margin_;
    if (full > visible)
        return margin_ - scroll_;
    if (alignment_ & kAlignRight)
        return width - margin_ - full;
    if (alignment_ & kAlignLeft)
        return margin_;
    return margin_ + (visible - full) / 2;
}

int32_t MsTextEdit::offsetAt(int32_t x)
{
    const int32_t origin = textOrigin();
    int32_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (int32_t i = 0; i <= int32_t(text_.size()); ++i) {
        if (MsControl::splitsCharacter(text_, i))
            continue;
        const int32_t distance = std::abs(origin + textWidth(i) - x);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void MsTextEdit::scrollToCaret()
{
    if (!native_)
        return;
    const int32_t visible = native_->clientRect().getWidth() - 2 * margin_;
    const int32_t full = textWidth(int32_t(text_.size()));
    if (full <= visible) {
        scroll_ = 0;
        return;
    }
    const int32_t caretX = textWidth(caret_);
    if (caretX - scroll_ > visible - 1)
        scroll_ = caretX - visible + 1;
    if (caretX < scroll_)
        scroll_ = caretX;
    scroll_ = std::clamp(scroll_, 0, std::max(0, full - visible + 1));
}

void MsTextEdit::onPaint(OsWindow& window, OsGraphics& g, const Rect& area)
{
    const Rect client(0, 0, window.clientRect().getWidth(), window.clientRect().getHeight());
    g.fillRect(client, OsBrush{OsBrushStyle::solid, backgroundColor_, nullptr});
    if (font_)
        g.setFont(*font_);
    g.setBackgroundMode(OsBackgroundMode::transparent);
    g.setTextAlign(OsTextAlign::top);
    const std::string utf8 = MsControl::toUtf8(shownText(0, int32_t(text_.size())));
    const Point extent = g.textExtent(utf8.empty() ? std::string("X") : utf8);
    const int32_t origin = textOrigin();
    const int32_t top = (client.getHeight() - extent.y) / 2;
    g.setTextColor(textColor_);
    g.textOut(Point(origin, top), utf8);
    if (hasSelection()) {
        const int32_t left = origin + textWidth(selectionStart());
        const int32_t right = origin + textWidth(selectionEnd());
        g.fillRect(Rect(left, top, right, top + extent.y), OsBrush{OsBrushStyle::solid, kSelectionFace, nullptr});
        g.setTextColor(kSelectionText);
        g.textOut(Point(left, top), MsControl::toUtf8(shownText(selectionStart(), selectionEnd() - selectionStart())));
    }
    if (OsDisplay::instance().focusWindow() == &window) {
        const int32_t x = origin + textWidth(caret_);
        g.fillRect(Rect(x, top, x + 1, top + extent.y), OsBrush{OsBrushStyle::solid, textColor_, nullptr});
    }
}

void MsTextEdit::onMouse(OsWindow& window, const OsMouseEvent& event)
{
    // A selection whose capture the window system ended (the window hid, a modal window took
    // the mouse) had its release go elsewhere: it follows the mouse no more.
    if (selecting_ && OsDisplay::instance().captureWindow() != &window)
        selecting_ = false;
    switch (event.type) {
    case OsMouseEventType::down:
        if (event.button != OsButton::kLeft)
            return;
        window.setFocus();
        window.setMouseCapture(true);
        selecting_ = true;
        moveCaret(offsetAt(event.point.x), (event.modifiers & OsModifier::kShift) != 0);
        break;
    case OsMouseEventType::moved:
        if (selecting_)
            moveCaret(offsetAt(event.point.x), true);
        break;
    case OsMouseEventType::up:
        if (event.button == OsButton::kLeft && selecting_) {
            selecting_ = false;
            window.setMouseCapture(false);
        }
        break;
    default:
        break;
    }
}

void MsTextEdit::onFocus(OsWindow& window, bool gained)
{
    IPtr<MsTextEdit> keep(this);
    IPtr<UControl> keepEdit(textEdit_);
    window.invalidateAll();
    MsControl::notifyFocus(textEdit_, gained);
}

} // namespace vorn
