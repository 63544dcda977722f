// GSelectManipulator, which drags a selection rectangle and selects the objects inside it,
// GSizeManipulator, which drags edges of an object's rectangle and asks for a "Size" action, and
// GLineManipulator, which drags a line and asks for a "LineManipulation" action.
#pragma once

#include "graphed/gmanipulator.h"

namespace vorn {

class CmArray;
class GSelection;
class URubberBand;

class GSelectManipulator : public GManipulator
{
public:
    VORN_DECLARE_TYPE(GSelectManipulator, GManipulator)

    // The rubber band starts as an empty rectangle at the mouse-down point.
    GSelectManipulator(GViewer* view, const UPoint& start, GSelection* selection);

    // The band follows the mouse, drawn over the view, which scrolls when the mouse leaves its
    // visible area. False when Escape cancelled the rectangle, and without a view.
    bool track() override;
    // Replaces the selection by the objects in the rectangle; with Control toggles each of them.
    bool finish() override;
    bool showsFeedback() const override { return false; }
    // The band's rectangle: from the mouse-down point to the current point, normalised.
    void getRect(URect& rect) const;

protected:
    ~GSelectManipulator() override;

private:
    IPtr<URubberBand> band_;
};

class GSizeManipulator : public GManipulator
{
public:
    VORN_DECLARE_TYPE(GSizeManipulator, GManipulator)

    enum SizeOptions : int32_t
    {
        kLeftEdge = 0x1,
        kTopEdge = 0x2,
        kRightEdge = 0x4,
        kBottomEdge = 0x8,
        kSizeSelection = 0x10,
        kAlternative = 0x20,
        kNeverSnap = 0x40,
        kTakesLimitedPoint = 0x80,
        kEscapeCancels = 0x100,
    };

    // With the cross-hair preference on, the viewer's cross-hair follows the sizing.
    GSizeManipulator(GViewer* view, const UPoint& start, int32_t options, const URect& oldRect, const URect& limit,
                     CmObject* object);

    // The moving edges are drawn as rubber bands: the object's and, with kSizeSelection, one for
    // every other selected object the view gives a rectangle for, each keeping its distance from
    // the object's edge (all on the same x while "Common Position" is held). The view scrolls
    // while a box of 21 x 21 pixels around the mouse leaves its visible area. False when Escape
    // cancelled (with kEscapeCancels), and without a view.
    bool track() override;
    // Sends an "Edit" "Size" action as "Interpret" to the view, with the additional objects
    // while it is handled; nothing when the rectangle did not change.
    bool finish() override;
    // False with kNeverSnap or while the "Disable Snapping" modifier is held.
    bool isSnapping() const override;

    void getNewRect(URect& rect) const { rect = newRect_; }
    void getOldRect(URect& rect) const { rect = oldRect_; }
    void setCommonLimit(const URect& rect) { commonLimit_ = rect; }
    // A further object sized with the object (not referenced), handed on in the action.
    void addObject(CmObject* object);
    int32_t getDeltaX() const;
    int32_t getDeltaY() const;

protected:
    ~GSizeManipulator() override;

    // Added to every mouse position; (0, 0) unless a derived class sets it.
    UPoint offset_;

private:
    void moveEdges(const UPoint& point);

    int32_t sizeOptions_;
    URect oldRect_;
    URect newRect_;
    URect limit_;
    URect commonLimit_;
    IPtr<CmArray> additional_;
};

// Drags a line from the mouse-down point. Escape does not cancel it.
class GLineManipulator : public GManipulator
{
public:
    VORN_DECLARE_TYPE(GLineManipulator, GManipulator)

    GLineManipulator() = default;
    GLineManipulator(GViewer* view, const UPoint& start);

    // The end follows the mouse, kept inside the view's visible rectangle (which scrolls when
    // the mouse leaves it) and the limit; the line is drawn as a rubber band. False without a
    // view.
    bool track() override;
    // "Edit" "LineManipulation" with "Start" and "End" (left point first) to the view as
    // "Interpret"; nothing for a line that ends where it began.
    bool finish() override;
    // A vertical line keeps the mouse-down x.
    virtual bool isVertical() const { return false; }

    // Of the mouse-down point and the end, the one with the smaller x, and the other.
    UPoint leftPoint() const;
    UPoint rightPoint() const;
    const UPoint& getEnd() const { return end_; }
    void setOffset(const UPoint& offset) { offset_ = offset; }
    // An empty limit does not limit.
    void setLimit(const URect& limit) { limit_ = limit; }

protected:
    ~GLineManipulator() override = default;

private:
    UPoint end_;
    UPoint offset_;
    URect limit_;
};

} // namespace vorn
