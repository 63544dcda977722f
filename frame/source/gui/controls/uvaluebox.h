// UValueBox, the numeric field: a text edit with up/down arrows at its right, an optional value
// bar under the text, and click, drag, wheel and key gestures that step the value.
#pragma once

#include "gui/controls/utextedit.h"

#include <cstdint>

namespace vorn {

class UDrawPort;

// GUI thread only. Every stepping gesture is one edit of the value (beginEdit ... finishEdit).
// Typed text reaches a plain integer or float value only when it reads as a number inside the
// value's range (a wrapping value takes any number); other text leaves the value as it was.
class UValueBox : public UTextEdit
{
public:
    VORN_DECLARE_CMCLASS(UValueBox, UTextEdit)

    // Style bits beyond those of the text display and text edit.
    static constexpr uint32_t kNoUpDown = 0x400000;
    static constexpr uint32_t kPopupSliderStyle = 0x800000;
    static constexpr uint32_t kPopupVertiSlider = 0x1000000;
    static constexpr uint32_t kNoSlider = 0x2000000;
    static constexpr uint32_t kHorizValueBar = 0x4000000;
    static constexpr uint32_t kBilinear = 0x8000000;
    static constexpr uint32_t kCloseAfterChange = 0x10000000;
    static constexpr uint32_t kAltPopupHorizSlider = 0x20000000;
    // The process-wide mouse modes: what a plain left click does.
    enum MouseMode : int32_t
    {
        kTextInputOnClick = 0,
        kStepOnClick = 1,
        kStepOnDrag = 2,
    };
    // The arrows' width, and in the LED look; the value bar's height.
    static constexpr int32_t kArrowWidth = 10;
    static constexpr int32_t kLedArrowWidth = 7;
    static constexpr int32_t kValueBarHeight = 7;

    UValueBox();
    // value null: a UIntValue(0, 100) of its own. Sized to fit when titled, unless "size-display".
    UValueBox(const URect& frame, uint32_t style, UValue* value, const ConstString& title, int32_t valueWidth);
    // A UIntValue(minimum, maximum) of its own at the initial value, announcing nothing.
    UValueBox(const URect& frame, uint32_t style, int32_t initial, int32_t minimum, int32_t maximum,
              const ConstString& title, int32_t valueWidth);
    // Shares the value; idle.
    UValueBox(const UValueBox& other);

    // The mouse mode (MouseMode), read at every click; 0 when the process starts. GUI thread.
    static int32_t getMouseMode();
    static void setMouseMode(int32_t mode);
    // The preference "Value Box/Time Control Mode" (id kMouseModePreference) under "Editing" /
    // "Controls": an option menu of the three modes, kept as "Mouse Mode" in the user-defaults
    // section "UValueBox". Applying it sets the mouse mode; showing it reads the mode. Nothing
    // happens without a preferences manager. Registered by the program at start-up.
    static void registerMouseModePreference();
    static constexpr int32_t kMouseModePreference = 123;

    CmObject* clone() const override { return new UValueBox(*this); }
    // Also redraws the value bar at once when the value changes.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "Wheel" steps once per notch (handled, and ignored, for a disabled value or "Axis" 2).
    int64_t notify(FMessage* message) override;
    // The field's border, the arrows, the value bar and the title; true.
    bool drawBackground() override;
    bool mouseDown(const UPoint& point) override;
    // Up, Down, Page Up, Page Down, and Ctrl with "+" or "-" step; others go to the text edit.
    bool keyDown(const UKeyCode& key) override;
    bool wantsFocus() const override;
    void drawFocus(bool focused) override {}
    void sizeToFit() override;
    // Field, arrows, gap and title, with both borders unless in the LED look.
    int32_t getFittedWidth() const override;
    // The box keeps wanting the focus and its right clicks whatever the style.
    void setStyle(uint32_t style) override;
    // The text display's field, narrowed by the arrows and by the value bar.
    void updateSizeFromFrame() override;
    // The arrows and the value bar (own coordinates).
    bool mouseDownInFrame(const UPoint& point) override;

    // Moves the value by count steps: a value that is not stepped and spans at least 150 moves by
    // 1% of its range per step (0.05% with fine steps); others by their own steps.
    void step(int32_t count);
    // The edited value's endEdit; with "close-after-change" the window is asked to close. A
    // gesture edits the value it began on and ends when another value is bound meanwhile.
    void finishEdit(UValue& edited);
    // Opens the popup slider below (horizontal) or right of the field and runs it.
    void openPopupSlider(bool horizontal);

    // The arrows' width: 0 with "no-updown".
    int32_t getArrowWidth() const;
    // The value bar (own coordinates); empty without "horiz-valuebar".
    URect getValueBarRect() const;
    // The left edge of the 3-pixel handle in the bar.
    int32_t getValueBarHandle() const;
    // The arrow drawn pressed: 1 upper, 2 lower, 0 none.
    int32_t getPressedArrow() const { return pressedArrow_; }

protected:
    ~UValueBox() override = default;
    bool acceptsText(const String& text) override;

private:
    void drawArrows(UDrawPort& port, int32_t pressed);
    void drawValueBar(UDrawPort& port);
    void redrawArrows(int32_t pressed);
    // The gestures of mouseDown.
    bool stepWhileMiddleHeld();
    bool repeatClickSteps(int32_t direction);
    bool stepByVerticalDrag();
    bool trackArrow(bool upper);
    // +1 or -1, reversed for inverted control hints.
    int32_t directed(int32_t direction) const;
    void stepInEdit(int32_t count, int32_t times);

    int32_t pressedArrow_ = 0;
};

} // namespace vorn
