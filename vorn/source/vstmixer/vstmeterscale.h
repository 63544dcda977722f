// VstMeterScale, a channel strip's level meter laid out as one bar per meter of the channel (or
// one combined bar), and VstMeterBitmapScale, one bar drawn from skin bitmaps at the meter law's
// positions.
#pragma once

#include "gui/controls/ubarscale.h"
#include "gui/controls/ucontrol.h"

#include <cstdint>

namespace vorn {

class UBitmap;
class VSTChannel;

// The level and the peak value place the bar and its peak mark by GainCurve::meterPosition;
// the lit part comes from the bar bitmap, the rest from the background bitmap (or nothing), both
// at the bar's offset. The bitmaps are not counted: the meter that makes the bar holds them.
class VstMeterBitmapScale : public UBarScale
{
public:
    VstMeterBitmapScale(const URect& rect, UValue* level, UValue* peak, UBitmap* bar, UBitmap* background,
                        const UPoint& offset);
    VstMeterBitmapScale(const VstMeterBitmapScale& other) = default;

    CmObject* clone() const override { return new VstMeterBitmapScale(*this); }

    // Of a float value (or a value proxy over one) the meter position; 0 for other values.
    float getNormalizedValue() const override;
    float getNormalizedSecond() const override;

    const UPoint& getBitmapOffset() const { return offset_; }

protected:
    ~VstMeterBitmapScale() override = default;

private:
    void drawPart(int32_t part, UDrawPort& port, const URect& rect);

    UBitmap* bar_;
    UBitmap* background_;
    UPoint offset_;
};

// Its value's integer is the number of bars; the channel gives their values. A click toggles the
// mixer's peak hold. Holds a reference to both bitmaps and the channel. GUI thread only.
class VstMeterScale : public UControl
{
public:
    VORN_DECLARE_CMCLASS(VstMeterScale, UControl)

    // small prefers one combined bar. The bars are laid out at once.
    VstMeterScale(const URect& rect, UValue* value, VSTChannel* channel, UBitmap* bar, UBitmap* background,
                  const UPoint& offset, bool small);
    VstMeterScale(const VstMeterScale& other);

    CmObject* clone() const override { return new VstMeterScale(*this); }

    // Message 1 of the value lays the bars out again.
    void onChanged(CmObject* changedObject, int32_t message) override;
    void setValue(UValue* value) override;
    // Toggles "Meter Hold" of the mixer; always true.
    bool mouseDown(const UPoint& point) override;

    // Removes the bars and makes them again for the value's count and the control's width.
    void layoutBars();

    const UPoint& getBitmapOffset() const { return offset_; }
    bool isSmall() const { return small_; }

protected:
    ~VstMeterScale() override;

private:
    UBitmap* bar_;
    UBitmap* background_;
    UPoint offset_;
    bool small_;
    VSTChannel* channel_;
};

} // namespace vorn
