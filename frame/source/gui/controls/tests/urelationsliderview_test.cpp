// Tests of the relation slider view: the shares shown at the start, and the share and displays
// following the slider's edits.
#include "gui/controls/urelationsliderview.h"

#include "gui/controls/tests/controltesting.h"
#include "gui/controls/uslider.h"
#include "gui/controls/utextdisplay.h"
#include "gui/values/uvalue.h"

#include <gtest/gtest.h>

#include <limits>

namespace vorn {
namespace {

using controltest::ControlTest;

class RelationSliderTest : public ControlTest
{
};

TEST_F(RelationSliderTest, SharesStartFromTheLeftShareAndFollowTheSlider)
{
    double share = 0.3;
    auto* view = new URelationSliderView(UPoint(10, 10), &share, u"Old", u"New", nullptr);
    show(view);
    EXPECT_EQ(view->getFrameRect(), URect(10, 10, 230, 75));
    EXPECT_EQ(view->getLeftDisplay()->getValue()->getInt(), 30);
    EXPECT_EQ(view->getRightDisplay()->getValue()->getInt(), 70);
    EXPECT_EQ(view->getSlider()->getValue()->getInt(), 70);
    EXPECT_EQ(view->getSlider()->getStyle(), USlider::kHorizontal | USlider::kBorder);
    view->getSlider()->getValue()->editInt(40);
    EXPECT_DOUBLE_EQ(share, 0.6);
    EXPECT_EQ(view->getLeftDisplay()->getValue()->getInt(), 60);
    EXPECT_EQ(view->getRightDisplay()->getValue()->getInt(), 40);
}

// Every share the view writes shows again as written when a view is made on it: the slider and
// the displays in whole percent that add up to 100.
TEST_F(RelationSliderTest, AShareItWroteComesBackAsTheSameSplit)
{
    for (int32_t right = 0; right <= 100; ++right) {
        double share = (100 - right) / 100.0;
        auto view =
            IPtr<URelationSliderView>::adopt(new URelationSliderView(UPoint(0, 0), &share, nullptr, nullptr, nullptr));
        EXPECT_EQ(view->getSlider()->getValue()->getInt(), right) << "share " << share;
        EXPECT_EQ(view->getRightDisplay()->getValue()->getInt(), right) << "share " << share;
        EXPECT_EQ(view->getLeftDisplay()->getValue()->getInt(), 100 - right) << "share " << share;
    }
    // A share outside 0 to 1, or none at all, shows the nearer end.
    const struct
    {
        double share;
        int32_t left;
    } outside[] = {{-0.5, 0}, {1.5, 100}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : outside) {
        double share = c.share;
        auto view =
            IPtr<URelationSliderView>::adopt(new URelationSliderView(UPoint(0, 0), &share, nullptr, nullptr, nullptr));
        EXPECT_EQ(view->getLeftDisplay()->getValue()->getInt(), c.left) << "share " << c.share;
        EXPECT_EQ(view->getSlider()->getValue()->getInt(), 100 - c.left) << "share " << c.share;
    }
}

TEST_F(RelationSliderTest, DraggingTheSliderMovesTheShare)
{
    double share = 0.5;
    auto* view = new URelationSliderView(UPoint(0, 0), &share, nullptr, nullptr, u"Mix");
    show(view);
    USlider* slider = view->getSlider();
    URect handle;
    slider->computeHandleRect(handle, slider->getValue()->getNormalized(), nullptr);
    const UPoint grip((handle.left + handle.right) / 2, slider->getHeight() / 2);
    press(slider, grip, {moveTo(slider, UPoint(grip.x + 40, grip.y))});
    const int32_t right = slider->getValue()->getInt();
    EXPECT_GT(right, 50);
    EXPECT_DOUBLE_EQ(share, (100 - right) / 100.0);
    EXPECT_EQ(view->getLeftDisplay()->getValue()->getInt(), 100 - right);
}

} // namespace
} // namespace vorn
