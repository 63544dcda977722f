// URangeSliderView, two bitmap sliders on one track editing a range (low and high ends) with a
// range bar between them, and RangeSliderMouseWheelOverlay, which turns the wheel into changes
// of the nearer end.
#pragma once

#include "gui/graphics/ubitmap.h"
#include "gui/view/uview.h"

#include <cstdint>

namespace vorn {

class UBitmapSlider;
class URangeSliderView;
class UValue;

// A transparent view over the end sliders: it takes only the wheel. GUI thread only.
class RangeSliderMouseWheelOverlay : public UView
{
public:
    VORN_DECLARE_CMCLASS(RangeSliderMouseWheelOverlay, UView)

    // The range view is not retained: it owns the overlay.
    RangeSliderMouseWheelOverlay(const URect& frame, URangeSliderView* owner);

    // "Wheel" is answered 1: the end nearer the mouse moves by -distance * 0.01 (0.002 with
    // Shift) unless a value is disabled or the ends of a "no-reverse" range crossed.
    int64_t notify(FMessage* message) override;

protected:
    ~RangeSliderMouseWheelOverlay() override = default;

private:
    URangeSliderView* owner_;
};

// GUI thread only. Both values are held and depended on until setValues replaces them or the
// view goes. The bar bitmap holds five frames across the axis: 0 the background, 1 the track
// before the lower end, 2 the range (3 when low > high), 4 the track after the upper end.
class URangeSliderView : public UView
{
public:
    VORN_DECLARE_CMCLASS(URangeSliderView, UView)

    static constexpr uint32_t kVertical = 0x1;
    static constexpr uint32_t kHorizontal = 0x8;
    static constexpr uint32_t kNoReverse = 0x40;
    static constexpr uint32_t kJump = 0x80;
    static constexpr uint32_t kRelative = 0x4000;
    static constexpr uint32_t kRespectHeight = 0x8000000;
    static constexpr uint32_t kRespectWidth = 0x10000000;

    // Null handle or bar: defaults of the view's size. Either value may be null: a UIntValue of
    // 0..100 of the view's own stands in.
    URangeSliderView(const URect& frame, uint32_t style, UValue* low, UBitmap* handle, UBitmap* bar, UValue* high,
                     UBitmap* handle2, const UPoint& offset);
    // Children, bitmaps and values of its own (the values shared).
    URangeSliderView(const URangeSliderView& other);

    CmObject* clone() const override { return new URangeSliderView(*this); }
    // The range bar (and the veil of two disabled values); the end sliders draw as children.
    bool drawContent(const URect& rect) override;
    // Drags an end, the whole range (along the axis) or its width (across), or jumps the nearer
    // end to the click; always true.
    bool mouseDown(const UPoint& point) override;
    // With "no-reverse", during a press an end pushed past the other carries it along.
    void onChanged(CmObject* changedObject, int32_t message) override;

    // Binds both ends to new values; false (nothing changed) when either is null.
    bool setValues(UValue* low, UValue* high);
    bool isVertical() const { return (style_ & 0x7) != 0; }
    // Whether the end nearer the position p along the axis (pixels from the start: x, or
    // height - y for a vertical view) is the low end.
    bool isLowNearer(float p) const;
    // The point's position along the axis lies strictly between the two ends.
    bool isInRange(const UPoint& point) const;

    UValue* getLow() const { return low_; }
    UValue* getHigh() const { return high_; }
    UBitmapSlider* getLowSlider() const { return lowSlider_; }
    UBitmapSlider* getHighSlider() const { return highSlider_; }
    RangeSliderMouseWheelOverlay* getOverlay() const { return overlay_; }
    UBitmap* getBarBitmap() const { return bar_.get(); }
    bool isNoReverse() const { return noReverse_; }

protected:
    // Stops depending on the values and releases them.
    ~URangeSliderView() override;

private:
    void build(UValue* low, UValue* high);
    void makeDefaultBarBitmap();
    IPtr<UBitmap> makeDefaultHandle() const;
    void fitBarBitmap();
    // The along and across positions of a client point, the fine rule with fine.
    void positionsOf(const UPoint& point, bool fine, float lowStart, float& along, float& across) const;
    void dragRange(const UPoint& point);

    bool pressed_ = false;
    bool noReverse_ = false;
    URect area_;
    uint32_t style_ = 0;
    UValue* low_ = nullptr;
    UValue* high_ = nullptr;
    IPtr<UBitmap> handle_;
    IPtr<UBitmap> handle2_;
    UBitmapSlider* lowSlider_ = nullptr;
    UBitmapSlider* highSlider_ = nullptr;
    IPtr<UBitmap> bar_;
    // The bar as given, which every fitting starts from.
    IPtr<UBitmap> originalBar_;
    UPoint offset_;
    RangeSliderMouseWheelOverlay* overlay_ = nullptr;
};

} // namespace vorn
