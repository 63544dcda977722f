// UBrush: how areas are filled: colour or a tiled pattern bitmap, opacity, antialiasing, and the
// stored mode and pattern settings.
#pragma once

#include "gui/graphics/ucolor.h"

namespace vorn {

class UBitmap;

// The raster operation of a brush or pen mode: 1 merge (15), 2 not-xor (10), else copy (13).
int32_t modeToRasterOp(int32_t mode);

class UBrush : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UBrush, CmObject)

    // Mode 0, pattern 1, standard colour 1, no bitmap, alpha 1, antialias off.
    UBrush();
    explicit UBrush(int32_t standardIndex);
    explicit UBrush(const UColor& colour);
    // Holds a reference on the bitmap (null allowed); the colour stays the default UColor.
    explicit UBrush(UBitmap* patternBitmap);
    // Colour, mode, pattern and bitmap; alpha becomes 1 and antialias off whatever the source holds.
    UBrush(const UBrush& other);
    ~UBrush() override;

    // Everything, alpha and antialias included.
    void assign(const UBrush& other);
    UBrush& operator=(const UBrush& other)
    {
        assign(other);
        return *this;
    }

    UColor& getColor() { return color; }
    const UColor& getColor() const { return color; }
    // Takes a reference on the new bitmap before releasing the old one.
    void setPatternBitmap(UBitmap* bitmap);
    UBitmap* getPatternBitmap() const { return patternBitmap_; }
    // Colour channels, mode, pattern, alpha and antialias; the pattern bitmap is not compared.
    bool isEqual(const UBrush& other) const;
    using CmObject::isEqual;

    // Colour, int16 mode, int16 pattern, float alpha, then (class version 2 and later) antialias
    // as a 16-bit boolean; true when the archive reports no error.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    // "Color" (sub-set), "Mode", "Pattern", "Alpha", "Antialias"; restore leaves a field whose
    // key is missing. Both answer true.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;
    CmObject* clone() const override { return new UBrush(*this); }

    int16_t mode = 0;
    int16_t pattern = 1;
    UColor color;
    float alpha = 1.0f;
    bool antialias = false;

private:
    UBitmap* patternBitmap_ = nullptr;
};

} // namespace vorn
