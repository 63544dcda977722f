// USkinBitmapFill and USkinBitmapLine: the fill and line bitmaps whose colours the skin names,
// painted again when the skin changes, and the colourized bitmap cache that keeps recoloured
// copies of skin bitmaps until the skin changes.
#pragma once

#include "gui/graphics/ubitmapfill.h"
#include "gui/skin/uiwizard.h"

#include <cstdint>
#include <vector>

namespace vorn {

// The skin's colour of that name, else the name read as a colour text, else the default.
UColor findSkinColor(const ConstString& name, uint32_t defaultColor);

// GUI thread only, like every skin dependent.
class USkinBitmapFill : public UBitmapFill, public ISkinDependent
{
public:
    VORN_DECLARE_TYPE(USkinBitmapFill, UBitmapFill)

    USkinBitmapFill(const Point& size, const char* colorName, uint32_t defaultColor, float opacity);
    USkinBitmapFill(const USkinBitmapFill& other) = default;
    CmObject* clone() const override { return new USkinBitmapFill(*this); }
    // Takes the colour by name again and refills.
    void skinChanged() override;

protected:
    ~USkinBitmapFill() override = default;

private:
    String colorName_;
    uint32_t defaultColor_;
};

// A line whose default colours are black (on) and white (off).
class USkinBitmapLine : public UBitmapLine, public ISkinDependent
{
public:
    VORN_DECLARE_TYPE(USkinBitmapLine, UBitmapLine)

    USkinBitmapLine(const Point& size, uint64_t pattern, const char* onName, const char* offName, float onOpacity,
                    float offOpacity);
    USkinBitmapLine(const USkinBitmapLine& other) = default;
    CmObject* clone() const override { return new USkinBitmapLine(*this); }
    // Takes both colours by name again and repaints.
    void skinChanged() override;

protected:
    ~USkinBitmapLine() override = default;

private:
    String onName_;
    uint32_t onDefault_;
    String offName_;
    uint32_t offDefault_;
};

// Recoloured copies of bitmaps, one per (bitmap, colour), kept until the skin changes.
class UColorizedBitmapCache : public ISkinDependent
{
public:
    UColorizedBitmapCache() = default;
    UColorizedBitmapCache(const UColorizedBitmapCache&) = delete;
    UColorizedBitmapCache& operator=(const UColorizedBitmapCache&) = delete;
    ~UColorizedBitmapCache() override;

    // The copy of the bitmap (a skin bitmap's loaded bitmap) in the colour: each colour byte the
    // colour's times the pixel's alpha (32-bit bitmaps with a constant alpha of 0 to 255; others
    // stay an unchanged copy). The cache keeps it; null for null or a bitmap without pixels of
    // the device-independent kind.
    UDIBitmap* getVariant(UBitmap* bitmap, const UColor& colour);
    // Releases every source, key and variant.
    void clear();
    void skinChanged() override { clear(); }

    int32_t countSources() const { return int32_t(sources_.size()); }

private:
    struct Variant
    {
        UColor key;
        UDIBitmap* bitmap;
    };
    struct Source
    {
        UBitmap* bitmap;
        std::vector<Variant> variants;
    };
    std::vector<Source> sources_;
};

} // namespace vorn
