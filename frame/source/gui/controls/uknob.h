// UKnob, the rotary control drawn with lines, UBitmapKnob, drawn from a background and a (possibly
// rotated) handle bitmap, and UAnimatedKnob, drawn as one frame of a film strip: the value as the
// handle's angle, circular, relative circular and linear dragging, the wheel and the popup slider.
#pragma once

#include "gui/controls/ucontrol.h"

#include <cstdint>
#include <memory>

namespace vorn {

class UActiveWindowSaver;
class UBitmap;
class UDIBitmap;
class UDrawPort;
class UFilmStrip;

// The state of the current or last drag of a knob.
struct UKnobDragState
{
    UPoint lastMouse{-1, -1};
    UPoint anchor;
    bool linear = false;
    bool fine = false;
    bool relative = false;
    bool firstMove = true;
    float sensitivity = 1.0f;
    float current = 0.0f;
    float startValue = 0.0f;
    double rotationCos = 0.0;
    double rotationSin = 0.0;
    float lastAccepted = 0.0f;
    float maxJump = 0.0f;
    std::unique_ptr<UActiveWindowSaver> savedWindow;

    UKnobDragState();
    ~UKnobDragState();
};

// GUI thread only. A drag is one edit of the value: beginEdit at the press, endEdit at its end.
class UKnob : public UControl
{
public:
    VORN_DECLARE_CMCLASS(UKnob, UControl)

    enum Style : uint32_t
    {
        kPopupSlider = 0x2,
        kAlphaDial = 0x4,
        kInvert = 0x8,
        kLinear = 0x10,
        kRotateHandle = 0x40,
        kShowValue = 0x80,
    };
    // The process-wide knob modes.
    enum Mode : int32_t
    {
        kCircular = 0,
        kRelativeCircular = 1,
        kLinearMode = 2,
    };
    // Pixels for the whole range in a linear drag, and with Shift.
    static constexpr float kLinearPixels = 200.0f;
    static constexpr float kFineLinearPixels = 350.0f;

    // Radius 0, nothing drawn yet at (0, 0).
    UKnob();
    // The value null: the control's default value. Radius half the frame's width.
    UKnob(const URect& frame, uint32_t style, UValue* value);
    // Shares the value; idle, with a drag record of its own.
    UKnob(const UKnob& other);

    // The process-wide knob mode (Mode), read at every press; 2 (linear) at start. GUI thread.
    static int32_t getKnobMode();
    static void setKnobMode(int32_t mode);

    // A horizontal wheel turns the knob as the vertical one.
    int64_t notify(FMessage* message) override;
    CmObject* clone() const override { return new UKnob(*this); }
    bool drawContent(const URect& rect) override;
    // A reset click, the popup slider (with "popup-slider", or Alt alone), or a drag; true.
    bool mouseDown(const UPoint& point) override;
    bool mouseUp(const UPoint& point) override;
    bool mouseMoved(const UPoint& point) override;
    bool mouseEntered(const UPoint& point) override { return dragging_; }
    bool mouseExited(const UPoint& point) override { return !dragging_; }
    // A drag under way ends first: its edit belongs to the value it started on.
    void setValue(UValue* value) override;
    // Ends the drag once no mouse button is held.
    void onIdle() override;
    // Only the circle of half the width around the centre.
    bool hitTest(const UPoint& point) const override;
    bool removed(UView* parent) override;

    virtual void eraseHandle(UDrawPort& port, bool force);
    virtual void drawKnobBackground(UDrawPort& port, bool force);
    virtual void drawHandle(UDrawPort& port, const UPoint& point, int32_t flag);

    // The value's normalized position, 1 - x with "invert".
    float getNormalizedValue() const;
    // Sets the normalized position as a user edit (1 - x with "invert").
    void setNormalizedValue(float x);
    // The handle point for the current value.
    void valueToPoint(UPoint& point) const;
    // The normalized value a point (client coordinates) stands for.
    float pointToValue(const UPoint& point) const;
    void trackDrag();
    void endDrag();

    bool isDragging() const { return dragging_; }
    int32_t getRadius() const { return radius_; }
    const UPoint& getLastHandle() const { return lastHandle_; }
    bool hasStyle(uint32_t bits) const { return (style_ & bits) != 0; }

protected:
    ~UKnob() override;

    // "alphaDial" or a wrapping value.
    bool isFullTurn() const;

    UPoint lastHandle_{-1, -1};
    int32_t radius_ = 0;
    bool dragging_ = false;
    std::unique_ptr<UKnobDragState> drag_;
};

// GUI thread only. The bitmaps are retained; either may be null.
class UBitmapKnob : public UKnob
{
public:
    VORN_DECLARE_CMCLASS(UBitmapKnob, UKnob)

    UBitmapKnob();
    // With a handle, the radius is half of (frame width - handle width).
    UBitmapKnob(const URect& frame, uint32_t style, UValue* value, UBitmap* handle, UBitmap* background,
                const UPoint& backgroundOffset);
    UBitmapKnob(const UBitmapKnob& other);

    CmObject* clone() const override { return new UBitmapKnob(*this); }
    void eraseHandle(UDrawPort& port, bool force) override;
    void drawKnobBackground(UDrawPort& port, bool force) override;
    // The handle bitmap at the point (leaving out its transparent colour), turned to the value's
    // angle with "rotate-handle"; without one the knob's line. "showvalue" prints the value's
    // text over it.
    void drawHandle(UDrawPort& port, const UPoint& point, int32_t flag) override;

    UBitmap* getHandleBitmap() const { return handle_; }
    UBitmap* getBackgroundBitmap() const { return background_; }
    // The angle (radians, clockwise from twelve o'clock) a rotated handle is drawn at: the
    // 270-degree sweep of the value's integer, whatever "invert" says; false when the value has
    // no range (the handle is then drawn unturned).
    bool getHandleAngle(double& angle) const;

protected:
    ~UBitmapKnob() override;

private:
    // The rotate buffer: made with "rotate-handle" and a handle, as large as the handle.
    void makeRotateBuffer();
    // The handle turned by the angle into the buffer over white, which is then left out.
    void drawRotatedHandle(UDrawPort& port, const UPoint& point, double angle);

    UBitmap* handle_ = nullptr;
    UBitmap* background_ = nullptr;
    UPoint backgroundOffset_;
    UDIBitmap* rotateBuffer_ = nullptr;
};

// GUI thread only. The film strip's frames are the whole picture: no background, no erasing.
class UAnimatedKnob : public UKnob
{
public:
    VORN_DECLARE_CMCLASS(UAnimatedKnob, UKnob)

    UAnimatedKnob();
    // The film strip (may be null: nothing is drawn) is retained; the radius is half the width.
    UAnimatedKnob(const URect& frame, uint32_t style, UValue* value, UFilmStrip* filmStrip);
    UAnimatedKnob(const UAnimatedKnob& other);

    CmObject* clone() const override { return new UAnimatedKnob(*this); }
    void eraseHandle(UDrawPort& port, bool force) override {}
    void drawKnobBackground(UDrawPort& port, bool force) override {}
    // The strip's frame for the knob's normalized value at (0, 0), copied.
    void drawHandle(UDrawPort& port, const UPoint& point, int32_t flag) override;

    UFilmStrip* getFilmStrip() const { return filmStrip_; }

protected:
    ~UAnimatedKnob() override;

private:
    UFilmStrip* filmStrip_ = nullptr;
};

} // namespace vorn
