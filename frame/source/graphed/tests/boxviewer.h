// The boxes of the small test editors and the viewer base that holds them, finds the one under
// a point, answers their rectangles and collects those inside a rectangle.
#pragma once

#include "graphed/gviewer.h"

#include <vector>

namespace vorn::boxtest {

class Box : public CmObject
{
public:
    explicit Box(const URect& rect) : rect(rect) {}
    URect rect;
};

class BoxesViewer : public GViewer
{
public:
    BoxesViewer() : GViewer(URect(0, 0, 200, 100), ConstString("boxes"), 0) {}

    Box* addBox(const URect& rect)
    {
        boxes.push_back(IPtr<Box>::adopt(new Box(rect)));
        return boxes.back().get();
    }
    Box* boxAt(const UPoint& point)
    {
        for (const IPtr<Box>& box : boxes)
            if (box->rect.pointInside(point))
                return box.get();
        return nullptr;
    }
    // The box's rectangle; false for anything that is not one of the boxes.
    bool getObjectRect(CmObject* object, URect& rect) override
    {
        for (const IPtr<Box>& box : boxes)
            if (box.get() == object) {
                rect = box->rect;
                return true;
            }
        return false;
    }
    // The boxes that lie wholly inside the rectangle.
    bool collectObjectsInRect(const URect& rect, std::vector<CmObject*>& objects) override
    {
        for (const IPtr<Box>& box : boxes)
            if (rect.contains(box->rect))
                objects.push_back(box.get());
        return true;
    }

    std::vector<IPtr<Box>> boxes;
};

} // namespace vorn::boxtest
