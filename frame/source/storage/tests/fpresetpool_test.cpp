// Tests of the preset pool and its files: in-memory and own-file lists saved and loaded, the
// legacy binary store, and folder-backed lists with their preset files, also where a call on
// the files fails.
#include "storage/fpresetpool.h"

#include "base/classfactory.h"
#include "filerights.h"
#include "filesizelimit.h"
#include "freshprocess.h"
#include "base/fstreamer.h"
#include "collect/ffiletype.h"
#include "collect/cmstring.h"
#include "collect/fmemorystream.h"
#include "storage/cmobjectarchive.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/tests/filetesting.h"
#include "storage/tests/settingssandbox.h"
#include "failingcalls.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

IPtr<FPresetPool> newPool() { return IPtr<FPresetPool>::adopt(new FPresetPool); }

// The legacy layout: a container record of lists, each with a container of presets.
IPtr<FMemoryStream> legacyStoreOf(std::initializer_list<FPresetList*> lists)
{
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    {
        CmObjectArchive writer(*stream, true);
        EXPECT_TRUE(stream->writeInt16(1));
        EXPECT_TRUE(stream->writeInt32(int32_t(lists.size())));
        for (FPresetList* list : lists)
            EXPECT_TRUE(writer.writeObject(list));
    }
    stream->rewind();
    return stream;
}

std::u16string nameOf(const char16_t* text) { return text ? std::u16string(text) : std::u16string(u"<null>"); }

std::string textOf(CmObject* object)
{
    return object && object->isTypeOf("CmString", true) ? std::string(static_cast<CmString*>(object)->text8()) : "";
}

// Every file and folder below the folder, links not followed.
std::vector<std::string> entriesBelow(const std::string& folder)
{
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        entries.push_back(entry.path().string());
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The program's presets the copy and completion tests bring: one list folder, a large preset and
// a small one, and the folder the user's presets go under.
void writeProgramDrumLoops(TempFolder& temp)
{
    temp.makeFolder("Program");
    temp.makeFolder("Program/Drum Loops");
    temp.write("Program/Drum Loops/Break.xml", std::string(64 * 1024, 'b'));
    temp.write("Program/Drum Loops/Fill.xml", "<Drum_LoopsPreset/>");
    temp.makeFolder("Settings");
}

TEST(FPresetPool, ThePresetUnitsRecordsAndFileTypesAreInPlace)
{
    const MetaClass* record = ClassFactory::instance()->findByName("FPresetListOwnFile");
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->base, nullptr);
    EXPECT_STREQ(record->base->className, "FPresetList");
    IPtr<FUnknown> made = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName("FPresetListOwnFile"));
    ASSERT_TRUE(made);
    EXPECT_TRUE(toCmObject(made.get())->isA("FPresetListOwnFile"));

    const struct
    {
        const FFileType& type;
        const char* extension;
    } types[] = {{FPresetPool::xmlPresetType(), "xml"}, {FPresetPool::ownFilePresetType(), "pxml"}};
    for (const auto& t : types) {
        SCOPED_TRACE(t.extension);
        EXPECT_EQ(t.type.getName().compare(ConstString("Tarvolund Preset File")), 0);
        EXPECT_EQ(t.type.getExtension().compare(ConstString(t.extension)), 0);
        EXPECT_EQ(t.type.getUnixType().compare(ConstString(t.extension)), 0);
    }
}

TEST(FPresetPool, MemoryListsAreMadeOnceByCaseSensitiveId)
{
    auto pool = newPool();
    FPresetList* fades = pool->getMemoryList(u"Fades", false);
    ASSERT_NE(fades, nullptr);
    EXPECT_EQ(pool->getMemoryList(u"Fades", true), fades);
    EXPECT_EQ(pool->getPresetList(u"Fades", kPresetListOwnFile, nullptr), fades);
    FPresetList* other = pool->getMemoryList(u"fades", true);
    EXPECT_NE(other, fades);
    EXPECT_EQ(other->getStorageKind(), kPresetListOwnFile);
    EXPECT_TRUE(pool->hasPresetList(u"Fades", kPresetListInMemory));
    EXPECT_FALSE(pool->hasPresetList(u"Fades", kPresetListFolder));
    EXPECT_EQ(pool->countLists(), 2);
}

TEST(FPresetPool, ASaveThatCannotWriteAFileAnswersFalseAndWritesTheOthers)
{
    TempFolder temp;
    IPtr<FNPath> folder = temp.folder("Presets");
    auto pool = newPool();
    pool->getMemoryList(u"Fades", false)->addPreset(new CmString("soft"), u"Soft", true, -1);
    pool->getMemoryList(u"Grooves", true)->addPreset(new CmString("swing"), u"Swing", true, -1);
    // A folder where the in-memory lists' file goes: the temporary file cannot replace it.
    ::mkdir(temp.native("Presets").c_str(), 0700);
    ASSERT_EQ(::mkdir(temp.native("Presets/RAMPresets.xml").c_str(), 0700), 0);
    EXPECT_FALSE(pool->save(*folder));
    EXPECT_NE(temp.read("Presets/Grooves.pxml").find("Swing"), std::string::npos)
        << "the list of its own file is written all the same";
}

TEST(FPresetPool, TheUserSaveTellsWhetherItLeftAFileUnwritten)
{
    SettingsSandbox sandbox;
    FPresetPool* pool = FPresetPool::instance();
    ASSERT_NE(pool, nullptr);
    FPresetList* list = pool->getMemoryList(u"UserSaveTest", false);
    ASSERT_GE(list->addPreset(new CmString("kept"), u"Kept", true, -1), 0);
    const std::string presets = sandbox.settingsFile("Presets");
    ::mkdir(presets.c_str(), 0700);
    // A folder where the in-memory lists' file goes: the temporary file cannot replace it.
    const std::string blocked = presets + "/RAMPresets.xml";
    ASSERT_EQ(::mkdir(blocked.c_str(), 0700), 0);
    FPresetPool::saveUserPresets();
    EXPECT_TRUE(FPresetPool::didUserSaveFail());
    ASSERT_EQ(::rmdir(blocked.c_str()), 0);
    FPresetPool::saveUserPresets();
    EXPECT_FALSE(FPresetPool::didUserSaveFail());
    std::ifstream written(blocked);
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Kept"), std::string::npos);
    list->removePreset(list->countPresets() - 1);
}

TEST(FPresetPool, SaveAndLoadRoundTripBothKindsOfLists)
{
    TempFolder temp;
    IPtr<FNPath> folder = temp.folder("Presets");
    {
        auto pool = newPool();
        FPresetList* memory = pool->getMemoryList(u"Fades", false);
        memory->addPreset(new CmString("soft"), u"Soft", true, -1);
        memory->addPreset(new CmString("fixed"), u"Fixed", false, -1);
        FPresetList* own = pool->getMemoryList(u"Grooves", true);
        own->addPreset(new CmString("swing"), u"Swing", true, -1);
        EXPECT_TRUE(pool->save(*folder));
    }
    EXPECT_TRUE(temp.exists("Presets/RAMPresets.xml"));
    EXPECT_TRUE(temp.exists("Presets/Grooves.pxml"));
    EXPECT_NE(temp.read("Presets/Grooves.pxml").find("Swing"), std::string::npos);
    EXPECT_EQ(temp.read("Presets/RAMPresets.xml").find("Grooves"), std::string::npos);

    auto pool = newPool();
    ASSERT_TRUE(pool->load(*folder));
    ASSERT_EQ(pool->countLists(), 2);
    FPresetList* fades = pool->getMemoryList(u"Fades", false);
    ASSERT_EQ(fades->countPresets(), 1);
    EXPECT_EQ(nameOf(fades->getPresetName(0)), u"Soft");
    EXPECT_EQ(textOf(fades->getPresetObject(0)), "soft");
    FPresetList* grooves = pool->getMemoryList(u"Grooves", false);
    EXPECT_EQ(grooves->getStorageKind(), kPresetListOwnFile);
    ASSERT_EQ(grooves->countPresets(), 1);
    EXPECT_EQ(textOf(grooves->getPresetObject(0)), "swing");
}

// An own-file list with no preset of the user's (none yet, all removed, or only the program's
// built-in ones) is saved as an empty list, which loads as one: a file without the list was set
// aside as unreadable at every start, one more file each time, and the list was missing.
TEST(FPresetPool, AnOwnFileListWithNothingToStoreSavesAndLoadsAsAnEmptyList)
{
    TempFolder temp;
    IPtr<FNPath> folder = temp.folder("Presets");
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        auto pool = newPool();
        pool->load(*folder);
        FPresetList* own = pool->getMemoryList(u"Grooves", true);
        EXPECT_EQ(own->countPresets(), 0);
        EXPECT_EQ(pool->countLists(), 1);
        if (start == 0) {
            ASSERT_EQ(own->addPreset(new CmString("fixed"), u"Built In", false, -1), 0);
        }
        ASSERT_TRUE(pool->save(*folder));
        EXPECT_EQ(entriesBelow(temp.native("Presets")),
                  (std::vector<std::string>{temp.native("Presets/Grooves.pxml"), temp.native("Presets/RAMPresets.xml")}));
    }
    auto pool = newPool();
    ASSERT_TRUE(pool->load(*folder));
    ASSERT_EQ(pool->countLists(), 1);
    EXPECT_EQ(pool->listAt(0)->getStorageKind(), kPresetListOwnFile);
    EXPECT_EQ(pool->listAt(0)->countPresets(), 0);
}

TEST(FPresetPool, EmptyRamPresetsFileCountsAsLoaded)
{
    TempFolder temp;
    temp.makeFolder("Presets");
    auto pool = newPool();
    EXPECT_FALSE(pool->load(*temp.folder("Presets")));
    temp.write("Presets/RAMPresets.xml", "");
    EXPECT_TRUE(pool->load(*temp.folder("Presets")));
    EXPECT_EQ(pool->countLists(), 0);
}

// Copies of a whole document that are not whole any more: cut at several points up to the last
// '>' of its root's end tag, and the name of the tag nearest the middle changed so that it no
// longer matches its pair.
std::vector<std::pair<std::string, std::string>> damagedCopiesOf(const std::string& whole)
{
    std::vector<std::pair<std::string, std::string>> copies;
    const size_t lastClose = whole.rfind('>');
    for (size_t cut : {whole.size() / 8, whole.size() / 4, whole.size() / 2, whole.size() * 3 / 4,
                       whole.rfind("</"), lastClose})
        copies.emplace_back("cut at " + std::to_string(cut), whole.substr(0, cut));
    std::string renamed = whole;
    size_t name = whole.find('<', whole.size() / 2) + 1;
    if (renamed[name] == '/')
        ++name;
    renamed[name] = renamed[name] == 'Z' ? 'Y' : 'Z';
    copies.emplace_back("a tag renamed in the middle", renamed);
    return copies;
}

TEST(FPresetPool, ADamagedPresetFileRestoresNothingOfIt)
{
    TempFolder temp;
    IPtr<FNPath> folder = temp.folder("Presets");
    {
        auto pool = newPool();
        for (const char16_t* id : {u"Fades", u"Drums", u"Keys"})
            pool->getMemoryList(id, false)->addPreset(new CmString("memory"), u"Soft", true, -1);
        pool->getMemoryList(u"Grooves", true)->addPreset(new CmString("own"), u"Swing", true, -1);
        ASSERT_TRUE(pool->save(*folder));
    }
    const std::string memoryFile = temp.read("Presets/RAMPresets.xml");
    const std::string ownFile = temp.read("Presets/Grooves.pxml");
    ASSERT_NE(memoryFile.rfind('>'), std::string::npos);
    ASSERT_NE(ownFile.rfind('>'), std::string::npos);
    {
        auto pool = newPool();
        ASSERT_TRUE(pool->load(*folder));
        ASSERT_EQ(pool->countLists(), 4) << "the whole files load";
    }

    const struct
    {
        const char* file;
        const std::string& whole;
        bool countsAsLoaded;
    } files[] = {{"Presets/RAMPresets.xml", memoryFile, true}, {"Presets/Grooves.pxml", ownFile, false}};
    for (const auto& file : files) {
        for (const auto& [what, copy] : damagedCopiesOf(file.whole)) {
            SCOPED_TRACE(std::string(file.file) + ", " + what);
            TempFolder damaged;
            damaged.makeFolder("Presets");
            damaged.write(file.file, copy);
            auto pool = newPool();
            EXPECT_EQ(pool->load(*damaged.folder("Presets")), file.countsAsLoaded);
            EXPECT_EQ(pool->countLists(), 0) << "no list comes from a fragment of a file";
        }
    }

    // The damaged in-memory file is kept aside: saving the pool that could not read it leaves it.
    TempFolder damaged;
    damaged.makeFolder("Presets");
    const std::string cut = memoryFile.substr(0, memoryFile.size() / 2);
    damaged.write("Presets/RAMPresets.xml", cut);
    auto pool = newPool();
    ASSERT_TRUE(pool->load(*damaged.folder("Presets")));
    pool->getMemoryList(u"Fresh", false)->addPreset(new CmString("new"), u"New", true, -1);
    ASSERT_TRUE(pool->save(*damaged.folder("Presets")));
    EXPECT_EQ(damaged.read("Presets/RAMPresets (unreadable).xml"), cut);
    EXPECT_NE(damaged.read("Presets/RAMPresets.xml").find("Fresh"), std::string::npos);
}

// An in-memory lists' file that is there but cannot be opened (here a folder in its place, as
// one without read permission) is set aside too: the next save writes the lists beside it.
TEST(FPresetPool, AnInMemoryFileThatCannotBeOpenedIsSetAsideSoThatASaveWritesBesideIt)
{
    TempFolder temp;
    temp.makeFolder("Presets");
    temp.makeFolder("Presets/RAMPresets.xml");
    auto pool = newPool();
    EXPECT_FALSE(pool->load(*temp.folder("Presets")));
    pool->getMemoryList(u"Fresh", false)->addPreset(new CmString("new"), u"New", true, -1);
    ASSERT_TRUE(pool->save(*temp.folder("Presets")));
    EXPECT_TRUE(std::filesystem::is_directory(temp.native("Presets/RAMPresets (unreadable).xml")));
    EXPECT_NE(temp.read("Presets/RAMPresets.xml").find("Fresh"), std::string::npos);
}

// A damaged own-file list's file is set aside too: a list of its id made afterwards (as the
// program makes its lists at start) is saved beside it, not over it. A file set aside before is
// left where it is.
TEST(FPresetPool, ADamagedOwnFileIsSetAsideSoThatASaveOfItsListLeavesIt)
{
    TempFolder temp;
    IPtr<FNPath> folder = temp.folder("Presets");
    {
        auto pool = newPool();
        pool->getMemoryList(u"Grooves", true)->addPreset(new CmString("own"), u"Swing", true, -1);
        ASSERT_TRUE(pool->save(*folder));
    }
    const std::string whole = temp.read("Presets/Grooves.pxml");
    const std::string cut = whole.substr(0, whole.size() / 2);
    temp.write("Presets/Grooves.pxml", cut);
    {
        auto pool = newPool();
        pool->load(*folder);
        EXPECT_EQ(pool->countLists(), 0);
        pool->getMemoryList(u"Grooves", true)->addPreset(new CmString("new"), u"Straight", true, -1);
        ASSERT_TRUE(pool->save(*folder));
    }
    EXPECT_EQ(temp.read("Presets/Grooves (unreadable).pxml"), cut);
    EXPECT_NE(temp.read("Presets/Grooves.pxml").find("Straight"), std::string::npos);

    auto pool = newPool();
    ASSERT_TRUE(pool->load(*folder));
    EXPECT_EQ(pool->countLists(), 1);
    EXPECT_EQ(temp.read("Presets/Grooves (unreadable).pxml"), cut) << "set aside once";
    EXPECT_FALSE(temp.exists("Presets/Grooves (unreadable) (unreadable).pxml"));
}

// A whole own-file document that holds no list the pool can take (no list in it, or one that does
// not restore) is set aside as a damaged one is: a list of the file's name made afterwards would
// otherwise be saved over what the file held.
TEST(FPresetPool, AnOwnFileHoldingNoListItCanTakeIsSetAsideSoThatASaveLeavesIt)
{
    TempFolder temp;
    IPtr<FNPath> folder = temp.folder("Presets");
    {
        auto pool = newPool();
        pool->getMemoryList(u"Grooves", true)->addPreset(new CmString("own"), u"Swing", true, -1);
        ASSERT_TRUE(pool->save(*folder));
    }
    std::string foreign = temp.read("Presets/Grooves.pxml");
    const size_t key = foreign.find("PresetList");
    ASSERT_NE(key, std::string::npos);
    foreign.replace(key, std::strlen("PresetList"), "PresetLost");
    temp.write("Presets/Grooves.pxml", foreign);
    {
        auto pool = newPool();
        pool->load(*folder);
        EXPECT_EQ(pool->countLists(), 0);
        pool->getMemoryList(u"Grooves", true)->addPreset(new CmString("new"), u"Straight", true, -1);
        ASSERT_TRUE(pool->save(*folder));
    }
    EXPECT_EQ(temp.read("Presets/Grooves (unreadable).pxml"), foreign);
    EXPECT_NE(temp.read("Presets/Grooves.pxml").find("Straight"), std::string::npos);
}

TEST(FPresetPool, OwnFileListMergesIntoAnExistingListOfTheSameId)
{
    TempFolder temp;
    IPtr<FNPath> folder = temp.folder("Presets");
    {
        auto pool = newPool();
        pool->getMemoryList(u"Shared", true)->addPreset(new CmString("own"), u"Own", true, -1);
        pool->save(*folder);
    }
    auto pool = newPool();
    FPresetList* existing = pool->getMemoryList(u"Shared", false);
    existing->addPreset(new CmString("mem"), u"Mem", true, -1);
    ASSERT_TRUE(pool->load(*folder));
    EXPECT_EQ(pool->countLists(), 1);
    ASSERT_EQ(existing->countPresets(), 2);
    EXPECT_EQ(nameOf(existing->getPresetName(1)), u"Own");
}

TEST(FPresetPool, OwnFilesOfOneListMergeInTheOrderOfTheirNamesWhateverOrderTheFolderListsThemIn)
{
    TempFolder temp;
    IPtr<FNPath> folder = temp.folder("Presets");
    temp.makeFolder("Presets");
    temp.makeFolder("Made");
    // Each list is saved as "Shared.pxml" and then given a name of its own.
    const char* names[] = {"delta", "Alpha", "foxtrot", "Charlie", "echo", "bravo"};
    for (const char* name : names) {
        auto pool = newPool();
        pool->getMemoryList(u"Shared", true)->addPreset(new CmString(name), String(name).text16(), true, -1);
        ASSERT_TRUE(pool->save(*temp.folder("Made")));
        std::filesystem::rename(temp.native("Made/Shared.pxml"), temp.native(std::string("Presets/") + name + ".pxml"));
    }
    auto pool = newPool();
    ASSERT_TRUE(pool->load(*folder));
    FPresetList* merged = pool->getMemoryList(u"Shared", true);
    std::u16string order;
    for (int32_t i = 0; i < merged->countPresets(); ++i)
        order += (i ? u"," : u"") + nameOf(merged->getPresetName(i));
    EXPECT_EQ(order, u"Alpha,bravo,Charlie,delta,echo,foxtrot");
}

// An own-file list is saved under its name: a file whose stored list name would lead out of the
// folder is not taken and stays as it is, and a save writes nothing outside the folder.
TEST(FPresetPool, OwnFileListNamedOutOfTheFolderIsNotTakenNorWrittenOutside)
{
    TempFolder temp;
    temp.makeFolder("a");
    temp.makeFolder("a/b");
    IPtr<FNPath> folder = temp.folder("a/b/Presets");
    {
        auto pool = newPool();
        pool->getMemoryList(u"Evil", true)->addPreset(new CmString("own"), u"Kept", true, -1);
        ASSERT_TRUE(pool->save(*folder));
    }
    std::string content = temp.read("a/b/Presets/Evil.pxml");
    const std::string name = "\"Evil\"";
    ASSERT_NE(content.find(name), std::string::npos);
    content.replace(content.find(name), name.size(), "\"..\\..\\x\"");
    temp.write("a/b/Presets/Evil.pxml", content);

    auto pool = newPool();
    pool->load(*folder);
    EXPECT_EQ(pool->countLists(), 0);
    pool->getMemoryList(u"Fades", false)->addPreset(new CmString("memory"), u"Soft", true, -1);
    EXPECT_TRUE(pool->save(*folder));
    pool->getMemoryList(u"..\\..\\x", true)->addPreset(new CmString("own"), u"Made", true, -1);
    EXPECT_FALSE(pool->save(*folder));
    EXPECT_FALSE(temp.exists("a/x.pxml"));
    EXPECT_EQ(temp.read("a/b/Presets/Evil.pxml"), content);
    // "b" alone beside the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.native("a")), {}), 1);
}

TEST(FPresetPool, LegacyStoreMergesItsListsAsInMemoryLists)
{
    auto first = IPtr<FPresetList>::adopt(new FPresetList(ConstString(u"Quantize")));
    first->addPreset(new CmString("1/8"), u"Eighths", true, -1);
    first->addPreset(new CmString("1/16"), u"Sixteenths", true, -1);
    auto second = IPtr<FPresetList>::adopt(new FPresetList(ConstString(u"Velocity")));
    second->addPreset(new CmString("soft"), u"Soft", true, -1);
    IPtr<FMemoryStream> stream = legacyStoreOf({first.get(), second.get()});
    auto pool = newPool();
    CmObjectArchive reader(*stream, false);
    EXPECT_TRUE(pool->readBinary(reader));
    ASSERT_EQ(pool->countLists(), 2);
    FPresetList* quantize = pool->listAt(0);
    EXPECT_EQ(quantize->getStorageKind(), kPresetListInMemory);
    ASSERT_EQ(quantize->countPresets(), 2);
    EXPECT_EQ(nameOf(quantize->getPresetName(0)), u"Eighths");
    EXPECT_EQ(nameOf(quantize->getPresetName(1)), u"Sixteenths");
    EXPECT_EQ(pool->listAt(1)->countPresets(), 1);
}

// A legacy preset whose object has no attribute form (a bare CmObject) is left out: with it the
// pool's document could not be written, and the other presets would be lost with it.
TEST(FPresetPool, LegacyPresetsThatCannotBeStoredAreLeftOut)
{
    auto list = IPtr<FPresetList>::adopt(new FPresetList(ConstString(u"Mixed")));
    list->addPreset(new CmString("kept"), u"Kept", true, -1);
    list->addPreset(new CmObject, u"Bare", true, -1);
    IPtr<FMemoryStream> stream = legacyStoreOf({list.get()});
    auto pool = newPool();
    CmObjectArchive reader(*stream, false);
    EXPECT_TRUE(pool->readBinary(reader));
    ASSERT_EQ(pool->countLists(), 1);
    ASSERT_EQ(pool->listAt(0)->countPresets(), 1);
    EXPECT_EQ(nameOf(pool->listAt(0)->getPresetName(0)), u"Kept");

    TempFolder temp;
    IPtr<FNPath> folder = temp.folder("Saved");
    ASSERT_TRUE(pool->save(*folder));
    auto again = newPool();
    ASSERT_TRUE(again->load(*folder));
    ASSERT_EQ(again->countLists(), 1);
    EXPECT_EQ(again->listAt(0)->countPresets(), 1);
}

TEST(FPresetPool, CorruptLegacyStoreFailsCleanly)
{
    const uint8_t bytes[] = {1, 0, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 'F', 'P'};
    auto stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    stream->writeRaw(bytes, sizeof(bytes));
    stream->rewind();
    auto pool = newPool();
    CmObjectArchive reader(*stream, false);
    EXPECT_FALSE(pool->readBinary(reader));
    EXPECT_EQ(pool->countLists(), 0);
}

// The store is read once and goes: a store read whole is deleted, one that does not read whole
// (damaged, cut short) is set aside beside it with its bytes, so that nothing of it is lost.
TEST(FPresetPool, ALegacyStoreThatDoesNotReadWholeIsSetAsideNotDeleted)
{
    auto list = IPtr<FPresetList>::adopt(new FPresetList(ConstString(u"Quantize")));
    list->addPreset(new CmString("1/8"), u"Eighths", true, -1);
    IPtr<FMemoryStream> whole = legacyStoreOf({list.get()});
    const std::string wholeBytes(reinterpret_cast<const char*>(whole->getData()), size_t(whole->getSize()));
    const uint8_t damaged[] = {1, 0, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 'F', 'P'};
    const struct
    {
        const char* name;
        std::string bytes;
        bool readsWhole;
    } cases[] = {{"whole", wholeBytes, true},
                 {"damaged", std::string(reinterpret_cast<const char*>(damaged), sizeof(damaged)), false},
                 {"cut short", wholeBytes.substr(0, wholeBytes.size() - 3), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        temp.write("Presets2.bin", c.bytes);
        auto pool = newPool();
        EXPECT_EQ(pool->importLegacyStore(*temp.path("Presets2.bin")), c.readsWhole);
        EXPECT_FALSE(temp.exists("Presets2.bin"));
        if (c.readsWhole) {
            EXPECT_FALSE(temp.exists("Presets2 (unreadable).bin"));
            ASSERT_EQ(pool->countLists(), 1);
            EXPECT_EQ(pool->listAt(0)->countPresets(), 1);
        } else {
            EXPECT_EQ(temp.read("Presets2 (unreadable).bin"), c.bytes) << "the store is kept aside";
        }
    }
}

// The first start copies the program's presets for the user. A copy cut short (a full disk)
// leaves no user folder, so that a later start copies them again; once it can, all are there.
TEST(FPresetPool, AProgramPresetsCopyCutShortLeavesNoUserFolderAndALaterCopyIsWhole)
{
    runInFreshProcess([] {
        TempFolder temp;
        temp.makeFolder("Program");
        temp.makeFolder("Program/Drum Loops");
        temp.write("Program/RAMPresets.xml", "<Presets/>");
        temp.write("Program/Drum Loops/Break.xml", std::string(64 * 1024, 'b'));
        temp.write("Program/Drum Loops/Fill.xml", "<Drum_LoopsPreset/>");
        temp.makeFolder("Settings");
        const IPtr<FNPath> program = temp.folder("Program");
        const IPtr<FNPath> user = temp.folder("Settings/Presets");
        bool copied = true;
        {
            testing::FileSizeLimit full(16 * 1024);
            ASSERT_TRUE(full.isSet());
            copied = FPresetPool::copyPresetsFolder(*program, *user);
        }
        EXPECT_FALSE(copied);
        EXPECT_FALSE(temp.exists("Settings/Presets"));
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(temp.native("Settings")))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{});

        EXPECT_TRUE(FPresetPool::copyPresetsFolder(*program, *user));
        EXPECT_EQ(temp.read("Settings/Presets/RAMPresets.xml"), "<Presets/>");
        EXPECT_EQ(temp.read("Settings/Presets/Drum Loops/Break.xml"), std::string(64 * 1024, 'b'));
        EXPECT_EQ(temp.read("Settings/Presets/Drum Loops/Fill.xml"), "<Drum_LoopsPreset/>");
    });
}

// A start whose copy of the program's presets failed reads the program's; the save at its end
// makes the user folder by a whole copy first, or, where that fails, writes the user's presets
// into a folder marked incomplete, which the next start completes without touching what the user
// has: no later start takes a folder without the folder lists' presets for the user's own.
TEST(FPresetPool, ASaveWhoseCopyOfTheProgramsPresetsFailsKeepsTheUsersAndTheNextStartCompletesThem)
{
    runInFreshProcess([] {
        TempFolder temp;
        writeProgramDrumLoops(temp);
        const IPtr<FNPath> program = temp.folder("Program");
        const IPtr<FNPath> user = temp.folder("Settings/Presets");
        auto pool = newPool();
        pool->getMemoryList(u"Fades", false)->addPreset(new CmString("soft"), u"Soft", true, -1);
        bool saved = false;
        {
            testing::FileSizeLimit full(16 * 1024);
            ASSERT_TRUE(full.isSet());
            saved = pool->saveIntoUserFolder(program.get(), user.get());
        }
        EXPECT_TRUE(saved);
        EXPECT_NE(temp.read("Settings/Presets/RAMPresets.xml").find("Soft"), std::string::npos);
        EXPECT_TRUE(temp.exists(std::string("Settings/Presets/") + FPresetPool::kIncompleteMark));
        EXPECT_FALSE(temp.exists("Settings/Presets/Drum Loops/Break.xml"));
        temp.makeFolder("Settings/Presets/Drum Loops");
        temp.write("Settings/Presets/Drum Loops/Fill.xml", "<Drum_LoopsPreset>mine</Drum_LoopsPreset>");

        EXPECT_TRUE(FPresetPool::completeUserFolder(*program, *user));
        EXPECT_TRUE(temp.read("Settings/Presets/Drum Loops/Break.xml") == std::string(64 * 1024, 'b'));
        EXPECT_EQ(temp.read("Settings/Presets/Drum Loops/Fill.xml"), "<Drum_LoopsPreset>mine</Drum_LoopsPreset>");
        EXPECT_FALSE(temp.exists(std::string("Settings/Presets/") + FPresetPool::kIncompleteMark));

        ASSERT_EQ(::unlink(temp.native("Settings/Presets/Drum Loops/Break.xml").c_str()), 0);
        EXPECT_TRUE(FPresetPool::completeUserFolder(*program, *user));
        EXPECT_TRUE(pool->saveIntoUserFolder(program.get(), user.get()));
        EXPECT_FALSE(temp.exists("Settings/Presets/Drum Loops/Break.xml")) << "a whole user folder is not copied into";
    });
}

// A completion that cannot copy one preset copies the others and leaves no part of that one; the
// mark stays for the next start, which brings it.
TEST(FPresetPool, ACompletionGoesOnPastAPresetItCannotCopy)
{
    runInFreshProcess([] {
        TempFolder temp;
        temp.makeFolder("Program");
        temp.makeFolder("Program/Drum Loops");
        temp.write("Program/Drum Loops/Break.xml", std::string(64 * 1024, 'b'));
        for (const char* name : {"A.xml", "C.xml", "E.xml", "G.xml"})
            temp.write(std::string("Program/Drum Loops/") + name, name);
        temp.makeFolder("Settings");
        temp.makeFolder("Settings/Presets");
        temp.write(std::string("Settings/Presets/") + FPresetPool::kIncompleteMark, "");
        const IPtr<FNPath> program = temp.folder("Program");
        const IPtr<FNPath> user = temp.folder("Settings/Presets");
        bool completed = true;
        {
            testing::FileSizeLimit full(16 * 1024);
            ASSERT_TRUE(full.isSet());
            completed = FPresetPool::completeUserFolder(*program, *user);
        }
        EXPECT_FALSE(completed);
        for (const char* name : {"A.xml", "C.xml", "E.xml", "G.xml"})
            EXPECT_EQ(temp.read(std::string("Settings/Presets/Drum Loops/") + name), name);
        EXPECT_FALSE(temp.exists("Settings/Presets/Drum Loops/Break.xml"));
        std::vector<std::string> names;
        for (const auto& file : std::filesystem::directory_iterator(temp.native("Settings/Presets/Drum Loops")))
            names.push_back(file.path().filename().string());
        EXPECT_EQ(names.size(), 4u) << "no staged copy is left";
        EXPECT_TRUE(temp.exists(std::string("Settings/Presets/") + FPresetPool::kIncompleteMark));

        EXPECT_TRUE(FPresetPool::completeUserFolder(*program, *user));
        EXPECT_TRUE(temp.read("Settings/Presets/Drum Loops/Break.xml") == std::string(64 * 1024, 'b'));
        EXPECT_FALSE(temp.exists(std::string("Settings/Presets/") + FPresetPool::kIncompleteMark));
    });
}

// A program folder the user cannot list keeps the first copy of the program's presets from being
// whole: the save makes the user folder marked incomplete, and a later start brings that folder's
// presets once it can be listed, where a user folder taken for whole would never get them.
TEST(FPresetPool, AProgramFolderThatCannotBeListedLeavesTheUserFolderIncomplete)
{
    runInFreshProcess([] {
        ASSERT_TRUE(testing::heedFileModes());
        TempFolder temp;
        temp.makeFolder("Program");
        temp.makeFolder("Program/Drums");
        temp.write("Program/Drums/Plain.xml", "plain");
        temp.makeFolder("Program/Drums/Locked");
        temp.write("Program/Drums/Locked/Kept.xml", "kept");
        ASSERT_EQ(::chmod(temp.native("Program/Drums/Locked").c_str(), 0), 0);
        temp.makeFolder("Settings");
        const IPtr<FNPath> program = temp.folder("Program");
        const IPtr<FNPath> user = temp.folder("Settings/Presets");
        auto pool = newPool();
        pool->getMemoryList(u"Fades", false)->addPreset(new CmString("soft"), u"Soft", true, -1);

        EXPECT_TRUE(pool->saveIntoUserFolder(program.get(), user.get()));
        EXPECT_NE(temp.read("Settings/Presets/RAMPresets.xml").find("Soft"), std::string::npos);
        EXPECT_TRUE(temp.exists(std::string("Settings/Presets/") + FPresetPool::kIncompleteMark));

        ASSERT_EQ(::chmod(temp.native("Program/Drums/Locked").c_str(), 0755), 0);
        EXPECT_TRUE(FPresetPool::completeUserFolder(*program, *user));
        EXPECT_EQ(temp.read("Settings/Presets/Drums/Plain.xml"), "plain");
        EXPECT_EQ(temp.read("Settings/Presets/Drums/Locked/Kept.xml"), "kept");
        EXPECT_FALSE(temp.exists(std::string("Settings/Presets/") + FPresetPool::kIncompleteMark));
    });
}

// A program folder the user cannot list (its mode taken away) is one entry the completion cannot
// copy: the presets of every other folder are still brought, and the mark stays for a later start,
// which brings that folder's presets once it can be listed.
TEST(FPresetPool, ACompletionGoesOnPastAFolderItCannotList)
{
    runInFreshProcess([] {
        ASSERT_TRUE(testing::heedFileModes());
        TempFolder temp;
        const std::vector<std::string> folders = {"Bass", "Drums", "Keys", "Pads", "Strings"};
        temp.makeFolder("Program");
        for (const std::string& folder : folders) {
            temp.makeFolder("Program/" + folder);
            temp.write("Program/" + folder + "/Plain.xml", folder);
            temp.makeFolder("Program/" + folder + "/Locked");
            temp.write("Program/" + folder + "/Locked/Kept.xml", folder + " kept");
            ASSERT_EQ(::chmod(temp.native("Program/" + folder + "/Locked").c_str(), 0), 0);
        }
        temp.makeFolder("Settings");
        temp.makeFolder("Settings/Presets");
        temp.write(std::string("Settings/Presets/") + FPresetPool::kIncompleteMark, "");
        const IPtr<FNPath> program = temp.folder("Program");
        const IPtr<FNPath> user = temp.folder("Settings/Presets");

        EXPECT_FALSE(FPresetPool::completeUserFolder(*program, *user));
        for (const std::string& folder : folders) {
            EXPECT_EQ(temp.read("Settings/Presets/" + folder + "/Plain.xml"), folder);
            EXPECT_FALSE(temp.exists("Settings/Presets/" + folder + "/Locked/Kept.xml"));
        }
        EXPECT_TRUE(temp.exists(std::string("Settings/Presets/") + FPresetPool::kIncompleteMark));

        for (const std::string& folder : folders)
            ASSERT_EQ(::chmod(temp.native("Program/" + folder + "/Locked").c_str(), 0755), 0);
        EXPECT_TRUE(FPresetPool::completeUserFolder(*program, *user));
        for (const std::string& folder : folders)
            EXPECT_EQ(temp.read("Settings/Presets/" + folder + "/Locked/Kept.xml"), folder + " kept");
        EXPECT_FALSE(temp.exists(std::string("Settings/Presets/") + FPresetPool::kIncompleteMark));
    });
}

// Where the save can make neither the whole copy nor the marked folder (the settings folder's name
// taken by a file), it writes nothing.
TEST(FPresetPool, ASaveThatCanMarkNoIncompleteUserFolderWritesNothing)
{
    TempFolder temp;
    temp.makeFolder("Program");
    temp.write("Program/Break.xml", "<Presets/>");
    temp.write("Settings", "not a folder");
    const IPtr<FNPath> program = temp.folder("Program");
    const IPtr<FNPath> user = temp.folder("Settings/Presets");
    auto pool = newPool();
    pool->getMemoryList(u"Fades", false)->addPreset(new CmString("soft"), u"Soft", true, -1);
    EXPECT_FALSE(pool->saveIntoUserFolder(program.get(), user.get()));
    EXPECT_EQ(temp.read("Settings"), "not a folder");
}

class FolderListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        temp_.makeFolder("Base");
        base_ = temp_.folder("Base");
        list_ = pool_->getPresetList(u"Drum Loops", kPresetListFolder, base_.get());
        ASSERT_NE(list_, nullptr);
    }
    void TearDown() override
    {
        if (list_)
            list_->releaseList();
    }

    TempFolder temp_;
    IPtr<FNPath> base_;
    IPtr<FPresetPool> pool_ = newPool();
    FPresetList* list_ = nullptr;
};

TEST_F(FolderListTest, PresetsAreFilesWithTheStemRootElement)
{
    EXPECT_EQ(list_->getStorageKind(), kPresetListFolder);
    EXPECT_EQ(list_->countPresets(), 0);
    auto setting = IPtr<CmString>::adopt(new CmString("groove"));
    EXPECT_EQ(list_->addPreset(setting.get(), u"Soft", true, 5), 0);
    EXPECT_EQ(setting->getRefCount(), 1); // the caller keeps its reference
    EXPECT_EQ(list_->addPreset(setting.get(), u"Alpha", true, -1), 0);
    const std::string file = temp_.read("Base/Presets/Drum Loops/Soft.xml");
    EXPECT_NE(file.find("<Drum_LoopsPreset"), std::string::npos);
    EXPECT_NE(file.find("groove"), std::string::npos);

    ASSERT_EQ(list_->countPresets(), 2);
    EXPECT_EQ(nameOf(list_->getPresetName(1)), u"Soft");
    CmObject* read = list_->getPresetObject(1);
    EXPECT_EQ(textOf(read), "groove");
    if (read)
        read->release();
    EXPECT_EQ(list_->collectPresetObjects(*IPtr<CmArray>::adopt(new CmArray)), false);
}

TEST_F(FolderListTest, ExistingFileIsNeverOverwritten)
{
    temp_.makeFolder("Base/Presets");
    temp_.makeFolder("Base/Presets/Drum Loops");
    temp_.write("Base/Presets/Drum Loops/Soft.xml", "keep");
    auto setting = IPtr<CmString>::adopt(new CmString("new"));
    EXPECT_EQ(list_->addPreset(setting.get(), u"Soft", true, -1), -1);
    EXPECT_EQ(list_->addPreset(setting.get(), u"", true, -1), -1);
    EXPECT_EQ(temp_.read("Base/Presets/Drum Loops/Soft.xml"), "keep");
    ASSERT_EQ(list_->countPresets(), 1); // found by the scan
    EXPECT_EQ(list_->getPresetObject(0), nullptr); // not a preset document
}

// A setting whose storing puts a file at the path first, as another copy of the program saving
// a preset of the same name while this one writes.
class SettingRacedByAnotherWriter : public CmString
{
public:
    SettingRacedByAnotherWriter(const TempFolder& temp, std::string file)
        : CmString("mine"), temp_(temp), file_(std::move(file))
    {
    }
    bool store(FAttributes& attributes) const override
    {
        temp_.write(file_, "theirs");
        return CmString::store(attributes);
    }

private:
    const TempFolder& temp_;
    std::string file_;
};

TEST_F(FolderListTest, AFileThatCameWhileThePresetWasWrittenIsNotOverwritten)
{
    const std::string file = "Base/Presets/Drum Loops/Soft.xml";
    ASSERT_EQ(list_->countPresets(), 0);
    temp_.makeFolder("Base/Presets");
    temp_.makeFolder("Base/Presets/Drum Loops");
    auto setting = IPtr<SettingRacedByAnotherWriter>::adopt(new SettingRacedByAnotherWriter(temp_, file));
    EXPECT_EQ(list_->addPreset(setting.get(), u"Soft", true, -1), -1);
    EXPECT_EQ(temp_.read(file), "theirs");
    EXPECT_EQ(list_->countPresets(), 0);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp_.native("Base/Presets/Drum Loops")))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Soft.xml"}) << "no temporary is left";
}

TEST_F(FolderListTest, ADamagedPresetFileGivesNoObject)
{
    auto setting = IPtr<CmString>::adopt(new CmString("groove"));
    ASSERT_EQ(list_->addPreset(setting.get(), u"Soft", true, -1), 0);
    const std::string file = "Base/Presets/Drum Loops/Soft.xml";
    const std::string whole = temp_.read(file);
    for (const auto& [what, copy] : damagedCopiesOf(whole)) {
        SCOPED_TRACE(what);
        temp_.write(file, copy);
        EXPECT_EQ(list_->getPresetObject(0), nullptr);
    }
    temp_.write(file, whole);
    CmObject* read = list_->getPresetObject(0);
    EXPECT_EQ(textOf(read), "groove") << "the whole file still reads";
    if (read)
        read->release();
}

TEST_F(FolderListTest, RenameAndRemoveWorkOnTheFiles)
{
    auto setting = IPtr<CmString>::adopt(new CmString("x"));
    ASSERT_EQ(list_->addPreset(setting.get(), u"Soft", true, -1), 0);
    ASSERT_EQ(list_->addPreset(setting.get(), u"Zed", true, -1), 1);
    EXPECT_TRUE(list_->renamePreset(0, u"Zulu"));
    EXPECT_EQ(nameOf(list_->getPresetName(0)), u"Zulu"); // keeps its position
    EXPECT_TRUE(list_->isRenamed(0));
    EXPECT_TRUE(temp_.exists("Base/Presets/Drum Loops/Zulu.xml"));
    EXPECT_FALSE(temp_.exists("Base/Presets/Drum Loops/Soft.xml"));
    CmObject* read = list_->getPresetObject(0);
    EXPECT_EQ(textOf(read), "x");
    if (read)
        read->release();
    EXPECT_TRUE(list_->removePreset(1));
    EXPECT_FALSE(temp_.exists("Base/Presets/Drum Loops/Zed.xml"));
    EXPECT_EQ(list_->countPresets(), 1);
}

// A preset given the name it has keeps its file and counts as renamed, as any rename of it does.
TEST_F(FolderListTest, ARenameToThePresetsOwnNameSucceedsAndKeepsTheFile)
{
    auto setting = IPtr<CmString>::adopt(new CmString("x"));
    ASSERT_EQ(list_->addPreset(setting.get(), u"Soft", true, -1), 0);
    EXPECT_TRUE(list_->renamePreset(0, u"Soft"));
    EXPECT_EQ(nameOf(list_->getPresetName(0)), u"Soft");
    EXPECT_TRUE(list_->isRenamed(0));
    CmObject* read = list_->getPresetObject(0);
    EXPECT_EQ(textOf(read), "x");
    if (read)
        read->release();
}

// A name is one entry of the list's folder: a name that would put the preset file or the
// sub-list's folder elsewhere is refused, and nothing is written or moved.
TEST_F(FolderListTest, NamesThatWouldLeaveTheFolderAreRefused)
{
    auto setting = IPtr<CmString>::adopt(new CmString("x"));
    ASSERT_EQ(list_->addPreset(setting.get(), u"Soft", true, -1), 0);
    const std::string outside = temp_.native("moved");
    const std::u16string names[] = {u"..\\..\\esc", u"a\\b", u"a/b", u"..", u".",
                                    std::u16string(outside.begin(), outside.end())};
    const std::vector<std::string> before = entriesBelow(temp_.native());
    for (const std::u16string& name : names) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        EXPECT_EQ(list_->addPreset(setting.get(), name.c_str(), true, -1), -1);
        EXPECT_FALSE(list_->renamePreset(0, name.c_str()));
        EXPECT_EQ(list_->addSubList(name.c_str()), nullptr);
    }
    EXPECT_EQ(entriesBelow(temp_.native()), before);
    ASSERT_EQ(list_->countPresets(), 1);
    EXPECT_EQ(nameOf(list_->getPresetName(0)), u"Soft");
    EXPECT_EQ(list_->countSubLists(), 0);
}

TEST_F(FolderListTest, SameIdGivesTheSameListWhileHeld)
{
    FPresetList* again = pool_->getPresetList(u"Drum Loops", kPresetListFolder, base_.get());
    EXPECT_EQ(again, list_);
    EXPECT_TRUE(pool_->hasPresetList(u"Drum Loops", kPresetListFolder));
    again->releaseList();
    EXPECT_TRUE(pool_->hasPresetList(u"Drum Loops", kPresetListFolder));
    list_->releaseList();
    list_ = nullptr;
    EXPECT_FALSE(pool_->hasPresetList(u"Drum Loops", kPresetListFolder));
}

TEST_F(FolderListTest, SubFoldersKeepTheStemAndNewSubListsDeriveTheirOwn)
{
    temp_.makeFolder("Base/Presets");
    temp_.makeFolder("Base/Presets/Drum Loops");
    temp_.makeFolder("Base/Presets/Drum Loops/Old Kits");
    temp_.write("Base/Presets/Drum Loops/Old Kits/One.xml", "");
    temp_.write("Base/Presets/Drum Loops/notes.txt", "");
    ASSERT_EQ(list_->countSubLists(), 1);
    EXPECT_EQ(list_->countPresets(), 0);
    auto* found = static_cast<FFilePresetList*>(list_->getSubList(0));
    EXPECT_EQ(std::string(found->getStem().text8()), "Drum_Loops");
    EXPECT_EQ(found->countPresets(), 1);
    auto* made = static_cast<FFilePresetList*>(list_->addSubList(u"New Kits"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(std::string(made->getStem().text8()), "New_Kits");
    EXPECT_EQ(list_->findSubList(u"New Kits"), made);
}

TEST_F(FolderListTest, LinksBackToTheFoldersOfTheListsAboveBecomeNoSubLists)
{
    // A link to a folder of a list above would repeat the tree below it in every sub-list,
    // doubling with each level where two links lead back.
    temp_.makeFolder("Base/Presets");
    temp_.makeFolder("Base/Presets/Drum Loops");
    temp_.makeFolder("Base/Presets/Drum Loops/Kits");
    temp_.write("Base/Presets/Drum Loops/Kits/One.xml", "");
    ASSERT_EQ(::symlink("..", temp_.native("Base/Presets/Drum Loops/Kits/back").c_str()), 0);
    ASSERT_EQ(::symlink(".", temp_.native("Base/Presets/Drum Loops/Kits/self").c_str()), 0);
    temp_.makeFolder("Base/Other");
    temp_.write("Base/Other/Two.xml", "");
    ASSERT_EQ(::symlink("../../Other", temp_.native("Base/Presets/Drum Loops/Elsewhere").c_str()), 0);
    ASSERT_EQ(::symlink("../Presets/Drum Loops", temp_.native("Base/Other/home").c_str()), 0);
    std::vector<FPresetList*> lists{list_};
    for (size_t i = 0; i < lists.size() && lists.size() < 40; ++i)
        for (int32_t n = 0; n < lists[i]->countSubLists(); ++n)
            lists.push_back(lists[i]->getSubList(n));
    std::vector<std::u16string> found;
    for (size_t i = 1; i < lists.size(); ++i)
        for (int32_t n = 0; n < lists[i]->countPresets(); ++n)
            found.push_back(nameOf(lists[i]->getName().text16()) + u"/" + nameOf(lists[i]->getPresetName(n)));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(lists.size(), 3u) << "the list, Kits and the linked folder elsewhere";
    EXPECT_EQ(found, (std::vector<std::u16string>{u"Elsewhere/Two", u"Kits/One"}));
}

TEST_F(FolderListTest, SubListsStandByNameWhateverOrderTheFolderListsThemIn)
{
    temp_.makeFolder("Base/Presets");
    temp_.makeFolder("Base/Presets/Drum Loops");
    const char* made[] = {"Vintage", "acoustic", "Metal", "brushes", "Jazz", "electronic", "Funk", "rock"};
    for (const char* name : made)
        temp_.makeFolder(std::string("Base/Presets/Drum Loops/") + name);
    std::u16string order;
    for (int32_t i = 0; i < list_->countSubLists(); ++i)
        order += (i ? u"," : u"") + nameOf(String(list_->getSubList(i)->getName()).text16());
    EXPECT_EQ(order, u"acoustic,brushes,electronic,Funk,Jazz,Metal,rock,Vintage");
}

// The copy of the program's presets for the user and the completion of a user folder marked
// incomplete, with each call on the folders failing in turn: a copy that answers done left every
// file whole, one that failed left no user folder and nothing of its staging; a completion left
// whole files only, and its mark unless it answered done.
TEST(FPresetPool, EachFailingCallOfAPresetsCopyLeavesWholeFilesOnly)
{
    const std::map<std::string, std::string> files = {
        {"RAMPresets.xml", "<Presets/>"},
        {"Drum Loops/Break.xml", std::string(100 * 1024, 'b')},
        {"Drum Loops/Fill.xml", "<Drum_LoopsPreset/>"},
    };
    for (const bool completing : {false, true}) {
        SCOPED_TRACE(completing ? "completion" : "copy");
        TempFolder temp;
        const IPtr<FNPath> program = temp.folder("Program");
        const IPtr<FNPath> user = temp.folder("Settings/Presets");
        const std::string mark = std::string("Settings/Presets/") + FPresetPool::kIncompleteMark;
        const auto prepare = [&] {
            std::filesystem::remove_all(temp.native("Program"));
            std::filesystem::remove_all(temp.native("Settings"));
            temp.makeFolder("Program");
            temp.makeFolder("Program/Drum Loops");
            for (const auto& [name, content] : files)
                temp.write("Program/" + name, content);
            temp.makeFolder("Settings");
            if (completing) {
                temp.makeFolder("Settings/Presets");
                temp.write(mark, "");
            }
        };
        const auto copy = [&] {
            return completing ? FPresetPool::completeUserFolder(*program, *user)
                              : FPresetPool::copyPresetsFolder(*program, *user);
        };
        const auto check = [&](bool done, int32_t n, FileCall) {
            EXPECT_TRUE(done || n > 0);
            std::vector<std::string> left;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.native("Settings"))) {
                const std::string name = std::filesystem::relative(entry.path(), temp.native("Settings/Presets")).string();
                if (entry.is_directory() || name == FPresetPool::kIncompleteMark)
                    continue;
                left.push_back(name);
                const auto original = files.find(name);
                ASSERT_NE(original, files.end()) << "left: " << entry.path().string();
                EXPECT_EQ(temp.read("Settings/Presets/" + name), original->second) << name;
            }
            EXPECT_TRUE(!done || left.size() == files.size()) << left.size();
            EXPECT_TRUE(done || completing || !temp.exists("Settings/Presets"));
            EXPECT_TRUE(!completing || temp.exists(mark) != done);
        };
        EXPECT_GT(walkFailingCalls(temp.native(), prepare, copy, check), 10);
    }
}

// The presets a completion brings last a power loss once it is done: each file is on the disk
// before it takes its name.
TEST(FPresetPool, ACompletionSyncsEachPresetBeforeItTakesItsName)
{
    TempFolder temp;
    writeProgramDrumLoops(temp);
    temp.makeFolder("Settings/Presets");
    temp.write(std::string("Settings/Presets/") + FPresetPool::kIncompleteMark, "");
    FailingCalls calls(temp.native("Settings"));
    ASSERT_TRUE(FPresetPool::completeUserFolder(*temp.folder("Program"), *temp.folder("Settings/Presets")));
    int32_t renames = 0;
    bool unsynced = false;
    for (int32_t n = 1; n <= calls.count(); ++n) {
        if (calls.kindOf(n) == FileCall::kWrite)
            unsynced = true;
        else if (calls.kindOf(n) == FileCall::kSync)
            unsynced = false;
        else if (calls.kindOf(n) == FileCall::kRename || calls.kindOf(n) == FileCall::kLink) {
            ++renames;
            EXPECT_FALSE(unsynced) << "call " << n;
        }
    }
    EXPECT_GE(renames, 2);
    EXPECT_EQ(temp.read("Settings/Presets/Drum Loops/Break.xml"), std::string(64 * 1024, 'b'));
}

// Each preset operation with each of its calls on the folder failing in turn: the list answers
// done only where the files say so, and lists what the folder holds, with each preset's content
// whole (the old one where the overwrite failed).
TEST(FolderList, EachFailingCallOfAPresetOperationLeavesTheListAsTheFolderIs)
{
    enum class Operation
    {
        kAdd,
        kOverwrite,
        kRename,
        kRemove,
    };
    const struct
    {
        const char* name;
        Operation operation;
    } cases[] = {
        {"add", Operation::kAdd},
        {"overwrite", Operation::kOverwrite},
        {"rename", Operation::kRename},
        {"remove", Operation::kRemove},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        IPtr<FPresetPool> pool;
        FPresetList* list = nullptr;
        const auto release = [&] {
            if (list)
                list->releaseList();
            list = nullptr;
        };
        const auto prepare = [&] {
            release();
            std::filesystem::remove_all(temp.native("Base"));
            temp.makeFolder("Base");
            pool = newPool();
            list = pool->getPresetList(u"Drum Loops", kPresetListFolder, temp.folder("Base").get());
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->addPreset(IPtr<CmString>::adopt(new CmString("old")).get(), u"Soft", true, -1), 0);
        };
        const auto operate = [&] {
            auto setting = IPtr<CmString>::adopt(new CmString("new"));
            switch (c.operation) {
            case Operation::kAdd:
                return list->addPreset(setting.get(), u"Zed", true, -1) == 1;
            case Operation::kOverwrite:
                return static_cast<FFilePresetList*>(list)->overwritePreset(0, setting.get());
            case Operation::kRename:
                return list->renamePreset(0, u"Zulu");
            case Operation::kRemove:
                return list->removePreset(0);
            }
            return false;
        };
        const auto check = [&](bool done, int32_t n, FileCall) {
            EXPECT_TRUE(done || n > 0);
            std::vector<std::string> onDisk;
            for (const auto& entry : std::filesystem::directory_iterator(temp.native("Base/Presets/Drum Loops")))
                onDisk.push_back(entry.path().stem().string());
            std::sort(onDisk.begin(), onDisk.end());
            std::vector<std::string> listed;
            for (int32_t i = 0; i < list->countPresets(); ++i)
                listed.push_back(String(list->getPresetName(i)).text8());
            std::sort(listed.begin(), listed.end());
            EXPECT_EQ(listed, onDisk);
            for (int32_t i = 0; i < list->countPresets(); ++i) {
                const std::string name = String(list->getPresetName(i)).text8();
                CmObject* read = list->getPresetObject(i);
                EXPECT_EQ(textOf(read), (name == "Soft" || name == "Zulu") &&
                                                !(c.operation == Operation::kOverwrite && done)
                                            ? "old"
                                            : "new")
                    << name;
                if (read)
                    read->release();
            }
            const std::vector<std::string> before{"Soft"};
            const std::vector<std::string> after = c.operation == Operation::kAdd      ? std::vector<std::string>{"Soft", "Zed"}
                                                   : c.operation == Operation::kRename ? std::vector<std::string>{"Zulu"}
                                                   : c.operation == Operation::kRemove ? std::vector<std::string>{}
                                                                                       : before;
            EXPECT_EQ(onDisk, done ? after : before);
        };
        EXPECT_GT(walkFailingCalls(temp.native("Base"), prepare, operate, check), 0);
        release();
    }
}

} // namespace
} // namespace vorn
