// Tests of the archive manager: archive-path text, mounting and look-up, the native file system
// serving paths inside a mounted resource archive, and plug-in containers mounted on demand.
#include "storage/farchivemanager.h"

#include "collect/cmarray.h"
#include "storage/fdrives.h"
#include "storage/ffileiteratorurlwrapper.h"
#include "storage/fnfilesystem.h"
#include "storage/fresourcearchive.h"
#include "storage/furl.h"
#include "storage/tests/archivetesting.h"
#include "storage/tests/plugintesting.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vorn {
namespace {

// Builds a path from UTF-8 text for calls that take the general path type. The returned pointer
// takes over the new object's reference, so a test can pass the result straight into a call as a
// temporary.
IPtr<FPath> plainPath(const char* text, uint16_t kind = kFile)
{
    String s;
    s.assignUtf8(text);
    return IPtr<FPath>::adopt(new FPath(s, kind));
}

// Does the same for FNPath. The kind defaults to a file, so folders have to be asked for with
// kFolder.
IPtr<FNPath> nativePath(const std::string& text, uint16_t kind = kFile)
{
    String s;
    s.assignUtf8(text.c_str());
    return IPtr<FNPath>::adopt(new FNPath(s, kind));
}

// Returns a std::string, so comparing the result with a C string literal in an expectation
// compares characters and not addresses.
std::string text8(const String& s) { return String(s).text8(); }

std::string fullText(FPath* path)
{
    String full;
    path->getFullPath(full);
    return text8(full);
}

// A fresh manager per test, so that mounts never leak between tests.
class FArchiveManagerTest : public ::testing::Test
{
protected:
    // Starts from no manager even if something earlier in the process created one, because the
    // tests compare absolute entry counts.
    void SetUp() override { FArchiveManager::destroyInstance(); }
    void TearDown() override
    {
        // The manager goes first, so file systems that it alone still holds are released before
        // finishArchiveTests runs.
        FArchiveManager::destroyInstance();
        finishArchiveTests();
    }

    FArchiveManager& manager() { return FArchiveManager::instance(); }

    // Counts the destroyed CountingFileSystems. A member, not a local of the test: a file system
    // still mounted at the end is destroyed with the manager in TearDown, after the test's body.
    int destroyed = 0;
};

struct PathCase
{
    const char* text;
    // Separate from the id: the row with VSTKELVRA in capitals expects false here and still
    // expects the id ABC.
    bool archive;
    const char* id;    // null: no id
    const char* root;  // null: no root
    const char* inner; // null: no inner path
};

// The id comes back in upper case, while the scheme in the root keeps the case it was written in.
// The inner path keeps its leading backslash and is a lone backslash when nothing follows the id.
// A scheme of 12 characters is accepted and one of 13 is not. A "." or ".." part refuses the inner
// path but leaves id and root readable. With a single backslash after the colon the text still
// counts as an archive path, yet has no id, root or inner path.
TEST_F(FArchiveManagerTest, PathTextGivesSchemeIdRootAndInnerPath)
{
    const PathCase cases[] = {
        {"vstkelvra:\\\\abc\\x.wav", true, "ABC", "vstkelvra:\\\\ABC", "\\x.wav"},
        {"vstkelvra:\\\\abc", true, "ABC", "vstkelvra:\\\\ABC", "\\"},
        {"tessavane:\\\\0123abcd\\Drums\\Kick.wav", true, "0123ABCD", "tessavane:\\\\0123ABCD", "\\Drums\\Kick.wav"},
        {"trf:\\\\ff\\a\\b\\c.txt", true, "FF", "trf:\\\\FF", "\\a\\b\\c.txt"},
        {"VSTKELVRA:\\\\abc\\x.wav", false, "ABC", "VSTKELVRA:\\\\ABC", "\\x.wav"},
        {"abcdefghijkl:\\\\id\\x", false, "ID", "abcdefghijkl:\\\\ID", "\\x"},
        {"abcdefghijklm:\\\\id\\x", false, nullptr, nullptr, nullptr},
        {"vstkelvra:\\\\abc\\..\\..\\etc\\passwd", true, "ABC", "vstkelvra:\\\\ABC", nullptr},
        {"vstkelvra:\\\\abc\\.\\x", true, "ABC", "vstkelvra:\\\\ABC", nullptr},
        {"\\home\\user\\x.wav", false, nullptr, nullptr, nullptr},
        {"vstkelvra:\\x.wav", true, nullptr, nullptr, nullptr},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.text);
        IPtr<FPath> path = plainPath(c.text);
        EXPECT_EQ(FArchiveManager::isArchivePath(path), c.archive);
        String id;
        // The yes-or-no answer has to match before the text is looked at. A mismatch ends the
        // test, so the rows after it do not run.
        ASSERT_EQ(FArchiveManager::getArchiveId(path, id), c.id != nullptr);
        if (c.id) {
            EXPECT_EQ(text8(id), c.id);
        }
        String root;
        ASSERT_EQ(FArchiveManager::getArchiveRoot(path, root), c.root != nullptr);
        if (c.root) {
            EXPECT_EQ(text8(root), c.root);
        }
        IPtr<FPath> inner = FArchiveManager::getInnerPath(path);
        ASSERT_EQ(inner != nullptr, c.inner != nullptr);
        if (inner) {
            EXPECT_EQ(fullText(inner), c.inner);
        }
    }
}

// The id runs from after "vfs:\\" to the last double backslash, so "vfs:\\D:\Lib\pack.zip\\Sub\"
// gives "D:\Lib\pack.zip". With a container inside a container the id keeps the leading "vfs:\\"
// and covers both. The double backslash that opens a server path belongs to the id and does not
// end it. Unlike the ids in the table above, these keep their letter case.
TEST_F(FArchiveManagerTest, VfsIdIsTheContainerPathOrTheWholeNestedText)
{
    struct VfsCase
    {
        const char* folder;
        const char* id;
    };
    const VfsCase cases[] = {
        {"vfs:\\\\D:\\Lib\\pack.zip\\\\Sub\\", "D:\\Lib\\pack.zip"},
        {"vfs:\\\\D:\\Lib\\pack.zip\\\\inner.zip\\\\Sub\\", "vfs:\\\\D:\\Lib\\pack.zip\\\\inner.zip"},
        {"vfs:\\\\\\\\server\\share\\pack.zip\\\\Sub\\", "\\\\server\\share\\pack.zip"},
        {"vfs:\\\\\\home\\u\\pack.zip\\\\", "\\home\\u\\pack.zip"},
    };
    for (const VfsCase& c : cases) {
        SCOPED_TRACE(c.folder);
        String folder;
        folder.assignUtf8(c.folder);
        // Folder and file name are passed apart, so the container text sits wholly in the folder
        // part.
        IPtr<FPath> path = IPtr<FPath>::adopt(new FPath(ConstString(u"x.wav"), folder, kFile));
        String id;
        ASSERT_TRUE(FArchiveManager::getArchiveId(path, id));
        EXPECT_EQ(text8(id), c.id);
        // For the vfs scheme nothing is cut off: the inner path equals the full path, where the
        // other schemes give the part after the id.
        IPtr<FPath> inner = FArchiveManager::getInnerPath(path);
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(fullText(inner), fullText(path)) << "containers get the full path";
    }
}

// The separator is the index of the colon, or -1 if there is none that counts: 3 for "vfs:\\x", 12
// for the longest scheme accepted. A second colon or a backslash before the separator gives -1.
// Finding a separator does not make a root: ":\\x" has an empty scheme and "vfs:\\" has nothing
// after it. One trailing backslash still leaves a root, while a further name does not.
TEST_F(FArchiveManagerTest, SeparatorScanAndRootTextTable)
{
    struct Case
    {
        const char* text;
        int32_t separator;
        bool root;
    };
    const Case cases[] = {
        {"vfs:\\\\x", 3, true},        {"vfs:\\\\x\\", 3, true},       {"vfs:\\\\x\\y", 3, false},
        {"vfs:\\\\", 3, false},        {"a::\\\\x", -1, false},        {":\\\\x", 0, false},
        {"ab\\c:\\\\x", -1, false},    {"", -1, false},                {"abcdefghijklm:\\\\x", -1, false},
        {"abcdefghijkl:\\\\x", 12, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        String text;
        text.assignUtf8(c.text);
        EXPECT_EQ(FArchiveManager::findSchemeSeparator(text), c.separator);
        EXPECT_EQ(FArchiveManager::isRootText(text), c.root);
    }
}

// Slashes turn into backslashes and %20 into a space. The id stays "abc" in the plain path, since
// upper-casing belongs to getArchiveId and getArchiveRoot. The other two calls take the URL
// itself, without a conversion by the caller.
TEST_F(FArchiveManagerTest, UrlsBecomeArchivePaths)
{
    IPtr<FUrl> url = IPtr<FUrl>::adopt(new FUrl(ConstString(u"vstkelvra://abc/Drums/Kick%20A.wav")));
    EXPECT_TRUE(FArchiveManager::isArchivePath(url));
    IPtr<FPath> plain = FArchiveManager::toPlainPath(url);
    EXPECT_EQ(fullText(plain), "vstkelvra:\\\\abc\\Drums\\Kick A.wav");
    IPtr<FPath> inner = FArchiveManager::getInnerPath(url);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(fullText(inner), "\\Drums\\Kick A.wav");
}

// Scheme and extension must both match for a refusal: a wav in a vfs container passes, and so does
// an aaf under trf. A null path passes too. The last line checks that the native file system gives
// the same refusal through allowsDirectAccess.
TEST_F(FArchiveManagerTest, AafAndMxfInsideContainersAreNotDirectlyAccessible)
{
    EXPECT_FALSE(FArchiveManager::isNotVfsAafOrMxf(plainPath("vfs:\\\\\\a\\b.zip\\\\clip.aaf")));
    EXPECT_FALSE(FArchiveManager::isNotVfsAafOrMxf(plainPath("vfs:\\\\\\a\\b.zip\\\\clip.mxf")));
    EXPECT_TRUE(FArchiveManager::isNotVfsAafOrMxf(plainPath("vfs:\\\\\\a\\b.zip\\\\clip.wav")));
    EXPECT_TRUE(FArchiveManager::isNotVfsAafOrMxf(plainPath("trf:\\\\ab\\clip.aaf")));
    EXPECT_TRUE(FArchiveManager::isNotVfsAafOrMxf(nullptr));
    EXPECT_FALSE(FNFileSystem::instance().allowsDirectAccess(plainPath("vfs:\\\\\\a\\b.zip\\\\clip.aaf")));
}

// Stands in for a mounted file system and makes two events visible: being shut down, counted in
// the object, and being destroyed, counted outside it because the object is gone by then.
class CountingFileSystem : public FRemovableFileSystem
{
public:
    explicit CountingFileSystem(int* destroyed) : destroyed_(destroyed) {}
    // Counts the call and does not pass it on to the base class.
    void shutDown() override { ++shutDowns; }
    int shutDowns = 0;

protected:
    // Being protected, it keeps tests from putting one on the stack or deleting it directly; the
    // object goes when its last reference is released.
    ~CountingFileSystem() override { ++*destroyed_; }

private:
    // Not owned. It must stay valid until the destructor has run.
    int* destroyed_;
};

// Follows one entry through its counts: two mounts under the same id make 2, a plain unmount takes
// it to 1, and the next one removes the entry.
TEST_F(FArchiveManagerTest, MountCountsAndUnmountRules)
{
    auto first = IPtr<CountingFileSystem>::adopt(new CountingFileSystem(&destroyed));
    auto second = IPtr<CountingFileSystem>::adopt(new CountingFileSystem(&destroyed));
    FUID id;
    ASSERT_TRUE(id.generate());
    char idText[33];
    id.toString(idText);
    String lower(idText);
    lower.toLower();

    // A null file system, an empty scheme and an id that was never generated are each refused.
    // None may leave an entry behind, or the counts below would be off.
    EXPECT_FALSE(manager().mount(nullptr, ConstString(u"trf"), id));
    EXPECT_FALSE(manager().mount(first, ConstString(u""), id));
    EXPECT_FALSE(manager().mount(first, ConstString(u"trf"), FUID()));
    ASSERT_TRUE(manager().mount(first, ConstString(u"trf"), id));
    // Mounting another file system under an id already in use succeeds and raises the count, but
    // does not replace the one mounted first.
    ASSERT_TRUE(manager().mount(second, ConstString(u"trf"), id));
    EXPECT_EQ(manager().getMountCount(lower), 2) << "a lower-case id finds the entry";
    String path("trf:\\\\");
    path.append(lower);
    path.append16(u"\\x.txt");
    EXPECT_EQ(manager().getFileSystem(plainPath(path.text8())), first.get()) << "the first file system stays";

    EXPECT_FALSE(manager().unmount(ConstString(u"vfs"), id, false)) << "the scheme must match";
    // False does not mean that nothing happened: the count falls from 2 to 1, and unmount answers
    // true just when the entry itself goes. The call above, with the wrong scheme, also answers
    // false but leaves the count at 2.
    EXPECT_FALSE(manager().unmount(ConstString(u"trf"), id, false));
    EXPECT_EQ(manager().getMountCount(ConstString(idText)), 1);
    EXPECT_TRUE(manager().unmount(ConstString(u"trf"), ConstString(idText), false));
    EXPECT_EQ(manager().countEntries(), 0);
    EXPECT_FALSE(manager().unmount(ConstString(u"trf"), ConstString(u"not an id"), false));

    // The count is brought to 2 again, so that one forced unmount can be told from a plain one,
    // which would leave 1.
    ASSERT_TRUE(manager().mount(first, ConstString(u"trf"), id));
    ASSERT_TRUE(manager().mount(first, ConstString(u"trf"), id));
    EXPECT_TRUE(manager().unmount(ConstString(u"trf"), id, true)) << "force removes at once";
    EXPECT_EQ(manager().countEntries(), 0);

    ASSERT_TRUE(manager().mount(second, ConstString(u"tessavane"), ConstString(u"abc")));
    // Finds the entry by the file system object, without scheme or id. The second call has nothing
    // left to find and answers false.
    EXPECT_TRUE(manager().unmountFileSystem(second));
    EXPECT_FALSE(manager().unmountFileSystem(second));
    EXPECT_EQ(destroyed, 0) << "the test still holds both";
}

// A clone copies the table of entries with their counts but shares the file systems, each manager
// holding references of its own. The test changes one side at a time and checks the other.
TEST_F(FArchiveManagerTest, CloneHasEntriesAndMountCountsOfItsOwn)
{
    // clone() hands over a reference, which adopt takes without adding another.
    IPtr<FArchiveManager> empty = IPtr<FArchiveManager>::adopt(static_cast<FArchiveManager*>(manager().clone()));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->countEntries(), 0);

    auto files = IPtr<CountingFileSystem>::adopt(new CountingFileSystem(&destroyed));
    FUID id;
    ASSERT_TRUE(id.generate());
    char idText[33];
    id.toString(idText);
    ASSERT_TRUE(manager().mount(files, ConstString(u"trf"), id));
    IPtr<FArchiveManager> copy = IPtr<FArchiveManager>::adopt(static_cast<FArchiveManager*>(manager().clone()));
    ASSERT_EQ(copy->countEntries(), 1);
    EXPECT_EQ(copy->getMountCount(ConstString(idText)), 1);

    // Mounting again on the copy raises only the copy's count.
    ASSERT_TRUE(copy->mount(files, ConstString(u"trf"), id));
    EXPECT_EQ(copy->getMountCount(ConstString(idText)), 2);
    EXPECT_EQ(manager().getMountCount(ConstString(idText)), 1);
    // A forced unmount on the copy drops both of its mounts and must leave the original's entry in
    // place.
    EXPECT_TRUE(copy->unmount(ConstString(u"trf"), id, true));
    EXPECT_EQ(copy->countEntries(), 0);
    EXPECT_EQ(manager().countEntries(), 1);
    ASSERT_TRUE(empty->mount(files, ConstString(u"trf"), id));
    EXPECT_EQ(manager().getMountCount(ConstString(idText)), 1);

    // Releasing both clones gives back their references; a clone that had not taken its own would
    // destroy the file system here.
    copy = nullptr;
    empty = nullptr;
    EXPECT_EQ(destroyed, 0) << "the original and the test still hold the file system";
}

// Sets up one file system for each outcome: busy is mounted once but has an open stream, twice has
// a mount count of 2, and idle has neither, so idle alone goes in the first round.
TEST_F(FArchiveManagerTest, UnmountUnusedKeepsBusyAndTwiceMountedFileSystems)
{
    PluginCalls calls;
    IPtr<FPluginFileSystem> busy = makePluginFileSystem({"CanRead"}, {{"\\a.txt", "alpha"}}, calls);
    auto twice = IPtr<CountingFileSystem>::adopt(new CountingFileSystem(&destroyed));
    auto idle = IPtr<CountingFileSystem>::adopt(new CountingFileSystem(&destroyed));
    ASSERT_TRUE(manager().mount(busy, ConstString(u"vfs"), ConstString(u"\\x\\busy.tst")));
    ASSERT_TRUE(manager().mount(twice, ConstString(u"vfs"), ConstString(u"\\x\\twice.tst")));
    ASSERT_TRUE(manager().mount(twice, ConstString(u"vfs"), ConstString(u"\\x\\twice.tst")));
    ASSERT_TRUE(manager().mount(idle, ConstString(u"vfs"), ConstString(u"\\x\\idle.tst")));

    // Opened on the file system itself, with the path inside it, so the manager has to learn of
    // the open stream from the file system.
    FStream* stream = busy->openStream(plainPath("\\a.txt"), kStreamRead, nullptr);
    ASSERT_NE(stream, nullptr);
    manager().unmountUnused();
    // Three entries less idle.
    EXPECT_EQ(manager().countEntries(), 2);
    EXPECT_EQ(idle->shutDowns, 1);
    EXPECT_EQ(twice->shutDowns, 0);
    EXPECT_EQ(calls.terminate, 0);

    // With its stream closed, busy goes in the next round, while twice stays because unused
    // clean-up does not lower mount counts.
    busy->closeStream(stream);
    manager().unmountUnused();
    EXPECT_EQ(manager().countEntries(), 1);
    EXPECT_EQ(calls.terminate, 1) << "the component is told it is no longer needed";
}

// Packs a small folder into a real archive file, opens it and mounts it under a fresh id, so that
// the tests can reach its content through ordinary native file system calls.
class MountedArchiveTest : public FArchiveManagerTest
{
protected:
    void SetUp() override
    {
        // The base class has to run first: it destroys the manager, and a mount made before that
        // would be lost.
        FArchiveManagerTest::SetUp();
        prepareArchiveTests();
        temp.makeFolder("src");
        temp.makeFolder("src/Drums");
        temp.write("src/Drums/Kick.wav", "kick data");
        temp.write("src/readme.txt", "hello");
        {
            // The inner scope lets go of the packer before openArchive opens the same file.
            auto packer = IPtr<FResourceArchive>::adopt(new FResourceArchive(temp.path("pack.trf")));
            ASSERT_TRUE(packer->createFromFolder(temp.folder("src"), FResourceArchive::kRecursive, nullptr, nullptr));
        }
        archive = openArchive(temp, "pack.trf");
        // A fatal failure in SetUp makes the test framework skip the test's body, so the tests can
        // use the archive without checking it again.
        ASSERT_NE(archive, nullptr);
        ASSERT_TRUE(id.generate());
        ASSERT_TRUE(manager().mount(archive, ConstString(u"trf"), id));
        char text[33];
        id.toString(text);
        // Ends without a backslash, so each inner path given to inArchive has to begin with one.
        prefix = std::string("trf:\\\\") + text;
    }

    IPtr<FNPath> inArchive(const std::string& inner, uint16_t kind = kFile) { return nativePath(prefix + inner, kind); }

    // Declared before the archive and so destroyed after it: the archive object is released while
    // its folder still exists.
    TempFolder temp;
    IPtr<FResourceArchive> archive;
    FUID id;
    std::string prefix;
};

TEST_F(MountedArchiveTest, NativeFileSystemReadsInsideTheArchive)
{
    FNFileSystem& files = FNFileSystem::instance();
    IPtr<FNPath> kick = inArchive("\\Drums\\Kick.wav");
    EXPECT_TRUE(files.exists(kick));
    EXPECT_FALSE(files.exists(inArchive("\\Drums", kFolder))) << "folders inside archives are not files";
    EXPECT_TRUE(files.folderExists(inArchive("\\Drums", kFolder)));
    EXPECT_FALSE(files.exists(inArchive("\\missing.wav")));
    EXPECT_EQ(files.getFileSize(kick), 9);
    EXPECT_EQ(files.getDriveKind(kick), uint32_t(kArchiveVolume));
    // Both start at 5, so the zeros expected below prove that the call wrote them.
    int64_t free = 5;
    int64_t total = 5;
    EXPECT_TRUE(files.getFreeSpace(kick, free, &total));
    EXPECT_EQ(free, 0);
    EXPECT_EQ(total, 0);
    EXPECT_FALSE(files.canWrite(kick));
    EXPECT_TRUE(files.isAbsolutePath(*kick));
    String root(prefix.c_str());
    EXPECT_TRUE(files.isRootPath(root));
    // The root is the scheme and id alone; with a folder after them the text is no longer a root.
    EXPECT_FALSE(files.isRootPath(String((prefix + "\\Drums").c_str())));
    String volume;
    EXPECT_TRUE(files.getVolumeName(kick, volume));
    EXPECT_EQ(text8(volume), prefix);

    FStream* stream = files.openStream(kick, kStreamRead | kStreamWrite, nullptr);
    ASSERT_NE(stream, nullptr) << "any mode opens for reading";
    char buffer[16] = {};
    // The buffer holds 16 bytes and the file 9, so the read answers the shorter count, the same 9
    // that getFileSize gave.
    EXPECT_EQ(stream->readRaw(buffer, sizeof(buffer)), 9);
    EXPECT_EQ(std::string(buffer, 9), "kick data");
    EXPECT_TRUE(files.closeStream(stream));
    // Asking for write access is tolerated above, but kStreamWriteThrough makes the open fail.
    EXPECT_EQ(files.openStream(kick, kStreamRead | kStreamWriteThrough, nullptr), nullptr);
}

// The entries must come back as full archive paths that can be handed to the native file system
// again. Only the top level is listed: Kick.wav, one folder down, does not appear.
TEST_F(MountedArchiveTest, ListingAnswersFullArchivePaths)
{
    IPtr<FFileIterator> it = IPtr<FFileIterator>::adopt(FNFileSystem::instance().newIterator(inArchive("\\", kFolder), 1));
    ASSERT_NE(it, nullptr);
    EXPECT_TRUE(it->isTypeOf("FFileIteratorUrlWrapper"));
    std::set<std::string> seen;
    while (FPath* entry = it->next()) {
        const std::string full = fullText(entry);
        EXPECT_EQ(full.compare(0, prefix.size(), prefix), 0) << full;
        seen.insert(full.substr(prefix.size()));
        // exists() answers false for folders inside an archive, so those are recognised by their
        // kind.
        EXPECT_TRUE(FNFileSystem::instance().exists(entry) || entry->isFolder());
    }
    // Comparing sets leaves the order of the listing open.
    EXPECT_EQ(seen, (std::set<std::string>{"\\Drums", "\\readme.txt"}));
    it->reset();
    // A second pass over the entries therefore needs a new iterator.
    EXPECT_EQ(it->next(), nullptr) << "reset leaves the position where it was";
}

TEST_F(MountedArchiveTest, CopyOutOfTheArchiveAndRootsInTheDriveList)
{
    FNFileSystem& files = FNFileSystem::instance();
    IPtr<FPath> copied = files.copy(inArchive("\\readme.txt"), temp.path("out.txt"), nullptr, nullptr);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(temp.read("out.txt"), "hello");

    auto drives = IPtr<CmArray>::adopt(new CmArray);
    // Makes the array responsible for the paths that listDrives puts into it.
    drives->setOwnership(CmContainer::kTakesOver);
    ASSERT_TRUE(files.listDrives(*drives, kArchiveVolume));
    bool found = false;
    // Looks for the archive's root among the entries and does not check their number, so other
    // roots in the list do no harm.
    for (int32_t i = 0; i < drives->count(); ++i)
        found = found || fullText(static_cast<FPath*>(drives->at(i))) == prefix;
    EXPECT_TRUE(found);
}

TEST_F(MountedArchiveTest, ArchivePathsNeverReachTheDiskOrLeaveTheArchive)
{
    FNFileSystem& files = FNFileSystem::instance();
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof(here)), nullptr);
    // Makes the temporary folder the current one, so that an archive path mistaken for a relative
    // disk path would leave a "trf:" entry where the check below looks. Until the old folder is
    // restored use EXPECT, not ASSERT: a fatal failure would return early and leave the whole
    // process in the temporary folder.
    ASSERT_EQ(::chdir(temp.native().c_str()), 0);
    FStream* created = files.createStream(inArchive("\\new.txt"), kStreamWrite, nullptr);
    EXPECT_EQ(created, nullptr);
    EXPECT_FALSE(files.createFolder(inArchive("\\sub", kFolder)));
    EXPECT_FALSE(files.deleteFile(inArchive("\\readme.txt")));
    EXPECT_FALSE(temp.exists("trf:")) << "the archive text is no relative path on disk";
    EXPECT_TRUE(::chdir(here) == 0);
    EXPECT_EQ(files.openStream(inArchive("\\..\\..\\pack.trf"), kStreamRead, nullptr), nullptr);
    // This path would end up at readme.txt, which exists and lies inside the archive. It is
    // refused all the same, because ".." parts are not resolved.
    EXPECT_FALSE(files.exists(inArchive("\\Drums\\..\\readme.txt")));
}

// The fixture still holds the archive object, so what is missing is just the manager's entry. Each
// call then answers with its empty value: false, null or a size of 0.
TEST_F(MountedArchiveTest, UnmountedArchivesFailQuietly)
{
    ASSERT_TRUE(manager().unmount(ConstString(u"trf"), id, false));
    FNFileSystem& files = FNFileSystem::instance();
    EXPECT_FALSE(files.exists(inArchive("\\readme.txt")));
    EXPECT_EQ(files.openStream(inArchive("\\readme.txt"), kStreamRead, nullptr), nullptr);
    EXPECT_EQ(files.newIterator(inArchive("\\", kFolder), 1), nullptr);
    EXPECT_EQ(files.getFileSize(inArchive("\\readme.txt")), 0);
}

// These are globals because the provider is made by a plain function with a fixed signature, which
// cannot carry a test's state. ContainerTest resets this one and the failure flag before each
// test.
PluginCalls gVfsCalls;
// Not reset between tests, so a test that changes it has to put it back.
std::string gVfsExtension = "h9vfs";
// Read each time createTestProvider runs, so setting it after the provider is registered still
// affects providers created later.
bool gVfsInitializeFails = false;

// Ignores both arguments and offers the same two files whatever the container file holds, so the
// bytes the tests write into a container do not matter.
CmObject* createTestProvider(CmObject*, FComponentDescription*)
{
    return new TestProvider(gVfsExtension.c_str(), {"CanRead", "CanIterate", "CanWrite"},
                            {{"\\a.txt", "alpha"}, {"\\b.txt", "beta"}}, gVfsCalls, gVfsInitializeFails);
}

class ContainerTest : public FArchiveManagerTest
{
protected:
    void SetUp() override
    {
        FArchiveManagerTest::SetUp();
        gVfsCalls = PluginCalls();
        gVfsInitializeFails = false;
    }
    // Joins the disk path of the container and a name inside it as "vfs:\\", folder, file name,
    // "\\" and inner name. Nothing is put between folder and file name, so the folder text must
    // bring its own closing separator. The inner name is given without a leading backslash.
    IPtr<FPath> inContainer(const std::string& container, const char* inner)
    {
        String text("vfs:\\\\");
        text.append(String(temp.path(container)->getFolder()));
        text.append(String(temp.path(container)->getName()));
        text.append16(u"\\\\");
        text.append(String(inner));
        return IPtr<FPath>::adopt(new FPath(text, kFile));
    }

    TempFolder temp;
};

// Follows a container from first use to removal. Opening a stream mounts it without a call to
// mount, a second file reuses that mount, and unmountUnused removes it once both streams are
// closed.
TEST_F(ContainerTest, VfsContainerIsMountedOnFirstUseAndReadThroughTheComponent)
{
    RegisteredProvider registered("H9 Test Container", &createTestProvider);
    temp.write("pack.h9vfs", "container bytes");
    FNFileSystem& files = FNFileSystem::instance();
    IPtr<FPath> path = inContainer("pack.h9vfs", "a.txt");
    EXPECT_EQ(manager().countEntries(), 0);
    FStream* stream = files.openStream(path, kStreamRead, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(manager().countEntries(), 1);
    EXPECT_EQ(gVfsCalls.initialize, 1);
    EXPECT_NE(gVfsCalls.container, nullptr);
    char buffer[8] = {};
    EXPECT_EQ(stream->readRaw(buffer, sizeof(buffer)), 5);
    EXPECT_EQ(std::string(buffer, 5), "alpha");
    FStream* again = files.openStream(inContainer("pack.h9vfs", "b.txt"), kStreamRead, nullptr);
    ASSERT_NE(again, nullptr) << "the mounted container is reused";
    // Still 1: opening b.txt must not start a second component for the same container.
    EXPECT_EQ(gVfsCalls.initialize, 1);
    EXPECT_TRUE(manager().getFileSystem(path)->isTypeOf("FRemovableFileSystem"));
    EXPECT_TRUE(files.isProtected(path)) << "plug-in file systems protect their content";
    manager().unmountUnused();
    EXPECT_EQ(manager().countEntries(), 1) << "streams are still open";
    files.closeStream(stream);
    files.closeStream(again);
    manager().unmountUnused();
    EXPECT_EQ(manager().countEntries(), 0);
    EXPECT_EQ(gVfsCalls.terminate, 1);
}

// Three ways to get no file system. With a foreign extension the component is not even
// initialised. With a missing file it is initialised and then terminated again. In the last case
// its own initialisation fails.
TEST_F(ContainerTest, ContainerOfAnotherTypeOrFailingComponentGivesNothing)
{
    RegisteredProvider registered("H9 Test Container", &createTestProvider);
    temp.write("pack.other", "x");
    temp.write("pack.h9vfs", "x");
    auto other = temp.path("pack.other");
    EXPECT_EQ(FArchiveManager::createVirtualFileSystem(other), nullptr);
    EXPECT_EQ(gVfsCalls.initialize, 0);
    auto missing = temp.path("missing.h9vfs");
    EXPECT_EQ(FArchiveManager::createVirtualFileSystem(missing), nullptr);
    EXPECT_EQ(gVfsCalls.initialize, 1);
    EXPECT_EQ(gVfsCalls.terminate, 1) << "a component initialised for nothing is terminated";
    gVfsInitializeFails = true;
    // This container file exists and has the right extension, which leaves the failing
    // initialisation as the reason for null.
    EXPECT_EQ(FArchiveManager::createVirtualFileSystem(temp.path("pack.h9vfs")), nullptr);
}

TEST_F(ContainerTest, ReadOnlyContainerFileGivesReadOnlyFileSystem)
{
    RegisteredProvider registered("H9 Test Container", &createTestProvider);
    temp.write("ro.h9vfs", "x");
    temp.write("rw.h9vfs", "x");
    // Takes away the write permission for owner, group and others. The provider declares CanWrite
    // for both containers, so the difference in capabilities below comes from the file's mode.
    ASSERT_EQ(::chmod(temp.native("ro.h9vfs").c_str(), 0444), 0);
    auto ro = IPtr<FPluginFileSystem>::adopt(
        static_cast<FPluginFileSystem*>(FArchiveManager::createVirtualFileSystem(temp.path("ro.h9vfs"))));
    auto rw = IPtr<FPluginFileSystem>::adopt(
        static_cast<FPluginFileSystem*>(FArchiveManager::createVirtualFileSystem(temp.path("rw.h9vfs"))));
    ASSERT_NE(ro, nullptr);
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(ro->getCapabilities(), FPluginFileSystem::kCanRead | FPluginFileSystem::kCanIterate);
    EXPECT_EQ(rw->getCapabilities(),
              FPluginFileSystem::kCanRead | FPluginFileSystem::kCanIterate | FPluginFileSystem::kCanWrite);
    // The missing capability must also take effect: creating a file in the container is refused.
    EXPECT_EQ(ro->createStream(plainPath("\\c.txt"), kStreamWrite, nullptr), nullptr);
}

} // namespace
} // namespace vorn
