// UBitmap and IBitmap: the abstract bitmap with its size, colour key, drawing-layer surface and
// modified flag, and the interface through which its pixel rows are reached.
#pragma once

#include "base/fobject.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/urect.h"

#include <memory>

namespace vorn {

class OsSurface;
class UPhysicalDrawDevice;

struct BitmapInfo
{
    int32_t width = 0;
    int32_t height = 0;
    int16_t bitsPerPixel = 0;
    OsSurface* storedHandle = nullptr; // the surface as it was before the call
    OsSurface* handle = nullptr;       // the surface, made when needed
    int32_t stride = 0;
};

class IBitmap : public FUnknown
{
public:
    static const FUID& iid();

    // 1 for a null record, else 0 with the record filled.
    virtual int32_t getInfo(BitmapInfo* info) = 0;
    // The first byte of row (0 the top row), or null when there are no pixels or the row lies
    // outside 0 to height - 1. The address stays valid until the pixels are made anew.
    virtual uint8_t* getRow(int32_t row) = 0;
};

// Every change of pixels marks the bitmap modified and tells its dependents (message 1).
// GUI thread only.
class UBitmap : public CmObject, public IBitmap
{
public:
    VORN_DECLARE_CMCLASS(UBitmap, CmObject)

    explicit UBitmap(const Point& size = Point(1, 1));
    UBitmap(const UBitmap&) = delete;
    UBitmap& operator=(const UBitmap&) = delete;
    ~UBitmap() override;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    int32_t getInfo(BitmapInfo* info) override;
    uint8_t* getRow(int32_t) override { return nullptr; }

    // The drawing-layer surface over the pixels, made (with createPixels) when needed; null when
    // the bitmap cannot have one. It stays the bitmap's.
    virtual OsSurface* getHandle();
    virtual Rect getBounds() const { return Rect(0, 0, size_.x, size_.y); }
    virtual int32_t getWidth() const { return size_.x; }
    virtual int32_t getHeight() const { return size_.y; }
    virtual int32_t getBitsPerPixel() const { return 0; }
    // Keeps a copy of the key: pixels of that colour count as transparent.
    virtual void setTransparentColor(const UColor& key);
    virtual void makeOpaque();
    // True with a colour key or 32-bit pixels (whose alpha may leave pixels out).
    virtual bool hasTransparency() const { return colorKey_ != nullptr || getBitsPerPixel() == 32; }
    virtual const UColor* getTransparentColor() const { return colorKey_.get(); }
    virtual bool createPixels() { return false; }
    // Makes the drawing-layer surface of the bitmap's size, compatible with the screen, when the
    // bitmap has none yet; false for an empty size or when no surface can be made. GUI thread.
    virtual bool createScreenBitmap();
    // Copies device pixels of source onto destination of the bitmap (halftone when the sizes differ).
    virtual void copyFromDevice(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination);
    virtual void copyFromBitmap(UBitmap* bitmap, const Rect& source, const Rect& destination, int16_t mode);
    virtual void fill(const UColor&) {}
    // A new bitmap of the rectangle's pixels, owned by the caller; null when none can be made.
    virtual UBitmap* copyRect(const Rect&) { return nullptr; }
    // The 4-byte pixel at the point, or null.
    virtual uint8_t* pixelAt(const Point&) { return nullptr; }
    // Transfers source of the bitmap onto destination of the device in a transfer mode; modes 5
    // and 8 draw the disabled look.
    virtual void draw(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, int16_t mode);
    // Bit n of pattern chooses a (1) or b (0), with their opacities; see the bitmap of 32 bits.
    virtual void fillPattern(uint64_t, const UColor&, const UColor&, float, float) {}
    // Blends source over destination at a constant opacity (0 draws nothing, false), with the
    // pixels' own alpha when the bitmap has 32 bits per pixel.
    virtual bool drawAlpha(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, uint8_t opacity,
                           int16_t flags);

    bool isModified() const { return modified_ != 0; }
    void clearModified() { modified_ = 0; }
    // Sets the modified flag and tells the dependents (message 1).
    void markModified();

protected:
    // The disabled look: a greyed copy of source at a quarter of its opacity (its colour-key
    // pixels left out, also with forcedKey, which mode 8 sets), blended onto destination. False
    // when the copy cannot be made.
    bool drawDisabled(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, bool forcedKey);
    static bool isDisabledMode(int16_t mode) { return mode == 5 || mode == 8; }
    // The surface to draw from: the handle, or a converted copy kept in scratch.
    virtual OsSurface* drawingSurface(std::unique_ptr<OsSurface>& scratch);
    // The transfer by surface: copy or halftone stretch, colour-keyed for mode 3.
    void transferSurface(OsSurface& surface, UPhysicalDrawDevice& device, const Rect& source,
                         const Rect& destination, int16_t mode);

    UPoint size_;
    std::unique_ptr<UColor> colorKey_;
    std::unique_ptr<OsSurface> handle_;
    int32_t modified_ = 1;
};

} // namespace vorn
