// UBarScale, the display control that shows a value as a lit bar and an unlit rest (optionally
// with a peak mark from a second value), its parts painted by a drawing function of the user's.
#pragma once

#include "gui/controls/ucontrol.h"

#include <cstdint>
#include <functional>

namespace vorn {

class UDrawPort;

// Display only: the wheel never changes it. The second value is not referenced: the scale is its
// dependent and forgets it when it reports its destruction. GUI thread only.
class UBarScale : public UControl
{
public:
    VORN_DECLARE_CMCLASS(UBarScale, UControl)

    enum Style : uint32_t
    {
        kVertical = 0x2,
        kCentred = 0x4,
    };

    // The parts handed to the drawing function.
    enum Part : int32_t
    {
        kUnlit = 0,
        kLit = 1, // the bar, and the peak mark
        kBackground = 2,
    };

    // Paints one part into the rectangle (the scale's client coordinates) through the port.
    using DrawCallback = std::function<void(int32_t part, UBarScale* scale, UDrawPort& port, const URect& rect)>;

    UBarScale();
    // A null value binds a UIntValue(0, 100) of the scale's own; a null second value draws no
    // peak. A scale without a drawing function draws nothing.
    UBarScale(const URect& frame, uint32_t style, DrawCallback drawCallback, UValue* value, UValue* secondValue);
    // The same values, style and drawing function; depends on both values like the original.
    UBarScale(const UBarScale& other);

    CmObject* clone() const override { return new UBarScale(*this); }
    // "Wheel" is consumed (1) without a change; other messages go to UControl.
    int64_t notify(FMessage* message) override;
    // The whole scale is drawn whatever the rectangle.
    bool drawContent(const URect& rect) override;
    // The main value through UControl; the second value's change redraws, its destruction makes
    // the scale forget it.
    void onChanged(CmObject* changedObject, int32_t message) override;

    // The background part over the whole frame; true.
    virtual bool drawBackground(UDrawPort& port);
    // The main value's normalized position.
    virtual float getNormalizedValue() const;
    // The second value's normalized position; 0 without one.
    virtual float getNormalizedSecond() const;
    bool isOperable() const override { return false; }

    // Stops depending on the previous second value and depends on the new one (null allowed).
    void setSecondValue(UValue* value);
    UValue* getSecondValue() const { return secondValue_; }

    // The parts of a drawing pass in order, for a scale of the given size and positions.
    struct Piece
    {
        int32_t part;
        URect rect;
    };
    // Only non-empty rectangles are listed; peak is used only when hasPeak.
    static int32_t layout(uint32_t style, int32_t width, int32_t height, float x, bool invert, bool hasPeak,
                          float peak, Piece (&out)[3]);

protected:
    // Stops depending on the second value.
    ~UBarScale() override;

private:
    void dependOn(UValue* value);

    UValue* secondValue_ = nullptr;
    DrawCallback drawCallback_;
};

} // namespace vorn
