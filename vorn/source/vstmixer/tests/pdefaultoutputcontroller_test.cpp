// Tests of the default output controller: one proxy per name, pointed at the first output-bus
// channel's value, following it when the output busses change.
#include "vstmixer/pdefaultoutputcontroller.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/updatehandler.h"
#include "gui/controls/uvalueproxy.h"
#include "gui/values/unumericvalue.h"
#include "vstmixer/vstmixerdevice.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// The mixer here is created but not activated, and no engine or device is set up around it. A test
// starts without output busses and adds the ones it needs, so bus indices follow from its own
// calls.
class PDefaultOutputControllerTest : public ::testing::Test
{
protected:
    // The member initialiser of mixer runs before this body, so the mixer already exists when the
    // update handler is asked for. The tests later use instance() without checking its result.
    PDefaultOutputControllerTest() { UpdateHandler::instance(true); }
    // Gives back the reference that new handed to the fixture. Controllers fetched from the mixer
    // are borrowed and are not released by the tests.
    ~PDefaultOutputControllerTest() override { mixer->release(); }

    VSTChannel* output(int32_t index) const
    {
        // The index counts output channels only and closes up after a removal: with two busses,
        // removing index 0 makes the former index 1 the new 0. Past the last bus the result is
        // null, which the removal tests rely on.
        return static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelOutput, index));
    }

    VSTMixerDevice* mixer = new VSTMixerDevice();
};

TEST_F(PDefaultOutputControllerTest, ItIsMadeOnceByTheMixer)
{
    PDefaultOutputController* controller = mixer->getDefaultOutputController();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(mixer->getDefaultOutputController(), controller);
    EXPECT_TRUE(controller->isA("PDefaultOutputController"));
    EXPECT_TRUE(controller->isTypeOf("FController"));
}

TEST_F(PDefaultOutputControllerTest, WithoutOutputBussesItAnswersNoValue)
{
    PDefaultOutputController* controller = mixer->getDefaultOutputController();
    EXPECT_EQ(controller->getValue("meter0"), nullptr);
    EXPECT_EQ(controller->getValue(nullptr), nullptr);
    // Neither failed lookup may leave a proxy behind. The name "meter0" does resolve once a bus
    // exists, so its null above comes from the missing bus.
    EXPECT_EQ(controller->countValues(), 0);
}

TEST_F(PDefaultOutputControllerTest, AValueAskedTwiceIsTheSameProxyAndFollowsTheNewFirstOutputBus)
{
    ASSERT_NE(mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false), nullptr);
    ASSERT_NE(mixer->addOutputBusOfType("Second", ASpeakerArrangement::kStereo, false), nullptr);
    PDefaultOutputController* controller = mixer->getDefaultOutputController();
    UValue* value = controller->getValue("meter0");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(controller->getValue("meter0"), value);
    EXPECT_EQ(controller->getValue("bogus"), nullptr);
    // Two requests for "meter0" share one proxy and "bogus" adds none, so three calls leave a
    // count of 1.
    EXPECT_EQ(controller->countValues(), 1);
    ASSERT_TRUE(value->isTypeOf("UValueProxy"));
    auto* proxy = static_cast<UValueProxy*>(value);
    EXPECT_EQ(proxy->getTarget(), output(0)->findMeterValue("meter0"));

    // Taken before the removal, because this channel then moves from index 1 to index 0.
    VSTChannel* second = output(1);
    mixer->removeChannel(output(0));
    UpdateHandler::instance()->triggerDeferedUpdates();
    ASSERT_EQ(output(0), second);
    EXPECT_EQ(proxy->getTarget(), second->findMeterValue("meter0"));
}

TEST_F(PDefaultOutputControllerTest, AProxyOfTheLastOutputBusKeepsItsValueButNotTheGoneChannel)
{
    ASSERT_NE(mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false), nullptr);
    PDefaultOutputController* controller = mixer->getDefaultOutputController();
    UValue* value = controller->getValue("volume");
    ASSERT_NE(value, nullptr);
    auto* proxy = static_cast<UValueProxy*>(value);
    UValue* target = proxy->getTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(proxy->getControllerObject(), static_cast<CmObject*>(output(0)));

    mixer->removeChannel(output(0));
    UpdateHandler::instance()->triggerDeferedUpdates();
    ASSERT_EQ(output(0), nullptr);
    // With no bus left to move to, the proxy keeps its old target, and only its link to the
    // channel is cleared.
    EXPECT_EQ(proxy->getTarget(), target);
    EXPECT_EQ(proxy->getControllerObject(), nullptr);
    // An edit through the proxy reaches no channel that is gone.
    proxy->edited();
}

TEST_F(PDefaultOutputControllerTest, AProxyOfAGoneChannelIsBoundToNothingBeforeTheDeferredUpdates)
{
    ASSERT_NE(mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false), nullptr);
    PDefaultOutputController* controller = mixer->getDefaultOutputController();
    auto* proxy = static_cast<UValueProxy*>(controller->getValue("volume"));
    ASSERT_NE(proxy, nullptr);
    ASSERT_EQ(proxy->getControllerObject(), static_cast<CmObject*>(output(0)));

    // The channel is freed at once; the mixer tells of the change only with its deferred updates.
    mixer->removeChannel(output(0));
    ASSERT_EQ(output(0), nullptr);
    // Checked before the deferred updates are triggered, so the link must already have been
    // cleared by the removal itself.
    EXPECT_EQ(proxy->getControllerObject(), nullptr);
    proxy->edited();
    UpdateHandler::instance()->triggerDeferedUpdates();
}

TEST_F(PDefaultOutputControllerTest, ItStopsFollowingAMixerThatGoes)
{
    auto* other = new VSTMixerDevice();
    // Built directly and held by its own reference, so that it can outlive the mixer it was given.
    auto controller = IPtr<PDefaultOutputController>::adopt(new PDefaultOutputController(other));
    other->release();
    // Without the mixer the controller answers nothing and is released safely.
    EXPECT_EQ(controller->getValue("meter0"), nullptr);
}

} // namespace
} // namespace vorn
