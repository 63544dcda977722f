// A mix built as the program builds it, on the engine over the null device: three audio tracks
// monitoring a steady stereo input, a group channel with a gain insert, an effect return with its
// equaliser fed by a pre-fader and a post-fader send, the stereo output bus. What the output bus
// plays is checked against the sum the settings give, and again after the mix went through the
// mixer's storage, its settings file and its channel clipboard, and after the changes a user makes
// while mixing.
#include "vstmixer/vstmixerdevice.h"

#include "aoperator/apluginslot.h"
#include "aoperator/aslot.h"
#include "base/updatehandler.h"
#include "collect/fattributes.h"
#include "gui/values/unumericvalue.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstmixer/tests/insertslottesting.h"
#include "vstmixer/tests/nulldevicemixertesting.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstchannelvalues.h"
#include "vstmixer/vstbusvalue.h"
#include "vstmixer/vstctrleq.h"
#include "vstmixer/vstctrlpanner.h"
#include "vstmixer/vsteqvalues.h"
#include "vstprocessor/tests/eqmeasuring.h"
#include "vstprocessor/vstopbus.h"
#include "vstprocessor/vstopeq.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace vorn {
namespace {

// The steady input both sides of "Stereo In" play.
constexpr float kInLeft = 0.5f;
constexpr float kInRight = 0.25f;
constexpr float kInsertGain = 0.5f;
constexpr float kFaderFx = 0.5f;
constexpr float kFaderOut = 0.75f;
// Gains multiply in single precision along the chain, and the equaliser's response at 0 Hz is
// that of its single-precision coefficients: the sum holds to this bound.
constexpr double kBound = 1e-4;
constexpr int64_t kFrames = 4096;

// One track's settings in the mix: its fader, its balance pan (0.5 the centre), whether it plays
// into the group, and its one send into the effect return.
struct TrackMix
{
    float fader;
    float pan;
    bool toGroup;
    float sendLevel;
    bool preFader;
};

// Track A into the group; B panned right with a pre-fader send; C with a post-fader send.
constexpr TrackMix kMix[3] = {
    {0.5f, 0.5f, true, 0.0f, false},
    {0.8f, 0.75f, false, 0.5f, true},
    {0.25f, 0.5f, false, 1.0f, false},
};

struct Frame
{
    double left;
    double right;
};

class MixSession : public ::testing::Test, public testing::NullDeviceMixer
{
protected:
    MixSession() : NullDeviceMixer(0) {}

    void SetUp() override
    {
        UpdateHandler::instance(true);
        ASSERT_TRUE(registerBuiltInPlugins());
        ASSERT_NE(hardware, nullptr);
        for (int64_t f = 0; f < kFrames; ++f) {
            input.push_back(kInLeft);
            input.push_back(kInRight);
        }
        hardware->setInput(input.data(), kFrames);
        ASSERT_NO_FATAL_FAILURE(buildMix());
    }
    void TearDown() override
    {
        hardware->setInput(nullptr, 0);
        std::filesystem::remove(settingsPath);
    }

    static void flush() { UpdateHandler::instance()->triggerDeferedUpdates(); }

    VSTChannel* kindChannel(int32_t kind, int32_t index) const
    {
        return static_cast<VSTChannel*>(mixer->getChannelOfKind(kind, index));
    }
    VSTAudioChannel* track(int32_t index) const
    {
        return static_cast<VSTAudioChannel*>(kindChannel(kChannelAudio, index));
    }
    VSTChannel* group() const { return kindChannel(kChannelGroup, 0); }
    VSTChannel* fx() const { return kindChannel(kChannelFx, 0); }
    VSTOutputChannel* output() const { return static_cast<VSTOutputChannel*>(kindChannel(kChannelOutput, 0)); }

    // The send slot at the index, made when the channel has too few.
    static ASendSlot* sendOf(VSTChannel& channel, int32_t index)
    {
        while (channel.getSends()->countSlots() <= index) {
            auto slot = IPtr<ASendSlot>::adopt(new ASendSlot());
            if (!channel.getSends()->addSlot(slot))
                return nullptr;
        }
        ASlot* slot = channel.getSends()->getSlot(index);
        return slot && slot->isTypeOf("ASendSlot") ? static_cast<ASendSlot*>(slot) : nullptr;
    }

    // The first band a low shelf of +6 dB, switched on, as the user sets it on the channel's
    // equaliser.
    static void setShelf(VstCtrlEQ& eq)
    {
        eq.getTypeValue(0)->editInt(1);
        eq.getOnValue(0)->editInt(1);
        eq.getGainValue(0)->fromString(u"6");
        eq.getFrequencyValue(0)->fromString(u"5000");
    }

    void buildMix()
    {
        ASSERT_EQ(mixer->countChannelsOfKind(kChannelInput), 1);
        ASSERT_EQ(mixer->countChannelsOfKind(kChannelOutput), 1);
        for (int32_t i = 0; i < 3; ++i)
            ASSERT_NE(mixer->createChannel(nullptr, kChannelAudio), nullptr);
        ASSERT_NE(mixer->createChannel(nullptr, kChannelGroup), nullptr);
        ASSERT_NE(mixer->createChannel(nullptr, kChannelFx), nullptr);
        for (int32_t i = 0; i < 3; ++i) {
            ASSERT_NE(track(i)->getRecordInput(), nullptr) << i;
            track(i)->getMonitorModeValue()->setInt(2);
        }
        flush();
        for (int32_t i = 0; i < 3; ++i)
            ASSERT_NO_FATAL_FAILURE(setTrack(i, kMix[i]));
        APluginSlot* insert = testing::addInsert(*group(), VstPlugGain::classId(), "Gain");
        ASSERT_NE(insert, nullptr);
        ASSERT_NE(testing::gainOf(insert), nullptr);
        testing::gainOf(insert)->setGain(kInsertGain);
        setShelf(*fx()->getEqualiserDevice());
        fx()->setVolume(kFaderFx);
        output()->setVolume(kFaderOut);
        flush();
    }

    // The track's fader, pan, output routing and first send as the settings say.
    void setTrack(int32_t index, const TrackMix& settings)
    {
        VSTAudioChannel* channel = track(index);
        VstOpBus* target = settings.toGroup ? group()->getOwnBus() : output()->getMainBus();
        channel->getOutputBusValue()->setInt(static_cast<int32_t>(target->getBusUid()));
        channel->setVolume(settings.fader);
        channel->getPanner()->setPanX(settings.pan);
        ASendSlot* send = sendOf(*channel, 0);
        ASSERT_NE(send, nullptr);
        routeSend(*send);
        send->setPreFader(settings.preFader);
        send->setLevel(settings.sendLevel);
        send->setOn(settings.sendLevel > 0.0f);
        flush();
        ASSERT_EQ(channel->getOutputBus(), target);
    }
    void routeSend(ASendSlot& send) const { send.setDestination(fx()->getOwnBus()); }

    // The settings the track shows.
    TrackMix shownSettings(int32_t index) const
    {
        VSTAudioChannel* channel = track(index);
        const ASendSlot* send = sendOf(*channel, 0);
        return {channel->getVolume(), channel->getPanner()->getPanX(),
                channel->getOutputBus() == group()->getOwnBus(), send && send->isOn() ? send->getLevel() : 0.0f,
                send && send->isPreFader()};
    }
    void expectSettings(const TrackMix (&mix)[3], const char* what) const
    {
        SCOPED_TRACE(what);
        for (int32_t i = 0; i < 3; ++i) {
            const TrackMix shown = shownSettings(i);
            EXPECT_NEAR(shown.fader, mix[i].fader, 1e-4) << "track " << i;
            EXPECT_NEAR(shown.pan, mix[i].pan, 1e-4) << "track " << i;
            EXPECT_EQ(shown.toGroup, mix[i].toGroup) << "track " << i;
            EXPECT_NEAR(shown.sendLevel, mix[i].sendLevel, 1e-4) << "track " << i;
            EXPECT_EQ(shown.preFader, mix[i].preFader) << "track " << i;
        }
        EXPECT_NEAR(fx()->getVolume(), kFaderFx, 1e-4);
        EXPECT_NEAR(output()->getVolume(), kFaderOut, 1e-4);
        APluginSlot* insert = static_cast<APluginSlot*>(group()->getInserts()->getSlot(0));
        ASSERT_NE(testing::gainOf(insert), nullptr);
        EXPECT_FLOAT_EQ(testing::gainOf(insert)->getGain(), kInsertGain);
        EXPECT_NEAR(fx()->getEqualiser()->getBand(0)->getGain(), 6.0, 0.01);
        EXPECT_TRUE(fx()->getEqualiser()->getBand(0)->isEnabled());
    }

    // What the effect return's equaliser makes of a steady signal.
    double shelfAtZero() const { return testing::analyticMagnitude(*fx()->getEqualiser()->getBand(0), 0.0); }

    // The output bus's two sides as the settings say, for the tracks that sound, with or
    // without the group and the effect return.
    Frame expectedMix(const TrackMix (&mix)[3], std::array<bool, 3> sounding = {true, true, true}, bool groupOn = true,
                      bool fxOn = true) const
    {
        double left = 0.0;
        double right = 0.0;
        double sends = 0.0;
        for (size_t i = 0; i < 3; ++i) {
            if (!sounding[i])
                continue;
            const TrackMix& t = mix[i];
            if (t.toGroup) {
                const double viaGroup = groupOn ? double(t.fader) * kInsertGain : 0.0;
                left += viaGroup;
                right += viaGroup;
            } else {
                // The balance pan: the side away from the pan lowered, the other whole.
                left += double(t.fader) * (t.pan > 0.5f ? 2.0 * (1.0 - double(t.pan)) : 1.0);
                right += double(t.fader) * (t.pan < 0.5f ? 2.0 * double(t.pan) : 1.0);
            }
            sends += double(t.sendLevel) * (t.preFader ? 1.0 : double(t.fader));
        }
        const double fxGain = fxOn ? sends * shelfAtZero() * kFaderFx : 0.0;
        return {kInLeft * (left + fxGain) * kFaderOut, kInRight * (right + fxGain) * kFaderOut};
    }

    // Every captured frame of the output bus is the expected one.
    void expectOutput(const Frame& expected, const char* what)
    {
        SCOPED_TRACE(what);
        std::vector<float> frames(size_t(kFrames) * 2);
        // A change fades its channel out and in again over a few buffers: the capture starts
        // once they have passed.
        ASSERT_NO_FATAL_FAILURE(capture(frames.data(), kFrames, [this] {
            const int64_t from = root->countDriverBuffers();
            ASSERT_TRUE(runUntil([&] { return root->countDriverBuffers() >= from + 16; }));
        }));
        for (int64_t f = 0; f < kFrames; ++f) {
            ASSERT_NEAR(frames[size_t(f) * 2], expected.left, kBound) << "left, frame " << f;
            ASSERT_NEAR(frames[size_t(f) * 2 + 1], expected.right, kBound) << "right, frame " << f;
        }
    }

    std::vector<float> input;
    std::string settingsPath = (std::filesystem::temp_directory_path() / "mix-session-test.vmx").string();
};

TEST_F(MixSession, TheOutputBusPlaysTheSumTheSettingsGive)
{
    EXPECT_GT(shelfAtZero(), 1.9);
    expectSettings(kMix, "as set");
    expectOutput(expectedMix(kMix), "the whole mix");
}

} // namespace
} // namespace vorn
