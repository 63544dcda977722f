// UBmpTextButton, a push button whose face is a skin bitmap chosen by its state, with a centred
// title and an optional keyboard shortcut shown as an underlined letter and in the tooltip.
#pragma once

#include "gui/app/ukeycode.h"
#include "gui/controls/ucontrol.h"
#include "gui/graphics/ufont.h"
#include "gui/graphics/urect.h"

#include <cstdint>

namespace vorn {

class USkinBitmapCollection;

// A click released inside, Return or Enter edit the value to its maximum; nothing edits it back.
// Holds a reference on its faces. GUI thread only.
class UBmpTextButton : public UControl
{
public:
    VORN_DECLARE_CMCLASS(UBmpTextButton, UControl)

    enum State : uint16_t
    {
        kPressed = 0x2,
        kHover = 0x4,
        kDialogFocus = 0x10,
    };
    // The width of the faces' end pieces, drawn unstretched.
    static constexpr int32_t kFaceEndWidth = 16;

    UBmpTextButton();
    // An empty frame becomes the scheme's default control size at (0, 0). faces may be null.
    UBmpTextButton(const URect& frame, const ConstString& title, UValue* value, uint32_t style,
                   USkinBitmapCollection* faces);
    UBmpTextButton(const UBmpTextButton& other);
    CmObject* clone() const override { return new UBmpTextButton(*this); }

    // "Wheel" is refused; everything else goes to the control.
    int64_t notify(FMessage* message) override;
    // The face of the state (pressed, hovered, plus focus), else a flat face; the display text
    // centred in black; the shortcut's underline while the value is enabled.
    bool drawContent(const URect& rect) override;
    // Tracks the pointer while the button is held; released inside, the value goes to its maximum.
    bool mouseDown(const UPoint& point) override;
    bool mouseUp(const UPoint& point) override { return true; }
    bool mouseMoved(const UPoint& point) override { return true; }
    bool mouseEntered(const UPoint& point) override;
    bool mouseExited(const UPoint& point) override;
    // Return and Enter edit the value to its maximum.
    bool keyDown(const UKeyCode& key) override;
    void onFocusGained() override;
    void onFocusLost() override;
    // The name, then sizeToFit.
    void setName(const ConstString& name) override;
    bool attached(UView* parent) override;
    void setDialogFocus(bool on) override;
    bool hasDialogFocus() const override { return (state_ & kDialogFocus) != 0; }
    bool acceptsDialogFocus() const override { return true; }
    // False, key untouched, while there is no shortcut.
    bool getShortcutKey(UKeyCode& key) const override;
    // Underlines the key's character where the title has it (any case) and puts the key's text in
    // parentheses after the tooltip, or after the title when there is no tooltip.
    bool setShortcutKey(const UKeyCode& key) override;

    // Grows (never shrinks) to the display text's width in the scheme's standard font 1 plus 40,
    // placed by the attach bits. Nothing for an empty title.
    void sizeToFit();
    // The title, and in a Japanese, Chinese or Korean interface with a shortcut its character in
    // parentheses after it.
    String getDisplayText() const;

    void setTextFont(const UFont& font) { font_ = font; }
    const UFont& getTextFont() const { return font_; }
    uint16_t getState() const { return state_; }
    const URect& getUnderline() const { return underline_; }
    USkinBitmapCollection* getFaces() const { return faces_; }

protected:
    ~UBmpTextButton() override;

private:
    void setState(uint16_t bits, bool on);
    void editToMaximum();

    UFont font_;
    USkinBitmapCollection* faces_ = nullptr;
    uint16_t state_ = 0;
    UKeyCode shortcut_;
    URect underline_;
};

} // namespace vorn
