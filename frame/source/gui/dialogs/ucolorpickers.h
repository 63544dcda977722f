// URoundSelector, the colour circle that picks hue and saturation, and ULumSelector, the bar that
// picks the luminance; both report a drag to their window as "HLS Change".
#pragma once

#include "gui/skin/uimage.h"
#include "gui/view/uview.h"

#include <cstdint>

namespace vorn {

class USprite;

// Hue is the angle around the centre (0 straight up, growing counter-clockwise), saturation the
// distance from the centre (255 on the rim). Without a bitmap the circle is drawn at luminance
// 130. GUI thread only.
class URoundSelector : public UImage
{
public:
    URoundSelector(const URect& frame, UBitmap* bitmap);
    URoundSelector(const URoundSelector&) = delete;
    URoundSelector& operator=(const URoundSelector&) = delete;

    // The hue and saturation (0 to 255) of a point of a circle width by height; true when the
    // point lies inside the rim (the saturation is 255 at most either way).
    static bool hueAndSaturationAt(int32_t width, int32_t height, const UPoint& point, int32_t& hue,
                                   int32_t& saturation);
    // The point of the hue and saturation.
    static UPoint pointOf(int32_t width, int32_t height, int32_t hue, int32_t saturation);

    // Moves the marker when either differs.
    void setHueAndSaturation(int32_t hue, int32_t saturation);
    int32_t getHue() const { return hue_; }
    int32_t getSaturation() const { return saturation_; }
    // The marker's hot point; (0, 0) before the view was attached.
    UPoint getMarkerPoint() const;

    bool drawContent(const URect& rect) override;
    // Follows the pointer while a button is held: every new point sets hue and saturation,
    // moves the marker (kept on the rim outside the circle) and tells the window.
    bool mouseDown(const UPoint& point) override;
    // Makes the marker at the centre.
    bool attached(UView* parent) override;

protected:
    ~URoundSelector() override;

private:
    void moveMarker(const UPoint& point);

    int32_t hue_ = 0;
    int32_t saturation_ = 0;
    USprite* marker_ = nullptr;
};

// Luminance 255 at the top, 0 at the bottom, for the current hue and saturation. GUI thread only.
class ULumSelector : public UView
{
public:
    explicit ULumSelector(const URect& frame);
    ULumSelector(const ULumSelector&) = delete;
    ULumSelector& operator=(const ULumSelector&) = delete;

    // The luminance of a row of a bar of the height.
    static int32_t luminanceAt(int32_t height, int32_t y);
    // The marker's top edge for the luminance: at most height - 2.
    static int32_t markerTopOf(int32_t height, int32_t luminance);

    // A new luminance moves the marker; a new hue or saturation redraws the bar at once.
    void setValues(int32_t hue, int32_t luminance, int32_t saturation);
    int32_t getHue() const { return hue_; }
    int32_t getSaturation() const { return saturation_; }
    int32_t getLuminance() const { return luminance_; }
    // The marker's top edge; -1 before the view was attached.
    int32_t getMarkerTop() const;

    bool drawContent(const URect& rect) override;
    // Follows the pointer up and down while a button is held; rows outside the bar are skipped.
    bool mouseDown(const UPoint& point) override;
    bool attached(UView* parent) override;

protected:
    ~ULumSelector() override;

private:
    void moveMarker(int32_t top);

    int32_t hue_ = 0;
    int32_t saturation_ = 0;
    int32_t luminance_ = 255;
    USprite* marker_ = nullptr;
};

} // namespace vorn
