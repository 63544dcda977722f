// UDrawPort: the short-lived draw device of one view's drawing pass, which maps the view's
// coordinates onto the device its pixels end up on and keeps drawing inside the view's visible part.
#pragma once

#include "gui/graphics/ubrush.h"
#include "gui/graphics/udrawdevice.h"
#include "gui/graphics/ufont.h"
#include "gui/graphics/upen.h"
#include "gui/graphics/upolygon.h"
#include "gui/graphics/urect.h"
#include "gui/os/win/utransform2d.h"

#include <string>

namespace vorn {

class UOffscreen;
class UView;

// Made on the stack for one pass on the GUI thread. The view is not retained: it must outlive
// the port. A port whose view yields no device draws nothing (getDevice answers null).
class UDrawPort : public UDrawDevice
{
public:
    VORN_DECLARE_CMCLASS(UDrawPort, UDrawDevice)

    enum Flags : int32_t
    {
        kContentCoordinates = 0x1,
        kCopyOutOnEnd = 0x2,
    };

    // The everyday port: the view's own device or its nearest ancestor's, with the view's client
    // origin mapped to where it lies on that device, clipped to the view's visible rectangle
    // within the device's clip. A view drawn into the device of an overlay window over its own
    // window lies where it shows under the overlay. Every view port starts in content
    // coordinates (see beginDraw).
    explicit UDrawPort(UView* view);
    // A port on a device the caller names (snapshots into a bitmap): the view's client origin at
    // the device's origin, clipped to area within the device's clip. The port adds a reference.
    UDrawPort(UView* view, UDrawDevice* device, const URect& area);
    // Double buffering: the view is drawn into a view offscreen whose reference the caller hands
    // over and which is copied to the parent's device (copyMode 2 combines by not-xor) when the
    // port ends, limited to sourceRect (port coordinates, kept by the caller) when given. When
    // the offscreen cannot be opened it is released and the view draws straight to its own
    // device, limited to the offscreen's rectangle; nothing is copied then.
    UDrawPort(UView* view, UOffscreen* offscreen, const URect* sourceRect, int16_t copyMode);
    // The copy draws through the same device and takes its own reference on it.
    UDrawPort(const UDrawPort& other);
    UDrawPort& operator=(const UDrawPort&) = delete;
    // Puts the device's clip back as it was when the port was made and releases the device.
    ~UDrawPort() override;

    CmObject* clone() const override { return new UDrawPort(*this); }

    void lineTo(const UPoint& point) override;
    void moveTo(const UPoint& point) override;
    void moveBy(const UPoint& distance) override;
    // Maps the caller's values in place.
    void drawLines(int32_t* values, int32_t count) override;
    // Fills with the background brush of the view's window, which the device keeps afterwards.
    void eraseRect(const URect& rect) override;
    void frameRect(const URect& rect) override;
    void fillRect(const URect& rect) override;
    void drawRoundRect(const URect& rect, int32_t cornerSize) override;
    void invertRect(const URect& rect) override;
    // Maps the caller's rectangles in place.
    void drawRects(TContainer<URect*>& rects, bool fill) override;
    void drawArc(const URect& box, float startAngle, float sweepAngle) override;
    void fillPie(const URect& box, float startAngle, float sweepAngle) override;
    // The polygon operations map a copy; the caller's polygon is unchanged.
    void framePolygon(const UPolygon& polygon) override;
    void fillPolygon(const UPolygon& polygon) override;
    void drawPolyline(const UPolygon& polygon) override;
    void setPenColor(int32_t standardIndex) override;
    void setPen(const UPen& pen) override;
    // Without a device: a default pen (brush, font) that the port keeps.
    const UPen& getPen() override;
    void setBrushColor(int32_t standardIndex) override;
    void setBrush(const UBrush& brush) override;
    const UBrush& getBrush() override;
    // The size is multiplied by the vertical scale when that is not 1.
    void setFont(const UFont& font) override;
    const UFont& getFont() override;
    void drawStringAt(const char16_t* text, const UPoint& point) override;
    void drawString(const char16_t* text, const URect& rect, uint32_t alignment, int32_t inset) override;
    void drawCharAt(char16_t character, const UPoint& point) override;
    // Measuring is in device units; 0 (empty) without a device.
    int32_t getStringWidth(const char16_t* text) override;
    void measureString(const char16_t* text, URect& out) override;
    void getFontMetrics(UFontMetrics& out) override;
    void drawBitmap(UBitmap* bitmap, const URect& source, const URect& destination, int16_t mode) override;
    void drawBitmapAt(UBitmap* bitmap, const UPoint& point, int16_t mode) override;
    void drawBitmapAlpha(UBitmap* bitmap, const URect& source, const URect& destination, uint8_t opacity,
                         int16_t flags) override;
    // The path operations write the port's offset and scale into the path first.
    void strokePath(UPath* path, bool emit) override;
    void fillPath(UPath* path, bool emit) override;
    void pathHook(UPath* path, void* argument1, void* argument2) override;
    void clipToPath(UPath* path) override;
    // Narrows drawing to the rectangle within the port's clip; never widens beyond the view.
    void setClipRect(const URect& rect) override;
    // The device's clip in port coordinates; empty without a device.
    void getClipRect(URect& out) override;

    // The shortening rules of fitText.
    enum FitRule : int32_t
    {
        kFitKeepEnd = 0,          // first characters, "...", the last two
        kFitSpacesThenMiddle = 1, // drop blanks from the end backwards, then "..." in the middle
        kFitPath = 2,             // first path parts, "...", the last parts; else rule 1
        kFitAbbreviate = 3,       // drop blanks, vowels, lower-case letters from the end; then rule 1
        kFitAbbreviateNarrow = 4, // rule 3 in rectangles narrower than 90 pixels, else rule 1
    };
    // Shortens text in place until it is narrower than rect in the port's current font. False,
    // text unchanged, for texts of fewer than 8 characters; true otherwise (also when the text
    // fitted already). When no shortened form fits, the shortest one tried is kept.
    bool fitText(String& text, const URect& rect, int32_t rule);
    bool fitString(String& text, const URect& rect, int32_t rule) { return fitText(text, rect, rule); }

    // Repeats the bitmap unscaled over the part of rect inside clip, in rows and columns from
    // that part's top-left corner, the last row and column cut; transfer mode 4. A null or empty
    // bitmap draws nothing.
    void drawBitmapTiled(UBitmap* bitmap, const URect& rect, const URect& clip);
    // Copies side by side from rect's left (stacked from its top), each as tall (wide) as rect or
    // the bitmap if that is smaller, the last one cut; only what lies inside clip; mode 4.
    void drawBitmapTiledHorizontally(UBitmap* bitmap, const URect& rect, const URect& clip);
    void drawBitmapTiledVertically(UBitmap* bitmap, const URect& rect, const URect& clip);
    // Draws the bitmap's band of sourceLength columns (rows) from sourceOffset (-1 length: the
    // whole width or height) along destination in three unscaled parts, transfer mode 3: the
    // caps.left (caps.top) wide first cap at the start, the middle repeated up to the second cap
    // (the last repeat cut), and the caps.right (caps.bottom) wide second cap at the end. Across
    // the direction the bitmap keeps its own size. Parts outside clip are not drawn.
    void drawThreePartHorizontal(const URect& destination, const URect& clip, UBitmap* bitmap, const URect& caps,
                                 int32_t sourceOffset, int32_t sourceLength);
    void drawThreePartVertical(const URect& destination, const URect& clip, UBitmap* bitmap, const URect& caps,
                               int32_t sourceOffset, int32_t sourceLength);

    // Content coordinates are the view's client coordinates: (0, 0) is the top-left corner of its
    // size rectangle, and a scrolled view's content is scrolled by its frame, so a port in them
    // draws the content where it shows. beginDraw switches back into them after endDraw (the
    // clip becomes the visible client area); nothing when the port is in them already.
    void beginDraw();
    // Switches into the view's own coordinates, (0, 0) at its frame's top-left corner, for the
    // borders drawn around the client area; the clip becomes the visible part of the frame.
    // Nothing when the port is in them already. Both keep the clip inside the device's clip of
    // when the port was made, and move by the size rectangle's origin times the scale.
    void endDraw();

    UTransform2D& getTransform() { return transform_; }
    void scaleBy(const UPoint& factors) { transform_.scaleBy(factors); }
    void getScale(UPoint& out) const { out = UPoint(transform_.scaleX, transform_.scaleY); }
    // Select the text state or the brush into the native context, for native drawing; false
    // without a physical device or when nothing can be drawn.
    bool prepareText();
    bool prepareFill();

    UView* getView() const { return view_; }
    UDrawDevice* getDevice() const { return device_; }
    int32_t getFlags() const { return flags_; }

private:
    void transform(URect& r) const;
    // A copy of the polygon in device coordinates, an outline (closed) or a line through its
    // points, cut where it reaches beyond the coordinate range.
    UPolygon mapped(const UPolygon& polygon, bool closed) const;
    void preparePath(UPath* path) const;
    // Clips the port to visible (port coordinates) within deviceClip (device coordinates).
    void startClip(const URect& visible, const URect& deviceClip);
    void copyOut();
    // Draws the unscaled piece of the bitmap whose top-left source pixel is (sourceX, sourceY)
    // at destination, limited to clip.
    void drawPiece(UBitmap* bitmap, int32_t sourceX, int32_t sourceY, const URect& destination, const URect& clip,
                   int16_t mode);
    bool fits(const std::u16string& text, int32_t width);
    void fitMiddle(std::u16string& text, int32_t width);

    UView* view_ = nullptr;
    int32_t flags_ = 0;
    URect savedClip_;
    URect clip_;
    UTransform2D transform_;
    UDrawDevice* device_ = nullptr;
    const URect* sourceRect_ = nullptr;
    int16_t copyMode_ = 0;
    // Where moveTo and lineTo left the pen on the device, in 64 bits: the device holds it at the
    // range's ends, from where a line would run at another slope.
    int64_t penX_ = 0;
    int64_t penY_ = 0;
    bool penKnown_ = false;
    // What the getters answer without a device.
    UPen fallbackPen_;
    UBrush fallbackBrush_;
    UFont fallbackFont_;
};

} // namespace vorn
