// UBitmapSection: a bitmap that stands for one rectangle of another bitmap, without copying pixels.
#pragma once

#include "gui/graphics/udelegatedbitmap.h"

namespace vorn {

// Its size is the section's; the drawing operations take their source within the section and
// hand it on to the underlying bitmap; an empty section draws and copies nothing. GUI thread only.
class UBitmapSection : public UDelegatedBitmap
{
public:
    VORN_DECLARE_CMCLASS(UBitmapSection, UDelegatedBitmap)

    // section is in the bitmap's pixels; the section holds a reference on the bitmap.
    UBitmapSection(UBitmap* bitmap, const Rect& section);
    UBitmapSection(const UBitmapSection& other);

    CmObject* clone() const override { return new UBitmapSection(*this); }

    // (0, 0, section width, section height).
    Rect getBounds() const override;
    int32_t getWidth() const override;
    int32_t getHeight() const override;
    // The section's pixels of rect; null when they cannot be copied.
    UBitmap* copyRect(const Rect& rect) override;
    void draw(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, int16_t mode) override;
    bool drawAlpha(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, uint8_t opacity,
                   int16_t flags) override;

    const Rect& getSection() const { return section_; }

private:
    // rect moved from section coordinates into the bitmap's.
    Rect inBitmap(const Rect& rect) const;

    Rect section_;
};

} // namespace vorn
