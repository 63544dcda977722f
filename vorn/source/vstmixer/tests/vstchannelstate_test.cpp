// Tests of a channel's stored state: the fader, mute, input gain, phase, click and panning of the
// bus channels go through the mixer's project tree into a file and back into a fresh mixer and
// its engine, the mixer settings file carries them for every channel (with the meter select and
// range), and a damaged record is refused with the mixer unchanged.
#include "vstmixer/vstmixerdevice.h"

#include "aoperator/apluginslot.h"
#include "aoperator/aslot.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "base/fstring.h"
#include "collect/cmuid.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "storage/cmobjectarchive.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "gui/app/uloadreport.h"
#include "gui/values/ustringvalue.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstaudioplug/vstplugpanner.h"
#include "vstmixer/tests/channeldefinestesting.h"
#include "vstmixer/tests/insertslottesting.h"
#include "vstmixer/vstchannelvalues.h"
#include "vstmixer/vstctrleq.h"
#include "vstmixer/vstctrlpanner.h"
#include "vstmixer/vsteqvalues.h"
#include "vstmixer/vstvolumevalue.h"
#include "vstprocessor/vstopchannelsplitter.h"
#include "vstprocessor/vstopeffect.h"
#include "vstprocessor/vstopeq.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstprocessor/vstprocesschannel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

namespace vorn {
namespace {

// The tree written through the object archive into a file, as a saved document holds it.
bool writeTree(const std::string& path, FAttributes& tree)
{
    FNFileSystem& files = FNFileSystem::instance();
    FNPath target(String().assignUtf8(path.c_str()), kFile);
    FStream* stream = files.createStream(&target, kStreamWrite, nullptr);
    if (!stream)
        return false;
    bool written = false;
    {
        CmObjectArchive archive(*stream, true);
        written = archive.writeObject(&tree) && archive.getResult() == 0;
    }
    return files.closeStream(stream) && written;
}

// The tree of a file writeTree made; null when it cannot be read.
IPtr<FAttributes> readTree(const std::string& path)
{
    FNFileSystem& files = FNFileSystem::instance();
    FNPath source(String().assignUtf8(path.c_str()), kFile);
    FStream* stream = files.openStream(&source, kStreamRead, nullptr);
    if (!stream)
        return nullptr;
    CmObject* object = nullptr;
    {
        CmObjectArchive archive(*stream, false);
        object = archive.readObject("FAttributes");
        if (object && archive.getResult() != 0) {
            object->release();
            object = nullptr;
        }
    }
    files.closeStream(stream);
    return IPtr<FAttributes>::adopt(static_cast<FAttributes*>(object));
}

// The band (0 to 3) of a stored equaliser, and of the equaliser of a channel record; no
// reference for the caller.
FAttributes* equaliserBandOf(FAttributes& eq, int32_t band)
{
    FAttributes* found = nullptr;
    for (int32_t b = 0; FAttributes* each = eq.getNextSubAttributes("Band"); ++b) {
        if (b == band)
            found = each;
        each->release();
    }
    return found;
}

FAttributes* equaliserBand(FAttributes& entry, int32_t band)
{
    FAttributes* eq = entry.getAttributes("EQ");
    return eq ? equaliserBandOf(*eq, band) : nullptr;
}

class VSTChannelStateTest : public ::testing::Test
{
protected:
    ~VSTChannelStateTest() override
    {
        mixer->release();
        std::filesystem::remove(path);
    }
    VSTChannel* output(int32_t index) const
    {
        return static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelOutput, index));
    }
    VSTChannel* input(int32_t index) const
    {
        return static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelInput, index));
    }
    static float graphFader(VSTChannel* channel) { return channel->getProcessUnit()->getPreSplitter()->targetVolume; }
    static bool graphMuted(VSTChannel* channel) { return channel->getProcessUnit()->getPreSplitter()->muteRamp; }
    static float graphInput(VSTChannel* channel)
    {
        return channel->getProcessUnit()->getInputSplitter()->targetVolume;
    }

    // "Main" at -6 dB and muted, "Cue" at unity, "Mic" with +6 dB input gain, inverted.
    void setUpChannels()
    {
        mixer->addInputBusOfType("Mic", ASpeakerArrangement::kMono, false);
        mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
        mixer->addOutputBusOfType("Cue", ASpeakerArrangement::kStereo, false);
        output(0)->getVolumeValue()->editGain(0.5f);
        output(0)->getMuteValue()->editInt(1);
        input(0)->getInputGainValue()->fromString(u"6.0206");
        input(0)->getInputPhaseValue()->editInt(1);
        output(1)->getClickValue()->editInt(1);
        output(1)->getClickPanValue()->fromString(u"L0");
    }
    void expectChannelsAsSetUp()
    {
        ASSERT_EQ(mixer->countChannelsOfKind(kChannelOutput), 2);
        ASSERT_EQ(mixer->countChannelsOfKind(kChannelInput), 1);
        EXPECT_NEAR(output(0)->getVolumeValue()->getGain(), 0.5f, 1e-4f);
        EXPECT_NEAR(graphFader(output(0)), 0.5f, 1e-4f);
        EXPECT_EQ(output(0)->getMuteValue()->getInt(), 1);
        EXPECT_TRUE(output(0)->isMuted());
        EXPECT_TRUE(graphMuted(output(0)));
        EXPECT_NEAR(graphFader(output(1)), 1.0f, 1e-5f);
        EXPECT_FALSE(graphMuted(output(1)));
        EXPECT_NEAR(input(0)->getInputGainValue()->getGain(), 2.0f, 1e-3f);
        EXPECT_EQ(input(0)->getInputPhaseValue()->getInt(), 1);
        EXPECT_NEAR(graphInput(input(0)), -2.0f, 1e-3f);
        VstOpVelkorOutputBus* cue = static_cast<VSTOutputChannel*>(output(1))->getDriverBus();
        EXPECT_TRUE(cue->isClickEnabled());
        EXPECT_NEAR(cue->getClickGainLeft(), 1.0f, 1e-5f);
        EXPECT_NEAR(cue->getClickGainRight(), 0.0f, 1e-5f);
        EXPECT_EQ(output(1)->getClickPanValue()->getFloat(), 0.0f);
    }

    // The mixer's tree as it is, after the records of its first two output channels went through
    // the change; null when the tree cannot be made or holds fewer than two.
    IPtr<FAttributes> storedWithOutputsChanged(const std::function<void(FAttributes&, FAttributes&)>& change)
    {
        auto tree = IPtr<FAttributes>::adopt(new FAttributes());
        if (!mixer->store(*tree))
            return {};
        FAttributes* first = tree->getNextSubAttributes("Output Channels");
        FAttributes* second = tree->getNextSubAttributes("Output Channels");
        const bool both = first && second;
        if (both)
            change(*first, *second);
        for (FAttributes* entry : {first, second})
            if (entry)
                entry->release();
        tree->resetReadPositions();
        return both ? tree : IPtr<FAttributes>();
    }

    // Stores the mixer, writes the tree to the file, starts a fresh mixer and reads the file back.
    IPtr<FAttributes> saveAndStartAFreshMixer()
    {
        auto tree = IPtr<FAttributes>::adopt(new FAttributes());
        if (!mixer->store(*tree) || !writeTree(path, *tree))
            return {};
        mixer->release();
        mixer = new VSTMixerDevice();
        return readTree(path);
    }

    std::string path = (std::filesystem::temp_directory_path() / "channel-state-test.tree").string();
    VSTMixerDevice* mixer = new VSTMixerDevice();
};

TEST_F(VSTChannelStateTest, FaderMuteAndInputGainGoThroughASavedProjectIntoAFreshMixer)
{
    ASSERT_NO_FATAL_FAILURE(setUpChannels());
    IPtr<FAttributes> reopened = saveAndStartAFreshMixer();
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(mixer->restore(*reopened));
    expectChannelsAsSetUp();
    EXPECT_STREQ(output(0)->getDeviceNodeName(), "Main");
}

TEST_F(VSTChannelStateTest, AStoredChannelHoldsItsKindAndValues)
{
    ASSERT_NO_FATAL_FAILURE(setUpChannels());
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(output(0)->store(*stored));
    EXPECT_EQ(stored->getIntValue("Type"), kChannelOutput);
    EXPECT_EQ(stored->getIntValue("Mute"), 1);
    EXPECT_EQ(stored->getIntValue("InputPhase"), 0);
    ASSERT_TRUE(stored->getAttributes("Volume"));
    EXPECT_NEAR(stored->getAttributes("Volume")->getDoubleValue("Value"), output(0)->getVolumeValue()->getFloat(),
                1e-3);
    ASSERT_TRUE(stored->getAttributes("InputGain"));
    EXPECT_STREQ(stored->getString8("BusName"), "Main");
    ASSERT_TRUE(stored->getAttributes("Name"));
    EXPECT_STREQ(stored->getAttributes("Name")->getString8("String"), "Main");
    EXPECT_EQ(stored->getIntValue("clickEnable"), 0);
    EXPECT_TRUE(stored->getAttributes("clickPan"));
    // A channel without a click stores none.
    auto group = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(mixer->createChannel(nullptr, kChannelGroup)->store(*group));
    EXPECT_FALSE(group->hasAttribute("clickEnable"));
    EXPECT_FALSE(group->hasAttribute("clickVolume"));
    EXPECT_TRUE(VSTChannel::isRestorable(*stored, kChannelOutput));
    EXPECT_FALSE(VSTChannel::isRestorable(*stored, kChannelInput));
    EXPECT_TRUE(VSTChannel::isRestorable(*stored, -1));
}

// "Main" soloed, "Cue" solo-defeated and muted by the user, "Side" muted by the solo, the input
// "Mic" muted by the user.
class VSTChannelSoloStateTest : public VSTChannelStateTest
{
protected:
    void setUpSolo()
    {
        mixer->addInputBusOfType("Mic", ASpeakerArrangement::kMono, false);
        input(0)->getMuteValue()->editInt(1);
        for (const char* name : {"Main", "Cue", "Side"})
            mixer->addOutputBusOfType(name, ASpeakerArrangement::kStereo, false);
        output(1)->getSoloDefeatValue()->editInt(1);
        output(1)->getMuteValue()->editInt(1);
        output(0)->getSoloValue()->editInt(1);
    }
    void expectSoloAsSetUp()
    {
        ASSERT_EQ(mixer->countChannelsOfKind(kChannelOutput), 3);
        EXPECT_TRUE(output(0)->isSoloed());
        EXPECT_EQ(output(0)->getSoloValue()->getInt(), 1);
        EXPECT_FALSE(graphMuted(output(0)));
        EXPECT_TRUE(output(1)->isSoloDefeated());
        EXPECT_EQ(output(1)->getSoloDefeatValue()->getInt(), 1);
        EXPECT_TRUE(output(1)->isUserMuted());
        EXPECT_TRUE(graphMuted(output(1)));
        EXPECT_TRUE(output(2)->isMuted());
        EXPECT_FALSE(output(2)->isUserMuted());
        EXPECT_TRUE(graphMuted(output(2)));
        EXPECT_TRUE(input(0)->isUserMuted());
        EXPECT_TRUE(graphMuted(input(0)));
        EXPECT_TRUE(PSoloManager::instance().isSoloActive());
        // Ending the solo frees what it muted; the user's own mutes stay.
        PSoloManager::instance().deactivateAllSolo();
        EXPECT_FALSE(graphMuted(output(2)));
        EXPECT_TRUE(graphMuted(output(1)));
        EXPECT_TRUE(graphMuted(input(0)));
        EXPECT_EQ(output(0)->getSoloValue()->getInt(), 0);
    }
};

TEST_F(VSTChannelSoloStateTest, SoloDefeatAndMuteGoThroughASavedProjectIntoAFreshMixer)
{
    ASSERT_NO_FATAL_FAILURE(setUpSolo());
    IPtr<FAttributes> reopened = saveAndStartAFreshMixer();
    ASSERT_TRUE(reopened);
    EXPECT_FALSE(PSoloManager::instance().isSoloActive());
    ASSERT_TRUE(mixer->restore(*reopened));
    expectSoloAsSetUp();
}

TEST_F(VSTChannelSoloStateTest, ARestoreReplacesTheSoloOfTheMixerAsItIs)
{
    ASSERT_NO_FATAL_FAILURE(setUpSolo());
    auto tree = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(mixer->store(*tree));
    // Another solo, the defeat off, the user's mute moved to "Side" and the input unmuted.
    PSoloManager::instance().deactivateAllSolo();
    input(0)->getMuteValue()->editInt(0);
    output(1)->getSoloDefeatValue()->editInt(0);
    output(1)->getMuteValue()->editInt(0);
    output(2)->getMuteValue()->editInt(1);
    output(1)->getSoloValue()->editInt(1);
    ASSERT_TRUE(output(1)->isSoloed());
    tree->resetReadPositions();
    ASSERT_TRUE(mixer->restore(*tree));
    EXPECT_FALSE(output(1)->isSoloed());
    EXPECT_EQ(output(1)->getSoloValue()->getInt(), 0);
    expectSoloAsSetUp();
}

TEST_F(VSTChannelSoloStateTest, SoloKeysAreStoredOnlyWhenTheyHoldSomething)
{
    ASSERT_NO_FATAL_FAILURE(setUpSolo());
    const struct
    {
        int32_t index;
        bool hasSolo;
        int64_t soloFlag;
    } cases[] = {{0, true, 0}, {1, false, 9}, {2, false, 0}};
    for (const auto& entry : cases) {
        auto stored = IPtr<FAttributes>::adopt(new FAttributes());
        ASSERT_TRUE(output(entry.index)->store(*stored));
        EXPECT_EQ(stored->hasAttribute("Solo"), entry.hasSolo) << entry.index;
        EXPECT_EQ(stored->getIntValue("Solo"), entry.hasSolo ? 1 : 0) << entry.index;
        EXPECT_EQ(stored->hasAttribute("SoloFlag"), entry.soloFlag != 0) << entry.index;
        EXPECT_EQ(stored->getIntValue("SoloFlag"), entry.soloFlag) << entry.index;
        EXPECT_EQ(stored->getIntValue("Mute"), entry.soloFlag & 1) << entry.index;
    }
    PSoloManager::instance().deactivateAllSolo();
}

TEST_F(VSTChannelSoloStateTest, SettingsCarryTheUsersMuteButNeverTheSolo)
{
    ASSERT_NO_FATAL_FAILURE(setUpSolo());
    IPtr<FAttributes> records[2];
    for (int32_t index : {0, 1}) {
        records[index] = IPtr<FAttributes>::adopt(new FAttributes());
        ASSERT_TRUE(output(index)->store(*records[index]));
    }
    PSoloManager::instance().deactivateAllSolo();
    for (int32_t index : {0, 1}) {
        ASSERT_TRUE(output(2)->restoreState(*records[index], VSTChannel::kRestoreSettings));
        EXPECT_FALSE(output(2)->isSoloed()) << index;
        EXPECT_FALSE(output(2)->isSoloDefeated()) << index;
        EXPECT_EQ(output(2)->isUserMuted(), index == 1) << index;
        EXPECT_EQ(graphMuted(output(2)), index == 1) << index;
    }
    EXPECT_FALSE(PSoloManager::instance().isSoloActive());
}

TEST_F(VSTChannelStateTest, AProjectLoadNamesTheChannelAndSettingsLeaveTheNameAlone)
{
    VSTChannel* drums = mixer->createChannel(nullptr, kChannelGroup);
    drums->setChannelName("Drums");
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(drums->store(*stored));
    ASSERT_TRUE(stored->getAttributes("Name"));
    EXPECT_STREQ(stored->getAttributes("Name")->getString8("String"), "Drums");
    ASSERT_TRUE(VSTChannel::isRestorable(*stored, kChannelGroup));
    VSTChannel* other = mixer->createChannel(nullptr, kChannelGroup);
    const std::string before = other->getDeviceNodeName();
    ASSERT_NE(before, "Drums");
    ASSERT_TRUE(other->restoreState(*stored, VSTChannel::kRestoreSettings));
    EXPECT_EQ(other->getDeviceNodeName(), before);
    stored->resetReadPositions();
    ASSERT_TRUE(other->restore(*stored));
    EXPECT_STREQ(other->getDeviceNodeName(), "Drums");
    // An empty stored name leaves the channel's own.
    stored->getAttributes("Name")->setString8("String", "", true);
    ASSERT_TRUE(drums->restore(*stored));
    EXPECT_STREQ(drums->getDeviceNodeName(), "Drums");
}

// A channel's name holds UTF-8, as the system's device names do: a name outside ASCII, also one
// outside the system code page, shows in the name value and the bus as the same characters and
// comes back from a saved project; an ASCII name keeps its 8-bit stored form.
TEST_F(VSTChannelStateTest, AChannelNameOutsideAsciiComesBackFromASavedProjectAsTheSameCharacters)
{
    struct Case
    {
        const char* utf8;
        const char16_t* text;
    };
    const Case cases[] = {
        {"Main", u"Main"},
        {"Ger\xC3\xA4t", u"Ger\u00E4t"},
        {"Ger\xC3\xA4t \xE9\x8D\xB5\xE7\x9B\xA4", u"Ger\u00E4t \u9375\u76E4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        mixer->release();
        mixer = new VSTMixerDevice();
        ASSERT_TRUE(mixer->addOutputBusOfType(c.utf8, ASpeakerArrangement::kStereo, false));
        auto* main = static_cast<VSTOutputChannel*>(output(0));
        EXPECT_STREQ(main->getDeviceNodeName(), c.utf8);
        EXPECT_EQ(std::u16string(String(main->getNameValue()->getString()).text16()), c.text);
        EXPECT_EQ(std::u16string(String(main->getMainBus()->getName()).text16()), c.text);
        auto stored = IPtr<FAttributes>::adopt(new FAttributes());
        ASSERT_TRUE(main->store(*stored));
        String busName;
        ASSERT_TRUE(stored->getString("BusName", busName));
        EXPECT_EQ(std::u16string(busName.text16()), c.text);
        if (String(c.text).isAsciiOnly()) {
            EXPECT_STREQ(stored->getAttributes("Name")->getString8("String"), c.utf8);
        }

        IPtr<FAttributes> reopened = saveAndStartAFreshMixer();
        ASSERT_TRUE(reopened);
        ASSERT_TRUE(mixer->restore(*reopened));
        ASSERT_EQ(mixer->countChannelsOfKind(kChannelOutput), 1);
        EXPECT_STREQ(output(0)->getDeviceNodeName(), c.utf8);
        EXPECT_EQ(std::u16string(String(output(0)->getNameValue()->getString()).text16()), c.text);
    }
}

// The user's name for a channel, and a name an earlier file holds in the system code page, become
// the channel's UTF-8 name with the same characters.
TEST_F(VSTChannelStateTest, AUsersNameAndAnEarlierFilesNameBecomeTheChannelsUtf8Name)
{
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    ASSERT_TRUE(group);
    group->getNameValue()->setStringAndEdit(String(u"P\u00E9riph\u00E9rique \u2603"));
    EXPECT_STREQ(group->getDeviceNodeName(), "P\xC3\xA9riph\xC3\xA9rique \xE2\x98\x83");
    EXPECT_EQ(std::u16string(String(group->getOwnBus()->getName()).text16()), u"P\u00E9riph\u00E9rique \u2603");

    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(group->store(*stored));
    ASSERT_TRUE(stored->getAttributes("Name"));
    stored->getAttributes("Name")->setString8("String", "Ger\xE4t", true);
    ASSERT_TRUE(group->restore(*stored));
    EXPECT_STREQ(group->getDeviceNodeName(), "Ger\xC3\xA4t");
    EXPECT_EQ(std::u16string(String(group->getNameValue()->getString()).text16()), u"Ger\u00E4t");
}

TEST_F(VSTChannelStateTest, MeterSelectAndRangeGoThroughASavedProjectAndTheSettingsFile)
{
    ASSERT_NO_FATAL_FAILURE(setUpChannels());
    output(0)->getMeterSelectValue()->editInt(3);
    output(0)->getMeterRangeValue()->editInt(2);
    input(0)->getMeterSelectValue()->editInt(0);
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(output(0)->store(*stored));
    EXPECT_EQ(stored->getIntValue("VUSelect"), 3);
    EXPECT_EQ(stored->getIntValue("VURange"), 2);
    IPtr<FAttributes> reopened = saveAndStartAFreshMixer();
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(mixer->restore(*reopened));
    EXPECT_EQ(output(0)->getMeterSelectValue()->getInt(), 3);
    EXPECT_EQ(output(0)->getMeterRangeValue()->getInt(), 2);
    EXPECT_EQ(output(0)->getProcessUnit()->getMeterPosition(), VstProcessChannel::kMeterOutput);
    EXPECT_EQ(input(0)->getMeterSelectValue()->getInt(), 0);
    EXPECT_EQ(input(0)->getProcessUnit()->getMeterPosition(), VstProcessChannel::kMeterInput);
    EXPECT_EQ(output(1)->getMeterSelectValue()->getInt(), 1);
    // The settings file carries them into the channels as well.
    String message;
    ASSERT_TRUE(mixer->saveMixerSettings(ConstString(path.c_str()), false, message));
    output(0)->getMeterSelectValue()->editInt(2);
    output(0)->getMeterRangeValue()->editInt(0);
    ASSERT_TRUE(mixer->loadMixerSettings(ConstString(path.c_str()), false, message));
    EXPECT_EQ(output(0)->getMeterSelectValue()->getInt(), 3);
    EXPECT_EQ(output(0)->getMeterRangeValue()->getInt(), 2);
    EXPECT_EQ(output(0)->getProcessUnit()->getMeterPosition(), VstProcessChannel::kMeterOutput);
}

TEST_F(VSTChannelStateTest, SendSlotsTakeTheirStoredOnLevelAndPlaceInOrder)
{
    auto addSends = [](VSTChannel* channel, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            auto* send = new ASendSlot();
            channel->getSends()->addSlot(send);
            send->release();
        }
    };
    VSTChannel* source = mixer->createChannel(nullptr, kChannelGroup);
    addSends(source, 2);
    auto* first = static_cast<ASendSlot*>(source->getSends()->getSlot(0));
    first->setOn(true);
    first->setLevel(0.25f);
    first->setPreFader(true);
    static_cast<ASendSlot*>(source->getSends()->getSlot(1))->setLevel(0.5f);
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(source->store(*stored));
    ASSERT_TRUE(VSTChannel::isRestorable(*stored, kChannelGroup));
    // A channel with a third slot keeps that one as it is; one with a single slot takes the first.
    const struct
    {
        int32_t slots;
        int32_t mode;
    } cases[] = {{3, VSTChannel::kRestoreProject}, {1, VSTChannel::kRestoreSettings}};
    for (const auto& entry : cases) {
        VSTChannel* target = mixer->createChannel(nullptr, kChannelGroup);
        addSends(target, entry.slots);
        auto* last = static_cast<ASendSlot*>(target->getSends()->getSlot(entry.slots - 1));
        last->setOn(true);
        last->setLevel(0.75f);
        stored->resetReadPositions();
        ASSERT_TRUE(target->restoreState(*stored, entry.mode));
        const float levels[] = {0.25f, 0.5f, 0.75f};
        const bool on[] = {true, false, true};
        for (int32_t i = 0; i < entry.slots; ++i) {
            const auto* send = static_cast<ASendSlot*>(target->getSends()->getSlot(i));
            EXPECT_FLOAT_EQ(send->getLevel(), levels[i]) << entry.slots << " " << i;
            EXPECT_EQ(send->isOn(), on[i]) << entry.slots << " " << i;
            EXPECT_EQ(send->isPreFader(), i == 0) << entry.slots << " " << i;
        }
    }
}

TEST_F(VSTChannelStateTest, TheSettingsFileCarriesTheFaderAndMuteOfEveryChannel)
{
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    audio->getVolumeValue()->editGain(0.25f);
    audio->setMute(true);
    String message;
    ASSERT_TRUE(mixer->saveMixerSettings(ConstString(path.c_str()), false, message));
    audio->setVolume(1.0f);
    audio->setMute(false);
    ASSERT_TRUE(mixer->loadMixerSettings(ConstString(path.c_str()), false, message));
    EXPECT_NEAR(audio->getVolumeValue()->getGain(), 0.25f, 1e-4f);
    EXPECT_NEAR(graphFader(audio), 0.25f, 1e-4f);
    EXPECT_TRUE(audio->isMuted());
    EXPECT_TRUE(graphMuted(audio));
}

// A bad value in one channel's record loses that value alone: the mixer restores, the channel
// takes the rest of its record, the others take theirs, and the load report names the value.
// A record of another kind of channel is still refused with the mixer unchanged.
TEST_F(VSTChannelStateTest, ABadValueInAChannelRecordLosesOnlyItself)
{
    ASSERT_NO_FATAL_FAILURE(setUpChannels());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each case damages the second output channel's record in a tree of the mixer as it is.
    const std::pair<const char*, std::function<void(FAttributes&)>> damages[] = {
        {"volume as text",
         [](FAttributes& entry) { entry.getAttributes("Volume")->setString8("Value", "loud", true); }},
        {"volume not a tree", [](FAttributes& entry) { entry.setInt("Volume", 3); }},
        {"volume past the top", [](FAttributes& entry) { entry.getAttributes("Volume")->setFloat("Value", 40000.0); }},
        {"input gain not finite",
         [nan](FAttributes& entry) { entry.getAttributes("InputGain")->setFloat("Value", nan); }},
        {"mute of 2", [](FAttributes& entry) { entry.setInt("Mute", 2); }},
        {"phase of -1", [](FAttributes& entry) { entry.setInt("InputPhase", -1); }},
        {"another kind", [](FAttributes& entry) { entry.setInt("Type", kChannelAudio); }},
        {"bus name a number", [](FAttributes& entry) { entry.setInt("BusName", 7); }},
        {"click of 5", [](FAttributes& entry) { entry.setInt("clickEnable", 5); }},
        {"solo of 2", [](FAttributes& entry) { entry.setInt("Solo", 2); }},
        {"sends not a tree", [](FAttributes& entry) { entry.setInt("SendFolder", 1); }},
        {"send level below 0",
         [](FAttributes& entry) {
             auto* slot = new FAttributes();
             slot->setFloat("Level", -0.5);
             entry.getAttributes("SendFolder")->addSubAttributes("Slot", slot);
         }},
        {"send level not finite",
         [nan](FAttributes& entry) {
             auto* slot = new FAttributes();
             slot->setFloat("Level", nan);
             entry.getAttributes("SendFolder")->addSubAttributes("Slot", slot);
         }},
        {"send on of 3",
         [](FAttributes& entry) {
             auto* slot = new FAttributes();
             slot->setInt("On", 3);
             entry.getAttributes("SendFolder")->addSubAttributes("Slot", slot);
         }},
        {"name not a tree", [](FAttributes& entry) { entry.setString8("Name", "Cue", true); }},
        {"name a number", [](FAttributes& entry) { entry.getAttributes("Name")->setInt("String", 4); }},
        {"solo flag of 2", [](FAttributes& entry) { entry.setInt("SoloFlag", 2); }},
        {"solo flag as text", [](FAttributes& entry) { entry.setString8("SoloFlag", "on", true); }},
        {"meter select of 4", [](FAttributes& entry) { entry.setInt("VUSelect", 4); }},
        {"meter range below 0", [](FAttributes& entry) { entry.setInt("VURange", -1); }},
        {"click pan below the scale",
         [](FAttributes& entry) { entry.getAttributes("clickPan")->setFloat("Value", -1.0); }},
        {"equaliser not a tree", [](FAttributes& entry) { entry.setInt("EQ", 1); }},
        {"equaliser bypass of 2", [](FAttributes& entry) { entry.getAttributes("EQ")->setInt("Bypass", 2); }},
        {"equaliser bands not a list", [](FAttributes& entry) {
             FAttributes* eq = entry.getAttributes("EQ");
             eq->removeAttribute("Band");
             eq->setInt("Band", 4);
         }},
        {"band enable of 3", [](FAttributes& entry) { equaliserBand(entry, 1)->setInt("Enable", 3); }},
        {"band type of 8", [](FAttributes& entry) { equaliserBand(entry, 3)->setInt("Type", 8); }},
        {"band type below 0", [](FAttributes& entry) { equaliserBand(entry, 0)->setInt("Type", -1); }},
        {"band gain not finite", [nan](FAttributes& entry) { equaliserBand(entry, 2)->setFloat("Gain", nan); }},
        {"band frequency as text",
         [](FAttributes& entry) { equaliserBand(entry, 0)->setString8("Freq", "high", true); }},
        {"band quality not finite",
         [](FAttributes& entry) {
             equaliserBand(entry, 1)->setFloat("Q", std::numeric_limits<double>::infinity());
         }},
        {"inserts not a tree", [](FAttributes& entry) { entry.setInt("InsertFolder", 1); }},
        {"insert bypass of 2", [](FAttributes& entry) { entry.getAttributes("InsertFolder")->setInt("Bypass", 2); }},
        {"separation below 0",
         [](FAttributes& entry) { entry.getAttributes("InsertFolder")->setInt("SeparationPosition", -1); }},
        {"insert slot without state",
         [](FAttributes& entry) {
             auto* slot = new FAttributes();
             slot->setInt("On", 1);
             entry.getAttributes("InsertFolder")->addSubAttributes("Slot", slot);
         }},
        {"insert slot of state 7 without a plug-in record",
         [](FAttributes& entry) {
             FAttributes* slot = testing::unknownPluginSlot();
             slot->removeAttribute("Plugin");
             slot->setInt("State", 7);
             entry.getAttributes("InsertFolder")->addSubAttributes("Slot", slot);
         }},
        {"insert slot of state 7 with a whole plug-in record",
         [](FAttributes& entry) {
             FAttributes* slot = testing::unknownPluginSlot();
             slot->setInt("State", 7);
             entry.getAttributes("InsertFolder")->addSubAttributes("Slot", slot);
         }},
        {"has inserts of 2", [](FAttributes& entry) { entry.setInt("hasAudioInserts", 2); }},
        {"has equaliser as text", [](FAttributes& entry) { entry.setString8("hasEQ", "yes", true); }},
        {"equaliser position below 0", [](FAttributes& entry) { entry.setInt("EQPosition", -1); }},
        {"listen mode of 2", [](FAttributes& entry) { entry.setInt("Listen Mode", 2); }},
        {"identifier a number", [](FAttributes& entry) { entry.setInt("IDString", 12); }},
        {"monitor not a tree", [](FAttributes& entry) { entry.setInt("Monitor", 1); }},
        {"foldbacks not a tree", [](FAttributes& entry) { entry.setInt("foldbackSendFolder", 1); }},
        {"foldback level below 0",
         [](FAttributes& entry) {
             auto* slot = new FAttributes();
             slot->setFloat("Level", -1.0);
             entry.getAttributes("foldbackSendFolder")->addSubAttributes("Slot", slot);
         }},
        {"monitor mode of 3",
         [](FAttributes& entry) {
             auto* monitor = new FAttributes();
             monitor->setInt("Value", 3);
             entry.setObject("Monitor", monitor, true);
         }},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.first);
        IPtr<FAttributes> tree = storedWithOutputsChanged([&damage](FAttributes&, FAttributes& second) {
            second.setInt("VUSelect", 2);
            damage.second(second);
        });
        ASSERT_TRUE(tree);
        if (std::string(damage.first) == "another kind") {
            EXPECT_FALSE(mixer->restore(*tree));
            ASSERT_NO_FATAL_FAILURE(expectChannelsAsSetUp());
            EXPECT_STREQ(output(1)->getDeviceNodeName(), "Cue");
            continue;
        }
        ULoadCollecting collecting;
        ASSERT_TRUE(mixer->restore(*tree));
        ASSERT_EQ(mixer->countChannelsOfKind(kChannelOutput), 2);
        ASSERT_EQ(mixer->countChannelsOfKind(kChannelInput), 1);
        EXPECT_NEAR(output(0)->getVolumeValue()->getGain(), 0.5f, 1e-4f);
        EXPECT_TRUE(output(0)->isMuted());
        EXPECT_NEAR(input(0)->getInputGainValue()->getGain(), 2.0f, 1e-3f);
        EXPECT_EQ(input(0)->getInputPhaseValue()->getInt(), 1);
        // The damaged channel keeps its other stored values.
        if (std::string(damage.first).rfind("meter select", 0) != 0) {
            EXPECT_EQ(output(1)->getMeterSelectValue()->getInt(), 2);
        }
        ASSERT_EQ(ULoadReport::instance().getLines().size(), 1u);
        const std::string line(ULoadReport::instance().getLines()[0].text8());
        EXPECT_NE(line.find("could not be read"), std::string::npos);
        // The channels are set up again for the next case.
        mixer->removeAllChannels();
        ASSERT_NO_FATAL_FAILURE(setUpChannels());
    }
    // An undamaged tree still restores.
    auto good = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(mixer->store(*good));
    EXPECT_TRUE(mixer->restore(*good));
    expectChannelsAsSetUp();
}

// Each band of one channel set to what no band has after a reset.
void setEqualiser(VstCtrlEQ& eq)
{
    eq.getTypeValue(0)->editInt(2);
    eq.getOnValue(0)->editInt(1);
    eq.getGainValue(0)->fromString(u"-3");
    eq.getFrequencyValue(0)->fromString(u"63");
    eq.getOnValue(1)->editInt(1);
    eq.getGainValue(1)->fromString(u"6");
    eq.getFrequencyValue(1)->fromString(u"1000");
    eq.getQValue(1)->editInt(0);
    eq.getGainValue(2)->fromString(u"-9.5");
    eq.getQValue(2)->fromString(u"7.5");
    eq.getTypeValue(3)->editInt(0);
    eq.getOnValue(3)->editInt(1);
    eq.getFrequencyValue(3)->fromString(u"15000");
    eq.getBypassValue()->editInt(1);
}

void expectEqualiserAsSet(VstCtrlEQ& eq, VstCtrlEQ& reference)
{
    EXPECT_EQ(eq.getBypassValue()->getInt(), 1);
    EXPECT_TRUE(eq.getOperator()->isBypassed());
    EXPECT_EQ(eq.getActiveValue()->getInt(), 0);
    for (int32_t b = 0; b < VstCtrlEQ::kBandCount; ++b) {
        EXPECT_EQ(eq.getTypeValue(b)->getInt(), reference.getTypeValue(b)->getInt()) << b;
        EXPECT_EQ(eq.getOnValue(b)->getInt(), reference.getOnValue(b)->getInt()) << b;
        EXPECT_EQ(eq.getGainValue(b)->getInt(), reference.getGainValue(b)->getInt()) << b;
        EXPECT_EQ(eq.getQValue(b)->getInt(), reference.getQValue(b)->getInt()) << b;
        const float hz = reference.getFrequencyValue(b)->getHz();
        EXPECT_NEAR(eq.getFrequencyValue(b)->getHz(), hz, hz * 1e-4f) << b;
        // The engine runs what the values say.
        const MEqBandFilter* band = eq.getOperator()->getBand(b);
        EXPECT_EQ(band->getType(), reference.getTypeValue(b)->getTypeId()) << b;
        EXPECT_EQ(band->isEnabled(), reference.getOnValue(b)->getInt() != 0) << b;
        EXPECT_NEAR(band->getGain(), reference.getGainValue(b)->getDecibels(), 1e-4f) << b;
        EXPECT_NEAR(band->getFrequency(), hz, hz * 1e-4f) << b;
        EXPECT_NEAR(band->getQ(), reference.getQValue(b)->getEngineForm(), 1e-6f) << b;
    }
}

TEST_F(VSTChannelStateTest, EveryEqualiserBandComesBackWithASavedProjectAndItsSettings)
{
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    setEqualiser(*output(0)->getEqualiserDevice());
    // The reference keeps what was set while the mixer goes.
    auto reference = IPtr<VstCtrlEQ>::adopt(static_cast<VstCtrlEQ*>(output(0)->getEqualiserDevice()->clone()));
    EXPECT_EQ(reference->getTypeValue(0)->getTypeId(), kEqHighPass1);
    EXPECT_EQ(reference->getTypeValue(3)->getTypeId(), kEqParametric1);
    IPtr<FAttributes> reopened = saveAndStartAFreshMixer();
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(mixer->restore(*reopened));
    ASSERT_EQ(mixer->countChannelsOfKind(kChannelOutput), 1);
    expectEqualiserAsSet(*output(0)->getEqualiserDevice(), *reference);

    // The settings file carries the equaliser too.
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    setEqualiser(*audio->getEqualiserDevice());
    String message;
    ASSERT_TRUE(mixer->saveMixerSettings(ConstString(path.c_str()), false, message));
    audio->getEqualiserDevice()->resetToDefaults();
    ASSERT_EQ(audio->getEqualiserDevice()->getTypeValue(0)->getTypeId(), kEqLowShelf1);
    ASSERT_TRUE(mixer->loadMixerSettings(ConstString(path.c_str()), false, message));
    expectEqualiserAsSet(*audio->getEqualiserDevice(), *reference);
}

TEST_F(VSTChannelStateTest, TheStoredEqualiserHoldsMenuIndicesDecibelsHertzAndTheEngineQuality)
{
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    VstCtrlEQ* eq = output(0)->getEqualiserDevice();
    eq->getGainValue(1)->fromString(u"6");
    eq->getFrequencyValue(1)->fromString(u"1000");
    eq->getQValue(1)->editInt(0);
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(eq->store(*stored));
    EXPECT_EQ(stored->getIntValue("Bypass"), 0);
    ASSERT_EQ(stored->getListCount("Band"), 4);
    FAttributes* band = equaliserBandOf(*stored, 1);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->getIntValue("Type"), 0);
    EXPECT_EQ(band->getIntValue("Enable"), 0);
    EXPECT_NEAR(band->getDoubleValue("Gain"), 6.0, 0.002);
    EXPECT_NEAR(band->getDoubleValue("Freq"), 1000.0, 0.1);
    EXPECT_FLOAT_EQ(float(band->getDoubleValue("Q")), 0.33f / 36.0f);
    // The fourth band's stored type is High Shelf I's index, 1; a stored 5 on band 1 is High
    // Pass I, the most the constraint lets through.
    EXPECT_EQ(equaliserBandOf(*stored, 3)->getIntValue("Type"), 1);
    equaliserBandOf(*stored, 0)->setInt("Type", 5);
    stored->resetReadPositions();
    auto fresh = IPtr<VstCtrlEQ>::adopt(new VstCtrlEQ());
    fresh->resetToDefaults();
    ASSERT_TRUE(fresh->restore(*stored));
    EXPECT_EQ(fresh->getTypeValue(0)->getTypeId(), kEqHighPass1);
    EXPECT_EQ(fresh->getOperator()->getBand(0)->getType(), kEqHighPass1);
    EXPECT_EQ(fresh->getGainValue(1)->getInt(), eq->getGainValue(1)->getInt());
    EXPECT_FLOAT_EQ(fresh->getOperator()->getBand(1)->getQ(), 0.33f / 36.0f);
    // Without "Bypass" the restore switches the bypass off.
    fresh->getBypassValue()->editInt(1);
    stored->removeAttribute("Bypass");
    ASSERT_TRUE(fresh->restore(*stored));
    EXPECT_EQ(fresh->getBypassValue()->getInt(), 0);
    EXPECT_FALSE(fresh->getOperator()->isBypassed());
}

// What a channel's panner holds.
struct Panning
{
    int32_t type;
    float panX;
    float panX2;
    int32_t law;
    bool bypass;
};

void pan(VSTChannel* channel, const Panning& panning)
{
    VstCtrlPanner* panner = channel->getPanner();
    panner->setArrangements(2, 2);
    panner->setStereoPanType(panning.type);
    panner->setPanX(panning.panX);
    panner->setPanX2(panning.panX2);
    panner->setPanLaw(panning.law);
    panner->setBypass(panning.bypass);
}

void expectPanning(VSTChannel* channel, const Panning& panning, const char* what)
{
    const VstCtrlPanner* panner = channel->getPanner();
    EXPECT_EQ(panner->getStereoPanType(), panning.type) << what;
    EXPECT_FLOAT_EQ(panner->getPanX(), panning.panX) << what;
    EXPECT_FLOAT_EQ(panner->getPanX2(), panning.panX2) << what;
    EXPECT_EQ(panner->getPanLaw(), panning.law) << what;
    EXPECT_EQ(panner->isBypassed(), panning.bypass) << what;
}

// "Main" dual at -4.5 dB and bypassed, "Cue" balance to the right at equal power.
constexpr Panning kMainPanning = {VstCtrlPanner::kStereoDual, 0.2f, 0.9f, 3, true};
constexpr Panning kCuePanning = {VstCtrlPanner::kStereoBalance, 0.75f, 0.5f, 4, false};
// A fresh channel's panner.
constexpr Panning kDefaultPanning = {VstCtrlPanner::kStereoBalance, 0.5f, 0.5f, 1, false};

TEST_F(VSTChannelStateTest, PanningGoesThroughASavedProjectIntoAFreshMixer)
{
    ASSERT_NO_FATAL_FAILURE(setUpChannels());
    pan(output(0), kMainPanning);
    pan(output(1), kCuePanning);
    IPtr<FAttributes> reopened = saveAndStartAFreshMixer();
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(mixer->restore(*reopened));
    expectPanning(output(0), kMainPanning, "Main");
    expectPanning(output(1), kCuePanning, "Cue");
    expectPanning(input(0), kDefaultPanning, "Mic");
    // The restored panners drive the channels' panner plug-ins.
    for (int32_t index : {0, 1}) {
        VstOpEffect* effect = output(index)->getPannerOperator();
        ASSERT_NE(effect, nullptr) << index;
        EXPECT_EQ(effect->getController(), output(index)->getPanner()) << index;
    }
    expectChannelsAsSetUp();
}

TEST_F(VSTChannelStateTest, TheSettingsFileCarriesEveryChannelsPanning)
{
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    VSTChannel* audio = mixer->createChannel(nullptr, kChannelAudio);
    VSTChannel* group = mixer->createChannel(nullptr, kChannelGroup);
    pan(audio, kMainPanning);
    pan(group, kCuePanning);
    String message;
    ASSERT_TRUE(mixer->saveMixerSettings(ConstString(path.c_str()), false, message));
    for (VSTChannel* channel : {audio, group, output(0)})
        pan(channel, {VstCtrlPanner::kStereoCombined, 0.0f, 1.0f, 0, false});
    ASSERT_TRUE(mixer->loadMixerSettings(ConstString(path.c_str()), false, message));
    expectPanning(audio, kMainPanning, "audio");
    expectPanning(group, kCuePanning, "group");
    expectPanning(output(0), kDefaultPanning, "Main");
}

TEST_F(VSTChannelStateTest, AnOlderRecordWithoutPannerKeepsTheDefaultPanning)
{
    ASSERT_NO_FATAL_FAILURE(setUpChannels());
    pan(output(0), kMainPanning);
    auto tree = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(mixer->store(*tree));
    while (FAttributes* entry = tree->getNextSubAttributes("Output Channels")) {
        EXPECT_TRUE(entry->hasAttribute("Panner"));
        entry->removeAttribute("Panner");
        entry->release();
    }
    ASSERT_TRUE(writeTree(path, *tree));
    mixer->release();
    mixer = new VSTMixerDevice();
    IPtr<FAttributes> reopened = readTree(path);
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(mixer->restore(*reopened));
    expectPanning(output(0), kDefaultPanning, "Main");
    expectPanning(output(1), kDefaultPanning, "Cue");
    EXPECT_EQ(output(0)->getPanner()->getPendingStereoPanType(), -1);
    expectChannelsAsSetUp();
}

// A damaged stored panner loses the panner alone: its channel pans as a new one does, the rest of
// the mixer restores as stored, and the load report names the panner.
TEST_F(VSTChannelStateTest, ADamagedPannerRecordLosesOnlyThePanner)
{
    ASSERT_NO_FATAL_FAILURE(setUpChannels());
    pan(output(1), kCuePanning);
    const auto stateOf = [](const VstPlugPanner::State& state) {
        auto* stream = new FMemoryStream();
        VstPlugPanner::writeState(*stream->getIBStream(), state);
        return stream;
    };
    // Each case damages the second output channel's stored panner.
    const std::pair<const char*, std::function<void(FAttributes&)>> damages[] = {
        {"panner not a tree", [](FAttributes& entry) { entry.setInt("Panner", 1); }},
        {"pan mode of 30",
         [](FAttributes& entry) { entry.getAttributes("Panner")->getAttributes("PannerType")->setInt("Value", 30); }},
        {"class id of 5 digits",
         [](FAttributes& entry) {
             entry.getAttributes("Panner")->getAttributes("Plugin UID")->setString8("GUID", "44E11", true);
         }},
        {"position below the left",
         [&stateOf](FAttributes& entry) {
             entry.getAttributes("Panner")->setObject("audioComponent", stateOf({-0.5f, 0.5f, 1, 2, 0}), true);
         }},
        {"stereo mode of 7",
         [&stateOf](FAttributes& entry) {
             entry.getAttributes("Panner")->setObject("audioComponent", stateOf({0.5f, 0.5f, 1, 7, 0}), true);
         }},
    };
    for (const auto& damage : damages) {
        IPtr<FAttributes> tree = storedWithOutputsChanged([&](FAttributes& first, FAttributes& second) {
            if (!first.getAttributes("Panner") || !second.getAttributes("Panner")) {
                ADD_FAILURE() << "every output channel stores its panner";
                return;
            }
            // The first channel's record is whole and would pan it hard left.
            first.getAttributes("Panner")->setObject("audioComponent", stateOf({0.0f, 0.5f, 1, 2, 0}), true);
            damage.second(second);
        });
        ASSERT_TRUE(tree) << damage.first;
        ULoadCollecting collecting;
        ASSERT_TRUE(mixer->restore(*tree)) << damage.first;
        EXPECT_FLOAT_EQ(output(0)->getPanner()->getPanX(), 0.0f) << damage.first;
        expectPanning(output(1), kDefaultPanning, damage.first);
        ASSERT_NO_FATAL_FAILURE(expectChannelsAsSetUp()) << damage.first;
        ASSERT_EQ(ULoadReport::instance().getLines().size(), 1u) << damage.first;
        EXPECT_NE(std::string(ULoadReport::instance().getLines()[0].text8()).find("\"Panner\""), std::string::npos)
            << damage.first;
        mixer->removeAllChannels();
        ASSERT_NO_FATAL_FAILURE(setUpChannels());
        pan(output(1), kCuePanning);
    }
}

} // namespace
} // namespace vorn

namespace vorn {
namespace {

using testing::addInsert;
using testing::gainOf;
using testing::unknownPluginSlot;

// The output channel record of the index in a stored mixer tree; no reference for the caller.
FAttributes* outputRecord(FAttributes& tree, int32_t index)
{
    FAttributes* found = nullptr;
    for (int32_t i = 0; FAttributes* entry = tree.getNextSubAttributes("Output Channels"); ++i) {
        if (i == index)
            found = entry;
        entry->release();
    }
    return found;
}

class VSTChannelInsertStateTest : public VSTChannelStateTest
{
protected:
    VSTChannelInsertStateTest()
    {
        registerBuiltInPlugins();
        ULoadReport::instance().clear();
    }
    ~VSTChannelInsertStateTest() override { ULoadReport::instance().clear(); }

    // "Main" with a gain of 0.25 and a gain of 0.5 switched off, the first before the fader and
    // the equaliser behind both; "Cue" with a tone.
    void setUpInserts()
    {
        APluginSlot* first = addInsert(*output(0), VstPlugGain::classId(), "Gain A");
        APluginSlot* second = addInsert(*output(0), VstPlugGain::classId(), "Gain B");
        ASSERT_TRUE(first && second);
        VstPlugGain* firstGain = gainOf(first);
        VstPlugGain* secondGain = gainOf(second);
        ASSERT_TRUE(firstGain && secondGain);
        firstGain->setGain(0.25f);
        secondGain->setGain(0.5f);
        second->setOn(false);
        output(0)->getInserts()->setPreFaderCount(1);
        output(0)->getProcessUnit()->setEqPosition(2);
        ASSERT_TRUE(addInsert(*output(1), VstPlugTone::classId(), "Tone"));
    }
    // Cue's rack holds the tone and, after it, slots that hold nothing the host has.
    void expectInsertsAsSetUp(const char* what, int32_t cueSlots = 1)
    {
        ASlotFolder* main = output(0)->getInserts();
        ASSERT_EQ(main->countSlots(), 2) << what;
        ASSERT_TRUE(gainOf(main->getSlot(0)) && gainOf(main->getSlot(1))) << what;
        EXPECT_FLOAT_EQ(gainOf(main->getSlot(0))->getGain(), 0.25f) << what;
        EXPECT_FLOAT_EQ(gainOf(main->getSlot(1))->getGain(), 0.5f) << what;
        EXPECT_TRUE(static_cast<APluginSlot*>(main->getSlot(0))->isOn()) << what;
        EXPECT_FALSE(static_cast<APluginSlot*>(main->getSlot(1))->isOn()) << what;
        EXPECT_EQ(main->getPreFaderCount(), 1) << what;
        EXPECT_EQ(output(0)->getProcessUnit()->getPreFaderInsertCount(), 1) << what;
        EXPECT_EQ(output(0)->getProcessUnit()->getEqPosition(), 2) << what;
        ASSERT_EQ(output(1)->getInserts()->countSlots(), cueSlots) << what;
        auto* tone = static_cast<APluginSlot*>(output(1)->getInserts()->getSlot(0));
        ASSERT_TRUE(tone->getPluginOperator()) << what;
        auto* effect = static_cast<VstOpEffect*>(tone->getPluginOperator());
        EXPECT_EQ(effect->getController()->getClassId(), VstPlugTone::classId()) << what;
        EXPECT_STREQ(effect->getName().text8(), "Tone") << what;
    }
};

TEST_F(VSTChannelInsertStateTest, InsertsGoThroughASavedProjectAndTheSettingsFile)
{
    ASSERT_NO_FATAL_FAILURE(setUpChannels());
    ASSERT_NO_FATAL_FAILURE(setUpInserts());
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(output(0)->store(*stored));
    EXPECT_EQ(stored->getIntValue("hasAudioInserts"), 1);
    EXPECT_EQ(stored->getIntValue("EQPosition"), 2);
    IPtr<FAttributes> reopened = saveAndStartAFreshMixer();
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(mixer->restore(*reopened));
    ASSERT_NO_FATAL_FAILURE(expectInsertsAsSetUp("project"));
    expectChannelsAsSetUp();
    EXPECT_TRUE(ULoadReport::instance().getLines().empty());
    // The settings file brings them back over changed inserts, with a foldback's states.
    auto foldback = IPtr<ASendSlot>::adopt(new ASendSlot());
    ASSERT_TRUE(output(0)->getFoldbacks()->addSlot(foldback));
    foldback->setLevel(0.4f);
    foldback->setOn(true);
    String message;
    ASSERT_TRUE(mixer->saveMixerSettings(ConstString(path.c_str()), false, message));
    foldback->setLevel(1.0f);
    foldback->setOn(false);
    gainOf(output(0)->getInserts()->getSlot(0))->setGain(1.0f);
    static_cast<APluginSlot*>(output(0)->getInserts()->getSlot(1))->setOn(true);
    static_cast<APluginSlot*>(output(1)->getInserts()->getSlot(0))->setPluginOperator(nullptr);
    output(0)->getProcessUnit()->setEqPosition(0);
    ASSERT_TRUE(mixer->loadMixerSettings(ConstString(path.c_str()), false, message));
    EXPECT_TRUE(message.isEmpty()) << message.text8();
    ASSERT_NO_FATAL_FAILURE(expectInsertsAsSetUp("settings"));
    EXPECT_FLOAT_EQ(foldback->getLevel(), 0.4f);
    EXPECT_TRUE(foldback->isOn());
}

TEST_F(VSTChannelInsertStateTest, APlugInInTheThirdBuiltSlotGoesThroughASavedProject)
{
    testing::ChannelDefines defines;
    ASSERT_NO_FATAL_FAILURE(setUpChannels());
    ASlotFolder* built = output(0)->getInserts();
    ASSERT_EQ(built->countSlots(), 7);
    auto* third = static_cast<APluginSlot*>(built->getSlot(2));
    IPtr<VstOpEffect> effect = testing::newPlugin(VstPlugGain::classId(), "Gain");
    ASSERT_NE(effect, nullptr);
    third->setPluginOperator(effect);
    gainOf(third)->setGain(0.25f);
    IPtr<FAttributes> reopened = saveAndStartAFreshMixer();
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(mixer->restore(*reopened));
    ASlotFolder* main = output(0)->getInserts();
    ASSERT_EQ(main->countSlots(), 7);
    EXPECT_EQ(main->getPreFaderCount(), 2);
    for (int32_t i = 0; i < main->countSlots(); ++i) {
        auto* slot = static_cast<APluginSlot*>(main->getSlot(i));
        EXPECT_EQ(slot->getName(), std::to_string(i + 1));
        if (i != 2) {
            EXPECT_EQ(slot->getPluginOperator(), nullptr) << "slot " << i + 1;
            continue;
        }
        ASSERT_NE(gainOf(slot), nullptr);
        EXPECT_FLOAT_EQ(gainOf(slot)->getGain(), 0.25f);
    }
    EXPECT_TRUE(ULoadReport::instance().getLines().empty());
}

TEST_F(VSTChannelInsertStateTest, AMissingPluginIsReportedByTheProjectAndTheSettingsFileAndTheRestLoads)
{
    ASSERT_NO_FATAL_FAILURE(setUpChannels());
    ASSERT_NO_FATAL_FAILURE(setUpInserts());
    IPtr<FAttributes> reopened = saveAndStartAFreshMixer();
    ASSERT_TRUE(reopened);
    FAttributes* cue = outputRecord(*reopened, 1);
    ASSERT_TRUE(cue && cue->getAttributes("InsertFolder"));
    cue->getAttributes("InsertFolder")->addSubAttributes("Slot", unknownPluginSlot());
    reopened->resetReadPositions();
    ASSERT_TRUE(mixer->restore(*reopened));
    ASSERT_NO_FATAL_FAILURE(expectInsertsAsSetUp("project", 2));
    expectChannelsAsSetUp();
    const std::string warning = "The plug-in \"Far Reverb\" could not be found for Insert 2 Channel \"Cue\"!";
    ASSERT_EQ(ULoadReport::instance().getLines().size(), size_t(1));
    EXPECT_STREQ(ULoadReport::instance().getLines()[0].text8(), warning.c_str());
    EXPECT_TRUE(static_cast<APluginSlot*>(output(1)->getInserts()->getSlot(1))->getKeptRecord());
    ULoadReport::instance().clear();
    // The settings file keeps the record, and loading it warns in the command's message.
    String message;
    ASSERT_TRUE(mixer->saveMixerSettings(ConstString(path.c_str()), false, message));
    ASSERT_TRUE(mixer->loadMixerSettings(ConstString(path.c_str()), false, message));
    EXPECT_STREQ(message.text8(), warning.c_str());
    EXPECT_TRUE(ULoadReport::instance().getLines().empty());
    ASSERT_NO_FATAL_FAILURE(expectInsertsAsSetUp("settings", 2));
}

// A mixer restored with nothing around it collecting (a project made the active one again)
// warns of its missing plug-in there; a settings file loaded afterwards tells only its own.
TEST_F(VSTChannelInsertStateTest, AMissingPluginOfARestoredMixerIsNotToldByTheNextSettingsFile)
{
    ASSERT_NO_FATAL_FAILURE(setUpChannels());
    ASSERT_NO_FATAL_FAILURE(setUpInserts());
    const std::string settings = path + ".vmx";
    String message;
    ASSERT_TRUE(mixer->saveMixerSettings(ConstString(settings.c_str()), false, message));
    IPtr<FAttributes> reopened = saveAndStartAFreshMixer();
    ASSERT_TRUE(reopened);
    FAttributes* cue = outputRecord(*reopened, 1);
    ASSERT_TRUE(cue && cue->getAttributes("InsertFolder"));
    cue->getAttributes("InsertFolder")->addSubAttributes("Slot", unknownPluginSlot());
    reopened->resetReadPositions();
    ASSERT_TRUE(mixer->restore(*reopened));
    ASSERT_FALSE(ULoadReport::instance().getLines().empty()) << "the restore warned";
    EXPECT_TRUE(mixer->loadMixerSettings(ConstString(settings.c_str()), false, message));
    EXPECT_TRUE(message.isEmpty()) << message.text8();
    std::filesystem::remove(settings);
}

// The first stored slot of a channel record; no reference for the caller.
FAttributes* firstInsertRecord(FAttributes& channel)
{
    FAttributes* folder = channel.getAttributes("InsertFolder");
    FAttributes* slot = folder ? folder->getNextSubAttributes("Slot") : nullptr;
    if (slot)
        slot->release();
    if (folder)
        folder->resetReadPositions();
    return slot;
}

TEST_F(VSTChannelInsertStateTest, AFrozenSlotComesBackFrozenWithTheWholeMixer)
{
    ASSERT_NO_FATAL_FAILURE(setUpChannels());
    ASSERT_NO_FATAL_FAILURE(setUpInserts());
    IPtr<FAttributes> reopened = saveAndStartAFreshMixer();
    ASSERT_TRUE(reopened);
    // Frozen, and frozen with the plug-in unloaded, which comes back loaded here.
    for (int32_t state : {2, 3}) {
        SCOPED_TRACE(state);
        FAttributes* main = outputRecord(*reopened, 0);
        ASSERT_TRUE(main);
        FAttributes* frozen = firstInsertRecord(*main);
        ASSERT_TRUE(frozen);
        frozen->setInt("State", state);
        reopened->resetReadPositions();
        ASSERT_TRUE(mixer->restore(*reopened));
        ASSERT_NO_FATAL_FAILURE(expectInsertsAsSetUp("frozen"));
        expectChannelsAsSetUp();
        EXPECT_TRUE(ULoadReport::instance().getLines().empty());
        EXPECT_TRUE(static_cast<APluginSlot*>(output(0)->getInserts()->getSlot(0))->isFrozen());
        EXPECT_FALSE(static_cast<APluginSlot*>(output(0)->getInserts()->getSlot(1))->isFrozen());
        EXPECT_FALSE(static_cast<APluginSlot*>(output(1)->getInserts()->getSlot(0))->isFrozen());
        // Saved again, the slot is still frozen.
        auto again = IPtr<FAttributes>::adopt(new FAttributes());
        ASSERT_TRUE(output(0)->store(*again));
        FAttributes* stored = firstInsertRecord(*again);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->getIntValue("State"), 2);
    }
    // A plug-in put into the frozen slot is not frozen.
    auto* slot = static_cast<APluginSlot*>(output(0)->getInserts()->getSlot(0));
    slot->setPluginOperator(testing::newPlugin(VstPlugGain::classId(), "Gain"));
    EXPECT_FALSE(slot->isFrozen());
}

TEST_F(VSTChannelInsertStateTest, AControllerClassTheHostCannotMakeFailsOnlyItsSlotAndIsWrittenBack)
{
    ASSERT_NO_FATAL_FAILURE(setUpChannels());
    ASSERT_NO_FATAL_FAILURE(setUpInserts());
    IPtr<FAttributes> reopened = saveAndStartAFreshMixer();
    ASSERT_TRUE(reopened);
    // The class alone is what the host lacks: the plug-in class it names is one the host has.
    struct Case
    {
        const char* what;
        bool named;
        const char* warning;
    };
    const Case cases[] = {
        {"named", true, "The plug-in \"Far Reverb\" could not be found for Insert 3 Channel \"Main\"!"},
        {"a record of the class's own",
         false, "The plug-in \"VstCtrlExternalEffect\" could not be found for Insert 3 Channel \"Main\"!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ULoadReport::instance().clear();
        IPtr<FAttributes> tree = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(reopened->clone()));
        FAttributes* main = outputRecord(*tree, 0);
        ASSERT_TRUE(main && main->getAttributes("InsertFolder"));
        FAttributes* external = testing::unknownPluginSlot();
        external->setString8("Plugin isA", "VstCtrlExternalEffect", true);
        if (c.named) {
            auto id = IPtr<CmUID>::adopt(new CmUID(VstPlugGain::classId().data()));
            String text;
            id->appendText(text);
            external->getAttributes("Plugin")->getAttributes("Plugin UID")->setString8("GUID", text.text8(), true);
        } else {
            auto* own = new FAttributes();
            own->setInt("Bridge", 1);
            external->setObject("Plugin", own, true);
        }
        main->getAttributes("InsertFolder")->addSubAttributes("Slot", external);
        tree->resetReadPositions();
        ASSERT_TRUE(mixer->restore(*tree));
        ASlotFolder* inserts = output(0)->getInserts();
        ASSERT_EQ(inserts->countSlots(), 3);
        EXPECT_FLOAT_EQ(gainOf(inserts->getSlot(0))->getGain(), 0.25f);
        EXPECT_FLOAT_EQ(gainOf(inserts->getSlot(1))->getGain(), 0.5f);
        auto* failed = static_cast<APluginSlot*>(inserts->getSlot(2));
        EXPECT_EQ(failed->getPluginOperator(), nullptr);
        ASSERT_TRUE(failed->getKeptRecord());
        ASSERT_TRUE(output(1)->getInserts()->getSlot(0));
        EXPECT_TRUE(static_cast<APluginSlot*>(output(1)->getInserts()->getSlot(0))->getPluginOperator());
        expectChannelsAsSetUp();
        ASSERT_EQ(ULoadReport::instance().getLines().size(), size_t(1));
        EXPECT_STREQ(ULoadReport::instance().getLines()[0].text8(), c.warning);
        // Saved again, the slot's record is there as it was read.
        auto again = IPtr<FAttributes>::adopt(new FAttributes());
        ASSERT_TRUE(output(0)->store(*again));
        FAttributes* folder = again->getAttributes("InsertFolder");
        ASSERT_TRUE(folder);
        FAttributes* kept = nullptr;
        for (int32_t i = 0; FAttributes* slot = folder->getNextSubAttributes("Slot"); ++i) {
            if (i == 2)
                kept = slot;
            slot->release();
        }
        ASSERT_TRUE(kept);
        EXPECT_STREQ(kept->getString8("Plugin isA"), "VstCtrlExternalEffect");
        EXPECT_EQ(kept->getIntValue("State"), 1);
        ASSERT_TRUE(kept->getAttributes("Plugin"));
        EXPECT_EQ(kept->getAttributes("Plugin")->hasAttribute("Bridge"), !c.named);
    }
}

TEST_F(VSTChannelInsertStateTest, ListenIdentifierAndEqualiserFlagGoThroughASavedProject)
{
    ASSERT_NO_FATAL_FAILURE(setUpChannels());
    output(1)->setListening(true);
    output(0)->getEqualiserDevice()->getOnValue(1)->editInt(1);
    const std::string main = output(0)->getName();
    const std::string cue = output(1)->getName();
    ASSERT_FALSE(main.empty());
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(output(0)->store(*stored));
    EXPECT_STREQ(stored->getString8("IDString"), main.c_str());
    EXPECT_EQ(stored->hasAttribute("hasEQ"), output(0)->getEqualiserDevice()->isActive());
    EXPECT_FALSE(stored->hasAttribute("hasAudioInserts"));
    IPtr<FAttributes> reopened = saveAndStartAFreshMixer();
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(mixer->restore(*reopened));
    EXPECT_EQ(output(0)->getName(), main);
    EXPECT_EQ(output(1)->getName(), cue);
    EXPECT_FALSE(output(0)->isListening());
    EXPECT_TRUE(output(1)->isListening());
    EXPECT_EQ(output(0)->getEqualiserDevice()->getOnValue(1)->getInt(), 1);
}

TEST_F(VSTChannelInsertStateTest, AnOlderRecordWithoutTheNewKeysKeepsTheDefaults)
{
    ASSERT_NO_FATAL_FAILURE(setUpChannels());
    ASSERT_NO_FATAL_FAILURE(setUpInserts());
    output(0)->setListening(true);
    IPtr<FAttributes> tree = storedWithOutputsChanged([](FAttributes& first, FAttributes& second) {
        for (FAttributes* entry : {&first, &second})
            for (const char* key : {"hasAudioInserts", "InsertFolder", "EQPosition", "hasEQ", "Listen Mode", "IDString"})
                entry->removeAttribute(key);
    });
    ASSERT_TRUE(tree);
    mixer->release();
    mixer = new VSTMixerDevice();
    ASSERT_TRUE(mixer->restore(*tree));
    expectChannelsAsSetUp();
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(output(i)->getInserts()->countSlots(), 0) << i;
        EXPECT_EQ(output(i)->getProcessUnit()->getEqPosition(), 0) << i;
        EXPECT_FALSE(output(i)->isListening()) << i;
    }
}

TEST_F(VSTChannelInsertStateTest, ThePartialRestoreTakesTheRackFaderAndPannerAndLeavesTheBusAlone)
{
    ASSERT_NO_FATAL_FAILURE(setUpChannels());
    ASSERT_NO_FATAL_FAILURE(setUpInserts());
    output(0)->getPanner()->setPanX(0.2f);
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(output(0)->store(*stored));
    stored->setString8("BusName", "Elsewhere", true);
    VSTChannel* target = output(1);
    target->getVolumeValue()->editGain(2.0f);
    ASSERT_TRUE(VSTChannel::isRestorable(*stored, kChannelOutput));
    ASSERT_TRUE(target->restoreState(*stored, VSTChannel::kRestorePartial));
    ASSERT_EQ(target->getInserts()->countSlots(), 2);
    EXPECT_FLOAT_EQ(gainOf(target->getInserts()->getSlot(0))->getGain(), 0.25f);
    EXPECT_FLOAT_EQ(gainOf(target->getInserts()->getSlot(1))->getGain(), 0.5f);
    EXPECT_NEAR(target->getVolumeValue()->getGain(), 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(target->getPanner()->getPanX(), 0.2f);
    EXPECT_STREQ(target->getDeviceNodeName(), "Cue");
    // The settings restore, another channel's settings, leaves the bus alone too; a preset
    // brings it.
    target->getVolumeValue()->editGain(2.0f);
    stored->resetReadPositions();
    ASSERT_TRUE(target->restoreState(*stored, VSTChannel::kRestoreSettings));
    EXPECT_NEAR(target->getVolumeValue()->getGain(), 0.5f, 1e-4f);
    EXPECT_STREQ(target->getDeviceNodeName(), "Cue");
    stored->resetReadPositions();
    ASSERT_TRUE(target->restoreState(*stored, VSTChannel::kRestorePreset));
    EXPECT_STREQ(target->getDeviceNodeName(), "Elsewhere");
}

TEST_F(VSTChannelInsertStateTest, FoldbackSlotsTakeTheirStoredStatesExceptInThePartialRestore)
{
    auto addFoldbacks = [](VSTChannel* channel, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            auto send = IPtr<ASendSlot>::adopt(new ASendSlot());
            channel->getFoldbacks()->addSlot(send);
        }
    };
    VSTChannel* source = mixer->createChannel(nullptr, kChannelGroup);
    addFoldbacks(source, 2);
    auto* first = static_cast<ASendSlot*>(source->getFoldbacks()->getSlot(0));
    first->setOn(true);
    first->setLevel(0.3f);
    first->setPreFader(true);
    static_cast<ASendSlot*>(source->getFoldbacks()->getSlot(1))->setLevel(0.6f);
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(source->store(*stored));
    ASSERT_TRUE(VSTChannel::isRestorable(*stored, kChannelGroup));
    for (int32_t mode : {VSTChannel::kRestoreProject, VSTChannel::kRestoreSettings, VSTChannel::kRestorePreset,
                         VSTChannel::kRestorePartial}) {
        VSTChannel* target = mixer->createChannel(nullptr, kChannelGroup);
        addFoldbacks(target, 2);
        stored->resetReadPositions();
        ASSERT_TRUE(target->restoreState(*stored, mode));
        const bool taken = mode != VSTChannel::kRestorePartial;
        const auto* one = static_cast<ASendSlot*>(target->getFoldbacks()->getSlot(0));
        const auto* two = static_cast<ASendSlot*>(target->getFoldbacks()->getSlot(1));
        EXPECT_EQ(one->isOn(), taken) << mode;
        EXPECT_EQ(one->isPreFader(), taken) << mode;
        EXPECT_FLOAT_EQ(one->getLevel(), taken ? 0.3f : 1.0f) << mode;
        EXPECT_FLOAT_EQ(two->getLevel(), taken ? 0.6f : 1.0f) << mode;
        EXPECT_FALSE(two->isOn()) << mode;
        // The sends stay apart from the foldbacks.
        EXPECT_EQ(target->getSends()->countSlots(), 0) << mode;
    }
}

TEST_F(VSTChannelInsertStateTest, AnAudioChannelsMonitorModeComesBackAndTheAutomaticModeIsDropped)
{
    const struct
    {
        int32_t stored;
        int32_t restored;
    } cases[] = {{1, 1}, {0, 0}, {2, 0}};
    for (const auto& entry : cases) {
        auto* source = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
        ASSERT_TRUE(source);
        source->setMonitor(entry.stored);
        auto stored = IPtr<FAttributes>::adopt(new FAttributes());
        ASSERT_TRUE(source->store(*stored));
        ASSERT_TRUE(stored->getAttributes("Monitor")) << entry.stored;
        EXPECT_EQ(stored->getAttributes("Monitor")->getIntValue("Value"), entry.stored);
        ASSERT_TRUE(VSTChannel::isRestorable(*stored, kChannelAudio));
        for (int32_t mode : {VSTChannel::kRestoreProject, VSTChannel::kRestoreSettings}) {
            auto* target = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
            target->setMonitor(entry.restored == 0 ? 1 : 0);
            stored->resetReadPositions();
            ASSERT_TRUE(target->restoreState(*stored, mode));
            EXPECT_EQ(target->getMonitorMode(), entry.restored) << entry.stored << " mode " << mode;
            EXPECT_EQ((target->getChannelFlags() & VSTAudioChannel::kFlagMonitoring) != 0, entry.restored != 0)
                << entry.stored << " mode " << mode;
        }
    }
    // Bus channels have no monitor mode and store none.
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    ASSERT_TRUE(output(0)->store(*stored));
    EXPECT_FALSE(stored->hasAttribute("Monitor"));
}

} // namespace
} // namespace vorn
