// GDragFeedback, the graphic editors' feedback while something is dragged over a viewer: the
// outline of the dragged rectangle where the drop would put it, and a text box beside the mouse.
#pragma once

#include "base/fstring.h"
#include "gui/graphics/urect.h"
#include "gui/view/udragpack.h"
#include "gui/view/uoverlaydrawing.h"

#include <cstdint>

namespace vorn {

class GViewer;

// Owned and deleted by the drag pack; the viewer is not referenced and outlives the drag. GUI
// thread, inside the drag loop. Erased areas are redrawn by the viewer at once while the button
// is down, otherwise invalidated.
class GDragFeedback : public IDragFeedback
{
public:
    // For a drag inside the viewer the grab offsets come from the selection's rectangle (all
    // zero when the viewer cannot give it); for a drag from elsewhere the size of the dragged
    // objects comes from the viewer's rectangle for the pack.
    GDragFeedback(GViewer* viewer, UDragPack* pack);

    void show(UDragPack* pack, UView* view) override;
    void hide(UDragPack* pack, UView* view) override;
    // point: screen coordinates.
    void move(UDragPack* pack, UView* view, const UPoint& point) override;

    // The dragged rectangle at the current position, in viewer coordinates; its outline drawn
    // when draw is set.
    void computeRect(UDragPack* pack, URect& rect, bool draw);
    // The position for a mouse point (screen coordinates); whether it differs from the stored one.
    bool computePosition(UDragPack* pack, const UPoint& mouse, UPoint& out) const;
    // The text box above and right of the mouse; false without a text.
    bool getTextRect(URect& rect) const;
    // Draws the text box on the view, or with draw false has the view repaint its area at once.
    void drawText(UDragPack* pack, UView* view, bool draw);

    // The viewer's cross-hair starts at the position when shown, follows it and ends on hide.
    void setMovesCrossHair(bool on) { movesCrossHair_ = on; }
    bool movesCrossHair() const { return movesCrossHair_; }
    const UPoint& getGrabOffset() const { return grab_; }
    const UPoint& getSecondOffset() const { return second_; }
    const UPoint& getPosition() const { return position_; }
    const URect& getFeedbackRect() const { return feedbackRect_; }

private:
    bool isInternal(UDragPack* pack) const;
    // The mouse point in viewer coordinates and the viewer's text for the position.
    void takeMouse(UDragPack* pack, const UPoint& screenPoint);
    // Draws the outline and the text box; the feedback rectangle becomes what they cover.
    void drawAll(UDragPack* pack);
    void clipToVisible(URect& rect) const;

    GViewer* viewer_;
    UPoint grab_;
    UPoint second_;
    UPoint position_;
    UPoint mouse_;
    URect feedbackRect_;
    // Erased feedback is repainted at once while the button is down, else at the next paint.
    UOverlayDrawing overlay_;
    FString text_;
    // An internal drag whose selection rectangle the viewer gave.
    bool hasSelectionRect_ = false;
    bool movesCrossHair_ = false;
};

} // namespace vorn
