// MsControl: the native control behind a UPlatformControl, a child window of the control's
// window that draws itself and takes the mouse and keys as the Windows control does; the wrapper
// is made by createFor for the control's class.
#pragma once

#include "base/fstring.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/iplatformcontrol.h"
#include "gui/os/osfont.h"
#include "gui/os/oswindow.h"

#include <memory>
#include <string>

namespace vorn {

class OsGraphics;
class UControl;
class UFont;
class UPlatformControl;
class UView;

// Owned by its framework control through the platform object; the control is not retained (it
// owns the wrapper). GUI thread only.
class MsControl : public CmObject, public IPlatformControl, protected OsWindowListener
{
public:
    VORN_DECLARE_TYPE(MsControl, CmObject)
    static const char* getClassName() { return "MsControl"; }

    // The wrapper for the control's class ("UTextButton", "UPlatformCheckBox",
    // "UPlatformRadioButton", "UScrollBar", "UTextEditorView", "UPlatformProgressBar", tested in
    // that order) over
    // the rectangle (window coordinates), with one reference for the caller. Null when the
    // control has no window with a native window, the class is none of these, or the child
    // window cannot be made.
    static IPlatformControl* createFor(UPlatformControl* control, const URect& rect);

    ~MsControl() override;
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    // The copy points at the same native window but does not own it: it goes with the original.
    CmObject* clone() const override { return new MsControl(*this); }

    // IPlatformControl. setValue pushes the bound value into the native control (nothing in the
    // base); setBounds moves the child window and shows or hides it by the control's visible
    // part; setFocus and killFocus move the native keyboard focus.
    void setText(const char16_t* text) override;
    void setEnabled(bool enabled) override;
    void setValue(UValue* value) override {}
    void setBounds(const URect& bounds) override;
    void invalidate(const URect& area) override;
    void setFocus() override;
    void killFocus() override;

    // Re-reads the style the native control shows from the framework control (nothing in the
    // base).
    void updateStyle() override {}
    // The font the control draws its text with; replaces the previous one.
    virtual void setFont(const UFont& font);
    // A click notification of the native button (nothing in the base).
    virtual void onCommand() {}

    UPlatformControl* getControl() const { return control_; }
    // Null for a copy made by clone whose original is gone.
    OsWindow* getNativeWindow() const { return native_; }
    const std::u16string& getText() const { return text_; }
    bool isNativeEnabled() const { return enabled_; }
    bool hasNativeFocus() const;
    // Null until a font was set.
    const OsFont* getFont() const { return font_.get(); }

    // The key record of a native key event (Windows virtual key, character, modifier bits).
    static UKeyCode keyCodeFor(const OsKeyEvent& event);
    // UTF-16 to UTF-8, for the drawing layer.
    static std::string toUtf8(const std::u16string& text);
    // Caret positions in 16-bit text, where a surrogate pair, a letter with its combining marks
    // and an emoji with its modifiers are each one character (splitsCharacter16): whether at
    // lies inside one, and the positions one character before and after at.
    static bool splitsCharacter(const std::u16string& text, int32_t at);
    static int32_t characterBefore(const std::u16string& text, int32_t at);
    static int32_t characterAfter(const std::u16string& text, int32_t at);
    // The units a typed character puts into a text: its two surrogates beyond 16 bits, and none
    // for a control character, delete, a lone half of a pair or a value that is no character.
    static std::u16string typedUnits(char32_t character);
    // The native focus moved to (gained) or from a native control of the view: on a gain the view
    // takes the framework focus unless it is the desktop's focus view already; on a loss the
    // desktop drops the focus when the view holds it.
    static void notifyFocus(UView* view, bool gained);

protected:
    explicit MsControl(UPlatformControl* control);
    MsControl(const MsControl& other);

    // Makes the child window over the rectangle under the control's window's native window and
    // keeps the wrapper in its user data; false when it cannot be made.
    bool createNative(const URect& rect);
    // The click of a button: the control stays alive meanwhile, the mouse position becomes the
    // controller's last click, a control that takes focus gets it, and the bound value is set to
    // the number as a user edit.
    void click(int32_t number);
    // Repaints the whole child window now.
    void redraw();
    // The child window's client size as a rectangle at 0, 0.
    Rect clientArea() const;

    // Paints the whole client area.
    virtual void paint(OsGraphics& g) {}
    void onPaint(OsWindow& window, OsGraphics& g, const Rect& area) override;
    void onFocus(OsWindow& window, bool gained) override;

    UPlatformControl* control_ = nullptr;
    OsWindow* native_ = nullptr;
    std::unique_ptr<OsWindow> owned_;
    std::unique_ptr<OsFont> font_;
    std::u16string text_;
    bool enabled_ = true;
};

// For a "UTextButton", "UPlatformCheckBox" or "UPlatformRadioButton": the rectangle's right
// edge becomes left + the width of the control's name in the default scheme's label font (font
// 1) + 25 (text button) or
// + 20, its bottom top + the control's height; true. False for other controls, nothing changed.
bool measureButtonTitle(UControl* control, URect& rect);
// The face of the button kinds' titles, the one measureButtonTitle measures with: the default
// scheme's label font (font 1), a plain font without a scheme.
UFont buttonTitleFont();

} // namespace vorn
