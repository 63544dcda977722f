// The controls that pick a colour by hue, saturation and lightness: UColorHueSatControl, a colour
// wheel with a cursor, and UColorLumControl, a lightness bar of the current hue and saturation.
#pragma once

#include "gui/controls/ucontrol.h"

#include <cstdint>

namespace vorn {

class UBitmap;
class USprite;

// Bound to an integer value holding a packed colour 0xRRGGBB; components are 0 to 255 as
// UColor::getHSL gives them. The cursor overlay exists while the control is attached. GUI thread
// only.
class UColorHueSatControl : public UControl
{
public:
    VORN_DECLARE_TYPE(UColorHueSatControl, UControl)

    // The wheel must be given (kept with a reference); the cursor bitmap may be null (a cross is
    // drawn). The frame keeps its top-left corner and fits the wheel with the margin around it.
    UColorHueSatControl(const URect& frame, UValue* value, UBitmap* wheel, UBitmap* cursor);
    UColorHueSatControl(const UColorHueSatControl&) = delete;
    UColorHueSatControl& operator=(const UColorHueSatControl&) = delete;

    // The wheel, then the cursor at the value's hue and saturation.
    bool drawSubViews(const URect& rect) override;
    // Drags the cursor until the button is released, setting the value as user edits; true.
    bool mouseDown(const UPoint& point) override;
    bool attached(UView* parent) override;
    bool removed(UView* parent) override;

    // The point of the wheel for the hue and saturation: hue 0 straight above the centre, a
    // quarter turn (64) to the left.
    UPoint pointFromHueSat(int32_t hue, int32_t saturation) const;
    // The hue and saturation of a point (saturation 255 beyond the rim); true inside the circle.
    bool hueSatFromPoint(const UPoint& point, int32_t& hue, int32_t& saturation) const;
    int32_t getMargin() const { return margin_; }
    USprite* getCursor() const { return cursor_; }

protected:
    ~UColorHueSatControl() override;

private:
    int32_t innerWidth() const;
    int32_t innerHeight() const;

    int32_t margin_;
    UBitmap* wheel_;
    UBitmap* cursorBitmap_;
    USprite* cursor_ = nullptr;
    int32_t hue_ = 0;
    int32_t saturation_ = 0;
    int32_t lightness_ = 0;
};

// GUI thread only.
class UColorLumControl : public UControl
{
public:
    VORN_DECLARE_TYPE(UColorLumControl, UControl)

    // The cursor bitmap may be null (a block is drawn); with one the frame takes its width.
    UColorLumControl(const URect& frame, UValue* value, UBitmap* cursor);
    UColorLumControl(const UColorLumControl&) = delete;
    UColorLumControl& operator=(const UColorLumControl&) = delete;

    // One row per lightness of the value's hue and saturation, then the cursor.
    bool drawSubViews(const URect& rect) override;
    // Drags the cursor along the bar, setting the value as user edits; true.
    bool mouseDown(const UPoint& point) override;
    bool attached(UView* parent) override;
    bool removed(UView* parent) override;

    int32_t lumFromRow(int32_t y) const;
    int32_t rowFromLum(int32_t lightness) const;
    int32_t getMargin() const { return margin_; }
    USprite* getCursor() const { return cursor_; }

protected:
    ~UColorLumControl() override;

private:
    int32_t margin_;
    UBitmap* cursorBitmap_;
    USprite* cursor_ = nullptr;
    int32_t hue_ = 0;
    int32_t saturation_ = 0;
    int32_t lightness_ = 0;
};

} // namespace vorn
