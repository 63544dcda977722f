// Tests of the layout helpers: the alternate view's choice of child by value (plain, normalized,
// past the end), its index selection and wheel; the align view's placing and adjusting; the
// visibility switch's value.
#include "gui/view/ualignview.h"

#include "collect/fmessage.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/ualternateview.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

using controltest::ControlTest;

// Adds builders to the base fixture, which supplies the window and show().
class LayoutHelperTest : public ControlTest
{
protected:
    // The value is made immediate before it gets its start. The tests look at the children
    // straight after a setValue, with no flush in between.
    IPtr<UIntValue> makeValue(int32_t min, int32_t max, int32_t start)
    {
        auto value = IPtr<UIntValue>::adopt(new UIntValue(min, max));
        value->setImmediate(true);
        value->setValue(start);
        return value;
    }
    // An alternate view with count children, added to the window.
    UAlternateView* makeAlternate(UValue* value, uint32_t style, int32_t count, std::vector<UView*>& children)
    {
        // The children are added before the view enters the window. The vector keeps plain
        // pointers for checking, which last no longer than the view that holds the children.
        auto* view = new UAlternateView(URect(0, 0, 100, 100), value, style);
        for (int32_t i = 0; i < count; ++i) {
            auto* child = new UView(URect(0, 0, 100, 100), ConstString(""));
            children.push_back(child);
            view->addView(child);
        }
        show(view);
        return view;
    }
    // Gives the index of the one visible child, -1 if none is visible and -2 if several are, so
    // that two children shown at once cannot pass for a right choice.
    static int32_t shownIndex(const std::vector<UView*>& children)
    {
        int32_t shown = -1;
        for (size_t i = 0; i < children.size(); ++i)
            if (children[i]->isVisible()) {
                if (shown >= 0)
                    return -2;
                shown = int32_t(i);
            }
        return shown;
    }
};

TEST_F(LayoutHelperTest, AlternateViewShowsTheChildOfTheValue)
{
    struct Case
    {
        int32_t min;
        int32_t max;
        int32_t value;
        uint32_t style;
        int32_t shown;
    };
    // The index is the value less the minimum: 2 in 1..3 gives child 1. In 0..9 the value 7 lies
    // past the last of three children, so nothing shows unless kLimitLast holds it at child 2.
    const Case cases[] = {
        {1, 3, 2, 0, 1},
        {0, 2, 2, 0, 2},
        {0, 9, 7, 0, -1},
        {0, 9, 7, UAlternateView::kLimitLast, 2},
    };
    for (const Case& c : cases) {
        IPtr<UIntValue> value = makeValue(c.min, c.max, c.value);
        std::vector<UView*> children;
        UAlternateView* view = makeAlternate(value, c.style, 3, children);
        EXPECT_EQ(shownIndex(children), c.shown) << c.min << ".." << c.max << " at " << c.value;
        // Enabling goes with visibility. When the expected index is -1 the comparison fails for
        // every child, so all must be disabled.
        for (size_t i = 0; i < children.size(); ++i)
            EXPECT_EQ(children[i]->isEnabled(), int32_t(i) == c.shown) << i;
        // Taking the view out hands its reference back, hence the release; the next case then
        // starts without this view in the window.
        window_->removeView(view);
        view->release();
    }
}

TEST_F(LayoutHelperTest, NormalizedValueSelectsAmongTheChildren)
{
    // The range is split evenly among four children: 100 is 1.0 and is held at the last one, 50
    // opens the third quarter (child 2), and 24 is still in the first (child 0).
    IPtr<UIntValue> value = makeValue(0, 100, 100);
    std::vector<UView*> children;
    UAlternateView* view = makeAlternate(value, UAlternateView::kUseNormalized, 4, children);
    EXPECT_EQ(shownIndex(children), 3);
    value->setValue(50);
    EXPECT_EQ(shownIndex(children), 2);
    value->setValue(24);
    EXPECT_EQ(shownIndex(children), 0);
    EXPECT_EQ(view->getActiveChild(), children[0]);
    FMessage wheel("Wheel");
    wheel.setFloat("Distance", 1.0);
    // In this mode the wheel is left unanswered and the value stays at 24.
    EXPECT_EQ(view->notify(&wheel), 0);
    EXPECT_EQ(value->getInt(), 24);
}

TEST_F(LayoutHelperTest, SelectChildByIndexSetsTheNormalizedValue)
{
    IPtr<UIntValue> value = makeValue(0, 2, 0);
    std::vector<UView*> children;
    UAlternateView* view = makeAlternate(value, 0, 3, children);
    // Child 1 of three lies halfway, so the normalized value becomes 0.5, which is 1 in the range
    // 0..2.
    ASSERT_TRUE(view->selectChildByIndex(1, true));
    EXPECT_EQ(value->getInt(), 1);
    EXPECT_EQ(shownIndex(children), 1);
    // The range has just two steps for three children, so the last child is reached as the
    // maximum, 1.0.
    IPtr<UIntValue> limited = makeValue(0, 1, 0);
    std::vector<UView*> others;
    UAlternateView* last = makeAlternate(limited, UAlternateView::kLimitLast, 3, others);
    ASSERT_TRUE(last->selectChildByIndex(2, true));
    EXPECT_FLOAT_EQ(limited->getNormalized(), 1.0f);
    std::vector<UView*> single;
    UAlternateView* lone = makeAlternate(makeValue(0, 1, 0), 0, 1, single);
    // Index 1 is past the end of a view with one child, so the call reports failure.
    EXPECT_FALSE(lone->selectChildByIndex(1, true));
}

TEST_F(LayoutHelperTest, AlignViewPlacesItsFirstChild)
{
    struct Case
    {
        int32_t style;
        int32_t childWidth;
        int32_t x;
    };
    // Centring 31 in 100 leaves 34.5, cut to 34. Centring 130 would give -15; one limit keeps the
    // right edge at 100 (x = -30), the other the left edge at 0. Aligned right, 31 starts at 69,
    // and without a horizontal style the child keeps its 5.
    const Case cases[] = {
        {UAlignView::kHCenter, 31, 34},
        {UAlignView::kHCenterLimitRight, 130, -30},
        {UAlignView::kHCenterLimitLeft, 130, 0},
        {UAlignView::kRight, 31, 69},
        {0, 31, 5},
    };
    for (const Case& c : cases) {
        // kBottom joins each horizontal style, so the top is 50 - 20 = 30 throughout and the two
        // directions are seen to be independent.
        auto align = IPtr<UAlignView>::adopt(new UAlignView(URect(0, 0, 100, 50), c.style | UAlignView::kBottom, nullptr));
        align->addView(new UView(URect(5, 0, 5 + c.childWidth, 20), ConstString("")));
        EXPECT_EQ(align->getFirstSubView()->getFrameRect().left, c.x) << c.style;
        EXPECT_EQ(align->getFirstSubView()->getFrameRect().top, 30) << c.style;
    }
    // The child is 130 wide in a view of 100, so it would be clipped and is hidden. At 200 it fits
    // again, centred at (200 - 130) / 2 = 35.
    auto hiding = IPtr<UAlignView>::adopt(new UAlignView(URect(0, 0, 100, 50), UAlignView::kHCenter | UAlignView::kHideClipped, "row"));
    hiding->addView(new UView(URect(0, 0, 130, 20), ConstString("")));
    EXPECT_FALSE(hiding->getFirstSubView()->isVisible());
    EXPECT_TRUE(hiding->isInGroup("row"));
    EXPECT_FALSE(hiding->isInGroup("other"));
    hiding->setFrame(URect(0, 0, 200, 50), false);
    EXPECT_EQ(hiding->getFirstSubView()->getFrameRect().left, 35) << "a size change aligns again";
    EXPECT_TRUE(hiding->getFirstSubView()->isVisible());
}

TEST_F(LayoutHelperTest, AdjustingAlignViewLetsTheSecondChildFillTheRest)
{
    auto align = IPtr<UAlignView>::adopt(new UAlignView(URect(0, 0, 100, 50), UAlignView::kHAdjust, nullptr));
    align->addView(new UView(URect(0, 0, 30, 50), ConstString("")));
    align->addView(new UView(URect(0, 0, 10, 10), ConstString("")));
    // The first child keeps its width of 30; the second gets the remaining 70 and the full height,
    // whatever its own size was.
    EXPECT_EQ(align->getLastSubView()->getFrameRect(), URect(30, 0, 100, 50));
    align->addView(new UView(URect(0, 0, 10, 10), ConstString("")));
    // Filling the rest is defined for exactly two children, so with a third a resize leaves the
    // last one at its own 10 by 10.
    align->setFrame(URect(0, 0, 200, 50), false);
    EXPECT_EQ(align->getLastSubView()->getFrameRect(), URect(0, 0, 10, 10)) << "three children: nothing";
    auto growing = IPtr<UAlignView>::adopt(new UAlignView(URect(0, 0, 20, 20), UAlignView::kResizeToChild, nullptr));
    growing->addView(new UView(URect(0, 0, 40, 10), ConstString("")));
    // The width grows from 20 to the child's 40, but the height stays 20, because a child of 10
    // already fits.
    EXPECT_EQ(growing->getFrameRect(), URect(0, 0, 40, 20));
}

TEST_F(LayoutHelperTest, VisibilitySwitchSetsItsValueWhenShownAndHidden)
{
    IPtr<UIntValue> value = makeValue(0, 1, 0);
    auto recorder = IPtr<controltest::EditRecorder>::adopt(new controltest::EditRecorder);
    // The recorder listens as the value's controller, so the last step can tell a real edit from a
    // value that merely looks right.
    value->setController(recorder.get(), 1, false);
    auto* control = new UVisibiltySwitchControl(URect(0, 0, 1, 1), value,
                                                UVisibiltySwitchControl::kShowOn | UVisibiltySwitchControl::kHideOff);
    show(control);
    control->hide();
    EXPECT_EQ(value->getInt(), 0);
    control->show();
    EXPECT_EQ(value->getInt(), 1);
    control->hide();
    EXPECT_EQ(value->getInt(), 0);
    // Raises the value while the control is hidden, so that showing it has nothing left to change.
    value->setValue(1);
    const size_t edits = recorder->edits.size();
    control->show();
    EXPECT_EQ(recorder->edits.size(), edits) << "already at its maximum: no edit";
    // Locals are destroyed in reverse order, so the recorder goes before the value; the value has
    // to let go of it first.
    value->setController(nullptr, 0, false);
}

} // namespace
} // namespace vorn
