// End-to-end tests of the mixer over the null device, on one thread and on several: an audio
// channel made through the engine device plays through "Stereo Out" to the device sample by
// sample, its meter built from the skin shows what it plays after the mixer's idle ticks, a
// frozen one plays its freeze file, and "Stereo In" feeds its recorder from the device.
#include "vstmixer/vstmixerdevice.h"

#include "aoperator/aslot.h"
#include "collect/fmessage.h"

#include "velkor/pvelkordevice.h"
#include "velkor/pvelkormanager.h"
#include "velkor/tests/velkortesting.h"
#include "vstmixer/tests/channeldefinestesting.h"
#include "vstmixer/tests/nulldevicemixertesting.h"
#include "vstmixer/tests/skinbitmapstesting.h"
#include "vstmixer/gaincurve.h"
#include "vstmixer/vstcontrolclasses.h"
#include "vstmixer/vstmeterscale.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/uiwizard.h"
#include "vstmixer/vstbusvalue.h"
#include "vstprocessor/iaudioplaybackstream.h"
#include "vstprocessor/vstdeck.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstoprecorder.h"
#include "vstprocessor/vstoptrack.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstprocessbus.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/vstprocessroot.h"
#include "vstprocessor/vstopfreezeplayer.h"
#include "vstprocessor/vstprocesstimer.h"
#include "vstprocessor/vstrecorder.h"

#include "audio/primitives/optaudioprimitives.h"
#include "transport/tscrubclockprovider.h"
#include "audio/primitives/optchannelsplitter.h"
#include "storage/fdefaultpool.h"
#include "base/updatehandler.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing::VelkorComponent;

// A sine with a period of 100 frames, its right channel a quarter period on.
float sineSample(int64_t frame, int32_t channel)
{
    return static_cast<float>(0.5 * std::sin(2.0 * M_PI * double((frame + channel * 25) % 100) / 100.0));
}

// Plays the sine on from block to block, whatever position it is asked for: with the transport
// stopped the engine asks for the same position every block.
class SineStream final : public IAudioPlaybackStream
{
public:
    bool pullSamples(int64_t start, int64_t end, int16_t channelCount, float* const* buffers) override
    {
        const int64_t made = made_.load(std::memory_order_relaxed);
        for (int32_t c = 0; c < channelCount; ++c)
            for (int64_t i = 0; i < end - start; ++i)
                buffers[c][i] = sineSample(made + i, c);
        made_.store(made + (end - start), std::memory_order_relaxed);
        return true;
    }

private:
    std::atomic<int64_t> made_{0};
};

// The engine over the null device as the program starts it, on one thread or several.
class MixerOverNullDevice : public ::testing::TestWithParam<int>, public testing::NullDeviceMixer
{
protected:
    MixerOverNullDevice() : NullDeviceMixer(GetParam()) {}

    VSTOutputChannel* stereoOut() const
    {
        return static_cast<VSTOutputChannel*>(mixer->getChannelOfKind(kChannelOutput, 0));
    }

    // The audio channel's track plays the sine, also while the transport stands, as long as
    // this lives: however the test ends, the track lets go of the stream before it goes, while
    // the engine's thread runs on.
    class PlayingSine
    {
    public:
        PlayingSine(VstDeck* engine, VSTAudioChannel* channel) : engine_(engine), track_(channel->getTrack())
        {
            engine_->suspendProcessing();
            track_->setStream(&sine_);
            track_->setPlayWhileStopped(1);
            engine_->resumeProcessing();
        }
        ~PlayingSine()
        {
            engine_->suspendProcessing();
            track_->setStream(nullptr);
            engine_->resumeProcessing();
        }
        PlayingSine(const PlayingSine&) = delete;
        PlayingSine& operator=(const PlayingSine&) = delete;

    private:
        VstDeck* engine_;
        IPtr<VstOpTrack> track_;
        SineStream sine_;
    };

    // Plays the sine through the audio channel's track and checks, frame by frame, what the
    // device plays.
    void playsTheSineToTheDevice(VSTAudioChannel* channel)
    {
        PlayingSine playing(deck.get(), channel);
        devicePlaysTheSine("the sine");
    }

    // Captures what the device plays and checks it: silence until the source plays, then the
    // sine exactly, every frame the one after the frame before (the fade-in of a restart may
    // come first: the steady part is checked from the first full sine period on). "Exactly" is
    // up to the anti-denormal offset of 1e-10 that the channel's panner, a hosted plug-in, gets
    // added to an input block that ends in an exact zero.
    void devicePlaysTheSine(const char* source)
    {
        constexpr int64_t kFrames = 8192;
        constexpr float kOffset = 1.5e-10f;
        std::vector<float> played(size_t(kFrames * 2), 99.0f);
        ASSERT_NO_FATAL_FAILURE(capture(played.data(), kFrames));
        size_t first = 0;
        while (first < size_t(kFrames) && std::fabs(played[first * 2]) <= kOffset &&
               std::fabs(played[first * 2 + 1]) <= kOffset)
            ++first;
        const size_t steady = first + size_t(manager->getBlockSize()) * 2;
        ASSERT_LT(steady + 1000, size_t(kFrames)) << source << " came too late";
        int64_t phase = -1;
        for (int64_t k = 0; k < 100 && phase < 0; ++k)
            if (std::fabs(played[steady * 2] - sineSample(k, 0)) <= kOffset &&
                std::fabs(played[steady * 2 + 1] - sineSample(k, 1)) <= kOffset)
                phase = k;
        ASSERT_GE(phase, 0) << "frame " << steady << " is not " << source;
        for (size_t f = steady; f < size_t(kFrames); ++f) {
            const int64_t at = phase + int64_t(f - steady);
            ASSERT_NEAR(played[f * 2], sineSample(at, 0), kOffset) << "frame " << f;
            ASSERT_NEAR(played[f * 2 + 1], sineSample(at, 1), kOffset) << "frame " << f;
        }
    }

};

TEST_P(MixerOverNullDevice, TheBusChannelsRunUnderTheProcessingRoot)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_EQ(root->isMultiprocessing(), GetParam() == 1 && VstProcessRoot::hasSeveralProcessors());
    VSTOutputChannel* output = stereoOut();
    auto* input = static_cast<VSTInputChannel*>(mixer->getChannelOfKind(kChannelInput, 0));
    ASSERT_NE(output, nullptr);
    ASSERT_NE(input, nullptr);
    // Output: the main bus into the channel's unit, the unit into the driver-side bus, which the
    // channel's device output unit schedules; both units are children of the root.
    VstProcessChannel* outputUnit = output->getProcessUnit();
    ASSERT_NE(outputUnit, nullptr);
    EXPECT_EQ(output->getChannelBus(), output->getMainBus());
    EXPECT_EQ(output->getOutputBus(), output->getDriverBus());
    EXPECT_EQ(output->getOutputsProcessor()->getOperator(), output->getDriverBus());
    EXPECT_EQ(outputUnit->getParent(), root.get());
    EXPECT_EQ(output->getOutputsProcessor()->getParent(), root.get());
    EXPECT_EQ(output->getOutputsProcessor()->getSource(0), outputUnit);
    // Input: the device input bus into the channel's unit, the unit into the recorder, which the
    // channel's recorder unit schedules.
    VstProcessChannel* inputUnit = input->getProcessUnit();
    ASSERT_NE(inputUnit, nullptr);
    EXPECT_EQ(input->getChannelBus(), input->getInputBus());
    EXPECT_EQ(input->getOutputBus(), input->getRecorder());
    EXPECT_EQ(input->getRecorderProcessor()->getOperator(), input->getRecorder());
    EXPECT_STREQ(input->getRecorder()->getName().text8(), "Stereo In");
    EXPECT_EQ(inputUnit->getParent(), root.get());
    EXPECT_EQ(input->getRecorderProcessor()->getParent(), root.get());
    EXPECT_EQ(input->getRecorderProcessor()->getSource(0), inputUnit);
    // Removing the channels takes their units out of the root.
    IPtr<VstProcessUnit> kept(output->getOutputsProcessor());
    mixer->removeChannel(output);
    EXPECT_EQ(kept->getParent(), nullptr);
}

TEST_P(MixerOverNullDevice, TheScrubClockAdvancesWithEveryProcessedBlock)
{
    ASSERT_NE(hardware, nullptr);
    EXPECT_EQ(root->getBlockHook(), static_cast<IVstBlockHook*>(mixer));
    TScrubClockProvider* clock = mixer->getScrubClock();
    ASSERT_NE(clock, nullptr);
    // A request for full speed forward: the engine's blocks ramp the clock up and move its
    // position on, block by block, with no call from outside the engine.
    clock->onTransportStop(true);
    clock->start(0.0, true, 1.0, -1.0);
    const double before = clock->getPositionSamples();
    ASSERT_TRUE(runUntil([&] { return clock->getPositionSamples() > before + 4 * manager->getBlockSize(); }))
        << "position " << clock->getPositionSamples();
    EXPECT_GT(clock->getSpeed(), 0.0);
}

TEST_P(MixerOverNullDevice, AnAudioChannelPlaysThroughStereoOutToTheDeviceSampleBySample)
{
    ASSERT_NE(hardware, nullptr);
    VSTOutputChannel* output = stereoOut();
    ASSERT_NE(output, nullptr);
    ASSERT_STREQ(output->getDeviceNodeName(), "Stereo Out");
    ASSERT_EQ(output->getDriverBus()->getPin(1)->countConnections(), 1);

    // Made as a track makes its channel: through the engine device.
    FNode* node = deck->createChannel(1, 0);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->isTypeOf("VSTAudioChannel"));
    auto* channel = static_cast<VSTAudioChannel*>(node);
    EXPECT_EQ(channel->getOutputBus(), output->getMainBus());
    EXPECT_EQ(channel->getOutputBusValue()->getChosenBus(), output->getMainBus());
    EXPECT_EQ(channel->getProcessUnit()->getParent(), root.get());
    // Its track records from "Stereo In", whose recorder unit now feeds the channel's unit.
    auto* input = static_cast<VSTInputChannel*>(mixer->getChannelOfKind(kChannelInput, 0));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(channel->getRecordInput(), input->getRecorder());

    playsTheSineToTheDevice(channel);

    EXPECT_TRUE(deck->removeChannel(channel));
}

// A strip's meter as the skin builds it for a channel.
const char* const kMeterSkin = R"(<skin>
<templates>
  <template name="ChannelMeter" size="0,0,100,100"><control class="VstMeter" name="vuCount" size="0,0,40,80" bitmap="bmBar"/></template>
</templates>
</skin>)";

TEST_P(MixerOverNullDevice, AnAudioChannelsMeterFromTheSkinShowsTheSineItPlaysAfterTheMixersIdleTicks)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_TRUE(registerVSTControls());
    testing::TestSkinResources bitmaps;
    skintest::ParsedSkin skin;
    skintest::parseSkin(kMeterSkin, skin);
    ASSERT_TRUE(skin.ok) << skin.error;
    skin.description->resolveTemplates();
    auto wizard = IPtr<UIWizard>::adopt(new UIWizard);
    wizard->setDescription(skin.description);

    FNode* node = deck->createChannel(1, 0);
    ASSERT_NE(node, nullptr);
    auto* channel = static_cast<VSTAudioChannel*>(node);
    auto top = IPtr<UView>::adopt(wizard->createView("ChannelMeter", channel->getController()));
    ASSERT_NE(top, nullptr);
    auto* meter = static_cast<VstMeterScale*>(top->getFirstSubView());
    ASSERT_NE(meter, nullptr);
    ASSERT_TRUE(meter->isTypeOf("VstMeterScale"));
    std::vector<VstMeterBitmapScale*> bars;
    for (UView* bar = meter->getFirstSubView(); bar; bar = meter->getNextSubView(bar))
        bars.push_back(static_cast<VstMeterBitmapScale*>(bar));
    ASSERT_EQ(bars.size(), 2u);
    UFloatValue* left = channel->findMeterValue("meter0");
    UFloatValue* right = channel->findMeterValue("meter1");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(bars[0]->getNormalizedValue(), 0.0f);
    // The sine reaches "Stereo Out" as it is: the output channel's meter shows it too.
    ASSERT_NE(stereoOut(), nullptr);
    UFloatValue* out = stereoOut()->findMeterValue("meter1");
    ASSERT_NE(out, nullptr);

    // Both sides of the sine reach 0.5 exactly; the mixer's idle ticks run the meter passes.
    float peak = 0.0f;
    for (int64_t k = 0; k < 100; ++k)
        peak = std::max({peak, std::fabs(sineSample(k, 0)), std::fabs(sineSample(k, 1))});
    {
        PlayingSine playing(deck.get(), channel);
        ASSERT_TRUE(runUntil(
            [&] { return left->getFloat() == peak && right->getFloat() == peak && out->getFloat() == peak; }))
            << left->getFloat() << " " << right->getFloat() << " " << out->getFloat();
        for (VstMeterBitmapScale* bar : bars)
            EXPECT_NEAR(bar->getNormalizedValue(), gGainCurve.meterPosition(peak), 1e-6);
        EXPECT_EQ(channel->getClipValue()->getInt(), 0);
    }
    // Without the sine the levels fall off, and the bars with them.
    ASSERT_TRUE(runUntil([&] { return left->getFloat() < peak * 0.5f && right->getFloat() < peak * 0.5f; }))
        << left->getFloat() << " " << right->getFloat();
    EXPECT_LT(bars[0]->getNormalizedValue(), gGainCurve.meterPosition(peak * 0.5f));
    top = nullptr;
    EXPECT_TRUE(deck->removeChannel(channel));
}

TEST_P(MixerOverNullDevice, AnAudioChannelPlaysThroughAGroupAndStereoOutToTheDeviceSampleBySample)
{
    ASSERT_NE(hardware, nullptr);
    VSTOutputChannel* output = stereoOut();
    ASSERT_NE(output, nullptr);
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->getOutputBus(), output->getMainBus());
    ASSERT_EQ(group->getProcessUnit()->getParent(), root.get());
    FNode* node = deck->createChannel(1, 0);
    ASSERT_NE(node, nullptr);
    auto* channel = static_cast<VSTAudioChannel*>(node);
    // The user picks the group in the channel's output menu.
    channel->getOutputBusValue()->setInt(group->getOwnBus()->getBusUid());
    UpdateHandler::instance()->triggerDeferedUpdates();
    ASSERT_EQ(channel->getOutputBus(), group->getOwnBus());
    ASSERT_EQ(output->getMainBus()->countSources(), 1) << "only the group plays into Stereo Out";

    playsTheSineToTheDevice(channel);

    EXPECT_TRUE(deck->removeChannel(channel));
    EXPECT_TRUE(mixer->removeChannel(group));
}

TEST_P(MixerOverNullDevice, ASendAddedToARunningChannelCarriesItThroughAnFxChannelSampleBySample)
{
    ASSERT_NE(hardware, nullptr);
    VSTOutputChannel* output = stereoOut();
    ASSERT_NE(output, nullptr);
    VSTChannel* fx = mixer->createChannel(nullptr, kChannelFx);
    ASSERT_NE(fx, nullptr);
    FNode* node = deck->createChannel(1, 0);
    ASSERT_NE(node, nullptr);
    auto* channel = static_cast<VSTAudioChannel*>(node);
    // The channel's own output plays nowhere: only its send can reach the device.
    channel->getOutputBusValue()->setInt(0);
    UpdateHandler::instance()->triggerDeferedUpdates();
    ASSERT_EQ(channel->getOutputBus(), nullptr);

    auto* send = new ASendSlot();
    ASSERT_TRUE(channel->getSends()->addSlot(send));
    send->release();
    send->setDestination(fx->getOwnBus());
    send->setOn(true);
    ASSERT_EQ(channel->getProcessUnit()->getParent(), root.get());
    ASSERT_EQ(channel->getProcessUnit()->getSendTarget(0), fx->getOwnBus());

    playsTheSineToTheDevice(channel);

    EXPECT_TRUE(deck->removeChannel(channel));
    EXPECT_TRUE(mixer->removeChannel(fx));
}

TEST_P(MixerOverNullDevice, ABuiltSendOfANewChannelCarriesItThroughAnFxChannelSampleBySample)
{
    ASSERT_NE(hardware, nullptr);
    testing::ChannelDefines defines;
    VSTChannel* fx = mixer->createChannel(nullptr, kChannelFx);
    ASSERT_NE(fx, nullptr);
    FNode* node = deck->createChannel(1, 0);
    ASSERT_NE(node, nullptr);
    auto* channel = static_cast<VSTAudioChannel*>(node);
    ASSERT_EQ(channel->getSends()->countSlots(), 4);
    ASSERT_EQ(channel->getInserts()->countSlots(), 5);
    channel->getOutputBusValue()->setInt(0);
    UpdateHandler::instance()->triggerDeferedUpdates();
    ASSERT_EQ(channel->getOutputBus(), nullptr);

    // The second built send, routed and switched on as the user does it.
    auto* send = static_cast<ASendSlot*>(channel->getSends()->getSlot(1));
    send->setDestination(fx->getOwnBus());
    send->setOn(true);
    ASSERT_EQ(channel->getProcessUnit()->getSendTarget(1), fx->getOwnBus());

    playsTheSineToTheDevice(channel);

    EXPECT_TRUE(deck->removeChannel(channel));
    EXPECT_TRUE(mixer->removeChannel(fx));
}

TEST_P(MixerOverNullDevice, StereoInFeedsItsRecorderFromTheDevice)
{
    ASSERT_NE(hardware, nullptr);
    auto* input = static_cast<VSTInputChannel*>(mixer->getChannelOfKind(kChannelInput, 0));
    ASSERT_NE(input, nullptr);
    VstOpRecorder* recorder = input->getRecorder();
    ASSERT_GT(recorder->getRingFrames(), 0);
    // The captured range's end, the latest captured position, moves on with every block the
    // recorder captures (its first position moves only once the ring is full, seconds after each
    // start). A busy machine may stall the engine meanwhile, and the mixer's idle tick restarts
    // it; a restart starts the engine position, and the range's end with it, from 0 again. So the
    // progress is measured again from a stall and from wherever the end falls back.
    const int64_t block = manager->getBlockSize();
    int64_t from = 0;
    int64_t end = std::numeric_limits<int64_t>::max();
    int64_t stalls = -1;
    ASSERT_TRUE(runUntil([&] {
        int64_t first = 0;
        int32_t count = 0;
        if (!recorder->getCapturedRange(first, count))
            return false;
        const int64_t previous = end;
        const int64_t stallsNow = root->countStalls();
        end = first + count;
        if (end < previous || stallsNow != stalls) {
            stalls = stallsNow;
            from = end;
        }
        return end >= from + 4 * block;
    })) << "the range ends at " << end << ", measured from " << from;
    // The null device's inputs are silent: so is what was captured.
    std::vector<float> captured(size_t(block) * 2, 1.0f);
    ASSERT_TRUE(recorder->read(end - block, int32_t(block), captured.data()));
    for (float sample : captured)
        ASSERT_EQ(sample, 0.0f);
}

TEST_P(MixerOverNullDevice, AFrozenAudioChannelPlaysItsFileToTheDeviceSampleBySample)
{
    ASSERT_NE(hardware, nullptr);
    ASSERT_NE(VSTRecorder::instance(), nullptr);
    // The freeze file: the sine from the project start on, long enough for the capture.
    const std::string path = ::testing::TempDir() + "frozen_over_null_device.wav";
    constexpr int64_t kFileFrames = 400000;
    {
        SF_INFO info{};
        info.samplerate = static_cast<int32_t>(manager->getSampleRate());
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        std::vector<float> data(size_t(kFileFrames * 2));
        for (int64_t f = 0; f < kFileFrames; ++f)
            for (int32_t c = 0; c < 2; ++c)
                data[size_t(f * 2 + c)] = sineSample(f, c);
        sf_writef_float(file, data.data(), kFileFrames);
        sf_close(file);
    }
    FNode* node = deck->createChannel(1, 0);
    ASSERT_NE(node, nullptr);
    auto* channel = static_cast<VSTAudioChannel*>(node);
    // Installed as a freeze installs it, with the engine held.
    deck->suspendProcessing();
    channel->setFrozenStream(path);
    deck->resumeProcessing();
    ASSERT_TRUE(channel->getProcessUnit()->isFrozen());

    // The engine clock runs from position 0, as a started transport makes it; however the test
    // ends, the channel is thawed and the clock reset.
    VstProcessTimer* clock = VstProcessTimer::getInstance();
    clock->setReference(double(VstProcessTimer::nowNs()) * 1e-9, 0.0);
    {
        struct Thaw
        {
            VstDeck* engine;
            VSTAudioChannel* frozen;
            VstProcessTimer* clock;
            ~Thaw()
            {
                engine->suspendProcessing();
                frozen->setFrozenStream("");
                clock->reset();
                engine->resumeProcessing();
            }
        } thaw{deck.get(), channel, clock};
        devicePlaysTheSine("the file");
    }
    EXPECT_TRUE(deck->removeChannel(channel));
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Threads, MixerOverNullDevice, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param ? "Several" : "One"; });

} // namespace
} // namespace vorn
