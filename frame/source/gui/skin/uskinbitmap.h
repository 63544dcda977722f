// USkinBitmap: a bitmap known by its skin name that answers from the loaded skin's bitmap of
// that name and looks it up again whenever the skin changes.
#pragma once

#include "base/fstring.h"
#include "gui/graphics/ubitmap.h"
#include "gui/skin/uiwizard.h"

namespace vorn {

// Every bitmap operation goes to the skin's current bitmap of the name; without one the
// operations answer empty values (size 0, no handle, nothing drawn). Changes such as a
// transparent colour are made on the skin's bitmap, so every holder of it sees them.
// GUI thread only.
class USkinBitmap : public UBitmap, public ISkinDependent
{
public:
    VORN_DECLARE_CMCLASS(USkinBitmap, UBitmap)

    // Keeps the name, registers with the wizard and looks the bitmap up at once.
    explicit USkinBitmap(const char* name);
    // The same skin bitmap with a reference of the copy's own, the same name; registers too.
    USkinBitmap(const USkinBitmap& other);
    ~USkinBitmap() override;

    CmObject* clone() const override { return new USkinBitmap(*this); }

    // Drops the bitmap held and takes the loaded skin's bitmap of the name (none when the skin
    // lacks it or no skin is loaded).
    void skinChanged() override;

    bool isValid() const { return skinBitmap_ != nullptr; }
    // The bitmap answering for this one, not retained; null when there is none.
    UBitmap* resolveBitmap() const { return skinBitmap_; }
    const String& getName() const { return name_; }
    // Replaces the skin bitmap by a 32-bit copy of it drawn at the new size (transfer mode 3),
    // always made from the skin's own bitmap. False without a skin bitmap, when it has that size
    // already, or when the copy cannot be made. The copy stays until the next skin change.
    bool resize(const Point& size);

    OsSurface* getHandle() override;
    Rect getBounds() const override;
    int32_t getWidth() const override;
    int32_t getHeight() const override;
    int32_t getBitsPerPixel() const override;
    void setTransparentColor(const UColor& key) override;
    void makeOpaque() override;
    bool hasTransparency() const override;
    const UColor* getTransparentColor() const override;
    bool createPixels() override;
    bool createScreenBitmap() override;
    void copyFromDevice(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination) override;
    void copyFromBitmap(UBitmap* bitmap, const Rect& source, const Rect& destination, int16_t mode) override;
    void fill(const UColor& colour) override;
    UBitmap* copyRect(const Rect& rect) override;
    void draw(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, int16_t mode) override;
    bool drawAlpha(UPhysicalDrawDevice& device, const Rect& source, const Rect& destination, uint8_t opacity,
                   int16_t flags) override;

private:
    UBitmap* skinBitmap_ = nullptr;
    String name_;
};

} // namespace vorn
