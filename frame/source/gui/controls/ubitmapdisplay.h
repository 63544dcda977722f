// The read-out controls: UBitmapDisplay (a value as one frame of a film strip, with an on or off
// overlay), UDrawnScale (a level bar of solid colour in whole segments, with a peak segment) and
// UBitmapScale (the same bar cut from a lit and an unlit bitmap).
#pragma once

#include "gui/controls/ucontrol.h"

#include <cstdint>

namespace vorn {

class UBitmap;
class UDrawPort;

// GUI thread only. The bitmaps are held with references of the display's own.
class UBitmapDisplay : public UControl
{
public:
    VORN_DECLARE_CMCLASS(UBitmapDisplay, UControl)

    enum Style : uint32_t
    {
        // The disabled look while the value is disabled.
        kInactiveDimmed = 0x1,
        // Nothing drawn while the value is disabled.
        kInactiveNoDraw = 0x2,
        // The strip's frames lie side by side (else stacked).
        kHorizontal = 0x4,
    };

    UBitmapDisplay();
    UBitmapDisplay(const URect& frame, UValue* value, UBitmap* strip, uint32_t style, UBitmap* offBitmap,
                   UBitmap* onBitmap);
    UBitmapDisplay(const UBitmapDisplay& other);
    CmObject* clone() const override { return new UBitmapDisplay(*this); }

    // "Wheel" is swallowed (1, nothing changes); other messages as every control.
    int64_t notify(FMessage* message) override;
    bool drawContent(const URect& rect) override;
    bool isEditable(const UPoint& point) const override { return false; }

    // Replace the overlay (null allowed) and redraw an attached, shown display.
    virtual void setOffBitmap(UBitmap* bitmap);
    virtual void setOnBitmap(UBitmap* bitmap);
    // Moves the overlay from its centred place.
    void setOverlayOffset(const UPoint& offset) { overlayOffset_ = offset; }

    UBitmap* getStrip() const { return strip_; }
    UBitmap* getOffBitmap() const { return off_; }
    UBitmap* getOnBitmap() const { return on_; }
    const UPoint& getOverlayOffset() const { return overlayOffset_; }

protected:
    ~UBitmapDisplay() override;

private:
    void replace(UBitmap*& held, UBitmap* bitmap);

    UPoint overlayOffset_;
    UBitmap* strip_ = nullptr;
    UBitmap* off_ = nullptr;
    UBitmap* on_ = nullptr;
};

// A level bar: lit in standard colour 16 from the bottom (vertical) or the left, the rest black.
// The peak value, when given, is watched (not owned) and shown as one lit segment.
class UDrawnScale : public UControl
{
public:
    VORN_DECLARE_CMCLASS(UDrawnScale, UControl)

    enum Style : uint32_t
    {
        kVertical = 0x1,
        // The mouse edits the value.
        kEditable = 0x2,
    };

    UDrawnScale();
    UDrawnScale(const URect& frame, UValue* value, uint32_t style);
    UDrawnScale(const URect& frame, UValue* value, UValue* peakValue, uint32_t style);
    UDrawnScale(const UDrawnScale& other);
    CmObject* clone() const override { return new UDrawnScale(*this); }

    // Reports of the peak value: 1 redraws the scale at once, 2 forgets the value.
    void onChanged(CmObject* changedObject, int32_t message) override;
    int64_t notify(FMessage* message) override;
    bool drawContent(const URect& rect) override;
    // With kEditable and an enabled value, edits the value while the button is held (Shift moves
    // a tenth as far); otherwise the click is taken and ignored.
    bool mouseDown(const UPoint& point) override;
    bool isEditable(const UPoint& point) const override { return (style_ & kEditable) != 0; }

    // The bound value's and the peak value's normalized level (0 without a value).
    virtual float getLevel() const;
    virtual float getPeakLevel() const;
    bool isVertical() const { return (style_ & kVertical) != 0; }
    // The level's boundary in pixels (from the top for a vertical scale), in whole segments.
    virtual int32_t getLevelPosition() const;
    // The value position (from the minimum) a mouse point stands for, without Shift or limits.
    int64_t positionAt(const UPoint& point) const;

    void setSegmentSize(int32_t size) { segmentSize_ = size > 0 ? size : 1; }
    int32_t getSegmentSize() const { return segmentSize_; }
    UValue* getPeakValue() const { return peakValue_; }
    float getLastPeakLevel() const { return peakLevel_; }

protected:
    ~UDrawnScale() override;

    // The lit length of a level over a length, in whole segments.
    int32_t litLength(float level, int32_t length) const;
    // The peak segment over a w x h area; false when there is none to draw.
    bool peakSegment(int32_t width, int32_t height, URect& segment);

private:
    void watchPeak(UValue* value);

    int32_t segmentSize_ = 1;
    UValue* peakValue_ = nullptr;
    float peakLevel_ = 0.0f;
};

// The lit and unlit parts copied from two bitmaps (the lit one's size is the drawing area); the
// unlit offset says where in the unlit bitmap the scale's area starts. Both bitmaps are held.
class UBitmapScale : public UDrawnScale
{
public:
    VORN_DECLARE_CMCLASS(UBitmapScale, UDrawnScale)

    UBitmapScale(const URect& frame, UValue* value, uint32_t style, UBitmap* lit, UBitmap* unlit, const UPoint& offset);
    UBitmapScale(const URect& frame, UValue* value, UValue* peakValue, uint32_t style, UBitmap* lit, UBitmap* unlit,
                 const UPoint& offset);
    UBitmapScale(const UBitmapScale& other);
    CmObject* clone() const override { return new UBitmapScale(*this); }

    bool drawContent(const URect& rect) override;
    // Measured in the lit bitmap's height (vertical) or width.
    int32_t getLevelPosition() const override;

    UBitmap* getLitBitmap() const { return lit_; }
    UBitmap* getUnlitBitmap() const { return unlit_; }
    const UPoint& getUnlitOffset() const { return offset_; }

protected:
    ~UBitmapScale() override;

private:
    UBitmap* lit_;
    UBitmap* unlit_;
    UPoint offset_;
};

} // namespace vorn
