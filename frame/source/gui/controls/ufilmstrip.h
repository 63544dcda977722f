// UFilmStrip: a bitmap of equally sized frames side by side or stacked that behaves as a bitmap
// of one frame and draws any frame, the frame for a value or the leading part for a value.
#pragma once

#include "gui/graphics/ubitmap.h"

#include <cstdint>

namespace vorn {

class UDIBitmap;
class UDrawDevice;

// A frame is strip width / count wide (side by side) or strip height / count high (stacked);
// remainder pixels at the end are never shown. As a bitmap it is frame currentFrame moved to
// (0, 0): sizes and drawing take frame coordinates. GUI thread only.
class UFilmStrip : public UBitmap
{
public:
    VORN_DECLARE_CMCLASS(UFilmStrip, UBitmap)

    // An empty strip of one frame (for the class factory).
    UFilmStrip();
    // Takes a reference to the strip (may be null: nothing is drawn). A count of 0 or less
    // counts as 1; horizontal non-zero lays the frames side by side. firstFrame becomes current.
    UFilmStrip(UDIBitmap* strip, int32_t frameCount, int32_t horizontal, int32_t interval, int32_t firstFrame);
    // Every field; a reference of its own to the strip.
    UFilmStrip(const UFilmStrip& other);
    ~UFilmStrip() override;

    CmObject* clone() const override { return new UFilmStrip(*this); }

    // Frame n in strip coordinates.
    URect frameRect(int32_t n) const;
    // The frame of x clamped to 0..1: (count - 1) * x rounded to the nearest.
    URect frameRectForValue(float x) const;
    int32_t frameIndexForValue(float x) const;
    void setFrame(int32_t n);
    // Frame n with its top-left corner at the position, in the device's coordinates.
    void drawFrame(UDrawDevice& port, const UPoint& position, int32_t n, int16_t mode);
    void drawFrameForValue(UDrawDevice& port, const UPoint& position, float x, int16_t mode);
    // The leading int(count * x) frames at the position, copied (mode 4).
    void drawPortion(UDrawDevice& port, const UPoint& position, float x);
    // The size of what drawPortion draws, at (0, 0).
    URect portionRect(float x) const;

    int32_t getFrameCount() const { return frameCount_; }
    bool isHorizontal() const { return horizontal_ != 0; }
    int32_t getCurrentFrame() const { return currentFrame_; }
    int32_t getInterval() const { return interval_; }
    // The bitmap holding every frame; not referenced for the caller.
    UDIBitmap* getStrip() const { return strip_; }

    // The bitmap of one frame: its size, and the strip's depth, surface and colour key.
    OsSurface* getHandle() override;
    Rect getBounds() const override { return Rect(0, 0, getWidth(), getHeight()); }
    int32_t getWidth() const override;
    int32_t getHeight() const override;
    int32_t getBitsPerPixel() const override;
    void setTransparentColor(const UColor& key) override;
    void makeOpaque() override;
    bool hasTransparency() const override;
    const UColor* getTransparentColor() const override;
    // Answers true without converting: the strip stays as it is.
    bool createPixels() override { return true; }
    // Frame-coordinate rectangles are moved into the current frame, then the strip's operation.
    void draw(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, int16_t mode) override;
    bool drawAlpha(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, uint8_t opacity,
                   int16_t flags) override;
    UBitmap* copyRect(const Rect& rect) override;

private:
    // The frame-coordinate rectangle in strip coordinates.
    Rect toStrip(const Rect& rect) const;

    UDIBitmap* strip_ = nullptr;
    int32_t frameCount_ = 1;
    int32_t horizontal_ = 0;
    int32_t currentFrame_ = 0;
    int32_t interval_ = 0;
    UPoint offset_;
    UPoint scale_{1, 1};
};

} // namespace vorn
