// Tests of a channel's tag and freeze state in its stored record: "Tag", "FreezePosition" and
// "ChannelFreezePlayer" are written when they hold something and come back in a project load;
// the identifier and the tag come back whole from either stored form.
#include "vstmixer/vstmixerdevice.h"

#include "aoperator/aslot.h"
#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "collect/fxmlattributearchive.h"
#include "gui/app/uloadreport.h"
#include "storage/cmobjectarchive.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "vstprocessor/vstopfreezeplayer.h"
#include "vstprocessor/vstprocesschannel.h"
#include "vstprocessor/tests/clicksoundtesting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace vorn {
namespace {

// A short stereo sound file at the native path, its folders made: a freeze file on disk.
void writeFrozenFile(const std::string& native)
{
    std::filesystem::create_directories(std::filesystem::path(native).parent_path());
    ASSERT_TRUE(testing::writeWave(native, SF_FORMAT_PCM_16, 48000, 2, std::vector<float>(512, 0.25f)));
}

class VSTChannelTagFreezeTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(writeFrozenFile(path)); }
    ~VSTChannelTagFreezeTest() override
    {
        for (VSTAudioChannel* channel : {source, target})
            channel->setFrozenStream("");
        mixer->release();
        std::filesystem::remove(path);
    }

    // The source's record restored into the target in the mode.
    void copyInto(int32_t mode)
    {
        auto stored = IPtr<FAttributes>::adopt(new FAttributes());
        ASSERT_TRUE(source->store(*stored));
        ASSERT_TRUE(VSTChannel::isRestorable(*stored, kChannelAudio));
        ASSERT_TRUE(target->restoreState(*stored, mode));
    }

    VSTMixerDevice* mixer = new VSTMixerDevice();
    VSTAudioChannel* source = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    VSTAudioChannel* target = static_cast<VSTAudioChannel*>(mixer->createChannel(nullptr, kChannelAudio));
    // One file per test, so that tests running side by side keep their own.
    const std::string path = (std::filesystem::temp_directory_path() /
                              (std::string("vorn-tag-freeze-") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav"))
                                 .string();
};

TEST_F(VSTChannelTagFreezeTest, TagAndFreezeAreStoredOnlyWhenTheyHoldSomething)
{
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(source->store(*stored));
    EXPECT_FALSE(stored->hasAttribute("Tag"));
    EXPECT_FALSE(stored->hasAttribute("ChannelFreezePlayer"));
    int64_t position = -1;
    ASSERT_TRUE(stored->getInt64("FreezePosition", position));
    EXPECT_EQ(position, source->getProcessUnit()->getFreezePosition());

    source->setTagText("Lead Vocal");
    source->setFrozenStream(path);
    ASSERT_NE(source->getProcessUnit()->getFreezePlayer(), nullptr);
    stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(source->store(*stored));
    EXPECT_STREQ(stored->getString8("Tag"), "Lead Vocal");
    EXPECT_NE(stored->getAttributes("ChannelFreezePlayer"), nullptr);
}

TEST_F(VSTChannelTagFreezeTest, AProjectLoadTakesTheTagAndTheFrozenFile)
{
    source->setTagText("Drums");
    source->setFrozenStream(path);
    ASSERT_NO_FATAL_FAILURE(copyInto(VSTChannel::kRestoreProject));
    EXPECT_EQ(target->getTagText(), "Drums");
    EXPECT_EQ(target->getFrozenStream(), path);
    EXPECT_NE(target->getProcessUnit()->getFreezePlayer(), nullptr);
}

// The record goes through the object archive's bytes as a saved document holds it: the freeze
// player stores its stream in the tree, and the loaded channel plays the same file.
TEST_F(VSTChannelTagFreezeTest, AFrozenFileComesBackThroughTheSavedBytesOfTheRecord)
{
    source->setFrozenStream(path);
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(source->store(*stored));
    auto bytes = IPtr<FMemoryStream>::adopt(new FMemoryStream());
    {
        CmObjectArchive writer(*bytes, true);
        ASSERT_TRUE(writer.writeObject(stored.get()));
        ASSERT_EQ(writer.getResult(), 0);
    }
    bytes->rewind();
    IPtr<FAttributes> loaded;
    {
        CmObjectArchive reader(*bytes, false);
        loaded = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(reader.readObject("FAttributes")));
        ASSERT_EQ(reader.getResult(), 0);
    }
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(VSTChannel::isRestorable(*loaded, kChannelAudio));
    ASSERT_TRUE(target->restoreState(*loaded, VSTChannel::kRestoreProject));
    EXPECT_EQ(target->getFrozenStream(), path);
    const VstOpFreezePlayer* player = target->getProcessUnit()->getFreezePlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->getFilePath(), nullptr);
    EXPECT_TRUE(player->getFilePath()->isEqual(source->getProcessUnit()->getFreezePlayer()->getFilePath()));
}

// The identifier and the tag hold UTF-8; characters beyond the system code page come back whole
// from the project file's object archive (which keeps the 8-bit text) and from an attribute
// document (which gives the text back as 16-bit).
TEST_F(VSTChannelTagFreezeTest, TheIdentifierAndTagBeyondTheCodePageComeBackWholeFromEitherStoredForm)
{
    const char* const kName = "Piste \xE2\x99\xAA \xC5\x8D";
    const char* const kTag = "Chant \xE2\x99\xAA \xC5\x8D";
    // The record written in one stored form and read back from it.
    using Form = IPtr<FAttributes> (*)(FAttributes&);
    const std::pair<const char*, Form> forms[] = {
        {"object archive",
         [](FAttributes& stored) {
             auto bytes = IPtr<FMemoryStream>::adopt(new FMemoryStream());
             {
                 CmObjectArchive writer(*bytes, true);
                 EXPECT_TRUE(writer.writeObject(&stored));
             }
             bytes->rewind();
             CmObjectArchive reader(*bytes, false);
             return IPtr<FAttributes>::adopt(static_cast<FAttributes*>(reader.readObject("FAttributes")));
         }},
        {"attribute document",
         [](FAttributes& stored) {
             auto bytes = IPtr<FMemoryStream>::adopt(new FMemoryStream());
             {
                 FAttributesXmlArchive writer(*bytes, FAttributesXmlArchive::kSaving);
                 EXPECT_TRUE(writer.writeAttributes("Channel", stored));
             }
             bytes->rewind();
             auto loaded = IPtr<FAttributes>::adopt(new FAttributes());
             FAttributesXmlArchive reader(*bytes, FAttributesXmlArchive::kLoading);
             return reader.readAttributes("Channel", *loaded) ? loaded : IPtr<FAttributes>();
         }},
    };
    for (const auto& [form, roundTrip] : forms) {
        SCOPED_TRACE(form);
        source->setName(kName);
        source->setTagText(kTag);
        auto stored = IPtr<FAttributes>::adopt(new FAttributes());
        ASSERT_TRUE(source->store(*stored));
        // The name is free again among the mixer's channels for the one read back.
        source->setName("Elsewhere");
        IPtr<FAttributes> loaded = roundTrip(*stored);
        ASSERT_NE(loaded, nullptr);
        ASSERT_TRUE(target->restoreState(*loaded, VSTChannel::kRestoreProject));
        EXPECT_STREQ(target->getName(), kName);
        EXPECT_EQ(target->getTagText(), kTag);
        target->setName("Target");
    }
}

TEST_F(VSTChannelTagFreezeTest, SettingsLeaveTheTagAndARecordWithoutPlayerUnfreezes)
{
    target->setTagText("Keep");
    target->setFrozenStream(path);
    source->setTagText("Other");
    ASSERT_NO_FATAL_FAILURE(copyInto(VSTChannel::kRestoreSettings));
    EXPECT_EQ(target->getTagText(), "Keep");
    EXPECT_EQ(target->getFrozenStream(), "");
    EXPECT_EQ(target->getProcessUnit()->getFreezePlayer(), nullptr);
}

TEST_F(VSTChannelTagFreezeTest, ATagOrFreezePlayerOfTheWrongFormIsRefused)
{
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(source->store(*stored));
    auto tagAsNumber = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(stored->clone()));
    tagAsNumber->setInt("Tag", 7);
    EXPECT_FALSE(VSTChannel::isRestorable(*tagAsNumber, kChannelAudio));
    auto playerAsText = IPtr<FAttributes>::adopt(static_cast<FAttributes*>(stored->clone()));
    playerAsText->setString8("ChannelFreezePlayer", "file.wav", true);
    EXPECT_FALSE(VSTChannel::isRestorable(*playerAsText, kChannelAudio));
}

TEST_F(VSTChannelTagFreezeTest, AFrozenChannelStaysFrozenWhenItsGraphIsMadeAnew)
{
    target->setFrozenStream(path);
    ASSERT_NE(target->getProcessUnit()->getFreezePlayer(), nullptr);
    // Held, so that the new graph cannot take the old one's address.
    IPtr<VstProcessChannel> before(target->getProcessUnit());
    // A new send slot makes the channel graph anew.
    auto send = IPtr<ASendSlot>::adopt(new ASendSlot());
    target->getSends()->addSlot(send);
    ASSERT_NE(target->getProcessUnit(), before.get());
    EXPECT_EQ(target->getFrozenStream(), path);
    EXPECT_NE(target->getProcessUnit()->getFreezePlayer(), nullptr);
    EXPECT_TRUE(target->getProcessUnit()->isFrozen());
    // A project saved now still names the frozen file.
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(target->store(*stored));
    EXPECT_NE(stored->getAttributes("ChannelFreezePlayer"), nullptr);
}

// The native text of the file the channel's freeze player plays; empty without one.
std::string playedFile(VSTAudioChannel* channel)
{
    const VstOpFreezePlayer* player = channel->getProcessUnit()->getFreezePlayer();
    const FNPath* file = player ? player->getFilePath() : nullptr;
    char native[FNFileSystem::kNativeTextSize];
    return file && FNFileSystem::getNativeText(*file, native) ? std::string(native) : std::string();
}

// Folder names as an older disk gives them: Latin-1 bytes, no UTF-8.
const char* const kNamesOutsideUtf8[] = {"caf\xE9", "\xC4nderung \xFF\xFE"};

TEST_F(VSTChannelTagFreezeTest, AFrozenFileInAFolderOutsideUtf8IsPlayedAndRestoredByItsBytes)
{
    for (const char* folder : kNamesOutsideUtf8) {
        SCOPED_TRACE(folder);
        const std::string native = ::testing::TempDir() + folder + "/Freeze/Audio 01.wav";
        ASSERT_NO_FATAL_FAILURE(writeFrozenFile(native));
        source->setFrozenStream(native);
        EXPECT_EQ(playedFile(source), native);
        ASSERT_NO_FATAL_FAILURE(copyInto(VSTChannel::kRestoreProject));
        EXPECT_EQ(target->getFrozenStream(), native);
        EXPECT_EQ(playedFile(target), native);
        std::filesystem::remove_all(::testing::TempDir() + folder);
    }
}

TEST_F(VSTChannelTagFreezeTest, AFrozenFileInAFolderOutsideUtf8ComesBackFromTheMixerSettingsFile)
{
    const std::string file = ::testing::TempDir() + "vorn-tag-freeze-settings.vmx";
    for (const char* folder : kNamesOutsideUtf8) {
        SCOPED_TRACE(folder);
        const std::string native = ::testing::TempDir() + folder + "/Freeze/Audio 02.wav";
        ASSERT_NO_FATAL_FAILURE(writeFrozenFile(native));
        source->setFrozenStream(native);
        String message;
        ASSERT_TRUE(mixer->saveMixerSettings(String().assignUtf8(file.c_str()), false, message)) << message.text8();
        source->setFrozenStream("");
        ASSERT_TRUE(mixer->loadMixerSettings(String().assignUtf8(file.c_str()), false, message)) << message.text8();
        EXPECT_EQ(source->getFrozenStream(), native);
        EXPECT_EQ(playedFile(source), native);
        std::filesystem::remove_all(::testing::TempDir() + folder);
    }
    std::filesystem::remove(file);
}

// The freeze file removed from the disk, or overwritten by bytes that are no sound file, before
// the project is opened: the load tells once which channel lost which file, and the channel
// plays live again, its record saved without the file. With the file back, a load freezes it.
TEST_F(VSTChannelTagFreezeTest, ALoadWhoseFreezeFileIsGoneOrDamagedTellsItAndUnfreezes)
{
    source->setChannelName("Lead Vox");
    source->setFrozenStream(path);
    auto stored = IPtr<FAttributes>::adopt(new FAttributes());
    ASSERT_TRUE(source->store(*stored));
    for (const bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "removed" : "damaged");
        if (removed) {
            ASSERT_TRUE(std::filesystem::remove(path));
        } else {
            std::ofstream damaged(path, std::ios::binary | std::ios::trunc);
            damaged << "RIFF\x10\x00\x00\x00WAVEnot a sound file at all";
        }
        target->setFrozenStream("");
        {
            ULoadCollecting collecting;
            ASSERT_TRUE(target->restoreState(*stored, VSTChannel::kRestoreProject));
        }
        const std::vector<String>& lines = ULoadReport::instance().getLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_STREQ(lines[0].text8(),
                     "The cache file for frozen channel \"Lead Vox\" could not be found. The channel will be unfrozen.");
        EXPECT_EQ(target->getFrozenStream(), "");
        EXPECT_EQ(target->getProcessUnit()->getFreezePlayer(), nullptr);
        EXPECT_FALSE(target->getProcessUnit()->isFrozen());
        auto saved = IPtr<FAttributes>::adopt(new FAttributes());
        ASSERT_TRUE(target->store(*saved));
        EXPECT_FALSE(saved->hasAttribute("ChannelFreezePlayer"));
    }
    ASSERT_NO_FATAL_FAILURE(writeFrozenFile(path));
    {
        ULoadCollecting collecting;
        ASSERT_TRUE(target->restoreState(*stored, VSTChannel::kRestoreProject));
    }
    EXPECT_TRUE(ULoadReport::instance().getLines().empty());
    EXPECT_EQ(target->getFrozenStream(), path);
    EXPECT_TRUE(target->getProcessUnit()->isFrozen());
}

} // namespace
} // namespace vorn
