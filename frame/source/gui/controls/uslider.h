// USlider: the linear slider, a handle on a horizontal or vertical track showing and editing the
// normalized position of its value, with jump, touch, ramp and relative dragging, the wheel and
// the keys; USliderDragState, the record of one drag.
#pragma once

#include "gui/controls/ucontrol.h"

#include <cstdint>
#include <memory>

namespace vorn {

class UActiveWindowSaver;
class UDrawPort;

// The state of the current or last drag of a slider.
struct USliderDragState
{
    int32_t mode = 0;
    UPoint mouse;
    URect handleRect;
    int32_t grab = 0;
    float current = 0.0f;
    bool stepping = false;
    std::unique_ptr<UActiveWindowSaver> activeWindowSaver;
    bool firstStepPending = false;
    uint32_t lastStepTime = 0;
    uint32_t interval = 0;
    uint32_t lastCallTime = 0;
    float step = 0.0f;
    float bigStep = 0.0f;
    int32_t offset = 0;
    bool hitHandle = false;
    int32_t travel = 0;
    float fineStart = 0.0f;
    float lastSet = 0.0f;
    float snap = 0.0f;
    bool hasSnap = false;

    USliderDragState();
    ~USliderDragState();
};

// GUI thread only. A drag is one edit of the value: beginEdit at the press, endEdit at its end.
class USlider : public UControl
{
public:
    VORN_DECLARE_CMCLASS(USlider, UControl)

    enum Style : uint32_t
    {
        kVertical = 0x1,
        kVerticalSmall = 0x2,
        kVerticalSmallReversed = 0x4,
        kHorizontal = 0x8,
        kHorizontalSmall = 0x10,
        kHorizontalSmallReversed = 0x20,
        kNoReverse = 0x40,
        kJump = 0x80,
        kTouch = 0x100,
        kRamp = 0x200,
        kBorder = 0x400,
        kPopup = 0x800,
        kVolume = 0x1000,
        kMouseTransparent = 0x2000,
        kRelative = 0x4000,
        kMessageLoop = 0x8000,
    };
    // The drag modes, and the process-wide slider mode's values.
    enum Mode : int32_t
    {
        kModeJump = 0,
        kModeTouch = 1,
        kModeRamp = 2,
        kModeRelative = 3,
    };
    // The control hint of values whose maximum lies at the bottom or left.
    static constexpr int32_t kInvertedHint = 4;
    // The space of each ramp arrow along the axis.
    static constexpr int32_t kRampArrowSpace = 12;

    USlider();
    // Binds the value (null: the control's default value).
    USlider(const URect& frame, uint32_t style, UValue* value);
    // A new UIntValue(minimum, maximum) set to initial, without a change announcement.
    USlider(const URect& frame, uint32_t style, int32_t initial, int32_t minimum, int32_t maximum);
    // The same with a UIntDefValue(minimum, maximum, defaultValue).
    USlider(const URect& frame, uint32_t style, int32_t initial, int32_t minimum, int32_t maximum, int32_t defaultValue);
    // Shares the value; a drag record of its own, idle.
    USlider(const USlider& other);

    // The process-wide slider mode (Mode), read at every press; 0 at start. GUI thread.
    static int32_t getSliderMode();
    static void setSliderMode(int32_t mode);

    static bool isVertical(uint32_t style) { return (style & (kVertical | kVerticalSmall | kVerticalSmallReversed)) != 0; }
    static bool isReversed(uint32_t style)
    {
        return (style & (kVerticalSmallReversed | kHorizontalSmallReversed)) != 0 && (style & kNoReverse) == 0;
    }
    static bool hasRamp(uint32_t style)
    {
        return (style & kRamp) != 0 && (style & (kVerticalSmall | kVerticalSmallReversed | kHorizontalSmall)) != 0;
    }

    // A horizontal wheel turns a horizontal slider as the vertical one; reversed sliders turn
    // the other way.
    int64_t notify(FMessage* message) override;
    CmObject* clone() const override { return new USlider(*this); }
    bool drawContent(const URect& rect) override;
    // Takes the value's position as the one to draw, then redraws.
    bool updateRect(const URect& rect) override;
    // Starts a drag (modal with "message-loop": returns at the release). True except for a
    // "mousetransparent" click beside the handle.
    bool mouseDown(const UPoint& point) override;
    bool mouseUp(const UPoint& point) override;
    bool mouseMoved(const UPoint& point) override;
    bool mouseEntered(const UPoint& point) override { return true; }
    bool mouseExited(const UPoint& point) override { return !tracking_; }
    // A drag under way ends first: its edit belongs to the value it started on.
    void setValue(UValue* value) override;
    bool keyDown(const UKeyCode& key) override;
    void drawFocus(bool focused) override {}
    // Ends a non-modal drag when the button is up or the ramp has reached the mouse.
    void onIdle() override;
    void updateSizeFromFrame() override;
    bool removed(UView* parent) override;
    bool attached(UView* parent) override;

    virtual int32_t getHandleSize() const { return handleSize_; }
    virtual void setHandleSize(int32_t size) { handleSize_ = size; }
    virtual void drawBack(UDrawPort& port, const URect& updateRect, bool flag);
    // "border": the whole frame filled with the background brush and the sunken frame around
    // it; nothing otherwise.
    virtual void drawBorder();
    virtual void drawHandle(UDrawPort& port, const URect& handleRect, bool flag);
    // The handle's rectangle (client coordinates) for the normalized position x; travel, when
    // asked, receives the handle's travel in pixels.
    virtual void computeHandleRect(URect& out, float x, int32_t* travel);

    // The normalized position a client point stands for, 0 to 1.
    float pointToValue(const UPoint& point, int32_t travel, bool fine, float fineStart, int32_t grab) const;
    // The value's hints say "inverted" and the style does not ignore them.
    bool followsInvertedHint() const;
    // The maximum lies at the bottom or at the left: by a reversed style or the inverted hint.
    bool runsReversed() const;
    bool isTracking() const { return tracking_; }
    // Makes the next press run its drag to the release inside mouseDown.
    void setModalTracking(bool on) { modalTracking_ = on; }
    float getDrawnPosition() const { return drawnPosition_; }
    const USliderDragState& getDragState() const { return *drag_; }

protected:
    ~USlider() override;

    // One drag step from the current mouse position.
    void trackDrag();
    // One timed ramp step; false when stepping should stop.
    bool stepRamp();
    void endTracking();

    int32_t handleSize_ = 16;
    float drawnPosition_ = 0.0f;
    bool modalTracking_ = false;
    bool tracking_ = false;
    std::unique_ptr<USliderDragState> drag_;

private:
    void initHandleSize();
    // The two ramp arrows at the ends of the track.
    void drawRampArrows(UDrawPort& port);
};

} // namespace vorn
