// UVuBarScale, the level-meter bar scale: floating-point levels mapped through the meter scale.
#pragma once

#include "gui/controls/ubarscale.h"

namespace vorn {

// Reads the float of a UFloatValue, directly or as the target of a UValueProxy (any other value
// shows 0), and maps it through the meter scale: linear up to about -30 dB (position 1/6), then
// linear in decibels up to 1 at +3 dB. GUI thread only.
class UVuBarScale : public UBarScale
{
public:
    VORN_DECLARE_CMCLASS(UVuBarScale, UBarScale)

    UVuBarScale();
    UVuBarScale(const URect& frame, uint32_t style, DrawCallback drawCallback, UValue* value, UValue* secondValue);
    UVuBarScale(const UVuBarScale& other) = default;

    CmObject* clone() const override { return new UVuBarScale(*this); }
    float getNormalizedValue() const override;
    float getNormalizedSecond() const override;

    // The meter position 0 to 1 of a linear level; levels are clamped to 0 .. sqrt(2).
    static double meterPosition(float level);

protected:
    ~UVuBarScale() override = default;
};

} // namespace vorn
