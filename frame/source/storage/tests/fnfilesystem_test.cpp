// Tests of the native file system on real files in a temporary folder: streams and the
// replacement of saved files, folders, names, listings, copies, moves and error codes.
#include "storage/fnfilesystem.h"

#include "collect/cmarray.h"
#include "collect/cmtime.h"
#include "collect/fmemorystream.h"
#include "storage/fdrives.h"
#include "storage/ffilestream.h"
#include "storage/fprogresshook.h"
#include "storage/temporaryfile.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vorn {
namespace {

FNFileSystem& files() { return FNFileSystem::instance(); }

std::u16string text(const ConstString& s) { return s.text16(); }

// Writes the content through a stream made by createStream and closes it.
bool save(FNPath* path, const std::string& content, int32_t mode = kStreamWrite)
{
    FStream* stream = files().createStream(path, mode, nullptr);
    if (!stream)
        return false;
    const bool written = stream->writeRaw(content.data(), int64_t(content.size())) == int64_t(content.size());
    return files().closeStream(stream) && written;
}

std::set<std::string> listNames(FNPath* folder)
{
    std::set<std::string> names;
    IPtr<FFileIterator> it = IPtr<FFileIterator>::adopt(files().newIterator(folder, 1));
    while (FPath* entry = it->next())
        names.insert(entry->getName().text8());
    return names;
}

TEST(FNFileSystem, CreateStreamMakesTheMissingFolders)
{
    TempFolder temp;
    IPtr<FNPath> path = temp.path("new/sub/take.wav");
    ASSERT_TRUE(save(path, "RIFF"));
    EXPECT_EQ(temp.read("new/sub/take.wav"), "RIFF");
    IPtr<FNPath> bare = IPtr<FNPath>::adopt(new FNPath(ConstString(u"take.wav"), kFile));
    EXPECT_EQ(files().createStream(bare, kStreamWrite, nullptr), nullptr);
}

TEST(FNFileSystem, SavingReplacesTheFileOnlyWhenClosedWithoutFault)
{
    TempFolder temp;
    temp.write("song.txt", "old version");
    IPtr<FNPath> path = temp.path("song.txt");

    FStream* stream = files().createStream(path, kStreamWrite, nullptr);
    ASSERT_NE(stream, nullptr);
    stream->writeRaw("new", 3);
    EXPECT_EQ(temp.read("song.txt"), "old version");
    static_cast<FFileStream*>(stream)->discard();
    EXPECT_FALSE(files().closeStream(stream));
    EXPECT_EQ(temp.read("song.txt"), "old version");

    stream = files().createStream(path, kStreamWrite, nullptr);
    ASSERT_NE(stream, nullptr);
    stream->writeRaw("broken", 6);
    static_cast<FFileStream*>(stream)->setError(ENOSPC);
    EXPECT_FALSE(files().closeStream(stream));
    EXPECT_EQ(temp.read("song.txt"), "old version");

    ASSERT_TRUE(save(path, "new version"));
    EXPECT_EQ(temp.read("song.txt"), "new version");
    // No temporary files are left behind.
    EXPECT_EQ(listNames(temp.folder()), std::set<std::string>{"song.txt"});
}

std::string hex(long number)
{
    char text[24];
    std::snprintf(text, sizeof(text), "%lx", number);
    return text;
}

TEST(FNFileSystem, ASaveRemovesTheTemporaryFilesOfItsNameOnlyThatAnEndedWriterLeft)
{
    TempFolder temp;
    temp.write("song.txt", "old");
    const pid_t ended = endedProcessId();
    ASSERT_GT(ended, 0);
    const std::string stale = ".song.txt." + hex(ended) + "-0-1f.tmp";
    temp.write(stale, "left by a crash");
    const std::vector<std::string> kept = {
        ".song.txt.1-0-1.tmp",                        // a running process may be writing it
        ".song.txt." + hex(ended) + "-0-1.tmp.bak",   // names of other forms
        ".song.txt." + hex(ended) + "-0.tmp",
        ".song.txt." + hex(ended) + "-0-1F.tmp",
        ".song.txt.0-0-1.tmp",
        "song.txt." + hex(ended) + "-0-1.tmp",
        ".other.txt." + hex(ended) + "-0-1.tmp",      // another file's
        ".song.txt.x." + hex(ended) + "-0-1.tmp",
        "song.txt.tmp" + std::to_string(ended),       // the registry's former form only
    };
    for (const std::string& name : kept)
        temp.write(name, "x");
    const std::string link = ".song.txt." + hex(ended) + "-2-3.tmp";
    ASSERT_EQ(::symlink("song.txt", temp.native(link).c_str()), 0);
    // Written long enough ago that a writer would have locked them.
    for (const std::string& name : std::vector<std::string>{stale, link})
        ASSERT_TRUE(makeOlder(temp.native(name), 120)) << name;
    for (const std::string& name : kept)
        ASSERT_TRUE(makeOlder(temp.native(name), 120)) << name;
    // One just made: its writer may not have locked it yet.
    const std::string fresh = ".song.txt." + hex(ended) + "-1-1.tmp";
    temp.write(fresh, "being written");
    ASSERT_TRUE(makeOlder(temp.native(fresh), 30));
    // This process's writer holds its own locked. Modified before the machine started, so that
    // the lock alone keeps it, however long this process has run.
    std::string ours;
    const int writing = createTemporaryBeside(temp.native("song.txt"), ours);
    ASSERT_GE(writing, 0);
    timespec up{};
    ASSERT_EQ(::clock_gettime(CLOCK_BOOTTIME, &up), 0);
    ASSERT_TRUE(makeOlder(ours, int(up.tv_sec) + 3600));

    ASSERT_TRUE(save(temp.path("song.txt"), "new"));
    EXPECT_EQ(temp.read("song.txt"), "new");
    EXPECT_FALSE(temp.exists(stale));
    for (const std::string& name : kept)
        EXPECT_TRUE(temp.exists(name)) << name;
    EXPECT_TRUE(temp.exists(link)) << "only plain files are removed";
    EXPECT_TRUE(temp.exists(fresh)) << "one modified in the last minute is kept";
    struct stat info;
    EXPECT_EQ(::lstat(ours.c_str(), &info), 0) << "this process may be writing it";
    ::close(writing);
}

// A writer in another process-number space (a container sharing the folder, another host) has a
// number that names no process here; its lock on its temporary keeps it.
TEST(FNFileSystem, ASaveKeepsATemporaryThatAnotherProcessHoldsLocked)
{
    TempFolder temp;
    temp.write("song.txt", "old");
    const pid_t ended = endedProcessId();
    ASSERT_GT(ended, 0);
    const std::string written = ".song.txt." + hex(ended) + "-0-1.tmp";
    temp.write(written, "being written elsewhere");
    ASSERT_TRUE(makeOlder(temp.native(written), 120));
    LockingProcess writer(temp.native(written));
    ASSERT_TRUE(writer.isLocked());

    ASSERT_TRUE(save(temp.path("song.txt"), "new"));
    EXPECT_TRUE(temp.exists(written));
    EXPECT_EQ(temp.read(written), "being written elsewhere");

    writer.end();
    ASSERT_TRUE(save(temp.path("song.txt"), "newer"));
    EXPECT_FALSE(temp.exists(written)) << "once its writer is gone, it goes";
}

// Other processes' cleaning finds a save's temporary locked while it is written.
TEST(FNFileSystem, ASavesTemporaryIsLockedUntilItIsClosed)
{
    TempFolder temp;
    FStream* stream = files().createStream(temp.path("song.txt"), kStreamWrite, nullptr);
    ASSERT_NE(stream, nullptr);
    std::set<std::string> names = listNames(temp.folder());
    ASSERT_EQ(names.size(), 1u);
    const int probe = ::open(temp.native(*names.begin()).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);
    EXPECT_TRUE(files().closeStream(stream));
    EXPECT_EQ(::flock(probe, LOCK_EX | LOCK_NB), 0) << "the closed save holds no lock";
    ::close(probe);
    EXPECT_EQ(listNames(temp.folder()), std::set<std::string>{"song.txt"});
}

TEST(FNFileSystem, SavingKeepsThePermissionsAndFollowsLinks)
{
    TempFolder temp;
    temp.write("real.txt", "a");
    ::chmod(temp.native("real.txt").c_str(), 0640);
    ASSERT_EQ(::symlink("real.txt", temp.native("link.txt").c_str()), 0);
    ASSERT_TRUE(save(temp.path("link.txt"), "b"));
    struct stat info;
    ASSERT_EQ(::lstat(temp.native("link.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(temp.read("real.txt"), "b");
    ASSERT_EQ(::stat(temp.native("real.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// A save keeps the extended attributes of the file it replaces (a tag a file manager gave it,
// an access list of a shared folder), where the file system keeps them.
TEST(FNFileSystem, SavingKeepsTheExtendedAttributes)
{
    TempFolder temp;
    temp.write("tagged.txt", "a");
    const std::string file = temp.native("tagged.txt");
    if (::setxattr(file.c_str(), "user.vorn.tag", "blue", 4, 0) != 0)
        GTEST_SKIP() << "the file system keeps no extended attributes: " << std::strerror(errno);
    ASSERT_TRUE(save(temp.path("tagged.txt"), "b"));
    EXPECT_EQ(temp.read("tagged.txt"), "b");
    char value[16] = {};
    EXPECT_EQ(::getxattr(file.c_str(), "user.vorn.tag", value, sizeof(value)), 4);
    EXPECT_EQ(std::string(value), "blue");
}

// A save through a link whose file is missing makes that file and keeps the link; a save
// through a loop of links is refused and leaves the links as they were.
TEST(FNFileSystem, SavingThroughADanglingLinkMakesItsFileAndALoopIsRefused)
{
    TempFolder temp;
    temp.makeFolder("sub");
    ASSERT_EQ(::symlink("sub/missing.txt", temp.native("dangling.txt").c_str()), 0);
    ASSERT_EQ(::symlink("dangling.txt", temp.native("chain.txt").c_str()), 0);
    ASSERT_TRUE(save(temp.path("chain.txt"), "made"));
    struct stat info;
    ASSERT_EQ(::lstat(temp.native("chain.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::lstat(temp.native("dangling.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(temp.read("sub/missing.txt"), "made");

    ASSERT_EQ(::symlink("loop-b", temp.native("loop-a").c_str()), 0);
    ASSERT_EQ(::symlink("loop-a", temp.native("loop-b").c_str()), 0);
    int32_t error = 0;
    FStream* loop = files().createStream(temp.path("loop-a"), kStreamWrite, &error);
    EXPECT_EQ(loop, nullptr);
    if (loop)
        files().closeStream(loop);
    EXPECT_EQ(error, ELOOP);
    ASSERT_EQ(::lstat(temp.native("loop-a").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(listNames(temp.folder()), (std::set<std::string>{"sub", "dangling.txt", "chain.txt", "loop-a", "loop-b"}));
}

// In a folder that anyone may write to and only owners may clear (sticky, as /tmp), a save
// follows a link only where the system follows one: a link of the writer or of the folder's
// owner. One that another user left there would have the save replace a file of the writer's
// elsewhere; it is refused with EACCES, and the file and the link stay as they were. Needs the
// right to give an entry away (root); skipped without it.
TEST(FNFileSystem, SavingThroughAnotherUsersLinkInASharedFolderIsRefused)
{
    constexpr uid_t kOther = 65534;
    const struct
    {
        const char* name;
        mode_t folderMode;
        bool folderOfOther;
        bool linkOfOther;
        bool followed;
    } cases[] = {
        {"other's link, shared folder", 01777, false, true, false},
        {"own link, shared folder", 01777, false, false, true},
        {"other's link, folder open to all but not sticky", 0777, false, true, true},
        {"link of the shared folder's owner", 01777, true, true, true},
    };
    for (const auto& c : cases) {
        TempFolder temp;
        temp.write("mine.txt", "kept");
        temp.makeFolder("shared");
        ASSERT_EQ(::chmod(temp.native("shared").c_str(), c.folderMode), 0) << c.name;
        ASSERT_EQ(::symlink(temp.native("mine.txt").c_str(), temp.native("shared/link.txt").c_str()), 0);
        if (c.linkOfOther && ::lchown(temp.native("shared/link.txt").c_str(), kOther, kOther) != 0)
            GTEST_SKIP() << "entries cannot be given to another user here";
        if (c.folderOfOther) {
            ASSERT_EQ(::chown(temp.native("shared").c_str(), kOther, kOther), 0) << c.name;
        }
        int32_t error = 0;
        FStream* stream = files().createStream(temp.path("shared/link.txt"), kStreamWrite, &error);
        const bool written = stream && stream->writeRaw("new", 3) == 3;
        const bool closed = stream && files().closeStream(stream);
        EXPECT_EQ(written && closed, c.followed) << c.name;
        EXPECT_EQ(temp.read("mine.txt"), c.followed ? "new" : "kept") << c.name;
        if (!c.followed) {
            EXPECT_EQ(error, EACCES) << c.name;
        }
        struct stat info;
        ASSERT_EQ(::lstat(temp.native("shared/link.txt").c_str(), &info), 0) << c.name;
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << c.name;
    }
}

// A chain of links is followed hop by hop: another user's link in a shared folder refuses the
// save also where the chain reaches it from a link of the writer's own.
TEST(FNFileSystem, SavingThroughAChainReachingAnotherUsersLinkInASharedFolderIsRefused)
{
    TempFolder temp;
    temp.write("mine.txt", "kept");
    temp.makeFolder("shared");
    ASSERT_EQ(::chmod(temp.native("shared").c_str(), 01777), 0);
    ASSERT_EQ(::symlink(temp.native("mine.txt").c_str(), temp.native("shared/planted.txt").c_str()), 0);
    if (::lchown(temp.native("shared/planted.txt").c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "entries cannot be given to another user here";
    ASSERT_EQ(::symlink("shared/planted.txt", temp.native("own.txt").c_str()), 0);
    int32_t error = 0;
    FStream* stream = files().createStream(temp.path("own.txt"), kStreamWrite, &error);
    EXPECT_EQ(stream, nullptr);
    if (stream)
        files().closeStream(stream);
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(temp.read("mine.txt"), "kept");
}

// With every change of mode skipped and no mask: 0 when a save over the private file keeps it
// private, 2 when the system refuses the filter, else 1. Runs in a child process.
int saveWithChangesOfModeSkipped(const TempFolder& temp)
{
    ::umask(0);
    if (!skipChangesOfMode())
        return 2;
    struct stat info;
    const bool saved = save(temp.path("private.txt"), "b");
    return saved && ::stat(temp.native("private.txt").c_str(), &info) == 0 && (info.st_mode & 0777) == 0600 ? 0 : 1;
}

// The new content of a file readable by its owner alone is never readable by others, not even
// between the temporary's making and its change of mode.
TEST(FNFileSystem, ASaveOverAPrivateFileIsPrivateFromItsMaking)
{
    TempFolder temp;
    temp.write("private.txt", "a");
    ::chmod(temp.native("private.txt").c_str(), 0600);
    EXPECT_EXIT(std::exit(saveWithChangesOfModeSkipped(temp)), ::testing::ExitedWithCode(0), "");
}

TEST(FNFileSystem, ReadOnlyFilesNeedTheMakeWritableBit)
{
    TempFolder temp;
    temp.write("locked.txt", "data");
    ::chmod(temp.native("locked.txt").c_str(), 0444);
    IPtr<FNPath> path = temp.path("locked.txt");
    int32_t error = 0;
    EXPECT_EQ(files().openStream(path, kStreamWrite, &error), nullptr);
    EXPECT_EQ(error, EROFS);
    EXPECT_EQ(FNFileSystem::mapNativeError(error), -2005) << "This disk is read only.";
    error = 0;
    EXPECT_EQ(files().createStream(path, kStreamWrite, &error), nullptr);
    EXPECT_EQ(error, EROFS);
    FStream* stream = files().openStream(path, kStreamWrite | kStreamMakeWritable, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(files().closeStream(stream));
    struct stat info;
    ::stat(temp.native("locked.txt").c_str(), &info);
    EXPECT_TRUE(info.st_mode & S_IWUSR);
    EXPECT_FALSE(files().setWritable(path, true));
    EXPECT_TRUE(files().setWritable(path, false));
    ::stat(temp.native("locked.txt").c_str(), &info);
    EXPECT_FALSE(info.st_mode & S_IWUSR);
    EXPECT_TRUE(files().deleteFile(path));
    EXPECT_FALSE(temp.exists("locked.txt"));
}

// A save replaces a file only where this user may write it: a file made read-only refuses even
// root, another user's file refuses whom its mode does not let write it.
TEST(FNFileSystem, ASaveIsRefusedWhereTheUserMayNotWriteTheFile)
{
    struct Case
    {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        uid_t user;
        bool refused;
    };
    const uid_t me = 1000;
    const gid_t mine = 1000;
    const gid_t shared = 2000;
    const Case cases[] = {
        {"own file", me, mine, 0644, me, false},
        {"own read-only file", me, mine, 0444, me, true},
        {"own file closed to the group", me, shared, 0604, me, false},
        {"another user's file", me + 1, me + 1, 0644, me, true},
        {"another user's file open to a group of the user", me + 1, shared, 0664, me, false},
        {"another user's file open to the user's group", me + 1, mine, 0660, me, false},
        {"another user's file open to all", me + 1, me + 1, 0646, me, false},
        {"another user's file open to the others, not the user's group", me + 1, shared, 0646, me, true},
        {"another user's file for root", me, mine, 0644, 0, false},
        {"a read-only file for root", me, mine, 0444, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct stat info = {};
        info.st_mode = S_IFREG | c.mode;
        info.st_uid = c.owner;
        info.st_gid = c.group;
        EXPECT_EQ(refusesSaving(info, c.user, {mine, shared}), c.refused);
    }
}

// Run as another user than the file's owner: 0 when the save was refused with the read-only
// error, 1 when it replaced the file, 2 when the user could not be taken, 3 for another error.
int saveAsNobody(const std::string& file)
{
    const uid_t nobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
        return 2;
    String text;
    text.assignUtf8(file.c_str());
    int32_t error = 0;
    FStream* stream = files().createStream(IPtr<FNPath>::adopt(new FNPath(text, kFile)), kStreamWrite, &error);
    if (!stream)
        return error == EROFS ? 0 : 3;
    stream->writeRaw("new", 3);
    files().closeStream(stream);
    return 1;
}

TEST(FNFileSystem, ASaveOverAnotherUsersFileIsRefusedAsReadOnly)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a file of another user, which only root can make here";
    // The other user must reach the folder, which the tests' own temporary folder does not let.
    std::string pattern = "/tmp/vorn-other-user-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string file = pattern + "/theirs.txt";
    std::ofstream(file) << "old";
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(pattern.c_str(), 0777), 0);
    EXPECT_EXIT(std::exit(saveAsNobody(file)), ::testing::ExitedWithCode(0), "");
    std::ifstream kept(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
}

// An access list that gives the user "nobody" its own permissions on the file: the owner may
// read and write, the group read, the others what is asked, and the mask lets the user's entry
// through as it is.
bool giveNobodyAccessList(const std::string& file, uint16_t nobody, uint16_t others)
{
    const auto entry = [](std::string& list, uint16_t tag, uint16_t permissions, uint32_t id) {
        const unsigned char bytes[] = {uint8_t(tag), uint8_t(tag >> 8), uint8_t(permissions), uint8_t(permissions >> 8),
                                       uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24)};
        list.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    };
    std::string list("\x02\0\0\0", 4);
    entry(list, 0x01, 6, UINT32_MAX);
    entry(list, 0x02, nobody, 65534);
    entry(list, 0x04, 4, UINT32_MAX);
    entry(list, 0x10, 6, UINT32_MAX);
    entry(list, 0x20, others, UINT32_MAX);
    return ::setxattr(file.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) == 0;
}

// The file's access list decides as the system does, whatever its mode shows: an entry of the
// user that withholds writing refuses the save though the others may write, one that grants it
// lets the save replace the file though the others may not.
TEST(FNFileSystem, ASaveOverAnotherUsersFileFollowsItsAccessList)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a file of another user, which only root can make here";
    struct Case
    {
        const char* name;
        uint16_t nobody;
        uint16_t others;
        int answer;
        const char* content;
    };
    const Case cases[] = {
        {"withheld from the user, open to the others", 4, 6, 0, "old"},
        {"granted to the user, closed to the others", 6, 4, 1, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string pattern = "/tmp/vorn-access-list-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        const std::string file = pattern + "/theirs.txt";
        std::ofstream(file) << "old";
        ASSERT_EQ(::chmod(pattern.c_str(), 0777), 0);
        std::error_code ignored;
        if (!giveNobodyAccessList(file, c.nobody, c.others)) {
            std::filesystem::remove_all(pattern, ignored);
            GTEST_SKIP() << "the file system keeps no access lists";
        }
        EXPECT_EXIT(std::exit(saveAsNobody(file)), ::testing::ExitedWithCode(c.answer), "");
        std::ifstream kept(file);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), c.content);
        std::filesystem::remove_all(pattern, ignored);
    }
}

TEST(FNFileSystem, OpensExistingFilesForReading)
{
    TempFolder temp;
    temp.write("a.bin", "0123456789");
    IPtr<FNPath> path = temp.path("a.bin");
    FStream* stream = files().openStream(path, kStreamRead | kStreamShareRead, nullptr);
    ASSERT_NE(stream, nullptr);
    FFileStream* file = static_cast<FFileStream*>(stream);
    EXPECT_EQ(files().getStreamSize(stream), 10);
    char buffer[4] = {};
    EXPECT_EQ(stream->seek(6, FStreamer::kSeekSet), 6);
    EXPECT_EQ(stream->readRaw(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_TRUE(file->isAtEnd());
    EXPECT_EQ(stream->readRaw(buffer, 4), 0);
    EXPECT_EQ(stream->seek(-1, FStreamer::kSeekSet), -1);
    EXPECT_TRUE(file->hasError());
    EXPECT_EQ(file->getError(true), EINVAL);
    EXPECT_TRUE(files().closeStream(stream));

    int32_t error = 0;
    EXPECT_EQ(files().openStream(temp.path("missing.bin"), kStreamRead, &error), nullptr);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(FNFileSystem::mapNativeError(error), -2002);
    EXPECT_EQ(files().openStream(temp.folder(), kStreamRead, nullptr), nullptr);
    EXPECT_EQ(files().openStream(temp.path(), kStreamRead, nullptr), nullptr);
}

// A FIFO, which an open would wait on until its other end came, is refused by every open and by
// a save, which would put a plain file in its place; a device, which may read without end, by
// every open for reading. The entries are left as they were, and no temporary beside them.
TEST(FNFileSystem, FifosAndDevicesToBeReadAreRefused)
{
    TempFolder temp;
    ASSERT_EQ(::mkfifo(temp.native("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", temp.native("zero").c_str()), 0);
    // Held open at both ends and holding more than a look at a file's first bytes reads, the
    // FIFO lets an open or a save that is not refused return rather than wait.
    const int bothEnds = ::open(temp.native("pipe").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(bothEnds, 0);
    const std::string waiting(4096, 'x');
    ASSERT_EQ(::write(bothEnds, waiting.data(), waiting.size()), ssize_t(waiting.size()));
    const struct
    {
        const char* name;
        int32_t mode;
    } cases[] = {
        {"pipe", kStreamRead},
        {"pipe", kStreamRead | kStreamShareRead | kStreamSequential},
        {"pipe", kStreamWrite},
        {"pipe", kStreamRead | kStreamWrite},
        {"zero", kStreamRead},
        {"zero", kStreamRead | kStreamShareRead | kStreamSequential},
        {"zero", kStreamRead | kStreamWrite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.mode));
        int32_t error = 0;
        FStream* stream = files().openStream(temp.path(c.name), c.mode, &error);
        EXPECT_EQ(stream, nullptr);
        EXPECT_EQ(error, EPERM);
        if (stream)
            files().closeStream(stream);
    }
    int32_t error = 0;
    FStream* stream = files().createStream(temp.path("pipe"), kStreamWrite, &error);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(error, EPERM);
    if (stream)
        files().closeStream(stream);
    ::close(bothEnds);
    struct stat info;
    ASSERT_EQ(::lstat(temp.native("pipe").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(listNames(temp.folder()), (std::set<std::string>{"pipe", "zero"}));
}

// The descriptor holding a read lease on the file of the lease test, which a break gives up.
int leaseHeld = -1;

void giveUpLease(int)
{
    ::fcntl(leaseHeld, F_SETLEASE, F_UNLCK);
}

// In a child process, as the lease's break signal is the process's: an open for writing of a file
// another holder has a read lease on (a file server sharing it) waits for the holder to give the
// lease up, as a system open does, rather than failing at once. 0 when the stream opened, 1 when
// it failed, 2 when no lease could be taken.
int openLeasedFile(const std::string& file, FPath* path)
{
    struct sigaction breaking = {};
    breaking.sa_handler = giveUpLease;
    if (::sigaction(SIGIO, &breaking, nullptr) != 0)
        return 2;
    leaseHeld = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (leaseHeld < 0 || ::fcntl(leaseHeld, F_SETLEASE, F_RDLCK) != 0)
        return 2;
    FStream* stream = files().openStream(path, kStreamWrite, nullptr);
    if (!stream)
        return 1;
    return files().closeStream(stream) ? 0 : 1;
}

TEST(FNFileSystem, AnOpenWaitsForALeaseOnTheFileToBeGivenUp)
{
    TempFolder temp;
    temp.write("leased.txt", "a");
    const std::string file = temp.native("leased.txt");
    const int probe = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    const bool leases = ::fcntl(probe, F_SETLEASE, F_RDLCK) == 0;
    ::close(probe);
    if (!leases)
        GTEST_SKIP() << "the file system grants no leases: " << std::strerror(errno);
    IPtr<FNPath> path = temp.path("leased.txt");
    EXPECT_EXIT(std::exit(openLeasedFile(file, path.get())), ::testing::ExitedWithCode(0), "");
}

class CancelHook : public FProgressHook
{
public:
    void advance(int32_t delta) override { advanced += delta; }
    void setValue(int32_t value) override
    {
        values++;
        if (cancelAt >= 0 && value >= cancelAt)
            cancel();
    }
    int64_t advanced = 0;
    int32_t values = 0;
    int32_t cancelAt = -1;
};

TEST(FNFileSystem, CancelledStreamsTouchNothing)
{
    TempFolder temp;
    temp.write("a.bin", "abcdef");
    FStream* stream = files().openStream(temp.path("a.bin"), kStreamRead | kStreamWrite, nullptr);
    ASSERT_NE(stream, nullptr);
    FFileStream* file = static_cast<FFileStream*>(stream);
    CancelHook hook;
    bool cancelled = false;
    hook.setCancelFlag(&cancelled);
    file->setProgress(&hook);
    char buffer[3];
    EXPECT_EQ(stream->readRaw(buffer, 3), 3);
    EXPECT_EQ(hook.advanced, 3);
    hook.cancel();
    EXPECT_EQ(stream->readRaw(buffer, 3), -1);
    EXPECT_EQ(stream->writeRaw("XYZ", 3), -1);
    file->setProgress(nullptr);
    EXPECT_TRUE(files().closeStream(stream));
    EXPECT_EQ(temp.read("a.bin"), "abcdef");
}

TEST(FNFileSystem, FindsDecomposedNamesByTheirPrecomposedSpelling)
{
    TempFolder temp;
    temp.write("caf\xc3\xa9.txt", "x"); // precomposed e-acute on disk
    String decomposed;
    decomposed.assignUtf8((temp.native() + "/cafe\xcc\x81.txt").c_str()); // e + combining acute
    IPtr<FNPath> path = IPtr<FNPath>::adopt(new FNPath(decomposed, kFile));
    ASSERT_EQ(path->getName().length(), 9);
    EXPECT_TRUE(files().exists(path));
    EXPECT_EQ(text(path->getName()), u"caf\u00e9.txt");
}

TEST(FNFileSystem, FolderExistsMarksTheKind)
{
    TempFolder temp;
    temp.makeFolder("dir");
    temp.write("file", "x");
    IPtr<FNPath> dir = temp.path("dir", kFile);
    EXPECT_TRUE(files().folderExists(dir));
    EXPECT_EQ(dir->getKind(), kFolder);
    IPtr<FNPath> file = temp.path("file");
    EXPECT_FALSE(files().folderExists(file));
    EXPECT_EQ(file->getKind(), kFile);
    EXPECT_TRUE(files().exists(file));
    EXPECT_FALSE(files().exists(temp.path("nothing")));
    EXPECT_FALSE(files().exists(nullptr));
}

TEST(FNFileSystem, RenamesInPlaceOrToAnAbsolutePathButNeverOverAnotherFile)
{
    TempFolder temp;
    temp.makeFolder("other");
    temp.write("a.txt", "A");
    temp.write("b.txt", "B");
    IPtr<FNPath> path = temp.path("a.txt");
    EXPECT_FALSE(files().rename(path, ConstString(u"b.txt")));
    EXPECT_EQ(temp.read("b.txt"), "B");
    ASSERT_TRUE(files().rename(path, ConstString(u"c d.txt")));
    EXPECT_EQ(text(path->getName()), u"c d.txt");
    EXPECT_EQ(temp.read("c d.txt"), "A");
    ASSERT_TRUE(files().rename(path, ConstString(u"e")));
    EXPECT_EQ(text(path->getName()), u"e");
    EXPECT_EQ(temp.read("e"), "A");
    String target;
    target.assignUtf8(temp.native("other/moved.txt").c_str());
    ASSERT_TRUE(files().rename(path, target));
    EXPECT_EQ(temp.read("other/moved.txt"), "A");
    EXPECT_EQ(path->compare(temp.path("other/moved.txt")), 0);
    for (const char16_t* escape : {u"..\\escaped.txt", u"sub\\x.txt", u"..", u".", u"\\", u"/"})
        EXPECT_FALSE(files().rename(path, ConstString(escape))) << String(escape).text8();
    EXPECT_EQ(listNames(temp.folder()), (std::set<std::string>{"b.txt", "other"}));
}

// The entry bears the name asked for already: the rename answers true and leaves it as it is,
// also where the new name spells the same path another way; another file of the name is refused.
TEST(FNFileSystem, ARenameToTheNameTheFileHasAnswersTrueAndKeepsIt)
{
    TempFolder temp;
    temp.makeFolder("sub");
    temp.write("sub/a.txt", "A");
    temp.write("sub/b.txt", "B");
    const std::string spellings[] = {"", temp.native("sub/a.txt"), temp.native("sub/./a.txt"),
                                     temp.native("sub//a.txt"), temp.native("sub/../sub/a.txt")};
    for (const std::string& spelling : spellings) {
        IPtr<FNPath> path = temp.path("sub/a.txt");
        String name(u"a.txt");
        if (!spelling.empty())
            name.assignUtf8(spelling.c_str());
        EXPECT_TRUE(files().rename(path, name)) << spelling;
        EXPECT_EQ(text(path->getName()), u"a.txt") << spelling;
        EXPECT_EQ(temp.read("sub/a.txt"), "A") << spelling;
    }
    EXPECT_EQ(listNames(temp.folder("sub")), (std::set<std::string>{"a.txt", "b.txt"}));
    IPtr<FNPath> path = temp.path("sub/a.txt");
    String other;
    other.assignUtf8(temp.native("sub/./b.txt").c_str());
    EXPECT_FALSE(files().rename(path, other));
    EXPECT_EQ(temp.read("sub/b.txt"), "B");
    EXPECT_FALSE(files().rename(temp.path("sub/gone.txt"), ConstString(u"gone.txt")));
}

// A rename to another spelling of the entry's own path (through a link to its folder, or "..")
// moves nothing, so the path goes on naming the entry as it did, where it took the other
// spelling without telling anyone following it.
TEST(FNFileSystem, ARenameToAnotherSpellingOfItsOwnPathLeavesThePathAsItWas)
{
    TempFolder temp;
    temp.makeFolder("sub");
    temp.write("sub/a.txt", "A");
    std::filesystem::create_directory_symlink(temp.native("sub"), temp.native("link"));
    for (const std::string& spelling : {temp.native("sub/../sub/a.txt"), temp.native("link/a.txt")}) {
        SCOPED_TRACE(spelling);
        IPtr<FNPath> path = temp.path("sub/a.txt");
        String name;
        name.assignUtf8(spelling.c_str());
        EXPECT_TRUE(files().rename(path, name));
        EXPECT_EQ(path->compare(temp.path("sub/a.txt")), 0);
        EXPECT_EQ(temp.read("sub/a.txt"), "A");
    }
}

TEST(FNFileSystem, MoveRefusesAnExistingDestination)
{
    TempFolder temp;
    temp.write("a", "A");
    temp.write("b", "B");
    IPtr<FNPath> a = temp.path("a");
    EXPECT_FALSE(files().move(a, temp.path("b"), true));
    EXPECT_EQ(temp.read("a"), "A");
    EXPECT_EQ(temp.read("b"), "B");
    EXPECT_FALSE(files().move(temp.path("none"), temp.path("c"), true));
    ASSERT_TRUE(files().move(a, temp.path("c"), true));
    EXPECT_EQ(temp.read("c"), "A");
    EXPECT_EQ(a->compare(temp.path("c")), 0);
}

// A new folder in /dev/shm where that lies on another file system than the temporary folder,
// else an empty path.
std::string folderOnAnotherFileSystem(const TempFolder& temp)
{
    std::string other = "/dev/shm/vorn-move-XXXXXX";
    if (::mkdtemp(other.data()) == nullptr)
        return {};
    struct stat here;
    struct stat there;
    if (::stat(temp.native().c_str(), &here) != 0 || ::stat(other.c_str(), &there) != 0
        || here.st_dev == there.st_dev) {
        std::filesystem::remove_all(other);
        return {};
    }
    return other;
}

// A move to another file system copies the file: a writer stopped part way through the copy (a
// crash, here the signal of a file-size limit) leaves no cut file under the destination's name,
// which would pass for the moved file and refuse the move's next try.
TEST(FNFileSystem, AMoveAcrossFileSystemsStoppedPartWayLeavesNoFileAtTheDestination)
{
    TempFolder temp;
    const std::string other = folderOnAnotherFileSystem(temp);
    if (other.empty())
        GTEST_SKIP() << "no folder in /dev/shm on another file system than the temporary folder's";
    const std::string source = other + "/take.wav";
    const std::string content(256 * 1024, 'w');
    {
        std::ofstream out(source, std::ios::binary);
        out << content;
    }
    IPtr<FNPath> from = IPtr<FNPath>::adopt(new FNPath(ConstString(source.c_str()), kFile));
    IPtr<FNPath> to = temp.path("take.wav");
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, +[](int) { std::_Exit(3); });
            rlimit cap{};
            ::getrlimit(RLIMIT_FSIZE, &cap);
            cap.rlim_cur = 64 * 1024;
            ::setrlimit(RLIMIT_FSIZE, &cap);
            files().move(from, to, false);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_FALSE(temp.exists("take.wav"));
    std::ifstream in(source, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) == content);
    EXPECT_TRUE(files().move(from, to, true));
    EXPECT_TRUE(temp.read("take.wav") == content);
    EXPECT_FALSE(std::filesystem::exists(source));
    std::filesystem::remove_all(other);
}

// A move to another file system keeps the file's mode whatever the process's mask, and its
// extended attributes, as a move within one does.
TEST(FNFileSystem, AMoveAcrossFileSystemsKeepsTheModeAndTheExtendedAttributes)
{
    TempFolder temp;
    const std::string other = folderOnAnotherFileSystem(temp);
    if (other.empty())
        GTEST_SKIP() << "no folder in /dev/shm on another file system than the temporary folder's";
    const std::string source = other + "/take.wav";
    std::ofstream(source) << "take";
    ASSERT_EQ(::chmod(source.c_str(), 0664), 0);
    const bool tagged = ::setxattr(source.c_str(), "user.vorn.tag", "blue", 4, 0) == 0;
    const mode_t mask = ::umask(022);
    const bool moved = files().move(IPtr<FNPath>::adopt(new FNPath(ConstString(source.c_str()), kFile)),
                                    temp.path("take.wav"), false);
    ::umask(mask);
    std::filesystem::remove_all(other);
    ASSERT_TRUE(moved);
    EXPECT_EQ(temp.read("take.wav"), "take");
    struct stat info;
    ASSERT_EQ(::stat(temp.native("take.wav").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
    char value[16] = {};
    if (tagged) {
        EXPECT_EQ(::getxattr(temp.native("take.wav").c_str(), "user.vorn.tag", value, sizeof(value)), 4);
        EXPECT_EQ(std::string(value), "blue");
    }
}

TEST(FNFileSystem, CopiesIntoAFolderOrToAFile)
{
    TempFolder temp;
    temp.makeFolder("Backup");
    temp.write("take.wav", "sound");
    IPtr<FPath> copied = files().copy(temp.path("take.wav"), temp.folder("Backup"), nullptr, nullptr);
    ASSERT_TRUE(copied);
    EXPECT_EQ(temp.read("Backup/take.wav"), "sound");
    EXPECT_EQ(static_cast<FNPath*>(copied.get())->compare(temp.path("Backup/take.wav")), 0);
    EXPECT_FALSE(files().copy(temp.path("take.wav"), temp.path("Backup/take.wav"), nullptr, nullptr));
    EXPECT_FALSE(files().copy(temp.folder("Backup"), temp.path("x"), nullptr, nullptr));
    EXPECT_FALSE(files().copy(temp.path("Backup", kFile), temp.path("y"), nullptr, nullptr));
    temp.write("empty", "");
    EXPECT_TRUE(files().copy(temp.path("empty"), temp.path("empty2"), nullptr, nullptr));
    EXPECT_TRUE(temp.exists("empty2"));
}

TEST(FNFileSystem, CancelledCopyLeavesNoDestination)
{
    TempFolder temp;
    temp.write("big", std::string(300000, 'x'));
    CancelHook hook;
    hook.cancelAt = 1;
    EXPECT_FALSE(files().copy(temp.path("big"), temp.path("copy"), &hook, nullptr));
    EXPECT_FALSE(temp.exists("copy"));
    EXPECT_EQ(hook.getCancelFlag(), nullptr);
    EXPECT_FALSE(hook.isActive());
    EXPECT_EQ(listNames(temp.folder()), std::set<std::string>{"big"});
}

// Puts a file of its own at the copy's destination at the first progress value, as another
// program saving there while the copy runs; cancels the copy there when asked to.
class WriterAtDestinationHook : public FProgressHook
{
public:
    WriterAtDestinationHook(const TempFolder& temp, bool cancelToo) : temp_(temp), cancelToo_(cancelToo) {}
    void setValue(int32_t value) override
    {
        if (value <= 0 || written_)
            return;
        written_ = true;
        temp_.write("copy", "theirs");
        if (cancelToo_)
            cancel();
    }

private:
    const TempFolder& temp_;
    const bool cancelToo_;
    bool written_ = false;
};

TEST(FNFileSystem, ACopyNeitherReplacesNorDeletesAFileThatCameToItsDestinationMeanwhile)
{
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "run to its end");
        TempFolder temp;
        temp.write("big", std::string(300000, 'x'));
        WriterAtDestinationHook hook(temp, cancelled);
        EXPECT_FALSE(files().copy(temp.path("big"), temp.path("copy"), &hook, nullptr));
        EXPECT_EQ(temp.read("copy"), "theirs");
        EXPECT_EQ(listNames(temp.folder()), (std::set<std::string>{"big", "copy"}));
    }
}

// Keeps the range and the last value a copy reports.
class RangeHook : public FProgressHook
{
public:
    void setMax(int32_t maximum) override { max = maximum; }
    void setValue(int32_t value) override { last = value; }
    int32_t max = -1;
    int32_t last = -1;
};

TEST(FNFileSystem, ACopyTakesAScaleBelowOneAsOne)
{
    TempFolder temp;
    temp.write("take", std::string(300000, 'x'));
    const struct
    {
        int32_t scale;
        int32_t reported;
    } cases[] = {{0, 300000}, {-7, 300000}, {1, 300000}, {10, 30000}};
    for (const auto& c : cases) {
        RangeHook hook;
        hook.setScale(c.scale);
        const std::string name = "copy" + std::to_string(c.scale);
        EXPECT_TRUE(files().copy(temp.path("take"), temp.path(name.c_str()), &hook, nullptr)) << c.scale;
        EXPECT_EQ(hook.max, c.reported) << c.scale;
        EXPECT_EQ(hook.last, c.reported) << c.scale;
        EXPECT_EQ(temp.read(name.c_str()), std::string(300000, 'x')) << c.scale;
    }
}

// A source whose reads fail after a number of bytes, as a failing disk or a removed medium.
class FailingReadStream : public FMemoryStream
{
public:
    FailingReadStream(const std::string& content, int64_t readable) : readable_(readable)
    {
        FMemoryStream::writeRaw(content.data(), int64_t(content.size()));
        rewind();
    }
    int64_t readRaw(void* buffer, int64_t size) override
    {
        // Reads within the readable bytes, and reads at the true end, go as usual.
        if (readable_ >= getSize())
            return FMemoryStream::readRaw(buffer, size);
        const int64_t allowed = std::min(size, readable_ - tell());
        if (allowed < size)
            failed_ = true;
        return allowed > 0 ? FMemoryStream::readRaw(buffer, allowed) : 0;
    }
    bool isOk() const override { return !failed_ && FMemoryStream::isOk(); }

private:
    int64_t readable_;
    bool failed_ = false;
};

// One file, "src", whose stream fails after a number of bytes.
class FailingSourceSystem : public FFileSystem
{
public:
    FailingSourceSystem(std::string content, int64_t readable) : content_(std::move(content)), readable_(readable) {}
    CmObject* clone() const override { return new FailingSourceSystem(content_, readable_); }
    bool exists(FPath*) override { return true; }
    int64_t getFileSize(FPath*) override { return int64_t(content_.size()); }
    FStream* openStream(FPath*, int32_t, int32_t*) override { return new FailingReadStream(content_, readable_); }
    bool closeStream(FStream* stream) override
    {
        if (stream)
            stream->release();
        return stream != nullptr;
    }

private:
    std::string content_;
    int64_t readable_;
};

TEST(FNFileSystem, ACopyWhoseSourceFailsToReadKeepsTheDestination)
{
    TempFolder temp;
    const std::string content(300000, 's');
    for (int64_t readable : {int64_t(0), int64_t(1000), int64_t(200000), int64_t(content.size()) - 1}) {
        SCOPED_TRACE(readable);
        temp.write("dst", "old");
        auto source = IPtr<FailingSourceSystem>::adopt(new FailingSourceSystem(content, readable));
        EXPECT_FALSE(FFileSystem::copyBetween(*source, temp.path("src"), files(), temp.path("dst"), nullptr, true,
                                              nullptr));
        EXPECT_EQ(temp.read("dst"), "old");
        EXPECT_FALSE(FFileSystem::copyBetween(*source, temp.path("src"), files(), temp.path("new"), nullptr, false,
                                              nullptr));
        EXPECT_FALSE(temp.exists("new"));
    }
    auto whole = IPtr<FailingSourceSystem>::adopt(new FailingSourceSystem(content, int64_t(content.size())));
    EXPECT_TRUE(FFileSystem::copyBetween(*whole, temp.path("src"), files(), temp.path("dst"), nullptr, true, nullptr));
    EXPECT_TRUE(temp.read("dst") == content) << "the whole source is copied";
}

TEST(FNFileSystem, CopyBetweenReplacesOnlyWithOverwrite)
{
    TempFolder temp;
    temp.write("src", "new");
    temp.write("dst", "old");
    EXPECT_FALSE(FFileSystem::copyBetween(files(), temp.path("src"), files(), temp.path("dst"), nullptr, false, nullptr));
    EXPECT_EQ(temp.read("dst"), "old");
    EXPECT_TRUE(FFileSystem::copyBetween(files(), temp.path("src"), files(), temp.path("dst"), nullptr, true, nullptr));
    EXPECT_EQ(temp.read("dst"), "new");

    temp.write("big", std::string(300000, 'y'));
    CancelHook hook;
    hook.cancelAt = 1;
    EXPECT_FALSE(FFileSystem::copyBetween(files(), temp.path("big"), files(), temp.path("dst"), &hook, true, nullptr));
    EXPECT_EQ(temp.read("dst"), "new");
}

TEST(FNFileSystem, RemovesFoldersWithTheirContentsButNotThroughLinks)
{
    TempFolder temp;
    temp.makeFolder("keep");
    temp.write("keep/precious", "p");
    temp.makeFolder("tree");
    temp.makeFolder("tree/sub");
    temp.write("tree/sub/a", "a");
    temp.write("tree/b", "b");
    ::chmod(temp.native("tree/b").c_str(), 0444);
    ASSERT_EQ(::symlink(temp.native("keep").c_str(), temp.native("tree/link").c_str()), 0);
    IPtr<FNPath> tree = temp.folder("tree");
    EXPECT_FALSE(files().removeFolder(tree, false));
    EXPECT_TRUE(files().removeFolder(tree, true));
    EXPECT_FALSE(temp.exists("tree"));
    EXPECT_EQ(temp.read("keep/precious"), "p");
}

TEST(FNFileSystem, ListsEntriesWithKindsAndFlags)
{
    TempFolder temp;
    temp.makeFolder("Audio");
    temp.write("Audio/take.wav", "12345");
    temp.write("Audio/a.lnk", "");
    temp.write("Audio/.hidden", "");
    temp.makeFolder("Audio/Sub");
    IPtr<FFileIterator> it = IPtr<FFileIterator>::adopt(files().newIterator(temp.folder("Audio"), 1));
    std::set<std::string> seen;
    while (FPath* entry = it->next()) {
        const std::string name = entry->getName().text8();
        EXPECT_TRUE(seen.insert(name).second);
        FNPath* path = static_cast<FNPath*>(entry);
        if (name == "take.wav") {
            EXPECT_TRUE(path->isFile());
            EXPECT_EQ(path->getCachedSize(), 5);
            EXPECT_TRUE(path->isInside(*temp.folder("Audio")));
        } else if (name == "a.lnk") {
            EXPECT_TRUE(path->isShortcut());
        } else if (name == ".hidden") {
            EXPECT_FALSE(path->isVisible());
        } else if (name == "Sub") {
            EXPECT_TRUE(path->isFolder());
        }
    }
    EXPECT_EQ(seen, (std::set<std::string>{"take.wav", "a.lnk", ".hidden", "Sub"}));
    it->reset();
    EXPECT_NE(it->current(), nullptr);
    IPtr<FNFileIterator> copy = IPtr<FNFileIterator>::adopt(static_cast<FNFileIterator*>(it->clone()));
    int32_t count = 0;
    while (copy->next())
        ++count;
    EXPECT_EQ(count, 4);
    EXPECT_NE(it->current(), nullptr);

    IPtr<FFileIterator> wild = IPtr<FFileIterator>::adopt(files().newIterator(temp.path("Audio/*.WAV"), 1));
    FPath* only = wild->next();
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(text(only->getName()), u"take.wav");
    EXPECT_EQ(wild->next(), nullptr);
}

// A star in a listed path is a wildcard only where the path names no folder: a folder whose own
// name holds one is listed as that folder; and of a pattern only "*" and "?" are wildcards, so
// that brackets in it stand for themselves.
TEST(FNFileSystem, ListingTakesOnlyStarsAndQuestionMarksAsWildcards)
{
    TempFolder temp;
    temp.makeFolder("Mix *final*");
    temp.write("Mix *final*/take.wav", "");
    temp.makeFolder("Mix 2 final");
    temp.write("Mix 2 final/other.wav", "");
    temp.makeFolder("Audio");
    for (const char* name : {"[a]b.wav", "ab.wav", "x.wav", "Take [1].wav", "Take 1.wav"})
        temp.write(std::string("Audio/") + name, "");
    struct Case
    {
        const char* folder;
        std::set<std::string> names;
    };
    const Case cases[] = {
        {"Mix *final*", {"take.wav"}},
        {"Audio/[a]*", {"[a]b.wav"}},
        {"Audio/Take [1]*", {"Take [1].wav"}},
        {"Audio/?b.wav*", {"ab.wav"}},
        {"Audio/*.WAV", {"[a]b.wav", "ab.wav", "x.wav", "Take [1].wav", "Take 1.wav"}},
    };
    for (const Case& one : cases) {
        IPtr<FFileIterator> it = IPtr<FFileIterator>::adopt(files().newIterator(temp.path(one.folder, kFolder), 1));
        std::set<std::string> listed;
        while (FPath* entry = it->next())
            listed.insert(entry->getName().text8());
        EXPECT_EQ(listed, one.names) << one.folder;
    }
}

// A native name may hold any byte but "/" and the zero byte: every entry a listing hands out
// has the native text of its file, opens it and saves over it, and so does a link's target.
TEST(FNFileSystem, EveryListedNameNamesItsOwnFile)
{
    TempFolder temp;
    const std::vector<std::string> names = {"plain.txt", "two words.txt", "a\\b.txt", "\\", "\xff\xfe.txt",
                                            "caf\xc3\xa9 #%?*.txt", "-lead", "trail.", "trail ", "Case.txt",
                                            "case.txt", "'quote\"", "\xc3(.wav", "\xed\xa0\x80.txt"};
    for (const std::string& name : names)
        temp.write(name, name);
    std::set<std::string> listed;
    IPtr<FFileIterator> it = IPtr<FFileIterator>::adopt(files().newIterator(temp.folder(), 1));
    while (FPath* entry = it->next()) {
        char native[FNFileSystem::kNativeTextSize];
        ASSERT_TRUE(FNFileSystem::getNativeText(*static_cast<FNPath*>(entry), native));
        const std::string name = std::string(native).substr(temp.native().size() + 1);
        listed.insert(name);
        FStream* stream = files().openStream(entry, kStreamRead, nullptr);
        ASSERT_NE(stream, nullptr) << name;
        char buffer[64] = {};
        const int64_t n = stream->readRaw(buffer, sizeof buffer);
        files().closeStream(stream);
        EXPECT_EQ(std::string(buffer, size_t(n < 0 ? 0 : n)), name);
        EXPECT_TRUE(save(static_cast<FNPath*>(entry), "saved " + name)) << name;
        EXPECT_EQ(temp.read(name), "saved " + name);
    }
    EXPECT_EQ(listed, std::set<std::string>(names.begin(), names.end()));

    ASSERT_EQ(::symlink("\xff\xfe.txt", temp.native("link.lnk").c_str()), 0);
    IPtr<FNPath> link = temp.path("link.lnk");
    ASSERT_TRUE(files().resolveShortcut(link));
    char native[FNFileSystem::kNativeTextSize];
    ASSERT_TRUE(FNFileSystem::getNativeText(*link, native));
    EXPECT_EQ(std::string(native), temp.native("\xff\xfe.txt"));
}

TEST(FNFileSystem, ListingOfAFolderTextOf258CharactersIsEmpty)
{
    std::u16string folder = u"\\" + std::u16string(257, u'a');
    IPtr<FNPath> path = IPtr<FNPath>::adopt(new FNPath(ConstString(folder.c_str()), kFolder));
    ASSERT_EQ(path->fullLength(), 258);
    IPtr<FFileIterator> it = IPtr<FFileIterator>::adopt(files().newIterator(path, 1));
    EXPECT_EQ(it->current(), nullptr);
    IPtr<FNPath> missing = IPtr<FNPath>::adopt(new FNPath(ConstString(u"/no/such/folder/here"), kFolder));
    IPtr<FFileIterator> none = IPtr<FFileIterator>::adopt(files().newIterator(missing, 1));
    EXPECT_EQ(none->next(), nullptr);
}

TEST(FNFileSystem, CountsFilesAndSizes)
{
    TempFolder temp;
    temp.makeFolder("a");
    temp.makeFolder("a/b");
    temp.write("x", "123");
    temp.write("a/y", "45");
    temp.write("a/b/z", "6");
    uint64_t total = 0;
    EXPECT_EQ(files().countFiles(temp.folder(), false, true, &total), 3);
    EXPECT_EQ(total, 6u);
    EXPECT_EQ(files().countFiles(temp.folder(), true, true, nullptr), 5);
    EXPECT_EQ(files().countFiles(temp.folder(), true, false, nullptr), 2);
}

TEST(FNFileSystem, MakesValidNames)
{
    String name(u"a:b*c");
    EXPECT_TRUE(files().makeValidName(name, 0, false));
    EXPECT_EQ(text(name), u"a_b_c");
    String plain(u"plain.txt");
    EXPECT_FALSE(files().makeValidName(plain, 0, true));
    String padded(u"  x  ");
    EXPECT_TRUE(files().makeValidName(padded, u'-', true));
    EXPECT_EQ(text(padded), u"x");
    String tooLong(std::u16string(300, u'l').c_str());
    EXPECT_TRUE(files().makeValidName(tooLong, 0, false));
    EXPECT_EQ(tooLong.length(), 260);
}

// A cut inside a character (between the halves of one beyond 16 bits, or between a letter and its
// combining accent) leaves it out whole.
TEST(FNFileSystem, AValidNameIsNotCutInsideACharacter)
{
    const struct
    {
        size_t before;
        std::u16string character;
        std::u16string expected;
    } cases[] = {
        {258, u"\U0001F3B5", std::u16string(258, u'l') + u"\U0001F3B5"},
        {259, u"\U0001F3B5", std::u16string(259, u'l')},
        {260, u"\U0001F3B5", std::u16string(260, u'l')},
        {258, u"e\u0301", std::u16string(258, u'l') + u"e\u0301"},
        {259, u"e\u0301", std::u16string(259, u'l')},
    };
    for (const auto& c : cases) {
        String name((std::u16string(c.before, u'l') + c.character + u"tail").c_str());
        EXPECT_TRUE(files().makeValidName(name, 0, false)) << c.before;
        EXPECT_EQ(text(name), c.expected) << c.before;
    }
}

TEST(FNFileSystem, MapsPlatformErrors)
{
    const std::pair<int32_t, int32_t> cases[] = {{0, 0},          {ENOENT, -2002}, {EACCES, -2006}, {EIO, -2001},
                                                 {ENOSPC, -2004}, {ENAMETOOLONG, -2003}, {EROFS, -2005}, {EPIPE, -2000}};
    for (const auto& [platform, code] : cases)
        EXPECT_EQ(FNFileSystem::mapNativeError(platform), code) << platform;
    String message;
    FNFileSystem::describeNativeError(0, message);
    EXPECT_EQ(text(message), u"No error occurred.");
    FNFileSystem::describeNativeError(ENOENT, message);
    EXPECT_FALSE(message.isEmpty());
}

TEST(FNFileSystem, EachFileErrorCodeHasItsOwnText)
{
    const std::pair<int32_t, std::string> cases[] = {
        {0, "No error occurred."},
        {EIO, "A reading/writing error occurred. This disk is not working normaly."},
        {ENOENT, "The file/folder could not be found at this location."},
        {ENAMETOOLONG, "This name is too long."},
        {ENOSPC, "This disk is full."},
        {EROFS, "This disk is read only."},
        {EACCES, "This operation is not allowed."},
        {EPIPE, "An unexpected error occurred. The system's description is: " + std::string(std::strerror(EPIPE))},
    };
    for (const auto& [platform, expected] : cases) {
        SCOPED_TRACE(platform);
        String message(u"before");
        FNFileSystem::describeFileError(platform, message);
        EXPECT_EQ(std::string(message.text8()), expected);
    }
}

TEST(FNFileSystem, PathsBeyondTheOldWindowsLimitAreWrittenAndRead)
{
    TempFolder temp;
    // Folders of 200 characters, deeper than 259 characters and than one name may be.
    std::string relative = std::string(200, 'a') + "/" + std::string(200, 'b') + "/song.vpr";
    ASSERT_GT(temp.native(relative).size(), 400u);
    IPtr<FNPath> path = temp.path(relative);
    ASSERT_TRUE(save(path, "long way down"));
    EXPECT_EQ(temp.read(relative), "long way down");
    EXPECT_TRUE(files().exists(path));
    FStream* stream = files().openStream(path, kStreamRead, nullptr);
    ASSERT_NE(stream, nullptr);
    char back[4] = {};
    EXPECT_EQ(stream->readRaw(back, 4), 4);
    EXPECT_EQ(std::string(back, 4), "long");
    EXPECT_TRUE(files().closeStream(stream));
}

TEST(FNFileSystem, APathBeyondTheSystemsLimitIsRefusedAsTooLongAndMakesNothing)
{
    TempFolder temp;
    std::string relative;
    while (temp.native(relative).size() <= size_t(FNPath::kMaxNativeLength))
        relative += std::string(200, 'n') + "/";
    relative += "song.vpr";
    IPtr<FNPath> path = temp.path(relative);
    ASSERT_GT(path->fullLength(), FNPath::kMaxNativeLength);
    int32_t error = 0;
    EXPECT_EQ(files().createStream(path, kStreamRead | kStreamWrite, &error), nullptr);
    EXPECT_EQ(error, ENAMETOOLONG);
    EXPECT_EQ(FNFileSystem::mapNativeError(error), -2003);
    EXPECT_FALSE(temp.exists(std::string(200, 'n'))) << "not even the first folder";
}

TEST(FNFileSystem, DeepFolderTreesAreMadeAndRemovedWithinTheStack)
{
    // 900 levels: the native text of one path each level would hold passes the thread's stack.
    TempFolder temp;
    std::string relative = "top";
    for (int level = 0; level < 900; ++level)
        relative += "/d";
    IPtr<FNPath> deepest = temp.folder(relative);
    ASSERT_LT(deepest->fullLength(), FNPath::kMaxNativeLength);
    ASSERT_TRUE(files().createFolder(deepest));
    EXPECT_TRUE(temp.exists(relative));
    IPtr<FNPath> top = temp.folder("top");
    EXPECT_TRUE(files().removeFolder(top, true));
    EXPECT_FALSE(temp.exists("top"));
}

TEST(FNFileSystem, AFileWhereAFolderIsNeededIsNoFolderFoundThere)
{
    TempFolder temp;
    temp.write("plain.txt", "a file");
    IPtr<FNPath> inside = temp.path("plain.txt/deeper/inside.bin");
    int32_t error = 0;
    EXPECT_EQ(files().createStream(inside, kStreamWrite, &error), nullptr);
    EXPECT_EQ(error, ENOTDIR);
    EXPECT_EQ(FNFileSystem::mapNativeError(error), -2002);
    IPtr<FNPath> folder = temp.folder("plain.txt/deeper");
    errno = 0;
    EXPECT_FALSE(files().createFolder(folder));
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_EQ(temp.read("plain.txt"), "a file");
}

// Drops the right to change the mode of entries owned by others; false when the system refuses.
bool dropOwnerOverride()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    data[0].effective &= ~(1u << CAP_FOWNER);
    return ::syscall(SYS_capset, &header, data) == 0;
}

TEST(FNFileSystem, MakingADeepEntryWritableClimbsItsReadOnlyFoldersWithinTheStack)
{
    // Entries of another user refuse the change, so each level asks its folder to become
    // writable first, up to a folder that already is: 900 levels pass the thread's stack when
    // each holds the native text of its path.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to give entries to another user";
    TempFolder temp;
    std::vector<std::string> levels{"top"};
    for (int level = 0; level < 900; ++level)
        levels.push_back(levels.back() + "/d");
    const std::string& relative = levels.back();
    IPtr<FNPath> deepest = temp.folder(relative);
    ASSERT_LT(deepest->fullLength(), FNPath::kMaxNativeLength);
    ASSERT_TRUE(files().createFolder(deepest));
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        const std::string native = temp.native(*level);
        ASSERT_EQ(::chown(native.c_str(), 65534, 65534), 0) << *level;
        ASSERT_EQ(::chmod(native.c_str(), 0555), 0) << *level;
    }
    EXPECT_EXIT(
        {
            if (!dropOwnerOverride())
                ::_exit(2);
            ::_exit(files().setWritable(deepest, true) ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    struct stat info;
    ASSERT_EQ(::stat(temp.native(relative).c_str(), &info), 0);
    EXPECT_FALSE(info.st_mode & S_IWUSR) << "nothing was changed";
}

TEST(FNFileSystem, DriveAndNetworkPathsHaveNoNativeForm)
{
    IPtr<FNPath> drive = IPtr<FNPath>::adopt(new FNPath(ConstString(u"C:\\pagefile.sys"), kFile));
    IPtr<FNPath> share = IPtr<FNPath>::adopt(new FNPath(ConstString(u"\\\\server\\share\\x"), kFile));
    char buffer[FNFileSystem::kNativeTextSize];
    EXPECT_FALSE(FNFileSystem::getNativeText(*drive, buffer));
    EXPECT_FALSE(FNFileSystem::getNativeText(*share, buffer));
    EXPECT_FALSE(files().exists(drive));
    EXPECT_EQ(files().createStream(drive, kStreamWrite, nullptr), nullptr);
    IPtr<FNPath> posix = IPtr<FNPath>::adopt(new FNPath(ConstString(u"/tmp/\u00fcber"), kFile));
    ASSERT_TRUE(FNFileSystem::getNativeText(*posix, buffer));
    EXPECT_EQ(std::string(buffer), "/tmp/\xc3\xbc" "ber");
}

TEST(FNFileSystem, ReadsFileTimesAndSizes)
{
    TempFolder temp;
    temp.write("f", "12345");
    CmTime modified;
    CmTime created;
    ASSERT_TRUE(files().getFileTimes(temp.path("f"), modified, created));
    const int64_t now = int64_t(::time(nullptr)) + CmTime::kUnixEpoch;
    EXPECT_LE(std::llabs(int64_t(modified.getSeconds()) - now), 60);
    EXPECT_EQ(files().getFileSize(temp.path("f")), 5);
    EXPECT_EQ(files().getFileSize(temp.folder()), 0);
    EXPECT_EQ(files().getFileSize(temp.path("none")), 0);
    EXPECT_FALSE(files().getFileTimes(temp.path("none"), modified, created));
}

// The folder "src" the copies read: a file in it and one in its folder "a".
void makeSourceFolder(TempFolder& temp)
{
    temp.makeFolder("src");
    temp.makeFolder("src/a");
    temp.write("src/a/file", "f");
    temp.write("src/top", "t");
}

TEST(FNFileSystem, CopiesFolderStructuresAndContents)
{
    TempFolder temp;
    makeSourceFolder(temp);
    temp.makeFolder("src/a/b");
    temp.makeFolder("dst");
    EXPECT_TRUE(files().copyFolderStructure(temp.folder("src"), temp.folder("dst")));
    EXPECT_TRUE(temp.exists("dst/a/b"));
    EXPECT_FALSE(temp.exists("dst/a/file"));

    temp.makeFolder("full");
    EXPECT_TRUE(files().copyFolderContents(temp.folder("src"), temp.folder("full"), -1));
    EXPECT_EQ(temp.read("full/a/file"), "f");
    EXPECT_EQ(temp.read("full/top"), "t");
    EXPECT_TRUE(temp.exists("full/a/b"));
    temp.makeFolder("shallow");
    EXPECT_TRUE(files().copyFolderContents(temp.folder("src"), temp.folder("shallow"), 0));
    EXPECT_TRUE(temp.exists("shallow/top"));
    EXPECT_FALSE(temp.exists("shallow/a"));
}

TEST(FNFileSystem, AFolderContentsCopyThatCannotMakeAPartSaysSoAndCopiesTheRest)
{
    TempFolder temp;
    makeSourceFolder(temp);
    // A file stands where the folder "a" goes: neither it nor what it holds can be made.
    temp.makeFolder("dst");
    temp.write("dst/a", "in the way");
    EXPECT_FALSE(files().copyFolderContents(temp.folder("src"), temp.folder("dst"), -1));
    EXPECT_EQ(temp.read("dst/a"), "in the way");
    EXPECT_EQ(temp.read("dst/top"), "t");
}

// A destination inside the source is not copied into itself: its listing would grow with every
// folder the copy makes there, nesting copies until the paths grow too long.
TEST(FNFileSystem, AFolderContentsCopyIntoAFolderInsideTheSourceLeavesThatFolderOut)
{
    TempFolder temp;
    makeSourceFolder(temp);
    temp.makeFolder("src/a/backup");
    EXPECT_TRUE(files().copyFolderContents(temp.folder("src"), temp.folder("src/a/backup"), -1));
    EXPECT_EQ(temp.read("src/a/backup/top"), "t");
    EXPECT_EQ(temp.read("src/a/backup/a/file"), "f");
    EXPECT_FALSE(temp.exists("src/a/backup/a/backup"));
    EXPECT_EQ(listNames(temp.folder("src/a/backup/a")), (std::set<std::string>{"file"}));
}

// A link inside the source back to the source or a folder inside it is not entered again: each
// copy of it would hold it once more, nesting copies until the paths grow too long. It is copied
// as a link to the copy's own folder, so that the copy does not lead back into the source. A link
// to a folder elsewhere is copied as a folder, as ever.
TEST(FNFileSystem, AFolderContentsCopyKeepsALinkBackToAFolderItIsCopyingAsALink)
{
    TempFolder temp;
    temp.makeFolder("src");
    temp.makeFolder("src/a");
    temp.write("src/a/file", "f");
    temp.makeFolder("elsewhere");
    temp.write("elsewhere/other", "o");
    std::filesystem::create_directory_symlink(temp.native("src"), temp.native("src/a/up"));
    std::filesystem::create_directory_symlink(temp.native("src/a"), temp.native("src/a/here"));
    std::filesystem::create_directory_symlink(temp.native("elsewhere"), temp.native("src/out"));
    temp.makeFolder("dst");
    EXPECT_TRUE(files().copyFolderContents(temp.folder("src"), temp.folder("dst"), -1));
    EXPECT_EQ(listNames(temp.folder("dst")), (std::set<std::string>{"a", "out"}));
    EXPECT_EQ(listNames(temp.folder("dst/a")), (std::set<std::string>{"file", "up", "here"}));
    const struct
    {
        const char* link;
        const char* copy;
    } links[] = {{"up", "dst"}, {"here", "dst/a"}};
    for (const auto& c : links) {
        SCOPED_TRACE(c.link);
        const std::string copied = temp.native("dst/a/") + c.link;
        ASSERT_TRUE(std::filesystem::is_symlink(copied));
        EXPECT_EQ(std::filesystem::canonical(copied), std::filesystem::canonical(temp.native(c.copy)));
    }
    EXPECT_FALSE(std::filesystem::is_symlink(temp.native("dst/out")));
    EXPECT_EQ(temp.read("dst/out/other"), "o");
}

// A link inside the source to a folder above it (the presets root above the folder copied, or
// one above the destination) would take the copy around the copied tree into everything beside
// it: it is copied as the link it is, and nothing beside the copied folder is copied.
TEST(FNFileSystem, AFolderContentsCopyKeepsALinkToAFolderAboveItAsALink)
{
    TempFolder temp;
    temp.makeFolder("presets");
    temp.makeFolder("presets/Mine");
    temp.makeFolder("presets/Mine/a");
    temp.write("presets/Mine/a/file", "f");
    temp.makeFolder("presets/Other");
    temp.write("presets/Other/x", "x");
    temp.makeFolder("out");
    temp.makeFolder("out/copy");
    temp.write("out/beside", "b");
    std::filesystem::create_directory_symlink(temp.native("presets"), temp.native("presets/Mine/a/root"));
    std::filesystem::create_directory_symlink("../../..", temp.native("presets/Mine/a/relative"));
    std::filesystem::create_directory_symlink(temp.native("out"), temp.native("presets/Mine/destination"));
    EXPECT_TRUE(files().copyFolderContents(temp.folder("presets/Mine"), temp.folder("out/copy"), -1));
    EXPECT_EQ(listNames(temp.folder("out/copy")), (std::set<std::string>{"a", "destination"}));
    EXPECT_EQ(listNames(temp.folder("out/copy/a")), (std::set<std::string>{"file", "root", "relative"}));
    for (const char* link : {"a/root", "a/relative", "destination"}) {
        SCOPED_TRACE(link);
        const std::string copied = temp.native("out/copy/") + link;
        ASSERT_TRUE(std::filesystem::is_symlink(copied));
        EXPECT_EQ(std::filesystem::read_symlink(copied),
                  std::filesystem::read_symlink(temp.native("presets/Mine/") + link));
    }
    EXPECT_EQ(temp.read("out/copy/a/file"), "f");
}

// A relative link to a folder above the copied one names another place from a copy at another
// depth: the copy's link leads to the folder the original leads to.
TEST(FNFileSystem, AFolderContentsCopyKeepsARelativeLinkAboveItLeadingToTheSameFolder)
{
    TempFolder temp;
    temp.makeFolder("presets");
    temp.makeFolder("presets/Mine");
    temp.makeFolder("presets/Mine/a");
    temp.makeFolder("out");
    temp.makeFolder("out/deeper");
    temp.makeFolder("out/deeper/copy");
    std::filesystem::create_directory_symlink("../..", temp.native("presets/Mine/a/root"));
    std::filesystem::create_directory_symlink("../../out", temp.native("presets/Mine/destination"));
    std::filesystem::create_directory_symlink("../../out/deeper/copy", temp.native("presets/Mine/copy"));
    EXPECT_TRUE(files().copyFolderContents(temp.folder("presets/Mine"), temp.folder("out/deeper/copy"), -1));
    const struct
    {
        const char* link;
        const char* target;
    } links[] = {{"a/root", "presets"}, {"destination", "out"}, {"copy", "out/deeper/copy"}};
    for (const auto& c : links) {
        SCOPED_TRACE(c.link);
        const std::string copied = temp.native("out/deeper/copy/") + c.link;
        ASSERT_TRUE(std::filesystem::is_symlink(copied));
        EXPECT_TRUE(std::filesystem::read_symlink(copied).is_relative());
        std::error_code dangling;
        EXPECT_EQ(std::filesystem::canonical(copied, dangling), std::filesystem::canonical(temp.native(c.target)));
    }
}

TEST(FNFileSystem, RemovesEmptyFolderTrees)
{
    TempFolder temp;
    temp.makeFolder("e");
    temp.makeFolder("e/x");
    temp.makeFolder("e/x/y");
    EXPECT_TRUE(files().removeEmptyFolders(temp.folder("e")));
    EXPECT_TRUE(temp.exists("e"));
    EXPECT_FALSE(temp.exists("e/x"));
    EXPECT_TRUE(files().isFolderEmpty(temp.folder("e")));
    temp.makeFolder("e/z");
    temp.write("e/z/file", "");
    EXPECT_FALSE(files().removeEmptyFolders(temp.folder("e")));
    EXPECT_TRUE(temp.exists("e/z/file"));
    EXPECT_FALSE(files().isFolderEmpty(temp.folder("e")));
}

TEST(FNFileSystem, FindsFilesAtAnyDepthAndFixesNameCase)
{
    TempFolder temp;
    temp.makeFolder("a");
    temp.makeFolder("a/b");
    temp.write("a/b/target.txt", "");
    temp.write("target.txt", "");
    temp.write("a/Target.txt", "");
    IPtr<CmArray> results = IPtr<CmArray>::adopt(new CmArray(0, 10));
    results->setOwnership(CmContainer::kTakesOver);
    EXPECT_TRUE(files().findFiles(ConstString(u"target.txt"), temp.folder(), *results));
    EXPECT_EQ(results->count(), 2);
    IPtr<FNPath> wrongCase = temp.path("a/TARGET.TXT");
    EXPECT_TRUE(files().fixNameCase(wrongCase));
    EXPECT_EQ(text(wrongCase->getName()), u"Target.txt");
    EXPECT_FALSE(files().fixNameCase(temp.path("a/none")));
}

// Names that differ only in case are two files here: a name spelt as one of them on disk keeps
// that spelling, whichever the listing finds first.
TEST(FNFileSystem, FixingTheNameCaseKeepsASpellingThatIsOnDisk)
{
    TempFolder temp;
    for (const char* name : {"Take.wav", "take.wav", "TAKE.wav"})
        temp.write(name, name);
    for (const char* name : {"Take.wav", "take.wav", "TAKE.wav"}) {
        IPtr<FNPath> path = temp.path(name);
        EXPECT_TRUE(files().fixNameCase(path)) << name;
        EXPECT_EQ(std::string(path->getName().text8()), name);
    }
}

TEST(FNFileSystem, ChangesTheExtension)
{
    TempFolder temp;
    temp.write("song.aif", "x");
    IPtr<FNPath> path = temp.path("song.aif");
    const FFileType wave(u"Wave", nullptr, u"wav", nullptr, nullptr);
    EXPECT_TRUE(files().changeExtension(path, wave));
    EXPECT_EQ(text(path->getName()), u"song.wav");
    EXPECT_TRUE(temp.exists("song.wav"));
    EXPECT_FALSE(temp.exists("song.aif"));
}

// A rename that cannot be made (a file of the new name is there, and a rename never replaces one)
// answers false and leaves both files, and the path naming the file as it still is.
TEST(FNFileSystem, AnExtensionChangeWhoseRenameFailsAnswersFalse)
{
    TempFolder temp;
    temp.write("song.aif", "aiff");
    temp.write("song.wav", "wave");
    IPtr<FNPath> path = temp.path("song.aif");
    const FFileType wave(u"Wave", nullptr, u"wav", nullptr, nullptr);
    EXPECT_FALSE(files().changeExtension(path, wave));
    EXPECT_EQ(text(path->getName()), u"song.aif");
    EXPECT_EQ(temp.read("song.aif"), "aiff");
    EXPECT_EQ(temp.read("song.wav"), "wave");
}

// A file that already has the type's extension needs no rename: the change answers true and
// leaves it as it is; a missing file of that name is no success.
TEST(FNFileSystem, AnExtensionChangeToTheExtensionAFileHasAnswersTrue)
{
    TempFolder temp;
    temp.write("song.wav", "wave");
    IPtr<FNPath> path = temp.path("song.wav");
    const FFileType wave(u"Wave", nullptr, u"wav", nullptr, nullptr);
    EXPECT_TRUE(files().changeExtension(path, wave));
    EXPECT_EQ(text(path->getName()), u"song.wav");
    EXPECT_EQ(temp.read("song.wav"), "wave");
    IPtr<FNPath> missing = temp.path("gone.wav");
    EXPECT_FALSE(files().changeExtension(missing, wave));
}

TEST(FNFolderWalker, VisitsEveryEntryWithoutFollowingLinks)
{
    TempFolder temp;
    temp.makeFolder("a");
    temp.makeFolder("a/b");
    temp.write("a/b/c", "");
    temp.write("d", "");
    ASSERT_EQ(::symlink(temp.native().c_str(), temp.native("a/loop").c_str()), 0);
    FNFolderWalker walker(temp.folder());
    std::multiset<std::string> names;
    while (FNPath* entry = walker.next())
        names.insert(entry->getName().text8());
    EXPECT_EQ(names, (std::multiset<std::string>{"a", "b", "c", "d", "loop"}));
    walker.restart();
    EXPECT_NE(walker.next(), nullptr);
}

TEST(FNFolderWalker, EachFolderIsListedByNameWhateverOrderTheFileSystemGives)
{
    TempFolder temp;
    for (const char* folder : {"Y", "X"})
        temp.makeFolder(folder);
    for (const char* file : {"c", "A", "b", "X/x2", "Y/y1", "X/x1", "e", "D"})
        temp.write(file, "");
    FNFolderWalker walker(temp.folder());
    std::string order;
    while (FNPath* entry = walker.next())
        order += (order.empty() ? "" : ",") + std::string(entry->getName().text8());
    // The root by name, then the folder found last first.
    EXPECT_EQ(order, "A,b,c,D,e,X,Y,y1,x1,x2");
}

TEST(FNFolderWalker, ARootInsideAnotherIsWalkedOnce)
{
    TempFolder temp;
    temp.makeFolder("a");
    temp.write("a/inner", "");
    temp.write("outer", "");
    CmArray roots;
    roots.setOwnership(CmContainer::kTakesOver);
    roots.add(new FNPath(*temp.path("a", kFolder)));
    roots.add(new FNPath(*temp.folder()));
    FNFolderWalker walker(roots);
    std::multiset<std::string> names;
    while (FNPath* entry = walker.next())
        names.insert(entry->getName().text8());
    EXPECT_EQ(names, (std::multiset<std::string>{"a", "inner", "outer"}));
}

TEST(FNFolderWalker, ADriveKindMaskWalksOnlyDrivesOfThoseKinds)
{
    CmArray discs;
    discs.setOwnership(CmContainer::kTakesOver);
    ASSERT_TRUE(files().listDrives(discs, kCompactDisc));
    if (discs.count() != 0)
        GTEST_SKIP() << "this machine has a compact disc mounted";
    // Without a drive of the kind there is nothing to walk, not the whole tree from "\".
    FNFolderWalker walker{uint32_t(kCompactDisc)};
    EXPECT_EQ(walker.next(), nullptr);
}

} // namespace
} // namespace vorn
