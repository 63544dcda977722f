// The test executable's definitions of the C library's calls on files: each passes the call on to
// the next definition in the link order (the sanitizers' interceptor where their runtime is a
// library of its own, else the C library's) and counts, or fails, those below the folder a
// FailingCalls watches. They take the place of the sanitizers' interceptors where the runtime is
// linked into the binary, whose definitions are weak: so none of them is weak here. They may run
// before the sanitizers' start-up is done and on any thread: they are not instrumented, allocate
// nothing and keep their state in plain values read with the compiler's atomic built-ins.
#include "failingcalls.h"
#include "nextdefinition.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace vorn {

namespace {

// Counts the file calls made on one folder and makes a chosen one fail, or lets writes run out of
// room. A FailingCalls object sets the state shared here, and the C definitions at the end read
// it: each asks watchedPath or watchedDescriptor, lets failsNow count the call, and passes it on
// unless it is to fail. Opens mark the descriptors they answer, so that writes, syncs and closes,
// which carry no path, are recognised later. The state exists once for the process, so a second
// FailingCalls made while one lives resets and redirects the first.
constexpr int kFollowedDescriptors = 4096;
// Calls past this number are still counted and can still fail; only their kind is not kept.
constexpr int32_t kKeptKinds = 4096;

// Set last by the constructor, after all the other state is in place.
int gActive = 0;
// A plain array instead of a string: it needs no constructor and no heap, so a call made before
// static initialisation can read it.
char gFolder[4096];
size_t gFolderLength = 0;
// One bit for each descriptor, 64 to a word: descriptor 130 is bit 2 of word 2.
uint64_t gTracked[kFollowedDescriptors / 64];
int32_t gCount = 0;
// Counted from 1, so that 0 chooses no call.
int32_t gFailAt = 0;
int gFailed = 0;
int gLasting = 0;
// The kind whose calls all fail from the chosen one on; -1 for none.
int gLastingKind = -1;
// Entry n - 1 holds the kind of the n-th watched call.
unsigned char gKinds[kKeptKinds];
int gErrors[int(FileCall::kCount)];
// The bytes the watched writes may still write, -1 for no limit, and those they wrote.
int64_t gRoom = -1;
int64_t gBytesWritten = 0;

// In the order of FileCall: open fails with EACCES, write with ENOSPC, sync, close and truncate
// with EIO, rename, link and unlink with EACCES, mkdir with ENOSPC and readlink with EIO.
constexpr int kDefaultErrors[int(FileCall::kCount)] = {EACCES, ENOSPC, EIO, EIO, EIO, EACCES, EACCES, EACCES, ENOSPC, EIO};

// The acquire pairs with the constructor's release: a thread that sees 1 here also sees the folder
// and the errors written before it.
__attribute__((no_sanitize("address", "thread"))) bool active() { return __atomic_load_n(&gActive, __ATOMIC_ACQUIRE) != 0; }

__attribute__((no_sanitize("address", "thread"))) bool isTracked(int fd)
{
    // A descriptor beyond the table is never followed, so calls on it pass through uncounted.
    if (fd < 0 || fd >= kFollowedDescriptors)
        return false;
    return (__atomic_load_n(&gTracked[fd / 64], __ATOMIC_RELAXED) >> (fd % 64)) & 1;
}

__attribute__((no_sanitize("address", "thread"))) void setTracked(int fd, bool tracked)
{
    if (fd < 0 || fd >= kFollowedDescriptors)
        return;
    // Atomic because 64 descriptors share a word: with a plain read and write, two threads that
    // open or close at once could lose each other's bit.
    const uint64_t bit = uint64_t(1) << (fd % 64);
    if (tracked)
        __atomic_fetch_or(&gTracked[fd / 64], bit, __ATOMIC_RELAXED);
    else
        __atomic_fetch_and(&gTracked[fd / 64], ~bit, __ATOMIC_RELAXED);
}

// Whether the path names the folder or an entry below it; a relative path is read from the
// folder descriptor given.
__attribute__((no_sanitize("address", "thread"))) bool watchedPath(const char* path, int folder = AT_FDCWD)
{
    // With no watch alive, or with a null path, the call simply goes on to the next definition.
    if (!active() || !path)
        return false;
    // A relative path counts only below a followed folder descriptor. One read from the working
    // directory is not watched, as that directory is not looked up.
    if (path[0] != '/')
        return folder != AT_FDCWD && isTracked(folder);
    // The character after the folder must end the name: for "/tmp/a" both "/tmp/a" and "/tmp/a/x"
    // match, but "/tmp/ab" does not. The comparison is of text alone, so a path that reaches the
    // folder by another spelling or a symbolic link is not recognised.
    return std::strncmp(path, gFolder, gFolderLength) == 0 &&
           (path[gFolderLength] == '/' || path[gFolderLength] == 0);
}

// Bits outlive the watch that set them, so they count only while one is active.
__attribute__((no_sanitize("address", "thread"))) bool watchedDescriptor(int fd) { return active() && isTracked(fd); }

// Counts a watched call; true, with errno set, when it is the one to fail.
__attribute__((no_sanitize("address", "thread"))) bool failsNow(FileCall kind)
{
    // The atomic addition gives each call a number of its own across threads, so no two calls can
    // both be the chosen one.
    const int32_t n = __atomic_add_fetch(&gCount, 1, __ATOMIC_ACQ_REL);
    if (n <= kKeptKinds)
        gKinds[n - 1] = static_cast<unsigned char>(kind);
    const bool chosen = n == __atomic_load_n(&gFailAt, __ATOMIC_ACQUIRE);
    // Passes unless the call has the chosen number or its kind already fails for good. With
    // failCall(3, Failure::kFromThenOn) and the calls open, write, write, sync, write, the third
    // and the fifth fail and the sync passes.
    if (!chosen && __atomic_load_n(&gLastingKind, __ATOMIC_ACQUIRE) != int(kind))
        return false;
    if (chosen) {
        __atomic_store_n(&gFailed, 1, __ATOMIC_RELEASE);
        // From here on the kind decides, not the number: later calls of other kinds still succeed.
        if (__atomic_load_n(&gLasting, __ATOMIC_ACQUIRE))
            __atomic_store_n(&gLastingKind, int(kind), __ATOMIC_RELEASE);
    }
    errno = gErrors[int(kind)];
    return true;
}

// Takes room for a watched write of size bytes: all of it without a limit, else what is left
// of it, or, with whole, all or nothing. 0 for a write of some bytes, with errno set and the
// failure noted, when nothing is taken: the write then fails.
__attribute__((no_sanitize("address", "thread"))) size_t takeRoom(size_t size, bool whole = false)
{
    int64_t room = __atomic_load_n(&gRoom, __ATOMIC_ACQUIRE);
    int64_t taken = 0;
    do {
        // No limit: the whole size is granted and gRoom is left alone, so that it stays negative.
        if (room < 0)
            return size;
        // With room for 10 bytes, a write of 16 takes 10 and becomes a short write; the next finds
        // 0 and fails. With whole it takes nothing at once and the 10 stay. If another thread
        // changed gRoom meanwhile, the exchange loads the new value and the share is worked out
        // again.
        taken = int64_t(size) <= room ? int64_t(size) : (whole ? 0 : room);
    } while (!__atomic_compare_exchange_n(&gRoom, &room, room - taken, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE));
    // Running out of room also shows in hasFailed, like a chosen failure. A write of no bytes is
    // no failure.
    if (taken == 0 && size > 0) {
        __atomic_store_n(&gFailed, 1, __ATOMIC_RELEASE);
        errno = gErrors[int(FileCall::kWrite)];
    }
    return size_t(taken);
}

// Counts a watched write of size bytes and takes its room (takeRoom); true, with errno set, when
// it is the call chosen to fail or finds no room: it then writes nothing.
__attribute__((no_sanitize("address", "thread"))) bool refusesWrite(size_t size, size_t& taken, bool whole = false)
{
    // Counting comes first, so a write refused for want of room still has its number and kind, and
    // the chosen call takes no room.
    if (failsNow(FileCall::kWrite))
        return true;
    taken = takeRoom(size, whole);
    return taken == 0 && size > 0;
}

// Gives back the room a write took and did not use, and counts what it wrote; the write's
// answer is passed on with its errno.
__attribute__((no_sanitize("address", "thread"))) ssize_t settleRoom(size_t taken, ssize_t written)
{
    const int saved = errno;
    // A failed write used nothing, so all it took goes back.
    const size_t used = written > 0 ? size_t(written) : 0;
    // A write that took 10 and wrote 4 returns 6. Without a limit nothing may be added: -1 plus 6
    // would turn "no limit" into a limit of 5.
    if (used < taken && __atomic_load_n(&gRoom, __ATOMIC_ACQUIRE) >= 0)
        __atomic_add_fetch(&gRoom, int64_t(taken - used), __ATOMIC_ACQ_REL);
    __atomic_add_fetch(&gBytesWritten, int64_t(used), __ATOMIC_ACQ_REL);
    errno = saved;
    return written;
}

// A descriptor answered for a watched path is followed from then on.
__attribute__((no_sanitize("address", "thread"))) int followed(int fd, bool watched)
{
    // A failed open answers -1, which is no descriptor to follow.
    if (watched && fd >= 0)
        setTracked(fd, true);
    return fd;
}

// The mode argument of an open that creates.
#define VORN_OPEN_MODE(flags)                                                                                          \
    mode_t mode = 0;                                                                                                   \
    if ((flags) & (O_CREAT | O_TMPFILE)) {                                                                             \
        va_list arguments;                                                                                             \
        va_start(arguments, flags);                                                                                    \
        mode = mode_t(va_arg(arguments, int));                                                                         \
        va_end(arguments);                                                                                             \
    }

using OpenCall = int (*)(const char*, int, ...);
using OpenAtCall = int (*)(int, const char*, int, ...);
using TemplateCall = int (*)(char*);
using TemplateSuffixCall = int (*)(char*, int);
using TemplateFlagsCall = int (*)(char*, int);
using TemplateSuffixFlagsCall = int (*)(char*, int, int);
using CreateCall = int (*)(const char*, mode_t);
using WriteCall = ssize_t (*)(int, const void*, size_t);
using PositionedWriteCall = ssize_t (*)(int, const void*, size_t, off_t);
using VectorWriteCall = ssize_t (*)(int, const iovec*, int);
using SendFileCall = ssize_t (*)(int, int, off_t*, size_t);
using CopyRangeCall = ssize_t (*)(int, off_t*, int, off_t*, size_t, unsigned);
using DescriptorCall = int (*)(int);
using TruncateCall = int (*)(int, off_t);
using PathTruncateCall = int (*)(const char*, off_t);
using PairCall = int (*)(const char*, const char*);
using PairAtCall = int (*)(int, const char*, int, const char*);
using PairAtFlagsCall = int (*)(int, const char*, int, const char*, unsigned);
using LinkAtCall = int (*)(int, const char*, int, const char*, int);
using PathCall = int (*)(const char*);
using PathAtCall = int (*)(int, const char*, int);
using FolderCall = int (*)(const char*, mode_t);
using FolderAtCall = int (*)(int, const char*, mode_t);
using ReadLinkCall = ssize_t (*)(const char*, char*, size_t);

// One slot for each name, zero before any code runs and handed to nextDefinition together with
// that name. Names that do the same work, such as open and open64, keep separate slots, so that
// each call goes on to the next definition of its own name.
OpenCall gOpen, gOpen64;
OpenAtCall gOpenAt, gOpenAt64;
TemplateCall gMakeTemporary, gMakeTemporary64;
TemplateSuffixCall gMakeTemporaryWithSuffix;
TemplateFlagsCall gMakeTemporaryWithFlags;
TemplateSuffixFlagsCall gMakeTemporaryWithSuffixAndFlags;
CreateCall gCreate;
WriteCall gWrite;
PositionedWriteCall gPositionedWrite, gPositionedWrite64;
VectorWriteCall gVectorWrite;
SendFileCall gSendFile, gSendFile64;
CopyRangeCall gCopyRange;
DescriptorCall gSync, gDataSync, gClose;
TruncateCall gTruncate, gTruncate64;
PathTruncateCall gPathTruncate;
PairCall gRename, gLink, gSymlink;
PairAtCall gRenameAt;
PairAtFlagsCall gRenameAt2;
LinkAtCall gLinkAt;
PathCall gUnlink, gRemoveFolder, gRemove;
PathAtCall gUnlinkAt;
FolderCall gMakeFolder;
FolderAtCall gMakeFolderAt;
ReadLinkCall gReadLink;

// The calls a test executable also watches on its real-time threads are found before main, so
// that such a thread never looks one up.
[[maybe_unused]] const bool gWatchedFound = [] {
    // The variable exists only for this initialiser. Calls of the other names first hand over
    // their slot in their own definitions below.
    testing::nextDefinition(gOpen, "open");
    testing::nextDefinition(gOpenAt, "openat");
    testing::nextDefinition(gWrite, "write");
    testing::nextDefinition(gPositionedWrite, "pwrite");
    return true;
}();

} // namespace

const char* fileCallName(FileCall call)
{
    // In the order of FileCall, as kDefaultErrors is; a new kind needs an entry in both.
    static const char* const names[int(FileCall::kCount)] = {"open",     "write", "sync",   "close",  "truncate",
                                                             "rename",   "link",  "unlink", "mkdir",  "readlink"};
    // kindOf answers kCount for a call it does not know, which prints as "?" instead of reading
    // past the table.
    return call < FileCall::kCount ? names[int(call)] : "?";
}

FailingCalls::FailingCalls(const std::string& folder)
{
    // A longer folder name is cut to leave room for the closing zero.
    gFolderLength = std::min(folder.size(), sizeof(gFolder) - 1);
    // Trailing slashes go, since watchedPath expects the separator right after the folder:
    // "/tmp/a/" is kept as "/tmp/a".
    while (gFolderLength > 1 && folder[gFolderLength - 1] == '/')
        --gFolderLength;
    std::memcpy(gFolder, folder.data(), gFolderLength);
    gFolder[gFolderLength] = 0;
    std::memcpy(gErrors, kDefaultErrors, sizeof(gErrors));
    __atomic_store_n(&gRoom, -1, __ATOMIC_RELEASE);
    __atomic_store_n(&gBytesWritten, 0, __ATOMIC_RELEASE);
    // Forgets the descriptors of an earlier watch, whose numbers may since belong to other files.
    // Files opened before this point are therefore not followed, even below the folder.
    for (uint64_t& word : gTracked)
        __atomic_store_n(&word, 0, __ATOMIC_RELAXED);
    // Starts the count at 0 with no call chosen.
    failCall(0);
    // Last, so that no thread finds the watch active with half of its state set.
    __atomic_store_n(&gActive, 1, __ATOMIC_RELEASE);
}

// Only switches the watch off: calls pass through again, and the counters keep their values until
// the next construction.
FailingCalls::~FailingCalls() { __atomic_store_n(&gActive, 0, __ATOMIC_RELEASE); }

// Numbers start again here, so failCall(1) fails the next watched call, and a lasting failure set
// earlier ends. The room, the bytes written and the errors stay as they are.
void FailingCalls::failCall(int32_t n, Failure failure)
{
    __atomic_store_n(&gLastingKind, -1, __ATOMIC_RELEASE);
    __atomic_store_n(&gLasting, failure == Failure::kFromThenOn ? 1 : 0, __ATOMIC_RELEASE);
    __atomic_store_n(&gFailAt, n, __ATOMIC_RELEASE);
    __atomic_store_n(&gFailed, 0, __ATOMIC_RELEASE);
    __atomic_store_n(&gCount, 0, __ATOMIC_RELEASE);
}

// The table is written and read without atomics, so set errors before other threads make watched
// calls. The next construction brings the defaults back.
void FailingCalls::setError(FileCall call, int error)
{
    if (call < FileCall::kCount)
        gErrors[int(call)] = error;
}

// Includes the calls that failed.
int32_t FailingCalls::count() const { return __atomic_load_n(&gCount, __ATOMIC_ACQUIRE); }

FileCall FailingCalls::kindOf(int32_t n) const
{
    // Numbers start at 1. Zero, a call not made yet and one past the kept kinds all answer kCount.
    return n >= 1 && n <= std::min(count(), kKeptKinds) ? FileCall(gKinds[n - 1]) : FileCall::kCount;
}

bool FailingCalls::hasFailed() const { return __atomic_load_n(&gFailed, __ATOMIC_ACQUIRE) != 0; }

// Applies to what is written from now on; with 0, each watched write of at least one byte fails.
void FailingCalls::setRoom(int64_t bytes) { __atomic_store_n(&gRoom, bytes < 0 ? -1 : bytes, __ATOMIC_RELEASE); }

// Counts what the writes really answered, so a short write adds only its part.
int64_t FailingCalls::bytesWritten() const { return __atomic_load_n(&gBytesWritten, __ATOMIC_ACQUIRE); }

// Counts the entries of /proc/self/fd, or answers -1 when they cannot be listed. With 0, 1 and 2
// open the listing shows four, its own included, and the answer is 3.
int32_t openDescriptorCount()
{
    DIR* listing = ::opendir("/proc/self/fd");
    if (!listing)
        return -1;
    int32_t count = 0;
    while (const dirent* entry = ::readdir(listing))
        if (entry->d_name[0] != '.')
            ++count;
    ::closedir(listing);
    // The listing's own descriptor is not one the process holds.
    return count - 1;
}

// Walks the tree with a list of folders still to visit and answers the paths, relative to the
// folder, whose last name holds ".tmp", joined by spaces; empty when there are none.
std::string temporariesBelow(const std::string& folder)
{
    std::vector<std::string> found;
    std::vector<std::string> pending{""};
    while (!pending.empty()) {
        const std::string relative = pending.back();
        pending.pop_back();
        DIR* listing = ::opendir((folder + "/" + relative).c_str());
        // A folder that is missing or cannot be read adds nothing and does not end the walk.
        if (!listing)
            continue;
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string path = relative.empty() ? name : relative + "/" + name;
            // Found anywhere in the name, so "a.tmp1" counts too. A folder with such a name is
            // listed and searched as well.
            if (name.find(".tmp") != std::string::npos)
                found.push_back(path);
            struct stat info;
            // lstat does not follow symbolic links, so a link to a folder is not entered and a
            // link back up cannot make the walk endless.
            if (::lstat((folder + "/" + path).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                pending.push_back(path);
        }
        ::closedir(listing);
    }
    // readdir gives no fixed order; sorting makes the text comparable between runs.
    std::sort(found.begin(), found.end());
    std::string text;
    for (const std::string& path : found)
        text += (text.empty() ? "" : " ") + path;
    return text;
}

} // namespace vorn

using vorn::FileCall;
using namespace vorn;
using vorn::testing::nextDefinition;

extern "C" {

// The hook runs for each open through this name, watched or not, and before the call can be made
// to fail.
__attribute__((no_sanitize("address", "thread"))) int open(const char* path, int flags, ...)
{
    // The mode is read only when the flags call for it, as a caller may leave it out otherwise.
    VORN_OPEN_MODE(flags)
    if (failing_calls::beforeOpen)
        failing_calls::beforeOpen();
    const bool watched = watchedPath(path);
    // The order of the test matters: failsNow counts, so it may run only for a watched path. A
    // failed open never reaches the system, and so creates no file.
    if (watched && failsNow(FileCall::kOpen))
        return -1;
    return followed(nextDefinition(gOpen, "open")(path, flags, mode), watched);
}

// Like open, but without the beforeOpen hook.
__attribute__((no_sanitize("address", "thread"))) int open64(const char* path, int flags, ...)
{
    VORN_OPEN_MODE(flags)
    const bool watched = watchedPath(path);
    if (watched && failsNow(FileCall::kOpen))
        return -1;
    return followed(nextDefinition(gOpen64, "open64")(path, flags, mode), watched);
}

__attribute__((no_sanitize("address", "thread"))) int openat(int folder, const char* path, int flags, ...)
{
    VORN_OPEN_MODE(flags)
    if (failing_calls::beforeOpen)
        failing_calls::beforeOpen();
    // The folder descriptor goes along, so a relative name below a followed folder is watched too.
    const bool watched = watchedPath(path, folder);
    if (watched && failsNow(FileCall::kOpen))
        return -1;
    return followed(nextDefinition(gOpenAt, "openat")(folder, path, flags, mode), watched);
}

__attribute__((no_sanitize("address", "thread"))) int openat64(int folder, const char* path, int flags, ...)
{
    VORN_OPEN_MODE(flags)
    const bool watched = watchedPath(path, folder);
    if (watched && failsNow(FileCall::kOpen))
        return -1;
    return followed(nextDefinition(gOpenAt64, "openat64")(folder, path, flags, mode), watched);
}

// Counted as an open, as are the temporary file calls below.
__attribute__((no_sanitize("address", "thread"))) int creat(const char* path, mode_t mode)
{
    const bool watched = watchedPath(path);
    if (watched && failsNow(FileCall::kOpen))
        return -1;
    return followed(nextDefinition(gCreate, "creat")(path, mode), watched);
}

__attribute__((no_sanitize("address", "thread"))) int mkstemp(char* pattern)
{
    // Decided before the call, which writes the final name into the pattern. When the call is made
    // to fail, the pattern keeps its placeholders.
    const bool watched = watchedPath(pattern);
    if (watched && failsNow(FileCall::kOpen))
        return -1;
    return followed(nextDefinition(gMakeTemporary, "mkstemp")(pattern), watched);
}

__attribute__((no_sanitize("address", "thread"))) int mkstemp64(char* pattern)
{
    const bool watched = watchedPath(pattern);
    if (watched && failsNow(FileCall::kOpen))
        return -1;
    return followed(nextDefinition(gMakeTemporary64, "mkstemp64")(pattern), watched);
}

__attribute__((no_sanitize("address", "thread"))) int mkstemps(char* pattern, int suffixLength)
{
    // The suffix makes no difference, since only the start of the path is compared.
    const bool watched = watchedPath(pattern);
    if (watched && failsNow(FileCall::kOpen))
        return -1;
    return followed(nextDefinition(gMakeTemporaryWithSuffix, "mkstemps")(pattern, suffixLength), watched);
}

__attribute__((no_sanitize("address", "thread"))) int mkostemp(char* pattern, int flags)
{
    const bool watched = watchedPath(pattern);
    if (watched && failsNow(FileCall::kOpen))
        return -1;
    return followed(nextDefinition(gMakeTemporaryWithFlags, "mkostemp")(pattern, flags), watched);
}

__attribute__((no_sanitize("address", "thread"))) int mkostemps(char* pattern, int suffixLength, int flags)
{
    const bool watched = watchedPath(pattern);
    if (watched && failsNow(FileCall::kOpen))
        return -1;
    return followed(nextDefinition(gMakeTemporaryWithSuffixAndFlags, "mkostemps")(pattern, suffixLength, flags),
                    watched);
}

__attribute__((no_sanitize("address", "thread"))) ssize_t write(int fd, const void* buffer, size_t size)
{
    // Runs for unwatched descriptors too, with the descriptor to tell them apart.
    if (failing_calls::beforeWrite)
        failing_calls::beforeWrite(fd);
    if (!watchedDescriptor(fd))
        return nextDefinition(gWrite, "write")(fd, buffer, size);
    size_t taken = 0;
    if (refusesWrite(size, taken))
        return -1;
    // Passes on the room taken, not the size asked for: with 10 bytes left, a write of 16 answers
    // 10, as on a disk that fills up, and a caller that writes the rest then meets the error.
    return settleRoom(taken, nextDefinition(gWrite, "write")(fd, buffer, taken));
}

__attribute__((no_sanitize("address", "thread"))) ssize_t pwrite(int fd, const void* buffer, size_t size, off_t at)
{
    if (failing_calls::beforeWrite)
        failing_calls::beforeWrite(fd);
    if (!watchedDescriptor(fd))
        return nextDefinition(gPositionedWrite, "pwrite")(fd, buffer, size, at);
    size_t taken = 0;
    if (refusesWrite(size, taken))
        return -1;
    // Only the length is shortened; the position stays the caller's.
    return settleRoom(taken, nextDefinition(gPositionedWrite, "pwrite")(fd, buffer, taken, at));
}

// Has no beforeWrite hook, unlike pwrite.
__attribute__((no_sanitize("address", "thread"))) ssize_t pwrite64(int fd, const void* buffer, size_t size, off_t at)
{
    if (!watchedDescriptor(fd))
        return nextDefinition(gPositionedWrite64, "pwrite64")(fd, buffer, size, at);
    size_t taken = 0;
    if (refusesWrite(size, taken))
        return -1;
    return settleRoom(taken, nextDefinition(gPositionedWrite64, "pwrite64")(fd, buffer, taken, at));
}

__attribute__((no_sanitize("address", "thread"))) ssize_t writev(int fd, const iovec* pieces, int count)
{
    if (!watchedDescriptor(fd))
        return nextDefinition(gVectorWrite, "writev")(fd, pieces, count);
    size_t size = 0;
    // The room has to be taken before the write, so the lengths are added up first.
    for (int k = 0; k < count; ++k)
        size += pieces[k].iov_len;
    size_t taken = 0;
    // All or nothing, because a partial write would need the list of pieces cut: with room for 10,
    // two pieces of 8 are refused and nothing is written.
    if (refusesWrite(size, taken, true))
        return -1;
    return settleRoom(taken, nextDefinition(gVectorWrite, "writev")(fd, pieces, count));
}

__attribute__((no_sanitize("address", "thread"))) ssize_t sendfile(int out, int in, off_t* at, size_t size) noexcept
{
    // Only the descriptor written to decides; reading from a watched file is not counted.
    if (!watchedDescriptor(out))
        return nextDefinition(gSendFile, "sendfile")(out, in, at, size);
    size_t taken = 0;
    if (refusesWrite(size, taken, true))
        return -1;
    // The room is taken for the size asked for, while the source may end sooner: asked for 64 with
    // 40 left to read, it writes 40 and settleRoom returns 24.
    return settleRoom(taken, nextDefinition(gSendFile, "sendfile")(out, in, at, size));
}

__attribute__((no_sanitize("address", "thread"))) ssize_t sendfile64(int out, int in, off_t* at, size_t size) noexcept
{
    if (!watchedDescriptor(out))
        return nextDefinition(gSendFile64, "sendfile64")(out, in, at, size);
    size_t taken = 0;
    if (refusesWrite(size, taken, true))
        return -1;
    return settleRoom(taken, nextDefinition(gSendFile64, "sendfile64")(out, in, at, size));
}

__attribute__((no_sanitize("address", "thread"))) ssize_t copy_file_range(int in, off_t* inAt, int out, off_t* outAt,
                                                                  size_t size, unsigned flags)
{
    // As in sendfile, only the target is looked at, though here it comes third.
    if (!watchedDescriptor(out))
        return nextDefinition(gCopyRange, "copy_file_range")(in, inAt, out, outAt, size, flags);
    size_t taken = 0;
    if (refusesWrite(size, taken, true))
        return -1;
    return settleRoom(taken, nextDefinition(gCopyRange, "copy_file_range")(in, inAt, out, outAt, size, flags));
}

__attribute__((no_sanitize("address", "thread"))) int fsync(int fd)
{
    // fsync and fdatasync share a kind, so a lasting failure of one also fails the other.
    if (watchedDescriptor(fd) && failsNow(FileCall::kSync))
        return -1;
    return nextDefinition(gSync, "fsync")(fd);
}

__attribute__((no_sanitize("address", "thread"))) int fdatasync(int fd)
{
    if (watchedDescriptor(fd) && failsNow(FileCall::kSync))
        return -1;
    return nextDefinition(gDataSync, "fdatasync")(fd);
}

__attribute__((no_sanitize("address", "thread"))) int close(int fd)
{
    // Read before the bit is cleared, which would otherwise hide that the descriptor was watched.
    const bool watched = watchedDescriptor(fd);
    // Cleared ahead of the real close: after it, another thread may get the same number for a
    // watched file, and clearing then would drop that file.
    setTracked(fd, false);
    const bool fails = watched && failsNow(FileCall::kClose);
    const int saved = errno;
    // Closes the descriptor even when the call is to fail, so that an injected failure leaks none
    // and the number is free again.
    const int result = nextDefinition(gClose, "close")(fd);
    if (!fails)
        return result;
    // The real close may have changed errno, so the chosen error is put back.
    errno = saved;
    return -1;
}

__attribute__((no_sanitize("address", "thread"))) int ftruncate(int fd, off_t size) noexcept
{
    // Changing the size takes no room and adds nothing to the bytes written.
    if (watchedDescriptor(fd) && failsNow(FileCall::kTruncate))
        return -1;
    return nextDefinition(gTruncate, "ftruncate")(fd, size);
}

__attribute__((no_sanitize("address", "thread"))) int ftruncate64(int fd, off_t size) noexcept
{
    if (watchedDescriptor(fd) && failsNow(FileCall::kTruncate))
        return -1;
    return nextDefinition(gTruncate64, "ftruncate64")(fd, size);
}

__attribute__((no_sanitize("address", "thread"))) int truncate(const char* path, off_t size) noexcept
{
    // Recognised by its path, so it is counted even when the file was never opened under the
    // watch.
    if (watchedPath(path) && failsNow(FileCall::kTruncate))
        return -1;
    return nextDefinition(gPathTruncate, "truncate")(path, size);
}

__attribute__((no_sanitize("address", "thread"))) int rename(const char* from, const char* to) noexcept
{
    // One end below the folder is enough, so moves into it and out of it both count. With both
    // ends below, it is still one call.
    if ((watchedPath(from) || watchedPath(to)) && failsNow(FileCall::kRename))
        return -1;
    return nextDefinition(gRename, "rename")(from, to);
}

__attribute__((no_sanitize("address", "thread"))) int renameat(int fromFolder, const char* from, int toFolder,
                                                       const char* to) noexcept
{
    // Each name is read from its own folder descriptor.
    if ((watchedPath(from, fromFolder) || watchedPath(to, toFolder)) && failsNow(FileCall::kRename))
        return -1;
    return nextDefinition(gRenameAt, "renameat")(fromFolder, from, toFolder, to);
}

__attribute__((no_sanitize("address", "thread"))) int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                                                        unsigned flags) noexcept
{
    // The flags play no part: it counts as any other rename.
    if ((watchedPath(from, fromFolder) || watchedPath(to, toFolder)) && failsNow(FileCall::kRename))
        return -1;
    return nextDefinition(gRenameAt2, "renameat2")(fromFolder, from, toFolder, to, flags);
}

__attribute__((no_sanitize("address", "thread"))) int link(const char* from, const char* to) noexcept
{
    if ((watchedPath(from) || watchedPath(to)) && failsNow(FileCall::kLink))
        return -1;
    return nextDefinition(gLink, "link")(from, to);
}

__attribute__((no_sanitize("address", "thread"))) int linkat(int fromFolder, const char* from, int toFolder, const char* to,
                                                     int flags) noexcept
{
    if ((watchedPath(from, fromFolder) || watchedPath(to, toFolder)) && failsNow(FileCall::kLink))
        return -1;
    return nextDefinition(gLinkAt, "linkat")(fromFolder, from, toFolder, to, flags);
}

__attribute__((no_sanitize("address", "thread"))) int symlink(const char* target, const char* path) noexcept
{
    // Only the place of the new link matters. The target is just text stored in it and may name
    // the watched folder without being counted.
    if (watchedPath(path) && failsNow(FileCall::kLink))
        return -1;
    return nextDefinition(gSymlink, "symlink")(target, path);
}

__attribute__((no_sanitize("address", "thread"))) int unlink(const char* path) noexcept
{
    // unlink, unlinkat, rmdir and remove all count as kUnlink, so a lasting failure stops the
    // removal of files and folders alike.
    if (watchedPath(path) && failsNow(FileCall::kUnlink))
        return -1;
    return nextDefinition(gUnlink, "unlink")(path);
}

__attribute__((no_sanitize("address", "thread"))) int unlinkat(int folder, const char* path, int flags) noexcept
{
    if (watchedPath(path, folder) && failsNow(FileCall::kUnlink))
        return -1;
    return nextDefinition(gUnlinkAt, "unlinkat")(folder, path, flags);
}

__attribute__((no_sanitize("address", "thread"))) int rmdir(const char* path) noexcept
{
    if (watchedPath(path) && failsNow(FileCall::kUnlink))
        return -1;
    return nextDefinition(gRemoveFolder, "rmdir")(path);
}

__attribute__((no_sanitize("address", "thread"))) int remove(const char* path) noexcept
{
    if (watchedPath(path) && failsNow(FileCall::kUnlink))
        return -1;
    return nextDefinition(gRemove, "remove")(path);
}

__attribute__((no_sanitize("address", "thread"))) int mkdir(const char* path, mode_t mode) noexcept
{
    // A failed call returns before the system is asked, so no folder is made.
    if (watchedPath(path) && failsNow(FileCall::kMakeFolder))
        return -1;
    return nextDefinition(gMakeFolder, "mkdir")(path, mode);
}

__attribute__((no_sanitize("address", "thread"))) int mkdirat(int folder, const char* path, mode_t mode) noexcept
{
    if (watchedPath(path, folder) && failsNow(FileCall::kMakeFolder))
        return -1;
    return nextDefinition(gMakeFolderAt, "mkdirat")(folder, path, mode);
}

__attribute__((no_sanitize("address", "thread"))) ssize_t readlink(const char* path, char* buffer, size_t size) noexcept
{
    // The buffer is left untouched when the call is made to fail.
    if (watchedPath(path) && failsNow(FileCall::kReadLink))
        return -1;
    return nextDefinition(gReadLink, "readlink")(path, buffer, size);
}

} // extern "C"
