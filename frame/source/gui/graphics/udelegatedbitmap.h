// UDelegatedBitmap: a bitmap that stands for another one and forwards its size, surface,
// transparency and drawing to it.
#pragma once

#include "gui/graphics/ubitmap.h"

namespace vorn {

// Holds one reference on the delegate. Kinds that show a part of the delegate derive from it.
// GUI thread only.
class UDelegatedBitmap : public UBitmap
{
public:
    VORN_DECLARE_CMCLASS(UDelegatedBitmap, UBitmap)

    // A null delegate gives a bitmap that is empty and draws nothing.
    explicit UDelegatedBitmap(UBitmap* delegate);
    // Shares the delegate, with a reference of its own.
    UDelegatedBitmap(const UDelegatedBitmap& other);
    ~UDelegatedBitmap() override;

    CmObject* clone() const override { return new UDelegatedBitmap(*this); }

    // Width, height and depth through the forwarded operations, the delegate's surface as the
    // handle, row bytes -1; 1 for a null record.
    int32_t getInfo(BitmapInfo* info) override;
    OsSurface* getHandle() override;
    Rect getBounds() const override;
    int32_t getWidth() const override;
    int32_t getHeight() const override;
    int32_t getBitsPerPixel() const override;
    void setTransparentColor(const UColor& key) override;
    void makeOpaque() override;
    bool hasTransparency() const override;
    const UColor* getTransparentColor() const override;
    void copyFromDevice(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination) override;
    void copyFromBitmap(UBitmap* bitmap, const Rect& source, const Rect& destination, int16_t mode) override;
    UBitmap* copyRect(const Rect& rect) override;
    void draw(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, int16_t mode) override;
    bool drawAlpha(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, uint8_t opacity,
                   int16_t flags) override;

    UBitmap* getDelegate() const { return delegate_; }

protected:
    UBitmap* delegate_ = nullptr;
};

} // namespace vorn
