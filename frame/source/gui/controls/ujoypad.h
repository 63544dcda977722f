// UJoyPad, a handle moved in a rectangular pad that sets two values at once, and UBitmapJoyPad,
// the pad drawn from bitmaps.
#pragma once

#include "gui/controls/ucontrol.h"
#include "gui/graphics/ubitmap.h"

#include <cstdint>

namespace vorn {

class FTagNode;
class IController;
class UDrawPort;

// The pad depends on both values but owns neither: a value that announces its destruction is
// forgotten. GUI thread only.
class UJoyPad : public UControl
{
public:
    VORN_DECLARE_CMCLASS(UJoyPad, UControl)

    enum Style : uint32_t
    {
        kTransparent = 0x100,
        kNotUseXReversed = 0x200,
        kNotUseYReversed = 0x400,
        kBorder = 0x8000,
    };
    static constexpr int32_t kDefaultHandleSize = 16;

    UJoyPad();
    // Either value may be null.
    UJoyPad(const URect& frame, UValue* xValue, UValue* yValue, uint32_t style);
    // Shares both values and depends on each.
    UJoyPad(const UJoyPad& other);
    UJoyPad& operator=(const UJoyPad&) = delete;

    CmObject* clone() const override { return new UJoyPad(*this); }
    // Message 2 from either value forgets it; any other message of either redraws at once.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "Wheel": "Axis" 2 the y value, another the x value (none: y with Ctrl); answers 1.
    int64_t notify(FMessage* message) override;
    // With "border" the view's ground and the scheme's frame around the pad; then the pad's
    // ground and the handle at the values' positions.
    bool drawContent(const URect& rect) override;
    // Ctrl-click returns both values home; else a drag of the handle (jumping to a click beside
    // it) sets both values as one gesture. True.
    bool mouseDown(const UPoint& point) override;

    virtual int32_t getHandleSize() const { return handleSize_; }
    virtual void setHandleSize(int32_t size) { handleSize_ = size; }
    // Back to 16 and redrawn.
    virtual void resetHandleSize();
    virtual void drawPadBackground(UDrawPort& port, const URect& rect, bool force);
    virtual void drawHandle(UDrawPort& port, const URect& handle);
    // The handle at the fractions of the pad, in the view's coordinates.
    virtual void getHandleRect(URect& out, float x, float y) const;
    // The area the handle moves in: the view inset by 2 with "border".
    URect getPadRect() const;

    UValue* getXValue() const { return xValue_; }
    UValue* getYValue() const { return yValue_; }
    // The home position the Ctrl-click returns to, as fractions 0..1.
    void setHome(float x, float y)
    {
        homeX_ = x;
        homeY_ = y;
    }
    bool areValuesEnabled() const { return enabled_; }

protected:
    // Stops depending on both values.
    ~UJoyPad() override;

    // The value's normalized position as drawn: reversed for an inverted value unless the style
    // says not to.
    float drawnPosition(UValue* value, uint32_t notReversedBit) const;
    bool bothDisabled() const;

private:
    void follow(UValue* value);
    void drag(const UPoint& start);

    int32_t handleSize_ = kDefaultHandleSize;
    float homeX_ = 0.5f;
    float homeY_ = 0.5f;
    float drawnX_ = 0.0f;
    float drawnY_ = 0.0f;
    UValue* xValue_ = nullptr;
    UValue* yValue_ = nullptr;
    bool enabled_ = false;
};

// The background bitmap over the pad (moved by the offset) and the handle bitmap; either may be
// null, each held with a reference. GUI thread only.
class UBitmapJoyPad : public UJoyPad
{
public:
    VORN_DECLARE_CMCLASS(UBitmapJoyPad, UJoyPad)

    UBitmapJoyPad() = default;
    // With a handle bitmap the handle size is its larger side.
    UBitmapJoyPad(const URect& frame, UValue* xValue, UValue* yValue, uint32_t style, UBitmap* handle,
                  UBitmap* background, const UPoint& backgroundOffset);
    UBitmapJoyPad(const UBitmapJoyPad& other) = default;

    CmObject* clone() const override { return new UBitmapJoyPad(*this); }
    void drawPadBackground(UDrawPort& port, const URect& rect, bool force) override;
    void drawHandle(UDrawPort& port, const URect& handle) override;

    UBitmap* getBackground() const { return background_.get(); }
    UBitmap* getHandle() const { return handle_.get(); }

protected:
    ~UBitmapJoyPad() override = default;

private:
    IPtr<UBitmap> background_;
    IPtr<UBitmap> handle_;
    UPoint backgroundOffset_;
};

// The skin's control class "UJoyPad": "xvalue" and "yvalue" name the controller's values, "style"
// holds any of the words "border", "transparent", "notUseXReversed" and "notUseYReversed",
// "background" and "handle" name skin bitmaps and "offset" ("%d,%d") moves the background. A
// bitmap joypad when either bitmap is found, else a plain one. The caller owns the answer; null
// without the global wizard.
UView* createJoyPad(FTagNode* element, IController* controller);
// Registers createJoyPad as "UJoyPad" unless that name is taken; true when it is registered.
bool registerJoyPadClass();

} // namespace vorn
