// UDynamicBitmap: a bitmap drawn as nine pieces around a centre rectangle, its corners kept and
// its edges and centre stretched or repeated to fill any size.
#pragma once

#include "gui/graphics/udelegatedbitmap.h"

namespace vorn {

// Forwards everything to the delegate except drawing. GUI thread only.
class UDynamicBitmap : public UDelegatedBitmap
{
public:
    VORN_DECLARE_CMCLASS(UDynamicBitmap, UDelegatedBitmap)

    // Style bits: the edges and the centre repeat along that axis instead of stretching.
    static constexpr uint32_t kRepeatHorizontally = 1;
    static constexpr uint32_t kRepeatVertically = 2;

    // centre is in the delegate's pixels (left, top, right, bottom); the drawing takes the
    // delegate's size as it is now. Holds a reference on the delegate (null: draws nothing).
    UDynamicBitmap(UBitmap* delegate, uint32_t style, const Rect& centre);
    UDynamicBitmap(const UDynamicBitmap& other);

    CmObject* clone() const override { return new UDynamicBitmap(*this); }

    // The part source of the delegate onto destination: the corners unscaled, the edges and the
    // centre stretched or repeated between them; a destination lower than the corners shortens
    // the top band (its corners and its edge) and leaves out the middle; one lower than the
    // bottom band shows that band's lower rows only. Across likewise: a destination narrower
    // than the corners shortens the left column, then shows the right column's last columns.
    void draw(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, int16_t mode) override;

    const Rect& getCentre() const { return centre_; }
    uint32_t getStyle() const { return style_; }

private:
    // The piece of the delegate, cut to the source, at (x, y) unscaled.
    void drawPiece(UPhysicalDrawDevice& device, const Rect& source, const Rect& piece, int32_t x, int32_t y,
                   int16_t mode);
    void drawTile(UPhysicalDrawDevice& device, const Rect& from, const Rect& to, int16_t mode);
    enum Axis
    {
        kAcross,
        kDown,
    };
    // Copies of the strip over to along the axis (left to right or top to bottom), the first from
    // the phase on, the last cut; each as thick across the axis as thickness.
    void repeat(UPhysicalDrawDevice& device, const Rect& strip, const Rect& to, int32_t phase, int32_t thickness,
                Axis axis, int16_t mode);
    // Columns as repeat makes them across, each filled by repeat down.
    void repeatBoth(UPhysicalDrawDevice& device, const Rect& strip, const Rect& to, int32_t phaseAcross,
                    int32_t phaseDown, int16_t mode);

    uint32_t style_ = 0;
    Rect centre_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

} // namespace vorn
