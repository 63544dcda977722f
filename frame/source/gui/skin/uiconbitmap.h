// UIconBitmap: a bitmap rendered from a window icon over the green key colour, which draws the
// icon itself with its transparency.
#pragma once

#include "gui/graphics/ubitmap.h"

#include <memory>

namespace vorn {

struct OsIcon;

// GUI thread only.
class UIconBitmap : public UBitmap
{
public:
    VORN_DECLARE_CMCLASS(UIconBitmap, UBitmap)

    // The size of the icon; the bitmap keeps a copy of it, so the caller may drop the icon
    // afterwards. A null or empty icon gives an empty bitmap without an icon, which draws as a
    // plain bitmap.
    explicit UIconBitmap(const OsIcon* icon);
    // The base part and a copy of the same icon of the copy's own.
    UIconBitmap(const UIconBitmap& other);
    ~UIconBitmap() override;

    CmObject* clone() const override { return new UIconBitmap(*this); }

    bool hasIcon() const { return icon_ != nullptr; }
    // Makes the pixels anew from the icon: green (the transparent colour) with the icon over it.
    bool createPixels() override;
    // Modes 5 and 8 and a bitmap without an icon draw as a plain bitmap; otherwise the icon at
    // the bitmap's size, its top-left at destination less source, clipped to destination.
    void draw(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, int16_t mode) override;

private:
    // The icon, premultiplied.
    std::unique_ptr<OsSurface> icon_;
};

} // namespace vorn
