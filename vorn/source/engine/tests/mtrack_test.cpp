// Tests of track implementations: connecting by connection type, the output's state kept while
// disconnected, the list of connected tracks, storage, copies and the playback queue.
#include "engine/mtrack.h"

#include "base/updatehandler.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "collect/tests/attributetest.h"
#include "devices/pdevice.h"
#include "devices/pstudio.h"
#include "engine/mdatanode.h"
#include "engine/mtrackevent.h"
#include "engine/tests/testcommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// A device channel as the track sees one: it stores its volume when it has one.
class FakeChannel : public CmObject
{
public:
    const char* className() const override { return "PChannel"; }
    bool isTypeOf(const char* name, bool askBase = true) const override
    {
        return classNameIs(name, "PChannel") || (askBase && CmObject::isTypeOf(name, true));
    }
    bool store(FAttributes& attributes) const override
    {
        // A volume below zero writes nothing, yet store still reports success. An empty state thus
        // shows in the attributes alone and not in the result.
        if (volume >= 0)
            attributes.setInt("Volume", volume);
        return true;
    }
    bool restore(const FAttributes& attributes) override
    {
        return attributes.getInt32("Volume", volume);
    }

    int32_t volume = -1;

protected:
    // Protected, because the object lives by its reference count: tests hold it through IPtr and
    // can neither delete it nor put it on the stack.
    ~FakeChannel() override = default;
};

// Remembers the messages of the object it depends on.
class MessageLog : public FObject
{
public:
    // Keeps the messages in the order of their arrival and ignores the sender, so a log should
    // depend on one object at a time.
    void update(FUnknown*, int32_t message) override { messages.push_back(message); }
    std::vector<int32_t> messages;
};

IPtr<MTrack> trackOfType(int16_t type)
{
    IPtr<MTrack> track = IPtr<MTrack>::adopt(new MTrack);
    MTrackConnection connection;
    connection.type = type;
    // The name is set for each type alike. As long as no studio has a device of this name, a
    // device track finds nothing to connect to.
    connection.deviceName = FString("Synth");
    track->setConnection(connection);
    return track;
}

IPtr<FakeChannel> channelWithVolume(int32_t volume)
{
    IPtr<FakeChannel> channel = IPtr<FakeChannel>::adopt(new FakeChannel);
    channel->volume = volume;
    return channel;
}

TEST(MTrack, ConnectingAConnectedTrackAndDisconnectingADisconnectedOneChangeNothing)
{
    IPtr<MTrack> track = trackOfType(MTrackConnection::kUnconnected);
    EXPECT_FALSE(track->disconnect());
    EXPECT_FALSE(MTrack::isListedAsConnected(track.get()));
    ASSERT_TRUE(track->connect());
    // The list is shared by the tracks of the whole process, so the count is compared with an
    // earlier one. It must not grow when a connected track is connected again.
    int32_t listed = MTrack::countConnectedTracks();
    EXPECT_FALSE(track->connect());
    EXPECT_EQ(MTrack::countConnectedTracks(), listed);
    EXPECT_TRUE(track->isConnected());
    ASSERT_TRUE(track->disconnect());
    EXPECT_FALSE(track->disconnect());
    EXPECT_FALSE(MTrack::isListedAsConnected(track.get()));
}

TEST(MTrack, ConnectAnswersByConnectionTypeAndAlwaysMarksTheTrackConnected)
{
    // The result tells whether the type could be served, not whether the track is connected: with
    // false as with true the track enters the list and can be disconnected. No studio is set up
    // here, so kDevice finds no output.
    struct { int16_t type; bool result; } cases[] = {
        {MTrackConnection::kDevice, false},  {MTrackConnection::kDeviceChannel, true},
        {MTrackConnection::kUnconnected, true}, {MTrackConnection::kPort, true},
        {MTrackConnection::kRefused, false},  {MTrackConnection::kOldDevice, false},
        {MTrackConnection::kOwnOutput, true}, {MTrackConnection::kDeviceNode, true},
    };
    for (const auto& c : cases) {
        IPtr<MTrack> track = trackOfType(c.type);
        EXPECT_EQ(track->connect(), c.result) << c.type;
        EXPECT_TRUE(track->isConnected()) << c.type;
        EXPECT_TRUE(MTrack::isListedAsConnected(track.get())) << c.type;
        EXPECT_EQ(track->getOutput(), nullptr) << c.type;
        EXPECT_TRUE(track->disconnect()) << c.type;
        EXPECT_FALSE(MTrack::isListedAsConnected(track.get())) << c.type;
    }
}

TEST(MTrack, ADeviceTrackFindsItsDeviceInTheStudioByPathAtEveryConnect)
{
    // The track is not handed the studio: connect finds it by itself, so the studio has to exist
    // for as long as tracks connect.
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    // The device is found under either of its two names. A child is reached by the device's name,
    // a backslash and its own name.
    auto* synth = new PDevice("Synth", "Soft Synth");
    auto* out = new PDeviceNode("Out 1");
    ASSERT_TRUE(synth->addChild(out));
    ASSERT_TRUE(studio->addDevice(synth, 0));
    struct
    {
        const char* path;
        // Null where the path leads nowhere. Each part has to match: "Out 2" below Synth gives
        // null and not the device that the first part finds.
        PDeviceNode* device;
    } cases[] = {
        {"Synth", synth}, {"Soft Synth", synth}, {"Synth\\Out 1", out}, {"Synth\\Out 2", nullptr}, {"Piano", nullptr},
    };
    for (const auto& c : cases) {
        IPtr<MTrack> track = trackOfType(MTrackConnection::kDevice);
        MTrackConnection connection = track->getConnection();
        connection.deviceName = FString(c.path);
        track->setConnection(connection);
        // The second round shows that disconnect drops the output but keeps the path, from which
        // the next connect looks the device up again.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(track->connect(), c.device != nullptr) << c.path;
            EXPECT_EQ(track->getOutput(), c.device) << c.path;
            ASSERT_TRUE(track->disconnect()) << c.path;
            EXPECT_EQ(track->getOutput(), nullptr) << c.path;
        }
    }
}

TEST(MTrack, ADeviceTrackStoresThePathItsDeviceHasNowAndFindsItThere)
{
    IPtr<PStudio> studio = IPtr<PStudio>::adopt(new PStudio());
    auto* synth = new PDevice("Synth", "Soft Synth");
    auto* out = new PDeviceNode("Out 1");
    ASSERT_TRUE(synth->addChild(out));
    ASSERT_TRUE(studio->addDevice(synth, 0));
    IPtr<MTrack> track = trackOfType(MTrackConnection::kDevice);
    MTrackConnection connection = track->getConnection();
    connection.deviceName = FString("Synth\\Out 1");
    track->setConnection(connection);
    ASSERT_TRUE(track->connect());
    ASSERT_EQ(track->getOutput(), out);

    // The name changes while the track is connected, so the path set above, with "Out 1", no
    // longer leads to the node. Store has to take the path from the device itself.
    out->setName("Main Out");
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(track->store(*stored));
    String name;
    ASSERT_TRUE(stored->getString("Device Name", name));
    EXPECT_EQ(name.compare(ConstString("Synth\\Main Out")), 0);
    // The record follows as well, so that the next connect finds the device under its new name.
    ASSERT_TRUE(track->disconnect());
    EXPECT_EQ(std::string(track->getConnection().deviceName.text8()), "Synth\\Main Out");
    EXPECT_TRUE(track->connect());
    EXPECT_EQ(track->getOutput(), out);
    ASSERT_TRUE(track->disconnect());
}

TEST(MTrack, ConnectDefersTheOutputChangeAndDisconnectAnnouncesItAtOnce)
{
    UpdateHandler* updates = UpdateHandler::instance();
    IPtr<MTrack> track = trackOfType(MTrackConnection::kDevice);
    IPtr<FakeChannel> device = channelWithVolume(1);
    // An output set beforehand lets a device track connect without a studio. It is set before the
    // log is attached, so that the log holds the messages of connect and disconnect alone.
    ASSERT_TRUE(track->setOutput(device.get()));
    MessageLog log;
    FObject::addDependent(track.get(), &log);
    ASSERT_TRUE(track->connect());
    // Connect queues its message, which arrives with the next delivery of deferred updates.
    // Disconnect sends its own before it returns, hence no second trigger below.
    EXPECT_TRUE(log.messages.empty());
    updates->triggerDeferedUpdates();
    EXPECT_EQ(log.messages, std::vector<int32_t>{MTrack::kMsgOutputChanged});
    log.messages.clear();
    EXPECT_TRUE(track->disconnect());
    // The log is declared after the track and dies first, so it has to be taken off the track
    // before the test ends.
    FObject::removeDependent(track.get(), &log);
    EXPECT_EQ(track->getOutput(), nullptr);
    EXPECT_EQ(log.messages, std::vector<int32_t>{MTrack::kMsgOutputChanged});
    // A kDevice track keeps no state here, although this output would have stored its volume of 1.
    EXPECT_EQ(track->getPendingAttributes(), nullptr);
}

TEST(MTrack, AChannelsStateIsKeptWhileDisconnectedOnlyWhenItStoredSomething)
{
    for (int32_t volume : {90, -1}) {
        IPtr<MTrack> track = trackOfType(MTrackConnection::kDeviceChannel);
        IPtr<FakeChannel> channel = channelWithVolume(volume);
        ASSERT_TRUE(track->connect());
        ASSERT_TRUE(track->setOutput(channel.get()));
        ASSERT_TRUE(track->disconnect());
        EXPECT_EQ(track->getOutput(), nullptr);
        FAttributes* pending = track->getPendingAttributes();
        if (volume < 0) {
            // The channel's store succeeded but wrote nothing. Such an empty state is not kept,
            // and the flag stays clear.
            EXPECT_EQ(pending, nullptr);
            EXPECT_FALSE(track->getTrackFlags() & MTrack::kStateCaptured);
            continue;
        }
        ASSERT_NE(pending, nullptr);
        EXPECT_EQ(pending->getIntValue("Volume"), volume);
        EXPECT_TRUE(track->getTrackFlags() & MTrack::kStateCaptured);
    }
}

TEST(MTrack, SavingAllOutputStatesCapturesEveryConnectedChannelOnce)
{
    IPtr<MTrack> track = trackOfType(MTrackConnection::kDeviceChannel);
    IPtr<FakeChannel> channel = channelWithVolume(40);
    ASSERT_TRUE(track->connect());
    ASSERT_TRUE(track->setOutput(channel.get()));
    MTrack::saveAllOutputStates();
    ASSERT_NE(track->getPendingAttributes(), nullptr);
    EXPECT_EQ(track->getPendingAttributes()->getIntValue("Volume"), 40);
    // Once captured, the state is not taken again: the change to 41 comes after the save, so
    // disconnect leaves the 40 in place.
    channel->volume = 41;
    ASSERT_TRUE(track->disconnect());
    EXPECT_EQ(track->getPendingAttributes()->getIntValue("Volume"), 40);
}

TEST(MTrack, ReplacingTheChannelOfAConnectedTrackReconnectsItAroundTheChange)
{
    IPtr<MTrack> track = trackOfType(MTrackConnection::kDeviceChannel);
    IPtr<FakeChannel> first = channelWithVolume(10);
    IPtr<FakeChannel> second = channelWithVolume(20);
    ASSERT_TRUE(track->connect());
    ASSERT_TRUE(track->setOutput(first.get()));
    // The track is disconnected from the first channel, which captures its volume of 10, and
    // connected again with the second. The pending state is thus the old channel's, not the 20 of
    // the new one.
    ASSERT_TRUE(track->setOutput(second.get()));
    EXPECT_EQ(track->getOutput(), second.get());
    EXPECT_TRUE(track->isConnected());
    ASSERT_NE(track->getPendingAttributes(), nullptr);
    EXPECT_EQ(track->getPendingAttributes()->getIntValue("Volume"), 10);
    // The one reference left is the test's own; the track has let go of the first channel.
    EXPECT_EQ(first->getRefCount(), 1);
    ASSERT_TRUE(track->resetOutput());
    EXPECT_EQ(track->getOutput(), nullptr);
    EXPECT_TRUE(track->isConnected());
    ASSERT_TRUE(track->disconnect());
}

TEST(MTrack, ADestroyedConnectedTrackLeavesTheList)
{
    int32_t before = MTrack::countConnectedTracks();
    {
        // The track is destroyed while still connected, so its destruction has to take it off the
        // list.
        IPtr<MTrack> track = trackOfType(MTrackConnection::kUnconnected);
        ASSERT_TRUE(track->connect());
        EXPECT_EQ(MTrack::countConnectedTracks(), before + 1);
    }
    EXPECT_EQ(MTrack::countConnectedTracks(), before);
    // Goes through the connected tracks; an entry left by the destroyed track would be a dangling
    // pointer here.
    MTrack::saveAllOutputStates();
}

TEST(MTrack, StoredConnectionComesBackWithTheChannelState)
{
    IPtr<MTrack> track = trackOfType(MTrackConnection::kDeviceChannel);
    MTrackConnection connection = track->getConnection();
    connection.channelId = 7;
    track->setConnection(connection);
    IPtr<FakeChannel> channel = channelWithVolume(64);
    ASSERT_TRUE(track->setOutput(channel.get()));
    // The track is not connected and has captured nothing before, so the volume of 64 comes from
    // the output itself while storing.
    IPtr<FAttributes> stored = test::storedAndReadBack(*track);
    ASSERT_TRUE(stored);
    IPtr<MTrack> back = IPtr<MTrack>::adopt(new MTrack);
    ASSERT_TRUE(back->restore(*stored));
    EXPECT_EQ(back->getConnection().type, MTrackConnection::kDeviceChannel);
    EXPECT_EQ(back->getConnection().deviceName, FString("Synth"));
    EXPECT_EQ(back->getConnection().channelId, 7);
    // The restored track has no channel yet, so the state waits as pending attributes.
    ASSERT_NE(back->getPendingAttributes(), nullptr);
    EXPECT_EQ(back->getPendingAttributes()->getIntValue("Volume"), 64);
}

TEST(MTrack, DeviceAttributesAreLeftOutWhenNothingIsStoredOrTheScopeSkipsThem)
{
    IPtr<MTrack> track = trackOfType(MTrackConnection::kDeviceChannel);
    IPtr<FakeChannel> silent = channelWithVolume(-1);
    ASSERT_TRUE(track->setOutput(silent.get()));
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(track->store(*stored));
    EXPECT_FALSE(stored->hasAttribute("DeviceAttributes"));
    EXPECT_FALSE(stored->hasAttribute("Channel ID"));
    // Now the channel has something to store, so a missing state below can come from the scope
    // alone.
    silent->volume = 3;
    TrackPresetScope::set({TrackPresetScope::kSkipDeviceAttributes, 0, 0});
    IPtr<FAttributes> skipped = IPtr<FAttributes>::adopt(new FAttributes);
    // The scope is global. The result is kept and checked after the reset, since a failed ASSERT
    // in between would leave the scope set for the tests that follow.
    bool result = track->store(*skipped);
    TrackPresetScope::reset();
    EXPECT_TRUE(result);
    EXPECT_FALSE(skipped->hasAttribute("DeviceAttributes"));
    IPtr<FAttributes> full = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(track->store(*full));
    EXPECT_TRUE(full->hasAttribute("DeviceAttributes"));
}

TEST(MTrack, RestoringWithoutConnectionTypeFailsAndChangesNothing)
{
    IPtr<MTrack> track = trackOfType(MTrackConnection::kPort);
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    stored->setString("Device Name", ConstString("Other"), true);
    // The type is the one attribute restore insists on. Without it the stored name "Other" must
    // not be taken over either, so a failed restore leaves no half-changed record.
    EXPECT_FALSE(track->restore(*stored));
    EXPECT_EQ(track->getConnection().type, MTrackConnection::kPort);
    EXPECT_EQ(track->getConnection().deviceName, FString("Synth"));
}

TEST(MTrack, OldConnectionTypesAreConvertedAndPortsKeepTheirName)
{
    struct { int16_t stored; int16_t restored; } cases[] = {
        {MTrackConnection::kOldDevice, MTrackConnection::kDevice},
        {MTrackConnection::kOldDeviceAlias, MTrackConnection::kOwnOutput},
        {MTrackConnection::kPort, MTrackConnection::kPort},
    };
    for (const auto& c : cases) {
        IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
        stored->setInt("Connection Type", c.stored);
        // Written in each case, but of these types only kPort takes it over; the converted ones
        // come back with an empty port name.
        stored->setString("Port Name", ConstString("Out 1"), true);
        IPtr<MTrack> track = IPtr<MTrack>::adopt(new MTrack);
        ASSERT_TRUE(track->restore(*stored));
        EXPECT_EQ(track->getConnection().type, c.restored);
        EXPECT_EQ(track->getConnection().portName.isEmpty(), c.stored != MTrackConnection::kPort);
    }
}

TEST(MTrack, PendingStateReadUnderAPresetRemembersThePreset)
{
    struct { int32_t kind; uint16_t flags; } cases[] = {
        {0, 0},
        {TrackPresetScope::kTrackPreset, MTrack::kPendingUnderTrackPreset},
        {TrackPresetScope::kSecondPreset, MTrack::kPendingUnderSecondPreset},
    };
    for (const auto& c : cases) {
        IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
        // No DeviceAttributes are stored here. The flag follows from the scope's kind even then.
        stored->setInt("Connection Type", MTrackConnection::kDeviceChannel);
        IPtr<MTrack> track = IPtr<MTrack>::adopt(new MTrack);
        TrackPresetScope::set({0, 0, c.kind});
        bool result = track->restore(*stored);
        TrackPresetScope::reset();
        EXPECT_TRUE(result);
        EXPECT_EQ(track->getTrackFlags() & (MTrack::kPendingUnderTrackPreset | MTrack::kPendingUnderSecondPreset),
                  c.flags);
    }
}

TEST(MTrack, ACopyHasItsOwnQueueAndTheSameConnectionButNoPendingState)
{
    IPtr<MTrack> track = trackOfType(MTrackConnection::kDeviceChannel);
    IPtr<FMemoryStream> allocation = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    MTrackConnection connection = track->getConnection();
    connection.setAllocation(allocation.get());
    track->setConnection(connection);
    IPtr<FAttributes> pending = IPtr<FAttributes>::adopt(new FAttributes);
    track->setPendingAttributes(pending.get());
    auto* event = new PEvent;
    event->setTime(1.0);
    // The queue holds a reference of its own, so the test gives up the one from new.
    track->addPlaybackEvent(event);
    event->release();
    IPtr<MTrack> copy = IPtr<MTrack>::adopt(static_cast<MTrack*>(track->clone()));
    EXPECT_EQ(copy->getConnection().deviceName, FString("Synth"));
    // The stream is shared and not duplicated: both records point to the same one.
    EXPECT_EQ(copy->getConnection().getAllocation(), allocation.get());
    EXPECT_EQ(copy->getPendingAttributes(), nullptr);
    EXPECT_EQ(copy->countQueued(), 0);
    EXPECT_EQ(track->countQueued(), 1);
    // Counted while the copy exists; the drop by exactly one shows that the copy held one
    // reference and returned it. The test's own pointer and the local record hold references too,
    // so the plain number says little.
    int32_t held = allocation->getRefCount();
    copy = nullptr;
    EXPECT_EQ(allocation->getRefCount(), held - 1);
    EXPECT_EQ(pending->getRefCount(), 2);
}

TEST(MTrack, TakingOverMovesConnectionAndPendingStateAway)
{
    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    stored->setInt("Connection Type", MTrackConnection::kDeviceChannel);
    stored->setString("Device Name", ConstString("Mixer"), true);
    IPtr<FAttributes> state = IPtr<FAttributes>::adopt(new FAttributes);
    state->setInt("Volume", 5);
    stored->setObject("DeviceAttributes", state.get(), false);
    IPtr<MTrack> old = IPtr<MTrack>::adopt(new MTrack);
    TrackPresetScope::set({0, 0, TrackPresetScope::kTrackPreset});
    ASSERT_TRUE(old->restore(*stored));
    TrackPresetScope::reset();
    // Unlike clone, this constructor empties its source. The attributes change hands as the same
    // object, and the old track falls back to kUnconnected without name, state or preset flag.
    IPtr<MTrack> taker = IPtr<MTrack>::adopt(new MTrack(nullptr, *old));
    EXPECT_EQ(taker->getConnection().deviceName, FString("Mixer"));
    EXPECT_EQ(taker->getPendingAttributes(), state.get());
    EXPECT_TRUE(taker->getTrackFlags() & MTrack::kPendingUnderTrackPreset);
    EXPECT_EQ(old->getPendingAttributes(), nullptr);
    EXPECT_TRUE(old->getConnection().deviceName.isEmpty());
    EXPECT_EQ(old->getConnection().type, MTrackConnection::kUnconnected);
    EXPECT_FALSE(old->getTrackFlags() & MTrack::kPendingUnderTrackPreset);
}

TEST(MTrack, DuplicatedOutputStateIsMarkedAsADuplicate)
{
    IPtr<MTrack> track = trackOfType(MTrackConnection::kDeviceChannel);
    // With neither an output nor a pending state there is nothing to duplicate.
    EXPECT_EQ(track->duplicateOutputAttributes(), nullptr);
    IPtr<FakeChannel> channel = channelWithVolume(12);
    ASSERT_TRUE(track->setOutput(channel.get()));
    // The caller owns the result, hence adopt. The mark is written next to the channel's own
    // values.
    IPtr<FAttributes> copy = IPtr<FAttributes>::adopt(track->duplicateOutputAttributes());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getIntValue("Volume"), 12);
    EXPECT_EQ(copy->getIntValue("___duplicate___"), 1);
}

// A part of a channel's state that holds its partner and takes it back when restored, as a send
// and the return that names it do.
class FakeLinkedSend : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(FakeLinkedSend, CmObject)

    bool store(FAttributes& attributes) const override
    {
        attributes.setInt("Number", number);
        // Without a partner the attribute is left out. With one, the partner stores its own
        // partner in turn, so writing a linked pair comes back to the first object while still
        // inside it.
        if (partner)
            attributes.setObject("Partner", partner.get(), false);
        return true;
    }
    bool restore(const FAttributes& attributes) override
    {
        attributes.getInt32("Number", number);
        // getObject hands over a reference, which adopt takes without adding another. Two restored
        // partners then hold each other.
        partner = IPtr<CmObject>::adopt(attributes.getObject("Partner", "FakeLinkedSend"));
        return true;
    }

    int32_t number = 0;
    // A counted reference: a linked pair stays alive through itself until a test resets the
    // partners by hand.
    IPtr<CmObject> partner;
};

FUnknown* createLinkedSend() { return static_cast<CmObject*>(new FakeLinkedSend); }
// Ties the class name to its create function and its base, so that an object can be made again
// from the name in a stored form.
MetaClass FakeLinkedSend::metaClass("FakeLinkedSend", &createLinkedSend, nullptr, &CmObject::metaClass);

// The cast is unchecked, so send must be null or a FakeLinkedSend; null gives null.
CmObject* partnerOf(CmObject* send) { return send ? static_cast<FakeLinkedSend*>(send)->partner.get() : nullptr; }

TEST(MTrack, ADuplicateOfOutputStateReadFromAFileKeepsItsObjectsLinkedWhenTheTrackIsGone)
{
    for (const test::AttributeForm& form : test::kAttributeForms) {
        SCOPED_TRACE(form.name);
        // Declared outside the block, so that it outlives the original pair and has to live on
        // what was read back.
        IPtr<FAttributes> read;
        {
            auto send = IPtr<FakeLinkedSend>::adopt(new FakeLinkedSend);
            auto back = IPtr<FakeLinkedSend>::adopt(new FakeLinkedSend);
            send->number = 1;
            back->number = 2;
            send->partner = back.get();
            back->partner = send.get();
            IPtr<FAttributes> state = IPtr<FAttributes>::adopt(new FAttributes);
            state->setInt("Volume", 7);
            state->setObject("Send", send.get(), false);
            read = form.writtenAndReadBack(*state);
            // Cuts the cycle, since the pair would otherwise keep itself alive past the block.
            send->partner.reset();
            back->partner.reset();
        }
        ASSERT_TRUE(read);
        IPtr<MTrack> track = trackOfType(MTrackConnection::kDeviceChannel);
        // The track has no output, so the duplicate is made from this pending state.
        track->setPendingAttributes(read.get());
        IPtr<FAttributes> duplicate = IPtr<FAttributes>::adopt(track->duplicateOutputAttributes());
        ASSERT_TRUE(duplicate);
        // From here on the duplicate has to stand by itself, without the track and the attributes
        // it was made from.
        track.reset();
        read.reset();
        EXPECT_EQ(duplicate->getIntValue("Volume"), 7);
        IPtr<CmObject> send = IPtr<CmObject>::adopt(duplicate->getObject("Send", "FakeLinkedSend"));
        ASSERT_TRUE(send);
        CmObject* back = partnerOf(send.get());
        ASSERT_TRUE(back);
        EXPECT_EQ(static_cast<FakeLinkedSend*>(back)->number, 2);
        // Send leads to back, and back to the same send, not to a second copy of it.
        EXPECT_EQ(partnerOf(back), send.get());
        // Back is borrowed through send's partner, so its own link is cut first; the other order
        // could free it before this access.
        static_cast<FakeLinkedSend*>(back)->partner.reset();
        static_cast<FakeLinkedSend*>(send.get())->partner.reset();
    }
}

TEST(MTrack, AWholeCopyOfATrackEventTakesTheChannelStateAsADuplicate)
{
    // Connected, the channel's state; unconnected, the state kept for the channel to come. The
    // copy has an implementation of its own that holds the state for a channel of its own.
    for (const bool connected : {true, false}) {
        // Connected means here that an output is set; connect itself is not called in either
        // round.
        SCOPED_TRACE(connected ? "connected" : "unconnected");
        IPtr<MTrack> track = trackOfType(MTrackConnection::kDeviceChannel);
        IPtr<FakeChannel> channel = channelWithVolume(12);
        IPtr<FAttributes> state = IPtr<FAttributes>::adopt(new FAttributes);
        state->setInt("Volume", 12);
        if (connected)
            ASSERT_TRUE(track->setOutput(channel.get()));
        else
            track->setPendingAttributes(state.get());
        IPtr<MListNode> content = IPtr<MListNode>::adopt(new MListNode);
        IPtr<MTrackEvent> event = IPtr<MTrackEvent>::adopt(new MTrackEvent(content.get(), track.get()));
        IPtr<MEvent> copy = IPtr<MEvent>::adopt(event->copy(MEvent::kCopyDeep));
        ASSERT_TRUE(copy && copy->isA("MTrackEvent"));
        MTrack* own = static_cast<MTrackEvent*>(copy.get())->getTrack();
        ASSERT_NE(own, nullptr);
        EXPECT_NE(own, track.get());
        // The copy shares no channel with the original, even when that one has an output.
        EXPECT_EQ(own->getOutput(), nullptr);
        FAttributes* copied = own->getPendingAttributes();
        ASSERT_NE(copied, nullptr);
        EXPECT_NE(copied, state.get());
        EXPECT_EQ(copied->getIntValue("Volume"), 12);
        EXPECT_EQ(copied->getIntValue("___duplicate___"), 1);
        // The mark belongs to the copy. The original state must stay without it, which reads as 0.
        EXPECT_EQ(state->getIntValue("___duplicate___"), 0);
    }
}

} // namespace
} // namespace vorn
