// UPasswordDisplay, the text edit for secret entries: it edits its value like any text edit but
// draws every character as "*", and its edit field hides what is typed.
#pragma once

#include "gui/controls/utextedit.h"

namespace vorn {

// GUI thread only. Skins make it as the control class "password".
class UPasswordDisplay : public UTextEdit
{
public:
    VORN_DECLARE_TYPE(UPasswordDisplay, UTextEdit)

    // The text edit's password style bit, added to every style given.
    static constexpr uint32_t kPasswordStyle = 0x100000;

    UPasswordDisplay() = default;
    // A UStringValue of its own holding the initial text.
    UPasswordDisplay(const URect& frame, uint32_t style, const char* initialText, const ConstString& title,
                     int32_t valueWidth);
    UPasswordDisplay(const URect& frame, uint32_t style, UValue* value, const ConstString& title, int32_t valueWidth);
    UPasswordDisplay(const UPasswordDisplay& other) = default;
    CmObject* clone() const override { return new UPasswordDisplay(*this); }

    // The text; while the control draws itself, one "*" per character.
    void getText(String& out) const override;
    // Draws the masked text.
    void drawText(UDrawPort& port, const URect& rect) override;
    // The edit field shows asterisks and keeps the text from the clipboard.
    bool masksText() const override { return (getStyle() & kPasswordStyle) != 0; }

protected:
    ~UPasswordDisplay() override = default;

private:
    bool masking_ = false;
};

} // namespace vorn
