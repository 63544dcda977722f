// UImage, the view that shows one of its skin bitmaps, its kinds (repeated, scaled, margin,
// tiled-border and cached-scaled images), their creation by image style, and the bitmap drawing
// operations they use.
#pragma once

#include "base/rect.h"
#include "gui/view/uview.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

class UBitmap;
class UDrawPort;
class UStretchedBitmapCache;
class UValue;

// The bitmap drawing of the image kinds, through the port's drawBitmap. R is the area, U the
// part to redraw; a piece is drawn only where it meets U, and leaving pieces out never moves the
// others.
// Full tiles of the bitmap's width from R.left, then the remainder; sources as tall as R; mode 4.
void drawBitmapRepeatedH(UDrawPort& port, UBitmap* bitmap, const Rect& area, const Rect& update);
// The same along y, sources as wide as R.
void drawBitmapRepeatedV(UDrawPort& port, UBitmap* bitmap, const Rect& area, const Rect& update);
// Rows of repeatedH from the top-left corner of R clipped to U.
void drawBitmapRepeated(UDrawPort& port, UBitmap* bitmap, const Rect& area, const Rect& update);
// Scaled with kept proportions when forced or when the bitmap does not fit (mode 4), else centred
// unscaled (mode 3).
void drawBitmapFitted(UDrawPort& port, UBitmap* bitmap, const Rect& destination, bool force);
// Caps of margins.left and margins.right, the middle repeated between them; mode 3.
void drawBitmapMarginsH(UDrawPort& port, const Rect& area, const Rect& update, UBitmap* bitmap, const Rect& margins);
// Caps of margins.top and margins.bottom over the source rows from sourceOffset, sourceHeight
// tall (-1: the bitmap's height); mode 3.
void drawBitmapMarginsV(UDrawPort& port, const Rect& area, const Rect& update, UBitmap* bitmap, const Rect& margins,
                        int32_t sourceOffset, int32_t sourceHeight);
// Nine pieces: corners unscaled, edges and centre repeated (tiled), stretched (scaled), or the
// edges repeated without centre (border); mode 3.
void drawBitmapTiledMargins(UDrawPort& port, const Rect& area, const Rect& update, UBitmap* bitmap,
                            const Rect& margins);
void drawBitmapScaledMargins(UDrawPort& port, const Rect& area, const Rect& update, UBitmap* bitmap,
                             const Rect& margins);
void drawBitmapTiledBorder(UDrawPort& port, const Rect& area, const Rect& update, UBitmap* bitmap,
                           const Rect& margins);

// An image view: a list of bitmaps (one reference each) of which the current one is drawn, a
// value that selects it, and a target told of mouse actions ("MouseDown", "MouseUp",
// "MouseMove" with "Where" and "View"). GUI thread only.
class UImage : public UView
{
public:
    VORN_DECLARE_TYPE(UImage, UView)

    // The image style words of skin descriptions.
    enum Style : int32_t
    {
        kScale = 1,
        kHRepeat = 2,
        kVRepeat = 4,
        kHRepeatMargin = 8,
        kVRepeatMargin = 16,
        kAnimate = 40,
        kCustom = 64,
        kTiledMargin = 128,
        kTiledBorder = 256,
        kHCacheScale = 512,
        kVCacheScale = 1024,
        kKeepAspect = 0x10000,
    };

    UImage();
    // A side of 0 or less takes the bitmap's; the bitmap (may be null) is the first item.
    UImage(const URect& frame, UBitmap* bitmap);
    UImage(const UImage& other);
    CmObject* clone() const override { return new UImage(*this); }

    // The kind the low 16 bits of the style choose, with its settings (a new object, one
    // reference for the caller); the animated kind plays a film strip with repeat. Null when no
    // object can be made, and for the custom kind without a bitmap.
    static UImage* createForStyle(const URect& frame, UBitmap* bitmap, int32_t style, const Rect& margins);

    // The current bitmap becomes the item at the index (none outside the list). True.
    bool selectBitmap(int16_t index);
    // Removes and releases the current bitmap, then appends and selects the new one (null only
    // invalidates). True.
    bool setBitmap(UBitmap* bitmap);
    // Appends with a reference of the image's; the first becomes current. False for null.
    bool addBitmap(UBitmap* bitmap);
    // Releases every item; the current bitmap becomes null without invalidating.
    void removeAllBitmaps();
    UBitmap* getCurrentBitmap() const { return current_; }
    int32_t countBitmaps() const { return int32_t(bitmaps_.size()); }
    // Not retained.
    void setMessageTarget(CmObject* target) { target_ = target; }
    CmObject* getMessageTarget() const { return target_; }
    int16_t getDrawingMode() const { return drawingMode_; }
    void setDrawingMode(int16_t mode) { drawingMode_ = mode; }

    // Binds the value (retained and followed; null unbinds): a "UBitmapValue" gives its bitmap,
    // another value selects the bitmap of its integer.
    virtual void setValue(UValue* value);
    UValue* getValue() const { return value_; }

    void onChanged(CmObject* changedObject, int32_t message) override;
    bool drawContent(const URect& rect) override;
    bool mouseDown(const UPoint& point) override;
    bool mouseUp(const UPoint& point) override;
    bool mouseMoved(const UPoint& point) override;
    // True exactly when a message target is set, so that the image follows the mouse.
    bool mouseEntered(const UPoint& point) override { return target_ != nullptr; }

protected:
    ~UImage() override;

    // The kind's drawing of the current bitmap over the view rectangle.
    virtual void drawBitmap(UDrawPort& port, const Rect& area, const Rect& update);
    // The bitmap drawing of every kind: false without a current bitmap.
    bool drawWithPort(const URect& update);
    // The bitmap's rectangle (0, 0, width, height) clipped to the update rectangle, unscaled, with
    // the image's drawing mode; nothing for null.
    void drawBitmapClipped(UDrawPort& port, UBitmap* bitmap, const Rect& update) const;

private:
    void takeValueBitmap();
    void notifyTarget(const char* identifier, const UPoint& point);

    UBitmap* current_ = nullptr;
    std::vector<UBitmap*> bitmaps_;
    CmObject* target_ = nullptr;
    UValue* value_ = nullptr;
    int16_t drawingMode_ = 4;
};

// Repeated along x (flag 2), y (flag 4) or both; mode 4.
class URepeatedImage : public UImage
{
public:
    VORN_DECLARE_TYPE(URepeatedImage, UImage)
    URepeatedImage(const URect& frame, UBitmap* bitmap, int32_t flags);
    URepeatedImage(const URepeatedImage& other) = default;
    CmObject* clone() const override { return new URepeatedImage(*this); }
    int32_t getFlags() const { return flags_; }

protected:
    ~URepeatedImage() override = default;
    void drawBitmap(UDrawPort& port, const Rect& area, const Rect& update) override;

private:
    int32_t flags_;
};

// Stretched to the view, or fitted with kept proportions (option 0x10000).
class UScaledImage : public UImage
{
public:
    VORN_DECLARE_TYPE(UScaledImage, UImage)
    UScaledImage(const URect& frame, UBitmap* bitmap, int32_t options);
    UScaledImage(const UScaledImage& other) = default;
    CmObject* clone() const override { return new UScaledImage(*this); }
    // Invalidates the whole view before the base work.
    bool sizeChanged(const URect& previousSize) override;

protected:
    ~UScaledImage() override = default;
    void drawBitmap(UDrawPort& port, const Rect& area, const Rect& update) override;

private:
    int32_t options_;
};

// The margin kinds: the caps or corners stay unscaled. A nine-piece kind whose margins add up to
// 0 uses 18 on every side; the two repeated kinds keep what they are given.
class UMarginImage : public UImage
{
public:
    enum Kind : int32_t
    {
        kRepeatedHorizontal,
        kRepeatedVertical,
        kTiled,
        kScaled,
        kTiledBorder,
    };

    UMarginImage(const URect& frame, UBitmap* bitmap, int32_t style, const Rect& margins, Kind kind);
    UMarginImage(const UMarginImage& other) = default;
    CmObject* clone() const override { return new UMarginImage(*this); }
    const char* className() const override;
    bool isTypeOf(const char* name, bool askBase = true) const override;
    // The nine-piece kinds redraw wholly after a size change.
    void updateSizeFromFrame() override;

    const Rect& getMargins() const { return margins_; }
    Kind getKind() const { return kind_; }

protected:
    ~UMarginImage() override = default;
    void drawBitmap(UDrawPort& port, const Rect& area, const Rect& update) override;

private:
    Rect margins_;
    Kind kind_;
};

// The bitmap stretched through a cache to the view's height (mode 9) or width (mode 10) and
// repeated along x; mode 4.
class UCachedScaledImage : public UImage
{
public:
    VORN_DECLARE_TYPE(UCachedScaledImage, UImage)
    UCachedScaledImage(const URect& frame, UBitmap* bitmap, int32_t cacheMode);
    UCachedScaledImage(const UCachedScaledImage& other);
    CmObject* clone() const override { return new UCachedScaledImage(*this); }

protected:
    ~UCachedScaledImage() override;
    void drawBitmap(UDrawPort& port, const Rect& area, const Rect& update) override;

private:
    int32_t cacheMode_;
    std::unique_ptr<UStretchedBitmapCache> cache_;
};

} // namespace vorn
