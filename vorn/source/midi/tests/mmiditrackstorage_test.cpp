// Tests of the MIDI track's own fields in its stored forms and those of its track event: what is
// written, the older kinds and versions read, the defaults of absent values, damaged records
// refused; the track event's empty copy and its MIDI track interface.
#include "midi/mmiditrack.h"

#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "devices/pmididevice.h"
#include "engine/mdatanode.h"
#include "gui/values/uvalue.h"
#include "midi/mmidievents.h"
#include "midi/pmidichannel.h"
#include "midi/pmidiport.h"
#include "midi/tests/midichannelrecord.h"
#include "storage/tests/objectarchivetesting.h"
#include "transport/ttime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <cstring>
#include <vector>

namespace vorn {
namespace {

// A stored track of every own field, each set to a value that is not its default.
IPtr<FAttributes> storedSettings()
{
    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
    set->setInt("Connection Type", MTrackConnection::kPort);
    set->setString("Device Name", ConstString("Synth"), true);
    set->setString("Port Name", ConstString("Out B"), true);
    set->setInt("Input Type", MTrackConnection::kPort);
    set->setString("Input Device Name", ConstString("Keys"), true);
    set->setInt("Input Channel ID", 5);
    set->setString("Input Port Name", ConstString("In A"), true);
    // The solo flags 0x4 and the channel number 9 below are also landmarks: withStoredChannel()
    // and tailOf() find their place in the binary record by these two numbers. Change one of them
    // here and those searches have to change with it.
    set->setInt("Solo Flags", 0x4);
    set->setString("DrummapName", ConstString("GM Map"), true);
    set->setInt("Midi Channel", 9);
    set->setInt("Bank", 2);
    set->setInt("Patch", 17);
    set->setInt("PresetIndex", 3);
    return set;
}

// Builds the track the way loading does: a bare track first, then its fields from the set. A
// refused restore is reported as a failure of the calling test, but the track is still returned,
// since a function with a result cannot use the ASSERT forms.
IPtr<MMidiTrack> restoredTrack(const FAttributes& set)
{
    IPtr<MMidiTrack> track = IPtr<MMidiTrack>::adopt(new MMidiTrack);
    EXPECT_TRUE(track->restore(set));
    return track;
}

// Compares what survives in both the attribute form and the track's binary record. Bank, patch and
// preset index are left to the callers, because in binary they are written by the track event, and
// of the output connection just the type is compared.
void expectSameSettings(const MMidiTrack& read, const MMidiTrack& written)
{
    EXPECT_EQ(read.getConnection().type, written.getConnection().type);
    EXPECT_EQ(read.getInputConnection().type, written.getInputConnection().type);
    EXPECT_EQ(read.getInputConnection().deviceName, written.getInputConnection().deviceName);
    EXPECT_EQ(read.getInputConnection().channelId, written.getInputConnection().channelId);
    EXPECT_EQ(read.getInputConnection().portName, written.getInputConnection().portName);
    EXPECT_EQ(read.getSoloFlags(), written.getSoloFlags());
    EXPECT_EQ(read.getMidiChannelNumber(), written.getMidiChannelNumber());
    EXPECT_EQ(read.getDrumMapName(), written.getDrumMapName());
    EXPECT_EQ(read.hasMidiFlag(MMidiTrack::kDrumMapNamed), written.hasMidiFlag(MMidiTrack::kDrumMapNamed));
}

// A bare track has no port objects until a restore makes them, while the constructor that takes a
// connection makes them at once. Code that gets a bare track must therefore expect null from both
// port getters.
TEST(MMidiTrackStorage, TheFormsOfConstructionHaveTheirPortObjectsAndDefaults)
{
    IPtr<MMidiTrack> bare = IPtr<MMidiTrack>::adopt(new MMidiTrack);
    EXPECT_EQ(bare->getMidiInput(), nullptr);
    EXPECT_EQ(bare->getMidiOutput(), nullptr);
    EXPECT_EQ(bare->getMidiChannelNumber(), 0);
    EXPECT_EQ(bare->getBank(), -1);
    EXPECT_EQ(bare->getPatch(), -1);
    EXPECT_EQ(bare->getPresetIndex(), -1);
    EXPECT_EQ(bare->getInputConnection().type, MTrackConnection::kPort);
    EXPECT_TRUE(bare->getTrackFlags() & MTrack::kGlueKeepsEventsWhole);

    IPtr<MMidiTrack> made = IPtr<MMidiTrack>::adopt(new MMidiTrack(nullptr, MTrackConnection()));
    ASSERT_NE(made->getMidiInput(), nullptr);
    ASSERT_NE(made->getMidiOutput(), nullptr);
    EXPECT_STREQ(made->getMidiInput()->getName(), "MIDI In");
    EXPECT_STREQ(made->getMidiOutput()->getName(), "MIDI Out");
    // A clone shares the port objects of its original: the same pointers are expected, not equal
    // copies. The next test depends on this sharing.
    IPtr<MMidiTrack> copy = IPtr<MMidiTrack>::adopt(static_cast<MMidiTrack*>(made->clone()));
    EXPECT_EQ(copy->getMidiInput(), made->getMidiInput());
    EXPECT_EQ(copy->getMidiOutput(), made->getMidiOutput());
}

// The shared input has one receiver at a time. Connecting the copy moves the receiver from the
// original to the copy, and the connection to the keyboard has to survive both that and the end of
// the original.
TEST(MMidiTrackStorage, AConnectedCopyTakesTheSharedInputAndKeepsItPastTheOriginal)
{
    IPtr<PMidiDevice> keys = IPtr<PMidiDevice>::adopt(new PMidiDevice("Copy Keys"));
    auto* keyboard = new PMidiOutput(keys.get(), "Copy Keys Out");
    ASSERT_TRUE(keys->addOutput(keyboard, true));
    IPtr<MMidiTrack> made = IPtr<MMidiTrack>::adopt(new MMidiTrack(nullptr, MTrackConnection()));
    ASSERT_TRUE(made->setInputPort(keyboard));
    ASSERT_TRUE(made->connect());
    PMidiInput* input = made->getMidiInput();
    EXPECT_EQ(input->getReceiver(), static_cast<IMidiReceiver*>(made.get()));

    IPtr<MMidiTrack> copy = IPtr<MMidiTrack>::adopt(static_cast<MMidiTrack*>(made->clone()));
    ASSERT_EQ(copy->getMidiInput(), input);
    ASSERT_TRUE(copy->connect());
    EXPECT_EQ(input->getReceiver(), static_cast<IMidiReceiver*>(copy.get()));
    EXPECT_TRUE(input->isConnectedTo(keyboard));
    // Drops the test's reference to the original while the copy is connected. The original still
    // refers to the same input here, so its cleanup may withdraw the receiver only if that is
    // still itself; otherwise the copy would go deaf.
    made = nullptr;
    EXPECT_EQ(input->getReceiver(), static_cast<IMidiReceiver*>(copy.get())) << "the original let go of the input";
    EXPECT_TRUE(input->isConnectedTo(keyboard));
    copy->disconnect();
}

TEST(MMidiTrackStorage, EachFlagBitIsSetAndClearedAlone)
{
    IPtr<MMidiTrack> track = IPtr<MMidiTrack>::adopt(new MMidiTrack);
    // The list skips 0x1 and 0x20. Each pass begins with the listed bits clear, because the one
    // before cleared its own, so a setter that touched a neighbour would show up in the inner
    // loop.
    const uint16_t bits[] = {0x2, 0x4, 0x8, 0x10, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800};
    for (uint16_t bit : bits) {
        track->setMidiFlag(bit, true);
        for (uint16_t other : bits)
            EXPECT_EQ(track->hasMidiFlag(other), other == bit) << bit << " " << other;
        track->setMidiFlag(bit, false);
        EXPECT_FALSE(track->hasMidiFlag(bit));
    }
}

TEST(MMidiTrackStorage, TheAttributeFormKeepsEveryOwnValue)
{
    IPtr<MMidiTrack> track = restoredTrack(*storedSettings());
    EXPECT_EQ(track->getInputConnection().deviceName, FString("Keys"));
    EXPECT_EQ(track->getInputConnection().channelId, 5);
    EXPECT_EQ(track->getInputConnection().portName, FString("In A"));
    EXPECT_EQ(track->getSoloFlags(), 0x4u);
    EXPECT_EQ(track->getDrumMapName(), FString("GM Map"));
    EXPECT_TRUE(track->hasMidiFlag(MMidiTrack::kDrumMapNamed));
    EXPECT_EQ(track->getMidiChannelNumber(), 9);
    EXPECT_EQ(track->getBank(), 2);
    EXPECT_EQ(track->getPatch(), 17);
    EXPECT_EQ(track->getPresetIndex(), 3);
    // The restore started from a bare track without ports, so these objects were made by it. Their
    // names are spelled "Midi In" and "Midi Out", unlike the "MIDI In" and "MIDI Out" of the
    // constructor, and the comparison is case-sensitive.
    ASSERT_NE(track->getMidiInput(), nullptr);
    EXPECT_STREQ(track->getMidiInput()->getName(), "Midi In");
    EXPECT_STREQ(track->getMidiOutput()->getName(), "Midi Out");

    // Second half of the round trip: the restored track is stored into an empty set and read
    // again, so a key that is read but not written, or written under another name, fails here.
    IPtr<FAttributes> again = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(track->store(*again));
    IPtr<MMidiTrack> back = restoredTrack(*again);
    expectSameSettings(*back, *track);
    EXPECT_EQ(back->getBank(), 2);
    EXPECT_EQ(back->getPatch(), 17);
    EXPECT_EQ(back->getPresetIndex(), 3);
}

TEST(MMidiTrackStorage, AbsentProgramValuesGiveNoneAndKindTwoBecomesAPort)
{
    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
    // Both connections are stored as unconnected and must come back as ports. The remaining keys
    // are absent on purpose: bank, patch and preset index then read as -1, meaning none, while the
    // channel number reads as 0, which is a real channel.
    set->setInt("Connection Type", MTrackConnection::kUnconnected);
    set->setInt("Input Type", MTrackConnection::kUnconnected);
    IPtr<MMidiTrack> track = restoredTrack(*set);
    EXPECT_EQ(track->getConnection().type, MTrackConnection::kPort);
    EXPECT_EQ(track->getInputConnection().type, MTrackConnection::kPort);
    EXPECT_EQ(track->getBank(), -1);
    EXPECT_EQ(track->getPatch(), -1);
    EXPECT_EQ(track->getPresetIndex(), -1);
    EXPECT_EQ(track->getMidiChannelNumber(), 0);
    EXPECT_FALSE(track->hasMidiFlag(MMidiTrack::kDrumMapNamed));
}

TEST(MMidiTrackStorage, TheSoloedBitIsNeverStoredButARestoreTakesTheValueUnchanged)
{
    IPtr<FAttributes> set = storedSettings();
    // 0x6 is the 0x4 of the other tests plus the soloed bit 0x2. Restoring keeps 0x6 in memory;
    // storing masks the bit out, so 0x6 becomes 0x4 in the attribute form and in the binary record
    // alike.
    set->setInt("Solo Flags", 0x6);
    IPtr<MMidiTrack> track = restoredTrack(*set);
    EXPECT_EQ(track->getSoloFlags(), 0x6u);
    IPtr<FAttributes> again = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(track->store(*again));
    EXPECT_EQ(again->getIntValue("Solo Flags"), 0x4);
    const std::vector<uint8_t> bytes = archived(track.get());
    IPtr<MMidiTrack> read = readBack<MMidiTrack, CmObject>(bytes, "MMidiTrack");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getSoloFlags(), 0x4u);
}

// The binary record of a track of storedSettings() with its channel number (9, followed by the
// solo flags 0x4 and a zero) replaced by the number given.
std::vector<uint8_t> withStoredChannel(std::vector<uint8_t> bytes, int32_t number)
{
    // Three little-endian int32 in a row: 9, 4 and 0. Searching for the twelve bytes together, not
    // for the 9 alone, keeps a chance 9 elsewhere in the record from being taken for the channel
    // number.
    const uint8_t fields[] = {9, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(fields), std::end(fields));
    // A failed search is reported but does not end the function, hence the check that follows
    // before the iterator is dereferenced. The unchanged bytes are then returned and the caller's
    // comparison fails as well.
    EXPECT_NE(at, bytes.end());
    if (at != bytes.end())
        std::memcpy(&*at, &number, sizeof(number));
    return bytes;
}

// Both stored forms read a channel number beyond 0 to 15 as any channel, as playback and thru
// treat it, and the channel object shows the number read.
TEST(MMidiTrackStorage, AStoredChannelBeyondFifteenIsReadAsAnyChannel)
{
    const struct
    {
        // The pairs cover both edges of the range, 15 kept and 16 turned into -1, and the extremes
        // of int32. INT32_MIN has zero low bytes, so a number narrowed to 8 or 16 bits before the
        // range check would wrongly come out as channel 0.
        int32_t stored;
        int32_t read;
    } cases[] = {{-1, -1}, {0, 0}, {9, 9}, {15, 15}, {16, -1}, {0x40, -1}, {-2, -1}, {INT32_MIN, -1}, {INT32_MAX, -1}};
    for (const auto& c : cases) {
        IPtr<FAttributes> set = storedSettings();
        set->setInt("Midi Channel", c.stored);
        IPtr<MMidiTrack> fromAttributes = restoredTrack(*set);
        EXPECT_EQ(fromAttributes->getMidiChannelNumber(), c.read) << "attributes " << c.stored;
        ASSERT_NE(fromAttributes->getChannel(), nullptr);
        // The number is held in two places, the track and its channel object, and both are
        // checked, since a reader that corrected one alone would leave them in disagreement.
        EXPECT_EQ(fromAttributes->getChannel()->getValueByTag(PMidiChannel::kTagChannel)->getInt(), c.read)
            << "attributes " << c.stored;

        // The binary case starts from the unmodified settings, because withStoredChannel() needs
        // the 9 in the record to find the place it overwrites.
        IPtr<MMidiTrack> written = restoredTrack(*storedSettings());
        IPtr<MMidiTrack> fromBinary =
            readBack<MMidiTrack, CmObject>(withStoredChannel(archived(written.get()), c.stored), "MMidiTrack");
        ASSERT_TRUE(fromBinary) << c.stored;
        EXPECT_EQ(fromBinary->getMidiChannelNumber(), c.read) << "binary " << c.stored;
        ASSERT_NE(fromBinary->getChannel(), nullptr);
        EXPECT_EQ(fromBinary->getChannel()->getValueByTag(PMidiChannel::kTagChannel)->getInt(), c.read)
            << "binary " << c.stored;
    }
}

TEST(MMidiTrackStorage, TheBinaryRecordKeepsEveryOwnValue)
{
    IPtr<MMidiTrack> track = restoredTrack(*storedSettings());
    const std::vector<uint8_t> bytes = archived(track.get());
    IPtr<MMidiTrack> read = readBack<MMidiTrack, CmObject>(bytes, "MMidiTrack");
    ASSERT_TRUE(read);
    expectSameSettings(*read, *track);
    ASSERT_NE(read->getMidiInput(), nullptr);
    EXPECT_STREQ(read->getMidiOutput()->getName(), "Midi Out");
    // Checked separately because expectSameSettings() looks at no more than the type of the output
    // connection.
    EXPECT_EQ(read->getConnection().portName, FString("Out B"));
}

// Where the fields of the later versions begin in the record of a track of storedSettings without
// drum-map name (the solo flags, the 0, the channel object and the int16 flag end it), and where
// the track's class version lies.
struct Tail
{
    // Offset of the int32 solo flags, the first field that version 0 lacks.
    size_t soloAt;
    // Offset of the int16 class version, which lies right behind the class name and its
    // terminating zero. The int32 size of the record follows it, at versionAt + 2.
    size_t versionAt;
};

Tail tailOf(const std::vector<uint8_t>& bytes)
{
    const char name[] = "MMidiTrack";
    // sizeof name counts the terminating zero, 11 bytes in all, so the search cannot stop at a
    // longer class name such as MMidiTrackEvent, and adding it again steps just past the zero.
    const size_t versionAt = size_t(std::search(bytes.begin(), bytes.end(), name, name + sizeof name) - bytes.begin()) + sizeof name;
    // The channel object comes after the solo flags and the zero, two int32, so the solo flags
    // begin 8 bytes before it.
    return {test::channelObjectAt(bytes, 9, 0x4) - 8, versionAt};
}

// Rebuilds an older record by cutting a current one: version 0 ends before the solo flags, version
// 1 adds them and the zero, version 2 adds the channel object, and version 3 and later add the
// closing int16 flag. The record must have no drum-map name, or its last two bytes would not be
// that flag.
std::vector<uint8_t> asVersion(const std::vector<uint8_t>& current, int16_t version)
{
    const Tail tail = tailOf(current);
    std::vector<uint8_t> out(current.begin(), current.begin() + std::ptrdiff_t(tail.soloAt));
    if (version >= 1)
        out.insert(out.end(), current.begin() + std::ptrdiff_t(tail.soloAt), current.begin() + std::ptrdiff_t(tail.soloAt + 8));
    if (version >= 2)
        out.insert(out.end(), current.begin() + std::ptrdiff_t(tail.soloAt + 8), current.end() - 2);
    if (version >= 3)
        out.insert(out.end(), current.end() - 2, current.end());
    // The version and the size lie in the part copied for all versions, so the offset found in the
    // current record is valid in the shortened one too.
    std::memcpy(out.data() + tail.versionAt, &version, 2);
    int32_t size = 0;
    std::memcpy(&size, out.data() + tail.versionAt + 2, 4);
    // The stored size has to shrink by exactly the bytes cut off, or the reader would look for the
    // end of the record in the wrong place. Version 2 loses 2 bytes; version 3 and later lose none
    // and differ in the version number alone.
    size -= int32_t(current.size() - out.size());
    std::memcpy(out.data() + tail.versionAt + 2, &size, 4);
    return out;
}

TEST(MMidiTrackStorage, OlderBinaryVersionsReadTheirOwnFields)
{
    IPtr<FAttributes> set = storedSettings();
    // Without a name the record ends with the int16 flag, which is the layout tailOf() and
    // asVersion() count on.
    set->removeAttribute("DrummapName");
    IPtr<MMidiTrack> track = restoredTrack(*set);
    const std::vector<uint8_t> current = archived(track.get());
    for (int16_t version = 0; version <= 6; ++version) {
        SCOPED_TRACE(version);
        IPtr<MMidiTrack> read = readBack<MMidiTrack, CmObject>(asVersion(current, version), "MMidiTrack");
        ASSERT_TRUE(read);
        EXPECT_EQ(read->getMidiChannelNumber(), 9);
        EXPECT_EQ(read->getInputConnection().portName, FString("In A"));
        // Version 0 has no solo flags, so the default 0 is expected. The channel number and the
        // input port name lie before the cut and are read in each version.
        EXPECT_EQ(read->getSoloFlags(), version >= 1 ? 0x4u : 0u);
    }
}

TEST(MMidiTrackStorage, ADrumMapNameIsReadFromVersionThreeOnly)
{
    IPtr<MMidiTrack> track = restoredTrack(*storedSettings());
    std::vector<uint8_t> bytes = archived(track.get());
    IPtr<MMidiTrack> read = readBack<MMidiTrack, CmObject>(bytes, "MMidiTrack");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->getDrumMapName(), FString("GM Map"));
    EXPECT_TRUE(read->hasMidiFlag(MMidiTrack::kDrumMapNamed));

    // Marked version 2, the flag and the name are trailing bytes nobody reads.
    const int16_t two = 2;
    // Just the two version bytes change. The stored size still covers the flag and the name, so
    // the reader has to go by the version to leave them alone.
    std::memcpy(bytes.data() + tailOf(bytes).versionAt, &two, 2);
    IPtr<MMidiTrack> older = readBack<MMidiTrack, CmObject>(bytes, "MMidiTrack");
    ASSERT_TRUE(older);
    EXPECT_TRUE(older->getDrumMapName().isEmpty());
    EXPECT_FALSE(older->hasMidiFlag(MMidiTrack::kDrumMapNamed));
}

TEST(MMidiTrackStorage, EveryTruncationOfTheBinaryRecordIsRefused)
{
    const std::vector<uint8_t> whole = archived(restoredTrack(*storedSettings()).get());
    // Reading the whole record first proves that the refusals below come from the cut and not from
    // a record that could not be read anyway. The extra parentheses are needed because the macro
    // would take the comma between the template arguments for its own.
    ASSERT_TRUE((readBack<MMidiTrack, CmObject>(whole, "MMidiTrack")));
    // Runs from the empty record to the one lacking its last byte, so cuts inside a field and cuts
    // exactly between two fields are both covered.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::vector<uint8_t> shorter(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        EXPECT_FALSE((readBack<MMidiTrack, CmObject>(shorter, "MMidiTrack"))) << cut << " of " << whole.size();
    }
}

// A MIDI track event whose track holds bank 2, patch 17, preset index 3 and a preset object.
IPtr<MMidiTrackEvent> trackEventWithProgram()
{
    IPtr<MMidiTrackEvent> event = IPtr<MMidiTrackEvent>::adopt(new MMidiTrackEvent(ConstString("Lead")));
    auto* track = static_cast<MMidiTrack*>(event->getTrack());
    track->setProgram(2, 17);
    IPtr<FAttributes> preset = IPtr<FAttributes>::adopt(new FAttributes);
    preset->setInt("Program", 17);
    // The local reference to the preset ends with this function, so the track has to keep the
    // preset by itself for the tests that archive the event later.
    track->setPreset(3, preset.get());
    return event;
}

// The cast is unchecked. It holds for events that made their own track or were read back with one,
// not after setTrack() with a plain MTrack.
MMidiTrack* midiTrackOf(MMidiTrackEvent* event) { return static_cast<MMidiTrack*>(event->getTrack()); }

// The track event's record rewritten as an older class version: version 1 ends after bank and
// patch, version 0 after the track event's record.
std::vector<uint8_t> eventAsVersion(const std::vector<uint8_t>& current, int16_t version, size_t ownBytes)
{
    const char name[] = "MMidiTrackEvent";
    const size_t versionAt = size_t(std::search(current.begin(), current.end(), name, name + sizeof name) - current.begin()) + sizeof name;
    // ownBytes is the length of this class's own fields, which must be the last bytes of the
    // record. With 13 of them, version 1 keeps the 8 of bank and patch and drops 5, and version 0
    // drops all 13.
    const size_t keep = version >= 2 ? ownBytes : version == 1 ? 8 : 0;
    std::vector<uint8_t> out(current.begin(), current.end() - std::ptrdiff_t(ownBytes - keep));
    std::memcpy(out.data() + versionAt, &version, 2);
    int32_t size = 0;
    std::memcpy(&size, out.data() + versionAt + 2, 4);
    // As in asVersion(), the size stored behind the version is reduced by the bytes removed.
    size -= int32_t(ownBytes - keep);
    std::memcpy(out.data() + versionAt + 2, &size, 4);
    return out;
}

TEST(MMidiTrackEventBinary, BankPatchAndPresetTravelWithTheTrackEvent)
{
    IPtr<MMidiTrackEvent> event = trackEventWithProgram();
    const std::vector<uint8_t> bytes = archived(static_cast<MTrackEvent*>(event.get()));
    IPtr<MMidiTrackEvent> read = readBack<MMidiTrackEvent, CmObject>(bytes, "MMidiTrackEvent");
    ASSERT_TRUE(read);
    MMidiTrack* track = midiTrackOf(read.get());
    ASSERT_TRUE(track && track->isTypeOf("MMidiTrack"));
    EXPECT_EQ(track->getBank(), 2);
    EXPECT_EQ(track->getPatch(), 17);
    EXPECT_EQ(track->getPresetIndex(), 3);
    ASSERT_TRUE(track->getPresetObject() && track->getPresetObject()->isTypeOf("FAttributes"));
    EXPECT_EQ(static_cast<FAttributes*>(track->getPresetObject())->getIntValue("Program"), 17);
}

TEST(MMidiTrackEventBinary, OlderVersionsReadOnlyTheirFields)
{
    IPtr<MMidiTrackEvent> event = trackEventWithProgram();
    // Removes the preset object but keeps the index 3. An object would add bytes of its own
    // length, and the fixed count of 13 passed below, 4 + 4 + 4 + 1, would no longer fit.
    midiTrackOf(event.get())->setPreset(3, nullptr);
    const std::vector<uint8_t> current = archived(static_cast<MTrackEvent*>(event.get()));
    // Without preset object the own fields are three int32 and the int8 flag.
    for (int16_t version = 0; version <= 3; ++version) {
        SCOPED_TRACE(version);
        IPtr<MMidiTrackEvent> read = readBack<MMidiTrackEvent, CmObject>(eventAsVersion(current, version, 13), "MMidiTrackEvent");
        ASSERT_TRUE(read);
        MMidiTrack* track = midiTrackOf(read.get());
        // A field the version does not hold must keep its default of -1. Version 3 has the same
        // bytes as version 2 here and must read the same.
        EXPECT_EQ(track->getBank(), version >= 1 ? 2 : -1);
        EXPECT_EQ(track->getPatch(), version >= 1 ? 17 : -1);
        EXPECT_EQ(track->getPresetIndex(), version >= 2 ? 3 : -1);
        EXPECT_EQ(track->getPresetObject(), nullptr);
    }
}

TEST(MMidiTrackEventBinary, EveryTruncationIsRefusedAndAnotherImplementationIsNotWritten)
{
    const std::vector<uint8_t> whole = archived(static_cast<MTrackEvent*>(trackEventWithProgram().get()));
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::vector<uint8_t> shorter(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        EXPECT_FALSE((readBack<MMidiTrackEvent, CmObject>(shorter, "MMidiTrackEvent"))) << cut << " of " << whole.size();
    }
    IPtr<MMidiTrackEvent> event = trackEventWithProgram();
    IPtr<MTrack> plain = IPtr<MTrack>::adopt(new MTrack);
    // A plain MTrack takes the place of the MIDI track. The event cannot write its own fields from
    // it and has to say so before the first byte goes out, as the stream's size of 0 checks; a
    // refusal halfway would leave a broken record behind.
    event->setTrack(plain.get());
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    CmObjectArchive writer(*stream, true);
    EXPECT_FALSE(event->writeBinary(writer));
    EXPECT_EQ(stream->getSize(), 0);
}

TEST(MMidiTrackEventCopy, AnEmptyCopyIsNamedMidiWithItsOwnTrackAndTheSameProgram)
{
    IPtr<MMidiTrackEvent> event = trackEventWithProgram();
    // Gives the original a part, so that the count of 0 in the copy shows that content was left
    // out and not that there was none.
    event->getListNode()->addEvent(new MMidiPartEvent(0.0, 4.0));
    event->setIntAttribute(eventAttributeId("Tst1"), 7);
    // Fills the track's own fields with values other than the defaults, so that a copy that just
    // made a new track would fail the comparison at the end. Program and preset index are then set
    // again, without a preset object.
    midiTrackOf(event.get())->restore(*storedSettings());
    midiTrackOf(event.get())->setProgram(2, 17);
    midiTrackOf(event.get())->setPreset(3, nullptr);
    // The copy takes the event's attributes, domain kind and track settings but not its parts, and
    // is named "MIDI" instead of "Lead".
    IPtr<MEvent> copy = IPtr<MEvent>::adopt(event->copy(MEvent::kCopyWithoutContent));
    ASSERT_TRUE(copy && copy->isA("MMidiTrackEvent"));
    EXPECT_EQ(copy->getName(), FString("MIDI"));
    EXPECT_EQ(copy->getListNode()->countEvents(), 0);
    EXPECT_EQ(copy->getDomain().getKind(), event->getDomain().getKind());
    EXPECT_TRUE(copy->hasAttribute(eventAttributeId("Tst1")));
    MMidiTrack* track = midiTrackOf(static_cast<MMidiTrackEvent*>(copy.get()));
    ASSERT_TRUE(track && track->isTypeOf("MMidiTrack"));
    EXPECT_NE(track, midiTrackOf(event.get()));
    // Unlike clone(), which shares the port objects, this copy must have its own input; with a
    // shared one, connecting the copy would take the receiver away from the original.
    EXPECT_NE(track->getMidiInput(), midiTrackOf(event.get())->getMidiInput());
    EXPECT_EQ(track->getBank(), 2);
    EXPECT_EQ(track->getPatch(), 17);
    EXPECT_EQ(track->getPresetIndex(), 3);
    expectSameSettings(*track, *midiTrackOf(event.get()));
}

TEST(MMidiTrackEventCopy, TheMidiTrackInterfaceAndTheSoloHandlerAreTheTracks)
{
    IPtr<MMidiTrackEvent> event = trackEventWithProgram();
    IMidiTrack* face = nullptr;
    // A successful query hands out a reference of its own, which the release() further down gives
    // back.
    ASSERT_EQ(event->queryInterface(IMidiTrack::iid().data(), reinterpret_cast<void**>(&face)), kResultOk);
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->setChannel(11));
    EXPECT_EQ(face->getChannel(), 11);
    EXPECT_EQ(midiTrackOf(event.get())->getMidiChannelNumber(), 11);
    // A number beyond 0 to 15 is any channel, there and on the channel object.
    for (int32_t beyond : {16, -2, INT32_MIN, INT32_MAX}) {
        // A number out of range is accepted, not refused: the call returns true and the channel
        // becomes -1.
        EXPECT_TRUE(face->setChannel(beyond));
        EXPECT_EQ(face->getChannel(), -1) << beyond;
        EXPECT_EQ(midiTrackOf(event.get())->getChannel()->getValueByTag(PMidiChannel::kTagChannel)->getInt(), -1)
            << beyond;
    }
    face->requestAutoChannel();
    int64_t value = 0;
    // The request is left as an attribute on the event. Its presence is what counts here; the
    // value is not checked.
    EXPECT_TRUE(event->getIntAttribute(MMidiTrackEvent::kIdAutoChannel, value));
    face->release();
    // The cast is needed to compare like with like: the track has several base classes, and the
    // address of its solo handler part may differ from that of the track.
    EXPECT_EQ(event->getSoloHandler(), static_cast<PSoloHandler*>(midiTrackOf(event.get())));
}

} // namespace
} // namespace vorn
