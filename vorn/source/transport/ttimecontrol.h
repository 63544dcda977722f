// TTimeControl, the time entry control of the program: a text edit bound to a time value that
// shows the time split into the fields of its format, every digit in a fixed-width cell, and
// edits one field at a time; and TFontSizeCache, the widths of digits and separators per font.
#pragma once

#include "gui/controls/utextedit.h"
#include "transport/ttimefields.h"
#include "transport/ttimevalue.h"

#include <cstdint>

namespace vorn {

class UFont;

// A digit's width and the widths of up to ten separator characters in one font.
struct TTimeFontMetrics
{
    static constexpr int32_t kSeparators = 10;
    double digitWidth = 0.0;
    struct
    {
        char16_t character = 0;
        double width = 0.0;
    } separators[kSeparators];

    // The width of the character; an unknown one takes the first entry's.
    double separatorWidth(char16_t character) const;
};

// The process-wide cache of font metrics: each distinct font (face, size, style bits) is
// measured once for the run. GUI thread only.
class TFontSizeCache
{
public:
    static void getMetrics(const UFont& font, TTimeFontMetrics& out);
    // The number of fonts measured so far.
    static int32_t count();
};

// GUI thread only. The fields are a working copy of the bound value's time: every commit and
// step goes through the value, which clamps and hands the normalised fields back.
class TTimeControl : public UTextEdit
{
public:
    VORN_DECLARE_CMCLASS(TTimeControl, UTextEdit)

    // Style bits the control reads besides the text display's own.
    static constexpr uint32_t kCloseWindow = 0x80000;
    static constexpr uint32_t kDisplayOnly = 0x400000;
    static constexpr uint32_t kAutoDisplay = 0x800000;
    static constexpr uint32_t kNoNudgeZones = 0x1000000;

    TTimeControl(const URect& frame, uint32_t style, UValue* value, const ConstString& title, int32_t displayWidth);

    // Selects the field, held to the fields editing may reach; redraws while editing.
    void selectField(int32_t index);
    // The selected field of the one control that edits (process-wide).
    static int32_t getSelectedField();
    bool isFieldEditing() const { return (state_ & kEditing) != 0; }
    const TTimeFields& getFields() const { return fields_; }
    const TTimeFontMetrics& getMetrics() const { return metrics_; }
    // The cell width of the field in pixels (its digits, and the separator in front of it).
    int32_t fieldWidth(int32_t index) const;
    // The field whose cell holds the horizontal position (own coordinates), -1 left of all the
    // cells drawn.
    int32_t fieldAt(int32_t x) const;
    // Steps the field by delta from the fields shown (typed digits included) through the value,
    // which carries over-full fields; nothing for 0, a disabled value or a display-only control.
    void nudgeField(int32_t index, int64_t delta);

    // Digits, Backspace and Delete, the separators and Left and Right, Up and Down, the sign,
    // Return and Enter (commit; fields typed beyond their limits carry into the next unit) and
    // Escape (discard); Ctrl+C copies the time to the program's
    // clipboard and Ctrl+V sets a time taken from it; keypad "+" opens the popup "Add Time".
    bool keyDown(const UKeyCode& key) override;
    // Field editing begins (the value is being edited) and ends with a commit; while the text
    // entry of a double-click is open, the focus leaving ends it and commits its text instead.
    void onFocusGained() override;
    void onFocusLost() override;
    // A click selects the field under it and takes the focus; then, by the value boxes' mouse
    // mode: text input (a click in the top or bottom quarter steps the field up or down, at
    // once, after 300 ms and every 100 ms while held), stepping by click (the right button up,
    // the left down, at once, after 300, 200 and 100 ms, then every 30 ms) or stepping by
    // vertical drag. A double click outside those quarters opens the text entry, which the
    // value parses; in text-input mode a drag from between them carries a copy of the time. The right button is left to the context menu (false) but for stepping by
    // click.
    bool mouseDown(const UPoint& point) override;
    // The pointer over the control shows the skin's cursor "tc-nudge-up" in the top quarter and
    // "tc-nudge-down" in the bottom one where a click there steps the field, else "arrow"; a
    // name the skin does not carry gives the default cursor. Leaving resets the cursor.
    bool mouseEntered(const UPoint& point) override;
    bool mouseMoved(const UPoint& point) override;
    bool mouseExited(const UPoint& point) override;
    // A dragged time is accepted while the value can be edited; a drop sets the value to the
    // time's number in the value's own unit (no conversion), its fraction dropped, as an edit.
    bool dragEnter(const UPoint& point, UDragPack* pack) override;
    int32_t drop(const UPoint& point, UDragPack* pack) override;
    // "Wheel" steps the field under the mouse; every other message is unhandled.
    int64_t notify(FMessage* message) override;
    bool attached(UView* parent) override;
    // Leaving the window while editing ends the value's edit state without a commit.
    bool removed(UView* parent) override;
    void setValue(UValue* value) override;
    // A change of the value reloads the fields.
    void onChanged(CmObject* changedObject, int32_t message) override;
    void setTextFont(const UFont& font) override;
    // The fields, right-aligned in digit cells, the selected one inverted; "Auto" with the auto
    // style while the value's integer is 0.
    void drawText(UDrawPort& port, const URect& rect) override;
    using UTextEdit::isEditable;
    bool isEditable(const UPoint& point) const override { return false; }

protected:
    ~TTimeControl() override = default;

private:
    enum State : uint16_t
    {
        kPopupEntry = 0x1,
        kEditing = 0x2,
        kFirstFieldKept = 0x4,
        kNoCommit = 0x8,
    };

    TTimeValueBase* timeValue() const;
    // The bound value when it is a TTimeValue (the operations on a whole time need one); else null.
    TTimeValue* plainTimeValue() const;
    bool isDisplayOnly() const { return hasStyle(kDisplayOnly); }
    void loadFields();
    // The fields drawn: those shown, and a selected one left of them while editing.
    void drawnRange(int32_t& first, int32_t& last) const;
    // After the value was given a whole time (paste, drop) while the fields are edited: they show
    // it, and the next digit starts the field afresh, so that the commit keeps that time.
    void takeGivenTime();
    // Hands the fields to the value (fields beyond their limits carry into the next unit) and
    // shows what it holds then; a skipped drop-frame label goes over as the first of its minute.
    void commit();
    void typeDigit(int32_t digit);
    void eraseDigit();
    // Whether "-" may make the fields negative: the value's range reaches below 0, or it is a
    // position shown with the project's offsets and those start the display before 0.
    bool negativePossible() const;
    void giveFocusBack();
    // While its fields are edited the control is the desktop's focused text control: the
    // letters and signs it has no use for are typed into it, not taken for key commands.
    void registerTextControl(bool editing);
    void dragSteps();
    void clickSteps(int32_t direction);
    // +1 in the top quarter, -1 in the bottom one, in the text-input mouse mode without the
    // no-nudge style; else 0.
    int32_t nudgeZoneAt(const UPoint& point, int32_t mode) const;
    void beginTextEntry();
    // The modal popup "Add Time" above the control: an offset typed there and confirmed is
    // added to the control's time. Only for a TTimeValue that is no length.
    void openAddTime();

    TTimeFields fields_;
    int8_t typedDigits_ = 0;
    uint16_t state_ = 0;
    TTimeFontMetrics metrics_;
    // The popup's entry: the field it starts at. The opener: the offset of its open popup.
    int32_t popupStartField_ = 0;
    IPtr<TTimeValue> addTimeOffset_;
};

} // namespace vorn
