// Tests of the MIDI channel's stored forms: a project's MIDI tracks keep their channel settings
// through the binary record and the attribute document; older records without the channel, an
// older list's archived channel and older layouts read; damaged records are refused without
// changing anything.
#include "midi/pmidichannel.h"

#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "collect/fxmlattributearchive.h"
#include "engine/mdatanode.h"
#include "engine/mroot.h"
#include "engine/mtrack.h"
#include "engine/tests/testcommands.h"
#include "gui/values/unumericvalue.h"
#include "midi/mmidievents.h"
#include "midi/mmiditrack.h"
#include "midi/tests/midichannelrecord.h"
#include "storage/tests/objectarchivetesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// Where the channel's fields lie in its data, from its layout integer.
constexpr size_t kSectionSizeAt = 4;
// The size at 4 is the second header integer, and the fields it covers start here at 8. The layout
// without a section starts at this same field, so oldLayout cuts from this offset.
constexpr size_t kSendCountAt = 8;
// A bit mask with one bit for a send. With at most four sends the bits in use are 0x1 to 0x8, so
// 0x10 names a send that cannot exist.
constexpr size_t kSendOnAt = 12;
constexpr size_t kChainInAt = 24;
constexpr size_t kSlotCountAt = 32;
constexpr size_t kSlotsOnAt = 60;
constexpr size_t kModulesAt = 80;
constexpr size_t kVolumeAt = 84;
constexpr size_t kPanAt = 88;
// The first of four integers, one for a send, at 92, 96, 100 and 104. The next field therefore
// starts at 108.
constexpr size_t kSendChannelAt = 92;
constexpr size_t kSourceAt = 108;
// From the end of the data.
constexpr size_t kMonitorFromEnd = 8;
// The channel's name lies between the source and the monitor and varies in length, so the monitor
// and solo bits have no fixed offset from the start and are counted back from the end instead.
constexpr size_t kSoloBitsFromEnd = 4;

// The settings one track's channel is given, each away from the defaults.
struct ChannelSettings
{
    // Levels run up to 127. Zero is a real level and differs from kVolumeOff, the value of a
    // channel with no volume set.
    int32_t volume;
    // Goes up to 63 and may be negative; kPanOff means no pan is set.
    int32_t pan;
    // 0 or 1; both stored forms refuse 2.
    int32_t monitor;
    const char* name;
    // Belongs to the track as well as to the channel: give sets it through the track, and
    // expectSettings reads it from both sides.
    int32_t midiChannel;
};

// The negative pan shows that the sign survives. The monitor of 1 matters too: a fresh channel has
// 0, so a lost monitor would show here and not in kSecond.
constexpr ChannelSettings kFirst = {100, -20, 1, "Lead Synth", 3};
// Device-node names hold the system's UTF-8.
constexpr ChannelSettings kSecond = {0, 63, 0, "B\xC3\xA4sse", 9};

// If the tag has no value, the test fails here and -1000 comes back. That lies outside the ranges
// used in these tests, so the caller's comparison fails as well, without a null pointer being
// read.
int32_t valueOf(const PMidiChannel& channel, int32_t tag)
{
    UValue* value = channel.getValueByTag(tag);
    EXPECT_NE(value, nullptr) << tag;
    return value ? value->getInt() : -1000;
}

// Works on a track that already has its channel. The assertion leaves just this function, so a
// caller carries on after a failure, and its later checks then report the missing settings.
void give(MMidiTrack& track, const ChannelSettings& settings)
{
    PMidiChannel* channel = track.getChannel();
    ASSERT_NE(channel, nullptr);
    channel->getValueByTag(PMidiChannel::kTagVolume)->setInt(settings.volume);
    channel->getValueByTag(PMidiChannel::kTagPan)->setInt(settings.pan);
    channel->getValueByTag(PMidiChannel::kTagMonitor)->setInt(settings.monitor);
    channel->setDeviceNodeName(settings.name);
    track.setMidiChannelNumber(settings.midiChannel);
}

void expectSettings(const MMidiTrack& track, const ChannelSettings& settings)
{
    SCOPED_TRACE(settings.name);
    const PMidiChannel* channel = track.getChannel();
    ASSERT_NE(channel, nullptr);
    // A channel that was read back must point to the track that now owns it, not to the track it
    // was written from.
    EXPECT_EQ(channel->getTrack(), &track);
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagVolume), settings.volume);
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagPan), settings.pan);
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagMonitor), settings.monitor);
    EXPECT_STREQ(channel->getDeviceNodeName(), settings.name);
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagChannel), settings.midiChannel);
    // The channel's value and the track's own number are two views of one setting. Checking both
    // catches a restore that updates one and leaves the other behind.
    EXPECT_EQ(track.getMidiChannelNumber(), settings.midiChannel);
}

// Gives null if the event or its track is of another class. Both type checks come before their
// static_cast, which checks nothing itself, so tests on restored projects assert the result before
// they use it.
MMidiTrack* midiTrackAt(MRoot& root, int32_t index)
{
    MEvent* event = root.getListNode()->eventAt(index);
    if (!event || !event->isTypeOf("MMidiTrackEvent", true))
        return nullptr;
    MTrack* track = static_cast<MTrackEvent*>(event)->getTrack();
    return track && track->isTypeOf("MMidiTrack", true) ? static_cast<MMidiTrack*>(track) : nullptr;
}

// A project of two MIDI tracks whose channels hold the two settings; the first channel is also
// solo-defeated.
IPtr<MRoot> projectWithTwoChannels()
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    EXPECT_TRUE(root->getListNode()->addEvent(new MMidiTrackEvent(ConstString("Lead"))));
    EXPECT_TRUE(root->getListNode()->addEvent(new MMidiTrackEvent(ConstString("Bass"))));
    root->setRoot(root.get());
    give(*midiTrackAt(*root, 0), kFirst);
    give(*midiTrackAt(*root, 1), kSecond);
    // Bit 0x2 is the one that isSoloDefeated reports. The second track keeps it clear, so the
    // binary test can also tell whether the bit ends up on the wrong channel.
    midiTrackAt(*root, 0)->getChannel()->takeStoredSoloBits(0x2);
    return root;
}

TEST(PMidiChannelStorage, TwoTracksKeepTheirChannelSettingsThroughTheProjectsBinaryRecord)
{
    IPtr<MRoot> root = projectWithTwoChannels();
    IPtr<MRoot> back = readBack<MRoot, CmObject>(archived(static_cast<MGroupEvent*>(root.get())), "MRoot");
    ASSERT_TRUE(back);
    ASSERT_TRUE(midiTrackAt(*back, 0) && midiTrackAt(*back, 1));
    expectSettings(*midiTrackAt(*back, 0), kFirst);
    expectSettings(*midiTrackAt(*back, 1), kSecond);
    PMidiChannel* first = midiTrackAt(*back, 0)->getChannel();
    EXPECT_TRUE(first->isSoloDefeated());
    EXPECT_EQ(valueOf(*first, PMidiChannel::kTagSoloDefeat), 1);
    EXPECT_FALSE(midiTrackAt(*back, 1)->getChannel()->isSoloDefeated());
    // expectSettings reads just a few fields. Comparing the complete stored text of both projects
    // also catches a change in anything else the document holds.
    EXPECT_EQ(test::withNumberedIds(test::storedProject(back.get())), test::withNumberedIds(test::storedProject(root.get())));
}

TEST(PMidiChannelStorage, TwoTracksKeepTheirChannelSettingsThroughTheProjectsAttributeDocument)
{
    IPtr<MRoot> root = projectWithTwoChannels();
    const std::string stored = test::storedProject(root.get());
    // A round trip would still succeed if writer and reader agreed on a wrong entry name. Looking
    // for the names in the text ties the test to the names that existing documents use.
    for (const char* entry : {"Volume", "Pan", "IdString", "Monitor", "Lead Synth"})
        EXPECT_NE(stored.find(entry), std::string::npos) << entry;
    IPtr<FAttributes> document = test::storedAndReadBack(*root);
    ASSERT_TRUE(document);
    IPtr<MRoot> back = IPtr<MRoot>::adopt(new MRoot);
    ASSERT_TRUE(back->restore(*document));
    ASSERT_TRUE(midiTrackAt(*back, 0) && midiTrackAt(*back, 1));
    expectSettings(*midiTrackAt(*back, 0), kFirst);
    expectSettings(*midiTrackAt(*back, 1), kSecond);
    EXPECT_EQ(test::withNumberedIds(test::storedProject(back.get())), test::withNumberedIds(stored));
}

// A project of one MIDI track whose channel holds the settings.
IPtr<MRoot> projectWithChannel(const ChannelSettings& settings)
{
    IPtr<MRoot> root = IPtr<MRoot>::adopt(new MRoot);
    EXPECT_TRUE(root->getListNode()->addEvent(new MMidiTrackEvent(ConstString("Keys"))));
    root->setRoot(root.get());
    give(*midiTrackAt(*root, 0), settings);
    return root;
}

// Channel names hold the system's UTF-8: one outside ASCII, also outside the system code page,
// comes back through both stored forms as the same characters, and the next save writes the same.
// An earlier file's name, 8-bit text of the system code page, keeps its bytes through the binary
// record; the document gives it back as the same characters, in UTF-8, as it does every 8-bit
// text beyond ASCII.
TEST(PMidiChannelStorage, AChannelNameOutsideAsciiComesBackThroughBothStoredForms)
{
    const struct
    {
        ChannelSettings settings;
        // The name expected after the document's round trip. It equals the given name when that is
        // UTF-8 already; in the second case the single byte E4 comes back as the two bytes C3 A4.
        const char* fromDocument;
    } cases[] = {
        {{90, 10, 1, "Ger\xC3\xA4t \xE9\x8D\xB5\xE7\x9B\xA4", 4}, "Ger\xC3\xA4t \xE9\x8D\xB5\xE7\x9B\xA4"},
        {{0, 63, 0, "B\xE4sse", 9}, "B\xC3\xA4sse"},
    };
    for (const auto& c : cases) {
        const ChannelSettings& named = c.settings;
        IPtr<MRoot> root = projectWithChannel(named);
        const std::string stored = test::storedProject(root.get());

        IPtr<MRoot> binary = readBack<MRoot, CmObject>(archived(static_cast<MGroupEvent*>(root.get())), "MRoot");
        ASSERT_TRUE(binary && midiTrackAt(*binary, 0));
        expectSettings(*midiTrackAt(*binary, 0), named);
        // The binary form keeps the name's bytes, so the project read back must store the same
        // text as the original, even for the 8-bit name.
        EXPECT_EQ(test::withNumberedIds(test::storedProject(binary.get())), test::withNumberedIds(stored));

        IPtr<FAttributes> document = test::storedAndReadBack(*root);
        ASSERT_TRUE(document);
        IPtr<MRoot> back = IPtr<MRoot>::adopt(new MRoot);
        ASSERT_TRUE(back->restore(*document));
        ASSERT_TRUE(midiTrackAt(*back, 0));
        // The settings are the same apart from the name, which the document may have converted to
        // UTF-8.
        ChannelSettings read = named;
        read.name = c.fromDocument;
        expectSettings(*midiTrackAt(*back, 0), read);
        // The expected text comes from a project that was given the converted name from the start.
        // A second conversion on the next save, which would spoil the two bytes C3 A4, would show
        // up here.
        EXPECT_EQ(test::withNumberedIds(test::storedProject(back.get())),
                  test::withNumberedIds(test::storedProject(projectWithChannel(read).get())));
    }
}

// A track's list as the files before the channel's entries wrote it.
IPtr<FAttributes> listWithoutChannel()
{
    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
    set->setInt("Connection Type", MTrackConnection::kPort);
    // Any number away from the one in kFirst would do; expectDefaults relies on this 5.
    set->setInt("Midi Channel", 5);
    return set;
}

void expectDefaults(const PMidiChannel& channel)
{
    EXPECT_EQ(valueOf(channel, PMidiChannel::kTagVolume), PMidiChannel::kVolumeOff);
    EXPECT_EQ(valueOf(channel, PMidiChannel::kTagPan), PMidiChannel::kPanOff);
    EXPECT_EQ(valueOf(channel, PMidiChannel::kTagMonitor), 0);
    // The number is no default: it must reach the new channel from the track. Callers have to give
    // their track the number 5 first, through listWithoutChannel or setMidiChannelNumber.
    EXPECT_EQ(valueOf(channel, PMidiChannel::kTagChannel), 5);
}

TEST(PMidiChannelStorage, OlderRecordsWithoutTheChannelGiveTheTracksDefaults)
{
    IPtr<MMidiTrack> restored = IPtr<MMidiTrack>::adopt(new MMidiTrack);
    ASSERT_TRUE(restored->restore(*listWithoutChannel()));
    ASSERT_NE(restored->getChannel(), nullptr);
    expectDefaults(*restored->getChannel());

    // A track whose channel was never made writes the null record the older files hold.
    IPtr<MMidiTrack> bare = IPtr<MMidiTrack>::adopt(new MMidiTrack);
    // The number is set while the track has no channel, so it has to be kept by the track itself
    // and handed to the channel once the record is read.
    bare->setMidiChannelNumber(5);
    IPtr<MMidiTrack> read = readBack<MMidiTrack, CmObject>(archived(bare.get()), "MMidiTrack");
    ASSERT_TRUE(read);
    ASSERT_NE(read->getChannel(), nullptr);
    EXPECT_EQ(read->getChannel()->getTrack(), read.get());
    expectDefaults(*read->getChannel());
}

// A track whose channel holds the first settings.
IPtr<MMidiTrack> trackWithSettings()
{
    // give needs a channel at once, so the track is built with this constructor; one built without
    // arguments has no channel yet.
    IPtr<MMidiTrack> track = IPtr<MMidiTrack>::adopt(new MMidiTrack(nullptr, MTrackConnection()));
    give(*track, kFirst);
    return track;
}

// A track's list as an older file wrote it, the channel archived under "OutputChannelData".
IPtr<FAttributes> listWithArchivedChannel(const std::vector<uint8_t>& bytes)
{
    IPtr<FAttributes> set = listWithoutChannel();
    set->setBinary("OutputChannelData", bytes.data(), int32_t(bytes.size()), true);
    return set;
}

TEST(PMidiChannelStorage, AnOlderListsArchivedChannelBecomesTheTracksChannel)
{
    IPtr<MMidiTrack> written = trackWithSettings();
    // Archives the channel on its own, without its track, as the older list embeds it.
    const std::vector<uint8_t> bytes = archived(written->getChannel());
    IPtr<MMidiTrack> restored = IPtr<MMidiTrack>::adopt(new MMidiTrack(nullptr, MTrackConnection()));
    ASSERT_TRUE(restored->restore(*listWithArchivedChannel(bytes)));
    PMidiChannel* channel = restored->getChannel();
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->getTrack(), restored.get());
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagVolume), kFirst.volume);
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagPan), kFirst.pan);
    EXPECT_STREQ(channel->getDeviceNodeName(), kFirst.name);
    // The list's own "Midi Channel" entry decides: the result is 5, not the 3 of the track from
    // which the channel was archived.
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagChannel), 5);

    // Cut or of another class, the archive is damage: nothing of the track changes.
    IPtr<FAttributes> other = IPtr<FAttributes>::adopt(new FAttributes);
    for (const std::vector<uint8_t>& damaged :
         {std::vector<uint8_t>(bytes.begin(), bytes.end() - 3), archived(other.get())}) {
        IPtr<MMidiTrack> track = trackWithSettings();
        PMidiChannel* kept = track->getChannel();
        EXPECT_FALSE(track->restore(*listWithArchivedChannel(damaged)));
        // Compares the pointers, so even swapping the channel for an equal one would fail. Other
        // objects may still hold the old channel when a restore is refused.
        EXPECT_EQ(track->getChannel(), kept);
        expectSettings(*track, kFirst);
    }
}

// One way to spoil a list that is otherwise good. As a single entry changes, a refusal can be
// traced to that entry, and the text names the case in a failure message.
struct DamagedList
{
    const char* what;
    void (*damage)(FAttributes& set);
};

// Volume and pan are stored as a list of their own with the number under "Value". The new list has
// no owner yet; callers pass it straight to setObject.
FAttributes* valueList(double value)
{
    auto* list = new FAttributes;
    list->setFloat("Value", value);
    return list;
}

// The numbers lie just outside the ranges: 128 after 127, 64 after 63. Not-a-number needs its own
// case because every ordered comparison with it is false, so a check that merely asks "below the
// minimum or above the maximum" would let it through.
const DamagedList kDamagedLists[] = {
    {"volume not a list", [](FAttributes& set) { set.setInt("Volume", 100); }},
    {"volume above 127", [](FAttributes& set) { set.setObject("Volume", valueList(128.0), true); }},
    {"volume below off", [](FAttributes& set) { set.setObject("Volume", valueList(-2.0), true); }},
    {"volume not a number",
     [](FAttributes& set) { set.setObject("Volume", valueList(std::numeric_limits<double>::quiet_NaN()), true); }},
    {"pan below off", [](FAttributes& set) { set.setObject("Pan", valueList(-65.0), true); }},
    {"pan above 63", [](FAttributes& set) { set.setObject("Pan", valueList(64.0), true); }},
    {"pan not a list", [](FAttributes& set) { set.setString8("Pan", "left", true); }},
    {"name not a text", [](FAttributes& set) { set.setInt("IdString", 7); }},
    {"monitor 2", [](FAttributes& set) { set.setInt("Monitor", 2); }},
    {"monitor not a number", [](FAttributes& set) { set.setString8("Monitor", "on", true); }},
};

TEST(PMidiChannelStorage, ADamagedListIsRefusedAndChangesNeitherTrackNorChannel)
{
    for (const DamagedList& entry : kDamagedLists) {
        SCOPED_TRACE(entry.what);
        IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
        ASSERT_TRUE(trackWithSettings()->store(*set));
        // The track's channel number is 3 and its bank -1. If restore applied these good entries
        // before it found the damaged one, 12 or 4 would show up in the checks below.
        set->setInt("Midi Channel", 12);
        set->setInt("Bank", 4);
        entry.damage(*set);
        IPtr<MMidiTrack> track = trackWithSettings();
        EXPECT_FALSE(track->restore(*set));
        expectSettings(*track, kFirst);
        EXPECT_EQ(track->getBank(), -1);
        // The channel's check can be called without a channel object, so a list can be judged
        // before anything is changed.
        EXPECT_FALSE(PMidiChannel::isRestorable(*set));
    }
}

// The project document read from its text.
IPtr<FAttributes> documentOf(const std::string& text)
{
    // A changeable copy for the stream to read. It is declared before the stream and the reader,
    // so it outlives both.
    std::vector<char> bytes(text.begin(), text.end());
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(bytes.data(), int32_t(bytes.size())));
    IPtr<FAttributes> document = IPtr<FAttributes>::adopt(new FAttributes);
    FAttributesXmlArchive reader(*stream, FAttributesXmlArchive::kLoading);
    // Null means that the text could not be read as a document, which the tests keep apart from a
    // project that refuses a readable one.
    return reader.readAttributes("Project", *document) ? document : IPtr<FAttributes>();
}

TEST(PMidiChannelStorage, AProjectWithADamagedChannelIsRefused)
{
    const std::string text = test::storedProject(projectWithTwoChannels().get());
    IPtr<FAttributes> sound = documentOf(text);
    ASSERT_TRUE(sound);
    IPtr<MRoot> taken = IPtr<MRoot>::adopt(new MRoot);
    // The unchanged text has to restore first; otherwise the refusal below could have a cause
    // other than the edited pan.
    EXPECT_TRUE(taken->restore(*sound));

    // The second track's pan, stored as the value's own list, out of its range.
    const std::string pan = "name=\"Pan\"";
    // The inner search finds the first track's pan, and starting one character later finds the
    // second's. The search for the value 63 then starts there, so it meets kSecond's pan.
    const size_t second = text.find(pan, text.find(pan) + 1);
    ASSERT_NE(second, std::string::npos);
    const std::string value = "name=\"Value\" value=\"63\"";
    const size_t at = text.find(value, second);
    ASSERT_NE(at, std::string::npos);
    std::string damaged = text;
    damaged.replace(at, value.size(), "name=\"Value\" value=\"99\"");
    IPtr<FAttributes> document = documentOf(damaged);
    // The edited text is still a readable document, so the refusal has to come from restore and
    // its range check, not from the reader.
    ASSERT_TRUE(document);
    IPtr<MRoot> refused = IPtr<MRoot>::adopt(new MRoot);
    EXPECT_FALSE(refused->restore(*document));
}

TEST(PMidiChannelStorage, ADuplicateKeepsItsOwnNameAndATrackPresetTakesOnlyVolumeAndPan)
{
    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(trackWithSettings()->store(*set));

    IPtr<MMidiTrack> duplicate = IPtr<MMidiTrack>::adopt(new MMidiTrack(nullptr, MTrackConnection()));
    duplicate->getChannel()->setDeviceNodeName("Copy");
    // The scope is shared state that restore consults, so it is set just before and reset straight
    // after. The check in between is an EXPECT on purpose: a failed ASSERT would leave the test
    // with the scope still set and disturb the tests that follow.
    TrackPresetScope::set({0, 0, TrackPresetScope::kDuplicating});
    EXPECT_TRUE(duplicate->restore(*set));
    TrackPresetScope::reset();
    EXPECT_STREQ(duplicate->getChannel()->getDeviceNodeName(), "Copy");
    // Duplicating holds back the name alone; the monitor is still taken from the list, changing
    // from 0 to 1.
    EXPECT_EQ(valueOf(*duplicate->getChannel(), PMidiChannel::kTagMonitor), kFirst.monitor);
    TrackPresetScope::set({0x400, 0, 0});
    EXPECT_TRUE(duplicate->restore(*set));
    TrackPresetScope::reset();
    EXPECT_STREQ(duplicate->getChannel()->getDeviceNodeName(), "Copy");

    // The binary record's name is dropped only while duplicating.
    const std::vector<uint8_t> bytes = archived(trackWithSettings().get());
    // A track read from a record is new and has no earlier name to keep, so dropping the stored
    // one leaves the default "MidiChannel". With 0x400 the record's name is taken, unlike in the
    // list form above, where that scope left "Copy" in place.
    for (const auto& [scope, name] : {std::pair{TrackPresetScope{0, 0, TrackPresetScope::kDuplicating}, "MidiChannel"},
                                      std::pair{TrackPresetScope{0x400, 0, 0}, kFirst.name}}) {
        TrackPresetScope::set(scope);
        IPtr<MMidiTrack> read = readBack<MMidiTrack, CmObject>(bytes, "MMidiTrack");
        TrackPresetScope::reset();
        ASSERT_TRUE(read);
        EXPECT_STREQ(read->getChannel()->getDeviceNodeName(), name);
        EXPECT_EQ(valueOf(*read->getChannel(), PMidiChannel::kTagVolume), kFirst.volume);
    }

    IPtr<MMidiTrack> preset = IPtr<MMidiTrack>::adopt(new MMidiTrack(nullptr, MTrackConnection()));
    preset->getChannel()->setDeviceNodeName("Preset");
    TrackPresetScope::set({0, 0, TrackPresetScope::kTrackPreset});
    EXPECT_TRUE(preset->restore(*set));
    TrackPresetScope::reset();
    PMidiChannel* channel = preset->getChannel();
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagVolume), kFirst.volume);
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagPan), kFirst.pan);
    // Monitor and name stay as they were before the preset, although the list holds 1 and "Lead
    // Synth".
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagMonitor), 0);
    EXPECT_STREQ(channel->getDeviceNodeName(), "Preset");
    // The number does change to 3, because it comes from the track's own entry and not from those
    // of the channel.
    EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagChannel), kFirst.midiChannel);

    // An active channel keeps its volume and pan under a track preset.
    IPtr<MMidiTrack> active = IPtr<MMidiTrack>::adopt(new MMidiTrack(nullptr, MTrackConnection()));
    // Activation has to come before restore, which then leaves the channel's volume and pan alone.
    // Both are still at their off values here, so 100 or -20 would reveal a change.
    active->getChannel()->activate();
    TrackPresetScope::set({0, 0, TrackPresetScope::kTrackPreset});
    EXPECT_TRUE(active->restore(*set));
    TrackPresetScope::reset();
    EXPECT_EQ(valueOf(*active->getChannel(), PMidiChannel::kTagVolume), PMidiChannel::kVolumeOff);
    EXPECT_EQ(valueOf(*active->getChannel(), PMidiChannel::kTagPan), PMidiChannel::kPanOff);
    active->getChannel()->deactivate();
}

// Like DamagedList, but for the bytes of the channel's data. The cases overwrite four bytes in
// place and leave the length as it was, so the sizes around the data stay right.
struct DamagedRecord
{
    const char* what;
    void (*damage)(std::vector<uint8_t>& data);
};

// Counts back from the end to the first byte of the integer: with 8, it fills the fourth-last
// integer's place no further than the last four bytes, which hold the solo bits.
void putAtEnd(std::vector<uint8_t>& data, size_t fromEnd, int32_t value) { test::putInt32(data, data.size() - fromEnd, value); }

// Copies the bytes because an offset in a byte vector need not be aligned for a float.
void putFloat(std::vector<uint8_t>& data, size_t at, float value) { std::memcpy(data.data() + at, &value, 4); }

// Layout 0x10000007 is refused, while 0x10000006 is read in the test below. A section of 40 bytes
// ends before the volume at 84. Masks are tested one bit too far: 0x10 would be a fifth send and
// 0x40 a seventh slot, matching the refused counts of 5 and 7. The send channel case writes to the
// third of the four integers, so checking the first alone would not be enough.
const DamagedRecord kDamagedRecords[] = {
    {"a later layout", [](std::vector<uint8_t>& data) { test::putInt32(data, 0, 0x10000007); }},
    {"a negative layout", [](std::vector<uint8_t>& data) { test::putInt32(data, 0, -1); }},
    {"a section past the record",
     [](std::vector<uint8_t>& data) { test::putInt32(data, kSectionSizeAt, int32_t(data.size())); }},
    {"an empty section", [](std::vector<uint8_t>& data) { test::putInt32(data, kSectionSizeAt, 0); }},
    {"a section shorter than its fields", [](std::vector<uint8_t>& data) { test::putInt32(data, kSectionSizeAt, 40); }},
    {"five sends", [](std::vector<uint8_t>& data) { test::putInt32(data, kSendCountAt, 5); }},
    {"a negative send count", [](std::vector<uint8_t>& data) { test::putInt32(data, kSendCountAt, -1); }},
    {"a send on beyond the count", [](std::vector<uint8_t>& data) { test::putInt32(data, kSendOnAt, 0x10); }},
    {"a splitter object", [](std::vector<uint8_t>& data) { test::putInt32(data, kChainInAt, 8); }},
    {"seven slots", [](std::vector<uint8_t>& data) { test::putInt32(data, kSlotCountAt, 7); }},
    {"a slot on beyond the count", [](std::vector<uint8_t>& data) { test::putInt32(data, kSlotsOnAt, 0x40); }},
    {"input transformer modules", [](std::vector<uint8_t>& data) { test::putInt32(data, kModulesAt, 4); }},
    {"a volume above 127", [](std::vector<uint8_t>& data) { putFloat(data, kVolumeAt, 127.5f); }},
    {"a volume below off", [](std::vector<uint8_t>& data) { putFloat(data, kVolumeAt, -1.5f); }},
    {"a volume not a number",
     [](std::vector<uint8_t>& data) { putFloat(data, kVolumeAt, std::numeric_limits<float>::quiet_NaN()); }},
    {"a pan above 63", [](std::vector<uint8_t>& data) { test::putInt32(data, kPanAt, 64); }},
    {"a send channel 16", [](std::vector<uint8_t>& data) { test::putInt32(data, kSendChannelAt + 8, 16); }},
    {"an input transformer source 3", [](std::vector<uint8_t>& data) { test::putInt32(data, kSourceAt, 3); }},
    {"a monitor 2", [](std::vector<uint8_t>& data) { putAtEnd(data, kMonitorFromEnd, 2); }},
    {"an unknown solo bit", [](std::vector<uint8_t>& data) { putAtEnd(data, kSoloBitsFromEnd, 0x8); }},
};

TEST(PMidiChannelStorage, ADamagedBinaryRecordIsRefused)
{
    const std::vector<uint8_t> whole = archived(trackWithSettings().get());
    // The undamaged record must read first. The extra parentheses keep the comma between the
    // template arguments from splitting the macro's argument.
    ASSERT_TRUE((readBack<MMidiTrack, CmObject>(whole, "MMidiTrack")));
    const std::vector<uint8_t> data = test::channelData(whole);
    for (const DamagedRecord& entry : kDamagedRecords) {
        SCOPED_TRACE(entry.what);
        std::vector<uint8_t> damaged = data;
        entry.damage(damaged);
        // Puts the changed data back in the place of the channel's data, with the rest of the
        // track's record as it was.
        EXPECT_FALSE((readBack<MMidiTrack, CmObject>(test::withChannelData(whole, damaged), "MMidiTrack")));
    }
}

TEST(PMidiChannelStorage, TheSectionsSizeSkipsTheFieldsOfLaterLayouts)
{
    const std::vector<uint8_t> whole = archived(trackWithSettings().get());
    std::vector<uint8_t> data = test::channelData(whole);
    test::putInt32(data, 0, 0x10000006);
    // Four collect ports and the reserved list, as far as this channel is concerned any bytes.
    const std::vector<uint8_t> later(20, 0xAB);
    // The new bytes go behind the solo bits, where a later layout adds its fields. The earlier
    // fields keep their places.
    data.insert(data.end(), later.begin(), later.end());
    // The section must grow by the same 20 bytes. With the old size, a reader would take the added
    // bytes for whatever follows the channel in the record.
    test::putInt32(data, kSectionSizeAt, test::int32At(data, kSectionSizeAt) + int32_t(later.size()));
    IPtr<MMidiTrack> read = readBack<MMidiTrack, CmObject>(test::withChannelData(whole, data), "MMidiTrack");
    ASSERT_TRUE(read);
    expectSettings(*read, kFirst);
}

// The channel's data in the old layout without section: the send count first, an integer
// volume, no name, monitor or solo bits.
std::vector<uint8_t> oldLayout(const std::vector<uint8_t>& data, int32_t volume)
{
    // Copies bytes 8 to 83, leaving out the layout integer and the section size, so the data now
    // starts with the send count.
    std::vector<uint8_t> old(data.begin() + std::ptrdiff_t(kSendCountAt), data.begin() + std::ptrdiff_t(kVolumeAt));
    const std::vector<uint8_t> integer = test::int32Bytes(volume);
    old.insert(old.end(), integer.begin(), integer.end());
    // Copies bytes 88 to 111, from the pan through the source. Together with the 76 bytes before
    // and the 4 of the volume, the old data is 104 bytes long.
    old.insert(old.end(), data.begin() + std::ptrdiff_t(kPanAt), data.begin() + std::ptrdiff_t(kSourceAt + 4));
    return old;
}

TEST(PMidiChannelStorage, TheOldLayoutReadsItsIntegerVolumeWith128AsOff)
{
    const std::vector<uint8_t> whole = archived(trackWithSettings().get());
    const std::vector<uint8_t> data = test::channelData(whole);
    // In this layout 128 stands for off, one above the highest level; 100 is read unchanged. The
    // cast gives both pairs the same type, which the list in the loop needs.
    for (const auto& [stored, expected] : {std::pair{100, 100}, std::pair{128, int32_t(PMidiChannel::kVolumeOff)}}) {
        SCOPED_TRACE(stored);
        IPtr<MMidiTrack> read = readBack<MMidiTrack, CmObject>(test::withChannelData(whole, oldLayout(data, stored)), "MMidiTrack");
        ASSERT_TRUE(read);
        PMidiChannel* channel = read->getChannel();
        EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagVolume), expected);
        EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagPan), kFirst.pan);
        // The old layout holds neither name nor monitor.
        EXPECT_STREQ(channel->getDeviceNodeName(), "MidiChannel");
        EXPECT_EQ(valueOf(*channel, PMidiChannel::kTagMonitor), 0);
    }
    // 128 is the one value allowed above 127, so 129 is already damage.
    EXPECT_FALSE((readBack<MMidiTrack, CmObject>(test::withChannelData(whole, oldLayout(data, 129)), "MMidiTrack")));
}

TEST(PMidiChannelStorage, TheOldLevelFormOfEarlyTrackVersionsIsRefused)
{
    const std::vector<uint8_t> whole = archived(trackWithSettings().get());
    // Uses the volume 100 that the old layout test reads successfully, so the refusal here can
    // come from the track's version alone.
    std::vector<uint8_t> bytes = test::withChannelData(whole, oldLayout(test::channelData(whole), 100));
    const test::ChannelRecord record = test::findChannelRecord(whole);
    const int16_t three = 3;
    // The version is the 16-bit number directly before the track's size. Its position is looked up
    // in the unchanged record and also holds in the new one, since it lies ahead of the channel's
    // data that was replaced.
    std::memcpy(bytes.data() + record.trackSizeAt - 2, &three, 2);
    EXPECT_FALSE((readBack<MMidiTrack, CmObject>(bytes, "MMidiTrack")));
}

} // namespace
} // namespace vorn
