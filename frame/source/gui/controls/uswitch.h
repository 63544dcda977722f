// USwitchBase, the base of every button and switch: clicks and Return turned into value changes
// by the switch's kind; USwitch, the switch drawn from a vertical strip of frames.
#pragma once

#include "gui/controls/ucontrol.h"

#include <cstdint>

namespace vorn {

class UBitmap;
class UDrawPort;

// GUI thread only. Mouse tracking, auto-repeat and the waits after a key press run as modal loops
// inside mouseDown and keyDown.
class USwitchBase : public UControl
{
public:
    VORN_DECLARE_CMCLASS(USwitchBase, UControl)

    // The style word: the kind in bits 0-7, then the flag bits; one enumeration so that a kind
    // and flags combine into one word.
    enum Style : uint32_t
    {
        kPush = 0,
        kOnOff = 1,
        kOn = 2,
        kOff = 3,
        kButton = 4,
        kIncrement = 5,
        kMenu = 6,
        kCommandMenu = 7,
        kRepeat = 8,
        kMultiple = 9,
        kNotify = 10,
        kPostMessage = 11,
        kKindMask = 0xFF,
        kImmediate = 0x100,
        kHideInactive = 0x200,
        kRollover = 0x400,
        kNoDraw = 0x800,
        kModifiedClick = 0x1000,
        kClickThrough = 0x2000,
        kDragTransparent = 0x4000,
        kShaped = 0x8000,
        kScheme = 0x10000,
        kFireCommand = 0x20000,
        kRespectWidth = 0x80000,
        kRespectHeight = 0x100000,
        kInvert = 0x200000,
        kOffOnRemove = 0x400000,
        kAutoWidth = 0x800000,
        kAutoTextColor = 0x1000000,
    };
    // The first repeat of a "repeat" switch, then the repeats after it; the key press hold.
    static constexpr uint32_t kFirstRepeatDelay = 650;
    static constexpr uint32_t kRepeatInterval = 50;
    static constexpr uint32_t kKeyPressHold = 130;

    // The control's default value (an integer value 0 to 100), no bitmap.
    USwitchBase();
    // A new two-state value (0 to 1) of its own; the bitmap (may be null) is retained.
    USwitchBase(const URect& frame, UBitmap* bitmap, uint32_t style);
    // The value (null: a new two-state value); the bitmap (may be null) is retained.
    USwitchBase(const URect& frame, UValue* value, UBitmap* bitmap, uint32_t style);
    // Shares value, style and bitmap (with a reference of its own); starts idle.
    USwitchBase(const USwitchBase& other);

    // "firecommand": a non-zero value fires the view's command and falls back to 0; then the
    // control's handling.
    void onChanged(CmObject* changedObject, int32_t message) override;
    CmObject* clone() const override { return new USwitchBase(*this); }
    // False with "dragtransparent": such a switch joins no radio group.
    bool isOperable() const override { return !hasStyle(kDragTransparent); }
    // The click by the switch's kind. True when handled; false for "modifiedclick" without a
    // modifier, a "dragtransparent" click that turns into a drag, and "clickthrough" (which lets
    // the click pass on).
    bool mouseDown(const UPoint& point) override;
    bool mouseMoved(const UPoint& point) override { return true; }
    bool mouseEntered(const UPoint& point) override;
    bool mouseExited(const UPoint& point) override;
    // Return and Enter press the switch (blocking the GUI thread for the press's hold); other
    // keys are not taken.
    bool keyDown(const UKeyCode& key) override;
    void drawFocus(bool focused) override;
    bool removed(UView* parent) override;
    // False with "dragtransparent".
    bool isEditable(const UPoint& point) const override;

    // Retains the new bitmap (may be null) and releases the old one.
    virtual void setBitmap(UBitmap* bitmap);
    // A pixel-buffer bitmap is replaced by a copy with that opacity (0 to 255); other bitmaps
    // stay as they are.
    virtual void setBitmapOpacity(int32_t opacity);

    UBitmap* getBitmap() const { return bitmap_; }
    uint32_t getKind() const { return style_ & kKindMask; }
    bool hasStyle(uint32_t bits) const { return (style_ & bits) != 0; }
    // Not "repeat", and a range above 1 (above 0 for "increment").
    bool isMultiStep() const;
    // "Switch Mouse Down" ("Tag", "Value", "Control") to the value's controller: sent at once
    // ("notify", answering whether it was handled) or posted ("postmessage", true). False for
    // other kinds, without a controller or for a disabled value.
    bool sendSwitchMessage();

protected:
    ~USwitchBase() override;

    // Sets the highlight flag and redraws at once when it changed.
    void setPressed(bool on);
    // Redraws the whole switch at once.
    void redrawNow();
    // Waits while a mouse button is held, letting pending messages run.
    void waitForRelease();
    // The value's edit to x (reported as a user edit).
    void editTo(int32_t x);

    UBitmap* bitmap_ = nullptr;

private:
    // Follows the mouse with the highlight until the buttons are released; whether it ended
    // inside.
    bool track();
    void runPressKinds(bool automatable, bool tracked);
};

// The switch drawn from a vertical strip: per value image two frames (normal, pressed), three
// with "rollover" (normal, pressed, hover).
class USwitch : public USwitchBase
{
public:
    VORN_DECLARE_CMCLASS(USwitch, USwitchBase)

    USwitch() = default;
    // As the bases' constructors, then sized to the strip.
    USwitch(const URect& frame, UBitmap* bitmap, uint32_t style);
    USwitch(const URect& frame, UValue* value, UBitmap* bitmap, uint32_t style);
    USwitch(const USwitch& other) = default;

    // "Wheel" is refused (0); "GetOpticalClientRect" ("Threshold") answers an owned URect under
    // "OpticalClient" (1); the rest go to the control.
    int64_t notify(FMessage* message) override;
    CmObject* clone() const override { return new USwitch(*this); }
    // The frame of the value and press state; nothing for a disabled "hide-inactive" switch.
    bool drawContent(const URect& rect) override;
    // A shaped switch refuses clicks, hover and tooltips over fully transparent pixels.
    bool mouseDown(const UPoint& point) override;
    bool mouseMoved(const UPoint& point) override;
    bool mouseEntered(const UPoint& point) override;
    void getTooltip(String& out, const UPoint& where) const override;

    // "shaped", a bitmap, and 32 bits per pixel.
    virtual bool isShaped() const;
    // False only when the strip's pixel under the point (in the current frame) has alpha 0.
    virtual bool hitTestBitmap(const UPoint& point) const;

    // 2, or 3 with "rollover".
    int32_t getStatesPerValue() const;
    int32_t getPressState() const;
    int32_t getValueImageCount() const;
    int32_t getValueIndex() const;
    int32_t getFrameIndex() const;
    int32_t getFrameHeight() const;
    // Copies the current frame into the view with the transfer mode.
    void drawFrame(UDrawPort& port, int16_t mode);
    // Keeps left and top; the width of the strip and the height of one frame. Without a strip an
    // empty frame becomes the scheme's default control size at (0, 0).
    void sizeToBitmap();
    // With "respectheight" each frame of the strip is stretched to the view's height, with
    // "respectwidth" the strip to the view's width, both by repeating the middle between unscaled
    // caps; the strip as first given stays under the attribute "Bitmap" and every rebuild starts
    // from it. Nothing when the strip has the view's size already.
    void fitBitmapToSize();
    // The attribute that keeps the strip before fitting.
    static constexpr const char* kUnfittedAttribute = "Bitmap";

protected:
    ~USwitch() override = default;

private:
    // The strip under "Bitmap", storing the current one there first when there is none.
    UBitmap* getUnfittedBitmap();
};

} // namespace vorn
