// URubberBand, the drag feedback of the editors: a rectangle or line that follows the mouse by a
// mode, kept within limits and drawn with an inverting pen so that drawing it again erases it.
#pragma once

#include "gui/graphics/urect.h"

#include <cstdint>

namespace vorn {

class UView;

// GUI thread only. Every drawing of the view under the band must happen while it is hidden.
class URubberBand : public CmObject
{
public:
    VORN_DECLARE_TYPE(URubberBand, CmObject)

    // The mode bits; the first set of line, move and the edge bits decides, edge bits combine.
    enum Mode : int16_t
    {
        kLine = 0x0001,        // the point sets right and bottom; drawn as a line
        kMove = 0x0002,        // the size is kept, the corner follows the point
        kLeft = 0x0004,
        kRight = 0x0008,
        kTop = 0x0010,
        kBottom = 0x0020,
        kFlip = int16_t(0x8000), // an edge may cross the opposite one
    };

    // The band draws into the view (not retained; null: the draw port's default view).
    URubberBand(UView* view, const URect& start, const UPoint& startPoint, int16_t mode);
    // Without a view; the grab offset is taken only in move mode.
    URubberBand(const URect& start, const UPoint& startPoint, int16_t mode);
    URubberBand(const URubberBand& other) = default;
    CmObject* clone() const override { return new URubberBand(*this); }
    void onChanged(CmObject*, int32_t) override {}

    virtual void setLimits(const URect& limits);
    // With redraw the band is hidden first and drawn after.
    virtual void setRect(const URect& rect, const UPoint& point, bool redraw);
    // Follows the point by the mode; the old band is erased and the new one drawn.
    virtual void trackTo(const UPoint& point);
    // Draws the band once; a point-sized band that is not shown is not drawn.
    virtual void draw();
    // Erases the band when it is shown.
    virtual void hide();
    virtual void getRect(URect& out) const { out = rect_; }

    int16_t getMode() const { return mode_; }
    bool isShown() const { return shown_; }

protected:
    ~URubberBand() override = default;

private:
    void trackEdges(const UPoint& point);
    // One drawing in the inverting mode.
    void paint();

    UView* view_ = nullptr;
    URect rect_;
    URect limits_{-2147483647, -2147483647, 2147483647, 2147483647};
    UPoint grabOffset_;
    UPoint lastPoint_;
    int16_t mode_ = 0;
    bool shown_ = false;
};

} // namespace vorn
