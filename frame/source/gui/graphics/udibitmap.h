// UDIBitmap and UDibPalette: the device-independent bitmap whose pixels the program reads and
// writes, with its header, colour table and opacity, and its pixel operations.
#pragma once

#include "gui/graphics/ubitmap.h"

#include <vector>

namespace vorn {

class FPath;
class FStream;
class RawResourceRef;

// A colour table of 0x00RRGGBB values.
class UDibPalette : public CmObject
{
public:
    VORN_DECLARE_TYPE(UDibPalette, CmObject)

    // count zero-filled entries (none for count <= 0).
    explicit UDibPalette(int32_t count);
    UDibPalette(const UDibPalette& other) : CmObject(other), colors_(other.colors_) {}
    ~UDibPalette() override = default;

    CmObject* clone() const override { return new UDibPalette(*this); }

    int32_t getCount() const { return int32_t(colors_.size()); }
    // Ignores an index outside the table.
    void set(int32_t index, uint32_t rgb);
    // 0 outside the table.
    uint32_t get(int32_t index) const;
    // False outside the table.
    bool getColor(int32_t index, UColor& out) const;
    // The first index holding the value, or -1.
    int32_t indexOf(uint32_t rgb) const;

private:
    std::vector<uint32_t> colors_;
};

// The Windows DIB header (40 bytes) and colour table of a bitmap.
struct DibHeader
{
    int32_t size = 40;
    int32_t width = 0;
    int32_t height = 0; // negative for a top-down bitmap
    int16_t planes = 1;
    int16_t bitCount = 0;
    int32_t compression = 0;
    int32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    int32_t colorsUsed = 0;
    int32_t colorsImportant = 0;
    std::vector<uint32_t> colorTable; // blue in bits 0-7, green 8-15, red 16-23
};

// 32 bits per pixel hold blue, green, red, alpha, the colour premultiplied by alpha; 24 bits hold
// blue, green, red; 8 bits or fewer index the colour table. The pixel memory is always kept with
// the top row first, whatever the header's orientation, because the drawing layer draws on such
// rows; getRow(0) is the top row. Only 32-bit bitmaps have a drawing-layer surface. GUI thread.
class UDIBitmap : public UBitmap
{
public:
    VORN_DECLARE_CMCLASS(UDIBitmap, UBitmap)

    // 1 x 1 without pixels, opacity -1.
    UDIBitmap();
    // A new zero-filled bitmap (opacity 255); a negative height asks for a top-down one. Depths
    // below 16 bits need a palette; without pixels when the bitmap cannot be made.
    UDIBitmap(const Point& size, int32_t bitsPerPixel, const UDibPalette* palette = nullptr);
    // The picture file read by the image filter of the path's type (else the wildcard filter),
    // opacity -1; the bitmap keeps a reference on the path as its source. A file that cannot
    // be opened or read, or a type without filter, leaves the bitmap 1 x 1 without pixels. The
    // load flags are passed to the filter.
    UDIBitmap(FPath* path, int32_t loadFlags);
    // The picture read from the stream's position by the filter of the type its content shows
    // (else the wildcard filter), opacity -1, no source. The stream's file type is set to the
    // detected type; the stream is left where the filter stopped reading. Without a picture
    // the bitmap stays 1 x 1 without pixels.
    UDIBitmap(FStream* stream, int32_t loadFlags);
    // 32 bits per pixel of the other's size with the other drawn in; the other's opacity when it
    // is a UDIBitmap.
    // The picture in a raw-data resource of the program, read as from a stream; opacity 255. A
    // missing resource or one without a picture leaves the bitmap 1 x 1 without pixels.
    UDIBitmap(RawResourceRef* resource, int32_t loadFlags);
    explicit UDIBitmap(UBitmap* other);
    ~UDIBitmap() override;

    // An exact copy: depth, colour table, pixels, opacity and colour key.
    CmObject* clone() const override;

    uint8_t* getRow(int32_t row) override;
    OsSurface* getHandle() override;
    int32_t getBitsPerPixel() const override { return header_ ? header_->bitCount : 0; }
    // With 32 bits and an opacity of 0 to 255 the alpha channel follows the key and the pixels
    // are premultiplied.
    void setTransparentColor(const UColor& key) override;
    // Also alpha 255 everywhere in a 32-bit bitmap.
    void makeOpaque() override;
    bool hasTransparency() const override;
    bool createPixels() override { return createSection(32, nullptr); }
    void fill(const UColor& colour) override;
    UBitmap* copyRect(const Rect& rect) override;
    uint8_t* pixelAt(const Point& point) override;
    void draw(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, int16_t mode) override;
    void fillPattern(uint64_t pattern, const UColor& a, const UColor& b, float opacityA, float opacityB) override;

    // Makes new zero-filled pixels of the current size; false (no pixels) below 16 bits without a
    // palette, for an unusable size or when the memory cannot be had.
    bool createSection(int32_t bitsPerPixel, const UDibPalette* palette);
    // Gives the bitmap the size (a negative height asks for a top-down one), then createSection.
    bool createSection(const Point& size, int32_t bitsPerPixel, const UDibPalette* palette);
    bool hasPixels() const { return !pixels_.empty(); }
    // Bytes per row, a multiple of 4.
    int32_t getStride() const;
    int32_t getColorCount() const;
    // A new palette of the colour table, owned by the caller; null above 8 bits or without header.
    UDibPalette* getPalette() const;
    const DibHeader* getHeader() const { return header_.get(); }

    // -1: opaque or colour-keyed; 0 to 255: blended at that opacity with the pixels' alpha; above
    // 255: opaque.
    int16_t getOpacity() const { return opacity_; }
    void setOpacity(int16_t opacity) { opacity_ = opacity; }
    // The object the bitmap was loaded from, or null; not referenced for the caller.
    FObject* getSource() const { return source_; }

    // 32-bit pixel values; false when the row does not exist. The column is not checked: the
    // caller keeps it within 0 to width - 1.
    bool getPixel(const Point& point, uint32_t& value);
    bool setPixel(const Point& point, uint32_t value);

    // Alpha helpers for 32-bit bitmaps.
    void premultiplyAlpha();
    void unpremultiplyAlpha();
    void setAlpha(uint8_t value);
    void raiseAlpha(uint8_t value);
    // Only with an opacity of 0 to 255: the colour times each pixel's alpha; true when it ran.
    bool tint(const UColor& colour);

    // Pixel operations (32 bits per pixel unless said otherwise; other depths are left alone).
    // amount 0 to 1.
    void colorize(const UColor& colour, float amount);
    void colorizePercent(const UColor& colour, int32_t percent);
    // Hue in degrees, saturation and lightness in percent.
    void adjustHsl(float hueShift, float saturation, float lightness);
    void flip(bool horizontal, bool vertical);
    // From a source into this bitmap, which the caller made of the turned size.
    void rotateLeftFrom(UDIBitmap& source);
    void rotateRightFrom(UDIBitmap& source);
    void rotateHalfFrom(UDIBitmap& source);
    void mirrorHorizontalFrom(UDIBitmap& source);
    void mirrorVerticalFrom(UDIBitmap& source);
    // 8, 24 or 32 bits, the same in both; destination pixels outside the turned source keep theirs.
    void rotateFrom(UDIBitmap& source, double angle);
    // 24 or 32 bits, the same in both; the aspect ratio is kept in a centred band.
    void resampleFrom(UDIBitmap& source, const Rect* sourceRect = nullptr);
    // Halves (with smooth) until the next halving would undershoot, then resamples.
    void scaleFrom(UDIBitmap& source, bool smooth, const Rect* sourceRect = nullptr);
    // Shrinks rect to the pixels whose alpha exceeds 255 / factor; unchanged when there are none.
    void findOpaqueBounds(Rect& rect, float factor);

protected:
    OsSurface* drawingSurface(std::unique_ptr<OsSurface>& scratch) override;

private:
    bool is32() const { return getBitsPerPixel() == 32 && hasPixels(); }
    // Takes over the size, pixels, header and colour key of a loaded bitmap and releases it;
    // nothing but the release for null or a bitmap whose pixels do not match its header.
    void adoptLoaded(UDIBitmap* loaded);
    // Readies the pixels for direct access (flushes the drawing layer).
    void beginPixelAccess();
    // After direct writes: tells the drawing layer and marks the bitmap modified.
    void pixelsChanged();
    // An opaque 32-bit copy of the pixels, for drawing bitmaps of other depths; null when none.
    std::unique_ptr<OsSurface> makeSurfaceCopy();
    template <class Fn>
    void forEachPixel32(Fn&& fn);

    int16_t opacity_ = -1;
    std::vector<uint8_t> pixels_;
    FObject* source_ = nullptr;
    std::unique_ptr<DibHeader> header_;
};

template <class Fn>
inline void UDIBitmap::forEachPixel32(Fn&& fn)
{
    if (!is32())
        return;
    beginPixelAccess();
    for (int32_t y = 0; y < size_.y; ++y) {
        uint8_t* p = getRow(y);
        for (int32_t x = 0; x < size_.x; ++x, p += 4)
            fn(p);
    }
    pixelsChanged();
}

} // namespace vorn
