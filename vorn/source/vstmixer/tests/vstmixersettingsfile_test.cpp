// Tests of the mixer settings file: its chunk layout, loading into all or the selected channels,
// kind mismatches, damaged files that change nothing, and saves whose calls on the file fail.
#include "vstmixer/vstmixerdevice.h"

#include "audio/speakers/aspeakerarrangement.h"
#include "base/fstring.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "collect/utranslator.h"
#include "devices/pport.h"
#include "gui/app/uloadreport.h"
#include "gui/values/unumericvalue.h"
#include "storage/cmobjectarchive.h"
#include "storage/fnfilesystem.h"
#include "vstprocessor/vstopvelkorbus.h"
#include "vstmixer/tests/insertslottesting.h"
#include "failingcalls.h"
#include "filesizelimit.h"
#include "freshprocess.h"
#include "systemcallcount.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Fader gains that tell which stored channel's settings a channel took.
constexpr float kOneVolume = 0.25f;
constexpr float kTwoVolume = 0.5f;
constexpr float kThreeVolume = 0.125f;
constexpr float kVolumeTolerance = 1e-4f;

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

uint32_t bigEndianAt(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

struct Chunk
{
    std::string id;
    int32_t kind;
    size_t offset;
};

// The chunks of a settings file, read by its layout.
std::vector<Chunk> chunksOf(const std::vector<uint8_t>& bytes)
{
    std::vector<Chunk> chunks;
    for (size_t at = 12; at + 12 <= bytes.size();) {
        const uint32_t length = bigEndianAt(bytes, at + 4);
        chunks.push_back({std::string(bytes.begin() + at, bytes.begin() + at + 4),
                          static_cast<int32_t>(bigEndianAt(bytes, at + 8)), at});
        at += 8 + length;
    }
    return chunks;
}

// A settings file of one chunk per tree, of the channel kind given with it, laid out as the
// mixer writes its channels' settings.
std::vector<uint8_t> settingsFileOf(const std::vector<std::pair<int32_t, FAttributes*>>& trees)
{
    auto memory = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    FMemoryStream& stream = *memory;
    stream.setByteOrder(FStreamer::kBigEndian);
    stream.writeRaw("RIFF", 4);
    stream.writeInt32u(0);
    stream.writeRaw("VSMX", 4);
    for (const auto& [kind, tree] : trees) {
        const int64_t start = stream.tell();
        stream.writeRaw("CHA2", 4);
        stream.writeInt32u(0);
        stream.writeInt32(kind);
        CmObjectArchive archive(stream, true);
        EXPECT_TRUE(archive.writeObject(tree));
        const int64_t end = stream.tell();
        stream.seek(start + 4, FStreamer::kSeekSet);
        stream.writeInt32u(static_cast<uint32_t>(end - start - 8));
        stream.seek(end, FStreamer::kSeekSet);
    }
    const int64_t length = stream.tell();
    stream.seek(4, FStreamer::kSeekSet);
    stream.writeInt32u(static_cast<uint32_t>(length - 12));
    return std::vector<uint8_t>(stream.getData(), stream.getData() + stream.getSize());
}

class VSTMixerSettingsFileTest : public ::testing::Test
{
protected:
    VSTMixerSettingsFileTest()
    {
        interface->addOutput(new PPort(interface, "Out 1"), true);
        interface->addOutput(new PPort(interface, "Out 2"), true);
    }
    ~VSTMixerSettingsFileTest() override
    {
        mixer->release();
        interface->release();
        std::filesystem::remove(path);
    }

    VSTOutputChannel* output(int32_t index) const
    {
        return static_cast<VSTOutputChannel*>(mixer->getChannelOfKind(kChannelOutput, index));
    }
    // A main output bus and that many audio channels, all saved to the path.
    void saveAudioChannels(int32_t count)
    {
        mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
        for (int32_t i = 0; i < count; ++i)
            mixer->createChannel(nullptr, kChannelAudio);
        String message;
        ASSERT_TRUE(mixer->saveMixerSettings(ConstString(path.c_str()), false, message));
    }
    // Saves busses "One" and "Two" at the volumes kOneVolume and kTwoVolume and gives the file's
    // bytes; the mixer then holds "A" and "B" at unity.
    void saveTwoBussesAndStartAgainWithOthers(std::vector<uint8_t>& saved)
    {
        for (const char* name : {"One", "Two"})
            mixer->addOutputBusOfType(name, ASpeakerArrangement::kStereo, false);
        output(0)->setVolume(kOneVolume);
        output(1)->setVolume(kTwoVolume);
        String message;
        ASSERT_TRUE(mixer->saveMixerSettings(ConstString(path.c_str()), false, message));
        saved = readFile(path);
        ASSERT_EQ(chunksOf(saved).size(), 2u);
        mixer->release();
        mixer = new VSTMixerDevice();
        mixer->addOutputBusOfType("A", ASpeakerArrangement::kStereo, false);
        mixer->addOutputBusOfType("B", ASpeakerArrangement::kStereo, false);
    }
    // Each file is refused with the invalid-data text, and "A" and "B" keep their names and volumes.
    void expectRefusedAndTheMixerStays(const std::vector<std::vector<uint8_t>>& files)
    {
        for (size_t k = 0; k < files.size(); ++k) {
            writeFile(path, files[k]);
            String message;
            EXPECT_FALSE(mixer->loadMixerSettings(ConstString(path.c_str()), false, message)) << k;
            EXPECT_EQ(text(message), translated(u"The file could not be opened because it contains invalid data.")) << k;
            EXPECT_STREQ(output(0)->getDeviceNodeName(), "A") << k;
            EXPECT_STREQ(output(1)->getDeviceNodeName(), "B") << k;
            EXPECT_NEAR(output(0)->getVolume(), 1.0f, kVolumeTolerance) << k;
            EXPECT_NEAR(output(1)->getVolume(), 1.0f, kVolumeTolerance) << k;
        }
    }
    static std::u16string text(const String& message) { return message.text16(); }
    static std::u16string translated(const char16_t* key) { return UTranslator::translateText(key); }

    std::string path = (std::filesystem::temp_directory_path() / "mixer-settings-test.vmx").string();
    PDevice* interface = new PDevice("Interface");
    VSTMixerDevice* mixer = new VSTMixerDevice();
};

TEST_F(VSTMixerSettingsFileTest, SavingAllChannelsWritesOneChunkPerChannelInOrder)
{
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    mixer->createChannel(nullptr, kChannelAudio);
    mixer->createChannel(nullptr, kChannelAudio);
    String message;
    ASSERT_TRUE(mixer->saveMixerSettings(ConstString(path.c_str()), false, message));
    EXPECT_TRUE(message.isEmpty());
    const std::vector<uint8_t> bytes = readFile(path);
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(bigEndianAt(bytes, 4), bytes.size() - 12);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "VSMX");
    const std::vector<Chunk> chunks = chunksOf(bytes);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].id, "CHA2");
    EXPECT_EQ(chunks[0].kind, 1);
    EXPECT_EQ(chunks[1].kind, 1);
    EXPECT_EQ(chunks[2].kind, 8);
    EXPECT_EQ(chunks[2].offset + 8 + bigEndianAt(bytes, chunks[2].offset + 4), bytes.size());
}

TEST_F(VSTMixerSettingsFileTest, SettingsGoBackIntoTheChannels)
{
    VstOpVelkorOutputBus* main = mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    main->getPin(1)->connect(interface->getOutput(1));
    mixer->addOutputBusOfType("Cue", ASpeakerArrangement::kStereo, false);
    output(0)->setVolume(kOneVolume);
    output(1)->setVolume(kTwoVolume);
    String message;
    ASSERT_TRUE(mixer->saveMixerSettings(ConstString(path.c_str()), false, message));
    mixer->release();
    mixer = new VSTMixerDevice();
    mixer->addOutputBusOfType("A", ASpeakerArrangement::kStereo, false);
    mixer->addOutputBusOfType("B", ASpeakerArrangement::kStereo, false);
    output(1)->getDriverBus()->getPin(0)->connect(interface->getOutput(0));
    ASSERT_TRUE(mixer->loadMixerSettings(ConstString(path.c_str()), false, message));
    EXPECT_NEAR(output(0)->getVolume(), kOneVolume, kVolumeTolerance);
    EXPECT_NEAR(output(1)->getVolume(), kTwoVolume, kVolumeTolerance);
    // Settings bring no bus: the channels keep their names and their ports.
    EXPECT_STREQ(output(0)->getDeviceNodeName(), "A");
    EXPECT_STREQ(output(1)->getDeviceNodeName(), "B");
    EXPECT_EQ(output(0)->getDriverBus()->getPin(1)->countConnections(), 0);
    EXPECT_TRUE(output(1)->getDriverBus()->getPin(0)->isConnectedTo(interface->getOutput(0)));
}

TEST_F(VSTMixerSettingsFileTest, TheFileIsReadInBlocksNotValueByValue)
{
    ASSERT_NO_FATAL_FAILURE(saveAudioChannels(16));
    String message;
    const int64_t before = testing::ioCallsSoFar(testing::IoCalls::kReads);
    ASSERT_GE(before, 0) << "the system does not count the reads";
    ASSERT_TRUE(mixer->loadMixerSettings(ConstString(path.c_str()), false, message));
    EXPECT_LE(testing::ioCallsSoFar(testing::IoCalls::kReads) - before, 40) << "bytes: " << std::filesystem::file_size(path);
    EXPECT_EQ(mixer->countChannelsOfKind(kChannelAudio), 16);
}

TEST_F(VSTMixerSettingsFileTest, TheFileIsWrittenInBlocksNotValueByValue)
{
    ASSERT_NO_FATAL_FAILURE(saveAudioChannels(16));
    String message;
    const std::vector<uint8_t> first = readFile(path);
    const int64_t before = testing::ioCallsSoFar(testing::IoCalls::kWrites);
    ASSERT_GE(before, 0) << "the system does not count the writes";
    ASSERT_TRUE(mixer->saveMixerSettings(ConstString(path.c_str()), false, message));
    EXPECT_LE(testing::ioCallsSoFar(testing::IoCalls::kWrites) - before, 40) << "bytes: " << first.size();
    EXPECT_EQ(chunksOf(readFile(path)).size(), 17u);
    EXPECT_EQ(readFile(path), first);
}

TEST_F(VSTMixerSettingsFileTest, AChannelOfAnotherKindStopsTheLoadingWithTheMismatchText)
{
    mixer->createChannel(nullptr, kChannelAudio);
    String message;
    ASSERT_TRUE(mixer->saveMixerSettings(ConstString(path.c_str()), false, message));
    mixer->release();
    mixer = new VSTMixerDevice();
    mixer->createChannel(nullptr, kChannelGroup);
    EXPECT_FALSE(mixer->loadMixerSettings(ConstString(path.c_str()), false, message));
    EXPECT_EQ(text(message), u"Cannot load settings of a channel \"Audio\" into a channel \"Group 1\": Channel Type Mismatch.");
}

// Warnings the load collected before the mismatch are shown with its text, not left for the
// next load.
TEST_F(VSTMixerSettingsFileTest, WarningsBeforeAMismatchGoWithItsText)
{
    // The first of two audio channels keeps the record of a plug-in the host lacks, which
    // warns when that channel is restored from the file.
    mixer->createChannel(nullptr, kChannelAudio);
    mixer->createChannel(nullptr, kChannelAudio);
    VSTChannel* first = mixer->getChannelAt(0);
    ASSERT_TRUE(first);
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(first->store(*stored));
    ASSERT_TRUE(stored->getAttributes("InsertFolder"));
    stored->getAttributes("InsertFolder")->addSubAttributes("Slot", testing::unknownPluginSlot());
    stored->resetReadPositions();
    ASSERT_TRUE(first->restore(*stored));
    const std::string name = first->getDeviceNodeName();
    String message;
    ASSERT_TRUE(mixer->saveMixerSettings(ConstString(path.c_str()), false, message));
    mixer->release();
    mixer = new VSTMixerDevice();
    mixer->createChannel(nullptr, kChannelAudio);
    mixer->createChannel(nullptr, kChannelGroup);
    EXPECT_FALSE(mixer->loadMixerSettings(ConstString(path.c_str()), false, message));
    EXPECT_EQ(std::string(message.text8()),
              "Cannot load settings of a channel \"Audio\" into a channel \"Group 1\": Channel Type Mismatch.\n"
              "The plug-in \"Far Reverb\" could not be found for Insert 1 Channel \"" + name + "\"!");
    EXPECT_TRUE(ULoadReport::instance().getLines().empty());
}

TEST_F(VSTMixerSettingsFileTest, AChunkOfAnyKindLoadsIntoEveryKind)
{
    mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    output(0)->setVolume(kOneVolume);
    String message;
    ASSERT_TRUE(mixer->saveMixerSettings(ConstString(path.c_str()), false, message));
    std::vector<uint8_t> bytes = readFile(path);
    const std::vector<Chunk> chunks = chunksOf(bytes);
    ASSERT_EQ(chunks.size(), 1u);
    for (size_t i = 0; i < 4; ++i)
        bytes[chunks[0].offset + 8 + i] = 0xFF;
    writeFile(path, bytes);
    mixer->release();
    mixer = new VSTMixerDevice();
    mixer->addInputBusOfType("In", ASpeakerArrangement::kStereo, false);
    ASSERT_TRUE(mixer->loadMixerSettings(ConstString(path.c_str()), false, message));
    EXPECT_NEAR(mixer->getChannelAt(0)->getVolume(), kOneVolume, kVolumeTolerance);
}

TEST_F(VSTMixerSettingsFileTest, SelectedChannelsTakeTheChunksInTurnAndTheRestIsIgnored)
{
    for (const char* name : {"One", "Two", "Three"})
        mixer->addOutputBusOfType(name, ASpeakerArrangement::kStereo, false);
    output(0)->setVolume(kOneVolume);
    output(1)->setVolume(kTwoVolume);
    // The third chunk's volume is its own, so that a channel taking it shows.
    output(2)->setVolume(kThreeVolume);
    String message;
    ASSERT_TRUE(mixer->saveMixerSettings(ConstString(path.c_str()), false, message));
    mixer->release();
    mixer = new VSTMixerDevice();
    for (const char* name : {"A", "B", "C", "D"})
        mixer->addOutputBusOfType(name, ASpeakerArrangement::kStereo, false);
    for (int32_t i = 0; i < 4; ++i)
        output(i)->setSelected(i == 1 || i == 3);
    ASSERT_TRUE(mixer->loadMixerSettings(ConstString(path.c_str()), true, message));
    const float volumes[] = {1.0f, kOneVolume, 1.0f, kTwoVolume};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(output(i)->getVolume(), volumes[i], kVolumeTolerance) << i;
}

TEST_F(VSTMixerSettingsFileTest, SavingWithoutASelectedChannelLeavesNoFile)
{
    mixer->createChannel(nullptr, kChannelAudio)->setSelected(false);
    String message;
    EXPECT_FALSE(mixer->saveMixerSettings(ConstString(path.c_str()), true, message));
    EXPECT_EQ(text(message), translated(u"No selected Channel!"));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(VSTMixerSettingsFileTest, ADamagedFileIsRefusedAndTheMixerStays)
{
    std::vector<uint8_t> good;
    ASSERT_NO_FATAL_FAILURE(saveTwoBussesAndStartAgainWithOthers(good));
    const std::vector<Chunk> chunks = chunksOf(good);

    std::vector<std::vector<uint8_t>> damaged;
    damaged.emplace_back(good.begin(), good.begin() + chunks[1].offset + 20);  // cut inside the second chunk
    damaged.emplace_back(good.begin(), good.begin() + chunks[1].offset);       // cut between the chunks
    damaged.emplace_back(good.begin(), good.begin() + chunks[1].offset + 6);   // cut inside a chunk header
    damaged.emplace_back(good.begin(), good.end() - 1);                         // the last byte missing
    damaged.push_back(good);
    damaged.back()[8] = 'X';  // another form type
    damaged.push_back(good);
    damaged.back()[0] = 'r';  // no RIFF
    damaged.emplace_back(good.begin(), good.begin() + 6);  // no whole header
    damaged.push_back(good);
    for (size_t i = chunks[0].offset + 12; i < chunks[1].offset; ++i)
        damaged.back()[i] = 0x5A;  // the first tree overwritten
    damaged.emplace_back(good.begin(), good.begin() + chunks[1].offset);
    for (size_t i = 4; i < 8; ++i)
        damaged.back()[i] = 0;  // cut between the chunks while the length was still unwritten
    damaged.emplace_back(good.begin(), good.begin() + 12);
    for (size_t i = 4; i < 8; ++i)
        damaged.back()[i] = 0;  // a header alone with an unwritten length
    damaged.emplace_back();  // empty
    expectRefusedAndTheMixerStays(damaged);
    std::filesystem::remove(path);
    String message;
    EXPECT_FALSE(mixer->loadMixerSettings(ConstString(path.c_str()), false, message));
    EXPECT_EQ(text(message), translated(u"The file could not be opened because it contains invalid data."));
}

// The writer gives each chunk its channel's kind: a chunk whose kind code is no channel's, or is
// not the kind its settings are of, is damage, and the file is refused before a channel before
// it takes its settings.
TEST_F(VSTMixerSettingsFileTest, AChunkOfNoKindOrOfAnotherKindThanItsSettingsIsRefused)
{
    std::vector<uint8_t> good;
    ASSERT_NO_FATAL_FAILURE(saveTwoBussesAndStartAgainWithOthers(good));
    output(0)->setVolume(kOneVolume);
    auto first = IPtr<FAttributes>::adopt(new FAttributes());
    auto audio = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(output(0)->store(*first));
    ASSERT_TRUE(output(0)->store(*audio));
    audio->setInt("Type", kChannelAudio);
    output(0)->setVolume(1.0f);
    expectRefusedAndTheMixerStays({settingsFileOf({{kChannelOutput, first.get()}, {66, first.get()}}),
                                   settingsFileOf({{kChannelOutput, first.get()}, {0, first.get()}}),
                                   settingsFileOf({{kChannelOutput, first.get()}, {kChannelOutput, audio.get()}})});
}

// A bad value in one channel's settings loses that value alone, as in a project's mixer: the
// channel takes the rest of its settings, the others take theirs, and the message names the
// value. A file of settings of another kind of channel is refused as before.
TEST_F(VSTMixerSettingsFileTest, ABadValueInAChannelsSettingsLosesOnlyItself)
{
    const std::pair<const char*, std::function<void(FAttributes&)>> damages[] = {
        {"Mute", [](FAttributes& tree) { tree.setInt("Mute", 2); }},
        {"VUSelect", [](FAttributes& tree) { tree.setInt("VUSelect", 4); }},
        {"Listen Mode", [](FAttributes& tree) { tree.setInt("Listen Mode", -1); }},
    };
    for (const auto& [key, damage] : damages) {
        SCOPED_TRACE(key);
        mixer->release();
        mixer = new VSTMixerDevice();
        for (const char* name : {"One", "Two"})
            mixer->addOutputBusOfType(name, ASpeakerArrangement::kStereo, false);
        output(0)->setVolume(kOneVolume);
        output(1)->setVolume(kTwoVolume);
        output(1)->getMeterSelectValue()->editInt(2);
        auto first = IPtr<FAttributes>::adopt(new FAttributes());
        auto second = IPtr<FAttributes>::adopt(new FAttributes());
        ASSERT_TRUE(output(0)->store(*first));
        ASSERT_TRUE(output(1)->store(*second));
        damage(*second);
        writeFile(path, settingsFileOf({{kChannelOutput, first.get()}, {kChannelOutput, second.get()}}));
        mixer->release();
        mixer = new VSTMixerDevice();
        for (const char* name : {"A", "B"})
            mixer->addOutputBusOfType(name, ASpeakerArrangement::kStereo, false);
        String message;
        ASSERT_TRUE(mixer->loadMixerSettings(ConstString(path.c_str()), false, message));
        EXPECT_NEAR(output(0)->getVolume(), kOneVolume, kVolumeTolerance);
        EXPECT_NEAR(output(1)->getVolume(), kTwoVolume, kVolumeTolerance);
        EXPECT_FALSE(output(1)->isMuted());
        if (std::string(key) != "VUSelect") {
            EXPECT_EQ(output(1)->getMeterSelectValue()->getInt(), 2);
        }
        const std::string text8 = message.text8();
        EXPECT_NE(text8.find("\"" + std::string(key) + "\""), std::string::npos) << text8;
        EXPECT_NE(text8.find("could not be read"), std::string::npos) << text8;
        // The channel keeps what it had for that value: the message must not say it was reset.
        EXPECT_NE(text8.find("keeps its own"), std::string::npos) << text8;
        EXPECT_EQ(text8.find("was reset"), std::string::npos) << text8;
        EXPECT_TRUE(ULoadReport::instance().getLines().empty());
    }
    auto other = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(output(0)->store(*other));
    other->setString8("Type", "Output", true);
    writeFile(path, settingsFileOf({{kChannelOutput, other.get()}}));
    String message;
    EXPECT_FALSE(mixer->loadMixerSettings(ConstString(path.c_str()), false, message));
    EXPECT_EQ(text(message), translated(u"The file could not be opened because it contains invalid data."));
    EXPECT_STREQ(output(0)->getDeviceNodeName(), "A");
}

// The file's chunk at the offset made an older "CHAN" chunk, of the kind when one is given.
std::vector<uint8_t> withOlderChunk(std::vector<uint8_t> file, size_t offset, const int32_t* kind = nullptr)
{
    file[offset + 3] = 'N';
    for (size_t i = 0; kind && i < 4; ++i)
        file[offset + 8 + i] = uint8_t(uint32_t(*kind) >> (24 - 8 * i));
    return file;
}

// An older "CHAN" chunk holds a channel in a binary layout that is not read: a file that would
// give one to a channel is refused with the invalid-data text, alone or after a chunk that could
// be read, and no channel takes anything from it.
TEST_F(VSTMixerSettingsFileTest, AnOlderBinaryChannelChunkForAChannelRefusesTheFileAndTheMixerStays)
{
    std::vector<uint8_t> good;
    ASSERT_NO_FATAL_FAILURE(saveTwoBussesAndStartAgainWithOthers(good));
    const std::vector<Chunk> chunks = chunksOf(good);

    std::vector<std::vector<uint8_t>> older;
    // One chunk alone, its root length counting it.
    older.push_back(withOlderChunk(std::vector<uint8_t>(good.begin(), good.begin() + chunks[1].offset), chunks[0].offset));
    const uint32_t length = uint32_t(older.back().size() - 12);
    for (size_t i = 0; i < 4; ++i)
        older.back()[4 + i] = uint8_t(length >> (24 - 8 * i));
    // After a chunk that could be read.
    older.push_back(withOlderChunk(good, chunks[1].offset));
    for (const std::vector<uint8_t>& file : older)
        ASSERT_EQ(chunksOf(file).back().id, "CHAN");
    expectRefusedAndTheMixerStays(older);
}

// An older chunk beyond the channels is ignored as every such chunk is, and one of another kind
// than its channel ends the loading with the mismatch text before it would be read.
TEST_F(VSTMixerSettingsFileTest, AnOlderChunkBeyondTheChannelsIsIgnoredAndOneOfAnotherKindGivesTheMismatchText)
{
    std::vector<uint8_t> good;
    ASSERT_NO_FATAL_FAILURE(saveTwoBussesAndStartAgainWithOthers(good));
    const std::vector<Chunk> chunks = chunksOf(good);
    output(0)->setSelected(true);
    output(1)->setSelected(false);
    writeFile(path, withOlderChunk(good, chunks[1].offset));
    String message;
    EXPECT_TRUE(mixer->loadMixerSettings(ConstString(path.c_str()), true, message));
    EXPECT_EQ(text(message), u"");
    EXPECT_NEAR(output(0)->getVolume(), kOneVolume, kVolumeTolerance);
    EXPECT_NEAR(output(1)->getVolume(), 1.0f, kVolumeTolerance);

    const int32_t audio = kChannelAudio;
    writeFile(path, withOlderChunk(good, chunks[0].offset, &audio));
    EXPECT_FALSE(mixer->loadMixerSettings(ConstString(path.c_str()), false, message));
    EXPECT_EQ(text(message),
              u"Cannot load settings of a channel \"Audio\" into a channel \"A\": Channel Type Mismatch.");
    EXPECT_NEAR(output(1)->getVolume(), 1.0f, kVolumeTolerance);
}

TEST_F(VSTMixerSettingsFileTest, AFailedSaveKeepsThePreviousFileAndAnswersFalse)
{
    mixer->addOutputBusOfType("One", ASpeakerArrangement::kStereo, false);
    String message;
    ASSERT_TRUE(mixer->saveMixerSettings(ConstString(path.c_str()), false, message));
    const std::vector<uint8_t> previous = readFile(path);
    ASSERT_GT(previous.size(), 12u);

    // The message the command shows: the failure and, below it, the system's reason.
    const auto failure = [](int32_t platformError) {
        String reason;
        FNFileSystem::describeFileError(platformError, reason);
        return translated(u"The mixer settings could not be saved.") + u"\n" + text(reason);
    };

    // A path below a regular file cannot take the file, nor the temporary one beside it.
    const std::string below = path + "/settings.vmx";
    EXPECT_FALSE(mixer->saveMixerSettings(ConstString(below.c_str()), false, message));
    EXPECT_EQ(readFile(path), previous);
    EXPECT_EQ(text(message), failure(ENOTDIR));

    runInFreshProcess([&] {
        mixer->addOutputBusOfType("Two", ASpeakerArrangement::kStereo, false);
        for (rlim_t limit : {rlim_t(0), rlim_t(12), rlim_t(previous.size())}) {
            bool saved = true;
            {
                testing::FileSizeLimit full(limit);
                ASSERT_TRUE(full.isSet());
                saved = mixer->saveMixerSettings(ConstString(path.c_str()), false, message);
            }
            EXPECT_FALSE(saved) << limit;
            EXPECT_EQ(readFile(path), previous) << limit;
            EXPECT_EQ(text(message), failure(EFBIG)) << limit;
        }
        // A limit above the file, yet far below the block the file is written through, is met.
        {
            testing::FileSizeLimit roomy(32 * 1024);
            ASSERT_TRUE(roomy.isSet());
            EXPECT_TRUE(mixer->saveMixerSettings(ConstString(path.c_str()), false, message)) << message.text8();
        }
        EXPECT_GT(readFile(path).size(), previous.size());
    });
}

// A save over an earlier file with each call on its folder failing in turn: a save that answered
// done left the new file whole, one that failed left the earlier file as it was and a message
// with the system's reason.
TEST_F(VSTMixerSettingsFileTest, EachFailingCallOfASaveLeavesTheEarlierFileOrTheWholeNewOne)
{
    const std::string folder = path + "-folder";
    const std::string file = folder + "/settings.vmx";
    mixer->addOutputBusOfType("One", ASpeakerArrangement::kStereo, false);
    std::filesystem::create_directory(folder);
    String message;
    ASSERT_TRUE(mixer->saveMixerSettings(ConstString(file.c_str()), false, message));
    const std::vector<uint8_t> previous = readFile(file);
    mixer->addOutputBusOfType("Two", ASpeakerArrangement::kStereo, false);
    ASSERT_TRUE(mixer->saveMixerSettings(ConstString((folder + "/whole.vmx").c_str()), false, message));
    const std::vector<uint8_t> whole = readFile(folder + "/whole.vmx");
    ASSERT_NE(whole, previous);
    const auto prepare = [&] { writeFile(file, previous); };
    const auto save = [&] { return mixer->saveMixerSettings(ConstString(file.c_str()), false, message); };
    const auto check = [&](bool done, int32_t n, FileCall) {
        EXPECT_TRUE(done || n > 0);
        EXPECT_EQ(readFile(file), done ? whole : previous);
        const std::u16string said = text(message);
        const std::u16string failure = translated(u"The mixer settings could not be saved.") + u"\n";
        EXPECT_EQ(said.size() > failure.size() && said.compare(0, failure.size(), failure) == 0, !done)
            << message.text8();
    };
    EXPECT_GT(walkFailingCalls(folder, prepare, save, check), 4);
    std::filesystem::remove_all(folder);
}

TEST_F(VSTMixerSettingsFileTest, TheClipboardCarriesOneChannelsSettingsToTheSelectedOnes)
{
    VstOpVelkorOutputBus* main = mixer->addOutputBusOfType("Main", ASpeakerArrangement::kStereo, false);
    main->getPin(0)->connect(interface->getOutput(0));
    mixer->addOutputBusOfType("B", ASpeakerArrangement::kStereo, false);
    mixer->addOutputBusOfType("C", ASpeakerArrangement::kStereo, false);
    output(2)->getDriverBus()->getPin(1)->connect(interface->getOutput(1));
    EXPECT_FALSE(mixer->pasteChannelSettings());
    output(0)->setSelected(true);
    output(0)->setVolume(0.5f);
    ASSERT_TRUE(mixer->copyChannelSettings());
    ASSERT_TRUE(mixer->copyChannelSettings());
    EXPECT_TRUE(mixer->hasChannelClipboard());
    output(0)->setSelected(false);
    output(1)->setSelected(true);
    output(2)->setSelected(true);
    ASSERT_TRUE(mixer->pasteChannelSettings());
    EXPECT_FLOAT_EQ(output(1)->getVolume(), 0.5f);
    EXPECT_FLOAT_EQ(output(2)->getVolume(), 0.5f);
    // The settings, not the bus: each channel keeps its name, its bus's name and its ports, and
    // the copied channel its own.
    EXPECT_STREQ(output(1)->getDeviceNodeName(), "B");
    EXPECT_STREQ(output(2)->getDeviceNodeName(), "C");
    EXPECT_TRUE(output(2)->getMainBus()->getName() == ConstString("C"));
    EXPECT_TRUE(main->getPin(0)->isConnectedTo(interface->getOutput(0)));
    EXPECT_FALSE(output(1)->getDriverBus()->getPin(0)->isConnectedTo(interface->getOutput(0)));
    EXPECT_FALSE(output(2)->getDriverBus()->getPin(0)->isConnectedTo(interface->getOutput(0)));
    EXPECT_TRUE(output(2)->getDriverBus()->getPin(1)->isConnectedTo(interface->getOutput(1)));
    output(1)->setSelected(false);
    output(2)->setSelected(false);
    EXPECT_FALSE(mixer->copyChannelSettings());
    EXPECT_FALSE(mixer->hasChannelClipboard());
    EXPECT_FALSE(mixer->pasteChannelSettings());
}

} // namespace
} // namespace vorn
