// Tests of the delay-compensation constraint as the mixer pushes it to its channels, through its
// value, its command and after an engine restart, and of the input-bus metering switch.
#include "vstmixer/vstmixerdevice.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "collect/fmessage.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/values/unumericvalue.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstprocessroot.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Every test starts from the same set-up: one stereo input bus, one stereo output bus, two audio
// channels of which only the first is record-enabled, a group and an effect channel. The pointers
// beside the mixer are borrowed from it, and index 0 of the input and output kinds is the channel
// that came with each bus.
class VSTMixerConstraintTest : public ::testing::Test
{
protected:
    VSTMixerConstraintTest()
    {
        mixer->addInputBusOfType("In", ASpeakerArrangement::kStereo, false);
        mixer->addOutputBusOfType("Out", ASpeakerArrangement::kStereo, false);
        armed = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
        idle = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
        group = mixer->createChannel(nullptr, kChannelGroup);
        fx = mixer->createChannel(nullptr, kChannelFx);
        input = static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelInput, 0));
        output = static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelOutput, 0));
        // Armed until the deferred changes are delivered, which these tests never do.
        armed->getRecordEnableValue()->setInt(1);
    }
    // Only the mixer is released here. The channel pointers belong to it and must not be used
    // after this call.
    ~VSTMixerConstraintTest() override { mixer->release(); }

    // Sends a command straight to the mixer's notify, with the action attached as the message's
    // object, and returns the mixer's answer: 1 for a command it knows, 0 for one it doesn't. The
    // action is adopted, so its creation reference is dropped on return, after the message has
    // been handled.
    int64_t command(const char* message, const char* category, const char* name)
    {
        IPtr<GAction> action = IPtr<GAction>::adopt(new GAction(category, name));
        FMessage request(message);
        request.setObject("Action", action, false);
        return mixer->notify(&request);
    }
    // The limit is checked even where the constraint is expected to be off, because a channel
    // keeps the last threshold it was given. The text in what names the step that failed.
    void expectConstraint(const VSTChannel* channel, bool on, int32_t samples, const char* what)
    {
        EXPECT_EQ(channel->isDelayCompensationConstrained(), on) << what;
        EXPECT_EQ(channel->getDelayCompensationLimit(), samples) << what;
    }

    // This initializer runs before the constructor body, which needs the mixer to make its busses
    // and channels.
    VSTMixerDevice* mixer = new VSTMixerDevice();
    VSTAudioChannel* armed = nullptr;
    VSTAudioChannel* idle = nullptr;
    VSTChannel* group = nullptr;
    VSTChannel* fx = nullptr;
    VSTChannel* input = nullptr;
    VSTChannel* output = nullptr;
};

TEST_F(VSTMixerConstraintTest, RecordingAudioChannelsAndTheBussesTakeTheThresholdInSamples)
{
    ASSERT_TRUE(armed->isRecordEnabled());
    auto* value = static_cast<UIntValue*>(mixer->getParameter(VSTMixerDevice::kValueDelayConstrained));
    ASSERT_NE(value, nullptr);
    // The lookup by id and the lookup by name have to give the same object, not two values that
    // could drift apart.
    EXPECT_EQ(mixer->getValueByName("delayCompConstrained"), value);
    EXPECT_EQ(value->getInt(), 0);
    EXPECT_FALSE(mixer->isDelayCompensationConstrained());

    // 10 ms at the rate without an engine device, 44100.
    mixer->setDelayCompensationConstraint(true, 0.01);
    // Setting the constraint from code also moves the value, so whatever shows the value stays in
    // step.
    EXPECT_EQ(value->getInt(), 1);
    expectConstraint(armed, true, 441, "record-enabled audio");
    expectConstraint(idle, false, 0, "audio not record-enabled");
    expectConstraint(group, true, 441, "group");
    expectConstraint(fx, true, 441, "effect return");
    expectConstraint(output, true, 441, "output bus");
    expectConstraint(input, false, 0, "input bus");

    // Loosened: the channels take the new threshold.
    mixer->setDelayCompensationConstraint(true, 0.02);
    // The second call is made while the constraint is already on, so a new threshold alone must
    // reach the channels: 0.02 s at 44100 is 882 samples.
    expectConstraint(group, true, 882, "loosened");
    // Switched off through the value, as a switch in the mixer window does.
    value->setInt(0, true);
    EXPECT_FALSE(mixer->isDelayCompensationConstrained());
    // Only the flag falls when the constraint goes off; the limit stays at the last 882. The idle
    // channel was never given a threshold and still has 0.
    expectConstraint(armed, false, 882, "off");
    expectConstraint(group, false, 882, "off");
    expectConstraint(idle, false, 0, "off");
}

TEST_F(VSTMixerConstraintTest, TheAudioCommandInvertsTheConstraintWhileItsValueIsEnabled)
{
    // Stores a threshold while the constraint stays off, so that the command below has one to
    // switch on. 0.005 s at 44100 is 220.5 samples, which is cut to 220 and not rounded up.
    mixer->setDelayCompensationConstraint(false, 0.005);
    // CanInterpret only asks whether the command is known; the next line checks that the state
    // hasn't moved.
    EXPECT_EQ(command("CanInterpret", "Audio", "Constrain Delay Compensation"), 1);
    EXPECT_FALSE(mixer->isDelayCompensationConstrained()) << "asking runs nothing";
    EXPECT_EQ(command("Interpret", "Audio", "Constrain Delay Compensation"), 1);
    EXPECT_TRUE(mixer->isDelayCompensationConstrained());
    expectConstraint(fx, true, 220, "inverted on");
    EXPECT_EQ(command("Interpret", "Audio", "Constrain Delay Compensation"), 1);
    EXPECT_FALSE(mixer->isDelayCompensationConstrained());

    // With its value disabled the command is still answered with 1, as known, but no longer
    // inverts. The constraint was off before and has to be off after.
    static_cast<UValue*>(mixer->getParameter(VSTMixerDevice::kValueDelayConstrained))->enable(false);
    EXPECT_EQ(command("Interpret", "Audio", "Constrain Delay Compensation"), 1);
    EXPECT_FALSE(mixer->isDelayCompensationConstrained()) << "disabled";
    EXPECT_EQ(command("Interpret", "Audio", "Something Else"), 0);
}

TEST_F(VSTMixerConstraintTest, TheCommandIsRegisteredAndReachesTheMixerThroughTheCommandTable)
{
    GCommandManager* manager = GCommandManager::instance();
    ASSERT_NE(manager, nullptr);
    // Registration puts the command into the manager's table, where findCommand looks for it by
    // category and name.
    VSTMixerDevice::registerCommands(*manager);
    EXPECT_NE(manager->findCommand("Audio", "Constrain Delay Compensation"), nullptr);
    IPtr<GAction> action = IPtr<GAction>::adopt(new GAction("Audio", "Constrain Delay Compensation"));
    FMessage request("Interpret");
    request.setObject("Action", action, false);
    // The message goes to the manager here and not to the mixer, so the constraint can only switch
    // on if the mixer is among the manager's handlers.
    EXPECT_EQ(manager->dispatchToHandlers(&request), 1);
    EXPECT_TRUE(mixer->isDelayCompensationConstrained());
    // The manager is shared through instance() and outlives this test, so the command is taken out
    // again.
    manager->removeCommand("Audio", "Constrain Delay Compensation");
}

TEST_F(VSTMixerConstraintTest, AnEngineRestartAppliesTheConstraintAgain)
{
    // The root is made first because the deck is built on it. Locals go in reverse order, so the
    // deck goes before the root, and both go before the fixture's mixer.
    auto root = IPtr<VstProcessRoot>::adopt(new VstProcessRoot());
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(root.get()));
    ASSERT_EQ(deck->getProcessRoot(), root.get());
    mixer->setDelayCompensationConstraint(true, 0.01);
    // The expected limit comes from the deck's own sample rate, cut to whole samples by the cast,
    // so the test doesn't depend on which rate the deck starts with.
    const auto samples = static_cast<int32_t>(deck->getSampleRate() * 0.01);
    // Clears the constraint on the group alone, past the mixer. The mixer still has it on, so only
    // the restart can put it back.
    group->setDelayCompensationConstraint(false, 0);
    mixer->restartEngine(true);
    expectConstraint(group, true, samples, "after the restart");
}

TEST_F(VSTMixerConstraintTest, ChangingTheConstraintWhileTheEngineRunsLeavesItRunning)
{
    auto root = IPtr<VstProcessRoot>::adopt(new VstProcessRoot());
    auto deck = IPtr<VstDeck>::adopt(new VstDeck(root.get()));
    root->resumeProcessing();
    ASSERT_FALSE(root->isStopped());
    // Both directions are tried, as switching off must not stop the engine either.
    for (bool on : {true, false}) {
        mixer->setDelayCompensationConstraint(on, 0.01);
        EXPECT_EQ(mixer->isDelayCompensationConstrained(), on);
        EXPECT_FALSE(root->isStopped()) << on;
        EXPECT_EQ(root->getPendingRestarts(), 0) << on;
        EXPECT_FALSE(root->isGraphChanged()) << on << ": the restart ran the latency pass";
    }
    // Ends the processing started above before the deck and the root are destroyed.
    root->stopProcessing();
}

TEST_F(VSTMixerConstraintTest, TheInputBusMeteringSwitchAsksForANewMonitoringRouting)
{
    // An idle call works off any routing update left by the fixture's set-up, so the flag seen
    // later comes from the switch alone.
    mixer->idle(0);
    ASSERT_FALSE(mixer->isRoutingUpdatePending());
    mixer->setMapInputBusMetering(true);
    EXPECT_TRUE(mixer->isMapInputBusMetering());
    EXPECT_TRUE(mixer->isRoutingUpdatePending());
    mixer->idle(10);
    EXPECT_FALSE(mixer->isRoutingUpdatePending());
    // Switching back asks for a new routing just as switching on did; the idle call before has
    // cleared the first request.
    mixer->setMapInputBusMetering(false);
    EXPECT_FALSE(mixer->isMapInputBusMetering());
    EXPECT_TRUE(mixer->isRoutingUpdatePending());
}

} // namespace
} // namespace vorn
