// UColorCell, a control that shows the colour of a colour value and reports clicks to the value's
// controller, and UColorCellArray, the 33 standard colours in two rows choosing an index.
#pragma once

#include "gui/controls/ucontrol.h"
#include "gui/graphics/ucolor.h"

#include <cstdint>

namespace vorn {

class UColorValue;

// GUI thread only. The bound value is a UColorValue (0xRRGGBB).
class UColorCell : public UControl
{
public:
    VORN_DECLARE_CMCLASS(UColorCell, UControl)

    enum Style : uint32_t
    {
        kOffscreen = 0x1,
        kBorder = 0x2,
        kOutline = 0x4,
        kSelection = 0x8,
        kClick = 0x10,
        kDoubleClick = 0x20,
        kClickThrough = 0x40,
    };

    UColorCell();
    // A colour value of its own holding the colour; the cell takes the keyboard focus.
    UColorCell(const URect& frame, const UColor& colour, uint32_t style, int32_t radius);
    // The given colour value (null: one of its own holding black), with a reference.
    UColorCell(const URect& frame, UColorValue* value, uint32_t style, int32_t radius);
    UColorCell(const UColorCell& other) = default;

    CmObject* clone() const override { return new UColorCell(*this); }
    // "Wheel" is answered -1 and ignored; other messages go to the control.
    int64_t notify(FMessage* message) override;
    // "selection" margin, "border" bevel or grey ground, "outline", then the colour.
    bool drawContent(const URect& rect) override;
    // "clickthrough": false. Otherwise the value's controller hears "ColorCell Selected" with
    // "ColorCell", "where" (the bottom-left corner on the screen) and, with "dblclick", "Dbl
    // Click"; true, also without a controller.
    bool mouseDown(const UPoint& point) override;

    bool isOperable() const override { return false; }
    // Sets the value's colour (a change report, no user edit).
    void setColor(const UColor& colour);
    UColor getColor() const;
    // Redraws at once when the flag changes.
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    int32_t getRadius() const { return radius_; }

    // The colour of the selection margin of every cell: the scheme's "dialogback" brush until
    // a skin gives its description colour.
    static void setSelectionColor(const UColor& colour);
    static void clearSelectionColor();

protected:
    ~UColorCell() override = default;

private:
    bool selected_ = false;
    int32_t radius_ = 0;
};

// Cells of the standard colours 0 to 15 in the upper row and 16 to 32 in the lower one, each in a
// sunken frame; a click sets the integer value (as a user edit) to the cell's index.
class UColorCellArray : public UControl
{
public:
    VORN_DECLARE_CMCLASS(UColorCellArray, UControl)

    UColorCellArray() = default;
    // value may be null (a UIntValue(0, 100) of its own).
    UColorCellArray(const URect& frame, UValue* value);
    // The pitch; the cells are the copy of the view tree's.
    UColorCellArray(const UColorCellArray& other) = default;

    CmObject* clone() const override { return new UColorCellArray(*this); }
    // Sets 16 x (1 in the lower half, else 0) + x / pitch as a user edit; true.
    bool mouseDown(const UPoint& point) override;

    bool isOperable() const override { return false; }
    // The width of one cell: 2 x width / 33.
    int32_t getPitch() const { return pitch_; }

protected:
    ~UColorCellArray() override = default;

private:
    int32_t pitch_ = 0;
};

} // namespace vorn
