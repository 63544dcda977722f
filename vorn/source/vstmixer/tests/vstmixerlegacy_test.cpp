// Tests of the mixer's reader of older projects' binary mixer archives: archives written byte by
// byte, read whole, cut short and damaged field by field.
#include "vstmixer/vstmixerdevice.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/fstring.h"
#include "collect/cmstring.h"
#include "collect/fmemorystream.h"
#include "devices/pstudio.h"
#include "gui/app/uloadreport.h"
#include "storage/cmobjectarchive.h"
#include "vstmixer/vstvolumevalue.h"
#include "vstprocessor/vstopbus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace {

using Bytes = std::vector<uint8_t>;

// The archive's integers big-endian, as the project's device states hand them over.
void be32(Bytes& out, uint32_t value)
{
    // The highest byte goes first, so 0x54320007 is written as 54 32 00 07. Negative values arrive
    // here already cast to unsigned, and -1 becomes four FF bytes.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}
void be16(Bytes& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}
void beFloat(Bytes& out, float value)
{
    // The bit pattern is copied rather than the value converted, so 0.5f leaves as 3F 00 00 00.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    be32(out, bits);
}
// A length-prefixed 8-bit text: the length counts the terminator.
void text8(Bytes& out, const std::string& text)
{
    // "Init" gives the length 5, four characters and a zero. An empty text still takes the length
    // 1 and its zero, so it stays a well-formed field that the reader has to refuse by its
    // content.
    be32(out, static_cast<uint32_t>(text.size() + 1));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}
// Overwrites four bytes in place, lowest byte first, unlike the appending big-endian writers
// above: the bus block keeps its own byte order inside the archive. Nothing checks the offset, so
// the block must already reach offset + 4.
void le32At(Bytes& out, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[offset + size_t(i)] = static_cast<uint8_t>(value >> (8 * i));
}
void le16At(Bytes& out, size_t offset, uint16_t value)
{
    out[offset] = static_cast<uint8_t>(value);
    out[offset + 1] = static_cast<uint8_t>(value >> 8);
}
// Copies no terminator. The text ends properly because busBlock fills its bytes with zeros first
// and each name is shorter than the room behind it.
void textAt(Bytes& out, size_t offset, const char* text) { std::memcpy(out.data() + offset, text, std::strlen(text)); }

// The fields of a plug-in record that the tests vary.
struct Plugin
{
    // Zero-based place of the plug-in. The load report shows it plus one, so slot 4 is reported as
    // "5".
    int32_t slot = 0;
    std::string text = "V2Reverb";
    int16_t on = 1;
    // The size written into the record. plugin() writes at most 16 bytes of state, whatever is
    // claimed here.
    uint32_t stateSize = 3;
};

// Appends one record: slot, text, three 16-bit fields, state size, state bytes. The same layout
// serves effect returns, master inserts, the rack and the trailing group, so a change here moves
// all of them.
void plugin(Bytes& out, const Plugin& record)
{
    be32(out, static_cast<uint32_t>(record.slot));
    text8(out, record.text);
    be16(out, 100);
    be16(out, 200);
    be16(out, static_cast<uint16_t>(record.on));
    be32(out, record.stateSize);
    // The cap lets a test claim a state of 0x0FFFFFFF bytes without building one. Up to 16 the
    // claim and the bytes agree; above that the record promises more than follows.
    for (uint32_t i = 0; i < record.stateSize && i < 16; ++i)
        out.push_back(static_cast<uint8_t>(0xA0 + i));
}

// One 32-byte "vBus" entry.
void busEntry(Bytes& block, size_t offset, uint16_t direction, bool active, const char* name)
{
    // Direction 0 marks an input and 1 an output. The name starts 8 bytes into the 32-byte entry,
    // which leaves 24 bytes including its closing zero.
    le16At(block, offset, direction);
    le16At(block, offset + 2, active ? 1 : 0);
    textAt(block, offset + 8, name);
}

// A "vBus" block: two input entries (one active pair "Mic Pair"), four output entries (pairs
// "Front" and "Rear"), effect return 1 assigned to output bus 1 ("Rear", 2 = 1 x 2).
Bytes busBlock(uint16_t firstInputDirection = 0)
{
    // A 152-byte header and six 32-byte entries make 344 bytes. Entry n starts at 152 + 32 x n,
    // inputs before outputs, so the offsets below run from 152 to 312.
    Bytes block(152 + 6 * 32, 0);
    le32At(block, 0, 0x76427573);
    le32At(block, 4, 1);
    // The entry counts at offsets 8 and 12 must match the entries behind the header: 152 + (2 + 4)
    // x 32 is exactly the block's size.
    le32At(block, 8, 2);
    le32At(block, 12, 4);
    le32At(block, 20, 1);
    // The value counts single entries, not pairs: outputs 0 and 1 are "Front", 2 and 3 are "Rear",
    // so 2 leads to the second output bus.
    le16At(block, 24, 2);
    textAt(block, 56, "Null Device");
    busEntry(block, 152, firstInputDirection, true, "Mic Pair");
    busEntry(block, 184, 0, true, "Mic Pair R");
    busEntry(block, 216, 1, true, "Front");
    busEntry(block, 248, 1, true, "Front R");
    busEntry(block, 280, 1, true, "Rear");
    busEntry(block, 312, 1, false, "Rear R");
    return block;
}

// The fields of a whole archive of the newest older version that the tests vary.
struct Archive
{
    uint32_t version = 0x54320007;
    Plugin fx;
    int32_t masterInserts = 1;
    Plugin master{2, "Compressor", 0, 2};
    uint32_t rackTag = 0xFEDCFEDC;
    Plugin synth{4, "Synth One", 1, 0};
    // The mixer takes the values at even positions: 20000 for the first output bus, 12000 for the
    // second.
    std::vector<int32_t> levels{20000, 0, 12000, 0};
    Bytes bus = busBlock();
    // A negative value writes the real size of the bus block; any other value is written as it
    // stands, so a test can let the size disagree with the bytes.
    int32_t busSize = -1;
    // Zero writes just a cleared 16-bit flag. Another value sets the flag and follows it with the
    // number, a form the reader refuses.
    int32_t mixerSets = 0;
};

// The fields of the archive's version: each later version adds its own.
Bytes archiveOf(const Archive& a)
{
    // The tests on v must stay in step with the reader. The format has no field tags to
    // resynchronise on, so one field too many or too few shifts everything behind it.
    const uint32_t v = a.version;
    Bytes out;
    be32(out, v);
    be32(out, 1);
    plugin(out, a.fx);
    // The effect returns' levels.
    if (v >= 0x54320003) {
        be32(out, 1);
        be32(out, 16000);
    }
    be32(out, static_cast<uint32_t>(a.masterInserts));
    for (int32_t i = 0; i < a.masterInserts; ++i) {
        if (v >= 0x54320006) {
            be16(out, 0);
            be32(out, 0);
        }
        plugin(out, a.master);
    }
    // Written once after the last insert, not once per insert, and left out when there are no
    // inserts.
    if (v >= 0x54320006 && a.masterInserts > 0)
        be32(out, 0);
    // Rack: the tagged form with program names.
    be32(out, 0xFFFFFFFF);
    be32(out, a.rackTag);
    be32(out, 1);
    be32(out, 1);
    plugin(out, a.synth);
    text8(out, "Init");
    be32(out, 1);
    be32(out, 7);
    // The length of the three bytes that follow; the two have to change together.
    be32(out, 3);
    out.insert(out.end(), {1, 2, 3});
    if (v >= 0x54320002) {
        beFloat(out, 0.5f);
        beFloat(out, 1.0f);
        // Counts single levels, not pairs. From 0x54320005 on, half as many extra integers come
        // before them: four levels bring two.
        be32(out, static_cast<uint32_t>(a.levels.size()));
        for (size_t i = 0; v >= 0x54320005 && i < a.levels.size() / 2; ++i)
            be32(out, 9);
        for (int32_t level : a.levels)
            be32(out, static_cast<uint32_t>(level));
    }
    be32(out, static_cast<uint32_t>(a.busSize >= 0 ? a.busSize : int32_t(a.bus.size())));
    out.insert(out.end(), a.bus.begin(), a.bus.end());
    // The surround master's block, stepped over.
    be16(out, 1);
    be32(out, 5);
    out.insert(out.end(), {9, 9, 9, 9, 9});
    if (v < 0x54320004)
        return out;
    // Skipped entries: one of two 16-byte records.
    be16(out, 1);
    // One entry, then its record count of 2, which accounts for the 2 x 16 = 32 filler bytes.
    be32(out, 1);
    be32(out, 2);
    out.insert(out.end(), 32, 0x55);
    if (v < 0x54320006)
        return out;
    be16(out, a.mixerSets != 0 ? 1 : 0);
    if (a.mixerSets != 0)
        be32(out, static_cast<uint32_t>(a.mixerSets));
    if (v < 0x54320007)
        return out;
    // One group (-1) of one record with a leading int32, then four int32.
    be16(out, 1);
    be32(out, 0xFFFFFFFF);
    be32(out, 0);
    be32(out, 1);
    be32(out, 0);
    // This record must be read through to reach the end of the archive, yet it adds no line to the
    // load report: the tests count three lines with it and without it.
    plugin(out, Plugin{1, "Old Thing", 0, 4});
    for (int i = 0; i < 4; ++i)
        be32(out, 0);
    return out;
}

class VSTMixerLegacyTest : public ::testing::Test
{
protected:
    // Gives the import one bus of each direction to rename and one effect return to route. The
    // mixer is a member with an initialiser, so it exists before this body runs.
    VSTMixerLegacyTest()
    {
        mixer->addInputBusOfType("In", ASpeakerArrangement::kStereo, false);
        mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
        mixer->createChannel(nullptr, kChannelFx);
        // The report is shared by the whole process, so lines left by another test would spoil the
        // counts. The destructor clears it again for the same reason.
        ULoadReport::instance().clear();
    }
    ~VSTMixerLegacyTest() override
    {
        mixer->release();
        ULoadReport::instance().clear();
    }

    // Runs the bytes through the same entry point for every test. Without a target the fixture's
    // mixer reads them; tests that need an untouched device for each round pass their own and
    // release it themselves.
    bool read(const Bytes& bytes, VSTMixerDevice* target = nullptr)
    {
        auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        // The archive takes its integers through this stream, so the order must match be32 and
        // be16.
        stream->setByteOrder(FStreamer::kBigEndian);
        // An empty vector may hand out a null pointer, and the cut-archive test begins with length
        // 0.
        if (!bytes.empty())
            stream->writeRaw(bytes.data(), static_cast<int64_t>(bytes.size()));
        // Writing leaves the position at the end; without this the reader would find nothing.
        stream->rewind();
        CmObjectArchive archive(*stream, false);
        return (target ? target : mixer)->readBinary(archive);
    }
    // The cast is unchecked and nameOf uses the result at once, so the channel must exist. Check
    // the count first where the import decides how many there are.
    VSTChannel* channel(int32_t kind, int32_t index) const
    {
        return static_cast<VSTChannel*>(mixer->getChannelOfKind(kind, index));
    }
    std::string nameOf(int32_t kind, int32_t index) const { return channel(kind, index)->getDeviceNodeName(); }

    VSTMixerDevice* mixer = new VSTMixerDevice();
    ULoadCollecting collecting;
};

TEST_F(VSTMixerLegacyTest, AWholeArchiveRenamesAndAddsBussesAndSetsTheMasterLevels)
{
    ASSERT_TRUE(read(archiveOf(Archive())));
    // Two input entries form one stereo pair, so "In" is renamed and nothing is added. The four
    // output entries form two pairs: "Main" becomes "Front" and "Rear" is new.
    ASSERT_EQ(mixer->countChannelsOfKind(kChannelInput), 1);
    EXPECT_EQ(nameOf(kChannelInput, 0), "Mic Pair");
    ASSERT_EQ(mixer->countChannelsOfKind(kChannelOutput), 2);
    EXPECT_EQ(nameOf(kChannelOutput, 0), "Front");
    EXPECT_EQ(nameOf(kChannelOutput, 1), "Rear");
    // Every second master level, in list order.
    EXPECT_FLOAT_EQ(channel(kChannelOutput, 0)->getVolumeValue()->getFloat(), 20000.0f);
    EXPECT_FLOAT_EQ(channel(kChannelOutput, 1)->getVolumeValue()->getFloat(), 12000.0f);
    // Effect return 1 plays to output bus 2 / 2.
    EXPECT_EQ(channel(kChannelFx, 0)->getOutputBus(),
              static_cast<VSTOutputChannel*>(channel(kChannelOutput, 1))->getMainBus());
    // The effect return stays as it was: its plug-in is not found.
    EXPECT_EQ(mixer->countChannelsOfKind(kChannelFx), 1);
}

TEST_F(VSTMixerLegacyTest, EveryPlugInIsReportedWithTheNumberOfItsPlace)
{
    ASSERT_TRUE(read(archiveOf(Archive())));
    const std::vector<String>& lines = ULoadReport::instance().getLines();
    // The lines come in archive order: effect return, master insert, rack. Their slots 0, 2 and 4
    // appear as 1, 3 and 5.
    ASSERT_EQ(lines.size(), 3u);
    // The second character '2' of an identifier is read as '1'.
    EXPECT_EQ(std::string(lines[0].text8()), "The plug-in \"V1Reverb\" could not be found for FX Channel \"1\"!");
    EXPECT_EQ(std::string(lines[1].text8()), "The plug-in \"Compressor\" could not be found for Master Insert \"3\"!");
    EXPECT_EQ(std::string(lines[2].text8()), "The plug-in \"Synth One\" could not be found for VST Synth \"5\"!");
}

TEST_F(VSTMixerLegacyTest, EveryOlderVersionReadsTheFieldsItHas)
{
    for (uint32_t version = 0x54320001; version <= 0x54320007; ++version) {
        Archive archive;
        archive.version = version;
        // A new device each round keeps one version's renamed bus from passing as the next one's
        // result. It has no input bus and no effect return, so the read must also succeed without
        // them.
        auto* fresh = new VSTMixerDevice();
        fresh->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
        auto* main = static_cast<VSTChannel*>(fresh->getChannelOfKind(kChannelOutput, 0));
        // A value found nowhere among the archive's levels, so an untouched volume can be told
        // from an imported one.
        main->getVolumeValue()->setFloat(100.0f);
        ULoadReport::instance().clear();
        EXPECT_TRUE(read(archiveOf(archive), fresh)) << std::hex << version;
        EXPECT_STREQ(main->getDeviceNodeName(), "Front") << std::hex << version;
        // The master levels came with the third version.
        EXPECT_FLOAT_EQ(main->getVolumeValue()->getFloat(), version >= 0x54320002 ? 20000.0f : 100.0f)
            << std::hex << version;
        EXPECT_EQ(ULoadReport::instance().getLines().size(), 3u) << std::hex << version;
        fresh->release();
    }
}

TEST_F(VSTMixerLegacyTest, ACutArchiveAnswersFalseAtEveryLength)
{
    const Bytes whole = archiveOf(Archive());
    // The whole archive is 664 bytes, so steps of 3 run from 0 to 663: from an empty stream to one
    // that lacks a single byte.
    for (size_t length = 0; length < whole.size(); length += 3) {
        auto* fresh = new VSTMixerDevice();
        EXPECT_FALSE(read(Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(length)), fresh)) << length;
        fresh->release();
    }
}

TEST_F(VSTMixerLegacyTest, ADamagedFieldAnswersFalse)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*damage)(Archive&);
    };
    // Several cases sit one step beyond a limit: slot 33, 33 inserts, a 151-byte bus block for a
    // 152-byte header. Five output entries would need 152 + 7 x 32 = 376 bytes where the block has
    // 344.
    const Case cases[] = {
        {"slot above 32", [](Archive& a) { a.fx.slot = 33; }},
        {"empty plug-in text", [](Archive& a) { a.fx.text = ""; }},
        {"plug-in text Error", [](Archive& a) { a.master.text = "Error"; }},
        {"state above 0x0FFFFFFF", [](Archive& a) { a.synth.stateSize = 0x10000000; }},
        {"state past the end", [](Archive& a) { a.synth.stateSize = 0x0FFFFFFF; }},
        {"more master inserts than slots", [](Archive& a) { a.masterInserts = 33; }},
        {"rack tag", [](Archive& a) { a.rackTag = 0xFEDCFEDD; }},
        {"more master levels than 512", [](Archive& a) { a.levels.assign(514, 0); }},
        {"bus block above 100000 bytes", [](Archive& a) { a.busSize = 100001; }},
        {"bus tag", [](Archive& a) { le32At(a.bus, 0, 0x76427574); }},
        {"bus version 0", [](Archive& a) { le32At(a.bus, 4, 0); }},
        {"bus entries past the block", [](Archive& a) { le32At(a.bus, 12, 5); }},
        {"bus block shorter than its header", [](Archive& a) { a.bus.resize(151); }},
        {"mixer sets", [](Archive& a) { a.mixerSets = 1; }},
    };
    // Shows first that the undamaged archive is accepted, so each refusal below comes from the one
    // changed field.
    ASSERT_TRUE(read(archiveOf(Archive())));
    for (const Case& c : cases) {
        Archive archive;
        c.damage(archive);
        auto* fresh = new VSTMixerDevice();
        EXPECT_FALSE(read(archiveOf(archive), fresh)) << c.what;
        fresh->release();
    }
}

TEST_F(VSTMixerLegacyTest, AnEntryOfTheWrongDirectionEndsTheBusImportOnly)
{
    Archive archive;
    // The first input entry now claims to be an output. The import stops there, before the output
    // entries, so "Main" keeps its name too, while the archive as a whole still reads as true.
    archive.bus = busBlock(1);
    ASSERT_TRUE(read(archiveOf(archive)));
    EXPECT_EQ(nameOf(kChannelInput, 0), "In");
    ASSERT_EQ(mixer->countChannelsOfKind(kChannelOutput), 1);
    EXPECT_EQ(nameOf(kChannelOutput, 0), "Main");
}

TEST_F(VSTMixerLegacyTest, TheOldestLayoutStartsWithTheEffectReturnCountAndMakesAMaster)
{
    auto* empty = new VSTMixerDevice();
    Bytes bytes;
    // There is no version word here: the first integer is already the number of effect returns,
    // zero in this case.
    be32(bytes, 0);
    be32(bytes, 0);
    be32(bytes, 0);
    be16(bytes, 0);
    ASSERT_TRUE(read(bytes, empty));
    // A new mixer has no output bus and the test adds none, so this one was made by the read.
    ASSERT_EQ(empty->countChannelsOfKind(kChannelOutput), 1);
    auto* master = static_cast<VSTChannel*>(empty->getChannelOfKind(kChannelOutput, 0));
    EXPECT_STREQ(master->getDeviceNodeName(), "Master");
    EXPECT_EQ(master->getClickValue()->getInt(), 1);
    empty->release();
}

TEST_F(VSTMixerLegacyTest, AnOlderProjectsDeviceStatesHandTheArchiveToTheMixer)
{
    auto studio = IPtr<PStudio>::adopt(new PStudio());
    auto* stored = new VSTMixerDevice();
    stored->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    ASSERT_TRUE(studio->addDevice(stored, PDeviceNode::kStoredWithProject));
    const Bytes archive = archiveOf(Archive());
    auto block = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    block->setByteOrder(FStreamer::kBigEndian);
    // One device state follows, as the device's name, the size of its data and the data itself.
    ASSERT_TRUE(block->writeInt32(1));
    ASSERT_TRUE(writeArchivedString(*block, ConstString(VSTMixerDevice::kName)));
    ASSERT_TRUE(block->writeInt32(static_cast<int32_t>(archive.size())));
    block->writeRaw(archive.data(), static_cast<int64_t>(archive.size()));
    // The studio must start at the count, not behind the bytes just written.
    block->rewind();
    CmObjectArchive reader(*block, false);
    ASSERT_TRUE(studio->readDeviceStates(reader));
    EXPECT_STREQ(static_cast<VSTChannel*>(stored->getChannelOfKind(kChannelOutput, 0))->getDeviceNodeName(), "Front");
}

TEST_F(VSTMixerLegacyTest, TheNewerFamilyIsRefusedWithTheMixerUnchanged)
{
    // The fixture's mixer takes all three reads in turn, so a change left by any refused read
    // would show in the checks.
    for (uint32_t first : {0x60000000u, 0x60000001u, 0x60000006u}) {
        Bytes bytes;
        be32(bytes, first);
        EXPECT_FALSE(read(bytes)) << std::hex << first;
        EXPECT_EQ(mixer->countChannelsOfKind(kChannelInput), 1);
        EXPECT_EQ(mixer->countChannelsOfKind(kChannelOutput), 1);
        EXPECT_EQ(nameOf(kChannelOutput, 0), "Main");
    }
}

} // namespace
} // namespace vorn
