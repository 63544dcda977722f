// UPopupSlider: the small pop-up window with one slider that sliders, knobs and value boxes open
// at a screen point while a mouse button is held; the drag runs until the release, then it closes.
#pragma once

#include "gui/controls/upopupwindow.h"

#include <cstdint>

namespace vorn {

class UControl;
class USlider;
class UValue;

// GUI thread only. Lives for one drag: open makes it, runs the drag and closes it.
class UPopupSlider : public UPopupWindow
{
public:
    VORN_DECLARE_CMCLASS(UPopupSlider, UPopupWindow)

    // The orientations.
    static constexpr int32_t kVertical = 1;
    static constexpr int32_t kHorizontal = 8;

    // A 20 x 150 (vertical) or 150 x 20 window with the scheme's slider inset by 3 for the value,
    // which is held with a reference.
    UPopupSlider(UValue* value, int32_t orientation);

    // Opens the pop-up for the value at the screen point (an open one is cancelled first), moves
    // the mouse pointer onto the handle, runs the drag of its slider until the mouse button is
    // released, and closes it, which moves the pointer back. The control (may be null) is held
    // meanwhile and loses its window's focus afterwards.
    static void open(UControl* control, const UPoint& screenPoint, UValue* value, int32_t orientation);

    USlider* getSlider() const { return slider_; }
    UValue* getValue() const { return value_; }
    // The window frame open places the pop-up at for the point: centred on it along the axis and
    // kept on the screen along the axis.
    static URect placeAt(const URect& frame, const UPoint& screenPoint, int32_t orientation, const Rect& screen);

    // Remembers the mouse position and moves the pointer onto the slider's handle; nothing
    // without a value.
    void placeMouseOnHandle();
    const UPoint& getSavedMouse() const { return savedMouse_; }

protected:
    // Moves the pointer back to where placeMouseOnHandle found it.
    ~UPopupSlider() override;

private:
    USlider* slider_ = nullptr;
    UPoint savedMouse_;
    bool mouseSaved_ = false;
    UValue* value_ = nullptr;
    int32_t orientation_;
};

} // namespace vorn
