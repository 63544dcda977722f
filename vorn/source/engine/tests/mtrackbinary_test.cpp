// Tests of the binary forms of track events and track implementations: round trips with the
// automation and the output state, the older forms a reader still takes, and damaged or cut
// records refused without a crash.
#include "engine/mtrackevent.h"

#include "automation/mautomationnode.h"
#include "base/fstreamer.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "engine/mdatanode.h"
#include "engine/mtrack.h"
#include "engine/mtrackconnection.h"
#include "collect/fnode.h"
#include "devices/pport.h"
#include "devices/pportid.h"
#include "midi/mmidievents.h"
#include "storage/cmobjectarchive.h"
#include "storage/tests/objectarchivetesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

namespace vorn {
namespace {

// A MIDI track with a note part, a height and a delay, an output port, and automation of one
// parameter holding one event.
IPtr<MMidiTrackEvent> trackWithAutomation()
{
    // The round-trip tests compare against these exact values, and the cut and damage tests walk
    // over the record they produce, so a change here reaches most of the tests of track events
    // below.
    IPtr<MMidiTrackEvent> track = IPtr<MMidiTrackEvent>::adopt(new MMidiTrackEvent(ConstString("Lead")));
    track->setHeight(70);
    track->setDelay(0.25);
    // The two flags fare differently in the record: 0x0800 is expected to be gone after reading,
    // while the mute is looked for on the track implementation.
    track->setFlags(track->getFlags() | 0x0800 | MEvent::kMuted);
    MTrackConnection connection;
    connection.type = MTrackConnection::kPort;
    connection.deviceName = FString("Synth");
    connection.portName = FString("Port B");
    // This value does not fit in 16 bits (the largest is 65535), so its return shows that the
    // present record stores the channel ID wider than the oldest one did.
    connection.channelId = 70000;
    track->getTrack()->setConnection(connection);
    auto* part = new MMidiPartEvent(1.0, 4.0);
    track->getListNode()->addEvent(part);
    // The note is one level deeper than the part, so the record has to nest a list within a list.
    part->getListNode()->addEvent(new MMidiNote(0.5, 1.0, 60));
    IPtr<MAutomationNode> automation = IPtr<MAutomationNode>::adopt(new MAutomationNode);
    track->setAutomationNode(automation.get());
    IPtr<MListNode> points = IPtr<MListNode>::adopt(new MListNode);
    IPtr<MTrack> implementation = IPtr<MTrack>::adopt(new MTrack);
    auto* curve = new MAutomationTrackEvent(points.get(), implementation.get());
    // The reader must restore this number for findTrack(7) to locate the curve again.
    curve->setParameter(7);
    curve->setShown(true);
    automation->addEvent(curve);
    points->addEvent(new MMidiNote(2.0, 1.0, 1));
    return track;
}

// A track whose height the user never set keeps it unset, as the track list shows it: a project
// read and saved again unchanged gives the same record.
TEST(MTrackEventBinary, ATrackOfUnsetHeightReadsBackUnsetAndWritesTheSameRecord)
{
    IPtr<MMidiTrackEvent> track = IPtr<MMidiTrackEvent>::adopt(new MMidiTrackEvent(ConstString("Bass")));
    // Zero is how an unset height reads. The assertion guards the premise: with any other default
    // the test would no longer cover the unset case.
    ASSERT_EQ(track->getHeight(), 0);
    const std::vector<uint8_t> bytes = archived(track.get());
    IPtr<MTrackEvent> read = readBack<MTrackEvent>(bytes, "MTrackEvent");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getHeight(), 0);
    // Comparing the bytes catches a reader that fills in a default height, which the second save
    // would then write out.
    EXPECT_TRUE(archived(read.get()) == bytes);
}

// The system names its devices and ports in UTF-8; a track connected to one keeps those names
// through its record (plain ASCII ones in the 8-bit form earlier files have), so that a name
// outside ASCII neither reads back as other characters nor writes another record on the next save.
TEST(MTrackBinary, APortNameOutsideAsciiComesBackAsTheSameTextAndRecord)
{
    struct Case
    {
        const char* device;
        const char* port;
        const char16_t* deviceText;
        const char16_t* portText;
        // This speaks of the port name alone; in the last case the device name is plain ASCII
        // while the port name is wide.
        bool wide;
    };
    // Each 16-bit text is the decoded form of the UTF-8 bytes beside it: C3 A4 is U+00E4, and E9
    // 8D B5 is U+9375. The first case stays in 8 bits because ASCII needs no more.
    const Case cases[] = {
        {"Synth", "Port B", u"Synth", u"Port B", false},
        {"Ger\xC3\xA4t", "Port \xC3\x89", u"Ger\u00E4t", u"Port \u00C9", true},
        {"Keys", "\xE9\x8D\xB5\xE7\x9B\xA4", u"Keys", u"\u9375\u76E4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        IPtr<FNode> device = IPtr<FNode>::adopt(new FNode(c.device, nullptr));
        IPtr<PPort> port = IPtr<PPort>::adopt(new PPort(device.get(), c.port));
        MTrackConnection connection;
        // The names enter through setPort() instead of being assigned, since the choice between
        // 8-bit and 16-bit text is made there.
        ASSERT_TRUE(connection.setPort(*port));
        EXPECT_EQ(connection.portName.isWide(), c.wide);
        IPtr<MTrack> track = IPtr<MTrack>::adopt(new MTrack);
        track->setConnection(connection);
        const std::vector<uint8_t> bytes = archived(track.get());
        IPtr<MTrack> read = readBack<MTrack>(bytes, "MTrack");
        ASSERT_TRUE(read);
        // Both sides are brought to 16-bit text, so the comparison holds whether the name was kept
        // narrow or wide.
        EXPECT_EQ(std::u16string(String(read->getConnection().deviceName).text16()), c.deviceText);
        EXPECT_EQ(std::u16string(String(read->getConnection().portName).text16()), c.portText);
        EXPECT_TRUE(archived(read.get()) == bytes);
    }
}

// A name the system gives that is not UTF-8 (a device naming itself in Latin-1, say) stays the
// bytes it was, as earlier builds kept it: made 16-bit it would read back with replacement
// characters, and the track would no longer find its port by that name.
TEST(MTrackBinary, APortNameThatIsNotUtf8KeepsItsBytesThroughTheRecord)
{
    // The literal is split because a hex escape takes in all hex digits that follow, and the "a"
    // of "ation" is one. As UTF-8 the bytes are invalid: E9 opens a three-byte sequence, but no
    // continuation byte comes after it.
    const std::string deviceBytes = "Cr\xE9" "ation";
    // The byte FF cannot occur anywhere in UTF-8, so this name is invalid as well.
    const std::string portBytes = "Sortie \xC9\xFF";
    IPtr<FNode> device = IPtr<FNode>::adopt(new FNode(deviceBytes.c_str(), nullptr));
    IPtr<PPort> port = IPtr<PPort>::adopt(new PPort(device.get(), portBytes.c_str()));
    MTrackConnection connection;
    ASSERT_TRUE(connection.setPort(*port));
    // The bytes are checked before the record is written as well as after reading, so a failure
    // shows whether setPort() or the archive changed them.
    EXPECT_EQ(PPortID::nameOf(connection.deviceName), deviceBytes);
    EXPECT_EQ(PPortID::nameOf(connection.portName), portBytes);
    IPtr<MTrack> track = IPtr<MTrack>::adopt(new MTrack);
    track->setConnection(connection);
    IPtr<MTrack> read = readBack<MTrack>(archived(track.get()), "MTrack");
    ASSERT_TRUE(read);
    EXPECT_EQ(PPortID::nameOf(read->getConnection().deviceName), deviceBytes);
    EXPECT_EQ(PPortID::nameOf(read->getConnection().portName), portBytes);
}

TEST(MTrackEventBinary, ATrackComesBackWithItsImplementationAndAutomation)
{
    IPtr<MMidiTrackEvent> track = trackWithAutomation();
    IPtr<MTrackEvent> read = readBack<MTrackEvent>(archived(track.get()), "MTrackEvent");
    ASSERT_TRUE(read);
    // The record is asked for as an MTrackEvent, but the object must come back as the derived
    // class that was written.
    EXPECT_TRUE(read->isA("MMidiTrackEvent"));
    EXPECT_EQ(read->getHeight(), 70);
    EXPECT_DOUBLE_EQ(read->getDelay(), 0.25);
    // This flag was set on the saved track and must not survive the round trip.
    EXPECT_FALSE(read->hasFlag(0x0800));
    ASSERT_NE(read->getTrack(), nullptr);
    // The mute was set as a flag on the event; after reading it has to be in force on the
    // implementation.
    EXPECT_TRUE(read->getTrack()->isMuted());
    const MTrackConnection& connection = read->getTrack()->getConnection();
    EXPECT_EQ(connection.type, MTrackConnection::kPort);
    EXPECT_EQ(connection.deviceName, FString("Synth"));
    EXPECT_EQ(connection.portName, FString("Port B"));
    EXPECT_EQ(connection.channelId, 70000);
    ASSERT_EQ(read->getListNode()->countEvents(), 1);
    EXPECT_EQ(read->getListNode()->eventAt(0)->getListNode()->countEvents(), 1);
    MAutomationNode* automation = read->getAutomationNode();
    ASSERT_NE(automation, nullptr);
    ASSERT_EQ(automation->countEvents(), 1);
    MEvent* curve = automation->eventAt(0);
    ASSERT_TRUE(curve->isA("MAutomationTrackEvent"));
    // The lookup by parameter number has to find the very event that stands in the list.
    EXPECT_EQ(automation->findTrack(7), curve);
    EXPECT_TRUE(static_cast<MAutomationTrackEvent*>(curve)->isShown());
    ASSERT_EQ(curve->getListNode()->countEvents(), 1);
    EXPECT_EQ(curve->getListNode()->eventAt(0)->getStart(), 2.0);
}

TEST(MTrackEventBinary, TheAutomationDisplayFlagsTravelInTheEventAndLeaveNoAttributeBehind)
{
    struct Case
    {
        int32_t flags;
        bool written;
    };
    // Only -1 counts as having no flags to write. Zero is a real value and must be written, or it
    // would read back as -1.
    const Case cases[] = {{5, true}, {0, true}, {-1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        IPtr<MMidiTrackEvent> track = trackWithAutomation();
        track->getAutomationNode()->setDisplayFlags(c.flags);
        const std::vector<uint8_t> bytes = archived(track.get());
        // Saving must leave the live track as it was, so the attribute that carries the flags may
        // not remain on it.
        EXPECT_FALSE(track->hasAttribute(MTrackEvent::kIdDisplayFlags));
        const std::vector<uint8_t> tag = {'D', 'r', 'p', 'C'};
        // Searching the raw bytes for the tag tells whether the flags were written without relying
        // on the reader.
        EXPECT_EQ(std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end()) != bytes.end(), c.written);
        IPtr<MTrackEvent> read = readBack<MTrackEvent>(bytes, "MTrackEvent");
        ASSERT_TRUE(read);
        ASSERT_NE(read->getAutomationNode(), nullptr);
        EXPECT_EQ(read->getAutomationNode()->getDisplayFlags(), c.flags);
        // The reader has to move the value into the automation node and drop the attribute; left
        // behind, it would be a second copy of the same setting.
        EXPECT_FALSE(read->hasAttribute(MTrackEvent::kIdDisplayFlags));
    }
}

// The track's own automation mode and its isolation, which the node's binary record has no room
// for, travel in the event as the display flags do; a track that follows the global mode and is
// not isolated writes the record it always did.
TEST(MTrackEventBinary, TheTracksAutomationModeAndIsolationComeBackAndLeaveNoAttributeBehind)
{
    struct Case
    {
        int32_t mode;
        bool isolated;
        bool written;
    };
    // A mode of -1 follows the global mode. The third case shows that isolation alone is enough to
    // change the record, and the last that both defaults add nothing.
    const Case cases[] = {{2, false, true}, {0x101, true, true}, {-1, true, true}, {-1, false, false}};
    // The baseline comes from a separate track built by the same function, so comparing with it
    // requires that equal tracks give equal bytes.
    const std::vector<uint8_t> plain = archived(trackWithAutomation().get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        IPtr<MMidiTrackEvent> track = trackWithAutomation();
        track->getAutomationNode()->setAutomationMode(c.mode);
        track->getAutomationNode()->setIsolated(c.isolated);
        const std::vector<uint8_t> bytes = archived(track.get());
        EXPECT_EQ(bytes != plain, c.written);
        EXPECT_FALSE(track->hasAttribute(MTrackEvent::kIdAutomationMode));
        EXPECT_FALSE(track->hasAttribute(MTrackEvent::kIdIsolated));
        IPtr<MTrackEvent> read = readBack<MTrackEvent>(bytes, "MTrackEvent");
        ASSERT_TRUE(read);
        ASSERT_NE(read->getAutomationNode(), nullptr);
        // In the last case nothing was written, so -1 and the missing isolation must come from the
        // defaults of the node.
        EXPECT_EQ(read->getAutomationNode()->getAutomationMode(), c.mode);
        EXPECT_EQ(read->getAutomationNode()->isIsolated(), c.isolated);
        EXPECT_FALSE(read->hasAttribute(MTrackEvent::kIdAutomationMode));
        EXPECT_FALSE(read->hasAttribute(MTrackEvent::kIdIsolated));
    }
}

// A file whose track carries a number that is none of the automation modes (a damaged or
// crafted record) reads as a track that follows the global mode, as one without a mode of its own.
TEST(MTrackEventBinary, AnAutomationModeOutsideTheModesReadsAsFollowingTheGlobalMode)
{
    // The values include near misses of accepted ones: 3 follows 2, 0x103 differs from 0x101 in
    // its low bits, and -2 is next to -1. A plain range or sign test would let some of them
    // through.
    for (const int64_t mode : {int64_t(3), int64_t(0x103), int64_t(0x200), int64_t(0x7FFFFFFF), int64_t(-2)}) {
        SCOPED_TRACE(mode);
        IPtr<MMidiTrackEvent> track = trackWithAutomation();
        // The number is set as a raw attribute while the node keeps its own mode unset, so it
        // reaches the record without passing through setAutomationMode().
        track->setIntAttribute(MTrackEvent::kIdAutomationMode, mode);
        IPtr<MTrackEvent> read = readBack<MTrackEvent>(archived(track.get()), "MTrackEvent");
        ASSERT_TRUE(read);
        ASSERT_NE(read->getAutomationNode(), nullptr);
        EXPECT_EQ(read->getAutomationNode()->getAutomationMode(), -1);
        // The attribute is removed even when its value is refused; otherwise the bad number would
        // go into the next save.
        EXPECT_FALSE(read->hasAttribute(MTrackEvent::kIdAutomationMode));
    }
}

TEST(MTrackEventBinary, TheLaneAttributesAreTakenOutWhenATrackIsRead)
{
    IPtr<MMidiTrackEvent> track = trackWithAutomation();
    track->setIntAttribute(MTrackEvent::kIdLanesShown, 1);
    track->setIntAttribute(MTrackEvent::kIdLanesExpanded, 1);
    IPtr<MTrackEvent> read = readBack<MTrackEvent>(archived(track.get()), "MTrackEvent");
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->hasAttribute(MTrackEvent::kIdLanesShown));
    EXPECT_FALSE(read->hasAttribute(MTrackEvent::kIdLanesExpanded));
}

TEST(MTrackEventBinary, ATrackWithoutImplementationIsNotRead)
{
    // A default-constructed event has no MTrack. It can be archived, but the reader refuses it, so
    // a track obtained from a record has an implementation.
    IPtr<MTrackEvent> bare = IPtr<MTrackEvent>::adopt(new MTrackEvent);
    EXPECT_FALSE(readBack<MTrackEvent>(archived(bare.get()), "MTrackEvent"));
}

TEST(MTrackEventBinary, EveryCutOfATrackIsRefusedCleanly)
{
    std::vector<uint8_t> bytes = archived(trackWithAutomation().get());
    // A record that came out nearly empty would let the loop pass while testing hardly anything.
    ASSERT_GT(bytes.size(), 100u);
    // The lengths run from 0 to one byte short of the whole, so both an empty record and one
    // lacking just its last byte have to be refused.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + long(cut));
        EXPECT_FALSE(readBack<MTrackEvent>(shorter, "MTrackEvent")) << "cut at " << cut;
    }
}

TEST(MTrackEventBinary, DamagedBytesNeverCrash)
{
    std::vector<uint8_t> bytes = archived(trackWithAutomation().get());
    for (size_t at = 0; at < bytes.size(); ++at) {
        // The patterns clear all bits, set all bits, or set just the top one, which turns lengths
        // and counts into zero, huge or negative numbers depending on the byte they hit.
        for (uint8_t pattern : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x80)}) {
            std::vector<uint8_t> damaged = bytes;
            damaged[at] = pattern;
            IPtr<MTrackEvent> read = readBack<MTrackEvent>(damaged, "MTrackEvent");
            // Damage within a name or a number can still give a readable track, so success is
            // allowed. What must hold then is that the track has an implementation.
            if (read) {
                EXPECT_NE(read->getTrack(), nullptr) << "byte " << at;
            }
        }
    }
}

// Device channels carry their state while no channel is connected: the pending attributes,
// or the allocation object with its byte order, or nothing.
TEST(MTrackBinary, TheStateOfADisconnectedChannelTravelsWithTheTrack)
{
    MTrackConnection connection;
    connection.type = MTrackConnection::kDeviceChannel;
    connection.deviceName = FString("Mixer");
    connection.channelId = 12;

    IPtr<MTrack> withState = IPtr<MTrack>::adopt(new MTrack);
    withState->setConnection(connection);
    IPtr<FAttributes> state = IPtr<FAttributes>::adopt(new FAttributes);
    state->setInt("Volume", 87);
    // Attributes are the first kind of state: they wait on the track because no channel is there
    // to receive them.
    withState->setPendingAttributes(state.get());
    IPtr<MTrack> read = readBack<MTrack>(archived(withState.get()), "MTrack");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getConnection().channelId, 12);
    ASSERT_NE(read->getPendingAttributes(), nullptr);
    EXPECT_EQ(read->getPendingAttributes()->getIntValue("Volume"), 87);

    IPtr<MTrack> withAllocation = IPtr<MTrack>::adopt(new MTrack);
    withAllocation->setConnection(connection);
    IPtr<FMemoryStream> allocation = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    allocation->writeRaw("abcd", 4);
    allocation->setByteOrder(FStreamer::kBigEndian);
    // The allocation goes into a copy, so that the original connection stays without one for the
    // last case of this test.
    MTrackConnection allocated = connection;
    allocated.setAllocation(allocation.get());
    withAllocation->setConnection(allocated);
    read = readBack<MTrack>(archived(withAllocation.get()), "MTrack");
    ASSERT_TRUE(read);
    CmObject* readAllocation = read->getConnection().getAllocation();
    ASSERT_NE(readAllocation, nullptr);
    // The type is asserted first because the casts below are unchecked.
    ASSERT_TRUE(readAllocation->isTypeOf("FMemoryStream"));
    EXPECT_EQ(static_cast<FMemoryStream*>(readAllocation)->getSize(), 4);
    // The byte order is a property of the stream and not part of its four bytes, so the record has
    // to store it separately.
    EXPECT_EQ(static_cast<FMemoryStream*>(readAllocation)->getByteOrder(), FStreamer::kBigEndian);
    // With an allocation in the record there are no pending attributes; a track carries one kind
    // of state or the other here.
    EXPECT_EQ(read->getPendingAttributes(), nullptr);

    IPtr<MTrack> empty = IPtr<MTrack>::adopt(new MTrack);
    empty->setConnection(connection);
    std::vector<uint8_t> bytes = archived(empty.get());
    ASSERT_GE(bytes.size(), 4u);
    // Starting from -1 makes sure that the zero expected below was really copied from the record.
    int32_t last = -1;
    std::memcpy(&last, bytes.data() + bytes.size() - 4, 4);
    // The record of a device channel ends in a four-byte state marker, and zero means that no
    // state follows.
    EXPECT_EQ(last, 0);
    read = readBack<MTrack>(bytes, "MTrack");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getPendingAttributes(), nullptr);
}

TEST(MTrackBinary, AnUnknownStateMarkerRefusesTheTrack)
{
    MTrackConnection connection;
    connection.type = MTrackConnection::kDeviceChannel;
    IPtr<MTrack> track = IPtr<MTrack>::adopt(new MTrack);
    track->setConnection(connection);
    // The track has no state, so the marker is the last thing in its record and can be overwritten
    // at the end.
    std::vector<uint8_t> bytes = archived(track.get());
    // The markers include both ends of the 32-bit range. The reader has to refuse a number it does
    // not know, since it cannot tell what would follow it.
    for (int32_t marker : {-1, -88887, int32_t(0x80000000), 0x7FFFFFFF}) {
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(damaged.data() + damaged.size() - 4, &marker, 4);
        EXPECT_FALSE(readBack<MTrack>(damaged, "MTrack")) << marker;
    }
}

// The body of an old track record, read as the oldest version (its channel ID 16 bits wide):
// the connection type, the device name, the channel and what follows.
IPtr<MTrack> readOldBody(const std::vector<uint8_t>& body)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    stream->writeRaw(body.data(), int64_t(body.size()));
    // Writing leaves the position at the end of the stream; without going back the reader would
    // find nothing.
    stream->seek(0, FStreamer::kSeekSet);
    CmObjectArchive reader(*stream, false);
    IPtr<MTrack> track = IPtr<MTrack>::adopt(new MTrack);
    // The body is read directly, without the object header that a full archive has. A failed read
    // becomes an empty pointer, which lets the tests check for refusal.
    return track->readBinary(reader) ? track : IPtr<MTrack>();
}

// Builds old records byte by byte, so the tests do not depend on the present writer, which no
// longer produces these forms.
struct Body
{
    std::vector<uint8_t> bytes;
    // Plain integers are copied in the byte order of the machine running the test.
    void int16(int16_t v) { raw(&v, 2); }
    void int32(int32_t v) { raw(&v, 4); }
    void bigInt32(uint32_t v)
    {
        // Shifting puts the highest byte first on any machine: 0x434F4E54 becomes 43 4F 4E 54.
        uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        raw(b, 4);
    }
    void text(const char* t)
    {
        // The length includes the terminating zero, so "Card" is stored as 5 followed by five
        // bytes.
        const int32_t n = int32_t(std::strlen(t)) + 1;
        int32(n);
        raw(t, size_t(n));
    }
    void bigText(const char* t)
    {
        // Only the length differs from text(): it goes highest byte first, while the characters
        // are the same in both forms.
        const uint32_t n = uint32_t(std::strlen(t)) + 1;
        bigInt32(n);
        raw(t, n);
    }
    void raw(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
};

TEST(MTrackBinary, OldDeviceRecordsBecomeDeviceNames)
{
    // The strings Root, Card and Out 1 are joined with backslashes. The plain old type drops the
    // first of them, giving "Card\Out 1", while the alias type keeps all three.
    struct Case
    {
        int16_t type;
        bool swapped;
        int16_t typeAfter;
        const char* name;
    } cases[] = {
        {MTrackConnection::kOldDevice, false, MTrackConnection::kDevice, "Card\\Out 1"},
        {MTrackConnection::kOldDeviceAlias, false, MTrackConnection::kOwnOutput, "Root\\Card\\Out 1"},
        {MTrackConnection::kOldDevice, true, MTrackConnection::kDevice, "Card\\Out 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SCOPED_TRACE(c.swapped);
        Body body;
        body.int16(c.type);
        // A length of zero stands where the device name would be, since these old types name their
        // device by the strings after the channel.
        body.int32(0);
        body.int16(3);
        for (const char* part : {"Root", "Card", "Out 1"}) {
            if (c.swapped) {
                // The tag is swapped along with the length. On a little-endian machine it then
                // reads as 0x544E4F43, which distinguishes this form from the other.
                body.bigInt32(0x434F4E54);
                body.bigText(part);
            } else {
                body.int32(0x434F4E54);
                body.text(part);
            }
        }
        IPtr<MTrack> track = readOldBody(body.bytes);
        ASSERT_TRUE(track);
        EXPECT_EQ(track->getConnection().type, c.typeAfter);
        EXPECT_EQ(track->getConnection().deviceName, FString(c.name));
        EXPECT_EQ(track->getConnection().channelId, 3);
    }
    Body without;
    without.int16(MTrackConnection::kOldDevice);
    without.int32(0);
    without.int16(0);
    // With neither a name nor strings there is nothing to name the device by, so the record is
    // refused instead of giving a track with an empty device.
    EXPECT_FALSE(readOldBody(without.bytes)) << "a record without device strings";
}

TEST(MTrackBinary, AWideDeviceNameWithYenSignsComesBackWithBackslashes)
{
    // The string is first written to a stream of its own, which yields the wide form with its
    // length exactly as an archive holds it, ready to be placed in the body.
    IPtr<FMemoryStream> name = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    FStreamer& streamer = *name;
    ASSERT_TRUE(writeArchivedString(streamer, ConstString(u"Card\u00A5Out 1")));
    Body body;
    // This type already stores its device by name, so the name comes right after the type and no
    // strings follow the channel.
    body.int16(MTrackConnection::kDevice);
    body.raw(name->getData(), size_t(name->getSize()));
    body.int16(5);
    IPtr<MTrack> track = readOldBody(body.bytes);
    ASSERT_TRUE(track);
    // Japanese character sets show a yen sign at the code of the backslash, so a separator could
    // turn into U+00A5 when the name was widened. Reading has to restore it, or the name would not
    // match the backslash form used for devices above.
    EXPECT_EQ(track->getConnection().deviceName.compare(ConstString(u"Card\\Out 1")), 0);
}

} // namespace
} // namespace vorn
