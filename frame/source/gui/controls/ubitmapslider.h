// The sliders drawn from skin bitmaps: UBitmapSlider (background and handle bitmaps, light
// strips, printed value), UMultiHandleBitmapSlider (a handle chosen by selector values),
// URibbonSlider (a film strip frame per value) and UVolumeSlider (the fixed volume look).
#pragma once

#include "gui/controls/uslider.h"
#include "gui/controls/ufilmstrip.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/ucolor.h"

#include <cstdint>
#include <vector>

namespace vorn {

// GUI thread only. Mouse, wheel, keys and drags are the slider's; only the look changes. Both
// bitmaps (either may be null) are held with a reference; a copy holds its own.
class UBitmapSlider : public USlider
{
public:
    VORN_DECLARE_CMCLASS(UBitmapSlider, USlider)

    // Style bits beyond the slider's.
    static constexpr uint32_t kNoBackground = 0x10000;
    static constexpr uint32_t kLightStripLinear = 0x20000;
    static constexpr uint32_t kLightStripLinearMax = 0x40000;
    static constexpr uint32_t kLightStripBilinear = 0x80000;
    static constexpr uint32_t kScale = 0x100000;
    static constexpr uint32_t kTiled = 0x200000;
    static constexpr uint32_t kSegments = 0x400000;
    static constexpr uint32_t kShowValue = 0x800000;
    static constexpr uint32_t kSplit = 0x1000000;
    static constexpr uint32_t kSplitCentered = 0x2000000;
    static constexpr uint32_t kSplitReversed = 0x4000000;
    static constexpr uint32_t kMultiHandle = 0x8000000;
    static constexpr uint32_t kLightStrips = kLightStripLinear | kLightStripLinearMax | kLightStripBilinear;

    UBitmapSlider();
    // The style without "no-background". The handle size is the handle bitmap's length along the
    // axis (1 without one), or room for the widest value text with "showvalue" on a horizontal
    // slider.
    UBitmapSlider(const URect& frame, uint32_t style, UValue* value, UBitmap* handle, UBitmap* background,
                  const UPoint& offset);
    UBitmapSlider(const UBitmapSlider& other) = default;

    CmObject* clone() const override { return new UBitmapSlider(*this); }
    void drawBack(UDrawPort& port, const URect& updateRect, bool flag) override;
    void drawHandle(UDrawPort& port, const URect& handleRect, bool flag) override;

    void setStripColor(const UColor& colour) { stripColor_ = colour; }
    const UColor& getStripColor() const { return stripColor_; }
    // The light strip for the handle rectangle (client coordinates).
    URect computeStripRect(const URect& handleRect) const;
    UBitmap* getHandleBitmap() const { return handleBitmap_.get(); }
    UBitmap* getBackgroundBitmap() const { return background_.get(); }
    const UPoint& getOffset() const { return offset_; }
    // The veil over disabled bitmap sliders and range views: black at 40 % opacity, one tiled
    // fill bitmap for the process, made on first use. Not referenced for the caller.
    static UBitmap* getDisabledVeil();

protected:
    ~UBitmapSlider() override = default;
    // Replaces the handle bitmap (references moved) and redraws the slider.
    void replaceHandleBitmap(UBitmap* bitmap);

private:
    void computeBitmapHandleSize();
    void drawTiled(UDrawPort& port);
    void drawSplit(UDrawPort& port);
    void drawSegments(UDrawPort& port);

    IPtr<UBitmap> background_;
    UPoint offset_;
    IPtr<UBitmap> handleBitmap_;
    UColor stripColor_;
};

// A bitmap slider whose handle bitmap is chosen by the selector values it depends on: with one
// selector its integer is the index, with more bit k of the index is set when selector k is
// above 0. Entry 0 is the constructor's handle bitmap. GUI thread only.
class UMultiHandleBitmapSlider : public UBitmapSlider
{
public:
    VORN_DECLARE_CMCLASS(UMultiHandleBitmapSlider, UBitmapSlider)

    UMultiHandleBitmapSlider(const URect& frame, uint32_t style, UValue* value, UBitmap* handle, UBitmap* background,
                             const UPoint& offset);
    // The handle list with references of its own; no selectors.
    UMultiHandleBitmapSlider(const UMultiHandleBitmapSlider& other);

    CmObject* clone() const override { return new UMultiHandleBitmapSlider(*this); }
    // A selector's change chooses the handle again; a destroyed selector is dropped.
    void onChanged(CmObject* changedObject, int32_t message) override;

    // Appends a non-null bitmap (a reference of its own).
    virtual void addHandleBitmap(UBitmap* bitmap);
    // Depends on a non-null value (a reference of its own) and chooses the handle again.
    virtual void addSelector(UValue* value);
    // Shows handles entry index; nothing for an index without a bitmap or without a handle.
    virtual void setHandleIndex(int32_t index);
    int32_t computeHandleIndex() const;
    int32_t countHandles() const { return int32_t(handles_.size()); }

protected:
    // Puts entry 0 back as the handle and stops depending on the selectors.
    ~UMultiHandleBitmapSlider() override;

private:
    std::vector<IPtr<UBitmap>> handles_;
    std::vector<IPtr<UValue>> selectors_;
};

// The background is the film strip's frame for the value (repeats > 0: the range runs through
// the strip that many times); the handle a bitmap. Both held with a reference; either may be
// null. GUI thread only.
class URibbonSlider : public USlider
{
public:
    VORN_DECLARE_CMCLASS(URibbonSlider, USlider)

    URibbonSlider();
    URibbonSlider(const URect& frame, uint32_t style, UValue* value, UFilmStrip* ribbon, int32_t repeats,
                  UBitmap* handle);
    URibbonSlider(const URibbonSlider& other) = default;

    CmObject* clone() const override { return new URibbonSlider(*this); }
    void drawBack(UDrawPort& port, const URect& updateRect, bool flag) override;
    void drawHandle(UDrawPort& port, const URect& handleRect, bool flag) override;

    // The position along the strip the value shows, 0 to 1.
    float ribbonPosition() const;
    UFilmStrip* getRibbon() const { return ribbon_.get(); }
    int32_t getRepeats() const { return repeats_; }

protected:
    ~URibbonSlider() override = default;

private:
    IPtr<UFilmStrip> ribbon_;
    IPtr<UBitmap> handleBitmap_;
    int32_t repeats_ = 0;
};

// The media preview's volume: a plain slider with "volume", "jump", "horizontal-small" and
// "horizontal". GUI thread only.
class UVolumeSlider : public USlider
{
public:
    VORN_DECLARE_CMCLASS(UVolumeSlider, USlider)

    static constexpr uint32_t kVolumeStyle = kVolume | kJump | kHorizontalSmall | kHorizontal;

    UVolumeSlider();
    explicit UVolumeSlider(const URect& frame, UValue* value);
    UVolumeSlider(const UVolumeSlider& other) = default;

    CmObject* clone() const override { return new UVolumeSlider(*this); }

protected:
    ~UVolumeSlider() override = default;
};

} // namespace vorn
