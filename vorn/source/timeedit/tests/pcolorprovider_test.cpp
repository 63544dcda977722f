// Tests of the time editors' colour provider: installed with the program, and the look-up of an
// event's own colour, its entry of the event colour set and its container's colour outward.
#include "timeedit/pcolorprovider.h"

#include "engine/meditcontext.h"
#include "engine/mroot.h"
#include "engine/mtrackeventcolorcontroller.h"
#include "engine/tests/testcommands.h"
#include "engine/tests/testevents.h"
#include "graphed/ucolorset.h"
#include "gui/graphics/ucolor.h"
#include "midi/mmidievents.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// A part holding a leaf on the project's one track, and the edit context of the track's
// content, in which the part lies.
struct ColorProviderTest : ::testing::Test
{
    ColorProviderTest()
    {
        part = new MMidiPartEvent(1.0, 4.0);
        project.trackNode()->addEvent(part);
        project.root->setRoot(project.root.get());
        trackContext = IPtr<MEditContext>::adopt(project.root->createEditContext(project.track));
    }
    int32_t colourOf(MEvent* event, MEditContext* context, bool& found)
    {
        int32_t colour = -1;
        found = getColorProvider() && getColorProvider()->getColor(colour, event, context);
        return colour;
    }

    test::SmallProject project;
    MMidiPartEvent* part = nullptr;
    IPtr<MEditContext> trackContext;
};

TEST_F(ColorProviderTest, TheProgramsProviderIsInstalled)
{
    EXPECT_NE(dynamic_cast<PColorProvider*>(getColorProvider()), nullptr);
}

TEST_F(ColorProviderTest, AnEventsOwnColourComesFirstAndNeedsNoContext)
{
    part->setColorValue(0x123456);
    bool found = false;
    EXPECT_EQ(colourOf(part, nullptr, found), 0x123456);
    EXPECT_TRUE(found);
    part->removeAttribute(MEvent::kIdColorValue);
    colourOf(part, nullptr, found);
    EXPECT_FALSE(found);
}

TEST_F(ColorProviderTest, AColourIndexIsTheEntryOfTheEventColourSetAndWhiteOutsideIt)
{
    UColorSet* set = MTrackEventColorController::getColorSet(project.root.get());
    ASSERT_GT(set->count(), 3);
    part->setColorIndex(3);
    bool found = false;
    EXPECT_EQ(colourOf(part, trackContext.get(), found), int32_t(set->getColor(3)));
    EXPECT_TRUE(found);
    part->setColorIndex(set->count() + 5);
    EXPECT_EQ(colourOf(part, trackContext.get(), found), int32_t(UColorSet::kWhite));
    EXPECT_TRUE(found);
    // An index means nothing without a context.
    colourOf(part, nullptr, found);
    EXPECT_FALSE(found);
}

TEST_F(ColorProviderTest, AnEventWithoutColourTakesItsContainersOutward)
{
    bool found = false;
    colourOf(part, trackContext.get(), found);
    EXPECT_FALSE(found);
    project.track->setColorValue(0xABCDEF);
    EXPECT_EQ(colourOf(part, trackContext.get(), found), 0xABCDEF);
    EXPECT_TRUE(found);
    // The event's face answers the same colour.
    int32_t colour = 0;
    EXPECT_EQ(part->getProjectObject()->getColor(static_cast<CmObject*>(trackContext.get()), colour), kResultOk);
    EXPECT_EQ(colour, 0xABCDEF);
    // A leaf inside the part, in the part's context, reaches the track two levels up.
    auto* leaf = test::makeLeaf(0.5, 0.5);
    part->getListNode()->addEvent(leaf);
    IPtr<MEditContext> partContext = IPtr<MEditContext>::adopt(project.root->createEditContext(part));
    ASSERT_TRUE(partContext);
    EXPECT_EQ(colourOf(leaf, partContext.get(), found), 0xABCDEF);
    EXPECT_TRUE(found);
}

} // namespace
} // namespace vorn
