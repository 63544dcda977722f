// UScrollBar, the control that shows a scroll value with the platform's native scroll bar, and the
// wheel turn the scroll bars share.
#pragma once

#include "gui/controls/uplatformcontrol.h"

namespace vorn {

// A wheel turn of the distance (notches) on a scroll bar's value: nothing for a disabled value or
// one whose control hints are 1; hints 4 reverse the turn, and so does a vertical bar. A range
// of 150 or more moves the normalised position by perNotch per notch, reported as an edit; a
// smaller one steps the value once.
void turnScrollValueByWheel(UValue* value, double distance, bool vertical, double perNotch);

// Style 0 is a horizontal bar, any other style a vertical one (the wheel takes only 1 as
// vertical). The native bar exists only while the bar is attached to a window; it takes the mouse
// itself, and keys are swallowed. A value that is not a UScrollValue steps by 1 per line and by 5
// per page and shows a page of 1. GUI thread only.
class UScrollBar : public UPlatformControl
{
public:
    VORN_DECLARE_CMCLASS(UScrollBar, UPlatformControl)

    // Horizontal, with a UScrollValue of its own, no native control.
    UScrollBar();
    // A null value binds a new UScrollValue that the bar alone holds. The frame's thickness
    // becomes the scheme's scroll bar width (metric 6): its right edge for a vertical bar, its
    // bottom edge for a horizontal one; the length is kept.
    UScrollBar(const URect& frame, uint32_t style, UValue* value);
    // Shares the value; the copy has no native control until it is attached.
    UScrollBar(const UScrollBar& other);

    CmObject* clone() const override { return new UScrollBar(*this); }
    // Message 2 goes to the control; any other report reaches the native bar and invalidates the
    // bar, and is ignored while there is no native bar.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "Wheel" moves the value (always answered 1); other messages go to the control.
    int64_t notify(FMessage* message) override;
    // The native bar takes the mouse; keys are swallowed.
    bool mouseDown(const UPoint& point) override { return true; }
    bool keyDown(const UKeyCode& key) override { return true; }
    bool keyUp(const UKeyCode& key) override { return true; }
    // The base's attach; when a native bar was made it shows the value at once.
    bool attached(UView* parent) override;

    bool isVertical() const { return style_ != 0; }
    // From the UScrollValue: its page step (else 5), line step (else 1), visible size (else 1).
    int32_t getPageStep() const;
    int32_t getLineStep() const;
    int32_t getPageSize() const;

protected:
    ~UScrollBar() override = default;

private:
    void fitThickness();
};

} // namespace vorn
