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
#include "base/fstring.h"
#include "collect/fattributes.h"
#include "collect/utranslator.h"
#include "gui/values/unumericvalue.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstmixer/tests/channeldefinestesting.h"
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
#include "vstprocessor/vstopvelkorbus.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// The channels build their racks from the product's defines, as the program's do: sends to set
// and to keep are there before a project or a settings file fills them.
class MixSession : public ::testing::Test, public testing::ChannelDefines, public testing::NullDeviceMixer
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
        ASSERT_NO_FATAL_FAILURE(monitorTracks());
        for (int32_t i = 0; i < 3; ++i)
            ASSERT_NO_FATAL_FAILURE(setTrack(i, kMix[i]));
        ASSERT_GT(group()->getInserts()->countSlots(), 0);
        auto* insert = static_cast<APluginSlot*>(group()->getInserts()->getSlot(0));
        insert->setPluginOperator(testing::newPlugin(VstPlugGain::classId(), "Gain"));
        ASSERT_NE(testing::gainOf(insert), nullptr);
        testing::gainOf(insert)->setGain(kInsertGain);
        setShelf(*fx()->getEqualiserDevice());
        fx()->setVolume(kFaderFx);
        output()->setVolume(kFaderOut);
        flush();
    }

    // Input monitoring is switched on for the session and is no stored setting: a restore
    // switches it off, and the session switches it on again.
    void monitorTracks()
    {
        for (int32_t i = 0; i < 3; ++i) {
            ASSERT_NE(track(i)->getRecordInput(), nullptr) << i;
            track(i)->getMonitorModeValue()->setInt(2);
        }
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
    // A new track in place of the removed one, set as the mix has it.
    void restoreTrack(int32_t index)
    {
        ASSERT_NE(mixer->createChannel(nullptr, kChannelAudio), nullptr);
        ASSERT_EQ(mixer->countChannelsOfKind(kChannelAudio), index + 1);
        ASSERT_NO_FATAL_FAILURE(setTrack(index, kMix[index]));
        ASSERT_NO_FATAL_FAILURE(monitorTracks());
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
        // A change fades its channel out and in again over a few buffers: the capture starts
        // once they have passed.
        ASSERT_NO_FATAL_FAILURE(expectSteadyOutput(expected.left, expected.right, kBound, kFrames));
    }

    // Every channel of the mix away from its settings: faders at unity, pans in the centre,
    // sends off, the insert at unity, the equaliser's band off.
    void flattenMix()
    {
        for (int32_t i = 0; i < 3; ++i) {
            track(i)->setVolume(1.0f);
            track(i)->getPanner()->setPanX(0.5f);
            ASendSlot* send = sendOf(*track(i), 0);
            send->setOn(false);
            send->setLevel(0.0f);
            send->setPreFader(false);
        }
        testing::gainOf(group()->getInserts()->getSlot(0))->setGain(1.0f);
        fx()->getEqualiserDevice()->getOnValue(0)->editInt(0);
        fx()->setVolume(1.0f);
        output()->setVolume(1.0f);
        flush();
    }

    void selectOnly(VSTChannel* channel)
    {
        for (int32_t i = 0; i < mixer->countChannels(); ++i)
            if (auto* each = static_cast<VSTChannel*>(mixer->getChannel(i)))
                each->setSelected(each == channel);
        flush();
    }

    static std::u16string translated(const char16_t* key) { return UTranslator::translateText(key); }

    // The tree written through the object archive and read back, as a saved project holds it.
    template <class Object>
    static IPtr<FAttributes> storedThroughArchive(const Object& object)
    {
        auto tree = IPtr<FAttributes>::adopt(new FAttributes());
        if (!object.store(*tree))
            return nullptr;
        return testing::throughTheArchive(*tree);
    }

    // The project keeps the bus channels in the mixer's own tree and every other channel's state
    // in the channel's tree, each written and read as a saved file holds it; which track a
    // channel belongs to, its routing and its sends' targets are the tracks' to keep, and are made
    // again here as the project's tracks would.
    void saveAndLoadProject()
    {
        IPtr<FAttributes> mixerTree = storedThroughArchive(*mixer);
        ASSERT_NE(mixerTree, nullptr);
        std::vector<IPtr<FAttributes>> trees;
        for (VSTChannel* channel : mixChannels()) {
            trees.push_back(storedThroughArchive(*channel));
            ASSERT_NE(trees.back(), nullptr);
        }
        ASSERT_TRUE(mixer->restore(*mixerTree));
        EXPECT_EQ(mixer->countChannelsOfKind(kChannelAudio), 0);
        ASSERT_EQ(mixer->countChannelsOfKind(kChannelOutput), 1);
        ASSERT_EQ(mixer->countChannelsOfKind(kChannelInput), 1);
        for (int32_t kind : {kChannelAudio, kChannelAudio, kChannelAudio, kChannelGroup, kChannelFx})
            ASSERT_NE(mixer->createChannel(nullptr, kind), nullptr);
        const std::vector<VSTChannel*> channels = mixChannels();
        for (size_t i = 0; i < channels.size(); ++i) {
            ASSERT_TRUE(VSTChannel::isRestorable(*trees[i], channels[i]->getKind())) << i;
            ASSERT_TRUE(channels[i]->restore(*trees[i])) << i;
        }
        for (int32_t i = 0; i < 3; ++i) {
            VstOpBus* target = kMix[i].toGroup ? group()->getOwnBus() : output()->getMainBus();
            track(i)->getOutputBusValue()->setInt(static_cast<int32_t>(target->getBusUid()));
            routeSend(*sendOf(*track(i), 0));
        }
        ASSERT_NO_FATAL_FAILURE(monitorTracks());
    }
    std::vector<VSTChannel*> mixChannels() const { return {track(0), track(1), track(2), group(), fx()}; }

    std::vector<float> input;
    std::string settingsPath = (std::filesystem::temp_directory_path() / "mix-session-test.vmx").string();
};

TEST_F(MixSession, TheOutputBusPlaysTheSumTheSettingsGive)
{
    EXPECT_GT(shelfAtZero(), 1.9);
    expectSettings(kMix, "as set");
    expectOutput(expectedMix(kMix), "the whole mix");
}

TEST_F(MixSession, TheSettingsFileGivesTheMixBackAfterTheUserChangedIt)
{
    String message;
    ASSERT_TRUE(mixer->saveMixerSettings(ConstString(settingsPath.c_str()), false, message));
    flattenMix();
    ASSERT_TRUE(mixer->loadMixerSettings(ConstString(settingsPath.c_str()), false, message))
        << String(message).text8();
    ASSERT_NO_FATAL_FAILURE(monitorTracks());
    expectSettings(kMix, "loaded from the file");
    expectOutput(expectedMix(kMix), "loaded from the file");
}

TEST_F(MixSession, ADamagedSettingsFileIsRefusedWithAMessageAndTheMixStays)
{
    String message;
    ASSERT_TRUE(mixer->saveMixerSettings(ConstString(settingsPath.c_str()), false, message));
    std::vector<char> bytes;
    {
        std::ifstream in(settingsPath, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(bytes.size(), 200u);
    {
        // Cut in the middle of a channel's settings.
        std::ofstream out(settingsPath, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size() / 2));
    }
    TrackMix changed[3] = {kMix[0], kMix[1], kMix[2]};
    changed[2].fader = 0.4f;
    track(2)->setVolume(changed[2].fader);
    flush();
    EXPECT_FALSE(mixer->loadMixerSettings(ConstString(settingsPath.c_str()), false, message));
    EXPECT_EQ(std::u16string(message.text16()),
              translated(u"The file could not be opened because it contains invalid data."));
    flush();
    expectSettings(changed, "after the refused file");
    expectOutput(expectedMix(changed), "after the refused file");
}

TEST_F(MixSession, TheClipboardCarriesOneTracksSettingsToAnotherAndKeepsItsRouting)
{
    selectOnly(track(2));
    ASSERT_TRUE(mixer->copyChannelSettings());
    selectOnly(track(1));
    ASSERT_TRUE(mixer->pasteChannelSettings());
    ASSERT_NO_FATAL_FAILURE(monitorTracks());
    const TrackMix pasted[3] = {kMix[0], kMix[2], kMix[2]};
    expectSettings(pasted, "pasted");
    expectOutput(expectedMix(pasted), "pasted");
    // The copied channel keeps its own.
    EXPECT_NEAR(track(2)->getVolume(), kMix[2].fader, 1e-4);
}

TEST_F(MixSession, AProjectSavedAndLoadedAgainPlaysTheSameMix)
{
    ASSERT_NO_FATAL_FAILURE(saveAndLoadProject());
    expectSettings(kMix, "loaded");
    expectOutput(expectedMix(kMix), "loaded");
}

TEST_F(MixSession, SoloingTheGroupSoundsItsTracksAndSoloingATrackSoundsItsGroup)
{
    group()->getSoloValue()->editInt(1);
    flush();
    expectOutput(expectedMix(kMix, {true, false, false}), "the group soloed");
    group()->getSoloValue()->editInt(0);
    track(0)->getSoloValue()->editInt(1);
    flush();
    expectOutput(expectedMix(kMix, {true, false, false}), "its track soloed");
    track(0)->getSoloValue()->editInt(0);
    flush();
    expectOutput(expectedMix(kMix), "no solo");
}

TEST_F(MixSession, SoloingATrackWithASendKeepsItsEffectReturnSounding)
{
    track(2)->getSoloValue()->editInt(1);
    flush();
    expectOutput(expectedMix(kMix, {false, false, true}), "the track with the post-fader send soloed");
}

// Solo and mute are the project's to keep (the settings file and the clipboard leave them).
TEST_F(MixSession, AProjectSavedWithASoloAndAMuteLoadsWithBoth)
{
    // Muted before the solo: a channel the solo mutes already takes no mute of its own.
    track(0)->setMute(true);
    track(2)->getSoloValue()->editInt(1);
    flush();
    const Frame before = expectedMix(kMix, {false, false, true});
    expectOutput(before, "before saving");
    ASSERT_NO_FATAL_FAILURE(saveAndLoadProject());
    EXPECT_EQ(track(2)->getSoloValue()->getInt(), 1);
    EXPECT_EQ(track(0)->getMuteValue()->getInt(), 1);
    expectOutput(before, "loaded");
    track(2)->getSoloValue()->editInt(0);
    flush();
    expectOutput(expectedMix(kMix, {false, true, true}), "the solo switched off, the mute kept");
}

TEST_F(MixSession, MutingTheSendsTargetSilencesTheSendsAlone)
{
    fx()->setMute(true);
    flush();
    expectOutput(expectedMix(kMix, {true, true, true}, true, false), "the effect return muted");
    fx()->setMute(false);
    flush();
    expectOutput(expectedMix(kMix), "unmuted");
}

TEST_F(MixSession, ChannelsRemovedWhileTheyFeedAGroupOrASendLeaveTheRestOfTheMix)
{
    mixer->removeChannel(track(0));
    flush();
    expectOutput(expectedMix(kMix, {false, true, true}), "the group's track removed");
    mixer->removeChannel(track(0));
    flush();
    expectOutput(expectedMix(kMix, {false, false, true}), "the pre-fader send's track removed");
    mixer->removeChannel(fx());
    flush();
    EXPECT_EQ(sendOf(*track(0), 0)->getDestination(), nullptr) << "the send to the removed return";
    expectOutput(expectedMix(kMix, {false, false, true}, true, false), "the sends' target removed");
}

TEST_F(MixSession, AGroupRemovedWhileATrackFeedsItLeavesTheTrackUnroutedAndTheRestPlaying)
{
    mixer->removeChannel(group());
    flush();
    VstOpBus* after = track(0)->getOutputBus();
    EXPECT_TRUE(after == nullptr || after == output()->getMainBus());
    expectOutput(expectedMix(kMix, {false, true, true}), "the group removed");
}

TEST_F(MixSession, AMutedTracksPreFaderSendIsMutedWithItUnlessTheSettingSaysOtherwise)
{
    track(1)->setMute(true);
    flush();
    expectOutput(expectedMix(kMix, {true, false, true}), "muted with its pre-fader send");
    mixer->setMutePreSendInMute(false);
    flush();
    const Frame muted = expectedMix(kMix, {true, false, true});
    const double preSend = double(kMix[1].sendLevel) * shelfAtZero() * kFaderFx * kFaderOut;
    expectOutput({muted.left + kInLeft * preSend, muted.right + kInRight * preSend}, "muted, its pre-fader send on");
}

TEST_F(MixSession, AMutedGroupSilencesTheTracksThatPlayIntoIt)
{
    group()->setMute(true);
    flush();
    expectOutput(expectedMix(kMix, {true, true, true}, false), "the group muted");
}

TEST_F(MixSession, RemovingASoloedChannelLetsTheOthersSoundAgain)
{
    for (VSTChannel* soloed : {static_cast<VSTChannel*>(track(2)), group()}) {
        SCOPED_TRACE(soloed->getDeviceNodeName());
        const bool isGroup = soloed == group();
        soloed->getSoloValue()->editInt(1);
        flush();
        mixer->removeChannel(soloed);
        flush();
        // The track is gone; the group is gone with the track routed into it unheard.
        expectOutput(expectedMix(kMix, {!isGroup, true, isGroup}, !isGroup), "the soloed channel removed");
        if (!isGroup) {
            ASSERT_NO_FATAL_FAILURE(restoreTrack(2));
        }
    }
}

} // namespace
} // namespace vorn
