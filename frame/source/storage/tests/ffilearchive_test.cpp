// Tests of FFileArchive through a resource archive: the cache, deleting, finding, the
// persistent cache, the override folder, listing, extracting and the dump.
#include "storage/ffilearchive.h"

#include "collect/cmtime.h"
#include "filesizelimit.h"
#include "freshprocess.h"
#include "storage/fnfilesystem.h"
#include "storage/tests/archivetesting.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

class FFileArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prepareArchiveTests();
        temp.makeFolder("Pack");
        temp.makeFolder("Pack/Sounds");
        temp.write("Pack/Sounds/kick.wav", "kick-data");
        temp.write("Pack/readme.txt", "hello");
        auto builder = IPtr<FResourceArchive>::adopt(new FResourceArchive(temp.path("Pack.trf")));
        ASSERT_TRUE(builder->createFromFolder(temp.folder("Pack"), FResourceArchive::kRecursive, nullptr, nullptr));
        FNFileSystem::instance().removeFolder(temp.folder("Pack"), true);
        archive = openArchive(temp, "Pack.trf");
        ASSERT_TRUE(archive);
    }
    void TearDown() override
    {
        archive = nullptr;
        finishArchiveTests();
    }

    TempFolder temp;
    IPtr<FResourceArchive> archive;
};

TEST_F(FFileArchiveTest, OpenForWritingCopiesToTheCacheAndLeavesTheArchiveFileUnchanged)
{
    const std::string before = temp.read("Pack.trf");
    FStream* stream = archive->openStream(entryPath("\\readme.txt"), kStreamRead | kStreamWrite, nullptr);
    ASSERT_NE(stream, nullptr);
    char first[5] = {};
    EXPECT_EQ(stream->readRaw(first, 5), 5);
    EXPECT_EQ(std::string(first, 5), "hello");
    stream->seek(0, FStreamer::kSeekSet);
    EXPECT_EQ(stream->writeRaw("HE", 2), 2);
    EXPECT_TRUE(archive->closeStream(stream));
    EXPECT_EQ(readEntry(*archive, "\\readme.txt"), "HEllo");
    EXPECT_EQ(temp.read("Pack.trf"), before);
}

TEST_F(FFileArchiveTest, DeletedEntryIsGoneThoughItsBytesRemain)
{
    const std::string before = temp.read("Pack.trf");
    EXPECT_TRUE(archive->deleteFile(entryPath("\\Sounds\\kick.wav")));
    EXPECT_FALSE(archive->exists(entryPath("\\Sounds\\kick.wav")));
    EXPECT_EQ(archive->openStream(entryPath("\\Sounds\\kick.wav"), kStreamRead, nullptr), nullptr);
    EXPECT_EQ(temp.read("Pack.trf"), before);
    EXPECT_FALSE(archive->deleteFile(entryPath("\\missing")));
}

TEST_F(FFileArchiveTest, EntriesAreFoundIgnoringCaseAndSurroundingSpaces)
{
    const char* found[] = {"\\SOUNDS\\Kick.WAV", "\\ Sounds \\kick.wav", "/Sounds/kick.wav"};
    for (const char* text : found) {
        SCOPED_TRACE(text);
        EXPECT_EQ(readEntry(*archive, text), "kick-data");
    }
    EXPECT_EQ(archive->findNode(entryPath("\\Sounds\\snare.wav")), nullptr);
    EXPECT_EQ(archive->findNode(entryPath("", kFolder)), archive->getRoot());
}

TEST_F(FFileArchiveTest, PathsThatStepOutsideAreRefused)
{
    const char* refused[] = {"\\..\\escape.txt", "\\Sounds\\..\\..\\escape.txt", "\\.\\x", "\\a\\..\\b"};
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        EXPECT_EQ(archive->createStream(entryPath(text), kStreamWrite, nullptr), nullptr);
        EXPECT_FALSE(archive->attachFile(entryPath(text), temp.path("x")));
    }
    EXPECT_FALSE(archive->rename(entryPath("\\readme.txt"), String(u"..")));
    EXPECT_FALSE(archive->rename(entryPath("\\readme.txt"), String(u"a\\b")));
    EXPECT_FALSE(temp.exists("escape.txt"));
}

TEST_F(FFileArchiveTest, RenamedCachedEntryKeepsItsContent)
{
    writeEntry(*archive, archive->createStream(entryPath("\\draft.txt"), kStreamWrite, nullptr), "draft");
    auto path = entryPath("\\draft.txt");
    ASSERT_TRUE(archive->rename(path, String(u"final.txt")));
    EXPECT_FALSE(archive->exists(entryPath("\\draft.txt")));
    EXPECT_EQ(readEntry(*archive, "\\final.txt"), "draft");
}

// Renaming a folder keeps what was written into the entries below it, a new folder's and one
// read from the archive file alike, also through a rewrite.
TEST_F(FFileArchiveTest, RenamedFolderKeepsTheWrittenContentOfItsEntries)
{
    writeEntry(*archive, archive->createStream(entryPath("\\f\\a.txt"), kStreamWrite, nullptr), "abc");
    FStream* kick = archive->openStream(entryPath("\\Sounds\\kick.wav"), kStreamRead | kStreamWrite, nullptr);
    ASSERT_NE(kick, nullptr);
    EXPECT_EQ(kick->writeRaw("KICK", 4), 4);
    EXPECT_TRUE(archive->closeStream(kick));
    auto folder = entryPath("\\f", kFolder);
    ASSERT_TRUE(archive->rename(folder, String(u"g")));
    ASSERT_TRUE(archive->rename(entryPath("\\Sounds", kFolder), String(u"Drums")));
    EXPECT_FALSE(archive->exists(entryPath("\\f\\a.txt")));
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(readEntry(*archive, "\\g\\a.txt"), "abc");
        EXPECT_EQ(readEntry(*archive, "\\Drums\\kick.wav"), "KICK-data");
        ASSERT_TRUE(archive->rewrite(0, nullptr, nullptr));
    }
}

// A deleted entry leaves its name free: an entry renamed onto it is the one found, read and
// rewritten.
TEST_F(FFileArchiveTest, EntryRenamedOntoADeletedOnesNameIsTheOneFound)
{
    writeEntry(*archive, archive->createStream(entryPath("\\notes.txt"), kStreamWrite, nullptr), "notes");
    ASSERT_TRUE(archive->rewrite(0, nullptr, nullptr));
    ASSERT_TRUE(archive->deleteFile(entryPath("\\readme.txt")));
    ASSERT_TRUE(archive->rename(entryPath("\\notes.txt"), String(u"readme.txt")));
    EXPECT_TRUE(archive->exists(entryPath("\\readme.txt")));
    EXPECT_EQ(readEntry(*archive, "\\readme.txt"), "notes");
    EXPECT_TRUE(archive->rewrite(0, nullptr, nullptr));
    EXPECT_EQ(readEntry(*archive, "\\readme.txt"), "notes");
    EXPECT_FALSE(archive->exists(entryPath("\\notes.txt")));
    EXPECT_EQ(archive->getRoot()->countFiles(true, true, nullptr), 3);
}

// What a deleted folder held is gone with it. A file written into its place gets a new folder,
// and the new file goes through a rewrite.
TEST_F(FFileArchiveTest, FileWrittenIntoADeletedFolderIsKept)
{
    ASSERT_TRUE(archive->deleteFile(entryPath("\\Sounds", kFolder)));
    EXPECT_FALSE(archive->exists(entryPath("\\Sounds\\kick.wav")));
    writeEntry(*archive, archive->createStream(entryPath("\\Sounds\\snare.wav"), kStreamWrite, nullptr), "snare");
    EXPECT_TRUE(archive->exists(entryPath("\\Sounds", kFolder)));
    EXPECT_FALSE(archive->exists(entryPath("\\Sounds\\kick.wav")));
    EXPECT_TRUE(archive->rewrite(0, nullptr, nullptr));
    EXPECT_EQ(readEntry(*archive, "\\Sounds\\snare.wav"), "snare");
    EXPECT_FALSE(archive->exists(entryPath("\\Sounds\\kick.wav")));
}

// A deleted folder takes what was written into it along, from the cache too: a folder renamed to
// its name keeps its own written entries, and none of the deleted ones comes back.
TEST_F(FFileArchiveTest, FolderRenamedOntoADeletedFoldersNameKeepsItsWrittenEntries)
{
    writeEntry(*archive, archive->createStream(entryPath("\\A\\x"), kStreamWrite, nullptr), "x bytes");
    writeEntry(*archive, archive->createStream(entryPath("\\B\\y"), kStreamWrite, nullptr), "y bytes");
    ASSERT_TRUE(archive->deleteFile(entryPath("\\A", kFolder)));
    EXPECT_TRUE(archive->rename(entryPath("\\B", kFolder), String(u"A")));
    EXPECT_EQ(readEntry(*archive, "\\A\\y"), "y bytes");
    EXPECT_FALSE(archive->exists(entryPath("\\A\\x")));
    ASSERT_TRUE(archive->rewrite(0, nullptr, nullptr));
    EXPECT_EQ(readEntry(*archive, "\\A\\y"), "y bytes");
    EXPECT_FALSE(archive->exists(entryPath("\\A\\x")));
    EXPECT_FALSE(archive->exists(entryPath("\\B", kFolder)));
}

// An entry taken back uncached from the archive file by a rewrite still has its cache file from
// before: deleting the entry takes that along, so that an entry renamed to its name finds the
// place free.
TEST_F(FFileArchiveTest, EntryRenamedOntoARewrittenDeletedEntrysNameKeepsItsContent)
{
    writeEntry(*archive, archive->createStream(entryPath("\\f"), kStreamWrite, nullptr), "f bytes");
    ASSERT_TRUE(archive->rewrite(0, nullptr, nullptr));
    ASSERT_TRUE(archive->deleteFile(entryPath("\\f")));
    writeEntry(*archive, archive->createStream(entryPath("\\g"), kStreamWrite, nullptr), "g bytes");
    EXPECT_TRUE(archive->rename(entryPath("\\g"), String(u"f")));
    EXPECT_EQ(readEntry(*archive, "\\f"), "g bytes");
    EXPECT_FALSE(archive->exists(entryPath("\\g")));
}

// Renaming such an entry takes its old cache file out of the way too: left at the old name, it
// refused an entry renamed to that name.
TEST_F(FFileArchiveTest, EntryRenamedAfterARewriteLeavesItsOldNameFree)
{
    writeEntry(*archive, archive->createStream(entryPath("\\f"), kStreamWrite, nullptr), "f bytes");
    ASSERT_TRUE(archive->rewrite(0, nullptr, nullptr));
    ASSERT_TRUE(archive->rename(entryPath("\\f"), String(u"e")));
    writeEntry(*archive, archive->createStream(entryPath("\\g"), kStreamWrite, nullptr), "g bytes");
    EXPECT_TRUE(archive->rename(entryPath("\\g"), String(u"f")));
    EXPECT_EQ(readEntry(*archive, "\\f"), "g bytes");
    EXPECT_EQ(readEntry(*archive, "\\e"), "f bytes");
    EXPECT_FALSE(archive->exists(entryPath("\\g")));
}

// With a persistent cache, that cache file brought the renamed entry back under its old name
// once a later rewrite had dropped that name from the archive file.
TEST_F(FFileArchiveTest, PersistentCacheDoesNotBringBackAnEntryRenamedAfterARewrite)
{
    archive->setArchiveFlags(archive->getArchiveFlags() | FFileArchive::kPersistentCache);
    writeEntry(*archive, archive->createStream(entryPath("\\f"), kStreamWrite, nullptr), "f bytes");
    ASSERT_TRUE(archive->rewrite(0, nullptr, nullptr));
    ASSERT_TRUE(archive->rename(entryPath("\\f"), String(u"e")));
    ASSERT_TRUE(archive->rewrite(0, nullptr, nullptr));
    EXPECT_EQ(readEntry(*archive, "\\f"), "<null>");
    EXPECT_FALSE(archive->exists(entryPath("\\f")));
    EXPECT_EQ(readEntry(*archive, "\\e"), "f bytes");
    IPtr<FNPath> cacheFolder = archive->getCacheFolder();
    ASSERT_TRUE(cacheFolder);
    archive = nullptr;
    FNFileSystem::instance().removeFolder(cacheFolder, true);
}

// With a persistent cache, the cache file left by a rewrite does not bring a deleted entry back
// once a later rewrite has dropped it from the archive file.
TEST_F(FFileArchiveTest, PersistentCacheDoesNotBringBackAnEntryDeletedAfterARewrite)
{
    archive->setArchiveFlags(archive->getArchiveFlags() | FFileArchive::kPersistentCache);
    writeEntry(*archive, archive->createStream(entryPath("\\f"), kStreamWrite, nullptr), "f bytes");
    ASSERT_TRUE(archive->rewrite(0, nullptr, nullptr));
    EXPECT_EQ(readEntry(*archive, "\\f"), "f bytes");
    ASSERT_TRUE(archive->deleteFile(entryPath("\\f")));
    ASSERT_TRUE(archive->rewrite(0, nullptr, nullptr));
    EXPECT_EQ(readEntry(*archive, "\\f"), "<null>");
    EXPECT_FALSE(archive->exists(entryPath("\\f")));
    IPtr<FNPath> cacheFolder = archive->getCacheFolder();
    ASSERT_TRUE(cacheFolder);
    archive = nullptr;
    FNFileSystem::instance().removeFolder(cacheFolder, true);
}

// An entry written by an earlier archive object is found; one below a folder it deleted is not,
// by it or a later one.
TEST_F(FFileArchiveTest, PersistentCacheFindsWhatAnEarlierArchiveObjectWroteNotWhatItDeleted)
{
    archive->setArchiveFlags(archive->getArchiveFlags() | FFileArchive::kPersistentCache);
    writeEntry(*archive, archive->createStream(entryPath("\\notes\\later.txt"), kStreamWrite, nullptr), "kept");
    writeEntry(*archive, archive->createStream(entryPath("\\old\\gone.txt"), kStreamWrite, nullptr), "gone");
    ASSERT_TRUE(archive->deleteFile(entryPath("\\old", kFolder)));
    EXPECT_EQ(readEntry(*archive, "\\old\\gone.txt"), "<null>");
    IPtr<FNPath> cacheFolder = archive->getCacheFolder();
    ASSERT_TRUE(cacheFolder);
    archive = nullptr;

    auto second = openArchive(temp, "Pack.trf");
    ASSERT_TRUE(second);
    second->setArchiveFlags(second->getArchiveFlags() | FFileArchive::kPersistentCache);
    EXPECT_EQ(readEntry(*second, "\\notes\\later.txt"), "kept");
    EXPECT_EQ(readEntry(*second, "\\notes\\never.txt"), "<null>");
    EXPECT_FALSE(second->exists(entryPath("\\notes\\never.txt")));
    EXPECT_EQ(readEntry(*second, "\\old\\gone.txt"), "<null>");
    EXPECT_FALSE(second->exists(entryPath("\\old", kFolder)));
    second = nullptr;
    EXPECT_TRUE(FNFileSystem::instance().removeFolder(cacheFolder, true));
}

TEST_F(FFileArchiveTest, OverrideFolderReplacesEntriesOfTheSamePath)
{
    temp.makeFolder("Pack");
    temp.makeFolder("Pack/Sounds");
    temp.write("Pack/Sounds/kick.wav", "override");
    temp.write("Pack/Sounds/extra.wav", "extra");
    ASSERT_TRUE(archive->scanOverrideFolder(false));
    EXPECT_EQ(readEntry(*archive, "\\Sounds\\kick.wav"), "override");
    EXPECT_FALSE(archive->exists(entryPath("\\Sounds\\extra.wav")));
    ASSERT_TRUE(archive->scanOverrideFolder(true));
    EXPECT_EQ(readEntry(*archive, "\\Sounds\\extra.wav"), "extra");
}

// Files whose names differ from an entry's only in case all stand for it; the one taken is the
// last by name, whatever order the folder lists them in.
TEST_F(FFileArchiveTest, OfOverrideFilesOfOneNameButForCaseTheLastByNameIsTaken)
{
    temp.makeFolder("Pack");
    temp.makeFolder("Pack/Sounds");
    for (const char* name : {"KICK.wav", "Kick.wav", "kICK.wav", "KiCk.wav", "kIcK.wav", "kicK.wav", "KICk.wav",
                             "kiCK.wav", "kICk.wav", "KIcK.wav"})
        temp.write(std::string("Pack/Sounds/") + name, name);
    ASSERT_TRUE(archive->scanOverrideFolder(false));
    EXPECT_EQ(readEntry(*archive, "\\Sounds\\kick.wav"), "kicK.wav");
}

// Links in the override folder are not followed (one back to the folder would attach the same
// files again at every level); a real folder listed just before a link is still taken.
TEST_F(FFileArchiveTest, OverrideFolderLeavesLinksOutAndKeepsRealFolders)
{
    temp.makeFolder("outside");
    temp.write("outside/kick.wav", "outside");
    temp.makeFolder("Pack");
    ASSERT_EQ(::symlink(".", temp.native("Pack/loop").c_str()), 0);
    ASSERT_TRUE(makeFolderBeforeLink(temp, "Pack", "Sounds", "../outside"));
    temp.write("Pack/Sounds/kick.wav", "override");
    ASSERT_TRUE(archive->scanOverrideFolder(true));
    EXPECT_EQ(readEntry(*archive, "\\Sounds\\kick.wav"), "override");
    EXPECT_FALSE(archive->exists(entryPath("\\loop", kFolder)));
    EXPECT_FALSE(archive->exists(entryPath("\\link0", kFolder)));
    // Sounds, kick.wav and readme.txt, nothing else.
    EXPECT_EQ(archive->getRoot()->countFiles(true, true, nullptr), 3);
}

TEST_F(FFileArchiveTest, IteratorListsTheChildrenLeavingOutDeletedOnes)
{
    EXPECT_TRUE(archive->deleteFile(entryPath("\\readme.txt")));
    IPtr<FFileIterator> it = IPtr<FFileIterator>::adopt(archive->newIterator(entryPath("", kFolder), 0));
    ASSERT_TRUE(it);
    std::vector<std::string> names;
    while (FPath* entry = it->next()) {
        String full;
        entry->getFullPath(full);
        names.push_back(full.text8());
    }
    EXPECT_EQ(names, std::vector<std::string>{"\\Sounds"});
    it->reset();
    ASSERT_NE(it->current(), nullptr);
    EXPECT_TRUE(it->current()->isFolder());
    EXPECT_EQ(archive->newIterator(entryPath("\\Sounds\\kick.wav"), 0), nullptr);
}

TEST_F(FFileArchiveTest, IteratorOutlivesTheClosingOfItsArchive)
{
    IPtr<FFileIterator> it = IPtr<FFileIterator>::adopt(archive->newIterator(entryPath("\\Sounds", kFolder), 0));
    ASSERT_TRUE(it);
    archive->close();
    archive = nullptr;
    FPath* entry = it->next();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->getName().compare(String(u"kick.wav")), 0);
    EXPECT_EQ(it->next(), nullptr);
}

TEST_F(FFileArchiveTest, ExtractFolderCopiesTheTreeIntoTheDestination)
{
    temp.makeFolder("out");
    ASSERT_TRUE(archive->extractFolder(entryPath("\\Sounds", kFolder), temp.folder("out"), nullptr));
    EXPECT_EQ(temp.read("out/Sounds/kick.wav"), "kick-data");
    EXPECT_FALSE(archive->extractFolder(entryPath("\\Sounds", kFolder), temp.path("out/file"), nullptr));
    EXPECT_FALSE(archive->extractFile(entryPath("\\Sounds", kFolder), temp.folder("out"), nullptr));
}

class CountingHook : public FProgressHook
{
public:
    void setMax(int32_t maximum) override { max = maximum; }
    void setValue(int32_t value) override { last = value; }
    int32_t getValue() const override { return last; }
    int32_t max = -1;
    int32_t last = 0;
};

TEST_F(FFileArchiveTest, ExtractAllReportsTheTotalSize)
{
    temp.makeFolder("all");
    CountingHook progress;
    ASSERT_TRUE(archive->extractAll(temp.folder("all"), &progress));
    EXPECT_EQ(progress.max, int32_t(std::string("kick-data").size() + std::string("hello").size()));
    EXPECT_EQ(temp.read("all/readme.txt"), "hello");
    EXPECT_FALSE(progress.isActive());
}

TEST_F(FFileArchiveTest, DumpOfARootWithOneFile)
{
    temp.makeFolder("one");
    temp.write("one/a", "xyz");
    auto single = IPtr<FResourceArchive>::adopt(new FResourceArchive(temp.path("one.trf")));
    ASSERT_TRUE(single->createFromFolder(temp.folder("one"), 0, nullptr, nullptr));
    String text;
    single->dump(text);
    EXPECT_STREQ(text.text8(), "<root>\n\t\"a\" size = 3 Bytes, offset = 25\n");
}

TEST_F(FFileArchiveTest, OwnSubStreamsReadTheSameBytes)
{
    archive->setArchiveFlags(archive->getArchiveFlags() | FFileArchive::kOwnSubStreams);
    FStream* stream = archive->openStream(entryPath("\\readme.txt"), kStreamRead, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->isTypeOf("FFileArchiveSubStream", true));
    EXPECT_EQ(archive->getStreamSize(stream), 5);
    archive->closeStream(stream);
    EXPECT_EQ(readEntry(*archive, "\\Sounds\\kick.wav"), "kick-data");
}

TEST_F(FFileArchiveTest, SizesAndTimesFollowTheCache)
{
    EXPECT_EQ(archive->getFileSize(entryPath("\\readme.txt")), 5);
    EXPECT_EQ(archive->getFileSize(entryPath("\\Sounds", kFolder)), 0);
    writeEntry(*archive, archive->createStream(entryPath("\\readme.txt"), kStreamWrite, nullptr), "longer text");
    EXPECT_EQ(archive->getFileSize(entryPath("\\readme.txt")), 11);
    CmTime modified;
    CmTime created;
    EXPECT_TRUE(archive->getFileTimes(entryPath("\\readme.txt"), modified, created));
    EXPECT_FALSE(archive->getFileTimes(entryPath("\\missing"), modified, created));
}

TEST_F(FFileArchiveTest, AWriteThatCannotBeCompletedLeavesTheEntryAsItWas)
{
    runInFreshProcess([this] {
        writeEntry(*archive, archive->createStream(entryPath("\\Sounds\\kick.wav"), kStreamWrite, nullptr), "cached");
        struct Case
        {
            const char* entry;
            const char* before; // null: no such entry
        };
        const Case cases[] = {{"\\readme.txt", "hello"}, {"\\Sounds\\kick.wav", "cached"}, {"\\Sounds\\new.wav", nullptr}};
        const std::string text(8192, 'n');
        for (const Case& c : cases) {
            SCOPED_TRACE(c.entry);
            FStream* stream = archive->createStream(entryPath(c.entry), kStreamWrite, nullptr);
            ASSERT_NE(stream, nullptr);
            {
                testing::FileSizeLimit full(16);
                ASSERT_TRUE(full.isSet());
                EXPECT_LT(stream->writeRaw(text.data(), int64_t(text.size())), int64_t(text.size()));
            }
            EXPECT_FALSE(archive->closeStream(stream));
            EXPECT_EQ(archive->exists(entryPath(c.entry)), c.before != nullptr);
            EXPECT_EQ(readEntry(*archive, c.entry), c.before ? c.before : "<null>");
        }
        // The entries left as they were are written into a new archive as they were.
        ASSERT_TRUE(archive->rewrite(0, temp.path("Again.trf"), nullptr));
        IPtr<FResourceArchive> again = openArchive(temp, "Again.trf");
        ASSERT_TRUE(again);
        for (const Case& c : cases)
            EXPECT_EQ(readEntry(*again, c.entry), c.before ? c.before : "<null>") << c.entry;
    });
}

TEST_F(FFileArchiveTest, ACreateWhoseCacheFileCannotBeNamedMakesNoEntry)
{
    // Each folder's name fits, but together they are longer than a native path may be.
    std::string folder;
    for (int i = 0; i < 25; ++i)
        folder += "\\" + std::string(200, char('a' + i));
    const std::string entry = folder + "\\new.wav";
    EXPECT_EQ(archive->createStream(entryPath(entry.c_str()), kStreamWrite, nullptr), nullptr);
    EXPECT_FALSE(archive->exists(entryPath(entry.c_str()))) << "the refused create left its entry";
    EXPECT_EQ(readEntry(*archive, entry.c_str()), "<null>");
}

TEST_F(FFileArchiveTest, NodeOrderPutsFoldersFirstThenNamesIgnoringCase)
{
    auto folder = IPtr<FFileArchiveNode>::adopt(archive->createNode(true));
    auto fileA = IPtr<FFileArchiveNode>::adopt(archive->createNode(false));
    auto fileB = IPtr<FFileArchiveNode>::adopt(archive->createNode(false));
    folder->setName(String(u"z"));
    fileA->setName(String(u"A"));
    fileB->setName(String(u"a"));
    EXPECT_EQ(folder->compare(fileA), -1);
    EXPECT_EQ(fileA->compare(folder), 1);
    EXPECT_EQ(fileA->compare(fileB), 0);
    EXPECT_TRUE(fileA->isEqual(fileB));
    fileB->setName(String(u"b"));
    EXPECT_EQ(fileA->compare(fileB), -1);
}

// The cache lies in the temporary folder, which other users share. A "~Cache" that another user
// made there is theirs to rename entries in: they could move the archive's folder away and put
// one of their own, with links to files of the writer's, in its place. Such a folder is not used
// and the write is refused, nothing of the archive's put into it, also when it is sticky: the
// sticky bit keeps others from moving entries, not the folder's owner. One of the writer's own is
// used. Needs the right to give a folder away (root).
TEST_F(FFileArchiveTest, ACacheFolderOfAnotherUserIsNotUsedEvenWhenSticky)
{
    temp.write("probe", "");
    if (::chown(temp.native("probe").c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "entries cannot be given to another user here";
    runInFreshProcess([this] {
        char native[FNFileSystem::kNativeTextSize];
        ASSERT_TRUE(FNFileSystem::getNativeText(getTemporaryFolder(), native));
        const std::string shared = std::string(native) + "/~Cache";
        const struct
        {
            uid_t owner;
            mode_t mode;
            bool used;
        } cases[] = {{65534, 0777, false}, {65534, 0755, false}, {65534, 01777, false}, {::geteuid(), 01777, true}};
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << "owner " << c.owner << ", mode " << std::oct << c.mode);
            archive = nullptr;
            std::error_code error;
            std::filesystem::remove_all(shared, error);
            ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
            ASSERT_EQ(::chmod(shared.c_str(), c.mode), 0);
            ASSERT_EQ(::chown(shared.c_str(), c.owner, c.owner), 0);
            archive = openArchive(temp, "Pack.trf");
            ASSERT_TRUE(archive);
            FStream* stream = archive->createStream(entryPath("\\readme.txt"), kStreamWrite, nullptr);
            EXPECT_EQ(stream != nullptr, c.used);
            if (stream) {
                EXPECT_EQ(stream->writeRaw("new", 3), 3);
                EXPECT_TRUE(archive->closeStream(stream));
            }
            EXPECT_EQ(readEntry(*archive, "\\readme.txt"), c.used ? "new" : "hello");
            EXPECT_EQ(std::filesystem::is_empty(shared, error), !c.used);
        }
        archive = nullptr;
        std::error_code error;
        std::filesystem::remove_all(shared, error);
    });
}

TEST_F(FFileArchiveTest, CacheFolderIsRemovedWithTheArchive)
{
    writeEntry(*archive, archive->createStream(entryPath("\\temp.txt"), kStreamWrite, nullptr), "t");
    IPtr<FNPath> cacheFolder = archive->getCacheFolder();
    ASSERT_TRUE(cacheFolder);
    EXPECT_TRUE(FNFileSystem::instance().exists(cacheFolder));
    archive = nullptr;
    EXPECT_FALSE(FNFileSystem::instance().exists(cacheFolder));
}

} // namespace
} // namespace vorn
