// MsControl: the child window of a native control, its text, enabled state, frame, focus and
// font, the click and focus notifications into the framework, and the wrapper factory.
#include "gui/os/win/mscontrol.h"

#include "base/textconvert.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uplatformcontrol.h"
#include "gui/graphics/ufont.h"
#include "gui/os/osdisplay.h"
#include "gui/os/osgraphics.h"
#include "gui/os/win/msbutton.h"
#include "gui/os/win/msprogressbar.h"
#include "gui/os/win/msscrollbar.h"
#include "gui/os/win/mstexteditorview.h"
#include "gui/os/win/mswindow.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/values/uvalue.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vorn {

namespace {

// Windows virtual keys and the key types they carry.
constexpr std::array<std::pair<uint8_t, uint8_t>, 36> kNamedKeys = {{
    {0x08, UKeyType::kBackspace}, {0x09, UKeyType::kTab},    {0x0D, UKeyType::kReturn},
    {0x13, UKeyType::kPause},     {0x1B, UKeyType::kEscape}, {0x20, UKeyType::kSpace},
    {0x21, UKeyType::kPageUp},    {0x22, UKeyType::kPageDown}, {0x23, UKeyType::kEnd},
    {0x24, UKeyType::kHome},      {0x25, UKeyType::kLeft},   {0x26, UKeyType::kUp},
    {0x27, UKeyType::kRight},     {0x28, UKeyType::kDown},   {0x29, 17}, // Select
    {0x2A, 18},                   {0x2C, 20},                {0x2D, 21}, // Print, Print Screen, Insert
    {0x2E, 22},                   {0x2F, 23},                {0x6A, 34}, // Del, Help, Pad *
    {0x6B, 35},                   {0x6C, 36},                {0x6D, 37}, // Pad +, Separator, Pad -
    {0x6E, 38},                   {0x6F, 39},                {0x90, 52}, // Pad ., Pad /, NumLock
    {0x91, 53},                   {0x10, UKeyType::kShiftKey}, {0x11, UKeyType::kControlKey},
    {0x12, UKeyType::kAltKey},    {0xA0, UKeyType::kShiftKey}, {0xA1, UKeyType::kShiftKey},
    {0xA2, UKeyType::kControlKey}, {0xA3, UKeyType::kControlKey}, {0xA4, UKeyType::kAltKey},
}};

// Pad 0 to Pad 9 have consecutive key types, so a keypad digit is this plus its value: Pad 5 is 24
// + 5 = 29. The range ends at 33, just below the 34 that the table above gives to Pad *.
constexpr uint8_t kPad0 = 24;

// The framework window's native window under which the control's child window lives.
OsWindow* nativeParentOf(UView* view)
{
    UWindow* window = view ? view->getWindow() : nullptr;
    return window ? window->getNativeWindow() : nullptr;
}

// The view and all its ancestors are visible.
bool isVisibleInTree(const UView* view)
{
    for (; view; view = view->getParent())
        if (!view->isVisible())
            return false;
    return true;
}

} // namespace

MsControl::MsControl(UPlatformControl* control) : control_(control) {}

// font_ and owned_ are left out on purpose: both are unique pointers, and an empty owned_ keeps
// the copy's destructor from touching the window of the original.
MsControl::MsControl(const MsControl& other)
    : CmObject(other), control_(other.control_), native_(other.native_), text_(other.text_), enabled_(other.enabled_)
{
}

MsControl::~MsControl()
{
    // The window is destroyed with the members, after this body has run. Its listener and user
    // data are cleared first, so that nothing sent during its destruction reaches a half-destroyed
    // wrapper.
    if (owned_) {
        owned_->setListener(nullptr);
        owned_->setUserData(nullptr);
    }
}

tresult MsControl::queryInterface(const uint8_t* iid, void** obj)
{
    if (IPlatformControl::iid().equals(iid)) {
        addRef();
        *obj = static_cast<IPlatformControl*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

IPlatformControl* MsControl::createFor(UPlatformControl* control, const URect& rect)
{
    // Tested before a wrapper is made, so that a control outside a native window costs no
    // allocation.
    if (!control || !nativeParentOf(control))
        return nullptr;
    MsControl* wrapper = nullptr;
    if (control->isTypeOf("UTextButton", true))
        wrapper = new MsTextButton(control);
    else if (control->isTypeOf("UPlatformCheckBox", true))
        wrapper = new MsCheckBox(control);
    else if (control->isTypeOf("UPlatformRadioButton", true))
        wrapper = new MsRadioButton(control);
    else if (control->isTypeOf("UScrollBar", true))
        wrapper = new MsScrollBar(control);
    else if (control->isTypeOf("UTextEditorView", true))
        wrapper = new MsTextEditorView(control);
    else if (control->isTypeOf("UPlatformProgressBar", true))
        wrapper = new MsProgressBar(control);
    if (!wrapper)
        return nullptr;
    // The window is made only after construction, when the derived class is complete and its
    // overrides answer the window's calls. On failure, release gives up the only reference.
    if (!wrapper->createNative(rect)) {
        wrapper->release();
        return nullptr;
    }
    return wrapper;
}

bool MsControl::createNative(const URect& rect)
{
    OsWindow* parent = nativeParentOf(control_);
    if (!parent)
        return false;
    // The control's name is the first title; setText replaces it later.
    text_ = String(control_->getName()).text16();
    OsWindowParams params;
    params.style = OsWindowStyle::kChild;
    params.clientRect = rect;
    params.parent = parent;
    params.title = toUtf8(text_);
    owned_ = OsDisplay::instance().createWindow(params, this);
    if (!owned_)
        return false;
    // native_ is still null while createWindow runs, so the methods that test it do nothing if
    // they are called from inside it.
    native_ = owned_.get();
    native_->setUserData(this);
    native_->show(OsShowCommand::showNoActivate);
    native_->invalidateAll();
    return true;
}

void MsControl::setText(const char16_t* text)
{
    // A null text becomes an empty one. The text is kept even without a native window, so getText
    // answers either way.
    text_ = text ? text : u"";
    if (native_) {
        native_->setTitle(toUtf8(text_));
        native_->invalidateAll();
    }
}

void MsControl::setEnabled(bool enabled)
{
    enabled_ = enabled;
    if (native_) {
        native_->setEnabled(enabled);
        native_->invalidateAll();
    }
}

// Moves the child window first, then repaints it if it was showing already, and last shows or
// hides it by whether a part of it can be seen.
void MsControl::setBounds(const URect& bounds)
{
    if (!native_)
        return;
    native_->setClientRect(bounds);
    UWindow* window = control_->getWindow();
    if (native_->isVisible() && window && window->isShown()) {
        native_->invalidateAll();
        // While the window collects updates, the area is only marked and gets painted with the
        // rest; otherwise it is painted at once.
        if (!window->isCollectingUpdates())
            native_->update();
    }
    // The visible part: the bounds within the window's client area, with every ancestor shown.
    bool visiblePart = isVisibleInTree(control_) && !bounds.isEmpty();
    if (visiblePart && window) {
        // Bounds that merely touch an edge lie outside: in a window 400 wide, a control with left
        // = 400 fails 400 < 400 and is hidden, while one with left = 399 still shows.
        const Rect client(0, 0, window->getWidth(), window->getHeight());
        visiblePart = bounds.left < client.right && bounds.right > client.left && bounds.top < client.bottom &&
                      bounds.bottom > client.top;
    }
    // show is called only when the state changes, so moving a visible control does not show it
    // again.
    if (native_->isVisible() && !visiblePart)
        native_->show(OsShowCommand::hide);
    else if (!native_->isVisible() && visiblePart)
        native_->show(OsShowCommand::showNoActivate);
}

void MsControl::invalidate(const URect& area)
{
    // The area is ignored: the whole child window is marked and painted later. redraw is the
    // variant that paints immediately.
    if (native_)
        native_->invalidateAll();
}

void MsControl::setFocus()
{
    if (native_)
        native_->setFocus();
}

bool MsControl::hasNativeFocus() const
{
    return native_ && OsDisplay::instance().focusWindow() == native_;
}

// Gives the focus to the parent window, and only if this control holds it, so a late call cannot
// take the focus from another window.
void MsControl::killFocus()
{
    if (!hasNativeFocus())
        return;
    UWindow* window = control_->getWindow();
    OsWindow* parent = native_->parent();
    // Nobody takes the focus when the window is hidden: the native focus then stays put.
    if (!window || !window->isShown() || !parent)
        return;
    // Nor when the activation went to another window (a pop-up menu opening over a dialog):
    // focusing the parent would take the activation back from it.
    OsWindow* top = parent;
    // The parent may itself be a child window, but activation belongs to top-level windows, so the
    // comparison below needs the topmost one.
    while (top->parent())
        top = top->parent();
    if (OsDisplay::instance().activeWindow() == top)
        parent->setFocus();
}

void MsControl::setFont(const UFont& font)
{
    // Nothing is marked for painting here; onPaint picks the new font up the next time the control
    // is painted.
    font_ = createNativeFont(font);
}

void MsControl::click(int32_t number)
{
    // The focus change and the edit below run framework code that may drop the control, so this
    // reference holds it until the method returns.
    IPtr<UPlatformControl> keep(control_);
    UPoint where;
    if (control_->getMousePosition(where)) {
        // The last click is stored in screen coordinates. If no mouse position is available, the
        // controller keeps the previous one.
        control_->localToScreen(where);
        if (UController* controller = UController::instance())
            controller->setLastClick(where, 1);
    }
    if (control_->wantsFocus())
        control_->takeFocus();
    // The edit comes last, so whatever reacts to the new value already finds the last click and
    // the focus up to date.
    control_->getValue()->editInt(number);
}

// Both branches first compare with the desktop's focus view. A gain for the view that already has
// the focus therefore does not take it again, and a loss that arrives after the focus went to
// another view does not clear that view's focus. Without a desktop a gain still calls takeFocus,
// and a loss does nothing.
void MsControl::notifyFocus(UView* view, bool gained)
{
    if (!view)
        return;
    UDesktop* desktop = UDesktop::instance();
    if (gained) {
        if (!desktop || desktop->getFocusView() != view)
            view->takeFocus();
    } else if (desktop && desktop->getFocusView() == view) {
        desktop->clearFocus();
    }
}

void MsControl::redraw()
{
    if (native_) {
        native_->invalidateAll();
        native_->update();
    }
}

Rect MsControl::clientArea() const
{
    if (!native_)
        return Rect();
    const Rect client = native_->clientRect();
    // Only the size is kept: a child window at 10, 20 to 110, 45 gives 0, 0, 100, 25, the
    // coordinates paint draws in.
    return Rect(0, 0, client.getWidth(), client.getHeight());
}

void MsControl::onPaint(OsWindow& window, OsGraphics& g, const Rect& area)
{
    // The font is selected before paint, so the paint overrides need not set it. The area is not
    // passed on, as they draw the whole client area.
    if (font_)
        g.setFont(*font_);
    paint(g);
}

void MsControl::onFocus(OsWindow& window, bool gained)
{
    window.invalidateAll();
    notifyFocus(control_, gained);
}

// Tries the sources in a fixed order: the keypad test, the named keys, the virtual key ranges, the
// typed character, and last the letter or digit of the virtual key. The first match decides, so
// moving a step changes which type a key gets.
UKeyCode MsControl::keyCodeFor(const OsKeyEvent& event)
{
    UKeyCode key;
    key.modifiers = uint8_t(event.modifiers & (UModifier::kShift | UModifier::kAlt | UModifier::kCtrl | UModifier::kMeta));
    const uint8_t vk = event.virtualKey;
    // Control characters and characters beyond 16 bits become 0, which the steps below read as no
    // character.
    const char16_t character = event.character >= 0x20 && event.character < 0x10000 ? char16_t(event.character) : 0;
    key.type = MsWindow::keypadTypeOf(event);
    if (key.type != UKeyType::kNone)
        return key;
    for (const auto& [code, type] : kNamedKeys)
        if (code == vk) {
            key.type = type;
            // Space is the one named key that also carries a character; Tab, Return and the others
            // have a type only.
            key.character = type == UKeyType::kSpace ? u' ' : 0;
            return key;
        }
    if (vk >= 0x60 && vk <= 0x69) {
        key.type = uint8_t(kPad0 + (vk - 0x60));
        key.character = character;
    } else if (vk == 0x0C) {
        // The keypad's 5 with NumLock off is the only key that sends Clear here.
        key.type = uint8_t(kPad0 + 5);
    } else if (vk >= 0x70 && vk <= 0x7B) {
        // 0x70 to 0x7B are F1 to F12, so F5 (0x74) gives kF1 + 4.
        key.type = uint8_t(UKeyType::kF1 + (vk - 0x70));
    } else if (vk >= 0x7C && vk <= 0x82) {
        // The next function keys have their own run of types: 0x7C gives 65 and 0x82 gives 71.
        key.type = uint8_t(65 + (vk - 0x7C));
    } else if (character) {
        // A typed character is reported without a type, because it depends on the keyboard layout
        // and the virtual key does not.
        key.character = character;
    } else if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) {
        // Reached when no printable character came along, as with Ctrl + A, whose character is 1
        // and was dropped above; the virtual key then names the letter.
        key.type = UKeyCode::typeOfUpperCharacter(char16_t(vk));
    }
    return key;
}

bool MsControl::splitsCharacter(const std::u16string& text, int32_t at)
{
    // Position 0 is never inside a character, and the test keeps a negative position from turning
    // into a huge size_t.
    return at > 0 && splitsCharacter16(text.data(), text.size(), size_t(at));
}

// Steps back one unit and then to the start of the character found there. With "A" followed by a
// surrogate pair, 3 goes to 2, which lies inside the pair, and ends at 1. Position 0 stays 0.
int32_t MsControl::characterBefore(const std::u16string& text, int32_t at)
{
    return int32_t(characterBound16(text.data(), text.size(), size_t(std::max(0, at - 1))));
}

// The mirror of characterBefore: the bound is searched forwards, so in the same text 1 goes to 2,
// inside the pair, and ends at 3.
int32_t MsControl::characterAfter(const std::u16string& text, int32_t at)
{
    return int32_t(characterBound16(text.data(), text.size(), size_t(std::max(0, at + 1)), true));
}

std::u16string MsControl::typedUnits(char32_t character)
{
    if (character < 0x20 || character == 0x7F || (character >= 0xD800 && character <= 0xDFFF) || character > 0x10FFFF)
        return std::u16string();
    if (character < 0x10000)
        return std::u16string(1, char16_t(character));
    const char32_t above = character - 0x10000;
    // The upper ten bits go into the first unit and the lower ten into the second: U+1F600 leaves
    // 0xF600, which gives 0xD83D and 0xDE00.
    return {char16_t(0xD800 + (above >> 10)), char16_t(0xDC00 + (above & 0x3FF))};
}

// Converts in two passes: the first has no buffer and only asks for the byte count, the second
// fills a string of exactly that size. A count of 0 or less yields an empty string.
std::string MsControl::toUtf8(const std::u16string& text)
{
    if (text.empty())
        return std::string();
    const int32_t length = int32_t(text.size());
    const int32_t needed = wideToMultiByte(kCodePageUtf8, text.data(), length, nullptr, 0);
    std::string out(size_t(needed > 0 ? needed : 0), '\0');
    if (needed > 0)
        wideToMultiByte(kCodePageUtf8, text.data(), length, out.data(), needed);
    return out;
}

UFont buttonTitleFont()
{
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    return scheme ? scheme->getFont(UScheme::kLabelFont) : UFont();
}

// The class is tested before the rectangle is touched, so a refusal leaves it as it was. The width
// is that of the control's name, the same text createNative uses as the title.
bool measureButtonTitle(UControl* control, URect& rect)
{
    if (!control)
        return false;
    int32_t extra = 0;
    if (control->isTypeOf("UTextButton", true))
        extra = 25;
    else if (control->isTypeOf("UPlatformCheckBox", true) || control->isTypeOf("UPlatformRadioButton", true))
        extra = 20;
    else
        return false;
    const std::u16string name = String(control->getName()).text16();
    int32_t width = 0;
    // Text can only be measured through a graphics object, so a one-pixel surface serves as its
    // target. Without a surface, or with an empty name, the width stays 0 and only the extra
    // remains.
    std::unique_ptr<OsSurface> scratch = OsSurface::create(1, 1);
    if (scratch && !name.empty()) {
        OsGraphics g(*scratch);
        g.setFont(*createNativeFont(buttonTitleFont()));
        width = g.textExtent(MsControl::toUtf8(name)).x;
    }
    // A check box at left 10 whose name is 40 wide ends at 10 + 40 + 20 = 70.
    rect.right = rect.left + width + extra;
    rect.bottom = rect.top + control->getHeight();
    return true;
}

} // namespace vorn
