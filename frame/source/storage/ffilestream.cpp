// File streams over POSIX file descriptors, with replacement of the target on close.
#include "storage/ffilestream.h"

#include "base/classfactory.h"
#include "base/writewhole.h"
#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fprogresshook.h"
#include "storage/temporaryfile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {

namespace {

FUnknown* createFileStream() { return new FFileStream; }

int32_t progressStep(int64_t n) { return n > INT32_MAX ? INT32_MAX : (n < INT32_MIN ? INT32_MIN : int32_t(n)); }

} // namespace

MetaClass FFileStream::metaClass("FFileStream", &createFileStream, nullptr, &FStream::metaClass);

FFileStream::FFileStream(int32_t mode) : mode_(mode) {}

FFileStream::~FFileStream() { close(); }

CmObject* FFileStream::clone() const
{
    FFileStream* copy = new FFileStream(mode_);
    copy->setFileType(getFileType());
    copy->setByteOrder(getByteOrder());
    if (fd_ < 0)
        return copy;
    // Opening the descriptor's file again gives a copy with a position of its own.
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd_);
    const int access = (mode_ & kStreamWrite) ? O_RDWR : O_RDONLY;
    const int fd = ::open(link, access | O_CLOEXEC);
    if (fd < 0)
        return copy;
    const off_t position = ::lseek(fd_, 0, SEEK_CUR);
    if (position >= 0)
        ::lseek(fd, position, SEEK_SET);
    copy->attach(fd, path_, sectorSize_);
    return copy;
}

void FFileStream::attach(int fileDescriptor, FPath* path, int32_t sectorSize)
{
    fd_ = fileDescriptor;
    path_ = path;
    sectorSize_ = sectorSize;
}

void FFileStream::setReplacement(const std::string& temporaryPath, const std::string& targetPath)
{
    temporaryPath_ = temporaryPath;
    targetPath_ = targetPath;
}

bool FFileStream::close()
{
    if (fd_ < 0)
        return true;
    const bool replacing = !temporaryPath_.empty();
    bool keep = replacing && !discard_ && !hasError();
    // A published file still at the target's name is in place already.
    const bool published = published_ && namesOpenFile(targetPath_);
    // A temporary that lost its place (its folder removed while it was written) is not the file
    // at its name any more: that name is left alone, and what was written goes to a new one.
    bool ownsName = !replacing || isTemporaryInPlace();
    if (keep && !ownsName && !published) {
        ownsName = moveToNewTemporary();
        if (!ownsName) {
            recordErrno();
            keep = false;
        }
    }
    if (keep && ::fsync(fd_) != 0) {
        recordErrno();
        keep = false;
    }
    // A duplicate keeps the temporary's lock until it is renamed or removed.
    const int lock = replacing ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1;
    bool ok = true;
    if (::close(fd_) != 0) {
        recordErrno();
        ok = false;
        keep = false;
    }
    fd_ = -1;
    // A stream writing in place leaves all it wrote in the file: after a write the disk refused
    // the file is not what its writer meant. A cancel is the writer's own, and known to it.
    if (!replacing)
        return ok && !((mode_ & kStreamWrite) && hasError() && lastError_ != ECANCELED);
    // The move that keeps an existing target syncs the folder itself.
    const auto putInPlace = [this] {
        return keepExisting_ ? moveWithoutReplacing(temporaryPath_.c_str(), targetPath_.c_str())
                             : ::rename(temporaryPath_.c_str(), targetPath_.c_str()) == 0;
    };
    if (keep && !published && !putInPlace()) {
        recordErrno();
        keep = false;
    }
    // The file's name lasts a power loss once its folder is synced. A file it replaced has lost
    // the name by then, leaving nothing to fall back to: a failed sync leaves the save made.
    if (keep && (published || !keepExisting_))
        syncFolderOf(targetPath_.c_str());
    if (!keep && published)
        ::unlink(targetPath_.c_str());
    if (!keep && claimed_)
        removePlaceholder();
    if ((!keep || published) && ownsName)
        ::unlink(temporaryPath_.c_str());
    if (lock >= 0)
        ::close(lock);
    if (keep)
        removeStaleTemporaries(targetPath_);
    temporaryPath_.clear();
    published_ = false;
    claimed_ = false;
    return keep;
}

bool FFileStream::claimTarget()
{
    if (claimed_)
        return true;
    if (fd_ < 0 || temporaryPath_.empty() || published_) {
        errno = EINVAL;
        return false;
    }
    // An exclusive create is refused by any entry at the name, a link among them, and needs no
    // links of the file system.
    const int placeholder = ::open(targetPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (placeholder < 0)
        return false;
    struct stat made;
    const bool known = ::fstat(placeholder, &made) == 0;
    const int saved = errno;
    ::close(placeholder);
    if (!known) {
        ::unlink(targetPath_.c_str());
        errno = saved;
        return false;
    }
    claimedDevice_ = made.st_dev;
    claimedInode_ = made.st_ino;
    claimed_ = true;
    return true;
}

void FFileStream::removePlaceholder()
{
    // A file that came to the name since (another writer's, renamed over it) is left alone.
    struct stat named;
    if (::lstat(targetPath_.c_str(), &named) == 0 && named.st_dev == claimedDevice_ && named.st_ino == claimedInode_)
        ::unlink(targetPath_.c_str());
}

bool FFileStream::publishAtTarget()
{
    if (published_)
        return true;
    if (!isTemporaryInPlace()) {
        errno = ENOENT;
        return false;
    }
    // A link is refused by an entry at the name, so that no file that came there is replaced.
    // The temporary's own name goes at once: a writer killed later leaves the file at the
    // target's name alone, with no second name that keeps its data once that file is deleted.
    published_ = ::link(temporaryPath_.c_str(), targetPath_.c_str()) == 0;
    if (published_)
        ::unlink(temporaryPath_.c_str());
    return published_;
}

bool FFileStream::isTemporaryInPlace() const { return namesOpenFile(temporaryPath_); }

bool FFileStream::namesOpenFile(const std::string& path) const
{
    if (fd_ < 0 || path.empty())
        return false;
    struct stat held;
    struct stat named;
    return ::fstat(fd_, &held) == 0 && held.st_nlink > 0 && ::lstat(path.c_str(), &named) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

bool FFileStream::moveToNewTemporary()
{
    struct stat held;
    if (::fstat(fd_, &held) != 0)
        return false;
    // The folders of the file the target names, which may lie elsewhere than the path's (a link).
    String target;
    FNFileSystem::nativeToText(targetPath_.c_str(), target);
    auto file = IPtr<FNPath>::adopt(new FNPath(target, kFile));
    FNFileSystem::instance().createFolder(file.get());
    std::string fresh;
    const int fd = createTemporaryBeside(targetPath_, fresh, held.st_mode & 0666);
    if (fd < 0)
        return false;
    // The lost temporary was given what the file it replaces has; the new one takes it over.
    keepAttributesOf(fd, fd_, held);
    char piece[65536];
    bool copied = true;
    for (off_t at = 0; copied;) {
        const ssize_t got = ::pread(fd_, piece, sizeof(piece), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        copied = writeWhole(fd, piece, size_t(got));
        at += got;
    }
    if (!copied) {
        const int saved = errno;
        ::close(fd);
        ::unlink(fresh.c_str());
        errno = saved;
        return false;
    }
    ::close(fd_);
    fd_ = fd;
    temporaryPath_ = fresh;
    return true;
}

void FFileStream::recordErrno() { setError(errno == 0 ? EIO : errno); }

void FFileStream::setError(int32_t code)
{
    if (lastError_ == 0)
        lastError_ = code;
}

int32_t FFileStream::getError(bool raw) const { return raw ? lastError_ : FNFileSystem::mapNativeError(lastError_); }

void FFileStream::formatError(String& text) const
{
    String message;
    FNFileSystem::describeNativeError(lastError_, message);
    text.append(message);
}

int64_t FFileStream::readRaw(void* buffer, int64_t size)
{
    if (progress_) {
        if (progress_->isCanceled())
            return -1;
        progress_->advance(progressStep(size));
    }
    if (fd_ < 0 || size <= 0 || !buffer)
        return 0;
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < size) {
        const size_t piece = size_t(size - done > SSIZE_MAX ? SSIZE_MAX : size - done);
        const ssize_t got = ::read(fd_, bytes + done, piece);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            recordErrno();
            break;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

int64_t FFileStream::writeRaw(const void* buffer, int64_t size)
{
    if (progress_) {
        // A cancelled write leaves the file cut short: recorded like any failed write, so that
        // a writer checking isOk fails and a replacing stream keeps its target.
        if (progress_->isCanceled()) {
            setError(ECANCELED);
            return -1;
        }
        progress_->advance(progressStep(size));
    }
    if (fd_ < 0 || size <= 0 || !buffer)
        return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    while (done < size) {
        const size_t piece = size_t(size - done > SSIZE_MAX ? SSIZE_MAX : size - done);
        const ssize_t put = ::write(fd_, bytes + done, piece);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            recordErrno();
            break;
        }
        if (put == 0) {
            setError(EIO);
            break;
        }
        done += put;
    }
    return done;
}

int64_t FFileStream::seek(int64_t position, int32_t mode)
{
    int whence = SEEK_SET;
    switch (mode) {
    case kSeekSet:
        break;
    case kSeekCurrent:
        whence = SEEK_CUR;
        break;
    case kSeekEnd:
        whence = SEEK_END;
        break;
    default:
        setError(EINVAL);
        return -1;
    }
    if (fd_ < 0)
        return -1;
    const off_t result = ::lseek(fd_, off_t(position), whence);
    if (result < 0) {
        recordErrno();
        return -1;
    }
    if (progress_) {
        if (mode == kSeekSet)
            progress_->setValue(progressStep(position));
        else if (mode == kSeekCurrent)
            progress_->advance(progressStep(position));
    }
    return int64_t(result);
}

int64_t FFileStream::tell()
{
    if (fd_ < 0)
        return -1;
    const off_t result = ::lseek(fd_, 0, SEEK_CUR);
    return result < 0 ? -1 : int64_t(result);
}

void FFileStream::rewind()
{
    if (fd_ >= 0 && ::lseek(fd_, 0, SEEK_SET) < 0)
        recordErrno();
    if (progress_)
        progress_->setValue(0);
}

void FFileStream::flush()
{
    if (fd_ >= 0 && (mode_ & (kStreamWrite | kStreamShareWrite)) && ::fsync(fd_) != 0)
        recordErrno();
}

bool FFileStream::isAtEnd()
{
    const int64_t size = getSize();
    return size >= 0 && tell() >= size;
}

int64_t FFileStream::getSize()
{
    if (fd_ < 0)
        return -1;
    if ((mode_ & kStreamWriteThrough) && (mode_ & kStreamWrite)) {
        const off_t here = ::lseek(fd_, 0, SEEK_CUR);
        const off_t end = ::lseek(fd_, 0, SEEK_END);
        if (here >= 0)
            ::lseek(fd_, here, SEEK_SET);
        return end < 0 ? -1 : int64_t(end);
    }
    struct stat info;
    if (::fstat(fd_, &info) != 0) {
        recordErrno();
        return -1;
    }
    return int64_t(info.st_size);
}

bool FFileStream::truncate(int64_t size)
{
    if (fd_ < 0 || size < 0)
        return false;
    const off_t here = ::lseek(fd_, 0, SEEK_CUR);
    const bool ok = ::ftruncate(fd_, off_t(size)) == 0;
    if (!ok)
        recordErrno();
    if (here >= 0)
        ::lseek(fd_, here, SEEK_SET);
    return ok;
}

} // namespace vorn
