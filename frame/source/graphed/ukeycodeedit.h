// UKeyCodeEdit, the key field of the key-commands dialog: a text display that captures the key
// the user presses and shows its text.
#pragma once

#include "gui/app/ukeycode.h"
#include "gui/controls/utextdisplay.h"

namespace vorn {

// Wants the keyboard focus; shows inverted colours while it has it. GUI thread only.
class UKeyCodeEdit : public UTextDisplay
{
public:
    VORN_DECLARE_TYPE(UKeyCodeEdit, UTextDisplay)

    UKeyCodeEdit(const URect& frame, uint32_t style = 0, UValue* value = nullptr);
    UKeyCodeEdit(const UKeyCodeEdit& other);

    CmObject* clone() const override { return new UKeyCodeEdit(*this); }

    // The captured key, all zero before the first.
    const UKeyCode& getKey() const { return key_; }
    // Back to no key and an empty text, announced as a change.
    void clearKey();

    // Modifier keys alone and the keys the window uses (Tab, Shift+Tab, PgUp, PgDown, F1) are
    // left alone; any other key is captured (its character upper case), shown and announced.
    bool keyDown(const UKeyCode& key) override;
    void onFocusGained() override;
    void onFocusLost() override;

protected:
    ~UKeyCodeEdit() override = default;

private:
    void swapColors();

    UKeyCode key_;
};

} // namespace vorn
