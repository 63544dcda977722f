// Tests of the virtual file system: folder locations mapped below their root, archive locations
// reached unchanged through registered handlers, read-only refusal and paths that would leave
// the folder.
#include "storage/fvfilesystem.h"

#include "storage/fnfilesystem.h"
#include "storage/tests/filetesting.h"
#include "storage/tests/plugintesting.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vorn {
namespace {

// Virtual paths such as "\Sounds\a.wav" are handed to a file system laid over a temporary folder
// or over an archive, and the results are compared with what is on disk. For a folder, a path is
// first mapped below the root, then passed to the native file system, and entries that come back
// are turned into virtual paths again. For an archive, the location's type picks a registered
// factory, whose file system gets the paths unchanged. The archive factories share a global call
// counter, which has to be reset before it is checked.
IPtr<FPath> virtualPath(const char* text, uint16_t kind = kFile)
{
    String s;
    s.assignUtf8(text);
    return IPtr<FPath>::adopt(new FPath(s, kind));
}

std::string fullText(FPath* path)
{
    String full;
    path->getFullPath(full);
    return full.text8();
}

class FVFileSystemTest : public ::testing::Test
{
protected:
    // "secret.txt" lies beside "Data", not in it, so a path that escaped the root would find a
    // real file and the escape tests would notice.
    void SetUp() override
    {
        temp.makeFolder("Data");
        temp.makeFolder("Data/Sounds");
        temp.write("Data/Sounds/a.wav", "wave");
        temp.write("secret.txt", "outside");
    }
    // The root is "Data" and not the temporary folder itself, which leaves something outside the
    // root to protect.
    IPtr<FVFileSystem> over(bool readOnly)
    {
        return IPtr<FVFileSystem>::adopt(new FVFileSystem(temp.folder("Data"), readOnly));
    }

    TempFolder temp;
};

TEST_F(FVFileSystemTest, FolderLocationMapsVirtualPathsBelowTheRoot)
{
    IPtr<FVFileSystem> files = over(true);
    ASSERT_TRUE(files->isValid());
    EXPECT_EQ(files->getFlags(), FVFileSystem::kReadOnlyFlags);
    // Mapping swaps the virtual root for the native folder and yields a native path:
    // "\Sounds\a.wav" becomes "Data/Sounds/a.wav" below the temporary folder.
    IPtr<FPath> inner = files->toInnerPath(virtualPath("\\Sounds\\a.wav"));
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->isTypeOf("FNPath"));
    EXPECT_EQ(fullText(inner), fullText(temp.path("Data/Sounds/a.wav")));
    EXPECT_TRUE(files->exists(virtualPath("\\Sounds\\a.wav")));
    EXPECT_EQ(files->getFileSize(virtualPath("\\Sounds\\a.wav")), 4);

    IPtr<FFileIterator> it = IPtr<FFileIterator>::adopt(files->newIterator(virtualPath("\\Sounds", kFolder), 1));
    ASSERT_NE(it, nullptr);
    FPath* first = it->current();
    ASSERT_NE(first, nullptr) << "the first entry is current before any step";
    EXPECT_EQ(fullText(first), "\\Sounds\\a.wav");
    // The first next() answers the entry that was already current and does not skip it, so a plain
    // next() loop sees all entries. The second call finds the folder exhausted.
    FPath* entry = it->next();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(fullText(entry), "\\Sounds\\a.wav");
    EXPECT_EQ(it->next(), nullptr);
    // After reset() the next call answers the first entry again, even though the iterator had
    // reached its end.
    it->reset();
    ASSERT_NE(it->next(), nullptr);

    IPtr<FFileIterator> top = IPtr<FFileIterator>::adopt(files->newIterator(virtualPath("\\", kFolder), 1));
    ASSERT_NE(top, nullptr);
    FPath* sounds = top->next();
    ASSERT_NE(sounds, nullptr);
    // Below the root the path has a single backslash; joining root and name carelessly would give
    // "\\Sounds" with two.
    EXPECT_EQ(fullText(sounds), "\\Sounds");
    // A folder that does not exist gives no iterator at all, so callers have to check for null
    // before they step.
    EXPECT_EQ(files->newIterator(virtualPath("\\Missing", kFolder), 1), nullptr);
    EXPECT_EQ(files->countFiles(virtualPath("\\", kFolder), false, true, nullptr), 1);
}

TEST_F(FVFileSystemTest, ReadOnlyRefusesChangesButOpensStreams)
{
    IPtr<FVFileSystem> files = over(true);
    // Creating, deleting, making folders and renaming are refused before the disk is touched, as
    // the file that is still there shows. Opening for reading stays allowed.
    EXPECT_EQ(files->createStream(virtualPath("\\new.txt"), kStreamWrite, nullptr), nullptr);
    EXPECT_FALSE(files->deleteFile(virtualPath("\\Sounds\\a.wav")));
    EXPECT_FALSE(files->createFolder(virtualPath("\\New", kFolder)));
    EXPECT_FALSE(files->rename(virtualPath("\\Sounds\\a.wav"), ConstString(u"b.wav")));
    EXPECT_TRUE(temp.exists("Data/Sounds/a.wav"));
    FStream* stream = files->openStream(virtualPath("\\Sounds\\a.wav"), kStreamRead, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(files->closeStream(stream));

    // The same object is switched to writable. The stream below then goes to a folder "Made" that
    // does not exist yet and is created along the way.
    files->setWritable(true);
    FStream* created = files->createStream(virtualPath("\\Made\\new.txt"), kStreamWrite, nullptr);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->writeRaw("x", 1), 1);
    // Closed before the content is read back, so that the written byte has reached the file.
    EXPECT_TRUE(files->closeStream(created));
    EXPECT_EQ(temp.read("Data/Made/new.txt"), "x");
    IPtr<FPath> renamed = virtualPath("\\Made\\new.txt");
    EXPECT_TRUE(files->rename(renamed, ConstString(u"old.txt")));
    // A successful rename also changes the path object the caller passed in, so it keeps naming
    // the file that exists.
    EXPECT_EQ(fullText(renamed), "\\Made\\old.txt");
    EXPECT_TRUE(temp.exists("Data/Made/old.txt"));
}

TEST_F(FVFileSystemTest, PathsThatWouldLeaveTheFolderFail)
{
    // Writable on purpose: a refused deletion must come from the path and not from read-only mode.
    IPtr<FVFileSystem> files = over(false);
    // The first text climbs out directly. The second goes down one folder and up two, ending
    // beside "Data". The third would stay inside, but a "." part is refused as well. The last uses
    // forward slashes, which must count as separators too, or "x/../../secret.txt" would pass as
    // one odd name.
    const char* escapes[] = {"\\..\\secret.txt", "\\Sounds\\..\\..\\secret.txt", "\\.\\Sounds\\a.wav",
                             "\\..", "\\x/../../secret.txt"};
    for (const char* text : escapes) {
        SCOPED_TRACE(text);
        IPtr<FPath> path = virtualPath(text);
        EXPECT_EQ(files->toInnerPath(path), nullptr);
        EXPECT_FALSE(files->exists(path));
        EXPECT_EQ(files->openStream(path, kStreamRead, nullptr), nullptr);
        EXPECT_FALSE(files->deleteFile(path));
    }
    // The new name is checked like a path: one with ".." parts or a leading slash could move the
    // file out of the folder.
    EXPECT_FALSE(files->rename(virtualPath("\\Sounds\\a.wav"), ConstString(u"..\\..\\moved.wav")));
    EXPECT_FALSE(files->rename(virtualPath("\\Sounds\\a.wav"), ConstString(u"/tmp/moved.wav")));
    EXPECT_TRUE(temp.exists("secret.txt"));
    EXPECT_TRUE(temp.exists("Data/Sounds/a.wav"));
}

// A native name with a control character is one entry of its folder and reached as such.
TEST_F(FVFileSystemTest, NameWithAControlCharacterIsReached)
{
    // The tab is part of the native name. It has to survive the way to the disk and back, for
    // opening as well as for the new name in rename().
    temp.write("Data/Sounds/tab\tname.wav", "tab");
    IPtr<FVFileSystem> files = over(false);
    IPtr<FPath> path = virtualPath("\\Sounds\\tab\tname.wav");
    EXPECT_TRUE(files->exists(path));
    FStream* stream = files->openStream(path, kStreamRead, nullptr);
    ASSERT_NE(stream, nullptr);
    char content[8] = {};
    EXPECT_EQ(stream->readRaw(content, sizeof(content)), 3);
    EXPECT_EQ(std::string(content), "tab");
    // Closed first, so that the rename below does not meet a file that is still open.
    files->closeStream(stream);
    EXPECT_TRUE(files->rename(path, ConstString(u"new\tname.wav")));
    EXPECT_EQ(temp.read("Data/Sounds/new\tname.wav"), "tab");
}

TEST_F(FVFileSystemTest, InnerPathsBesideTheRootKeepTheirFolder)
{
    IPtr<FVFileSystem> files = over(true);
    // The native text of the root is also the beginning of "Database". The comparison has to end
    // at a separator; otherwise this path would turn into something like "base/x.wav". A path that
    // is not below the root comes back as it was.
    IPtr<FPath> besides = files->toVirtualPath(temp.path("Database/x.wav"));
    ASSERT_NE(besides, nullptr);
    EXPECT_EQ(fullText(besides), fullText(temp.path("Database/x.wav"))) << "\\Data does not begin \\Database";
}

// Handed to the archive file system made below and declared at namespace level, so it outlives
// file systems that refer to it.
PluginCalls gHandlerCalls;
int gFactoryCalls = 0;
FFileSystem* makeArchiveSystem(FPath*)
{
    ++gFactoryCalls;
    // detach() gives the reference away with the raw pointer, so the virtual file system that
    // asked for it becomes its owner.
    return makePluginFileSystem({"CanRead", "CanIterate"}, {{"\\in.txt", "inside"}}, gHandlerCalls).detach();
}
FFileSystem* makeNothing(FPath*)
{
    // Counts the call even though it fails, which lets the test tell "asked and failed" from "not
    // asked".
    ++gFactoryCalls;
    return nullptr;
}

// The two types differ by extension, which is what connects a location such as "pack.h9first" with
// its handlers. They live at namespace level because registration is given their addresses.
const FFileType kFirstType(u"H9 First", nullptr, u"h9first", nullptr, nullptr);
const FFileType kFailingType(u"H9 Failing", nullptr, u"h9fail", nullptr, nullptr);

TEST_F(FVFileSystemTest, ArchiveLocationsUseTheFirstHandlerOfTheirType)
{
    // Registrations outlast the test, so the flag keeps a repeated run in the same process from
    // adding the handlers twice.
    static bool registered = false;
    if (!registered) {
        // Order matters: the first type has a working factory in front of a failing one, the
        // second type the reverse.
        FVFileSystem::registerHandler(&kFirstType, &makeArchiveSystem);
        FVFileSystem::registerHandler(&kFirstType, &makeNothing);
        FVFileSystem::registerHandler(&kFailingType, &makeNothing);
        FVFileSystem::registerHandler(&kFailingType, &makeArchiveSystem);
        registered = true;
    }
    gFactoryCalls = 0;
    IPtr<FVFileSystem> archive = IPtr<FVFileSystem>::adopt(new FVFileSystem(temp.path("pack.h9first"), true));
    // The factory runs within the constructor, before any path is used, and the second handler is
    // not asked.
    EXPECT_EQ(gFactoryCalls, 1);
    ASSERT_TRUE(archive->isValid());
    IPtr<FPath> path = virtualPath("\\in.txt");
    IPtr<FPath> inner = archive->toInnerPath(path);
    EXPECT_EQ(fullText(inner), "\\in.txt") << "archive paths pass unchanged";
    EXPECT_TRUE(archive->exists(path));

    // Reset so that the count covers this one construction: 1 means the failing factory was asked
    // and the working one behind it was not.
    gFactoryCalls = 0;
    IPtr<FVFileSystem> failing = IPtr<FVFileSystem>::adopt(new FVFileSystem(temp.path("pack.h9fail"), true));
    EXPECT_EQ(gFactoryCalls, 1) << "a failing first handler is not followed by the second";
    EXPECT_FALSE(failing->isValid());

    // No handler knows this extension. The object still exists and answers each call with a
    // failure value: null, false or a size of 0. It is made writable, so the null from
    // createStream() is not due to read-only mode.
    IPtr<FVFileSystem> unknown = IPtr<FVFileSystem>::adopt(new FVFileSystem(temp.path("pack.h9none"), false));
    EXPECT_FALSE(unknown->isValid());
    EXPECT_FALSE(unknown->exists(path));
    EXPECT_EQ(unknown->openStream(path, kStreamRead, nullptr), nullptr);
    EXPECT_EQ(unknown->createStream(path, kStreamWrite, nullptr), nullptr);
    EXPECT_EQ(unknown->newIterator(virtualPath("\\", kFolder), 1), nullptr);
    EXPECT_EQ(unknown->getFileSize(path), 0);
    // Filled beforehand to show that a failed call leaves the caller's string untouched.
    String name(u"kept");
    EXPECT_FALSE(unknown->getVolumeName(path, name));
    EXPECT_EQ(std::string(name.text8()), "kept");

    IPtr<FVFileSystem> copy = IPtr<FVFileSystem>::adopt(static_cast<FVFileSystem*>(archive->clone()));
    // The clone shares the inner file system instead of asking the factory for another, so both
    // objects reach the same archive.
    EXPECT_EQ(copy->getInnerFileSystem(), archive->getInnerFileSystem());
    EXPECT_TRUE(copy->exists(path));
}

} // namespace
} // namespace vorn
