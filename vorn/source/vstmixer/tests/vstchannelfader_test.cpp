// Tests of a channel's "volume", "mute" and "inputGain" values driven through the channel strip's
// fader, switch and gain knob as a user does, headless: the channel graph's fader and input stage
// and the direct-monitoring stages follow at once; of a group's mute reaching the channels routed
// into it; of the peak display's click resetting the meters; and of the volume value's law,
// texts and steps.
#include "vstmixer/vstchannel.h"

#include "base/updatehandler.h"
#include "devices/psolohandler.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "gui/app/ukeycode.h"
#include "collect/fmessage.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/utextdisplay.h"
#include "vstmixer/gaincurve.h"
#include "vstmixer/vstchannelcontrols.h"
#include "vstmixer/vstchannelvalues.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstmixer/vstvolumevalue.h"
#include "vstprocessor/vstdirectmonitoringgraph.h"
#include "vstprocessor/vstdirectmonitoringmanager.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstprocesschannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

using controltest::ControlTest;
using controltest::makeBitmap;

class SilentDriver final : public IDirectMonitoringDriver
{
public:
    void setPairGain(PPort*, PPort*, float) override {}
    double commit() override { return 0.0; }
};

class ChannelFaderTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        channel_ = IPtr<VSTAudioChannel>::adopt(new VSTAudioChannel("Audio 01", nullptr, nullptr));
        manager_ = IPtr<VstDirectMonitoringManager>::adopt(
            new VstDirectMonitoringManager(std::make_unique<SilentDriver>()));
        root_ = IPtr<VstDirectMonitoringRoot>::adopt(new VstDirectMonitoringRoot(manager_.get()));
        channel_->createDirectMonitoring(root_);
    }
    void TearDown() override
    {
        ControlTest::TearDown();
        channel_->removeDirectMonitoring(root_);
        channel_ = nullptr;
        root_ = nullptr;
        manager_ = nullptr;
    }
    float graphFader() const { return channel_->getProcessUnit()->getPreSplitter()->targetVolume; }
    bool graphMuted() const { return channel_->getProcessUnit()->getPreSplitter()->muteRamp; }
    float stageGain() const { return channel_->getDirectMonitoringFaderNode()->getGain(); }

    IPtr<VSTAudioChannel> channel_;
    IPtr<VstDirectMonitoringManager> manager_;
    IPtr<VstDirectMonitoringRoot> root_;
};

TEST_F(ChannelFaderTest, TheValuesAreBoundWithTheirTagsAndStartAtUnityAndUnmuted)
{
    UValue* volume = channel_->getValueByName("volume");
    UValue* mute = channel_->getValueByName("mute");
    ASSERT_EQ(volume, channel_->getVolumeValue());
    ASSERT_EQ(mute, channel_->getMuteValue());
    EXPECT_EQ(volume->getTag(), VSTChannel::kVolumeTag);
    EXPECT_EQ(mute->getTag(), VSTChannel::kMuteTag);
    for (UValue* value : {volume, mute}) {
        EXPECT_EQ(value->getControllerObject(), channel_.get());
        EXPECT_TRUE(value->isAutomatable());
        EXPECT_TRUE(value->hasFlag(UValue::kFlagType2));
    }
    EXPECT_EQ(volume->getInt(), 25856);
    EXPECT_FLOAT_EQ(channel_->getVolumeValue()->getGain(), 1.0f);
    EXPECT_EQ(mute->getInt(), 0);
}

TEST_F(ChannelFaderTest, DraggingTheFaderMovesTheGraphsFaderAndTheMonitoringStage)
{
    auto handle = makeBitmap(20, 8, [](int32_t, int32_t) { return 0x808080u; });
    auto* fader = new VstChanFaderControl(URect(0, 0, 20, 160), USlider::kVertical, channel_->getVolumeValue(),
                                          channel_->getMuteValue(), handle, nullptr, nullptr, UPoint(0, 0));
    show(fader);
    USlider::setSliderMode(USlider::kModeJump);
    // Jump to a point low on the fader, then drag further down.
    press(fader, UPoint(10, 120), {moveTo(fader, UPoint(10, 140))});
    const float gain = channel_->getVolumeValue()->getGain();
    ASSERT_LT(gain, 0.5f);
    ASSERT_GT(channel_->getVolumeValue()->getInt(), 0);
    EXPECT_FLOAT_EQ(graphFader(), gain);
    EXPECT_FLOAT_EQ(stageGain(), gain);
    EXPECT_FLOAT_EQ(channel_->getVolume(), gain);
    // Back up to the top: +6 dB.
    press(fader, UPoint(10, 0));
    EXPECT_FLOAT_EQ(graphFader(), 2.0f);
    EXPECT_FLOAT_EQ(stageGain(), 2.0f);
}

TEST_F(ChannelFaderTest, TheMuteSwitchSilencesTheGraphAndTheStageAndTheFaderWaitsBehindIt)
{
    auto strip = makeBitmap(20, 40, [](int32_t, int32_t y) { return y < 20 ? 0x202020u : 0xE0E0E0u; });
    auto* mute = new USwitch(URect(40, 10, 60, 30), channel_->getMuteValue(), strip, kChannelSwitchStyle);
    show(mute);
    press(mute, UPoint(5, 5));
    ASSERT_EQ(channel_->getMuteValue()->getInt(), 1);
    EXPECT_TRUE(channel_->isMuted());
    EXPECT_TRUE(graphMuted());
    EXPECT_EQ(stageGain(), 0.0f);
    // A fader edit while muted reaches the graph, not the stage.
    channel_->getVolumeValue()->editGain(0.5f);
    EXPECT_FLOAT_EQ(graphFader(), channel_->getVolumeValue()->getGain());
    EXPECT_EQ(stageGain(), 0.0f);
    press(mute, UPoint(5, 5));
    EXPECT_FALSE(channel_->isMuted());
    EXPECT_FALSE(graphMuted());
    EXPECT_FLOAT_EQ(stageGain(), channel_->getVolumeValue()->getGain());
}

TEST_F(ChannelFaderTest, TurningTheGainKnobMovesTheGraphsInputStageAndTheStageWaitsForMonitoring)
{
    auto handle = makeBitmap(6, 6, [](int32_t, int32_t) { return 0xFFFFFFu; });
    auto background = makeBitmap(40, 40, [](int32_t, int32_t) { return 0x101010u; });
    auto* knob =
        new VSTInputGain(URect(10, 10, 50, 50), channel_->getInputGainValue(), handle, background, UPoint(0, 0));
    show(knob);
    holdModifiers(UModifier::kShift);
    press(knob, UPoint(20, 20),
          {moveTo(knob, UPoint(20, 0)), moveTo(knob, UPoint(38, 2)), moveTo(knob, UPoint(40, 20))});
    holdModifiers(0);
    ASSERT_NE(channel_->getInputGainValue()->getFloat(), 16383.5f);
    const float gain = channel_->getInputGainValue()->getGain();
    EXPECT_FLOAT_EQ(channel_->getProcessUnit()->getInputSplitter()->targetVolume, gain);
    // Not monitoring: the direct-monitoring input stage stays silent.
    EXPECT_EQ(channel_->getDirectMonitoringInputNode()->getGain(), 0.0f);
    // The phase inverts what the input stage takes.
    channel_->getInputPhaseValue()->editInt(1);
    EXPECT_FLOAT_EQ(channel_->getProcessUnit()->getInputSplitter()->targetVolume, -gain);
    // A click with the reset modifier takes the gain back to 0 dB.
    channel_->getInputPhaseValue()->editInt(0);
    holdModifiers(UModifier::kCtrl);
    press(knob, UPoint(20, 20));
    holdModifiers(0);
    EXPECT_EQ(channel_->getInputGainValue()->getFloat(), 16383.5f);
    EXPECT_FLOAT_EQ(channel_->getProcessUnit()->getInputSplitter()->targetVolume, 1.0f);
}

using PeakDisplayTest = ControlTest;

TEST_F(PeakDisplayTest, ThePeakAndClipValuesShowTheMeterAndAClickOnThePeakResetsIt)
{
    auto output = IPtr<VSTOutputChannel>::adopt(new VSTOutputChannel("Main", nullptr, 20000));
    output->setBusArrangement(ASpeakerArrangement(ASpeakerArrangement::kStereo));
    ASSERT_EQ(output->getValueByName("peak"), output->getPeakValue());
    ASSERT_EQ(output->getPeakValue()->getTag(), VSTChannel::kPeakTag);
    ASSERT_EQ(output->getValueByTag(VSTChannel::kClipTag), output->getClipValue());
    const float over[2] = {1.5f, -0.25f};
    auto feedOver = [&](int64_t at) {
        output->getPeakTap()->feed(0, over, 2);
        ASSERT_TRUE(output->updateMeters(at, false, false));
        EXPECT_FLOAT_EQ(output->getPeakValue()->getFloat(), 1.5f);
        EXPECT_EQ(output->getClipValue()->getInt(), 1);
    };
    const int64_t now = VSTChannelMeter::clockNs();
    ASSERT_NO_FATAL_FAILURE(feedOver(now));
    auto* display = new UTextDisplay(URect(10, 10, 110, 30), 0, output->getPeakValue(), ConstString(""), -1);
    show(display);
    EXPECT_TRUE(display->mouseDown(UPoint(5, 5)));
    EXPECT_EQ(output->getPeakValue()->getFloat(), 0.0f);
    EXPECT_EQ(output->getClipValue()->getInt(), 0);
    // Another display's click is not the channel's.
    FMessage other("TD Mouse Down");
    other.setInt("Tag", VSTChannel::kVolumeTag);
    EXPECT_EQ(output->notify(&other), 0);
    // Clicking the clip indicator resets it too.
    ASSERT_NO_FATAL_FAILURE(feedOver(now + 1000000000));
    output->getClipValue()->editInt(0);
    EXPECT_EQ(output->getPeakValue()->getFloat(), 0.0f);
    EXPECT_EQ(output->getClipValue()->getInt(), 0);
}

TEST(VSTChannelFader, AFaderSetOutsideADragClearsTheHeldMaximaPeakAndClip)
{
    // An output bus's channel meters its two speakers.
    auto channel = IPtr<VSTOutputChannel>::adopt(new VSTOutputChannel("Out", nullptr, 20001));
    channel->setBusArrangement(ASpeakerArrangement(ASpeakerArrangement::kStereo));
    ASSERT_EQ(channel->getMeter().getCount(), 2);
    // A clipping block: the meters hold it.
    const float loud[4] = {1.5f, -1.5f, 1.5f, -1.5f};
    const int64_t now = VSTChannelMeter::clockNs() - 2000000000;
    for (int32_t c = 0; c < 2; ++c)
        channel->getPeakTap()->feed(c, loud, 4);
    channel->updateMeters(now, true, false);
    channel->updateMeters(now + 100000000, true, false);
    ASSERT_GT(channel->getMeter().getMaximum(0), 1.0f);
    ASSERT_TRUE(channel->getMeter().isClipped());
    // Inside a drag the meters keep what they hold.
    VSTVolumeValue* volume = channel->getVolumeValue();
    volume->beginEdit();
    volume->editGain(0.5f);
    EXPECT_GT(channel->getMeter().getMaximum(0), 1.0f);
    EXPECT_TRUE(channel->getMeter().isClipped());
    volume->endEdit(true);
    // A single edit outside one clears them.
    volume->editGain(0.25f);
    EXPECT_EQ(channel->getMeter().getMaximum(0), 0.0f);
    EXPECT_EQ(channel->getMeter().getPeak(), 0.0f);
    EXPECT_FALSE(channel->getMeter().isClipped());
    EXPECT_FLOAT_EQ(channel->getProcessUnit()->getPreSplitter()->targetVolume, volume->getGain());
}

// The clip value across meter passes, the user's reset of the clip and the mixer's resets, with
// the values' queued changes delivered after each step as the GUI's idle does: a reset that
// clears the clip keeps it cleared, a level-only reset keeps it, and an over after a reset (past
// its hold-off) sets it again and it stays.
TEST(VSTChannelClip, TheClipValueFollowsTheOversAndTheResetsInTheOrderTheyCome)
{
    UpdateHandler::instance(true);
    auto* mixer = new VSTMixerDevice();
    auto* channel = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    ASSERT_NE(channel, nullptr);
    ASSERT_GT(channel->getMeter().getCount(), 0);
    ASSERT_NE(channel->getPeakTap(), nullptr);
    // Each pass a second after the last, past any reset's hold-off.
    int64_t passAt = VSTChannelMeter::clockNs();
    const auto pass = [&](float level) {
        const float block[2] = {level, -level};
        for (int32_t c = 0; c < channel->getMeter().getCount(); ++c)
            channel->getPeakTap()->feed(c, block, 2);
        passAt = std::max(passAt, VSTChannelMeter::clockNs()) + 1000000000;
        EXPECT_TRUE(channel->updateMeters(passAt, false, false));
    };
    const auto over = [&] { pass(1.5f); };
    const auto quiet = [&] { pass(0.25f); };
    const auto userReset = [&] { channel->getClipValue()->editInt(0); };
    const auto mixerReset = [&] { mixer->resetMeters(true); };
    const auto levelReset = [&] { mixer->resetMeters(false); };
    struct Case
    {
        const char* sequence;
        std::vector<std::function<void()>> steps;
        bool clipped;
    };
    const Case cases[] = {
        {"an over", {over}, true},
        {"an over, then a quiet pass", {over, quiet}, true},
        {"an over, then the user's reset", {over, userReset}, false},
        {"an over, the user's reset, then a quiet pass", {over, userReset, quiet}, false},
        {"an over, then the mixer's reset", {over, mixerReset}, false},
        {"an over, then the mixer's reset of the levels only", {over, levelReset}, true},
        {"the user's reset, then an over", {userReset, over}, true},
        {"an over, the user's reset, then an over", {over, userReset, over}, true},
        {"an over, the mixer's reset, an over, then a quiet pass", {over, mixerReset, over, quiet}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequence);
        mixerReset();
        UpdateHandler::instance()->triggerDeferedUpdates();
        for (const auto& step : c.steps) {
            step();
            UpdateHandler::instance()->triggerDeferedUpdates();
        }
        EXPECT_EQ(channel->getClipValue()->getInt(), c.clipped ? 1 : 0);
        EXPECT_EQ(channel->getMeter().isClipped(), c.clipped);
    }
    mixer->release();
}

TEST_F(ChannelFaderTest, SettingTheFaderOrMuteInCodeShowsInTheValues)
{
    channel_->setVolume(0.5f);
    EXPECT_NEAR(channel_->getVolumeValue()->getGain(), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(graphFader(), 0.5f);
    channel_->setMute(true);
    EXPECT_EQ(channel_->getMuteValue()->getInt(), 1);
    channel_->setMute(false);
    EXPECT_EQ(channel_->getMuteValue()->getInt(), 0);
}

TEST(VSTVolumeValue, GainsTextsAndStepsFollowTheFaderLaw)
{
    auto value = IPtr<VSTVolumeValue>::adopt(new VSTVolumeValue());
    EXPECT_EQ(value->getInt(), 0);
    float defaultPosition = 0.0f;
    ASSERT_TRUE(value->getDefaultFloat(defaultPosition));
    EXPECT_EQ(defaultPosition, 25856.0f);
    struct Case
    {
        float position;
        int32_t precision;
        const char* text;
    };
    const Case cases[] = {{25856.0f, 4, "0.00"}, {25856.0f, 1, "0.0"}, {0.0f, 4, "-oo"}, {32767.0f, 4, "6.02"},
                          {18688.0f, 4, "-6.02"}};
    for (const Case& c : cases) {
        value->setFloat(c.position);
        value->setPrecision(c.precision);
        String text;
        value->toString(text);
        EXPECT_EQ(std::string(text.text8()), c.text) << c.position << " precision " << c.precision;
        EXPECT_FLOAT_EQ(value->getGain(), float(gGainCurve.positionToGain(c.position)));
    }
    value->setPrecision(4);
    value->fromString(u"-6.02");
    EXPECT_NEAR(value->getGain(), 0.5f, 1e-3f);
    value->fromString(u"12");
    EXPECT_EQ(value->getInt(), 32767);
    value->fromString(u"-120");
    EXPECT_EQ(value->getInt(), 0);
    // One decibel per step; silence stays silent, the top stays at the top.
    value->setGain(1.0f);
    value->increment();
    EXPECT_NEAR(20.0 * std::log10(value->getGain()), 1.0, 1e-3);
    value->decrement();
    value->decrement();
    EXPECT_NEAR(20.0 * std::log10(value->getGain()), -1.0, 1e-3);
    value->setFloat(0.0f);
    value->increment();
    EXPECT_LT(value->getGain(), 1e-40f);
    value->setFloat(32767.0f);
    value->increment();
    EXPECT_EQ(value->getInt(), 32767);
    EXPECT_NEAR(value->getDecibelsAt(1.0f), 6.0206, 1e-3);
    EXPECT_NEAR(value->normalizedFromDecibels(0.0), 25856.0 / 32767.0, 1e-4);
}

// How a test mutes a channel: by an edit of its "mute" value, or by setMute from code.
void muteBy(VSTChannel* channel, bool fromCode, bool on)
{
    if (fromCode)
        channel->setMute(on);
    else
        channel->getMuteValue()->editInt(on ? 1 : 0);
}

TEST(VSTChannelMute, AGroupsMuteReachesItsSourcesWhileMuteGroupSourcesIsOn)
{
    UpdateHandler::instance(true);
    auto* mixer = new VSTMixerDevice();
    auto* group = static_cast<VSTGroupChannel*>(mixer->createChannel(nullptr, kChannelGroup));
    auto* routed = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    auto* other = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    ASSERT_TRUE(group && routed && other);
    {
        EngineLock lock;
        routed->setOutputBus(group->getOwnBus());
    }
    ASSERT_TRUE(group->hasMuteSource(routed));
    EXPECT_FALSE(group->hasMuteSource(other));
    const bool before = PSoloManager::instance().isMuteGroupSources();
    struct Case
    {
        bool fromCode;
        bool followSources;
        bool routedMuted;
    };
    for (const Case c : {Case{false, false, false}, Case{false, true, true}, Case{true, false, false},
                         Case{true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "from code " << c.fromCode << ", sources " << c.followSources);
        PSoloManager::instance().setMuteGroupSources(c.followSources);
        muteBy(group, c.fromCode, true);
        EXPECT_TRUE(group->isMuted());
        EXPECT_EQ(group->getMuteValue()->getInt(), 1);
        EXPECT_TRUE(group->getProcessUnit()->getPreSplitter()->muteRamp);
        EXPECT_EQ(routed->isMuted(), c.routedMuted);
        EXPECT_EQ(routed->getMuteValue()->getInt(), c.routedMuted ? 1 : 0);
        EXPECT_EQ(routed->getProcessUnit()->getPreSplitter()->muteRamp, c.routedMuted);
        EXPECT_FALSE(other->isMuted());
        // Delivering the values' queued changes leaves the mutes as they are.
        UpdateHandler::instance(true)->triggerDeferedUpdates();
        EXPECT_TRUE(group->isMuted());
        EXPECT_EQ(routed->isMuted(), c.routedMuted);
        muteBy(group, c.fromCode, false);
        EXPECT_FALSE(group->isMuted());
        EXPECT_EQ(group->getMuteValue()->getInt(), 0);
        EXPECT_FALSE(routed->isMuted());
        EXPECT_EQ(routed->getMuteValue()->getInt(), 0);
    }
    // Routed elsewhere, the channel no longer follows the group.
    {
        EngineLock lock;
        routed->setOutputBus(nullptr);
    }
    EXPECT_FALSE(group->hasMuteSource(routed));
    group->getMuteValue()->editInt(1);
    EXPECT_FALSE(routed->isMuted());
    PSoloManager::instance().setMuteGroupSources(before);
    mixer->release();
}

TEST(VSTVolumeValue, TheRelativeDisplayCountsFromTheMiddleOfTheRangeAndIsNotCopied)
{
    auto value = IPtr<VSTVolumeValue>::adopt(new VSTVolumeValue());
    value->setFlagBits(VSTVolumeValue::kRelativeDisplay, true);
    value->setFloat(32767.0f / 2.0f);
    String text;
    value->toString(text);
    EXPECT_EQ(std::string(text.text8()), "0.0");
    value->setFloat(25856.0f);
    value->toString(text);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.1f", -value->getDecibelsAt(0.5f));
    EXPECT_EQ(std::string(text.text8()), expected);
    // Three decibels above the middle.
    value->fromString(u"3");
    EXPECT_NEAR(20.0 * std::log10(value->getGain()), value->getDecibelsAt(0.5f) + 3.0, 1e-3);
    value->fromString(u"loud");
    EXPECT_NEAR(20.0 * std::log10(value->getGain()), value->getDecibelsAt(0.5f) + 3.0, 1e-3) << "no number: unchanged";
    auto copy = IPtr<VSTVolumeValue>::adopt(static_cast<VSTVolumeValue*>(value->clone()));
    EXPECT_FALSE(copy->hasFlag(VSTVolumeValue::kRelativeDisplay));
    EXPECT_EQ(copy->getFloat(), value->getFloat());
}

// At the bottom of the fader the gain is 0, whose level has no number: the relative display
// shows silence as the plain one does, where it showed the text of minus infinity.
TEST(VSTVolumeValue, TheRelativeDisplayShowsSilenceAsSilence)
{
    auto value = IPtr<VSTVolumeValue>::adopt(new VSTVolumeValue());
    value->setFlagBits(VSTVolumeValue::kRelativeDisplay, true);
    String text;
    value->setFloat(0.0f);
    value->toString(text);
    EXPECT_EQ(std::string(text.text8()), "-oo");
    // The lowest position with a gain counts from the middle as every other does.
    value->setFloat(1.0f);
    value->toString(text);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.1f", value->getDecibelsAt(float(1.0 / 32767.0)) -
                                                          value->getDecibelsAt(0.5f));
    EXPECT_EQ(std::string(text.text8()), expected);
}

// The silence the relative display shows reads back as silence, as in the plain display.
TEST(VSTVolumeValue, TheRelativeDisplaysSilenceReadsBack)
{
    auto value = IPtr<VSTVolumeValue>::adopt(new VSTVolumeValue());
    value->setFlagBits(VSTVolumeValue::kRelativeDisplay, true);
    value->fromString(u"3");
    ASSERT_GT(value->getFloat(), 0.0f);
    value->fromString(u"-oo");
    EXPECT_EQ(value->getFloat(), 0.0f);
    String text;
    value->toString(text);
    EXPECT_EQ(std::string(text.text8()), "-oo");
}

} // namespace
} // namespace vorn
