// Tests of the device track event: kinds and their names, classification of devices, names that
// follow the device's name value, copies naming their channel, the automation in both stored forms
// and in copies, the speaker-arrangement face, the track's removal when its device goes, and edit
// solo of frozen channels.
#include "engine/mdevicetrackevent.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/textconvert.h"
#include "base/updatehandler.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "devices/pdevicenode.h"
#include "devices/psolohandler.h"
#include "automation/mautomationnode.h"
#include "engine/mdatanode.h"
#include "engine/mfoldertrack.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "engine/mtrackcommands.h"
#include "engine/mtrackconnection.h"
#include "graphed/gactionprocessor.h"
#include "gui/app/cmobjectfilters.h"
#include "gui/menus/gaction.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvalue.h"
#include "midi/mmidievents.h"
#include "storage/tests/objectarchivetesting.h"
#include "vstmixer/vstchannel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// A device whose name is its name value's text in UTF-8, as the system's device names are, with a
// mixer index on its controller face.
class NamedDevice : public PDeviceNode
{
public:
    VORN_DECLARE_TYPE(NamedDevice, PDeviceNode)

    explicit NamedDevice(const char* name) : PDeviceNode("NamedDevice", name), nameValue_(IPtr<UStringValue>::adopt(new UStringValue(name)))
    {
        nameValue_->setTag(MDeviceTrackEvent::kNameValueTag);
        // Starts at 1, not the 0 that leaving the project writes, so a test can tell a reset index
        // from one that nobody touched.
        mixerIndex_->setInt(1);
    }

    // Hands out a borrowed pointer that the device keeps owning. For other tags it gives null, so
    // the name value is the one value a track can find this way.
    UValue* getValueByTag(int32_t tag) const override { return tag == MDeviceTrackEvent::kNameValueTag ? nameValue_.get() : nullptr; }
    UValue* getControllerValue(const char* name) const override
    {
        return std::string(name) == "mixerIndex" ? mixerIndex_.get() : nullptr;
    }
    // The text is built anew from the value on each call, so a rename shows at once, even before
    // the deferred changes are flushed. The result is parked in shown_ because the local String
    // ends with the call. The pointer holds until the next call or the device's end, so callers
    // that compare later copy it into a std::string.
    const char* getDeviceNodeName() const override
    {
        String text;
        nameValue_->toString(text);
        text.toMultiByte(kCodePageUtf8);
        shown_ = text.text8();
        return shown_.c_str();
    }
    UStringValue* nameValue() const { return nameValue_.get(); }
    UValue* mixerIndex() const { return mixerIndex_.get(); }

protected:
    // Protected because devices live by reference count: tests make them with new and adopt them
    // in an IPtr, and a NamedDevice on the stack does not compile.
    ~NamedDevice() override = default;

private:
    IPtr<UStringValue> nameValue_;
    IPtr<UValue> mixerIndex_ = IPtr<UValue>::adopt(new UValue);
    // Mutable because the const name getter refills it on each call.
    mutable std::string shown_;
};

// A device of an outside component: it answers the automation-node face.
class ComponentDevice : public PDeviceNode
{
public:
    VORN_DECLARE_TYPE(ComponentDevice, PDeviceNode)

    ComponentDevice() : PDeviceNode("ComponentDevice") {}
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        static const FUID face = FUID::fromInts(0x0C43431C, 0x4E874C38, 0xBA577C9D, 0xBD34CA6A);
        if (obj && face.equals(iid)) {
            // The caller receives a counted reference, so the count goes up before the pointer is
            // given out. With a null obj or another id the base class answers instead, and the
            // count is not touched here.
            addRef();
            *obj = static_cast<FUnknown*>(this);
            return kResultOk;
        }
        return PDeviceNode::queryInterface(iid, obj);
    }

protected:
    ~ComponentDevice() override = default;
};

// A node of the MIDI device tree, known by its class name.
class MidiDeviceNode : public PDeviceNode
{
public:
    MidiDeviceNode() : PDeviceNode("MidiNode") {}
    // This and isTypeOf have to give the same name, so that a caller sees the same class whether
    // it reads the name or asks for the type.
    const char* className() const override { return "Midi::Device::NodeBase"; }
    bool isTypeOf(const char* name, bool askBase) const override
    {
        // With askBase false just the node's own name matches. With true the question goes on to
        // PDeviceNode, so the node still counts as a device node.
        return std::string(name) == "Midi::Device::NodeBase" || (askBase && PDeviceNode::isTypeOf(name, true));
    }

protected:
    ~MidiDeviceNode() override = default;
};

// Each test gets a fresh root, so tracks, history and edit solo state that hang on it do not carry
// over. Singletons such as the update handler, the messenger and the solo manager do outlive a
// test.
class DeviceTrackTest : public ::testing::Test
{
protected:
    // Asks for the update handler before a test body runs; the result is not needed. The root is a
    // member with its own initializer, so it has been made by the time this body runs.
    DeviceTrackTest() { UpdateHandler::instance(); }

    // Values tell their dependents at the next flush of the deferred changes.
    static void rename(UStringValue* value, const char16_t* text)
    {
        value->fromString(text);
        UpdateHandler::instance()->triggerDeferedUpdates();
    }

    // Makes a track of the given kind, connected to the device, and puts it into the given node,
    // or into the root's list when node is null. The returned pointer is borrowed: nothing here
    // adopts the new track, the list node holds it. A test that looks at a track after its removal
    // must take an IPtr to it first.
    MDeviceTrackEvent* addTrack(int32_t kind, PDeviceNode* device, MListNode* node = nullptr)
    {
        MTrackConnection connection;
        connection.type = MTrackConnection::kDeviceNode;
        auto* track = new MDeviceTrackEvent(root.get(), connection, kind);
        track->getTrack()->setOutput(device);
        (node ? node : root->getListNode())->addEvent(track);
        return track;
    }
    static std::string nameOf(const MEvent* event) { return event->getName().text8(); }

    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
};

TEST_F(DeviceTrackTest, KindNamesAndTheKindQuery)
{
    // Indexed by the kind number: 0 and 10 are null because the named kinds run from 1 to 9. Kind
    // 7, for example, must give "effect". A kind added to the enumeration needs its entry here and
    // a longer loop.
    const char* expected[] = {nullptr,  "group",  "plugin",     "ioChannel",     "instrumentChannel", "instrumentAutomation",
                              "rewire", "effect", "midiDevice", "genericDevice", nullptr};
    for (int32_t kind = 0; kind <= 10; ++kind) {
        const char* name = MDeviceTrackEvent::kindName(kind);
        if (!expected[kind]) {
            EXPECT_EQ(name, nullptr) << kind;
            continue;
        }
        ASSERT_NE(name, nullptr) << kind;
        EXPECT_STREQ(name, expected[kind]);
    }
    // A negative kind must be caught as well as one past the end, since the loop above starts at
    // 0.
    EXPECT_EQ(MDeviceTrackEvent::kindName(-1), nullptr);

    IPtr<MDeviceTrackEvent> effect =
        IPtr<MDeviceTrackEvent>::adopt(new MDeviceTrackEvent(root.get(), MTrackConnection(), MDeviceTrackEvent::kEffect));
    IPtr<MDeviceTrackEvent> group =
        IPtr<MDeviceTrackEvent>::adopt(new MDeviceTrackEvent(root.get(), MTrackConnection(), MDeviceTrackEvent::kGroup));
    // The general names "device" and "track" fit both tracks whatever their kind, and case does
    // not matter. "part", an unknown name and null are plain refusals.
    for (MDeviceTrackEvent* track : {effect.get(), group.get()}) {
        EXPECT_TRUE(track->isKind("device"));
        EXPECT_TRUE(track->isKind("DEVICE"));
        EXPECT_TRUE(track->isKind("track"));
        EXPECT_FALSE(track->isKind("part"));
        EXPECT_FALSE(track->isKind("anything"));
        EXPECT_FALSE(track->isKind(nullptr));
    }
    // The specific names fit just the track's own kind: the group track refuses "effect" and the
    // effect track refuses "midiDevice", though both are device tracks.
    EXPECT_TRUE(effect->isKind("effect"));
    EXPECT_TRUE(effect->isKind("Effect"));
    EXPECT_FALSE(group->isKind("effect"));
    EXPECT_TRUE(group->isKind("group"));
    EXPECT_FALSE(effect->isKind("midiDevice"));
}

TEST_F(DeviceTrackTest, OnlyGroupAndEffectTracksTakeRangeEditsAndEveryOneIsMarkedADeviceTrack)
{
    // Starts at 0, so the unknown kind is covered too: it refuses range edits until the device has
    // been classified.
    for (int32_t kind = 0; kind <= 9; ++kind) {
        IPtr<MDeviceTrackEvent> track =
            IPtr<MDeviceTrackEvent>::adopt(new MDeviceTrackEvent(root.get(), MTrackConnection(), kind));
        const bool rangeEdits = kind == MDeviceTrackEvent::kGroup || kind == MDeviceTrackEvent::kEffect;
        EXPECT_EQ(track->hasFlag(MEvent::kNoRangeEdits), !rangeEdits) << kind;
        EXPECT_NE(track->getTrackFlags() & MTrackEvent::kDeviceTrack, 0u) << kind;
        ASSERT_NE(track->getListNode(), nullptr);
        EXPECT_EQ(track->getListNode()->getRoot(), root.get());
        // clone returns a new reference, which is adopted so that the copy goes at the end of each
        // round.
        IPtr<MDeviceTrackEvent> copy = IPtr<MDeviceTrackEvent>::adopt(static_cast<MDeviceTrackEvent*>(track->clone()));
        EXPECT_EQ(copy->getDeviceKind(), kind);
    }
    // The default constructor has no root and no kind to go by, yet must set the same flags as an
    // unknown kind, because restored tracks start out this way.
    IPtr<MDeviceTrackEvent> plain = IPtr<MDeviceTrackEvent>::adopt(new MDeviceTrackEvent);
    EXPECT_EQ(plain->getDeviceKind(), 0);
    EXPECT_TRUE(plain->hasFlag(MEvent::kNoRangeEdits));
    EXPECT_NE(plain->getTrackFlags() & MTrackEvent::kDeviceTrack, 0u);
}

TEST_F(DeviceTrackTest, InstrumentTracksAndModeOneAreNeverPermitted)
{
    struct { int32_t kind; int32_t mode; bool permitted; } cases[] = {
        {MDeviceTrackEvent::kGroup, 0, true},
        {MDeviceTrackEvent::kGroup, 1, false},
        {MDeviceTrackEvent::kInstrumentChannel, 0, false},
        {MDeviceTrackEvent::kInstrumentAutomation, 0, false},
        {MDeviceTrackEvent::kMidiDevice, 2, true},
    };
    // Kind and mode each refuse on their own: the group track fails in mode 1 though its kind is
    // fine, and the instrument kinds fail even in mode 0. The MIDI device in mode 2 shows that
    // modes other than 1 pass.
    for (const auto& c : cases) {
        IPtr<MDeviceTrackEvent> track =
            IPtr<MDeviceTrackEvent>::adopt(new MDeviceTrackEvent(root.get(), MTrackConnection(), c.kind));
        EXPECT_EQ(track->isPermitted(c.mode), c.permitted) << c.kind << " " << c.mode;
    }
    // Otherwise as a track: a frozen track permits nothing.
    IPtr<MDeviceTrackEvent> frozen =
        IPtr<MDeviceTrackEvent>::adopt(new MDeviceTrackEvent(root.get(), MTrackConnection(), MDeviceTrackEvent::kGroup));
    // Group in mode 0 was permitted in the table above, so the refusal that follows comes from the
    // frozen attribute alone.
    frozen->setIntAttribute(MTrackEvent::kIdFrozen, 1);
    EXPECT_FALSE(frozen->isPermitted(0));
}

TEST(TrackPermission, ATrackWithEventsRefusesModeOneAndAFrozenOneEverything)
{
    // A MIDI track without events permits mode 1. A device track differs here: the group track in
    // the test before has no events either and still refuses it.
    IPtr<MTrackEvent> track = IPtr<MTrackEvent>::adopt(new MMidiTrackEvent(ConstString("T")));
    EXPECT_TRUE(track->isPermitted(1));
    track->getListNode()->addEvent(new MMidiPartEvent(0.0, 1.0));
    EXPECT_FALSE(track->isPermitted(1));
    EXPECT_TRUE(track->isPermitted(0));
    // Mode 0 was permitted one step earlier with the same part in place, so it is freezing that
    // changes the answer.
    track->setIntAttribute(MTrackEvent::kIdFrozen, 1);
    EXPECT_FALSE(track->isPermitted(0));
}

TEST_F(DeviceTrackTest, ATrackFromAnOldProjectTakesOverTheOldConnection)
{
    MTrackConnection connection;
    connection.type = MTrackConnection::kDeviceChannel;
    connection.channelId = 12;
    IPtr<MTrack> old = IPtr<MTrack>::adopt(new MTrack(root.get(), connection));
    // The constructor takes the connection out of the old track instead of sharing it: channel 12
    // moves to the new track and the old one ends up unconnected. If both kept it, two tracks
    // would claim one channel.
    IPtr<MDeviceTrackEvent> track = IPtr<MDeviceTrackEvent>::adopt(new MDeviceTrackEvent(*old));
    EXPECT_EQ(track->getTrack()->getConnection().channelId, 12);
    EXPECT_EQ(track->getTrack()->getConnection().type, MTrackConnection::kDeviceChannel);
    EXPECT_EQ(old->getConnection().type, MTrackConnection::kUnconnected);
    // The old track carries no kind, so the new one starts as unknown, with range edits refused,
    // and is classified when it is activated with a device.
    EXPECT_EQ(track->getDeviceKind(), 0);
    EXPECT_TRUE(track->hasFlag(MEvent::kNoRangeEdits));
}

TEST_F(DeviceTrackTest, DevicesAreClassifiedByTheirClassAndType)
{
    struct { int32_t channelType; int32_t kind; } channels[] = {
        {kChannelAudio, 0}, {kChannelGroup, 1}, {kChannelSynth, 4}, {kChannelInstrument, 0},
        {kChannelRewire, 6}, {kChannelFx, 7},   {kChannelInput, 3}, {kChannelOutput, 3},
    };
    // The expected numbers are device kinds, as in the name table: inputs and outputs share 3
    // ("ioChannel"), a synth channel gives 4 ("instrumentChannel") and an effect channel 7
    // ("effect"). Audio and instrument channels give 0, so they get no device kind.
    for (const auto& c : channels) {
        IPtr<VSTChannel> channel = IPtr<VSTChannel>::adopt(new VSTChannel("C", nullptr, c.channelType));
        EXPECT_EQ(MDeviceTrackEvent::classifyDevice(channel), c.kind) << c.channelType;
    }
    // Devices that are not mixer channels are told apart in other ways: the MIDI node by its class
    // name, the component by the interface it answers. A node with neither, and null, stay at 0.
    IPtr<PDeviceNode> midi = IPtr<PDeviceNode>::adopt(new MidiDeviceNode);
    EXPECT_EQ(MDeviceTrackEvent::classifyDevice(midi), MDeviceTrackEvent::kMidiDevice);
    IPtr<PDeviceNode> component = IPtr<PDeviceNode>::adopt(new ComponentDevice);
    EXPECT_EQ(MDeviceTrackEvent::classifyDevice(component), MDeviceTrackEvent::kGenericDevice);
    IPtr<PDeviceNode> plain = IPtr<PDeviceNode>::adopt(new PDeviceNode("Plain"));
    EXPECT_EQ(MDeviceTrackEvent::classifyDevice(plain), 0);
    EXPECT_EQ(MDeviceTrackEvent::classifyDevice(nullptr), 0);
}

TEST_F(DeviceTrackTest, AnUnclassifiedTrackClassifiesItsDeviceOnceAndIsNeverLocked)
{
    IPtr<VSTChannel> group = IPtr<VSTChannel>::adopt(new VSTChannel("Group 1", nullptr, kChannelGroup));
    MDeviceTrackEvent* track = addTrack(MDeviceTrackEvent::kUnknown, group);
    // The locks are set beforehand so that their absence afterwards shows that activate took them
    // off.
    track->setFlags(track->getFlags() | MEvent::kPositionLocked | MEvent::kSizeLocked | MEvent::kOthersLocked);
    ASSERT_TRUE(track->activate());
    // Activation found a group channel behind an unknown track, so the kind went from 0 to 1, and
    // the range edit flag had to follow: the constructor had set it for the unknown kind.
    EXPECT_EQ(track->getDeviceKind(), MDeviceTrackEvent::kGroup);
    EXPECT_FALSE(track->hasFlag(MEvent::kNoRangeEdits));
    EXPECT_FALSE(track->hasFlag(MEvent::kPositionLocked | MEvent::kSizeLocked | MEvent::kOthersLocked));
    EXPECT_EQ(nameOf(track), "Group 1");
    ASSERT_TRUE(track->deactivate());

    IPtr<VSTChannel> effect = IPtr<VSTChannel>::adopt(new VSTChannel("FX 1", nullptr, kChannelFx));
    // The second device is an effect channel, which on an unknown track would give kind 7. The
    // track keeps kind 1, since classification is done just while the kind is unknown.
    track->getTrack()->setOutput(effect);
    ASSERT_TRUE(track->activate());
    EXPECT_EQ(track->getDeviceKind(), MDeviceTrackEvent::kGroup);
    ASSERT_TRUE(track->deactivate());
}

TEST_F(DeviceTrackTest, TheTrackFollowsTheDevicesNameValueWhileItIsEnabled)
{
    IPtr<NamedDevice> device = IPtr<NamedDevice>::adopt(new NamedDevice("Bus 1"));
    MDeviceTrackEvent* track = addTrack(MDeviceTrackEvent::kGroup, device);
    // Before activation getName already gives the device's name. The checks below read the list
    // node's name instead, because that is the event's own stored name, and it is what activation
    // and later changes write.
    EXPECT_EQ(nameOf(track), "Bus 1");
    ASSERT_TRUE(track->activate());
    // The event's own name is the device's now.
    EXPECT_EQ(std::string(track->getListNode()->getName().text8()), "Bus 1");

    rename(device->nameValue(), u"Drums Bus");
    EXPECT_EQ(std::string(track->getListNode()->getName().text8()), "Drums Bus");

    // A disabled name value still takes new text, so the device is renamed to "Ignored", but the
    // track does not take that text over and stays at "Drums Bus".
    device->nameValue()->enable(false);
    rename(device->nameValue(), u"Ignored");
    EXPECT_EQ(std::string(device->getDeviceNodeName()), "Ignored");
    EXPECT_EQ(std::string(track->getListNode()->getName().text8()), "Drums Bus");
    device->nameValue()->enable(true);
    // Flushes what is still pending from the disabled and enabled value, so that it cannot arrive
    // during the rename that follows.
    UpdateHandler::instance()->triggerDeferedUpdates();

    // Renaming the track renames the device first.
    track->setName(ConstString("Keys Bus"));
    // Both ends are checked without a flush in between: setName has to reach the device and the
    // event's own name at once.
    EXPECT_EQ(std::string(device->getDeviceNodeName()), "Keys Bus");
    EXPECT_EQ(std::string(track->getListNode()->getName().text8()), "Keys Bus");

    // Leaving the project: the mixer index goes to 0 and the name is no longer followed.
    EXPECT_EQ(device->mixerIndex()->getInt(), 1);
    ASSERT_TRUE(track->deactivate());
    EXPECT_EQ(device->mixerIndex()->getInt(), 0);
    // The device is connected again, but the track is not active. The stored name staying the same
    // then shows that following ended with deactivate, and not merely for want of a device.
    track->getTrack()->setOutput(device);
    rename(device->nameValue(), u"After");
    EXPECT_EQ(std::string(track->getListNode()->getName().text8()), "Keys Bus");
}

// Device names hold the system's UTF-8: the track shows them as the same characters, also those
// outside the system code page, and a name the user gives the track reaches the device as UTF-8.
TEST_F(DeviceTrackTest, ADeviceNameOutsideAsciiIsTheTracksNameAsTheSameCharacters)
{
    // One letter from Latin-1 and two CJK characters. In UTF-8 the first takes two bytes (C3 A4)
    // and the others three each (E9 8D B5 and E7 9B A4), so reading the bytes in a one-byte code
    // page would give a longer, different name.
    const char16_t* shown = u"Ger\u00E4t \u9375\u76E4";
    IPtr<PDeviceNode> port = IPtr<PDeviceNode>::adopt(new PDeviceNode("MidiPort", "Ger\xC3\xA4t \xE9\x8D\xB5\xE7\x9B\xA4"));
    // This port has no name value, so the track can take the name just from the node's own text.
    // The second device below covers the way through the value.
    MDeviceTrackEvent* plain = addTrack(MDeviceTrackEvent::kMidiDevice, port);
    EXPECT_EQ(std::u16string(String(plain->getName()).text16()), shown);

    IPtr<NamedDevice> device = IPtr<NamedDevice>::adopt(new NamedDevice("Bus 1"));
    rename(device->nameValue(), shown);
    MDeviceTrackEvent* track = addTrack(MDeviceTrackEvent::kGroup, device);
    EXPECT_EQ(std::u16string(String(track->getName()).text16()), shown);
    ASSERT_TRUE(track->activate());
    EXPECT_EQ(std::u16string(String(track->getListNode()->getName()).text16()), shown);

    track->setName(ConstString(u"P\u00E9riph\u00E9rique \u2603"));
    // The other direction: the track's wide text must arrive as UTF-8, with the last character,
    // U+2603, as the three bytes E2 98 83.
    EXPECT_EQ(std::string(device->getDeviceNodeName()), "P\xC3\xA9riph\xC3\xA9rique \xE2\x98\x83");
    EXPECT_EQ(std::u16string(String(track->getName()).text16()), u"P\u00E9riph\u00E9rique \u2603");
    ASSERT_TRUE(track->deactivate());
}

// A name longer than the file holds reaches the channel as the track keeps it: the channel's name
// value is still written whole, and the track shows the name it stores.
TEST_F(DeviceTrackTest, ANameLongerThanTheFileHoldsReachesTheChannelAsTheTrackKeepsIt)
{
    // Two names that are too long in different ways. This one has 30003 characters but 60003 bytes
    // in UTF-8, the next 60000 characters of one byte each. The ending "end" is the first thing a
    // cut would lose.
    const std::u16string wide = std::u16string(30000, u'\u00e9') + u"end";
    const std::u16string plain(60000, u'a');
    for (const std::u16string& pasted : {wide, plain}) {
        SCOPED_TRACE(pasted.size());
        IPtr<NamedDevice> device = IPtr<NamedDevice>::adopt(new NamedDevice("Bus 1"));
        MDeviceTrackEvent* track = addTrack(MDeviceTrackEvent::kGroup, device);
        ASSERT_TRUE(track->activate());
        track->setName(ConstString(pasted.c_str()));
        // The change to the device's name value goes back to the track with this flush, so the
        // checks below see the state after both sides have settled.
        UpdateHandler::instance()->triggerDeferedUpdates();
        const std::u16string kept = String(track->getListNode()->getName()).text16();
        EXPECT_LT(kept.size(), pasted.size());
        // The kept name must be an exact beginning of the pasted one: nothing replaced, and no
        // character split at the cut.
        EXPECT_EQ(kept, pasted.substr(0, kept.size()));
        // Compared inside EXPECT_TRUE so that a failure prints the length instead of two names of
        // tens of thousands of characters.
        EXPECT_TRUE(std::u16string(String(track->getName()).text16()) == kept) << track->getName().length();
        EXPECT_TRUE(writesWhole(device->nameValue()));
        ASSERT_TRUE(track->deactivate());
    }
}

TEST_F(DeviceTrackTest, ACopiedGroupTrackGivesItsNewChannelTheCopiedName)
{
    IPtr<NamedDevice> device = IPtr<NamedDevice>::adopt(new NamedDevice("Group 2"));
    MDeviceTrackEvent* copied = addTrack(MDeviceTrackEvent::kGroup, device);
    // Written to the list node directly, because the track's own setName would rename the device
    // as well and leave nothing for activate to do.
    copied->getListNode()->setName(ConstString("Strings"));
    // This mark turns the direction round: at activation the name goes from the track to the
    // device. Without it the device's name overwrites the track's, as "Brass" gives way to "Group
    // 3" below.
    copied->setIntAttribute(MTrackEvent::kIdDuplicate, 1);
    ASSERT_TRUE(copied->activate());
    EXPECT_EQ(std::string(device->getDeviceNodeName()), "Strings");
    EXPECT_EQ(nameOf(copied), "Strings");
    ASSERT_TRUE(copied->deactivate());

    // Not a copy: the device keeps its name and the track takes it.
    IPtr<NamedDevice> other = IPtr<NamedDevice>::adopt(new NamedDevice("Group 3"));
    MDeviceTrackEvent* plain = addTrack(MDeviceTrackEvent::kGroup, other);
    plain->getListNode()->setName(ConstString("Brass"));
    ASSERT_TRUE(plain->activate());
    EXPECT_EQ(std::string(other->getDeviceNodeName()), "Group 3");
    EXPECT_EQ(std::string(plain->getListNode()->getName().text8()), "Group 3");
    ASSERT_TRUE(plain->deactivate());

    // A copied plug-in track takes no range edits, so its device keeps its name.
    IPtr<NamedDevice> plugin = IPtr<NamedDevice>::adopt(new NamedDevice("Reverb"));
    MDeviceTrackEvent* pluginTrack = addTrack(MDeviceTrackEvent::kPlugin, plugin);
    pluginTrack->getListNode()->setName(ConstString("Copied"));
    pluginTrack->setIntAttribute(MTrackEvent::kIdDuplicate, 1);
    ASSERT_TRUE(pluginTrack->activate());
    // The mark is set here too, so what holds the name back is the kind: "Copied" must not reach a
    // plug-in's device.
    EXPECT_EQ(std::string(plugin->getDeviceNodeName()), "Reverb");
    ASSERT_TRUE(pluginTrack->deactivate());
}

// The number of points of the automation of parameter 7; -1 without it.
int32_t pointsOfCurve(const MTrackEvent* track)
{
    // Each step of the way may be missing: the track, its automation node, the curve for the
    // parameter, the curve's list. All give -1, so 0 is left to mean a curve that exists but has
    // no points.
    MAutomationNode* automation = track ? track->getAutomationNode() : nullptr;
    MEvent* curve = automation ? automation->findTrack(7) : nullptr;
    return curve && curve->getListNode() ? curve->getListNode()->countEvents() : -1;
}

TEST_F(DeviceTrackTest, TheAutomationTravelsWithBothStoredFormsAndWithCopies)
{
    IPtr<NamedDevice> device = IPtr<NamedDevice>::adopt(new NamedDevice("Group 1"));
    MDeviceTrackEvent* track = addTrack(MDeviceTrackEvent::kGroup, device);
    ASSERT_NE(track->getAutomationNode(), nullptr) << "every device track is made with automation";
    IPtr<MListNode> points = IPtr<MListNode>::adopt(new MListNode);
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    auto* curve = new MAutomationTrackEvent(points.get(), implementation.get());
    // Must be the number that pointsOfCurve looks for, or each count below would be -1.
    curve->setParameter(7);
    track->getAutomationNode()->addEvent(curve);
    // Notes stand in for curve points, as the checks merely count events: two go in, so 2 is
    // expected after each way of storing or copying.
    points->addEvent(new MMidiNote(2.0, 1.0, 1));
    points->addEvent(new MMidiNote(3.0, 1.0, 2));

    // Read back under the base class name, as a track list would hold it; the object must still
    // come out as a device track.
    IPtr<MTrackEvent> binary = readBack<MTrackEvent>(archived(track), "MTrackEvent");
    ASSERT_TRUE(binary);
    EXPECT_TRUE(binary->isA("MDeviceTrackEvent"));
    EXPECT_EQ(pointsOfCurve(binary.get()), 2);
    // Equal counts alone could come from a shared node. The pointers must differ, or an edit on
    // one track would change the other.
    EXPECT_NE(binary->getAutomationNode(), track->getAutomationNode());

    IPtr<FAttributes> stored = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(track->store(*stored));
    ASSERT_TRUE(stored->detachObjects());
    IPtr<MDeviceTrackEvent> restored = IPtr<MDeviceTrackEvent>::adopt(new MDeviceTrackEvent);
    ASSERT_TRUE(restored->restore(*stored));
    EXPECT_EQ(pointsOfCurve(restored.get()), 2);
    EXPECT_NE(restored->getAutomationNode(), track->getAutomationNode());

    // A copy of the whole track event keeps the kind and the automation; an empty copy has none
    // of this track's.
    IPtr<MEvent> clone = IPtr<MEvent>::adopt(static_cast<MEvent*>(track->clone()));
    EXPECT_EQ(static_cast<MDeviceTrackEvent*>(clone.get())->getDeviceKind(), MDeviceTrackEvent::kGroup);
    EXPECT_EQ(pointsOfCurve(static_cast<MTrackEvent*>(clone.get())), 2);
    IPtr<MEvent> empty = IPtr<MEvent>::adopt(track->copy(MEvent::kCopyWithoutContent));
    ASSERT_TRUE(empty);
    // The answer is -1 and not 0: an empty copy lacks the curve itself, not just its points.
    EXPECT_EQ(pointsOfCurve(static_cast<MTrackEvent*>(empty.get())), -1);
}

TEST_F(DeviceTrackTest, OnlyGroupAndEffectTracksWithoutAChannelTakeASpeakerArrangement)
{
    struct { int32_t kind; bool withDevice; bool taken; } cases[] = {
        {MDeviceTrackEvent::kGroup, false, true},   {MDeviceTrackEvent::kEffect, false, true},
        {MDeviceTrackEvent::kGroup, true, false},   {MDeviceTrackEvent::kPlugin, false, false},
        {MDeviceTrackEvent::kUnknown, false, false},
    };
    for (const auto& c : cases) {
        IPtr<NamedDevice> device = IPtr<NamedDevice>::adopt(new NamedDevice("D"));
        IPtr<MDeviceTrackEvent> track =
            IPtr<MDeviceTrackEvent>::adopt(new MDeviceTrackEvent(root.get(), MTrackConnection(), c.kind));
        // Group with a device is the case that parts the two conditions: the kind would allow an
        // arrangement, but the channel already there rules it out.
        if (c.withDevice)
            track->getTrack()->setOutput(device);
        IPtr<IAudioTrack> face = queryInterface<IAudioTrack>(static_cast<MTrackEvent*>(track.get()));
        ASSERT_TRUE(face);
        EXPECT_EQ(face->setSpeakerArrangement(ASpeakerArrangement::k51), c.taken) << c.kind;
        // An accepted arrangement is kept in the track's connection as its allocation, the one
        // place to look for it while there is no channel. A refusal must leave that place null.
        CmObject* attached = track->getTrack()->getConnection().getAllocation();
        if (!c.taken) {
            EXPECT_EQ(attached, nullptr);
            continue;
        }
        ASSERT_NE(attached, nullptr);
        ASSERT_TRUE(attached->isA("ASpeakerArrangement"));
        // 5.1 means five full channels and one for low frequencies, so six speakers.
        EXPECT_EQ(static_cast<ASpeakerArrangement*>(attached)->countSpeakers(), 6);
    }
}

TEST_F(DeviceTrackTest, ADestroyedDeviceRemovesItsTrackAndAFolderLeftEmpty)
{
    auto* folder = new MFolderTrack(root.get(), ConstString("Groups"));
    root->getListNode()->addEvent(folder);
    IPtr<NamedDevice> device = IPtr<NamedDevice>::adopt(new NamedDevice("Group 1"));
    // The track is the folder's single child, so its removal leaves the folder empty. The second
    // track sits directly in the root and must survive.
    MDeviceTrackEvent* track = addTrack(MDeviceTrackEvent::kGroup, device, folder->getListNode());
    IPtr<NamedDevice> kept = IPtr<NamedDevice>::adopt(new NamedDevice("Group 2"));
    MDeviceTrackEvent* other = addTrack(MDeviceTrackEvent::kGroup, kept);
    ASSERT_EQ(root->getListNode()->countEvents(), 2);

    // A recorded step on the track leaves the history with it.
    auto* rename = new MMoveTrackCommand(other, root->getListNode(), 0);
    ASSERT_TRUE(rename->executeAsAction(u"Move Track", root.get()));
    // Drops the creator's reference. The history holds its own, which is why the step can still be
    // undone later.
    rename->release();
    auto* recorded = new MRemoveTrackCommand(track, folder->getListNode());
    ASSERT_TRUE(recorded->executeAsAction(u"Remove Track", root.get()));
    recorded->release();
    // Undo puts the track back into its folder and leaves the removal as a step to redo. The
    // history now has one step on each side: the move of the other track to undo, the removal to
    // redo.
    ASSERT_TRUE(root->getActionProcessor()->undo());
    ASSERT_EQ(folder->getListNode()->countEvents(), 1);

    // The track's automation track goes with it.
    ASSERT_NE(track->getAutomationNode(), nullptr);
    auto* automation = new MMidiTrackEvent(ConstString("Volume"));
    track->getAutomationNode()->addEvent(automation);
    // Keeps the automation track alive past the removal, so that its parent can still be asked for
    // afterwards.
    IPtr<MEvent> automationWatch(automation);

    // A message posted for the track's removal is delivered before the removal ends.
    struct Counter : CmObject
    {
        int64_t notify(FMessage*) override
        {
            ++delivered;
            return 1;
        }
        int delivered = 0;
    };
    IPtr<Counter> counter = IPtr<Counter>::adopt(new Counter);
    // Posted, not sent: the counter stays at 0 until the messenger delivers. The count of 1 right
    // after the removal shows that the queue was emptied during the call.
    FMessenger::instance()->postMessage(static_cast<CmObject*>(counter.get()), new FMessage("Removed"));

    IPtr<MEvent> watch(track);
    // Plays the device's end by calling the track directly. The device is still held by its IPtr,
    // and watch keeps the track readable for the checks below.
    track->onChanged(device, kMsgDestroyed);
    EXPECT_EQ(counter->delivered, 1);
    EXPECT_EQ(track->getParentNode(), nullptr);
    EXPECT_EQ(automation->getParentNode(), nullptr);
    EXPECT_EQ(track->getAutomationNode()->countEvents(), 0);
    // From two entries to one: the folder went together with its last track.
    EXPECT_EQ(root->getListNode()->countEvents(), 1);
    EXPECT_EQ(root->getListNode()->eventAt(0), other);
    // The removal may switch this state on for its own duration, but it must be off again
    // afterwards, or later removals by the user would be affected.
    EXPECT_FALSE(root->isRemovingTracksImmediately());
    // The step that removed the track is gone; the one on the other track stays.
    EXPECT_FALSE(root->getActionProcessor()->redo());
    EXPECT_TRUE(root->getActionProcessor()->undo());

    // A device's removal message (3) acts the same; the track list keeps its other tracks.
    other->onChanged(kept, 3);
    EXPECT_EQ(root->getListNode()->countEvents(), 0);
}

// A step on an automation track taken out of the track before the device went refers to the
// track's automation node, which goes with the track: the step leaves the history with it.
TEST_F(DeviceTrackTest, ADestroyedDevicesTrackTakesTheStepsOnItsAutomationNodeOutOfTheHistory)
{
    IPtr<NamedDevice> device = IPtr<NamedDevice>::adopt(new NamedDevice("FX 1"));
    MDeviceTrackEvent* track = addTrack(MDeviceTrackEvent::kEffect, device);
    IPtr<NamedDevice> kept = IPtr<NamedDevice>::adopt(new NamedDevice("FX 2"));
    MDeviceTrackEvent* other = addTrack(MDeviceTrackEvent::kEffect, kept);
    MAutomationNode* automation = track->getAutomationNode();
    ASSERT_NE(automation, nullptr);
    auto* lane = new MMidiTrackEvent(ConstString("Volume"));
    automation->addEvent(lane);
    // The history and this reference are what keep the lane once it has been taken out. When its
    // step leaves the history, this one is needed for the last checks.
    IPtr<MEvent> laneWatch(lane);

    auto* move = new MMoveTrackCommand(other, root->getListNode(), 0);
    ASSERT_TRUE(move->executeAsAction(u"Move Track", root.get()));
    move->release();
    auto* removeLane = new MRemoveTrackCommand(lane, automation);
    ASSERT_TRUE(removeLane->executeAsAction(u"Remove Track", root.get()));
    removeLane->release();
    // The lane is out of the node before the device goes. A search through the track's present
    // children would therefore miss its step; just the node that the step refers to links it to
    // the track.
    ASSERT_EQ(automation->countEvents(), 0);

    IPtr<MEvent> watch(track);
    track->onChanged(device, kMsgDestroyed);
    ASSERT_EQ(track->getParentNode(), nullptr);
    // Gives up the test's last reference, so the track and its automation node can really go. From
    // here on automation must not be used.
    watch = nullptr;

    // The next undo is the step on the other track, not the lane's return to the freed node.
    GAction* next = root->getActionProcessor()->getUndoAction();
    ASSERT_NE(next, nullptr);
    CmIdentityFilter laneFilter(lane);
    // An ASSERT, so that a step on the lane stops the test here. Going on would undo it and put
    // the lane into a node that is gone.
    ASSERT_FALSE(next->matchFilter(&laneFilter, 0, nullptr));
    EXPECT_TRUE(root->getActionProcessor()->undo());
    EXPECT_EQ(root->getListNode()->eventAt(0), other);
    EXPECT_EQ(lane->getParentNode(), nullptr);
}

// Channels: frozen "Frozen A" and "Frozen B", "Live" not frozen, and "Mine", frozen and soloed
// by the user; each with a device track, and a MIDI track holding the edited part.
class EditSoloTest : public DeviceTrackTest
{
protected:
    EditSoloTest()
    {
        // The order fixes the indexes used in the tests: 0 "Frozen A", 1 "Frozen B", 2 "Live", 3
        // "Mine", and 4 for "Inner", added after the loop.
        for (const char* name : {"Frozen A", "Frozen B", "Live", "Mine"}) {
            IPtr<VSTChannel> channel = IPtr<VSTChannel>::adopt(new VSTChannel(name, nullptr, kChannelGroup));
            if (std::string(name) != "Live")
                channel->setNodeFlag(PDeviceNode::kFrozen, true);
            tracks.push_back(addTrack(MDeviceTrackEvent::kGroup, channel));
            channels.push_back(channel);
        }
        // One frozen track sits inside a folder: tracks are descended into.
        auto* folder = new MFolderTrack(root.get(), ConstString("F"));
        root->getListNode()->addEvent(folder);
        IPtr<VSTChannel> inner = IPtr<VSTChannel>::adopt(new VSTChannel("Inner", nullptr, kChannelFx));
        inner->setNodeFlag(PDeviceNode::kFrozen, true);
        tracks.push_back(addTrack(MDeviceTrackEvent::kEffect, inner, folder->getListNode()));
        channels.push_back(inner);
        auto* midi = new MMidiTrackEvent(ConstString("Keys"));
        root->getListNode()->addEvent(midi);
        part = new MMidiPartEvent(0.0, 4.0);
        midi->getListNode()->addEvent(part);
        // The user's solo has to come before edit solo is switched on, as edit solo leaves
        // channels alone that it finds soloed.
        PSoloManager::instance().solo(channels[3], true, PSoloManager::kModeNormal);
    }
    ~EditSoloTest() override
    {
        // The solo manager is shared by the whole process, so a solo left on would reach into the
        // next test. This body runs before the members are destroyed, so the channels are still
        // there.
        for (VSTChannel* channel : channels)
            PSoloManager::instance().solo(channel, false, PSoloManager::kModeNormal);
    }
    std::vector<bool> soloed() const
    {
        std::vector<bool> result;
        for (VSTChannel* channel : channels)
            result.push_back(channel->isSoloed());
        return result;
    }
    std::vector<bool> marked() const
    {
        std::vector<bool> result;
        // The attribute is edit solo's own note of which tracks it soloed. Compared with soloed(),
        // it separates those from the ones the user soloed.
        for (MDeviceTrackEvent* track : tracks)
            result.push_back(track->hasAttribute(MSetEditSoloForAudio::kIdEditSolo));
        return result;
    }

    // Borrowed, since the root's lists hold the tracks, while channels below holds real
    // references. Both vectors use the same indexes.
    std::vector<MDeviceTrackEvent*> tracks;
    std::vector<IPtr<VSTChannel>> channels;
    MEvent* part = nullptr;
};

TEST_F(EditSoloTest, FrozenTracksAreSoloedWhileEditSoloIsOnAndTheUsersSoloStays)
{
    ASSERT_EQ(tracks[0]->getSoloHandler(), static_cast<PSoloHandler*>(channels[0].get()));
    root->setEditSolo(true, {part});
    EXPECT_TRUE(root->isEditSolo());
    EXPECT_TRUE(part->getListNode()->getNodeFlags() & MDataNode::kEditSoloMark);
    // Index 3 is soloed but not marked, because the user got there first. Index 2 is neither, as
    // it is not frozen, and is muted because others are soloed.
    EXPECT_EQ(soloed(), (std::vector<bool>{true, true, false, true, true}));
    EXPECT_EQ(marked(), (std::vector<bool>{true, true, false, false, true}));
    EXPECT_TRUE(channels[2]->isMuted());

    root->setEditSolo(false, {});
    EXPECT_FALSE(root->isEditSolo());
    EXPECT_FALSE(part->getListNode()->getNodeFlags() & MDataNode::kEditSoloMark);
    // Switching off unsolos the marked tracks 0, 1 and 4 and takes their marks away. Track 3 has
    // no mark and keeps its solo.
    EXPECT_EQ(soloed(), (std::vector<bool>{false, false, false, true, false}));
    EXPECT_EQ(marked(), (std::vector<bool>(5, false)));
}

TEST_F(EditSoloTest, SwitchingEditSoloOnTwiceSolosNothingTwice)
{
    root->setEditSolo(true, {part});
    // On this second call the frozen tracks are soloed already, by edit solo itself. They must
    // keep their marks and not be taken for the user's, or switching off would leave them soloed.
    root->setEditSolo(true, {part});
    EXPECT_EQ(soloed(), (std::vector<bool>{true, true, false, true, true}));
    EXPECT_EQ(marked(), (std::vector<bool>{true, true, false, false, true}));
    // The user unsolos their own track meanwhile: edit solo leaves it alone when it ends.
    PSoloManager::instance().solo(channels[3], false, PSoloManager::kModeNormal);
    root->setEditSolo(false, {});
    EXPECT_EQ(soloed(), (std::vector<bool>(5, false)));
    // With the user's solo gone as well, no solo at all may remain. One counted twice would show
    // here.
    EXPECT_FALSE(PSoloManager::instance().isSoloActive());
}

TEST_F(EditSoloTest, ATrackWithoutAChannelHasNoSoloHandlerAndIsLeftAlone)
{
    IPtr<NamedDevice> device = IPtr<NamedDevice>::adopt(new NamedDevice("Not a channel"));
    MDeviceTrackEvent* plain = addTrack(MDeviceTrackEvent::kGroup, device);
    // The group kind is not enough: the handler is the channel itself, and this device is not one.
    EXPECT_EQ(plain->getSoloHandler(), nullptr);
    root->setEditSolo(true, {part});
    EXPECT_FALSE(plain->hasAttribute(MSetEditSoloForAudio::kIdEditSolo));
    root->setEditSolo(false, {});
}

// An audio track implementation that counts its playback resets.
class CountingAudioTrack : public MTrack
{
public:
    // Gives the class name of an audio track, by which this double passes for one without a real
    // audio track being built.
    const char* className() const override { return "MAudioTrack"; }
    bool isTypeOf(const char* name, bool askBase) const override
    {
        return std::string(name) == "MAudioTrack" || (askBase && MTrack::isTypeOf(name, true));
    }
    void resetPlayback() override
    {
        ++resets;
        // The base still does its own reset, so counting does not change how the track behaves.
        MTrack::resetPlayback();
    }
    int resets = 0;
};

TEST_F(EditSoloTest, AudioTracksResetTheirPlaybackWhenEditSoloChangesOrIsOn)
{
    IPtr<CountingAudioTrack> audio = IPtr<CountingAudioTrack>::adopt(new CountingAudioTrack);
    IPtr<MTrack> other = IPtr<MTrack>::adopt(new MTrack);
    // Neither track is put into the root's lists; connecting is what makes them reachable. The
    // plain MTrack is connected too, so that a track of another type is among those passed over.
    ASSERT_TRUE(audio->connect());
    ASSERT_TRUE(other->connect());
    root->setEditSolo(false, {});
    EXPECT_EQ(audio->resets, 0) << "off and unchanged";
    root->setEditSolo(true, {part});
    EXPECT_EQ(audio->resets, 1);
    // Nothing changes here, but edit solo is on, and that alone calls for a reset: the edited
    // parts may be others than before. Off to off, as in the first call, is the one case without a
    // reset.
    root->setEditSolo(true, {part});
    EXPECT_EQ(audio->resets, 2) << "on";
    root->setEditSolo(false, {});
    EXPECT_EQ(audio->resets, 3) << "changed";
    audio->disconnect();
    other->disconnect();
    root->setEditSolo(true, {part});
    EXPECT_EQ(audio->resets, 3) << "no longer listed";
    // Switches edit solo off again so that the test does not end with its solos still in the
    // shared solo manager.
    root->setEditSolo(false, {});
}

} // namespace
} // namespace vorn
