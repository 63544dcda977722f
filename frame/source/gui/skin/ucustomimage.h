// UCustomImage, a skin image whose picture the user may replace by an image file, remembered per
// skin and per window, and UImageScaler, which keeps a picture and its copy at the drawn size.
#pragma once

#include "base/fstring.h"
#include "gui/skin/uimage.h"

namespace vorn {

class FPath;
class UBitmap;

// A source bitmap and its copy at the target size (the source itself when the sizes match).
// GUI thread only.
class UImageScaler : public CmObject
{
public:
    VORN_DECLARE_TYPE(UImageScaler, CmObject)

    // The source (may be null) is kept with a reference; the target size is its own.
    explicit UImageScaler(UBitmap* source);
    UImageScaler(const UImageScaler&) = delete;
    UImageScaler& operator=(const UImageScaler&) = delete;

    // A scaled bitmap of exactly that size is kept; else the source when it has that size, else a
    // new 32-bit copy with the source stretched into it.
    void setSize(const UPoint& size);
    // Replaces the source and applies the remembered size again.
    void setSource(UBitmap* source);
    UBitmap* getSource() const { return source_; }
    // Null until a size was set; no reference added.
    UBitmap* getScaled() const { return scaled_; }

protected:
    ~UImageScaler() override;

private:
    UBitmap* source_ = nullptr;
    UBitmap* scaled_ = nullptr;
    UPoint size_;
};

// The storage key names the default-pool section of the chosen file: "UCustomImage", then "\" and
// the skin's "Skin-Name", then "\" and the name of the enclosing base view, each when not empty.
// GUI thread only.
class UCustomImage : public UImage
{
public:
    VORN_DECLARE_TYPE(UCustomImage, UImage)

    // Style bit 0 scales the picture to the view. key may be null (built when attached).
    UCustomImage(const URect& frame, UBitmap* bitmap, int32_t style, const char16_t* key);
    UCustomImage(const UCustomImage& other);
    CmObject* clone() const override { return new UCustomImage(*this); }

    // The picture of the file (read for 24 bits) replaces the shown one; false, nothing changed,
    // when it cannot be read.
    bool loadCustomImage(FPath& path);
    // After the base work the key is built and a remembered file loaded.
    bool attached(UView* parent) override;
    // A chosen file is remembered under the key; then the base work.
    bool removed(UView* parent) override;
    // Image files dragged onto the picture replace it. The drop is refused where the topmost
    // view under the point is neither an image nor a frame (another view lies over this one);
    // dragEnter also asks for an image file among the dragged files. drop takes the first
    // one: 0 without one, else 2 (the view redrawn when the file could be read).
    bool dragEnter(const UPoint& point, UDragPack* pack) override;
    bool dragOver(const UPoint& point, UDragPack* pack) override;
    int32_t drop(const UPoint& point, UDragPack* pack) override;

    const String& getStorageKey() const { return key_; }
    FPath* getCustomPath() const { return customPath_; }
    UImageScaler* getScaler() const { return scaler_; }

protected:
    ~UCustomImage() override;
    // Scaled to the view with style bit 0, else the picture unscaled; clipped as a plain image.
    void drawBitmap(UDrawPort& port, const Rect& area, const Rect& update) override;

private:
    void buildKey();
    bool isDropBlocked(const UPoint& point) const;

    String key_;
    int32_t style_;
    FPath* customPath_ = nullptr;
    UImageScaler* scaler_;
};

} // namespace vorn
