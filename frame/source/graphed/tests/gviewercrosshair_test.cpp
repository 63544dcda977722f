// Tests of the viewer's cross-hair: made on first use with the viewer's options, following the
// mouse while the setting is on, hidden when the mouse leaves or the setting is off.
#include "graphed/gviewer.h"

#include "gui/ucrosshair.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

class ViewerCrossHair : public ::testing::Test
{
protected:
    void TearDown() override { CrossHairSettings::global() = CrossHairSettings(); }
    IPtr<GViewer> viewer = IPtr<GViewer>::adopt(new GViewer(URect(0, 0, 200, 100), ConstString("viewer")));
};

TEST_F(ViewerCrossHair, FollowsTheMouseOnlyWhereShownAndEnabled)
{
    viewer->mouseMoved(UPoint(10, 10));
    EXPECT_EQ(viewer->getCrossHair(), nullptr) << "a viewer without cross-hair makes none";

    viewer->setShowsCrossHair(true, UCrossHairCursor::kNoHorizontal);
    viewer->mouseMoved(UPoint(30, 40));
    UCrossHairCursor* cursor = viewer->getCrossHair();
    ASSERT_NE(cursor, nullptr);
    EXPECT_TRUE(cursor->isShown());
    EXPECT_EQ(cursor->getPosition().x, 30);
    URect horizontal;
    URect vertical;
    cursor->getBands(horizontal, vertical);
    EXPECT_TRUE(horizontal.isEmpty()) << "the viewer's options";

    viewer->mouseExited(UPoint(30, 40));
    EXPECT_FALSE(cursor->isShown());

    CrossHairSettings::global().enabled = false;
    viewer->mouseMoved(UPoint(50, 40));
    EXPECT_FALSE(cursor->isShown()) << "the setting is off";
    CrossHairSettings::global().enabled = true;
    viewer->mouseMoved(UPoint(60, 40));
    EXPECT_TRUE(cursor->isShown());
    viewer->setShowsCrossHair(false);
    EXPECT_FALSE(cursor->isShown());
}

} // namespace
} // namespace vorn
