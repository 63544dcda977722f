// The texture views: UTextureTiledView (a bitmap repeated like wallpaper), UTextureScaleView (a
// bitmap stretched over a reference area) and UTextureImageView (a bitmap once, unscaled), laid
// out in the coordinates of a chosen reference so that neighbouring views join seamlessly.
#pragma once

#include "gui/graphics/ubitmap.h"
#include "gui/view/uview.h"

#include <cstdint>

namespace vorn {

class UDIBitmap;

// While it lives, a UDIBitmap object draws at the alpha; its own opacity comes back afterwards.
// Any other object is left alone.
class UDIBitmapAlphaScope
{
public:
    UDIBitmapAlphaScope(CmObject* object, int16_t alpha);
    ~UDIBitmapAlphaScope();
    UDIBitmapAlphaScope(const UDIBitmapAlphaScope&) = delete;
    UDIBitmapAlphaScope& operator=(const UDIBitmapAlphaScope&) = delete;

private:
    UDIBitmap* bitmap_ = nullptr;
    int16_t saved_ = 0;
};

// GUI thread only. The source (may be null: nothing is drawn) is held with a reference.
class UTextureViewBase : public UView
{
public:
    VORN_DECLARE_CMCLASS(UTextureViewBase, UView)

    // The reference frames, by the skin's "align" names.
    enum Reference : int32_t
    {
        kClient = 0,
        kParent = 1,
        kAncestor2 = 2,
        kAncestor8 = 8,
        kWindow = 9,
        kMonitor = 10,
        kGlobal = 11,
    };

    UTextureViewBase(const URect& frame, UBitmap* source, int32_t reference, int16_t alpha);
    UTextureViewBase(const UTextureViewBase& other) = default;

    // The view's origin in the reference frame; false for a reference outside 0 to 11.
    bool getReferenceOffset(UPoint& point) const;
    // The reference frame's width and height; false for a reference outside 0 to 11.
    bool getReferenceSize(UPoint& size) const;

    UBitmap* getSource() const { return source_.get(); }
    int32_t getReference() const { return reference_; }
    int16_t getAlpha() const { return alpha_; }

protected:
    ~UTextureViewBase() override = default;

    IPtr<UBitmap> source_;
    int32_t reference_;
    int16_t alpha_;
};

class UTextureTiledView : public UTextureViewBase
{
public:
    VORN_DECLARE_CMCLASS(UTextureTiledView, UTextureViewBase)

    using UTextureViewBase::UTextureViewBase;
    UTextureTiledView(const UTextureTiledView& other) = default;

    CmObject* clone() const override { return new UTextureTiledView(*this); }
    // Tiles aligned to the reference's origin; false for an unknown reference.
    bool draw(const URect& updateRect) override;

protected:
    ~UTextureTiledView() override = default;
};

class UTextureScaleView : public UTextureViewBase
{
public:
    VORN_DECLARE_CMCLASS(UTextureScaleView, UTextureViewBase)

    using UTextureViewBase::UTextureViewBase;
    UTextureScaleView(const UTextureScaleView& other) = default;

    CmObject* clone() const override { return new UTextureScaleView(*this); }
    // The part of the bitmap, stretched over the reference area, that lies under the view.
    bool draw(const URect& updateRect) override;

protected:
    ~UTextureScaleView() override = default;
};

class UTextureImageView : public UTextureViewBase
{
public:
    VORN_DECLARE_CMCLASS(UTextureImageView, UTextureViewBase)

    // Reference 0.
    UTextureImageView(const URect& frame, UDIBitmap* source, int16_t alpha);
    UTextureImageView(const UTextureImageView& other) = default;

    CmObject* clone() const override { return new UTextureImageView(*this); }
    // The bitmap once at the top-left corner, within the update rectangle; false without one.
    bool draw(const URect& updateRect) override;

protected:
    ~UTextureImageView() override = default;
};

} // namespace vorn
