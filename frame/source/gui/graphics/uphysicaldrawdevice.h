// UPhysicalDrawDevice: the draw device on a drawing context of the platform layer, which turns
// the current pen, brush, font and clip into the context's state only when they change; and the
// process-wide text measuring and software alpha blend.
#pragma once

#include "base/fstring.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/udrawdevice.h"
#include "gui/graphics/ufont.h"
#include "gui/graphics/upen.h"
#include "gui/graphics/urect.h"
#include "gui/os/osfont.h"
#include "gui/os/osgraphics.h"

#include <optional>

namespace vorn {

class OsSurface;

// Works in device pixels. The context is supplied by a subclass (offscreens, window and screen
// devices) and must outlive the device's drawing; without one every drawing call does nothing.
// GUI thread only.
class UPhysicalDrawDevice : public UDrawDevice
{
public:
    VORN_DECLARE_CMCLASS(UPhysicalDrawDevice, UDrawDevice)

    // What was last handed to the context; -1 (and an empty face) stands for nothing yet.
    struct SelectionCache
    {
        SelectionCache() { reset(); }
        void reset();

        int32_t backgroundColor;
        int32_t brushColor;
        int32_t penColor;
        int32_t penWidth;
        int16_t penStyle;
        int16_t rasterOp;
        int16_t backgroundMode;
        int16_t fontFamily;
        String fontFace;
        int32_t fontSize;
        int16_t fontFlags;
        int32_t textColor;
        OsSurface* patternBitmap;
        URect appliedClip;
    };

    UPhysicalDrawDevice();
    // Draws into the same context for the same owner with the same pen position, clip, pen and
    // font; the brush is copy-constructed (opacity 1, antialias off). The selection cache starts
    // afresh and the copy created no context objects.
    UPhysicalDrawDevice(const UPhysicalDrawDevice& other);
    UPhysicalDrawDevice& operator=(const UPhysicalDrawDevice&) = delete;
    // Tells the dependents (message 2). Subclasses call releaseObjects while their context lives.
    ~UPhysicalDrawDevice() override;

    CmObject* clone() const override { return new UPhysicalDrawDevice(*this); }

    void lineTo(const UPoint& point) override;
    void moveTo(const UPoint& point) override;
    void moveBy(const UPoint& distance) override;
    void drawLines(int32_t* values, int32_t count) override;
    void eraseRect(const URect& rect) override;
    void frameRect(const URect& rect) override;
    // A brush with an alpha below 1 blends its colour in; the platform fill is opaque.
    void fillRect(const URect& rect) override;
    void drawRoundRect(const URect& rect, int32_t cornerSize) override;
    void invertRect(const URect& rect) override;
    void drawRects(TContainer<URect*>& rects, bool fill) override;
    void drawArc(const URect& box, float startAngle, float sweepAngle) override;
    void fillPie(const URect& box, float startAngle, float sweepAngle) override;
    void framePolygon(const UPolygon& polygon) override;
    void fillPolygon(const UPolygon& polygon) override;
    void drawPolyline(const UPolygon& polygon) override;
    void setPenColor(int32_t standardIndex) override;
    void setPen(const UPen& pen) override { pen_ = pen; }
    const UPen& getPen() override { return pen_; }
    void setBrushColor(int32_t standardIndex) override;
    void setBrush(const UBrush& brush) override { brush_.assign(brush); }
    const UBrush& getBrush() override { return brush_; }
    void setFont(const UFont& font) override { font_.assign(font); }
    const UFont& getFont() override { return font_; }
    void drawStringAt(const char16_t* text, const UPoint& point) override;
    void drawString(const char16_t* text, const URect& rect, uint32_t alignment, int32_t inset) override;
    void drawCharAt(char16_t character, const UPoint& point) override;
    int32_t getStringWidth(const char16_t* text) override;
    void measureString(const char16_t* text, URect& out) override;
    void getFontMetrics(UFontMetrics& out) override;
    void drawBitmap(UBitmap* bitmap, const URect& source, const URect& destination, int16_t mode) override;
    void drawBitmapAt(UBitmap* bitmap, const UPoint& point, int16_t mode) override;
    void drawBitmapAlpha(UBitmap* bitmap, const URect& source, const URect& destination, uint8_t opacity,
                         int16_t flags) override;
    void strokePath(UPath* path, bool emit) override;
    void fillPath(UPath* path, bool emit) override;
    void pathHook(UPath*, void*, void*) override {}
    void clipToPath(UPath* path) override;
    void setClipRect(const URect& rect) override;
    void getClipRect(URect& out) override { out = clipRect_; }

    // The preparation steps: each hands what changed to the context and answers false when
    // nothing can be drawn (no context or an empty clip).
    virtual bool prepareText();
    virtual bool prepareFill();
    virtual bool prepareLine();
    virtual bool prepareSolidFill();
    virtual bool prepareBitmap();
    virtual bool applyClip();
    // Pen, brush, clip and font family back to their start values and the selection cache reset;
    // nothing is released.
    virtual void resetState();
    // The context drawn into, or null; it stays the device's.
    virtual OsGraphics* getNativeContext() const { return context_; }
    virtual FObject* getOwner() const { return owner_; }
    // Called by a draw port after it obtains the device and before it releases it.
    virtual void beginDraw() {}
    virtual void endDraw() {}
    // The coordinate range lines are clamped to.
    virtual int32_t getLowerLimit() const;
    virtual int32_t getUpperLimit() const;

    // Puts the context's pen, brush and font from before the device's first selection back.
    void releaseObjects();

    const UPoint& getPenPosition() const { return penPosition_; }
    const SelectionCache& getSelectionCache() const { return cache_; }

protected:
    OsGraphics* context_ = nullptr;
    FObject* owner_ = nullptr;

private:
    bool selectBrush(bool withPattern);
    bool selectBackgroundMode();
    void fillClipped(const URect& rect);
    // A brush whose alpha is below 1 blends its colour over the area.
    void fillTranslucent(const URect& rect);
    void frameClipped(const URect& rect);
    Point arcPoint(const URect& box, float angle) const;

    UPoint penPosition_;
    URect clipRect_;
    UBrush brush_;
    UPen pen_;
    UFont font_;
    SelectionCache cache_;
    std::optional<OsBrush> initialBrush_;
    std::optional<OsPen> initialPen_;
    std::optional<OsFont> initialFont_;
    bool createdBrush_ = false;
    bool createdPen_ = false;
    bool createdFont_ = false;
};

// Text measuring without a view, on the process-wide measuring offscreen (made on first use).
void measureStringWithFont(const UFont& font, const char16_t* text, URect& out);
void getFontMetricsWithFont(const UFont& font, UFontMetrics& out);
// 0 for a null text.
int32_t getStringWidthWithFont(const UFont& font, const char16_t* text);

// The software alpha blend: source (rectangle src) over the device's pixels in dst at a constant
// opacity, through two process-wide scratch bitmaps; false, nothing drawn, for an empty
// destination or when a scratch bitmap cannot be made.
bool UAlphaBlend(UPhysicalDrawDevice& device, const Rect& dst, UBitmap* source, const Rect& src, uint8_t opacity);

// UTF-8 of a 16-bit text, for the drawing layer.
std::string utf8Of(const char16_t* text);

} // namespace vorn
