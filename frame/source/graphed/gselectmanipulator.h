// GSelectManipulator, which drags a selection rectangle and selects the objects inside it,
// GSizeManipulator, which drags edges of an object's rectangle and asks for a "Size" action, and
// GLineManipulator, which drags a line and asks for a "LineManipulation" action.
#pragma once

#include "graphed/gmanipulator.h"

namespace vorn {

class GSelection;

class GSelectManipulator : public GManipulator
{
public:
    VORN_DECLARE_TYPE(GSelectManipulator, GManipulator)

    GSelectManipulator(GViewer* view, const UPoint& start, GSelection* selection);

    // False when Escape cancelled the rectangle.
    bool track() override;
    // Replaces the selection by the objects in the rectangle; with Control toggles each of them.
    bool finish() override;
    bool showsFeedback() const override { return false; }
    // From the mouse-down point to the current point, normalised.
    void getRect(URect& rect) const;

protected:
    ~GSelectManipulator() override = default;

private:
    UPoint current_;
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

    // False when Escape cancelled (with kEscapeCancels).
    bool track() override;
    // Sends an "Edit" "Size" action as "Interpret" to the view; nothing when the rectangle did
    // not change.
    bool finish() override;
    // False with kNeverSnap or while the "Disable Snapping" modifier is held.
    bool isSnapping() const override;

    void getNewRect(URect& rect) const { rect = newRect_; }
    void getOldRect(URect& rect) const { rect = oldRect_; }
    void setCommonLimit(const URect& rect) { commonLimit_ = rect; }
    int32_t getDeltaX() const;
    int32_t getDeltaY() const;

protected:
    ~GSizeManipulator() override = default;

private:
    void moveEdges(const UPoint& point);

    int32_t sizeOptions_;
    URect oldRect_;
    URect newRect_;
    URect limit_;
    URect commonLimit_;
};

// Drags a line from the mouse-down point. Escape does not cancel it.
class GLineManipulator : public GManipulator
{
public:
    VORN_DECLARE_TYPE(GLineManipulator, GManipulator)

    GLineManipulator() = default;
    GLineManipulator(GViewer* view, const UPoint& start);

    // The end follows the mouse, kept inside the view's visible rectangle and the limit; the
    // line is drawn as a rubber band. False without a view.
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
