// UCrossHairCursor, the cross-hair that follows the mouse over a viewer, and the process-wide
// settings of how it looks and whether it is used.
#pragma once

#include "base/fobject.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/upen.h"
#include "gui/graphics/urect.h"

#include <cstdint>

namespace vorn {

class UDrawPort;
class UView;

// The settings every cross-hair takes at its next updateStyle. GUI thread only.
struct CrossHairSettings
{
    bool enabled = true;
    int32_t maskWidth = 2; // 1 to 3: bands of 2 x width - 1 pixels
    uint32_t maskColor = 0xDEDEDE;
    uint32_t lineColor = 0x000000;
    int32_t lineStyle = 0; // 0 solid, 1 dotted

    // The process-wide settings, at their factory values until changed.
    static CrossHairSettings& global();
};

// A vertical and a horizontal line through the mouse position across the viewer, each on a
// semi-transparent band. The viewer owns the cursor and outlives it. GUI thread only.
class UCrossHairCursor : public CmObject
{
public:
    VORN_DECLARE_TYPE(UCrossHairCursor, CmObject)

    enum Options : uint32_t
    {
        kNoHorizontal = 0x1,
        kNoVertical = 0x2,
    };
    // Flags of invalidate.
    enum InvalidateFlags : uint32_t
    {
        kSkipHorizontal = 0x1,
        kSkipVertical = 0x2,
        kNoImmediatePaint = 0x4,
    };

    UCrossHairCursor(UView* viewer, uint32_t options);

    // Takes the look from the settings; the mask's opacity is 0.8.
    virtual void updateStyle();
    virtual void show();
    virtual void hide();
    // Only the bands of the lines that move are redrawn.
    virtual void moveTo(const UPoint& point);
    // Draws the shown cross-hair, or the parts of kept lines during a move, where the area to
    // draw meets a band.
    virtual void draw(UDrawPort& port, const URect& update);
    // The horizontal band from y - w to y + 2w over the viewer's width (empty without the
    // horizontal line) and the vertical band from x - w to x + 2w over its height.
    virtual void getBands(URect& horizontal, URect& vertical) const;
    virtual void invalidate(uint32_t flags);

    bool isShown() const { return (state_ & 1) != 0; }
    const UPoint& getPosition() const { return position_; }
    int32_t getMaskWidth() const { return maskWidth_; }
    const UPen& getPen() const { return pen_; }
    const UBrush& getMask() const { return mask_; }

protected:
    ~UCrossHairCursor() override = default;

private:
    UPoint position_;
    UView* viewer_;
    uint32_t state_ = 0;
    uint32_t keptLines_ = 0;
    uint32_t options_;
    UPen pen_;
    UBrush mask_;
    int32_t maskWidth_ = 2;
};

} // namespace vorn
