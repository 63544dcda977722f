// Tests of the MIDI track's channel object: its two forms of construction, the values it keeps
// in step with the track, the track's stored forms giving it one, edits of solo, solo defeat and
// mute through the solo manager, and activation listing it in the MIDI mixer device, where a
// track asked to choose its MIDI channel finds its number and its solo moves with the channel's.
#include "midi/pmidichannel.h"

#include "base/classfactory.h"
#include "base/iupdatehandler.h"
#include "base/updatehandler.h"
#include "collect/fattributes.h"
#include "devices/psolohandler.h"
#include "engine/mdatanode.h"
#include "engine/mfoldertrack.h"
#include "engine/minsertcommand.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "engine/mtrackcommands.h"
#include "engine/tests/testcommands.h"
#include "gui/values/unumericvalue.h"
#include "midi/mmidievents.h"
#include "midi/mmiditrack.h"
#include "midi/pmidimixerdevice.h"
#include "midi/tests/midichannelrecord.h"
#include "devices/pstudio.h"
#include "storage/tests/objectarchivetesting.h"
#include "transport/tests/transportfixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
namespace {

// The two-argument constructor gives the track its channel at once, which the tests count on. A
// track made by the default constructor has none until it is restored, as the storage test below
// shows. The returned pointer owns the track, so the track and its channel must be kept alive by
// the caller while raw channel pointers are in use.
IPtr<MMidiTrack> newTrack()
{
    return IPtr<MMidiTrack>::adopt(new MMidiTrack(nullptr, MTrackConnection()));
}

// Looks a value up by its tag. A tag without a value is recorded as a failure and gives -1000, a
// number no test here expects, so the caller's comparison fails too instead of following a null
// pointer. It uses EXPECT because an ASSERT cannot return from a function that has a result.
int32_t valueOf(const PMidiChannel& channel, int32_t tag)
{
    UValue* value = channel.getValueByTag(tag);
    EXPECT_NE(value, nullptr) << tag;
    return value ? value->getInt() : -1000;
}

TEST(PMidiChannel, TheRegistrysFormHasNoTrackNoTitleAndItsValuesOff)
{
    FUnknown* made = PMidiChannel::metaClass.create();
    ASSERT_NE(made, nullptr);
    // The registry hands back a general interface pointer, so the cast is unchecked and rests on
    // the class having made its own kind. adopt takes over the reference that came with the
    // creation.
    IPtr<PMidiChannel> channel = IPtr<PMidiChannel>::adopt(static_cast<PMidiChannel*>(made));
    EXPECT_STREQ(channel->className(), "PMidiChannel");
    // With true as the second argument isTypeOf also accepts base classes; with false it compares
    // the object's own class alone. That is why PMixerChannel is found in this loop and refused
    // right after it.
    for (const char* base : {"PMixerChannel", "PChannel", "PDeviceNode"})
        EXPECT_TRUE(channel->isTypeOf(base, true)) << base;
    EXPECT_FALSE(channel->isTypeOf("PMixerChannel", false));
    EXPECT_EQ(channel->getTrack(), nullptr);
    EXPECT_EQ(channel->getTrackMidiChannel(), 0);
    EXPECT_STREQ(channel->getName(), "MidiChannel");
    EXPECT_STREQ(channel->getDeviceNodeName(), "MidiChannel");
    EXPECT_TRUE(channel->getNodeFlags() & PDeviceNode::kAutomationOwner);
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagVolume), PMidiChannel::kVolumeOff);
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagPan), PMidiChannel::kPanOff);
    for (int32_t tag : {PMidiChannel::kTagMute, PMidiChannel::kTagSolo, PMidiChannel::kTagSoloDefeat,
                        PMidiChannel::kTagRecordEnable, PMidiChannel::kTagMonitor})
        EXPECT_EQ(valueOf(*channel, tag), 0) << tag;
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagChannel), MMidiTrack::kAnyChannel);
    EXPECT_EQ(channel->getValueByTag(PMidiChannel::kTagVolume)->getTag(), PMidiChannel::kTagVolume);
    // An unknown tag gives null and is no error, so callers have to test the pointer before they
    // use it.
    EXPECT_EQ(channel->getValueByTag(4099), nullptr);
    EXPECT_FALSE(channel->isActive());
    // The mixer index can be used only while the channel is active: it is disabled here, enabled
    // by activate() and disabled again by deactivate().
    EXPECT_FALSE(channel->getMixerIndexValue()->isEnabled());
    EXPECT_EQ(channel->getControllerValue("mixerIndex"), channel->getMixerIndexValue());
}

TEST(PMidiChannel, ATracksChannelIsTitledAndFollowsItsMidiChannelNumberBothWays)
{
    IPtr<MMidiTrack> track = newTrack();
    PMidiChannel* channel = track->getChannel();
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->getTrack(), track.get());
    EXPECT_STREQ(channel->getDeviceNodeName(), "MIDI Channel");

    // The track's number goes into the channel's value without a further call. The edits below go
    // the other way, so the two directions must not feed each other: a 9 set here has to settle as
    // 9 on both sides.
    EXPECT_TRUE(track->setMidiChannelNumber(9));
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagChannel), 9);
    EXPECT_EQ(channel->getTrackMidiChannel(), 9);
    // The user's choice in the channel reaches the track.
    channel->getValueByTag(PMidiChannel::kTagChannel)->editInt(3);
    EXPECT_EQ(track->getMidiChannelNumber(), 3);
    channel->getValueByTag(PMidiChannel::kTagChannel)->editInt(MMidiTrack::kAnyChannel);
    EXPECT_EQ(track->getMidiChannelNumber(), MMidiTrack::kAnyChannel);

    // A copy of the track shares the channel, which goes on following the original.
    IPtr<MMidiTrack> copy = IPtr<MMidiTrack>::adopt(static_cast<MMidiTrack*>(track->clone()));
    EXPECT_EQ(copy->getChannel(), channel);
    // A track that dies makes its channel forget it. The copy shares the channel without being the
    // track the channel points to, so its end must leave that pointer alone; otherwise the
    // original would lose its connection when a mere copy goes.
    copy.reset();
    EXPECT_EQ(channel->getTrack(), track.get());
}

// The MIDI mixer counts in the project's modified test: the user's edit of a channel value that
// is stored marks the channel, in the mixer's tree, modified; the channel following its track
// does not.
TEST(PMidiChannel, AUserEditOfAChannelValueMarksTheMixerModifiedAndFollowingTheTrackDoesNot)
{
    IPtr<MMidiTrack> track = newTrack();
    PMidiChannel* channel = track->getChannel();
    PMidiMixerDevice* mixer = PMidiMixerDevice::instance();
    // The mark is looked for from the mixer downwards, so the channel has to be in the mixer's
    // tree before an edit of it can show there.
    ASSERT_TRUE(mixer->registerChannel(channel));
    const struct
    {
        int32_t tag;
        int32_t edited;
    } cases[] = {{PMidiChannel::kTagVolume, 90}, {PMidiChannel::kTagPan, 10}, {PMidiChannel::kTagMute, 1},
                 {PMidiChannel::kTagChannel, 4}, {PMidiChannel::kTagMonitor, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // Clearing before each edit ties the mark to the value edited in this pass. Without it the
        // volume's mark would still stand for the pan and all that follow.
        mixer->clearModifiedDeep();
        channel->getValueByTag(c.tag)->editInt(c.edited);
        EXPECT_TRUE(mixer->isModifiedDeep());
    }
    // The record switch is not stored.
    mixer->clearModifiedDeep();
    channel->getValueByTag(PMidiChannel::kTagRecordEnable)->editInt(1);
    EXPECT_FALSE(mixer->isModifiedDeep());
    mixer->clearModifiedDeep();
    // The last channel edit above left 4, so 11 is a real change that the channel has to take
    // over. The ASSERT after it makes sure the value arrived; only then does the absent mark say
    // something about following the track.
    EXPECT_TRUE(track->setMidiChannelNumber(11));
    ASSERT_EQ(valueOf(*channel, PMidiChannel::kTagChannel), 11);
    EXPECT_FALSE(mixer->isModifiedDeep());
    // The mixer device is shared by the whole process and the channel dies with this test's track,
    // so it has to be taken out before the function ends.
    mixer->unregisterChannel(channel);
}

// The mixer takes over the mark of an edited channel that leaves it (its track deleted): once
// the project is saved, the same channel coming back and leaving again (the deletion undone and
// redone, back at the saved state) leaves nothing to save.
TEST(PMidiChannel, AnEditedChannelThatLeftTheMixerBringsNoMarkBackAfterTheSave)
{
    IPtr<MMidiTrack> track = newTrack();
    PMidiChannel* channel = track->getChannel();
    PMidiMixerDevice* mixer = PMidiMixerDevice::instance();
    ASSERT_TRUE(mixer->registerChannel(channel));
    mixer->clearModifiedDeep();
    channel->getValueByTag(PMidiChannel::kTagVolume)->editInt(90);
    ASSERT_TRUE(mixer->unregisterChannel(channel));
    EXPECT_TRUE(mixer->isModifiedDeep()) << "the edit outlives the channel's leaving";
    // Stands for the save. The mark must have moved to the mixer, not been copied: if the channel
    // still carried its own, registering it again would make the mixer count as modified although
    // nothing was edited since.
    mixer->clearModifiedDeep();
    ASSERT_TRUE(mixer->registerChannel(channel));
    EXPECT_FALSE(mixer->isModifiedDeep()) << "back after the save";
    ASSERT_TRUE(mixer->unregisterChannel(channel));
    EXPECT_FALSE(mixer->isModifiedDeep()) << "gone again at the saved state";
}

TEST(PMidiChannel, AChangeOfTheTrackBringsItsSoloAndMuteIntoTheChannel)
{
    IPtr<MMidiTrack> track = newTrack();
    PMidiChannel* channel = track->getChannel();
    PSoloManager& manager = PSoloManager::instance();
    // A bare handler plays the other track. The solo manager works on handlers, so no second MIDI
    // track is needed to get this one muted by a foreign solo.
    PSoloHandler other;
    manager.registerHandler(track.get());
    manager.registerHandler(&other);

    manager.solo(track.get(), true, PSoloManager::kModeNormal);
    // The solo was given to the track's side of the manager, not to the channel, so the test
    // announces a change of the track before it reads the channel's values. The same step follows
    // each change of solo or mute below.
    track->changed();
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagSolo), 1);
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagMute), 0);
    // Another track's solo mutes this one.
    manager.solo(track.get(), false, PSoloManager::kModeNormal);
    manager.solo(&other, true, PSoloManager::kModeNormal);
    track->changed();
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagSolo), 0);
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagMute), 1);
    manager.solo(&other, false, PSoloManager::kModeNormal);
    track->changed();
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagMute), 0);
    // The track's own mute.
    static_cast<MTrack*>(track.get())->setMuted(true);
    track->changed();
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagMute), 1);
    // The call goes through MTrack and so sets the track's own mute, not one that comes from the
    // solo manager. No handler is soloed at this point, so the channel's mute value follows from
    // this call alone.
    static_cast<MTrack*>(track.get())->setMuted(false);
    track->changed();
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagMute), 0);

    // Both handlers leave the manager before they are destroyed at the end of the function; the
    // manager itself lives on and serves the tests that follow.
    manager.unregisterHandler(&other);
    manager.unregisterHandler(track.get());
}

TEST(PMidiChannel, AnOlderFilesSoloAndMonitorMoveIntoTheChannel)
{
    IPtr<MMidiTrackEvent> written = IPtr<MMidiTrackEvent>::adopt(new MMidiTrackEvent(ConstString("Old")));
    // Each old number is carried through a store and a read. 5 has the bits 1 and 4, which keep
    // their places in the channel's flags and give solo on, defeat off. The 2 used further down is
    // moved to bit 8 and gives solo off, defeat on.
    written->setIntAttribute(MMidiTrackEvent::kIdOldSolo, 5);
    written->setIntAttribute(MMidiTrackEvent::kIdOldMonitor, 1);
    IPtr<MMidiTrackEvent> read =
        readBack<MMidiTrackEvent, MEvent>(archived(static_cast<MEvent*>(written.get())), "MMidiTrackEvent");
    ASSERT_TRUE(read);
    // The old attributes are used up by the reading: their content now lives in the channel, and
    // if they stayed, the track would hold the same state twice and could store it again.
    EXPECT_FALSE(read->hasAttribute(MMidiTrackEvent::kIdOldSolo));
    EXPECT_FALSE(read->hasAttribute(MMidiTrackEvent::kIdOldMonitor));
    PMidiChannel* channel = read->getMidiChannelObject();
    ASSERT_NE(channel, nullptr);
    // The mask 0xD covers the bits 1, 4 and 8 and leaves bit 2 out of the comparison. So the 5
    // must come back as exactly 0x5 within the mask, which also shows that bit 8 is off.
    EXPECT_EQ(channel->getSoloFlags() & 0xDu, 0x5u);
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagSolo), 1);
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagSoloDefeat), 0);
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagMonitor), 1);

    written->setIntAttribute(MMidiTrackEvent::kIdOldSolo, 2);
    // With the monitor attribute gone, the second reading also covers a file without it: the
    // channel's monitor value then has to be 0.
    written->removeAttribute(MMidiTrackEvent::kIdOldMonitor);
    read = readBack<MMidiTrackEvent, MEvent>(archived(static_cast<MEvent*>(written.get())), "MMidiTrackEvent");
    ASSERT_TRUE(read);
    // The assignment to read released the track read first, and the old channel pointer with it,
    // so the channel is fetched again from the new track.
    channel = read->getMidiChannelObject();
    EXPECT_EQ(channel->getSoloFlags() & 0xDu, 0x8u);
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagSolo), 0);
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagSoloDefeat), 1);
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagMonitor), 0);
}

TEST(PMidiMixerDevice, TheStartUpStepAddsTheOneDeviceToTheStudioOnce)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio);
    ASSERT_EQ(PStudio::instance(), studio.get());
    const int32_t before = studio->countDevices();
    // The second call finds the device already there and still reports success. The count
    // therefore rises by one and not by two, and the start-up step may run again without harm to
    // the list.
    EXPECT_TRUE(PMidiMixerDevice::addToStudio());
    EXPECT_TRUE(PMidiMixerDevice::addToStudio());
    EXPECT_EQ(studio->countDevices(), before + 1);
    PDevice* device = studio->findDeviceByName("Midi Mixer");
    EXPECT_EQ(device, static_cast<PDevice*>(PMidiMixerDevice::instance()));
    // Masking with the same number checks that all of these bits are set and leaves the other
    // flags free.
    EXPECT_EQ(PMidiMixerDevice::instance()->getNodeFlags() & 0x1102u, 0x1102u);
    EXPECT_TRUE(PMidiMixerDevice::instance()->isTypeOf("PMixerDevice", true));
    // The mixer device outlives this local studio. Releasing the devices has to clear its parent,
    // or it would go on pointing at a studio that is destroyed when the test ends.
    studio->releaseDevices();
    EXPECT_EQ(PMidiMixerDevice::instance()->getParent(), nullptr);
}

TEST(PMidiChannel, TheChannelShowsANewNumberAlsoWithoutAChangeHub)
{
    IPtr<MMidiTrack> track = newTrack();
    IUpdateHandler* hub = FObject::getUpdateHandler();
    // Without a handler no change message can be delivered, so the new number has to reach the
    // channel by a direct call from the track. The handler is kept in hub and put back straight
    // after the one call under test, as other tests need it for deferred changes.
    FObject::setUpdateHandler(nullptr);
    track->setMidiChannelNumber(13);
    FObject::setUpdateHandler(hub);
    EXPECT_EQ(valueOf(*track->getChannel(), PMidiChannel::kTagChannel), 13);
}

TEST(PMidiChannel, ATrackDestroyedFirstIsForgottenAndTheChannelGoesAfterwardsAlone)
{
    IPtr<MMidiTrack> track = newTrack();
    // This second reference keeps the channel alive when the track goes. The track's destructor
    // must then clear the channel's pointer to it, for the edit below would otherwise reach a
    // destroyed track.
    IPtr<PMidiChannel> channel = track->getChannel();
    track.reset();
    EXPECT_EQ(channel->getTrack(), nullptr);
    EXPECT_EQ(channel->getTrackMidiChannel(), 0);
    // Without a track the edit has nobody to pass the number to, yet the value itself still takes
    // it. The channel's track number stays 0 in this state, the same as for a channel from the
    // registry.
    channel->getValueByTag(PMidiChannel::kTagChannel)->editInt(5);
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagChannel), 5);
}

TEST(PMidiChannel, ACopyHasTheValuesButNoTrackAndIsInactive)
{
    IPtr<MMidiTrack> track = newTrack();
    track->setMidiChannelNumber(7);
    PMidiChannel* channel = track->getChannel();
    channel->getValueByTag(PMidiChannel::kTagVolume)->setInt(100);
    channel->getValueByTag(PMidiChannel::kTagMonitor)->setInt(1);
    // The original is active when it is copied, so the copy's inactive state is shown to be its
    // own and not just carried over.
    channel->activate();
    IPtr<PMidiChannel> copy = IPtr<PMidiChannel>::adopt(static_cast<PMidiChannel*>(channel->clone()));
    EXPECT_EQ(copy->getTrack(), nullptr);
    EXPECT_FALSE(copy->isActive());
    EXPECT_EQ(valueOf(*copy, PMidiChannel::kTagVolume), 100);
    EXPECT_EQ(valueOf(*copy, PMidiChannel::kTagMonitor), 1);
    EXPECT_EQ(valueOf(*copy, PMidiChannel::kTagChannel), 7);
    // The copy has value objects of its own with equal content. If it shared them, an edit in the
    // copy would also change the original.
    EXPECT_NE(copy->getValueByTag(PMidiChannel::kTagVolume), channel->getValueByTag(PMidiChannel::kTagVolume));
    channel->deactivate();
}

TEST(PMidiChannel, ActivationListsTheChannelAmongTheActiveOnesUntilDeactivation)
{
    IPtr<MMidiTrack> track = newTrack();
    PMidiChannel* channel = track->getChannel();
    // The list of active channels is static and may already hold others, so the test works with
    // the count found here. A new channel is added at the end: if 3 were listed before, it stands
    // at index 3, and after deactivation index 3 is past the end and gives null.
    const int32_t before = PMidiChannel::countActiveChannels();
    channel->activate();
    // Activating an active channel must not list it twice. One deactivate() later has to be enough
    // to take it out again.
    channel->activate();
    ASSERT_EQ(PMidiChannel::countActiveChannels(), before + 1);
    EXPECT_EQ(PMidiChannel::getActiveChannel(before), channel);
    EXPECT_TRUE(channel->isActive());
    EXPECT_TRUE(channel->getMixerIndexValue()->isEnabled());
    EXPECT_FALSE(channel->updateQuickControlSupport(true));
    EXPECT_FALSE(channel->offersFactoryQuickControls());
    channel->deactivate();
    EXPECT_EQ(PMidiChannel::countActiveChannels(), before);
    EXPECT_FALSE(channel->isActive());
    EXPECT_FALSE(channel->getMixerIndexValue()->isEnabled());
    EXPECT_EQ(PMidiChannel::getActiveChannel(before), nullptr);
}

TEST(PMidiChannelStorage, EveryStoredFormOfTheTrackGivesItAChannelThatFollowsIt)
{
    IPtr<MMidiTrack> written = newTrack();
    written->setMidiChannelNumber(11);

    // Three ways to a channel are covered: restoring into a track that has none, which makes one;
    // restoring into a track that has one, which keeps it; and reading an archived record, with
    // the channel object in it or without.
    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(written->store(*set));
    IPtr<MMidiTrack> restored = IPtr<MMidiTrack>::adopt(new MMidiTrack);
    EXPECT_EQ(restored->getChannel(), nullptr);
    ASSERT_TRUE(restored->restore(*set));
    ASSERT_NE(restored->getChannel(), nullptr);
    EXPECT_EQ(restored->getChannel()->getTrack(), restored.get());
    EXPECT_EQ(valueOf(*restored->getChannel(), PMidiChannel::kTagChannel), 11);

    // A track restored into keeps its channel, which shows the restored number.
    IPtr<MMidiTrack> again = newTrack();
    PMidiChannel* kept = again->getChannel();
    ASSERT_TRUE(again->restore(*set));
    EXPECT_EQ(again->getChannel(), kept);
    EXPECT_EQ(valueOf(*kept, PMidiChannel::kTagChannel), 11);

    const std::vector<uint8_t> bytes = archived(written.get());
    // The current record holds the channel object; a version-1 record none at all.
    const size_t missing = bytes.size() - test::channelObjectAt(bytes, 11, 0);
    // The channel object ends the record, so missing is the record's length less the place where
    // the object starts: for an object at byte 200 of 260 it is 60, the bytes the older record
    // goes without. There the 11 can come from the track's own number alone, so the newly made
    // channel has to take it from the track.
    for (const std::vector<uint8_t>& record : {bytes, asOlderVersion(bytes, "MMidiTrack", 1, missing)}) {
        IPtr<MMidiTrack> read = readBack<MMidiTrack, CmObject>(record, "MMidiTrack");
        ASSERT_TRUE(read);
        ASSERT_NE(read->getChannel(), nullptr);
        // The track read back must have its own channel. Sharing the written track's channel would
        // let two tracks drive one set of values.
        EXPECT_NE(read->getChannel(), written->getChannel());
        EXPECT_EQ(read->getChannel()->getTrack(), read.get());
        EXPECT_EQ(valueOf(*read->getChannel(), PMidiChannel::kTagChannel), 11);
    }
}

// MIDI tracks in an active project, with the process-wide MIDI mixer device.
struct MidiChannelActivation : testing::TransportFixture
{
    void SetUp() override
    {
        TransportFixture::SetUp();
        MProject::setInstance(list.get());
        // Taken before any track is added. The tests state counts and positions relative to this
        // number, since the mixer is not emptied between them.
        listedBefore = mixer()->countChannels();
    }
    void TearDown() override
    {
        // The root goes while the project is still the instance, so that its tracks leave the
        // mixer and the solo manager in the ordinary way. Some tests have removed it already, so
        // removing a root that is not listed has to be harmless.
        list->removeRoot(root.get());
        MProject::setInstance(nullptr);
        TransportFixture::TearDown();
    }
    static PMidiMixerDevice* mixer() { return PMidiMixerDevice::instance(); }
    // The new event is handed to the root's list, and the returned pointer is for use while the
    // root holds it. The request for an automatic channel has to be made before the track becomes
    // active, because activation is what uses it up.
    MMidiTrackEvent* addTrack(const char* name, bool autoChannel)
    {
        auto* track = new MMidiTrackEvent(ConstString(name));
        if (autoChannel)
            track->requestAutoChannel();
        root->getListNode()->addEvent(track);
        return track;
    }
    // The cast is unchecked, so this is for MIDI track events alone.
    static MMidiTrack* midiTrackOf(MMidiTrackEvent* event) { return static_cast<MMidiTrack*>(event->getTrack()); }
    void activate()
    {
        list->addRoot(root.get());
        list->setActiveRoot(root.get());
    }
    // "Bass" and "Keys" in the active project, with their channels.
    void activateTwoTracks()
    {
        first = addTrack("Bass", false);
        second = addTrack("Keys", false);
        activate();
        one = first->getMidiChannelObject();
        two = second->getMidiChannelObject();
        // A failed ASSERT leaves just this function. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE, or they would go on with null channels.
        ASSERT_TRUE(one && two);
    }

    IPtr<MProject> list = IPtr<MProject>::adopt(new MProject);
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    int32_t listedBefore = 0;
    MMidiTrackEvent* first = nullptr;
    MMidiTrackEvent* second = nullptr;
    PMidiChannel* one = nullptr;
    PMidiChannel* two = nullptr;
};

TEST_F(MidiChannelActivation, TheMixerListsTheChannelsOfActiveTracksUntilTheyLeave)
{
    ASSERT_NO_FATAL_FAILURE(activateTwoTracks());
    ASSERT_EQ(mixer()->countChannels(), listedBefore + 2);
    // New channels follow those already listed: with none before, "Bass" is at 0 and "Keys" at 1.
    EXPECT_EQ(mixer()->getChannelPosition(one), listedBefore);
    EXPECT_EQ(mixer()->getMidiChannel(listedBefore + 1), two);
    EXPECT_TRUE(one->isActive());
    EXPECT_STREQ(one->getDeviceNodeName(), "Bass");
    EXPECT_STREQ(two->getDeviceNodeName(), "Keys");

    second->setName(ConstString("Lead"));
    EXPECT_STREQ(two->getDeviceNodeName(), "Lead");

    // Removing the root ends the tracks' activity but does not destroy them, as the fixture still
    // holds the root. So the channel pointers may be asked for their state afterwards.
    list->removeRoot(root.get());
    EXPECT_EQ(mixer()->countChannels(), listedBefore);
    EXPECT_EQ(mixer()->getChannelPosition(one), -1);
    EXPECT_FALSE(one->isActive());
    EXPECT_FALSE(two->isActive());
}

// The mixer lists the channels in the order of their tracks, also when a removed track comes
// back and when a track moves.
TEST_F(MidiChannelActivation, TheMixerKeepsTheChannelsInTheOrderOfTheirTracks)
{
    first = addTrack("Bass", false);
    second = addTrack("Keys", false);
    MMidiTrackEvent* third = addTrack("Pads", false);
    activate();
    one = first->getMidiChannelObject();
    two = second->getMidiChannelObject();
    PMidiChannel* three = third->getMidiChannelObject();
    ASSERT_TRUE(one && two && three && three->isActive());
    // Gives the names in mixer order and passes over channels that are not of this test, so a
    // channel left by something else cannot disturb the comparison.
    const auto order = [&] {
        std::vector<std::string> names;
        for (int32_t i = 0; i < mixer()->countChannels(); ++i)
            if (PMidiChannel* channel = mixer()->getMidiChannel(i); channel == one || channel == two || channel == three)
                names.push_back(channel->getDeviceNodeName());
        return names;
    };
    ASSERT_EQ(order(), (std::vector<std::string>{"Bass", "Keys", "Pads"}));

    IPtr<MRemoveTrackCommand> remove =
        IPtr<MRemoveTrackCommand>::adopt(new MRemoveTrackCommand(second, root->getListNode()));
    // A removal and its undo show in the mixer at once. A move, further down, changes the order
    // only when the deferred changes have been delivered.
    ASSERT_TRUE(remove->execute());
    EXPECT_EQ(order(), (std::vector<std::string>{"Bass", "Pads"}));
    ASSERT_TRUE(remove->unexecute());
    EXPECT_EQ(order(), (std::vector<std::string>{"Bass", "Keys", "Pads"})) << "back in its place";

    IPtr<MMoveTrackCommand> move = IPtr<MMoveTrackCommand>::adopt(new MMoveTrackCommand(third, root->getListNode(), 0));
    // The tracks numbered again reach the mixer with the changes delivered at the next idle.
    ASSERT_TRUE(move->execute());
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_EQ(order(), (std::vector<std::string>{"Pads", "Bass", "Keys"}));
    ASSERT_TRUE(move->unexecute());
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_EQ(order(), (std::vector<std::string>{"Bass", "Keys", "Pads"}));
}

// A track inside a folder is a track of the project like any other: its channel is in the mixer
// with the values given to it, whether it was made there, moved in or out, or brought back by undo.
TEST_F(MidiChannelActivation, ATrackInAFolderHasItsChannelInTheMixerWithItsValuesThroughMovesAndUndo)
{
    // The still empty project is activated first, so each track enters an active project by its
    // insert command and its channel must be listed by the insertion itself, not by the activation
    // of the root.
    activate();
    auto* folder = new MFolderTrack(root.get(), ConstString("Strings"));
    IPtr<MInsertCommand> addFolder = IPtr<MInsertCommand>::adopt(new MInsertCommand(folder, root->getListNode()));
    ASSERT_TRUE(addFolder->execute());
    auto* inside = new MMidiTrackEvent(ConstString("Violin"));
    IPtr<MInsertCommand> addInside = IPtr<MInsertCommand>::adopt(new MInsertCommand(inside, folder->getListNode()));
    ASSERT_TRUE(addInside->execute());
    second = new MMidiTrackEvent(ConstString("Cello"));
    IPtr<MInsertCommand> addBeside = IPtr<MInsertCommand>::adopt(new MInsertCommand(second, root->getListNode()));
    ASSERT_TRUE(addBeside->execute());
    one = inside->getMidiChannelObject();
    two = second->getMidiChannelObject();
    ASSERT_TRUE(one && two);
    // What the user sets in the inspector or the mixer strip.
    one->getValueByTag(PMidiChannel::kTagVolume)->editInt(88);
    one->getValueByTag(PMidiChannel::kTagPan)->editInt(-20);
    two->getValueByTag(PMidiChannel::kTagVolume)->editInt(70);
    two->getValueByTag(PMidiChannel::kTagPan)->editInt(15);

    // Checks the listing, the activity and both values together. The values are set just once
    // above, so each later call shows that the step before it neither made a new channel nor reset
    // the old one.
    const auto expectListed = [&](PMidiChannel* channel, int32_t volume, int32_t pan, const char* when) {
        EXPECT_NE(mixer()->getChannelPosition(channel), -1) << when;
        EXPECT_TRUE(channel->isActive()) << when;
        EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagVolume), volume) << when;
        EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagPan), pan) << when;
    };
    expectListed(one, 88, -20, "made in the folder");
    expectListed(two, 70, 15, "made beside the folder");
    // Two tracks and a folder give two channels: the folder adds none of its own, and being inside
    // one does not list a track twice.
    ASSERT_EQ(mixer()->countChannels(), listedBefore + 2);

    IPtr<MMoveTrackCommand> moveIn =
        IPtr<MMoveTrackCommand>::adopt(new MMoveTrackCommand(second, folder->getListNode(), 0));
    ASSERT_TRUE(moveIn->execute());
    UpdateHandler::instance()->triggerDeferedUpdates();
    EXPECT_EQ(second->getParentNode(), folder->getListNode());
    expectListed(two, 70, 15, "moved into the folder");
    ASSERT_TRUE(moveIn->unexecute());
    UpdateHandler::instance()->triggerDeferedUpdates();
    expectListed(two, 70, 15, "moved back out by undo");

    IPtr<MMoveTrackCommand> moveOut = IPtr<MMoveTrackCommand>::adopt(new MMoveTrackCommand(inside, root->getListNode(), 0));
    ASSERT_TRUE(moveOut->execute());
    UpdateHandler::instance()->triggerDeferedUpdates();
    expectListed(one, 88, -20, "moved out of the folder");
    ASSERT_TRUE(moveOut->unexecute());
    UpdateHandler::instance()->triggerDeferedUpdates();
    expectListed(one, 88, -20, "moved back in by undo");

    // The moves have been undone by now, so the track is back in the folder where this insert put
    // it. Undo has to run in the reverse order of the commands, or the insert would look for its
    // track in the wrong list.
    ASSERT_TRUE(addInside->unexecute());
    EXPECT_EQ(mixer()->getChannelPosition(one), -1) << "its insert undone";
    ASSERT_TRUE(addInside->execute());
    expectListed(one, 88, -20, "its insert redone");
    // The redo lists the same channel again in place of the one that left, so the total is as it
    // was before the undo.
    EXPECT_EQ(mixer()->countChannels(), listedBefore + 2);
}

TEST_F(MidiChannelActivation, AnAutomaticChannelIsTheCountOfListedChannelsAndTheRequestIsUsedOnce)
{
    // The number is the count of channels listed when the track becomes active, modulo 16. With
    // none before, the three tracks get 0, 1 and 2; with 15 before, they get 15, 0 and 1.
    std::vector<MMidiTrackEvent*> tracks;
    for (const char* name : {"A", "B", "C"})
        tracks.push_back(addTrack(name, true));
    MMidiTrackEvent* fixed = addTrack("D", false);
    midiTrackOf(fixed)->setMidiChannelNumber(12);
    fixed->setIntAttribute(MMidiTrackEvent::kIdQuickControls, 1);
    activate();
    for (size_t i = 0; i < tracks.size(); ++i) {
        EXPECT_EQ(tracks[i]->getChannel(), (listedBefore + int32_t(i)) % 16) << i;
        // The request is removed once it is answered, so activating the track again, after an undo
        // for example, does not overwrite a channel the user has chosen since.
        EXPECT_FALSE(tracks[i]->hasAttribute(MMidiTrackEvent::kIdAutoChannel)) << i;
    }
    EXPECT_EQ(fixed->getChannel(), 12);
    EXPECT_FALSE(fixed->hasAttribute(MMidiTrackEvent::kIdQuickControls));

    // Listed from the third place on, a track takes the channel after the track before it.
    midiTrackOf(tracks[2])->setMidiChannelNumber(15);
    // The track before has 15 and its successor wraps round to 0; with 4, below, it is 5. The
    // assignment is made on request here and replaces the fixed number 12.
    midiTrackOf(fixed)->assignDefaultMidiChannel();
    EXPECT_EQ(fixed->getChannel(), 0);
    midiTrackOf(tracks[2])->setMidiChannelNumber(4);
    midiTrackOf(fixed)->assignDefaultMidiChannel();
    EXPECT_EQ(fixed->getChannel(), 5);
    EXPECT_EQ(valueOf(*fixed->getMidiChannelObject(), PMidiChannel::kTagChannel), 5);
    // A number beyond 0 to 15 set before is any channel, whose successor is the first channel.
    for (int32_t beyond : {16, -5, INT32_MAX}) {
        // INT32_MAX is among the numbers because adding one to it would overflow. The check of
        // getChannel() shows that the number counts as any channel before a successor is formed
        // from it.
        midiTrackOf(tracks[2])->setMidiChannelNumber(beyond);
        EXPECT_EQ(tracks[2]->getChannel(), MMidiTrack::kAnyChannel) << beyond;
        midiTrackOf(fixed)->assignDefaultMidiChannel();
        EXPECT_EQ(fixed->getChannel(), 0) << beyond;
    }
}

// Two tracks outside any project, each with its channel in the solo manager; the manager's mode
// is normal again afterwards and no solo is left.
struct MidiChannelSolo : ::testing::Test
{
    // Runs while the two tracks still exist, so the channels can be asked for their solo. The
    // manager keeps mode and solos beyond a test, and a solo left on would mute the channels of
    // the next one.
    void TearDown() override
    {
        manager().setSoloMode(PSoloManager::kModeNormal);
        for (PMidiChannel* channel : {one(), two()})
            if (channel->isSoloed())
                manager().solo(channel, false, PSoloManager::kModeNormal);
    }
    static PSoloManager& manager() { return PSoloManager::instance(); }
    PMidiChannel* one() const { return first->getChannel(); }
    PMidiChannel* two() const { return second->getChannel(); }
    // Uses editInt, the way a user's change comes in, so the edit goes through the solo manager.
    // The value may therefore end up different from the number given, as the tests of solo defeat
    // show.
    static void edit(PMidiChannel* channel, int32_t tag, int32_t value) { channel->getValueByTag(tag)->editInt(value); }
    // The channel's participation and its value agree on the state.
    static void expectSoloed(const PMidiChannel* channel, bool on)
    {
        EXPECT_EQ(channel->isSoloed(), on);
        EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagSolo), on ? 1 : 0);
    }
    static void expectDefeated(const PMidiChannel* channel, bool on)
    {
        EXPECT_EQ(channel->isSoloDefeated(), on);
        EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagSoloDefeat), on ? 1 : 0);
    }

    IPtr<MMidiTrack> first = newTrack();
    IPtr<MMidiTrack> second = newTrack();
};

TEST_F(MidiChannelSolo, ASoloEditSolosTheChannelAndMutesTheOtherUntilItIsTakenBack)
{
    edit(one(), PMidiChannel::kTagSolo, 1);
    expectSoloed(one(), true);
    EXPECT_EQ(valueOf(*one(), PMidiChannel::kTagMute), 0);
    EXPECT_TRUE(two()->isMuted());
    EXPECT_EQ(valueOf(*two(), PMidiChannel::kTagMute), 1);

    edit(one(), PMidiChannel::kTagSolo, 0);
    expectSoloed(one(), false);
    EXPECT_FALSE(two()->isMuted());
    EXPECT_EQ(valueOf(*two(), PMidiChannel::kTagMute), 0);
}

TEST_F(MidiChannelSolo, AMuteEditMutesThroughTheSoloManager)
{
    edit(two(), PMidiChannel::kTagMute, 1);
    EXPECT_TRUE(two()->isMuted());
    // isMuted() is also true for a channel silenced by another's solo, as in the test above.
    // isUserMuted() tells that this mute was asked for on the channel itself.
    EXPECT_TRUE(two()->isUserMuted());
    EXPECT_EQ(valueOf(*two(), PMidiChannel::kTagMute), 1);
    EXPECT_TRUE(manager().isAnyMuted());
    edit(two(), PMidiChannel::kTagMute, 0);
    EXPECT_FALSE(two()->isMuted());
    EXPECT_EQ(valueOf(*two(), PMidiChannel::kTagMute), 0);
}

TEST_F(MidiChannelSolo, ASoloDefeatedChannelIsNeitherSoloedNorMutedByAnotherSolo)
{
    edit(one(), PMidiChannel::kTagSoloDefeat, 1);
    expectDefeated(one(), true);
    // The solo is refused and the value, edited to 1, has to fall back to 0, or the button would
    // show a solo that is not in force.
    edit(one(), PMidiChannel::kTagSolo, 1);
    expectSoloed(one(), false);

    edit(two(), PMidiChannel::kTagSolo, 1);
    expectSoloed(two(), true);
    EXPECT_FALSE(one()->isMuted());
    EXPECT_EQ(valueOf(*one(), PMidiChannel::kTagMute), 0);

    edit(one(), PMidiChannel::kTagSoloDefeat, 0);
    expectDefeated(one(), false);
}

TEST_F(MidiChannelSolo, InTheDefeatModeASoloEditTogglesTheDefeat)
{
    manager().setSoloMode(PSoloManager::kModeDefeat);
    // Both passes make the same edit to 1. The first turns the defeat on, the second off, which
    // works because the solo value is back at 0 after each pass and the next 1 is a change again.
    for (bool defeated : {true, false}) {
        edit(one(), PMidiChannel::kTagSolo, 1);
        expectSoloed(one(), false);
        expectDefeated(one(), defeated);
    }
}

TEST_F(MidiChannelSolo, InTheExclusiveModeASoloEditUnsolosTheOthers)
{
    // Soloed in the normal mode and before the mode changes, so it is the later edit of the second
    // channel that ends this solo. The first channel then ends up muted as well, by the second
    // one's solo.
    edit(one(), PMidiChannel::kTagSolo, 1);
    manager().setSoloMode(PSoloManager::kModeExclusive);
    edit(two(), PMidiChannel::kTagSolo, 1);
    expectSoloed(two(), true);
    expectSoloed(one(), false);
    EXPECT_EQ(valueOf(*one(), PMidiChannel::kTagMute), 1);
}

TEST_F(MidiChannelActivation, AnActiveTracksSoloAndMuteMoveWithItsChannel)
{
    ASSERT_NO_FATAL_FAILURE(activateTwoTracks());
    EXPECT_TRUE(PSoloManager::instance().isRegistered(midiTrackOf(first)));

    one->getValueByTag(PMidiChannel::kTagSolo)->editInt(1);
    EXPECT_TRUE(midiTrackOf(first)->isSoloed());
    // The mute is read from the solo participation by its qualified name, since the track also has
    // a mute of its own through MTrack.
    EXPECT_TRUE(midiTrackOf(second)->PSoloHandler::isMuted());
    // A later change of the track shows the same solo and mute in the channels.
    midiTrackOf(first)->setMidiChannelNumber(4);
    // A new number makes the track announce a change, which copies its solo and mute into the
    // channel. If the track had not moved with its channel, this would overwrite the values edited
    // above.
    midiTrackOf(second)->setMidiChannelNumber(5);
    EXPECT_EQ(valueOf(*one, PMidiChannel::kTagSolo), 1);
    EXPECT_EQ(valueOf(*two, PMidiChannel::kTagMute), 1);

    one->getValueByTag(PMidiChannel::kTagSolo)->editInt(0);
    EXPECT_FALSE(midiTrackOf(first)->isSoloed());
    midiTrackOf(second)->setMidiChannelNumber(6);
    EXPECT_EQ(valueOf(*two, PMidiChannel::kTagMute), 0);

    list->removeRoot(root.get());
    EXPECT_FALSE(PSoloManager::instance().isRegistered(midiTrackOf(first)));
    EXPECT_FALSE(midiTrackOf(first)->isLinked(one));
}

TEST_F(MidiChannelActivation, ATrackDeletedWhileAnotherSoloMutedItComesBackUnmutedAfterTheSolo)
{
    ASSERT_NO_FATAL_FAILURE(activateTwoTracks());
    one->getValueByTag(PMidiChannel::kTagSolo)->editInt(1);
    ASSERT_EQ(valueOf(*two, PMidiChannel::kTagMute), 1);
    // The track leaves while it is muted by the other's solo, and that solo ends while it is away.
    // On its return the mute has to be worked out from the present solos; one remembered from
    // before, or kept as the user's own, would leave it silent with no solo to explain it.
    ASSERT_TRUE(second->deactivate());
    one->getValueByTag(PMidiChannel::kTagSolo)->editInt(0);
    ASSERT_FALSE(PSoloManager::instance().isSoloActive());

    ASSERT_TRUE(second->activate());
    EXPECT_FALSE(midiTrackOf(second)->isUserMuted());
    EXPECT_FALSE(midiTrackOf(second)->PSoloHandler::isMuted());
    EXPECT_FALSE(two->isMuted());
    EXPECT_EQ(valueOf(*two, PMidiChannel::kTagMute), 0);
    EXPECT_FALSE(PSoloManager::instance().isAnyMuted());
}

TEST_F(MidiChannelActivation, TheMuteOfADeletedTrackLeavesTheMuteIndicatorAndComesBackWithTheTrack)
{
    ASSERT_NO_FATAL_FAILURE(activateTwoTracks());
    ASSERT_FALSE(PSoloManager::instance().isAnyMuted());
    one->getValueByTag(PMidiChannel::kTagMute)->editInt(1);
    ASSERT_TRUE(PSoloManager::instance().isAnyMuted());

    // Deleting the track takes it out of the project as its removal does.
    ASSERT_TRUE(first->deactivate());
    EXPECT_FALSE(PSoloManager::instance().isAnyMuted());
    EXPECT_EQ(PSoloManager::instance().getMuteIndicator()->getInt(), 0);

    // Brought back, it is muted again and lights the indicator.
    ASSERT_TRUE(first->activate());
    EXPECT_TRUE(midiTrackOf(first)->isUserMuted());
    EXPECT_EQ(valueOf(*one, PMidiChannel::kTagMute), 1);
    EXPECT_TRUE(PSoloManager::instance().isAnyMuted());
    // Leaves the manager without a mute, which later tests require of it before they begin.
    one->getValueByTag(PMidiChannel::kTagMute)->editInt(0);
    EXPECT_FALSE(PSoloManager::instance().isAnyMuted());
}

TEST_F(MidiChannelActivation, ASavedSoloComesBackWithTheProjectInItsChannel)
{
    ASSERT_NO_FATAL_FAILURE(activateTwoTracks());
    one->getValueByTag(PMidiChannel::kTagSolo)->editInt(1);
    ASSERT_EQ(valueOf(*two, PMidiChannel::kTagMute), 1);
    // Stored while the solo is on and before the root leaves the project, since the leaving ends
    // the solo's effect: the other channel's mute is 0 right afterwards.
    IPtr<FAttributes> document = test::storedAndReadBack(*root);
    ASSERT_TRUE(document);
    list->removeRoot(root.get());
    EXPECT_EQ(valueOf(*two, PMidiChannel::kTagMute), 0);

    // The old root is released here, so the fixture's pointers to its tracks and channels must not
    // be used from now on. The restored tracks are looked up in the new root instead, in the order
    // in which they were added.
    root = IPtr<MRoot>::adopt(new MRoot);
    ASSERT_TRUE(root->restore(*document));
    activate();
    auto* bass = static_cast<MMidiTrackEvent*>(root->getListNode()->eventAt(0));
    auto* keys = static_cast<MMidiTrackEvent*>(root->getListNode()->eventAt(1));
    ASSERT_TRUE(bass && keys && bass->getMidiChannelObject() && keys->getMidiChannelObject());
    EXPECT_TRUE(midiTrackOf(bass)->isSoloed());
    EXPECT_TRUE(bass->getMidiChannelObject()->isSoloed());
    EXPECT_EQ(valueOf(*bass->getMidiChannelObject(), PMidiChannel::kTagSolo), 1);
    EXPECT_EQ(valueOf(*keys->getMidiChannelObject(), PMidiChannel::kTagMute), 1);
    // Removed here and not left to TearDown, so the test can still see that the restored solo,
    // too, stops muting the other channel when its project goes.
    list->removeRoot(root.get());
    EXPECT_EQ(valueOf(*keys->getMidiChannelObject(), PMidiChannel::kTagMute), 0);
}

} // namespace
} // namespace vorn
