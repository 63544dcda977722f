// The native file system over POSIX calls: streams, files, folders, listings and tree walks.
#include "storage/fnfilesystem.h"

#include "base/textconvert.h"
#include "collect/cmarray.h"
#include "collect/cmcontainer.h"
#include "collect/cmtime.h"
#include "collect/utranslatedstring.h"
#include "storage/farchivemanager.h"
#include "storage/fdrives.h"
#include "storage/ffilestream.h"
#include "storage/furl.h"
#include "storage/furlhandler.h"
#include "storage/folderidentity.h"
#include "storage/fvolumewatcher.h"
#include "storage/temporaryfile.h"
#include "storage/urlpathconverter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <fcntl.h>
#include <fnmatch.h>
#include <limits.h>
#include <new>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace vorn {

namespace {

const UTranslatedString kNoErrorText("No error occurred.");
// The texts of the file error codes -2001 to -2006, then the catch-all one (-2000).
const UTranslatedString kFileErrorTexts[] = {
    UTranslatedString("A reading/writing error occurred. This disk is not working normaly."),
    UTranslatedString("The file/folder could not be found at this location."),
    UTranslatedString("This name is too long."),
    UTranslatedString("This disk is full."),
    UTranslatedString("This disk is read only."),
    UTranslatedString("This operation is not allowed."),
    UTranslatedString("An unexpected error occurred. The system's description is: "),
};

// A legal name keeps at most this many characters.
constexpr int32_t kLegalNameLength = 260;
// The links followed from one path at most, as the system follows them.
constexpr int kMaxLinkHops = 40;

// Native names may hold bytes that the 16-bit text cannot hold as themselves: a byte outside
// valid UTF-8, and "\\", which the text takes for its separator. Each is kept as the unit
// kEscapedByte + the byte, a lone low surrogate that no decoded text holds, and written back
// to the native text as that byte.
constexpr char16_t kEscapedByte = 0xDC00;

bool isEscapedByte(char16_t unit)
{
    return unit == kEscapedByte + u'\\' || (unit >= kEscapedByte + 0x80 && unit <= kEscapedByte + 0xFF);
}

// The units as UTF-8, each escaped byte (outside a surrogate pair) as itself; an escaped "\\"
// only where it is a byte of a name (withBackslash), not in a stored text whose separator it is.
// Written into out with its closing zero, in one pass: the length, or -1 when a run of text
// cannot be converted or the whole does not fit in capacity bytes.
int32_t encodeEscaped(const char16_t* wide, int32_t length, bool withBackslash, char* out, int32_t capacity)
{
    int32_t written = 0;
    int32_t start = 0;
    for (int32_t i = 0; i <= length; ++i) {
        const bool paired = i > 0 && wide[i - 1] >= 0xD800 && wide[i - 1] < 0xDC00;
        const bool escaped = i < length && isEscapedByte(wide[i]) && !paired &&
                             (withBackslash || wide[i] != kEscapedByte + u'\\');
        if (i < length && !escaped)
            continue;
        if (i > start) {
            // No room left would make the conversion only measure.
            const int32_t room = capacity - 1 - written;
            const int32_t n =
                room > 0 ? wideToMultiByte(kCodePageUtf8, wide + start, i - start, out + written, room) : 0;
            if (n <= 0)
                return -1;
            written += n;
        }
        if (escaped) {
            if (written >= capacity - 1)
                return -1;
            out[written++] = char(wide[i] - kEscapedByte);
        }
        start = i + 1;
    }
    out[written] = 0;
    return written;
}

// Bytes of UTF-8 as text, each byte outside valid UTF-8 (and "\\" where escapeBackslash) as
// kEscapedByte + the byte. A byte gives one unit at the most, so the units fit beside the bytes.
void decodeEscaped(const char* native, size_t n, bool escapeBackslash, String& text)
{
    std::u16string units(n + 1, u'\0');
    int32_t count = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(native);
    size_t run = 0;
    auto flushRun = [&](size_t end) {
        if (end > run)
            count += multiByteToWide(kCodePageUtf8, native + run, int32_t(end - run), units.data() + count,
                                     int32_t(units.size()) - count);
    };
    for (size_t i = 0; i < n;) {
        const bool backslash = escapeBackslash && bytes[i] == '\\';
        // Plain ASCII, most of any name, needs no check of a sequence.
        if (bytes[i] < 0x80 && !backslash) {
            ++i;
            continue;
        }
        const int32_t length = backslash ? 0 : validUtf8Length(bytes + i, n - i);
        if (length > 0) {
            i += size_t(length);
            continue;
        }
        flushRun(i);
        units[size_t(count++)] = char16_t(kEscapedByte + bytes[i]);
        run = ++i;
    }
    flushRun(n);
    text.assign16(units.data(), count);
}

// The folder part of a native text ("." for a bare name) into out.
void nativeFolderOf(const char* text, std::string& folder, std::string& name)
{
    const char* slash = std::strrchr(text, '/');
    if (!slash) {
        folder = ".";
        name = text;
    } else if (slash == text) {
        folder = "/";
        name = slash + 1;
    } else {
        folder.assign(text, size_t(slash - text));
        name = slash + 1;
    }
}

// The listing pattern of a name with wildcards, for fnmatch without escapes: only "*" and "?"
// are wildcards, so an opening bracket, which would start a set, stands for itself.
std::string namePattern(const std::string& name)
{
    std::string pattern;
    for (const char c : name) {
        if (c == '[')
            pattern += "[[]";
        else
            pattern += c;
    }
    return pattern;
}

// Whether the system would follow the link of the native text, whose own entry is the info:
// in a folder that anyone may write to and only owners may clear (sticky, as /tmp), only a link
// of this process's user or of the folder's owner is followed, so that a link another user
// left there cannot lead a write of ours to a file of ours elsewhere.
bool mayFollowLink(const std::string& link, const struct stat& info)
{
    std::string folder;
    std::string name;
    nativeFolderOf(link.c_str(), folder, name);
    struct stat shared;
    if (::stat(folder.c_str(), &shared) != 0)
        return false;
    const bool open = (shared.st_mode & S_ISVTX) && (shared.st_mode & S_IWOTH);
    return !open || info.st_uid == ::geteuid() || info.st_uid == shared.st_uid;
}

// Native text of a path, or an empty text; see FNFileSystem::getNativeText. Without a text,
// errno says why, as a failed system call would: the path is too long or names nothing here.
struct NativeText
{
    explicit NativeText(const FNPath& path)
    {
        ok = FNFileSystem::getNativeText(path, text);
        if (!ok)
            errno = path.fullLength() >= FNPath::kNativeBufferSize ? ENAMETOOLONG : ENOENT;
    }
    char text[FNFileSystem::kNativeTextSize];
    bool ok;
};

// Single native calls on a path, kept out of the frames of the recursive walks up and down
// folder trees: the native text is as long as the system's path limit, and deep trees must not
// multiply it.
[[gnu::noinline]] bool makeNativeFolder(const FNPath& path)
{
    const NativeText text(path);
    return text.ok && ::mkdir(text.text, 0777) == 0;
}

[[gnu::noinline]] bool removeNativeEntry(const FNPath& path, bool folder)
{
    const NativeText text(path);
    return text.ok && (folder ? ::rmdir(text.text) : ::unlink(text.text)) == 0;
}

bool isReadOnlyMode(mode_t mode) { return (mode & S_IWUSR) == 0; }

// Whether an entry of the mode is no file a stream of the stream mode may be opened on: a FIFO or
// a socket, and a device for reading.
bool refusesStreams(mode_t mode, int32_t streamMode)
{
    const bool device = S_ISCHR(mode) || S_ISBLK(mode);
    return S_ISFIFO(mode) || S_ISSOCK(mode) || (device && (streamMode & kStreamRead));
}

// The mode that makes the entry writable or read-only; false when its mode cannot be read or
// already is so.
[[gnu::noinline]] bool writableModeOf(const FNPath& path, bool writable, mode_t& mode)
{
    const NativeText text(path);
    struct stat info;
    if (!text.ok || ::stat(text.text, &info) != 0 || isReadOnlyMode(info.st_mode) != writable)
        return false;
    mode = (writable ? (info.st_mode | S_IWUSR) : (info.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH))) & 07777;
    return true;
}

[[gnu::noinline]] bool changeNativeMode(const FNPath& path, mode_t mode)
{
    const NativeText text(path);
    return text.ok && ::chmod(text.text, mode) == 0;
}

void storeError(int32_t* error, int code)
{
    if (error)
        *error = code;
}

FNPath* nativePathOf(FPath* path) { return path && path->isTypeOf("FNPath", true) ? static_cast<FNPath*>(path) : nullptr; }

FUrl* urlOf(FPath* path) { return path && path->isTypeOf("FUrl", true) ? static_cast<FUrl*>(path) : nullptr; }

// The native path a path object names: an FNPath itself, or a new path of a "file" URL's
// decoded file part; null for anything else and for archive paths.
IPtr<FNPath> usableNativePath(FPath* path)
{
    if (FArchiveManager::isArchivePath(path))
        return nullptr;
    if (FNPath* native = nativePathOf(path))
        return IPtr<FNPath>(native);
    FUrl* url = urlOf(path);
    if (!url || url->getProtocol().compare(ConstString(u"file")) != 0)
        return nullptr;
    IPtr<UrlPathConverter> converter = IPtr<UrlPathConverter>::adopt(new (std::nothrow) UrlPathConverter);
    if (!converter)
        return nullptr;
    FUnknown* made = converter->convert(static_cast<FPath*>(url), "FNPath");
    FNPath* converted = castToFNPath(made);
    if (!converted) {
        if (made)
            made->release();
        return nullptr;
    }
    // A URL whose file part ends in "/" names a folder.
    const FString& file = url->getFile();
    if (file.length() > 0 && file.getChar16(file.length() - 1) == u'/')
        converted->setKind(kFolder);
    return IPtr<FNPath>::adopt(converted);
}

// A path of a mounted archive: the archive's file system and the path inside it.
struct ArchiveTarget
{
    IPtr<FFileSystem> files;
    IPtr<FPath> inner;
};

bool archiveTargetOf(FPath* path, ArchiveTarget& target)
{
    FArchiveManager& manager = FArchiveManager::instance();
    target.files = manager.findFileSystem(path);
    if (!target.files)
        return false;
    target.inner = FArchiveManager::getInnerPath(path);
    return target.inner != nullptr;
}

// After a rename through the native path of a "file" URL, the URL names the entry again.
void updateUrlFrom(FPath* original, const FNPath& native)
{
    FUrl* url = urlOf(original);
    if (!url)
        return;
    String text;
    native.getFullPath(text);
    text.toWideString();
    text.replaceChars16(u"\\", u'/');
    url->setFile(text, true);
}

// Tries the call on the path's native text; when that fails and the text is not in precomposed
// form, once more on the precomposed text, which the path then takes. errno is that of the
// last attempt.
template <class Call>
bool withPrecomposedRetry(FNPath& path, Call call)
{
    const NativeText native(path);
    if (!native.ok)
        return false;
    if (call(native.text))
        return true;
    const int firstError = errno;
    String full;
    path.getFullPath(full);
    if (full.isNormalized()) {
        errno = firstError;
        return false;
    }
    char16_t folded[FNPath::kNativeBufferSize + 1];
    int32_t n = foldPrecomposed(full.text16(), full.length(), folded, FNPath::kNativeBufferSize);
    if (n <= 0) {
        errno = firstError;
        return false;
    }
    folded[n] = 0;
    FNPath converted(ConstString(folded), path.getKind());
    const NativeText retry(converted);
    if (!retry.ok || !call(retry.text))
        return false;
    path.parse(ConstString(folded));
    return true;
}

// Gives the entry at "from" the name "to" on the same file system, never replacing an entry
// there; false with errno. The new name's folder is synced once the entry has that name. After
// a rename the old name is gone and a failed sync leaves the move made; a second link keeps the
// old name until the sync is done, and where it fails the new name goes and the move fails with
// the sync's error.
bool renameWithoutReplacing(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
        syncFolderOf(to);
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace form (NFS answers EINVAL): a second link is as
    // atomic and refused by an existing entry; the entry's old name then goes.
    if (::link(from, to) == 0) {
        if (!syncFolderOf(to)) {
            const int saved = errno;
            ::unlink(to);
            errno = saved;
            return false;
        }
        ::unlink(from);
        return true;
    }
    if (errno == EEXIST)
        return false;
    // A folder, or a file system without links: look first, then move.
    struct stat info;
    if (::lstat(to, &info) == 0) {
        errno = EEXIST;
        return false;
    }
    if (::rename(from, to) != 0)
        return false;
    syncFolderOf(to);
    return true;
}

// Copies a file to a new name on another file system. The copy is written whole to a temporary
// file beside the new name first and only then given it, so that a writer stopped part way
// leaves no cut file under that name; false with errno, nothing made.
bool copyFileData(const char* from, const char* to)
{
    struct stat info;
    if (::lstat(to, &info) == 0) {
        errno = EEXIST;
        return false;
    }
    const int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        errno = EXDEV;
        return false;
    }
    std::string temporary;
    const int out = createTemporaryBeside(to, temporary, info.st_mode & 0666);
    if (out < 0) {
        const int saved = errno;
        ::close(in);
        errno = saved;
        return false;
    }
    // A moved file keeps what a move within one file system keeps, its mask-free mode among it.
    keepAttributesOf(out, from, info);
    char buffer[65536];
    bool ok = true;
    int saved = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            saved = errno;
            break;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                ok = false;
                saved = errno;
                break;
            }
            done += put;
        }
        if (!ok)
            break;
    }
    ::close(in);
    if (ok && ::fsync(out) != 0) {
        ok = false;
        saved = errno;
    }
    // A duplicate keeps the temporary's lock until it has its name or is removed.
    const int lock = ::fcntl(out, F_DUPFD_CLOEXEC, 0);
    if (::close(out) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    // The temporary lies beside the new name: a second link gives it that name, refused by an
    // entry that came there meanwhile.
    if (ok && ::link(temporary.c_str(), to) != 0 && (errno == EEXIST || !renameWithoutReplacing(temporary.c_str(), to))) {
        ok = false;
        saved = errno;
    }
    ::unlink(temporary.c_str());
    if (lock >= 0)
        ::close(lock);
    if (!ok) {
        errno = saved ? saved : EIO;
        return false;
    }
    removeStaleTemporaries(to);
    return true;
}

int32_t sectorSizeOf(const char* folder)
{
    struct statvfs info;
    return ::statvfs(folder, &info) == 0 ? int32_t(info.f_bsize) : 0;
}

bool toTime(const struct timespec& t, CmTime& out)
{
    const int64_t seconds = int64_t(t.tv_sec) + CmTime::kUnixEpoch;
    if (seconds < 0 || seconds > int64_t(UINT32_MAX))
        return false;
    out.setSeconds(uint32_t(seconds));
    return true;
}

} // namespace

bool followLinksToEntry(std::string& target)
{
    for (int hops = 0;; ++hops) {
        struct stat info;
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        if (!mayFollowLink(target, info)) {
            errno = EACCES;
            return false;
        }
        char link[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), link, sizeof(link) - 1);
        if (n <= 0)
            return true;
        if (hops == kMaxLinkHops) {
            errno = ELOOP;
            return false;
        }
        link[n] = 0;
        const size_t slash = target.rfind('/');
        // A relative target is read from the link's folder.
        target = link[0] == '/' || slash == std::string::npos ? std::string(link) : target.substr(0, slash + 1) + link;
    }
}

namespace {

// keepAttributesOf, the original's extended attributes listed and read by the functions given.
template <class List, class Get> void keepAttributes(int fd, const struct stat& old, List list, Get get)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Another owner cannot be kept by an ordinary user; the file becomes the writer's.
    }
    std::vector<char> names(4096);
    ssize_t length = list(names.data(), names.size());
    if (length < 0 && errno == ERANGE) {
        const ssize_t needed = list(nullptr, 0);
        names.resize(size_t(std::max<ssize_t>(needed, 0)));
        length = needed > 0 ? list(names.data(), names.size()) : needed;
    }
    std::vector<char> value;
    for (ssize_t at = 0; at < length; at += ssize_t(std::strlen(names.data() + at)) + 1) {
        const char* name = names.data() + at;
        const ssize_t size = get(name, nullptr, 0);
        if (size < 0)
            continue;
        value.resize(size_t(size));
        const ssize_t got = get(name, value.data(), value.size());
        if (got >= 0 && ::fsetxattr(fd, name, value.data(), size_t(got), 0) != 0) {
            // One the user may not set (a security label) is left as the system made it.
        }
    }
    // Last, so that neither a change of owner nor an access list changes the mode after it.
    ::fchmod(fd, old.st_mode & 07777);
}

} // namespace

bool refusesSaving(const struct stat& info, uid_t user, const std::vector<gid_t>& groups)
{
    if (isReadOnlyMode(info.st_mode))
        return true;
    if (user == 0 || info.st_uid == user)
        return false;
    if (std::find(groups.begin(), groups.end(), info.st_gid) != groups.end())
        return (info.st_mode & S_IWGRP) == 0;
    return (info.st_mode & S_IWOTH) == 0;
}

bool refusesSaving(const char* path, const struct stat& info)
{
    if (isReadOnlyMode(info.st_mode))
        return true;
    // The system answers for the effective user as an open for writing would, with the file's
    // access list, of which the mode's group bits show only the mask; the mode decides where it
    // cannot answer (a sandbox may refuse the call itself with EPERM).
    if (::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0)
        return false;
    if (errno == EACCES || errno == EROFS)
        return true;
    std::vector<gid_t> groups(1, ::getegid());
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        groups.resize(size_t(count) + 1);
        const int read = ::getgroups(count, groups.data() + 1);
        groups.resize(size_t(read > 0 ? read : 0) + 1);
    }
    return refusesSaving(info, ::geteuid(), groups);
}

void keepAttributesOf(int fd, const char* original, const struct stat& old)
{
    keepAttributes(
        fd, old, [original](char* names, size_t size) { return ::listxattr(original, names, size); },
        [original](const char* name, void* value, size_t size) { return ::getxattr(original, name, value, size); });
}

void keepAttributesOf(int fd, int original, const struct stat& old)
{
    keepAttributes(
        fd, old, [original](char* names, size_t size) { return ::flistxattr(original, names, size); },
        [original](const char* name, void* value, size_t size) { return ::fgetxattr(original, name, value, size); });
}

bool syncFolderOf(const char* path)
{
    const std::string entry(path);
    const size_t slash = entry.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : entry.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}

namespace {

// Whether the two texts name one entry: the same name in the same folder, however the folder is
// spelt. A second hard link of the file is another entry, which a rename must not take as done.
bool namesSameEntry(const char* from, const char* to)
{
    struct stat a;
    struct stat b;
    return ::lstat(from, &a) == 0 && ::lstat(to, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino &&
           FNFileSystem::isSamePlace(from, to);
}

} // namespace

bool moveWithoutReplacing(const char* from, const char* to)
{
    if (renameWithoutReplacing(from, to))
        return true;
    if (errno != EXDEV)
        return false;
    if (!copyFileData(from, to))
        return false;
    // The old name goes only once the new one is on the disk: a power loss between the two would
    // otherwise lose both on file systems that write names apart from data.
    if (!syncFolderOf(to) || ::unlink(from) != 0) {
        const int saved = errno;
        ::unlink(to);
        errno = saved;
        return false;
    }
    return true;
}


IPtr<FNPath> FNFileSystem::usablePath(FPath* path) { return usableNativePath(path); }

FNFileSystem& FNFileSystem::instance()
{
    static FNFileSystem* system = [] {
        static FNFileSystem single;
        single.isInstance_ = true;
        return &single;
    }();
    return *system;
}

FNFileSystem::FNFileSystem() : defaultPath_(IPtr<FNPath>::adopt(new FNPath(kFile))) {}

FNFileSystem::FNFileSystem(const FNFileSystem& other) : FFileSystem(other), defaultPath_(other.defaultPath_)
{
    FScopedLock guard(other.volumeLock_);
    volumeListeners_ = other.volumeListeners_;
}

FNFileSystem::~FNFileSystem()
{
    if (isInstance_)
        FArchiveManager::destroyInstance();
    volumeWatcher_.reset();
    for (auto& open : urlStreams_)
        open.second->release();
}

uint32_t FNFileSystem::addRef() { return isInstance_ ? 1 : FFileSystem::addRef(); }

uint32_t FNFileSystem::release() { return isInstance_ ? 1 : FFileSystem::release(); }

CmObject* FNFileSystem::clone() const { return new FNFileSystem(*this); }

bool FNFileSystem::getNativeText(const FNPath& path, char* buffer)
{
    buffer[0] = 0;
    char16_t wide[FNPath::kNativeBufferSize];
    path.getNativePath(wide);
    if (wide[0] == 0)
        return false;
    // An archive path names no file on disk; read as native text it would be a relative path.
    if (FArchiveManager::isArchiveText(ConstString(wide)))
        return false;
    // Drive letters and network shares name nothing on this platform.
    if ((wide[0] != 0 && wide[1] == u':') || (wide[0] == kPathSeparator && wide[1] == kPathSeparator))
        return false;
    int32_t length = 0;
    for (char16_t* c = wide; *c; ++c, ++length) {
        if (*c == kPathSeparator)
            *c = u'/';
    }
    const int32_t written = encodeEscaped(wide, length, true, buffer, kNativeTextSize);
    if (written < 0) {
        buffer[0] = 0;
        return false;
    }
    return written > 0;
}

void FNFileSystem::nativeToText(const char* native, String& text)
{
    decodeEscaped(native, std::strlen(native), true, text);
}

void FNFileSystem::textToStoredBytes(const ConstString& text, std::string& bytes)
{
    String wide(text);
    wide.toWideString();
    // A unit takes three bytes at the most, a pair of them four.
    bytes.resize(size_t(wide.length()) * 3 + 1);
    const int32_t written = encodeEscaped(wide.text16(), wide.length(), false, bytes.data(), int32_t(bytes.size()));
    bytes.resize(written < 0 ? 0 : size_t(written));
}

void FNFileSystem::storedBytesToText(const char* bytes, int32_t length, String& text)
{
    decodeEscaped(bytes, size_t(length), false, text);
}

void FNFileSystem::getDisplayText(const FPath& path, String& text)
{
    // A "file" URL shows the native path it names; the path is only read.
    const IPtr<FNPath> usable = usableNativePath(const_cast<FPath*>(&path));
    char native[kNativeTextSize];
    if (!usable || !getNativeText(*usable, native)) {
        path.getFullPath(text);
        return;
    }
    // The name's "\\" is a plain character here: the user sees and types it as it is. A text
    // that starts with one would be read as the framework's own form, so "./" goes before it.
    decodeEscaped(native, std::strlen(native), false, text);
    if (native[0] == '\\')
        text.insertAt16(0, u"./");
}

void FNFileSystem::getDisplayName(const ConstString& name, String& text)
{
    String wide(name);
    wide.toWideString();
    std::string native(size_t(wide.length()) * 3 + 1, '\0');
    const int32_t written = encodeEscaped(wide.text16(), wide.length(), true, native.data(), int32_t(native.size()));
    if (written < 0) {
        text = wide;
        return;
    }
    decodeEscaped(native.data(), size_t(written), false, text);
}

void FNFileSystem::parseDisplayText(const ConstString& typed, FNPath& path)
{
    String wide(typed);
    wide.toWideString();
    const char16_t* units = wide.text16();
    // A text that starts with "\\" (the framework's root and network shares) is read in the
    // framework's own form, as drive and archive texts are: getDisplayText shows none so.
    const bool hasNativeForm =
        !FArchiveManager::isArchiveText(wide) && !(wide.length() >= 2 && units[1] == u':') && units[0] != u'\\';
    std::string native(size_t(wide.length()) * 3 + 1, '\0');
    if (!hasNativeForm || encodeEscaped(units, wide.length(), true, native.data(), int32_t(native.size())) < 0) {
        path.parse(wide);
        return;
    }
    String text;
    nativeToText(native.c_str(), text);
    path.parse(text);
}

bool FNFileSystem::isSameFile(const char* a, const char* b)
{
    struct stat one;
    struct stat other;
    return ::stat(a, &one) == 0 && ::stat(b, &other) == 0 && one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

bool FNFileSystem::isSamePlace(const char* a, const char* b)
{
    const auto split = [](const char* path, std::string& folder) {
        const std::string entry(path);
        const size_t slash = entry.rfind('/');
        folder = slash == std::string::npos ? "." : slash == 0 ? "/" : entry.substr(0, slash);
        return slash == std::string::npos ? entry : entry.substr(slash + 1);
    };
    std::string folderA;
    std::string folderB;
    return split(a, folderA) == split(b, folderB) && isSameFile(folderA.c_str(), folderB.c_str());
}

FStream* FNFileSystem::createStream(FPath* path, int32_t mode, int32_t* error)
{
    const IPtr<FNPath> usable = usableNativePath(path);
    FNPath* native = usable.get();
    if (!native)
        return nullptr;
    // A path without native text makes no folders either.
    const NativeText text(*native);
    if (!text.ok || !createFolder(native)) {
        storeError(error, errno);
        return nullptr;
    }
    std::string target = text.text;
    struct stat info;
    if (::lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        // The file the link names is replaced, not the link. The links are followed one by one,
        // as the system follows them, so that each is one the system would follow.
        if (!followLinksToEntry(target)) {
            storeError(error, errno);
            return nullptr;
        }
    }
    const bool existed = ::stat(target.c_str(), &info) == 0;
    if (existed && S_ISDIR(info.st_mode)) {
        storeError(error, EISDIR);
        return nullptr;
    }
    // A FIFO, a device or a socket is not a file a save may put a plain file in place of.
    if (existed && !S_ISREG(info.st_mode)) {
        storeError(error, EPERM);
        return nullptr;
    }
    // Another user's file that this user may not write is refused as a read-only one is: the
    // folder's mode alone would let the new file be renamed over it. Making it writable is for
    // the user's own file only.
    if (existed && refusesSaving(target.c_str(), info)) {
        const bool madeWritable = (mode & kStreamWrite) && (mode & kStreamMakeWritable) && setWritable(native, true) &&
                                  ::stat(target.c_str(), &info) == 0 && !refusesSaving(target.c_str(), info);
        if (!madeWritable) {
            storeError(error, EROFS);
            return nullptr;
        }
    }
    std::string temporary;
    // Made with the replaced file's permissions, so that its new content is never open to more
    // readers than the old one for a moment before the change of mode below.
    const mode_t made = existed ? (info.st_mode & 0666) : 0666;
    int fd = createTemporaryBeside(target, temporary, made);
    if (fd < 0 && (mode & kStreamWrite) && (mode & kStreamMakeWritable) && setWritable(native, true))
        fd = createTemporaryBeside(target, temporary, made);
    if (fd < 0) {
        storeError(error, errno);
        return nullptr;
    }
    if (existed)
        keepAttributesOf(fd, target.c_str(), info);
    int32_t sectorSize = 0;
    if ((mode & kStreamWrite) && (mode & kStreamWriteThrough)) {
        std::string folder;
        std::string name;
        nativeFolderOf(target.c_str(), folder, name);
        sectorSize = sectorSizeOf(folder.c_str());
    }
    FFileStream* stream = new FFileStream(mode);
    stream->attach(fd, native, sectorSize);
    stream->setReplacement(temporary, target);
    stream->setFileType(native->getFileType());
    return stream;
}

FStream* FNFileSystem::openStream(FPath* path, int32_t mode, int32_t* error)
{
    if (FArchiveManager::isArchivePath(path)) {
        // Archives are read only, and have no sectors to align writes to.
        ArchiveTarget archive;
        if ((mode & kStreamWriteThrough) || !archiveTargetOf(path, archive))
            return nullptr;
        return archive.files->openStream(archive.inner, kStreamRead | kStreamShareRead, error);
    }
    const IPtr<FNPath> usable = usableNativePath(path);
    if (!usable) {
        // Other URLs give read-only streams; a writer is refused rather than handed one.
        FUrl* url = urlOf(path);
        if (url && (mode & kStreamRead) && !(mode & kStreamWrite))
            return openUrlStream(url);
        return nullptr;
    }
    FNPath* native = usable.get();
    if (native->isFolder())
        return nullptr;
    const bool write = (mode & kStreamWrite) != 0;
    int flags = O_CLOEXEC;
    if (write)
        flags |= (mode & kStreamRead) ? O_RDWR : O_WRONLY;
    else
        flags |= O_RDONLY;
    int32_t sectorSize = 0;
    if (mode & kStreamWriteThrough) {
        if (write) {
            flags |= O_DSYNC;
        } else {
            const NativeText text(*native);
            if (text.ok) {
                std::string folder;
                std::string name;
                nativeFolderOf(text.text, folder, name);
                sectorSize = sectorSizeOf(folder.c_str());
            }
        }
    }
    int fd = -1;
    auto openIt = [&](const char* text) {
        if (write) {
            // A read-only file refuses writers, as the read-only state promises, even to root.
            struct stat info;
            if (::stat(text, &info) == 0 && isReadOnlyMode(info.st_mode)) {
                errno = EROFS;
                return false;
            }
        }
        // A FIFO or a socket is refused, which would hold the open until a writer (or a reader)
        // came, and so is a device to be read, which may read without end; a device may be
        // written in place. Opened without waiting, the entry is told by the descriptor, and one
        // that cannot be opened so by its name. A plain file another holds a lease on (a file
        // server sharing it) is opened again, waiting for the lease to be given up.
        fd = ::open(text, flags | O_NONBLOCK);
        if (fd < 0) {
            int failure = errno;
            struct stat named;
            const bool found = ::stat(text, &named) == 0;
            if (failure == EWOULDBLOCK && found && S_ISREG(named.st_mode)) {
                fd = ::open(text, flags);
                failure = errno;
            }
            if (fd < 0) {
                errno = found && refusesStreams(named.st_mode, mode) ? EPERM : failure;
                return false;
            }
        }
        struct stat info;
        int kind = 0;
        if (::fstat(fd, &info) != 0)
            kind = errno;
        else if (S_ISDIR(info.st_mode))
            kind = EISDIR;
        else if (refusesStreams(info.st_mode, mode))
            kind = EPERM;
        if (kind != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
            const int failure = kind != 0 ? kind : errno;
            ::close(fd);
            fd = -1;
            errno = failure;
            return false;
        }
        return true;
    };
    bool opened = withPrecomposedRetry(*native, openIt);
    int lastError = errno;
    if (!opened && write && (mode & kStreamMakeWritable) && setWritable(native, true)) {
        flags &= ~O_DSYNC;
        const NativeText text(*native);
        opened = text.ok && openIt(text.text);
        lastError = errno;
    }
    if (!opened) {
        storeError(error, lastError);
        return nullptr;
    }
    if (mode & kStreamSequential)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    FFileStream* stream = new FFileStream(mode);
    stream->attach(fd, native, sectorSize);
    return stream;
}

FStream* FNFileSystem::openUrlStream(FUrl* url)
{
    if (!url)
        return nullptr;
    FUrlHandler* handler = url->getHandler();
    if (!handler || !handler->open())
        return nullptr;
    FStream* stream = handler->getStream();
    if (!stream)
        return nullptr;
    FScopedLock guard(urlStreamsLock_);
    // A handler holds one stream: a stream opened before on the same URL is gone now.
    for (auto it = urlStreams_.begin(); it != urlStreams_.end();) {
        if (it->second == url) {
            it->second->release();
            it = urlStreams_.erase(it);
        } else {
            ++it;
        }
    }
    try {
        urlStreams_.emplace_back(stream, url);
    } catch (...) {
        handler->close();
        return nullptr;
    }
    url->addRef();
    return stream;
}

FUrl* FNFileSystem::takeUrlStream(FStream* stream)
{
    FScopedLock guard(urlStreamsLock_);
    for (auto it = urlStreams_.begin(); it != urlStreams_.end(); ++it) {
        if (it->first == stream) {
            FUrl* url = it->second;
            urlStreams_.erase(it);
            return url;
        }
    }
    return nullptr;
}

bool FNFileSystem::closeStream(FStream* stream)
{
    if (!stream)
        return false;
    if (FUrl* url = takeUrlStream(stream)) {
        FUrlHandler* handler = url->getHandler();
        const bool closed = handler && handler->close();
        url->release();
        return closed;
    }
    bool ok = true;
    if (stream->isTypeOf("FFileStream", true)) {
        FFileStream* file = static_cast<FFileStream*>(stream);
        const bool wasOpen = file->isOpen();
        ok = file->close();
        if (wasOpen && ok && (file->getMode() & (kStreamWrite | kStreamShareWrite)))
            changed(1, file->getPath(), nullptr);
    }
    stream->release();
    return ok;
}

bool FNFileSystem::deleteFile(FPath* path)
{
    const IPtr<FNPath> usable = usableNativePath(path);
    FNPath* native = usable.get();
    if (!native)
        return false;
    auto remove = [&]() {
        const NativeText text(*native);
        struct stat info;
        // A folder is not a file; unlink must not be asked to remove one.
        if (!text.ok || (::lstat(text.text, &info) == 0 && S_ISDIR(info.st_mode)))
            return false;
        return ::unlink(text.text) == 0;
    };
    bool done = remove();
    if (!done && exists(native) && setWritable(native, true))
        done = remove();
    if (done)
        changed(2, native, nullptr);
    return done;
}

bool FNFileSystem::exists(FPath* path)
{
    if (FArchiveManager::isArchivePath(path)) {
        ArchiveTarget archive;
        return archiveTargetOf(path, archive) && archive.inner->isFile() && archive.files->exists(archive.inner);
    }
    const IPtr<FNPath> usable = usableNativePath(path);
    FNPath* native = usable.get();
    if (!native)
        return false;
    return withPrecomposedRetry(*native, [](const char* text) {
        struct stat info;
        return ::stat(text, &info) == 0 || ::lstat(text, &info) == 0;
    });
}

bool FNFileSystem::folderExists(FNPath* path)
{
    if (!path)
        return false;
    if (FArchiveManager::isArchivePath(path)) {
        ArchiveTarget archive;
        if (!archiveTargetOf(path, archive) || !archive.inner->isFolder())
            return false;
        if (!archive.files->exists(archive.inner))
            return false;
        path->setKind(kFolder);
        return true;
    }
    const bool found = withPrecomposedRetry(*path, [](const char* text) {
        struct stat info;
        if (::stat(text, &info) != 0)
            return false;
        if (!S_ISDIR(info.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
        return true;
    });
    if (found)
        path->setKind(kFolder);
    return found;
}

bool FNFileSystem::rename(FPath* path, const ConstString& newName)
{
    const IPtr<FNPath> usable = usableNativePath(path);
    FNPath* native = usable.get();
    if (!native || newName.isEmpty())
        return false;
    const IPtr<FNPath> old = IPtr<FNPath>::adopt(new FNPath(*native));
    const NativeText from(*native);
    if (!from.ok)
        return false;
    const IPtr<FNPath> named = IPtr<FNPath>::adopt(new FNPath(newName, kFile));
    if (isAbsolutePath(*named)) {
        const NativeText to(*named);
        if (!to.ok)
            return false;
        // An entry that bears the name already needs no move, which would find the entry itself
        // there; its path keeps its own spelling.
        if (namesSameEntry(from.text, to.text))
            return true;
        if (!moveWithoutReplacing(from.text, to.text))
            return false;
        named->setFileType(native->peekFileType());
        native->assign(*named);
    } else {
        // A name that is not a single entry name would leave the folder.
        if (!named->getFolder().isEmpty() || named->getName().compare(ConstString(u".")) == 0
            || named->getName().compare(ConstString(u"..")) == 0 || named->getName().isEmpty())
            return false;
        const IPtr<FNPath> target = IPtr<FNPath>::adopt(new FNPath(*native));
        target->setName(named->getName());
        const NativeText to(*target);
        if (!to.ok)
            return false;
        if (namesSameEntry(from.text, to.text))
            return true;
        if (!moveWithoutReplacing(from.text, to.text))
            return false;
        native->setName(named->getName());
    }
    if (native != path)
        updateUrlFrom(path, *native);
    changed(4, native, old);
    return true;
}

bool FNFileSystem::move(FPath* source, FPath* destination, bool updateSource)
{
    FNPath* from = nativePathOf(source);
    FNPath* to = nativePathOf(destination);
    if (!from || !to || exists(to) || !exists(from))
        return false;
    const NativeText fromText(*from);
    const NativeText toText(*to);
    if (!fromText.ok || !toText.ok || !moveWithoutReplacing(fromText.text, toText.text))
        return false;
    if (updateSource) {
        String full;
        to->getFullPath(full);
        from->parse(full);
    }
    return true;
}

FNPath* FNFileSystem::copyTarget(FNPath* source, FNPath* destination)
{
    if (folderExists(destination))
        return new FNPath(source->getName(), *destination, kFile);
    if (destination->isFolder())
        return nullptr;
    destination->addRef();
    return destination;
}

IPtr<FPath> FNFileSystem::copy(FPath* source, FPath* destination, FProgressHook* progress, int32_t* error)
{
    FNPath* from = nativePathOf(source);
    FNPath* to = nativePathOf(destination);
    if (!from || !to || from->isFolder())
        return {};
    {
        FNPath probe(*from);
        if (folderExists(&probe))
            return {};
    }
    const IPtr<FNPath> target = IPtr<FNPath>::adopt(copyTarget(from, to));
    if (!target)
        return {};
    FFileSystem* sourceSystem = this;
    FFileSystem* targetSystem = this;
    IPtr<FPath> sourcePath(from);
    IPtr<FPath> targetPath(target.get());
    ArchiveTarget sourceArchive;
    ArchiveTarget targetArchive;
    if (FArchiveManager::isArchivePath(from)) {
        if (!archiveTargetOf(from, sourceArchive))
            return {};
        sourceSystem = sourceArchive.files;
        sourcePath = sourceArchive.inner;
    }
    if (FArchiveManager::isArchivePath(target)) {
        if (!archiveTargetOf(target, targetArchive))
            return {};
        targetSystem = targetArchive.files;
        targetPath = targetArchive.inner;
    }
    if (!copyBetween(*sourceSystem, sourcePath, *targetSystem, targetPath, progress, false, nullptr))
        return {};
    return IPtr<FPath>(target.get());
}

bool FNFileSystem::createFolder(FPath* path)
{
    const IPtr<FNPath> usable = usableNativePath(path);
    FNPath* native = usable.get();
    if (!native)
        return false;
    return makeFolders(*native);
}

bool FNFileSystem::makeFolders(FNPath& path)
{
    if (path.getFolder().isEmpty()) {
        errno = ENOENT;
        return false;
    }
    if (path.isFile()) {
        FNPath parent(path);
        if (!parent.ascend()) {
            errno = ENOENT;
            return false;
        }
        return makeFolders(parent);
    }
    if (folderExists(&path))
        return true;
    if (path.isRoot()) {
        errno = ENOENT;
        return false;
    }
    FNPath parent(path);
    if (!parent.ascend()) {
        errno = ENOENT;
        return false;
    }
    if (!makeFolders(parent))
        return false;
    if (!makeNativeFolder(path)) {
        // What stands there is no folder, so no folder is found at this location.
        if (errno == EEXIST)
            errno = ENOTDIR;
        return false;
    }
    path.setKind(kFolder);
    changed(1, &path, nullptr);
    return true;
}

bool FNFileSystem::setCurrentFolder(FPath* path)
{
    FNPath* native = nativePathOf(path);
    if (!native)
        return false;
    const NativeText text(*native);
    return text.ok && ::chdir(text.text) == 0;
}

bool FNFileSystem::removeFolder(FPath* path, bool recursive)
{
    const IPtr<FNPath> usable = usableNativePath(path);
    FNPath* native = usable.get();
    if (!native)
        return false;
    if (recursive) {
        IPtr<FNFileIterator> it = IPtr<FNFileIterator>::adopt(new FNFileIterator(native, 0, true));
        it->reset();
        for (;;) {
            const bool link = it->isLinkEntry();
            FPath* entry = it->next();
            if (!entry)
                break;
            FNPath* item = static_cast<FNPath*>(entry);
            bool ok = false;
            if (link) {
                ok = removeNativeEntry(*item, false);
            } else if (item->isFolder()) {
                FNPath sub(*item);
                ok = removeFolder(&sub, true);
            } else {
                ok = deleteFile(item);
            }
            if (!ok)
                return false;
        }
    }
    return removeNativeEntry(*native, true);
}

bool FNFileSystem::getFileTimes(FPath* path, CmTime& modified, CmTime& created)
{
    if (FArchiveManager::isArchivePath(path)) {
        ArchiveTarget archive;
        return archiveTargetOf(path, archive) && archive.files->getFileTimes(archive.inner, modified, created);
    }
    const IPtr<FNPath> usable = usableNativePath(path);
    FNPath* native = usable.get();
    if (!native)
        return false;
    const NativeText text(*native);
    struct statx info;
    if (!text.ok || ::statx(AT_FDCWD, text.text, 0, STATX_MTIME | STATX_BTIME, &info) != 0)
        return false;
    const struct timespec mtime{info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec};
    toTime(mtime, modified);
    if (info.stx_mask & STATX_BTIME) {
        const struct timespec btime{info.stx_btime.tv_sec, info.stx_btime.tv_nsec};
        toTime(btime, created);
    }
    return true;
}

int64_t FNFileSystem::getStreamSize(FStream* stream)
{
    if (!stream || !stream->isTypeOf("FFileStream", true))
        return 0;
    FFileStream* file = static_cast<FFileStream*>(stream);
    struct stat info;
    if (!file->isOpen() || ::fstat(file->getHandle(), &info) != 0) {
        file->setError(errno ? errno : EBADF);
        return 0;
    }
    return int64_t(info.st_size);
}

int64_t FNFileSystem::getFileSize(FPath* path)
{
    if (FArchiveManager::isArchivePath(path)) {
        ArchiveTarget archive;
        if (!archiveTargetOf(path, archive))
            return 0;
        const int64_t size = archive.files->getFileSize(archive.inner);
        return size > 0 ? size : 0;
    }
    const IPtr<FNPath> usable = usableNativePath(path);
    FNPath* native = usable.get();
    if (!native)
        return 0;
    const NativeText text(*native);
    struct stat info;
    if (!text.ok || ::stat(text.text, &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return int64_t(info.st_size);
}

bool FNFileSystem::makeValidName(String& name, char16_t replacement, bool trim)
{
    bool changedName = false;
    if (trim && name.trim())
        changedName = true;
    if (name.length() > kLegalNameLength) {
        // A cut inside a character (a surrogate pair, a letter and its marks) leaves it out whole.
        const char16_t* units = name.text16();
        name.remove(int32_t(characterBound16(units, size_t(name.length()), size_t(kLegalNameLength))));
        changedName = true;
    }
    name.toWideString(kCodePageSystem);
    if (name.replaceChars16(u"\\*?/:<>|\"", replacement ? replacement : u'_'))
        changedName = true;
    return changedName;
}

FFileIterator* FNFileSystem::newIterator(FPath* folder, int32_t option)
{
    if (FArchiveManager::isArchivePath(folder))
        return FArchiveManager::instance().newIterator(folder);
    const IPtr<FNPath> usable = usableNativePath(folder);
    return new FNFileIterator(usable ? static_cast<FPath*>(usable.get()) : folder, option, false);
}

bool FNFileSystem::isProtected(FPath* path)
{
    return FArchiveManager::isArchivePath(path) && FArchiveManager::instance().isProtected(path);
}

bool FNFileSystem::isAbsolutePath(const FPath& path)
{
    const String& folder = path.getFolder();
    if (folder.length() > 2 && folder.getChar16(0) == u'.' && folder.getChar16(1) == u'.')
        return false;
    String full;
    path.getFullPath(full);
    return FArchiveManager::isArchiveText(full) || isNativeAbsoluteFolder(folder);
}

bool FNFileSystem::isRootPath(const ConstString& text)
{
    if (FArchiveManager::isArchiveText(text))
        return FArchiveManager::isRootText(text);
    // The native rule reads "\" as the separator; a path takes "/" as one when it is parsed.
    String native(text);
    toBackslashes(native);
    return isNativeRootText(native);
}

bool FNFileSystem::allowsDirectAccess(FPath* path) { return FArchiveManager::isNotVfsAafOrMxf(path); }

bool FNFileSystem::copyFolderStructure(FNPath* source, FNPath* destination)
{
    if (!destination)
        return false;
    FNFolderWalker walker(source);
    const bool inside = source && destination->isInside(*source);
    while (FNPath* found = walker.next()) {
        if (!found->isFolder())
            continue;
        if (inside && (found->compare(destination) == 0 || found->isInside(*destination)))
            continue;
        std::vector<String> names;
        FNPath up(*found);
        for (;;) {
            if (source && up.compare(source) == 0)
                break;
            if (up.isRoot()) {
                if (!source)
                    break;
                return false;
            }
            names.push_back(up.getName());
            if (!up.ascend())
                return false;
        }
        FNPath made(*destination);
        for (auto name = names.rbegin(); name != names.rend(); ++name) {
            made.descend(*name, kFolder);
            createFolder(&made);
        }
    }
    return true;
}

namespace {

// The canonical path of the native path, links resolved; empty when it cannot be found.
std::string realPathOf(const char* native)
{
    char* real = ::realpath(native, nullptr);
    if (!real)
        return {};
    std::string path(real);
    std::free(real);
    return path;
}

// The identities of the folder the path names and of every folder above it, up to the root.
void addFoldersUpFrom(const FNPath& folder, std::vector<FolderIdentity>& out)
{
    char native[FNFileSystem::kNativeTextSize];
    std::string path = FNFileSystem::getNativeText(folder, native) ? realPathOf(native) : std::string();
    if (path.empty())
        return;
    for (;;) {
        struct stat info;
        if (::stat(path.c_str(), &info) == 0) {
            FolderIdentity identity;
            identity.device = info.st_dev;
            identity.node = info.st_ino;
            out.push_back(identity);
        }
        const size_t cut = path.find_last_of('/');
        if (path == "/" || cut == std::string::npos)
            return;
        path.resize(cut == 0 ? 1 : cut);
    }
}

bool holds(const std::vector<FolderIdentity>& identities, const FolderIdentity& identity)
{
    return std::find(identities.begin(), identities.end(), identity) != identities.end();
}

// A link made at to with the target text; false when it cannot be made.
bool makeLink(const char* target, const FNPath& to)
{
    char made[FNFileSystem::kNativeTextSize];
    return FNFileSystem::getNativeText(to, made) && ::symlink(target, made) == 0;
}

// The names of an absolute path from the root down.
std::vector<std::string> namesOf(const std::string& path)
{
    std::vector<std::string> names;
    for (size_t at = 0; at < path.size();) {
        const size_t end = std::min(path.find('/', at), path.size());
        if (end > at)
            names.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

// The relative path from the folder to the target, both canonical: "." for the folder itself.
std::string relativePath(const std::string& folder, const std::string& target)
{
    const std::vector<std::string> from = namesOf(folder);
    const std::vector<std::string> to = namesOf(target);
    size_t common = 0;
    while (common < from.size() && common < to.size() && from[common] == to[common])
        ++common;
    std::string path;
    for (size_t i = common; i < from.size(); ++i)
        path += path.empty() ? ".." : "/..";
    for (size_t i = common; i < to.size(); ++i)
        path += (path.empty() ? "" : "/") + to[i];
    return path.empty() ? "." : path;
}

// A link made at to in the folder toFolder to the folder the link at from leads to: with the
// same target text where that is absolute; a relative one is taken from toFolder, since the same
// text there would name another place. False when the link cannot be read or made.
bool copyLink(const FNPath& from, const FNPath& to, const FNPath& toFolder)
{
    char link[FNFileSystem::kNativeTextSize];
    if (!FNFileSystem::getNativeText(from, link))
        return false;
    std::vector<char> target(size_t(PATH_MAX) + 1);
    const ssize_t length = ::readlink(link, target.data(), target.size());
    if (length <= 0 || size_t(length) >= target.size())
        return false;
    target[size_t(length)] = 0;
    if (target[0] == '/')
        return makeLink(target.data(), to);
    char folder[FNFileSystem::kNativeTextSize];
    if (!FNFileSystem::getNativeText(toFolder, folder))
        return false;
    const std::string real = realPathOf(link);
    const std::string realFolder = realPathOf(folder);
    return !real.empty() && !realFolder.empty() && makeLink(relativePath(realFolder, real).c_str(), to);
}

// The relative target of the folder levels up from a link's own folder: "." for none.
std::string upwards(size_t levels)
{
    if (levels == 0)
        return ".";
    std::string target("..");
    for (size_t i = 1; i < levels; ++i)
        target += "/..";
    return target;
}

} // namespace

bool FNFileSystem::copyFolderContents(FNPath* source, FNPath* destination, int32_t depth)
{
    if (!source || !destination)
        return false;
    // A destination inside the source is met in its listing and left out: copied into itself, it
    // would grow with every folder made there. A link back to a folder being copied would be
    // entered again by each copy of it: it becomes a link to the copy of that folder, which then
    // stands on its own. One to a folder above the source or the destination would take the copy
    // around the copied tree into all beside it: it is copied as a link to the same folder. The
    // destination comes first, then the walk from the source down (an identity of zeros where it
    // cannot be read, which no folder has).
    std::vector<FolderIdentity> skipped(2);
    FolderIdentity::of(*destination, skipped[0]);
    FolderIdentity::of(*source, skipped[1]);
    std::vector<FolderIdentity> around;
    addFoldersUpFrom(*source, around);
    addFoldersUpFrom(*destination, around);
    return copyFolderContentsSkipping(source, destination, depth, skipped, around);
}

bool FNFileSystem::copyFolderContentsSkipping(FNPath* source, FNPath* destination, int32_t depth,
                                              std::vector<FolderIdentity>& skipped,
                                              const std::vector<FolderIdentity>& around)
{
    bool whole = true;
    IPtr<FNFileIterator> it = IPtr<FNFileIterator>::adopt(new FNFileIterator(source, 1, false));
    for (;;) {
        const bool link = it->isLinkEntry();
        FPath* entry = it->next();
        if (!entry)
            break;
        if (entry->isShortcut())
            continue;
        if (entry->isFolder()) {
            if (depth > 0 || depth == -1) {
                FNPath from(*static_cast<FNPath*>(entry));
                FolderIdentity found;
                const bool known = FolderIdentity::of(from, found);
                const auto walked = known ? std::find(skipped.begin() + 1, skipped.end(), found) : skipped.end();
                if (link && walked != skipped.end()) {
                    const size_t levels = size_t(skipped.end() - 1 - walked);
                    whole = makeLink(upwards(levels).c_str(), FNPath(entry->getName(), *destination, kFile)) && whole;
                    continue;
                }
                if (link && known && (holds(skipped, found) || holds(around, found))) {
                    whole = copyLink(FNPath(entry->getName(), *source, kFile),
                                     FNPath(entry->getName(), *destination, kFile), *destination) &&
                            whole;
                    continue;
                }
                if (known && holds(skipped, found))
                    continue;
                FNPath to(entry->getName(), *destination, kFolder);
                whole = createFolder(&to) && whole;
                skipped.push_back(found);
                whole = copyFolderContentsSkipping(&from, &to, depth == -1 ? -1 : depth - 1, skipped, around) &&
                        whole;
                skipped.pop_back();
            }
        } else if (entry->isFile()) {
            FNPath to(entry->getName(), *destination, kFile);
            whole = copy(entry, &to, nullptr, nullptr) && whole;
        }
    }
    return it->isListingWhole() && whole;
}

bool FNFileSystem::removeEmptyFolders(FNPath* folder)
{
    if (!folder)
        return false;
    bool empty = true;
    IPtr<FNFileIterator> it = IPtr<FNFileIterator>::adopt(new FNFileIterator(folder, 1, true));
    for (;;) {
        const bool link = it->isLinkEntry();
        FPath* entry = it->next();
        if (!entry)
            break;
        FNPath sub(*static_cast<FNPath*>(entry));
        if (!link && sub.isFolder() && removeEmptyFolders(&sub))
            removeFolder(&sub, false);
        else
            empty = false;
    }
    return empty;
}

bool FNFileSystem::isFolderEmpty(FNPath* folder)
{
    IPtr<FNFileIterator> it = IPtr<FNFileIterator>::adopt(new FNFileIterator(folder, 1, true));
    return it->current() == nullptr;
}

bool FNFileSystem::changeExtension(FNPath* path, const FFileType& type)
{
    if (!path)
        return false;
    FNPath old(*path);
    path->setFileType(type);
    path->applyTypeExtension(true);
    // A name that already has the extension needs no rename, which would find its own file there.
    if (path->getName().compare(old.getName()) == 0)
        return exists(path);
    if (rename(&old, path->getName()))
        return true;
    // The file keeps its name: the path goes on naming it.
    path->assign(old);
    return false;
}

bool FNFileSystem::findFiles(const ConstString& name, FNPath* folder, CmContainer& results)
{
    if (!folder)
        return false;
    std::vector<IPtr<FNPath>> folders;
    {
        IPtr<FNFileIterator> it = IPtr<FNFileIterator>::adopt(new FNFileIterator(folder, 1, false));
        for (;;) {
            const bool link = it->isLinkEntry();
            FPath* entry = it->next();
            if (!entry)
                break;
            if (entry->getName().compare(name) == 0) {
                CmObject* copy = entry->clone();
                if (results.add(copy) && results.getOwnership() == CmContainer::kAddsReference)
                    copy->release();
            }
            // Links to folders are not followed: they could lead back up the tree.
            if (entry->isFolder() && !entry->isShortcut() && !link)
                folders.push_back(IPtr<FNPath>::adopt(static_cast<FNPath*>(entry->clone())));
        }
    }
    for (const IPtr<FNPath>& sub : folders)
        findFiles(name, sub, results);
    return results.count() > 0;
}

bool FNFileSystem::fixNameCase(FNPath* path)
{
    if (!path)
        return false;
    FNPath parent(*path);
    if (!parent.ascend())
        return false;
    IPtr<FNFileIterator> it = IPtr<FNFileIterator>::adopt(new FNFileIterator(&parent, 1, true));
    // Names that differ only in case are other files here: an entry spelt as the name wins.
    String found;
    bool matched = false;
    const String& name = path->getName();
    while (FPath* entry = it->next()) {
        if (entry->getName().length() != name.length() || entry->getName().mismatchIndex(name, true) >= 0)
            continue;
        if (entry->getName().mismatchIndex(name, false) < 0)
            return true;
        if (!matched)
            found = entry->getName();
        matched = true;
    }
    if (matched)
        path->setName(found);
    return matched;
}

bool FNFileSystem::moveToRecycleBin(FPath* path)
{
    const IPtr<FNPath> native = usableNativePath(path);
    if (!native || !NativeDrives::moveToRecycleBin(*native))
        return false;
    changed(2, path, nullptr);
    return true;
}

bool FNFileSystem::formatSize(FPath* path, String& text, int32_t largestUnit)
{
    if (FArchiveManager::isArchivePath(path))
        return NativeDrives::formatSize(*path, text, largestUnit);
    const IPtr<FNPath> native = usableNativePath(path);
    return native && NativeDrives::formatSize(*native, text, largestUnit);
}

bool FNFileSystem::listDrives(CmContainer& container, uint32_t mask)
{
    if (mask != kUnknownDrivesOnly && (mask & kArchiveVolume))
        FArchiveManager::instance().collectRoots(container);
    return NativeDrives::listDrives(container, mask);
}

uint32_t FNFileSystem::getDriveKind(FPath* path)
{
    if (FArchiveManager::isArchivePath(path))
        return kArchiveVolume;
    const IPtr<FNPath> native = usableNativePath(path);
    return native ? NativeDrives::getDriveKind(*native) : kUnknownDrive;
}

const char16_t* FNFileSystem::getDriveKindName(uint32_t kind) { return NativeDrives::getDriveKindName(kind); }

FNPath* FNFileSystem::getRoot(FPath* path)
{
    if (FArchiveManager::isArchivePath(path)) {
        String root;
        return FArchiveManager::getArchiveRoot(path, root) ? new (std::nothrow) FNPath(root, kFolder) : nullptr;
    }
    const IPtr<FNPath> native = usableNativePath(path);
    return native ? NativeDrives::getRoot(*native) : nullptr;
}

bool FNFileSystem::getFreeSpace(FPath* path, int64_t& free, int64_t* total)
{
    if (total)
        *total = 0;
    if (FArchiveManager::isArchivePath(path)) {
        free = 0;
        return true;
    }
    const IPtr<FNPath> native = usableNativePath(path);
    return native && NativeDrives::getFreeSpace(*native, free, total);
}

bool FNFileSystem::getVolumeName(FPath* path, String& name)
{
    String text;
    if (FArchiveManager::isArchivePath(path)) {
        if (!FArchiveManager::getArchiveRoot(path, text))
            return false;
        name.append(text);
        return true;
    }
    const IPtr<FNPath> native = usableNativePath(path);
    if (native && NativeDrives::getVolumeLabel(*native, text)) {
        text.toWideString();
        for (int32_t i = 1; i < text.length(); ++i)
            text.setChar16(i, String::toLowerChar16(text.getChar16(i)));
        name.append(text);
        return true;
    }
    const char16_t* kindName = getDriveKindName(getDriveKind(path));
    if (!kindName || !kindName[0])
        return false;
    name.append16(kindName);
    return true;
}

uint32_t FNFileSystem::getVolumeSerial(FPath* path)
{
    const IPtr<FNPath> native = usableNativePath(path);
    return native ? NativeDrives::getVolumeSerial(*native) : 0;
}

bool FNFileSystem::setWritable(FNPath* path, bool writable)
{
    mode_t mode = 0;
    if (!path || !writableModeOf(*path, writable, mode))
        return false;
    if (changeNativeMode(*path, mode))
        return true;
    if (!writable || path->isRoot())
        return false;
    FNPath parent(*path);
    if (!parent.ascend() || !setWritable(&parent, true))
        return false;
    return changeNativeMode(*path, mode);
}

int32_t FNFileSystem::mapNativeError(int32_t platformError)
{
    switch (platformError) {
    case 0:
        return 0;
    case ENOENT:
    case ENOTDIR:
        return -2002;
    case EACCES:
    case EPERM:
        return -2006;
    case EIO:
        return -2001;
    case ENOSPC:
    case EDQUOT:
        return -2004;
    case ENAMETOOLONG:
    case EILSEQ:
        return -2003;
    case EROFS:
        return -2005;
    default:
        return -2000;
    }
}

void FNFileSystem::describeNativeError(int32_t platformError, String& text)
{
    if (platformError == 0) {
        text.assign16(kNoErrorText.text());
        return;
    }
    char buffer[256];
    text.assignUtf8(::strerror_r(platformError, buffer, sizeof(buffer)));
}

void FNFileSystem::describeFileError(int32_t platformError, String& text)
{
    const int32_t code = mapNativeError(platformError);
    if (code == 0) {
        text.assign16(kNoErrorText.text());
        return;
    }
    constexpr int32_t kCatchAll = int32_t(std::size(kFileErrorTexts)) - 1;
    const int32_t index = code <= -2001 && code >= -2006 ? -2001 - code : kCatchAll;
    text.assign16(kFileErrorTexts[index].text());
    if (index == kCatchAll) {
        String system;
        describeNativeError(platformError, system);
        text.append(system);
    }
}

FNFileIterator::FNFileIterator(FPath* folder, int32_t option, bool noFileTypes)
    : FFileIterator(folder), entry_(IPtr<FNPath>::adopt(new FNPath(kFile))), option_(uint8_t(option)),
      noFileTypes_(noFileTypes)
{
    if (FNPath* native = nativePathOf(folder))
        nativeFolder_ = native;
    reset();
}

FNFileIterator::~FNFileIterator() { close(); }

CmObject* FNFileIterator::clone() const { return new FNFileIterator(folder_, option_, noFileTypes_); }

void FNFileIterator::close()
{
    if (listing_) {
        ::closedir(listing_);
        listing_ = nullptr;
    }
    atEnd_ = true;
}

void FNFileIterator::reset()
{
    close();
    listingWhole_ = false;
    pattern_.clear();
    if (!nativeFolder_)
        return;
    char16_t wide[FNPath::kNativeBufferSize];
    nativeFolder_->getNativePath(wide);
    int32_t length = 0;
    bool wildcard = false;
    while (wide[length]) {
        wildcard = wildcard || wide[length] == u'*';
        ++length;
    }
    if (length == 0)
        return;
    const bool endsWithSeparator = wide[length - 1] == kPathSeparator;
    if (!wildcard && length >= (endsWithSeparator ? FNPath::kMaxNativeLength : FNPath::kMaxNativeLength - 1))
        return;
    char text[FNFileSystem::kNativeTextSize];
    if (!FNFileSystem::getNativeText(*nativeFolder_, text))
        return;
    std::string folder = text;
    // Here a name may hold a star: a text that names a folder is that folder, not a pattern.
    struct stat info;
    if (wildcard && !(::stat(text, &info) == 0 && S_ISDIR(info.st_mode))) {
        std::string name;
        nativeFolderOf(text, folder, name);
        pattern_ = name == "*.*" ? std::string("*") : namePattern(name);
    }
    listing_ = ::opendir(folder.c_str());
    if (!listing_)
        return;
    listingWhole_ = true;
    atEnd_ = false;
    advance();
}

void FNFileIterator::advance()
{
    while (listing_) {
        errno = 0;
        const dirent* found = ::readdir(listing_);
        if (!found) {
            listingWhole_ = listingWhole_ && errno == 0;
            close();
            return;
        }
        const char* name = found->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (!pattern_.empty() && ::fnmatch(pattern_.c_str(), name, FNM_CASEFOLD | FNM_NOESCAPE) != 0)
            continue;
        entryName_ = name;
        struct stat info;
        const int folderFd = ::dirfd(listing_);
        entryIsLink_ = ::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
        if (::fstatat(folderFd, name, &info, 0) != 0 && ::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            std::memset(&info, 0, sizeof(info));
        entryIsFolder_ = S_ISDIR(info.st_mode);
        entrySize_ = int64_t(info.st_size);
        return;
    }
}

FPath* FNFileIterator::current()
{
    if (atEnd_ || !nativeFolder_)
        return nullptr;
    FNPath& entry = *entry_;
    entry.assign(*nativeFolder_);
    String name;
    FNFileSystem::nativeToText(entryName_.c_str(), name);
    uint16_t kind = entryIsFolder_ ? kFolder : kFile;
    const int32_t n = name.length();
    if (n >= 4 && ConstString(name, n - 4).compare(ConstString(u".lnk"), true) == 0)
        kind = kShortcut;
    entry.descend(name, kind);
    entry.setCachedSize(int32_t(uint32_t(uint64_t(entrySize_) & 0xFFFFFFFFu)));
    entry.setFlags(entryName_[0] == '.' ? FPath::kHiddenFlag : 0);
    if (noFileTypes_) {
        FFileType none;
        entry.setFileType(none);
    } else {
        entry.updateFileType(false);
    }
    return &entry;
}

FPath* FNFileIterator::next()
{
    FPath* entry = current();
    if (entry)
        advance();
    return entry;
}

FNFolderWalker::FNFolderWalker(FNPath* root)
{
    if (root)
        roots_.push_back(IPtr<FNPath>::adopt(new FNPath(*root)));
    else
        roots_.push_back(IPtr<FNPath>::adopt(new FNPath(ConstString(u"\\"), kFolder)));
    restart();
}

FNFolderWalker::FNFolderWalker(const CmContainer& roots)
{
    addRoots(roots);
    if (roots_.empty())
        roots_.push_back(IPtr<FNPath>::adopt(new FNPath(ConstString(u"\\"), kFolder)));
    restart();
}

FNFolderWalker::FNFolderWalker(uint32_t driveKinds)
{
    CmArray drives;
    drives.setOwnership(CmContainer::kTakesOver);
    FNFileSystem::instance().listDrives(drives, driveKinds);
    addRoots(drives);
    restart();
}

void FNFolderWalker::addRoots(const CmContainer& folders)
{
    std::vector<FNPath*> candidates;
    std::vector<std::string> texts;
    for (int32_t i = 0; i < folders.count(); ++i) {
        CmObject* item = folders.at(i);
        if (!item || !item->isTypeOf("FNPath", true))
            continue;
        candidates.push_back(static_cast<FNPath*>(item));
        char text[FNFileSystem::kNativeTextSize];
        texts.push_back(FNFileSystem::getNativeText(*candidates.back(), text) ? text : "");
    }
    // Walking a folder and a folder inside it (drives nest here: "/home" is a mount inside "/")
    // would list every entry of the inner one twice.
    auto inside = [](const std::string& inner, const std::string& outer) {
        if (inner.empty() || outer.empty() || inner.size() <= outer.size() || inner.compare(0, outer.size(), outer) != 0)
            return false;
        return outer.back() == '/' || inner[outer.size()] == '/';
    };
    for (size_t i = 0; i < candidates.size(); ++i) {
        bool nested = false;
        for (size_t j = 0; j < candidates.size() && !nested; ++j)
            nested = j != i && inside(texts[i], texts[j]);
        if (!nested)
            roots_.push_back(IPtr<FNPath>::adopt(new FNPath(*candidates[i])));
    }
}

void FNFolderWalker::restart()
{
    listing_.clear();
    nextEntry_ = 0;
    listed_.reset();
    pending_.clear();
    // The vector's back is the front of the pending list.
    for (auto root = roots_.rbegin(); root != roots_.rend(); ++root)
        pending_.push_back(IPtr<FNPath>::adopt(new FNPath(**root)));
}

FNPath* FNFolderWalker::next()
{
    FNFileSystem& files = FNFileSystem::instance();
    for (;;) {
        while (!listed_) {
            if (pending_.empty())
                return nullptr;
            IPtr<FNPath> folder = pending_.back();
            pending_.pop_back();
            if (!files.folderExists(folder))
                continue;
            listed_ = folder;
            // Taken by name: the order the system lists a folder in differs between file systems.
            listing_ = listEntriesAndLinksByName(files, folder, 0);
            nextEntry_ = 0;
        }
        if (nextEntry_ == listing_.size()) {
            listing_.clear();
            listed_.reset();
            continue;
        }
        const ListedEntry& listed = listing_[nextEntry_++];
        const bool link = listed.link;
        FNPath* found = static_cast<FNPath*>(listed.path.get());
        if (!found->isFolder() || found->isShortcut() || !found->isVisible())
            return found;
        char text[FNFileSystem::kNativeTextSize];
        if (!FNFileSystem::getNativeText(*found, text))
            return nullptr;
        if (!link)
            pending_.push_back(IPtr<FNPath>::adopt(new FNPath(*found)));
        return found;
    }
}

std::u16string foldedPath(const std::string& path)
{
    String folded;
    folded.assignUtf8(path.c_str());
    folded.normalize();
    folded.toLower();
    return folded.text16();
}

} // namespace vorn
