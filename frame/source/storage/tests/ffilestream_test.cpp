// Tests of the file stream's error state under a progress hook: a cancelled write fails the
// stream, the writer that checks it, and the save that would replace a file; and a stream that
// keeps an existing target, put in place where the file system has no move that refuses to
// replace; the move across file systems that such a stream may need; and the folder sync that
// makes a move's or a save's new name last; and a save with each of its calls failing in turn.
#include "storage/ffilestream.h"

#include "collect/fattributes.h"
#include "collect/fmemorystream.h"
#include "collect/fxmlattributearchive.h"
#include "storage/fnfilesystem.h"
#include "storage/fprogresshook.h"
#include "storage/tests/filetesting.h"
#include "failingcalls.h"
#include "seccompfilter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

namespace vorn {
namespace {

// Cancels once the writes it was told of reach the limit; at once for a limit of 0.
class CancelAfter : public FProgressHook
{
public:
    explicit CancelAfter(int64_t limit) : cancelled_(limit <= 0), limit_(limit) { setCancelFlag(&cancelled_); }
    void advance(int32_t delta) override
    {
        advanced_ += delta;
        if (advanced_ >= limit_)
            cancel();
    }

private:
    bool cancelled_;
    int64_t limit_;
    int64_t advanced_ = 0;
};

// A document of many lines, so that its writing takes many writes.
void fill(FAttributes& set)
{
    for (int32_t i = 0; i < 200; ++i) {
        const std::string name = "Entry" + std::to_string(i);
        set.setString8(ConstString(name.c_str()), "a value of some length to make the lines long", true);
    }
}

int64_t documentSize()
{
    auto set = IPtr<FAttributes>::adopt(new FAttributes);
    fill(*set);
    auto memory = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    FAttributesXmlArchive writer(*memory, FAttributesXmlArchive::kSaving);
    EXPECT_TRUE(writer.writeAttributes("Document", *set));
    return memory->getSize();
}

TEST(FFileStream, ACancelledWriteFailsTheStreamTheWriterAndTheSave)
{
    const int64_t size = documentSize();
    ASSERT_GT(size, 4000);
    // Before the first write, after it, halfway and three quarters through.
    for (const int64_t limit : {int64_t(0), int64_t(1), size / 2, size * 3 / 4}) {
        SCOPED_TRACE(limit);
        TempFolder temp;
        temp.write("doc.xml", "the good version");
        FNFileSystem& files = FNFileSystem::instance();
        FStream* stream = files.createStream(temp.path("doc.xml"), kStreamWrite, nullptr);
        ASSERT_NE(stream, nullptr);
        auto* file = static_cast<FFileStream*>(stream);
        CancelAfter hook(limit);
        file->setProgress(&hook);
        auto set = IPtr<FAttributes>::adopt(new FAttributes);
        fill(*set);
        bool written;
        {
            // As the document writers do: the archive leaves the write results to the stream.
            FAttributesXmlArchive writer(*stream, FAttributesXmlArchive::kSaving);
            written = writer.writeAttributes("Document", *set) && stream->isOk();
        }
        EXPECT_FALSE(stream->isOk());
        EXPECT_TRUE(file->hasError());
        EXPECT_EQ(file->getError(true), ECANCELED);
        EXPECT_FALSE(written);
        file->setProgress(nullptr);
        EXPECT_FALSE(files.closeStream(stream)) << "a cancelled save is no save";
        EXPECT_EQ(temp.read("doc.xml"), "the good version");
        // The temporary file is gone with what was written to it.
        const auto entries = std::filesystem::directory_iterator(temp.native());
        EXPECT_EQ(std::distance(std::filesystem::begin(entries), std::filesystem::end(entries)), 1);
    }
}

// From now on the system calls answer the error without being made: renameat2 always, link too
// when asked. For a child process only: the filter cannot be taken off.
bool refuseCalls(int renameError, int linkError)
{
    sock_filter refuse[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | uint32_t(renameError)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_link, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, linkError != 0 ? SECCOMP_RET_ERRNO | uint32_t(linkError) : SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    return installSeccompFilter(refuse);
}

// A stream that keeps an existing target writes "new" over the path and closes; answers 0 when
// the close succeeds, 1 when it fails, with 10 times the recorded error added, 2 when the
// system refuses the filter or the stream cannot be made. Runs in a child process.
int placeUnderRefusedCalls(const TempFolder& temp, int renameError, int linkError)
{
    if (!refuseCalls(renameError, linkError))
        return 2;
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = files.createStream(temp.path("take.wav"), kStreamWrite, nullptr);
    if (!stream)
        return 2;
    auto* file = static_cast<FFileStream*>(stream);
    file->keepExistingTarget();
    const bool written = stream->writeRaw("new", 3) == 3;
    const bool closed = written && file->close();
    const int32_t error = file->getError(true);
    files.closeStream(stream);
    return closed ? 0 : 1 + 10 * error;
}

// Where the move that refuses to replace is refused itself (EINVAL on NFS, ENOSYS without the
// call), the file is put in place all the same, an existing target is kept and the close fails
// with EEXIST; where no second link can be made either, or the move is refused as one across
// file systems, the file is put in place by the other ways. No temporary is left.
TEST(FFileStream, AStreamKeepingAnExistingTargetIsPutInPlaceWithoutTheNoReplaceMove)
{
    const struct
    {
        int renameError;
        int linkError;
        bool existing;
        int outcome;
    } cases[] = {
        {EINVAL, 0, false, 0},
        {ENOSYS, 0, false, 0},
        {EINVAL, 0, true, 1 + 10 * EEXIST},
        {ENOSYS, 0, true, 1 + 10 * EEXIST},
        {EINVAL, EPERM, false, 0},
        {EINVAL, EPERM, true, 1 + 10 * EEXIST},
        {EXDEV, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.renameError << " " << c.linkError << " " << c.existing);
        TempFolder temp;
        if (c.existing)
            temp.write("take.wav", "another program's file");
        EXPECT_EXIT(std::_Exit(placeUnderRefusedCalls(temp, c.renameError, c.linkError)),
                    ::testing::ExitedWithCode(c.outcome), "");
        if (c.outcome == 0)
            EXPECT_EQ(temp.read("take.wav"), "new");
        else if (c.existing)
            EXPECT_EQ(temp.read("take.wav"), "another program's file");
        else
            EXPECT_FALSE(temp.exists("take.wav"));
        const auto entries = std::filesystem::directory_iterator(temp.native());
        const bool inPlace = c.existing || c.outcome == 0;
        EXPECT_EQ(std::distance(std::filesystem::begin(entries), std::filesystem::end(entries)), inPlace ? 1 : 0);
    }
}

// From now on renameat2 answers EXDEV without being made, as a move across file systems; an
// open of a folder (O_DIRECTORY) answers folderError when that is not 0. For a child process
// only: the filter cannot be taken off.
bool refuseMoveAcrossFileSystems(int folderError)
{
    sock_filter refuse[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | uint32_t(EXDEV)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_DIRECTORY, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, folderError != 0 ? SECCOMP_RET_ERRNO | uint32_t(folderError) : SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    return installSeccompFilter(refuse);
}

// A move across file systems removes the old name only once the new name is on the disk, its
// folder synced with it: where that folder cannot be synced the move fails with the sync's
// error, the file stays under its old name and the copy goes. Each case runs in a child
// process, which answers 0 for a move made, 1 with 10 times errno added for a move refused, 2
// when the system refuses the filter.
TEST(MoveWithoutReplacing, AMoveAcrossFileSystemsKeepsTheOldNameUntilTheNewFolderIsSynced)
{
    const struct
    {
        int folderError;
        int outcome;
    } cases[] = {{0, 0}, {EACCES, 1 + 10 * EACCES}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folderError);
        TempFolder temp;
        temp.makeFolder("Recording");
        temp.makeFolder("Audio");
        temp.write("Recording/take.wav", "take");
        const std::string from = temp.native("Recording/take.wav");
        const std::string to = temp.native("Audio/take.wav");
        const auto move = [&] {
            if (!refuseMoveAcrossFileSystems(c.folderError))
                return 2;
            return moveWithoutReplacing(from.c_str(), to.c_str()) ? 0 : 1 + 10 * errno;
        };
        EXPECT_EXIT(std::_Exit(move()), ::testing::ExitedWithCode(c.outcome), "");
        const bool moved = c.outcome == 0;
        EXPECT_EQ(temp.exists("Recording/take.wav"), !moved);
        EXPECT_EQ(temp.exists("Audio/take.wav"), moved);
        EXPECT_EQ(temp.read(moved ? "Audio/take.wav" : "Recording/take.wav"), "take");
        const auto entries = std::filesystem::directory_iterator(temp.native("Audio"));
        EXPECT_EQ(std::distance(std::filesystem::begin(entries), std::filesystem::end(entries)), moved ? 1 : 0);
    }
}

// A move within one file system syncs the new name's folder once the file has that name. Where
// that sync fails after a rename the old name is gone already and the move is made; where the
// move is a second link, whose old name is removed after it, a failed sync fails the move with
// the sync's error and keeps the file under its old name only. Each case runs in a child process.
TEST(MoveWithoutReplacing, AMoveSyncsTheNewNamesFolderAndFailsOnlyWhereTheOldNameIsLeft)
{
    const struct
    {
        const char* name;
        int renameError;
        int syncError;
        int outcome;
    } cases[] = {
        {"renamed", 0, 0, kDoneFolderSynced},
        {"renamed, sync refused", 0, EIO, kDoneFolderSynced},
        {"linked", EINVAL, 0, kDoneFolderSynced},
        {"linked, sync refused", EINVAL, EIO, kFailedWithTheSyncsError},
        {"copied", EXDEV, 0, kDoneFolderSynced},
        {"copied, sync refused", EXDEV, EIO, kFailedWithTheSyncsError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        temp.makeFolder("Recording");
        temp.makeFolder("Audio");
        temp.write("Recording/take.wav", "take");
        const std::string from = temp.native("Recording/take.wav");
        const std::string to = temp.native("Audio/take.wav");
        const auto move = [&] {
            if (!trapSyncs(to.c_str(), c.syncError, c.renameError))
                return int(kFilterRefused);
            return syncOutcome(moveWithoutReplacing(from.c_str(), to.c_str()));
        };
        EXPECT_EXIT(std::_Exit(move()), ::testing::ExitedWithCode(c.outcome), "");
        const bool moved = c.outcome == kDoneFolderSynced;
        EXPECT_EQ(temp.exists("Recording/take.wav"), !moved);
        EXPECT_EQ(temp.exists("Audio/take.wav"), moved);
        EXPECT_EQ(temp.read(moved ? "Audio/take.wav" : "Recording/take.wav"), "take");
    }
}

// A save renames its temporary over the old file, and a published stream made its name with a
// link: both sync the folder once the file is at its name. The old file is gone by then, so a
// failed sync leaves the save made. Each case runs in a child process.
TEST(FFileStream, ASaveSyncsTheFolderOnceTheFileIsAtItsName)
{
    const struct
    {
        const char* name;
        bool published;
        int syncError;
    } cases[] = {
        {"renamed over", false, 0},
        {"renamed over, sync refused", false, EIO},
        {"published", true, 0},
        {"published, sync refused", true, EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        if (!c.published)
            temp.write("song.vpr", "the good version");
        const std::string target = temp.native("song.vpr");
        const auto save = [&] {
            FNFileSystem& files = FNFileSystem::instance();
            FStream* stream = files.createStream(temp.path("song.vpr"), kStreamWrite, nullptr);
            if (!stream || !trapSyncs(target.c_str(), c.syncError, 0))
                return int(kFilterRefused);
            auto* file = static_cast<FFileStream*>(stream);
            bool done = stream->writeRaw("new", 3) == 3 && (!c.published || file->publishAtTarget());
            done = file->close() && done;
            files.closeStream(stream);
            return syncOutcome(done);
        };
        EXPECT_EXIT(std::_Exit(save()), ::testing::ExitedWithCode(kDoneFolderSynced), "");
        EXPECT_EQ(temp.read("song.vpr"), "new");
        const auto entries = std::filesystem::directory_iterator(temp.native());
        EXPECT_EQ(std::distance(std::filesystem::begin(entries), std::filesystem::end(entries)), 1);
    }
}

// The folder of a file being written removed before the stream closes (a clean-up in a file
// manager during a long save or a recording): closing still puts what was written at the target,
// the folder made again, also for a stream that keeps an existing target. Where the folder
// cannot be made again (a file stands in its place) the close fails and that file stays.
TEST(FFileStream, AFileWhoseFolderWasRemovedWhileItWasWrittenIsStillPutInPlace)
{
    const struct
    {
        bool keepExisting;
        bool fileInItsPlace;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keepExisting << " " << c.fileInItsPlace);
        TempFolder temp;
        temp.makeFolder("Audio");
        FNFileSystem& files = FNFileSystem::instance();
        FStream* stream = files.createStream(temp.path("Audio/take.wav"), kStreamWrite, nullptr);
        ASSERT_NE(stream, nullptr);
        auto* file = static_cast<FFileStream*>(stream);
        if (c.keepExisting)
            file->keepExistingTarget();
        const std::string first(100000, 'a');
        ASSERT_EQ(stream->writeRaw(first.data(), int64_t(first.size())), int64_t(first.size()));
        std::filesystem::remove_all(temp.native("Audio"));
        if (c.fileInItsPlace)
            temp.write("Audio", "not a folder");
        ASSERT_EQ(stream->writeRaw("end", 3), 3);
        EXPECT_EQ(files.closeStream(stream), !c.fileInItsPlace);
        if (c.fileInItsPlace) {
            EXPECT_EQ(temp.read("Audio"), "not a folder");
            continue;
        }
        ASSERT_TRUE(temp.exists("Audio/take.wav"));
        EXPECT_EQ(temp.read("Audio/take.wav"), first + "end");
        const auto entries = std::filesystem::directory_iterator(temp.native("Audio"));
        EXPECT_EQ(std::distance(std::filesystem::begin(entries), std::filesystem::end(entries)), 1);
    }
}

// A save whose temporary lost its name while it was written (a cleaner removed it) goes to a new
// temporary: the file it replaces keeps its mode and its extended attributes all the same.
TEST(FFileStream, AFileWhoseTemporaryLostItsNameKeepsTheReplacedFilesAttributes)
{
    TempFolder temp;
    temp.makeFolder("Audio");
    temp.write("Audio/take.wav", "old");
    const std::string target = temp.native("Audio/take.wav");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    if (::setxattr(target.c_str(), "user.vorn.tag", "blue", 4, 0) != 0)
        GTEST_SKIP() << "the file system keeps no extended attributes: " << std::strerror(errno);
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = files.createStream(temp.path("Audio/take.wav"), kStreamWrite, nullptr);
    ASSERT_NE(stream, nullptr);
    std::string temporary;
    for (const auto& entry : std::filesystem::directory_iterator(temp.native("Audio")))
        if (entry.path().string() != target)
            temporary = entry.path().string();
    ASSERT_FALSE(temporary.empty());
    ASSERT_TRUE(std::filesystem::remove(temporary));
    ASSERT_EQ(stream->writeRaw("new", 3), 3);
    ASSERT_TRUE(files.closeStream(stream));
    EXPECT_EQ(temp.read("Audio/take.wav"), "new");
    struct stat info;
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    char value[16] = {};
    EXPECT_EQ(::getxattr(target.c_str(), "user.vorn.tag", value, sizeof(value)), 4);
    EXPECT_EQ(std::string(value), "blue");
}

// Whether closing could still put the temporary in place, after what another program did to
// it: nothing, its folder removed, its name taken by another file, the name removed and a new
// file made there.
TEST(FFileStream, TheTemporaryIsInPlaceUntilItsFolderOrNameIsTakenAway)
{
    enum class Done
    {
        kNothing,
        kFolderRemoved,
        kNameTaken,
        kNameMadeAnew,
    };
    const struct
    {
        Done done;
        bool inPlace;
    } cases[] = {
        {Done::kNothing, true},
        {Done::kFolderRemoved, false},
        {Done::kNameTaken, false},
        {Done::kNameMadeAnew, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.done));
        TempFolder temp;
        temp.makeFolder("Audio");
        FNFileSystem& files = FNFileSystem::instance();
        FStream* stream = files.createStream(temp.path("Audio/take.wav"), kStreamWrite, nullptr);
        ASSERT_NE(stream, nullptr);
        auto* file = static_cast<FFileStream*>(stream);
        std::string temporary;
        for (const auto& entry : std::filesystem::directory_iterator(temp.native("Audio")))
            temporary = entry.path().string();
        ASSERT_FALSE(temporary.empty());
        if (c.done == Done::kFolderRemoved)
            std::filesystem::remove_all(temp.native("Audio"));
        if (c.done == Done::kNameTaken) {
            temp.write("Audio/other", "another");
            std::filesystem::rename(temp.native("Audio/other"), temporary);
        }
        if (c.done == Done::kNameMadeAnew) {
            std::filesystem::remove(temporary);
            temp.write(temporary.substr(temp.native().size() + 1), "another");
        }
        EXPECT_EQ(file->isTemporaryInPlace(), c.inPlace);
        file->discard();
        files.closeStream(stream);
    }
    TempFolder temp;
    temp.write("plain", "read");
    FStream* reader = FNFileSystem::instance().openStream(temp.path("plain"), kStreamRead, nullptr);
    ASSERT_NE(reader, nullptr);
    EXPECT_FALSE(static_cast<FFileStream*>(reader)->isTemporaryInPlace()) << "a stream that replaces nothing";
    FNFileSystem::instance().closeStream(reader);
}

// A stream that writes in place (opened, not created) replaces nothing: what it wrote is all
// the file holds, so a write that failed (a full disk: every write to /dev/full fails) makes its
// close fail, where one whose writes all went through closes as before.
TEST(FFileStream, AStreamWritingInPlaceFailsItsCloseAfterAFailedWrite)
{
    TempFolder temp;
    temp.write("entry.bin", "old");
    String full;
    FNFileSystem::nativeToText("/dev/full", full);
    const struct
    {
        IPtr<FNPath> path;
        bool closes;
    } cases[] = {
        {IPtr<FNPath>::adopt(new FNPath(full, kFile)), false},
        {IPtr<FNPath>(temp.path("entry.bin")), true},
    };
    FNFileSystem& files = FNFileSystem::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closes);
        FStream* stream = files.openStream(c.path.get(), kStreamWrite, nullptr);
        ASSERT_NE(stream, nullptr);
        const bool written = stream->writeRaw("new", 3) == 3;
        EXPECT_EQ(written, c.closes);
        EXPECT_EQ(files.closeStream(stream), c.closes);
    }
    EXPECT_EQ(temp.read("entry.bin"), "new");
}

// A stream that claims its target's name holds an empty placeholder there while it writes beside
// it. Closed whole, its file replaces the placeholder; discarded, the placeholder goes, but a
// file another program put at the name meanwhile stays. A name taken already is refused.
TEST(FFileStream, AClaimedNameHoldsAnEmptyPlaceholderUntilTheFileReplacesItOrItGoes)
{
    const struct
    {
        const char* name;
        bool discarded;
        bool replacedMeanwhile;
        const char* left;
    } cases[] = {
        {"closed whole", false, false, "new"},
        {"discarded", true, false, nullptr},
        {"discarded after another program saved there", true, true, "other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        FNFileSystem& files = FNFileSystem::instance();
        FStream* stream = files.createStream(temp.path("song-01.vpr"), kStreamWrite, nullptr);
        ASSERT_NE(stream, nullptr);
        auto* file = static_cast<FFileStream*>(stream);
        ASSERT_TRUE(file->claimTarget());
        ASSERT_EQ(stream->writeRaw("new", 3), 3);
        EXPECT_TRUE(temp.exists("song-01.vpr"));
        EXPECT_EQ(temp.read("song-01.vpr"), "") << "nothing written stands at the name before the close";
        if (c.replacedMeanwhile) {
            temp.write("other.tmp", "other");
            ASSERT_EQ(std::rename(temp.native("other.tmp").c_str(), temp.native("song-01.vpr").c_str()), 0);
        }
        if (c.discarded)
            file->discard();
        EXPECT_EQ(files.closeStream(stream), !c.discarded);
        EXPECT_EQ(temp.exists("song-01.vpr"), c.left != nullptr);
        if (c.left) {
            EXPECT_EQ(temp.read("song-01.vpr"), c.left);
        }
        const auto entries = std::filesystem::directory_iterator(temp.native());
        EXPECT_EQ(std::distance(std::filesystem::begin(entries), std::filesystem::end(entries)), c.left ? 1 : 0);
    }
    TempFolder temp;
    temp.write("song-01.vpr", "taken");
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = files.createStream(temp.path("song-01.vpr"), kStreamWrite, nullptr);
    ASSERT_NE(stream, nullptr);
    auto* file = static_cast<FFileStream*>(stream);
    errno = 0;
    EXPECT_FALSE(file->claimTarget());
    EXPECT_EQ(errno, EEXIST);
    file->discard();
    files.closeStream(stream);
    EXPECT_EQ(temp.read("song-01.vpr"), "taken");
}


// A save written in several pieces, with each of its calls failing in turn (a full disk at a
// write, an error at a sync or a close, a refused or cross-device rename, a folder that cannot be
// made): a save that answers done left the new content whole at the name, one that answers
// failed left the old file as it was (or no file where there was none) with the system's error
// recorded, and neither left a temporary or an open descriptor.
TEST(FFileStream, EachFailingCallOfASaveLeavesTheOldFileOrTheWholeNewOne)
{
    const std::string piece(1500, 'n');
    const struct
    {
        const char* name;
        const char* old;
        bool keepExisting;
        int renameError;
    } cases[] = {
        {"replacing", "the good version", false, EACCES},
        {"replacing, rename across devices", "the good version", false, EXDEV},
        {"new, in a new folder", nullptr, false, EACCES},
        {"new, kept from replacing", nullptr, true, EACCES},
        {"new, kept from replacing, rename across devices", nullptr, true, EXDEV},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const std::string name = c.old ? "song.vpr" : "new/song.vpr";
        FNFileSystem& files = FNFileSystem::instance();
        const auto prepare = [&] {
            if (c.old)
                temp.write(name, c.old);
            else
                std::filesystem::remove_all(temp.native("new"));
        };
        int32_t error = 0;
        const auto save = [&] {
            int32_t created = 0;
            FStream* stream = files.createStream(temp.path(name), kStreamWrite, &created);
            if (!stream) {
                error = created;
                return false;
            }
            auto* file = static_cast<FFileStream*>(stream);
            if (c.keepExisting)
                file->keepExistingTarget();
            bool written = true;
            for (int i = 0; i < 4 && written; ++i)
                written = stream->writeRaw(piece.data(), int64_t(piece.size())) == int64_t(piece.size());
            if (!written)
                file->discard();
            IPtr<FFileStream> keep(file);
            const bool closed = files.closeStream(stream);
            error = file->getError(true);
            return written && closed;
        };
        const auto check = [&](bool done, int32_t n, FileCall) {
            EXPECT_TRUE(done || n > 0);
            if (done) {
                EXPECT_EQ(temp.read(name), piece + piece + piece + piece);
            } else {
                EXPECT_NE(error, 0);
                if (c.old) {
                    EXPECT_EQ(temp.read(name), c.old);
                } else {
                    EXPECT_FALSE(temp.exists(name));
                }
            }
        };
        EXPECT_GT(walkFailingCalls(temp.native(), prepare, save, check, {{FileCall::kRename, c.renameError}}),
                  8);
    }
}

} // namespace
} // namespace vorn
