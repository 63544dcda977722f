// Tests of the viewer's auto-scroll: the enclosing scroll view brings an object's corner into
// view on the axes asked for, and leaves a corner that shows alone.
#include "graphed/gviewer.h"

#include "gui/controls/tests/controltesting.h"
#include "gui/view/uscrollview.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vorn {
namespace {

// Scrolls a 400 by 400 viewer inside a 100 by 100 scroll view and checks the positions that
// autoScroll leaves. RectViewer answers with the rectangle a test stored in objectRect and ignores
// the object passed, so the tests can pass null. An empty rectangle makes it return false, as for
// an object that has no place in the view.
class RectViewer : public GViewer
{
public:
    RectViewer() : GViewer(URect(0, 0, 400, 400), ConstString("rects"), 0) {}
    bool getObjectRect(CmObject*, URect& rect) override
    {
        rect = objectRect;
        return !rect.isEmpty();
    }
    URect objectRect;
};

class AutoScrollTest : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        viewer = new RectViewer;
        scroll = new UScrollView(URect(0, 0, 100, 100), 0, viewer, 0);
        show(scroll);
    }

    RectViewer* viewer = nullptr;
    UScrollView* scroll = nullptr;
};

TEST_F(AutoScrollTest, TheCornerOfTheObjectComesIntoViewOnTheAxesAskedFor)
{
    struct Case
    {
        const char* name;
        URect object;
        bool horizontal;
        bool vertical;
        int32_t x;
        int32_t y;
    };
    // The expected positions lie 20 before the object's left top corner: 300 - 20 = 280 and 250 -
    // 20 = 230. In the fourth case the corner at 30, 40 is already inside the 100 by 100 view, so
    // nothing moves although the object reaches far beyond it.
    const Case cases[] = {
        {"both axes", URect(300, 250, 320, 260), true, true, 280, 230},
        {"horizontal only", URect(300, 250, 320, 260), true, false, 280, 0},
        {"vertical only", URect(300, 250, 320, 260), false, true, 0, 230},
        {"corner already shows", URect(30, 40, 320, 260), true, true, 0, 0},
        {"no rectangle", URect(), true, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting each case at 0 makes an axis that was left alone read 0, not the result of the
        // case before.
        scroll->setHorizontalPosition(0);
        scroll->setVerticalPosition(0);
        viewer->objectRect = c.object;
        viewer->autoScroll(nullptr, c.horizontal, c.vertical);
        EXPECT_EQ(scroll->getHorizontalPosition(), c.x);
        EXPECT_EQ(scroll->getVerticalPosition(), c.y);
    }
}

// An object at the lowest coordinates scrolls the view to its start.
TEST_F(AutoScrollTest, AnObjectAtTheLowestCoordinatesScrollsToTheStart)
{
    // A margin taken off INT32_MIN does not fit 32 bits, so this corner also probes the
    // arithmetic.
    viewer->objectRect = URect(INT32_MIN, INT32_MIN, INT32_MIN + 10, INT32_MIN + 10);
    // Starting away from 0 makes the final 0 prove a scroll.
    scroll->setHorizontalPosition(200);
    scroll->setVerticalPosition(200);
    ASSERT_EQ(scroll->getHorizontalPosition(), 200);
    viewer->autoScroll(nullptr, true, true);
    EXPECT_EQ(scroll->getHorizontalPosition(), 0);
    EXPECT_EQ(scroll->getVerticalPosition(), 0);
}

} // namespace
} // namespace vorn
