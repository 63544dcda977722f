// Tests of the speaker-solo controller: group buttons, enabled values by arrangement, the
// Ctrl and Shift clicks, following arrangement changes and the layout conditions.
#include "audio/speakers/aspeakerarrsolocontroller.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/ukeycode.h"
#include "gui/values/uvalue.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

class SoloControllerTest : public controllertest::ControllerTest
{
protected:
    // The pointer adopts the reference the new object starts with, so a test has nothing to
    // release by hand.
    IPtr<ASpeakerArrangement> arrangement(int32_t type)
    {
        return IPtr<ASpeakerArrangement>::adopt(new ASpeakerArrangement(type));
    }
    // The controller gets a raw pointer. Each test keeps the arrangement in a local declared
    // before the controller, and locals are destroyed in reverse order, so the arrangement's
    // holder outlives the controller's.
    IPtr<ASpeakerArrSoloController> soloOf(ASpeakerArrangement* a)
    {
        return IPtr<ASpeakerArrSoloController>::adopt(new ASpeakerArrSoloController(a));
    }
    static int32_t on(ASpeakerArrSoloController& c, const char* name) { return c.getValue(name)->getInt(); }
};

TEST_F(SoloControllerTest, TheFrontButtonSolosTheFrontSpeakersAndAgainCancels)
{
    auto surround = arrangement(ASpeakerArrangement::k51);
    auto solo = soloOf(surround);
    solo->getValue("solo:front")->editInt(1);
    // Each speaker owns one bit of the mask: left 1, right 2 and center 3 give 2 + 4 + 8 = 14.
    EXPECT_EQ(solo->getSoloMask(), (1 << 1) | (1 << 2) | (1 << 3));
    EXPECT_EQ(on(*solo, "solo:front"), 1);
    EXPECT_EQ(on(*solo, "solo:cancel"), 1);
    EXPECT_EQ(on(*solo, "speaker:subbass"), 0);
    // Writing 1 to a button that already stands at 1 counts as a second click and turns the group
    // off. The value acts as a trigger, so the mask and not the written number tells the result.
    solo->getValue("solo:front")->editInt(1);
    EXPECT_EQ(solo->getSoloMask(), 0);
    EXPECT_EQ(on(*solo, "speaker:front:left"), 0);
    solo->getValue("solo:rear")->editInt(1);
    EXPECT_EQ(solo->getSoloMask(), (1 << 5) | (1 << 6));
    EXPECT_EQ(on(*solo, "solo:rear"), 1);
    solo->getValue("solo:cancel")->editInt(1);
    EXPECT_EQ(solo->getSoloMask(), 0);
    EXPECT_EQ(on(*solo, "solo:cancel"), 0);
}

TEST_F(SoloControllerTest, StereoEnablesOnlyItsSpeakers)
{
    auto stereo = arrangement(ASpeakerArrangement::kStereo);
    auto solo = soloOf(stereo);
    EXPECT_FALSE(solo->getValue("solo:front")->isEnabled());
    EXPECT_FALSE(solo->getValue("solo:rear")->isEnabled());
    // The LR button stays disabled in stereo although both of its speakers can be soloed one by
    // one.
    EXPECT_FALSE(solo->getValue("solo:LR")->isEnabled());
    EXPECT_TRUE(solo->getValue("speaker:front:left")->isEnabled());
    EXPECT_TRUE(solo->getValue("speaker:front:right")->isEnabled());
    EXPECT_TRUE(solo->getValue("speaker:mono")->isEnabled());
    EXPECT_FALSE(solo->getValue("speaker:front:center")->isEnabled());
    // An edit of a disabled button must leave no trace: the value reads 0 again and no speaker is
    // soloed.
    solo->getValue("solo:rear")->editInt(1);
    EXPECT_EQ(on(*solo, "solo:rear"), 0);
    EXPECT_EQ(solo->getSoloMask(), 0);
}

TEST_F(SoloControllerTest, CtrlClickSolosExclusivelyAndShiftClickTakesTheGroupAlong)
{
    auto surround = arrangement(ASpeakerArrangement::k51);
    auto solo = soloOf(surround);
    solo->getValue("speaker:front:left")->editInt(1);
    solo->getValue("speaker:front:center")->editInt(1);
    controller().setModifiers(UModifier::kCtrl);
    solo->getValue("speaker:rear:left")->editInt(1);
    // Left and center had made the mask 2 + 8 = 10. The Ctrl click replaces it with rear left
    // alone, 32, instead of adding to it.
    EXPECT_EQ(solo->getSoloMask(), 1 << 5);
    // The click uses up the modifier, so the plain clicks that follow are not taken as Ctrl
    // clicks.
    EXPECT_EQ(controller().getModifiers(), 0u);
    EXPECT_EQ(on(*solo, "speaker:front:left"), 0);

    solo->getValue("solo:cancel")->editInt(1);
    solo->getValue("speaker:front:left")->editInt(1);
    controller().setModifiers(UModifier::kShift);
    solo->getValue("speaker:rear:left")->editInt(1);
    // Shift brings in rear right as the partner of rear left, but keeps the earlier front left
    // solo: 2 + 32 + 64 = 98.
    EXPECT_EQ(on(*solo, "speaker:rear:right"), 1);
    EXPECT_EQ(on(*solo, "speaker:front:left"), 1);
    EXPECT_EQ(on(*solo, "speaker:front:center"), 0);
    EXPECT_EQ(on(*solo, "speaker:subbass"), 0);
    EXPECT_EQ(solo->getSoloMask(), (1 << 1) | (1 << 5) | (1 << 6));
}

TEST_F(SoloControllerTest, LeftAndRightOneByOneLightTheirButton)
{
    auto surround = arrangement(ASpeakerArrangement::k51);
    auto solo = soloOf(surround);
    solo->getValue("speaker:front:left")->editInt(1);
    EXPECT_EQ(on(*solo, "solo:LR"), 0);
    solo->getValue("speaker:front:right")->editInt(1);
    // The group button is lit from the state of its speakers, so it turns on once both bits are
    // set, without having been clicked itself. The next click therefore cancels.
    EXPECT_EQ(on(*solo, "solo:LR"), 1);
    solo->getValue("solo:LR")->editInt(1);
    EXPECT_EQ(solo->getSoloMask(), 0);
    solo->getValue("solo:LR")->editInt(1);
    EXPECT_EQ(solo->getSoloMask(), 6);
}

TEST_F(SoloControllerTest, AChangedArrangementCancelsAndReEnables)
{
    auto followed = arrangement(ASpeakerArrangement::k51);
    auto solo = soloOf(followed);
    solo->getValue("speaker:front:center")->editInt(1);
    // Without a solo to begin with, the zero expected after the change would prove nothing, so the
    // test stops here.
    ASSERT_NE(solo->getSoloMask(), 0);
    // Only the arrangement is told of the change; the controller has to notice it by itself.
    followed->setArrangementType(ASpeakerArrangement::kStereo);
    EXPECT_EQ(solo->getSoloMask(), 0);
    EXPECT_FALSE(solo->getValue("speaker:front:center")->isEnabled());
    EXPECT_EQ(on(*solo, "speaker:front:center"), 0);
    EXPECT_TRUE(solo->getValue("speaker:front:left")->isEnabled());
    for (int32_t tag = 3; tag <= 19; ++tag)
        EXPECT_FALSE(solo->findValue(tag)->isEnabled()) << tag;
}

TEST_F(SoloControllerTest, ConditionsDescribeTheLayout)
{
    auto surround = arrangement(ASpeakerArrangement::k51);
    auto solo = soloOf(surround);
    EXPECT_TRUE(solo->testCondition("hasFrontLeftRight"));
    EXPECT_TRUE(solo->testCondition("hasFrontCenter"));
    EXPECT_TRUE(solo->testCondition("hasLowFreqEffects"));
    EXPECT_TRUE(solo->testCondition("hasRearLeftRight"));
    EXPECT_FALSE(solo->testCondition("hasRearCenter"));
    EXPECT_FALSE(solo->testCondition("hasOnlyOneChannel"));
    EXPECT_FALSE(solo->testCondition("nonsense"));
    // A controller without an arrangement is allowed and answers the condition with false until
    // one is set.
    auto none = soloOf(nullptr);
    EXPECT_FALSE(none->testCondition("hasFrontCenter"));
    none->setArrangement(surround);
    EXPECT_TRUE(none->testCondition("hasFrontCenter"));
    auto copy = IPtr<ASpeakerArrSoloController>::adopt(static_cast<ASpeakerArrSoloController*>(solo->clone()));
    // The clone refers to the very same arrangement object, not to a copy of it.
    EXPECT_EQ(copy->getArrangement(), surround.get());
    EXPECT_STREQ(solo->className(), "ASpeakerArrSoloController");
    EXPECT_TRUE(solo->isTypeOf("FController"));
}

} // namespace
} // namespace vorn
