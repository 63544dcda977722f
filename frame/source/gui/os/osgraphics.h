// OsGraphics: the drawing context on an OsSurface, in the manner of a GDI device context: current
// pen, brush, font, raster operation, clip region, text state, paths and block transfers.
#pragma once

#include "gui/os/osfont.h"
#include "gui/os/osregion.h"
#include "gui/os/ossurface.h"
#include "gui/os/pixelops.h"

#include <functional>
#include <memory>
#include <string_view>

typedef struct _cairo cairo_t;
typedef struct cairo_path cairo_path_t;

namespace vorn {

class OsTextRuns;

enum class OsPenStyle
{
    solid,
    dotted, // every second pixel, for one-pixel pens
    none,
};

struct OsPen
{
    OsColorRef color = 0;
    int32_t width = 1;       // below 1 counts as 1; one-pixel lines leave out their last pixel
    OsPenStyle style = OsPenStyle::solid;
    bool flatCaps = false;   // wide pens: flat ends and mitred joins instead of round ones
};

enum class OsBrushStyle
{
    solid,
    none,
    pattern, // tiles the pattern surface from the surface origin
};

struct OsBrush
{
    OsBrushStyle style = OsBrushStyle::solid;
    OsColorRef color = 0xFFFFFF;
    OsSurface* pattern = nullptr; // not owned; must outlive its use
};

enum class OsTextAlign
{
    top,      // the point is the top-left corner of the text cell
    baseline, // the point is the left end of the baseline
};

enum class OsBackgroundMode
{
    transparent = 1,
    opaque = 2, // text cells are filled with the background colour first
};

class OsGraphics
{
public:
    // Draws on target, which stays the caller's and must outlive this context.
    explicit OsGraphics(OsSurface& target);
    ~OsGraphics();
    OsGraphics(const OsGraphics&) = delete;
    OsGraphics& operator=(const OsGraphics&) = delete;

    OsSurface& surface() const { return surface_; }

    // The clip, in surface pixels; null or no call means the whole surface.
    void setClipRegion(const OsRegion* region);
    void setClipRect(const Rect& rect);
    // The effective clip: the region within the surface.
    const OsRegion& clip() const { return clip_; }
    Rect clipBox() const { return clip_.bounds(); }

    void setPen(const OsPen& pen) { pen_ = pen; }
    const OsPen& pen() const { return pen_; }
    void setBrush(const OsBrush& brush) { brush_ = brush; }
    const OsBrush& brush() const { return brush_; }
    // OsRop2 codes 1 to 16 for lines and shapes; others count as kCopyPen.
    void setRop2(int32_t rop2) { rop2_ = (rop2 >= 1 && rop2 <= 16) ? rop2 : OsRop2::kCopyPen; }
    int32_t rop2() const { return rop2_; }
    void setTextColor(OsColorRef color) { textColor_ = color; }
    OsColorRef textColor() const { return textColor_; }
    void setBackgroundColor(OsColorRef color) { backgroundColor_ = color; }
    OsColorRef backgroundColor() const { return backgroundColor_; }
    void setBackgroundMode(OsBackgroundMode mode) { backgroundMode_ = mode; }
    OsBackgroundMode backgroundMode() const { return backgroundMode_; }
    void setTextAlign(OsTextAlign align) { textAlign_ = align; }
    OsTextAlign textAlign() const { return textAlign_; }
    void setFont(const OsFont& font);
    const OsFont& font() const { return font_; }

    // Lines with the pen and raster operation. lineTo draws from the current position and leaves out
    // the end point for one-pixel pens; it moves the current position to the end point.
    void moveTo(Point p);
    Point currentPosition() const { return position_; }
    void lineTo(Point p);
    // Connected segments; the current position is not used and not changed.
    void polyline(const Point* points, int32_t count);
    // counts[i] points each; the current position is not changed.
    void polyPolyline(const Point* points, const int32_t* counts, int32_t polylineCount);
    // A closed shape filled with the brush (alternate rule) and outlined with the pen.
    void polygon(const Point* points, int32_t count);
    // A rounded rectangle within rect (right and bottom exclusive), corner ellipse cw x ch.
    void roundRect(const Rect& rect, int32_t cornerWidth, int32_t cornerHeight);
    // Part of the ellipse inscribed in rect, counter-clockwise from the ray towards start to the ray
    // towards end; pie fills the wedge with the brush and outlines it with the pen.
    void arc(const Rect& rect, Point start, Point end);
    void pie(const Rect& rect, Point start, Point end);

    // Fills exactly the pixels of rect (within the clip) with a brush; a null brush does nothing.
    void fillRect(const Rect& rect, const OsBrush& brush);
    void setPixel(Point p, OsColorRef color);
    // 0xFFFFFFFF outside the surface or the clip.
    OsColorRef getPixel(Point p);
    // An inverted, dotted outline of rect; drawing it twice restores the pixels.
    void drawFocusRect(const Rect& rect);
    // A ternary raster operation of the brush (pattern) and the destination over rect.
    void patBlt(const Rect& rect, uint32_t rop);

    // Text in the text colour with the font; UTF-8. Characters the font's face lacks are drawn in
    // the installed face fontconfig ranks best among those that have them, at the same size.
    void textOut(Point p, std::string_view text);
    // Width and height (ascent + descent) of a text line in the font, fallback faces included: the
    // width textOut draws.
    Point textExtent(std::string_view text);
    OsFontMetrics fontMetrics();

    // Block transfers from a source surface (which may be this context's own surface).
    void bitBlt(const Rect& dst, OsSurface& src, Point srcOrigin, uint32_t rop);
    void stretchBlt(const Rect& dst, OsSurface& src, const Rect& srcRect, uint32_t rop, OsStretchMode mode);
    void transparentBlt(const Rect& dst, OsSurface& src, const Rect& srcRect, OsColorRef key);
    void alphaBlend(const Rect& dst, OsSurface& src, const Rect& srcRect, uint8_t constantAlpha,
                    bool perPixelAlpha);
    // The colour, opaque, composited over rect (within the clip) at constant alpha, in place: the
    // pixels alphaBlend gives from a one-pixel surface of that colour.
    void blendColor(const Rect& rect, OsColorRef color, uint8_t constantAlpha);

    // Paths: between beginPath and endPath the line and shape operations record their outlines
    // instead of drawing. strokePath, fillPath and pathToRegion use the recorded path and forget it.
    void beginPath();
    void endPath();
    bool isRecordingPath() const { return recorder_ != nullptr; }
    bool hasPath() const { return path_ != nullptr; }
    void strokePath();
    void fillPath();
    // The surface's pixels whose centres lie inside the path; empty without a path.
    OsRegion pathToRegion();

private:
    cairo_t* context();
    cairo_t* shapeTarget();
    void applyFont(cairo_t* cr);
    void plot(const OsPixels& px, int32_t x, int32_t y, OsPixel pixel);
    void thinLine(Point a, Point b, bool dotted);
    void segment(Point a, Point b);
    void renderShape(bool fill, bool stroke, const std::function<void(cairo_t*)>& build);
    void discardPath();

    OsSurface& surface_;
    cairo_t* cr_ = nullptr;
    bool clipDirty_ = true;
    bool fontDirty_ = true;
    OsRegion clip_;
    OsPen pen_;
    OsBrush brush_;
    int32_t rop2_ = OsRop2::kCopyPen;
    OsColorRef textColor_ = 0;
    OsColorRef backgroundColor_ = 0xFFFFFF;
    OsBackgroundMode backgroundMode_ = OsBackgroundMode::opaque;
    OsTextAlign textAlign_ = OsTextAlign::top;
    OsFont font_;
    std::unique_ptr<OsTextRuns> textRuns_;
    Point position_;
    cairo_t* recorder_ = nullptr;
    cairo_path_t* path_ = nullptr;
};

} // namespace vorn
