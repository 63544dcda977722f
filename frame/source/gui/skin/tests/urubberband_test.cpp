// Tests of the rubber band: the edge modes with and without flipping, move mode within limits,
// line mode, and the inverting drawing that a second drawing erases.
#include "gui/skin/urubberband.h"

#include "gui/skin/tests/schemetesting.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

URect rectOf(const URubberBand& band)
{
    URect out;
    band.getRect(out);
    return out;
}

class RubberBandTest : public ::testing::Test
{
protected:
    // A member, so it outlives the bands made in a test body, which draw into its view.
    DrawingCanvas canvas_{120, 120};

    IPtr<URubberBand> make(const URect& start, const UPoint& point, int16_t mode)
    {
        return IPtr<URubberBand>::adopt(new URubberBand(canvas_.view, start, point, mode));
    }
};

TEST_F(RubberBandTest, AnEdgeThatCrossesTheOtherFlipsWhenAllowed)
{
    IPtr<URubberBand> band =
        make(URect(10, 10, 10, 10), UPoint(10, 10), URubberBand::kFlip | URubberBand::kRight | URubberBand::kBottom);
    // x 4 lies left of the fixed edge at 10, so the edges change roles: 10 becomes the right edge
    // and 4 the left, while the bottom follows to 30.
    band->trackTo(UPoint(4, 30));
    EXPECT_EQ(rectOf(*band), URect(4, 10, 10, 30));
    EXPECT_TRUE(band->getMode() & URubberBand::kLeft) << "the same mouse now drags the left edge";
    EXPECT_FALSE(band->getMode() & URubberBand::kRight);
    // Crossing back over 10 flips again, so the band spans 10 to 20 and the right edge is the
    // dragged one.
    band->trackTo(UPoint(20, 30));
    EXPECT_EQ(rectOf(*band), URect(10, 10, 20, 30));
    EXPECT_TRUE(band->getMode() & URubberBand::kRight);

    IPtr<URubberBand> stopping = make(URect(10, 10, 10, 10), UPoint(10, 10), URubberBand::kRight | URubberBand::kBottom);
    stopping->trackTo(UPoint(4, 30));
    EXPECT_EQ(rectOf(*stopping), URect(10, 10, 10, 30)) << "without the flip bit the edge stops";
    band->hide();
    stopping->hide();
}

TEST_F(RubberBandTest, MoveModeKeepsTheSizeWithinTheLimits)
{
    IPtr<URubberBand> band = make(URect(40, 40, 60, 60), UPoint(50, 50), URubberBand::kMove);
    band->setLimits(URect(0, 0, 100, 100));
    // The band was grabbed at 50,50, so this point asks for 190,-5,210,15. The limits push it back
    // to 80,0,100,20 with its 20 by 20 size kept.
    band->trackTo(UPoint(200, 5));
    EXPECT_EQ(rectOf(*band), URect(80, 0, 100, 20));
    band->trackTo(UPoint(-50, 200));
    EXPECT_EQ(rectOf(*band), URect(0, 80, 20, 100));
    band->hide();
}

TEST_F(RubberBandTest, EdgesAreClippedToTheLimits)
{
    IPtr<URubberBand> band = make(URect(10, 10, 20, 20), UPoint(20, 20), URubberBand::kRight | URubberBand::kBottom);
    band->setLimits(URect(0, 0, 50, 40));
    // The right edge is cut from 70 to 50, while the bottom at 30 is within the limit of 40 and
    // stays.
    band->trackTo(UPoint(70, 30));
    EXPECT_EQ(rectOf(*band), URect(10, 10, 50, 30));
    band->hide();
}

TEST_F(RubberBandTest, DrawingTwiceRestoresThePixels)
{
    IPtr<URubberBand> band = make(URect(10, 10, 10, 10), UPoint(10, 10), URubberBand::kRight | URubberBand::kBottom);
    band->draw();
    EXPECT_FALSE(band->isShown()) << "a point-sized band is not drawn";
    EXPECT_EQ(canvas_.countPainted(Rect(0, 0, 120, 120)), 0);

    band->trackTo(UPoint(40, 30));
    ASSERT_TRUE(band->isShown());
    const int32_t painted = canvas_.countPainted(Rect(0, 0, 120, 120));
    EXPECT_GT(painted, 0);
    // The area checked lies two pixels inside the band of 10,10,40,30, which leaves room for the
    // frame itself.
    EXPECT_EQ(canvas_.countPainted(Rect(12, 12, 38, 28)), 0) << "only the frame is drawn";

    // Drawing inverts, so repeating the frame at an unchanged point would erase it and the count
    // would fall to zero.
    band->trackTo(UPoint(40, 30));
    EXPECT_EQ(canvas_.countPainted(Rect(0, 0, 120, 120)), painted) << "the same point draws nothing again";

    band->trackTo(UPoint(60, 50));
    EXPECT_GT(canvas_.countPainted(Rect(40, 30, 61, 51)), 0);
    // A point half-way down the last column of the old band, away from the new frame, so any paint
    // here would be left over.
    EXPECT_EQ(canvas_.rgb(39, 20), 0u) << "the old right edge is erased";

    band->hide();
    EXPECT_FALSE(band->isShown());
    EXPECT_EQ(canvas_.countPainted(Rect(0, 0, 120, 120)), 0);
    // The hidden band must skip its drawing here, because one more inversion would bring the frame
    // back.
    band->hide();
    EXPECT_EQ(canvas_.countPainted(Rect(0, 0, 120, 120)), 0) << "hiding a hidden band draws nothing";
}

TEST_F(RubberBandTest, LineModeDrawsALineToThePoint)
{
    IPtr<URubberBand> band = make(URect(10, 10, 10, 10), UPoint(10, 10), URubberBand::kLine);
    band->trackTo(UPoint(50, 10));
    EXPECT_EQ(rectOf(*band), URect(10, 10, 50, 10));
    // The line covers about 40 pixels of a single row. The check asks for more than 30 and so does
    // not fix how its ends are drawn.
    EXPECT_GT(canvas_.countPainted(Rect(10, 10, 50, 11)), 30);
    EXPECT_EQ(canvas_.countPainted(Rect(0, 12, 120, 120)), 0);
    band->hide();
    EXPECT_EQ(canvas_.countPainted(Rect(0, 0, 120, 120)), 0);
}

} // namespace
} // namespace vorn
