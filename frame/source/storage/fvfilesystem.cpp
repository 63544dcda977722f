// The virtual file system over a folder or an archive file, its handler list and its listing.
#include "storage/fvfilesystem.h"

#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <mutex>
#include <new>
#include <vector>

namespace vorn {

namespace {

// Presents a folder or an archive as a file system whose paths start at its own root. The
// constructor picks the inner file system once; after that, a call with paths translates them with
// toInnerPath, hands them on, and fails with null, false or 0 when there is no inner file system
// or no valid path. Only a folder location has root_; without it paths pass through as copies.
// Calls that take a stream go straight through, since the streams belong to the inner file system.
// FVFileIterator goes the other way and maps inner entries back with toVirtualPath.
struct HandlerList
{
    std::mutex lock;
    std::vector<IPtr<FVfsHandler>> handlers;
};

// A function-local static, so registration during static initialisation finds the list already
// built.
HandlerList& handlerList()
{
    static HandlerList list;
    return list;
}

IPtr<FPath> copyOf(FPath* path) { return IPtr<FPath>::adopt(static_cast<FPath*>(path->clone())); }

} // namespace

void FVFileSystem::registerHandler(const FFileType* type, VfsFactory factory)
{
    FVfsHandler* handler = new (std::nothrow) FVfsHandler(type, factory);
    if (!handler)
        return;
    HandlerList& list = handlerList();
    std::lock_guard<std::mutex> guard(list.lock);
    try {
        list.handlers.push_back(IPtr<FVfsHandler>::adopt(handler));
    } catch (...) {
        handler->release();
    }
}

// The flags are 0x1 for a read-only file system and 0x1 | 0x2 = 0x3 for a writable one; isWritable
// looks at bit 0x2 alone.
FVFileSystem::FVFileSystem(FPath* location, bool readOnly) : flags_(readOnly ? kReadOnlyFlags : kReadOnlyFlags | kWritableFlag)
{
    if (!location)
        return;
    location_ = copyOf(location);
    if (location_->isTypeOf("FNPath", true)) {
        FNPath probe(*static_cast<FNPath*>(location_.get()));
        // A path that is not marked as a folder still counts as one when the disk has a folder
        // there, which is why root_ gets its kind set explicitly.
        if (location_->isFolder() || FNFileSystem::instance().folderExists(&probe)) {
            inner_ = &FNFileSystem::instance();
            innerNotOwned_ = true;
            root_ = IPtr<FNPath>::adopt(new FNPath(probe));
            root_->setKind(kFolder);
            return;
        }
    }
    const FFileType& type = location_->getFileType();
    // Holds a reference of its own, so the factory can run after the lock is released; a factory
    // that used the handler list under the lock would block on it.
    IPtr<FVfsHandler> chosen;
    {
        HandlerList& list = handlerList();
        std::lock_guard<std::mutex> guard(list.lock);
        for (const IPtr<FVfsHandler>& handler : list.handlers) {
            if (handler->getFileType() && handler->getFileType()->isEqual(&type)) {
                chosen = handler;
                break;
            }
        }
    }
    if (chosen)
        inner_ = chosen->create(location_);
    // A factory may answer the native singleton, whose references are not counted here.
    innerNotOwned_ = inner_ == &FNFileSystem::instance();
}

FVFileSystem::FVFileSystem(FFileSystem* fileSystem, bool readOnly)
    : inner_(fileSystem), innerNotOwned_(fileSystem == &FNFileSystem::instance()),
      flags_(readOnly ? kReadOnlyFlags : kReadOnlyFlags | kWritableFlag)
{
}

// The paths are cloned so that the two objects cannot change each other's, while the inner file
// system is shared and needs one more reference for the destructor to give back.
FVFileSystem::FVFileSystem(const FVFileSystem& other)
    : FFileSystem(other), inner_(other.inner_), innerNotOwned_(other.innerNotOwned_), flags_(other.flags_)
{
    if (other.location_)
        location_ = copyOf(other.location_);
    if (other.root_)
        root_ = IPtr<FNPath>::adopt(new FNPath(*other.root_));
    if (inner_ && !innerNotOwned_)
        inner_->addRef();
}

FVFileSystem::~FVFileSystem()
{
    if (inner_ && !innerNotOwned_)
        inner_->release();
}

CmObject* FVFileSystem::clone() const { return new FVFileSystem(*this); }

void FVFileSystem::setWritable(bool writable)
{
    if (writable)
        flags_ |= kWritableFlag;
    else
        flags_ &= ~kWritableFlag;
}

// Splits the path at its separators and walks down from a copy of the root. In "\Sounds\a.wav" (13
// characters) the pieces are an empty one at 0, which is skipped, "Sounds" at 1 to 6 and "a.wav"
// at 8 to 12.
IPtr<FPath> FVFileSystem::toInnerPath(FPath* path)
{
    if (!path)
        return nullptr;
    if (!root_)
        return copyOf(path);
    String full;
    path->getFullPath(full);
    // The virtual root is answered with root_ itself, one reference added, and not with a copy.
    if (full.length() == 1 && full.getChar16(0) == kPathSeparator)
        return IPtr<FPath>(root_.get());
    IPtr<FNPath> inner = IPtr<FNPath>::adopt(new FNPath(*root_));
    std::vector<String> parts;
    const int32_t n = full.length();
    // start may equal the length, for an empty path or one that ends in a separator; end + 1 then
    // finishes the loop.
    for (int32_t start = 0; start <= n;) {
        int32_t end = full.findNextChar16(start, kPathSeparator);
        if (end < 0)
            end = n;
        if (end > start) {
            String part;
            full.extract(part, start, end - start);
            // One bad component rejects the whole path, before the walk down from the root begins.
            if (!isPlainName(part))
                return nullptr;
            parts.push_back(part);
        }
        start = end + 1;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        // The levels above the last one must be folders; only the last takes its kind from the
        // caller's path.
        inner->descend(parts[i], last && !path->isFolder() ? path->getKind() : uint16_t(kFolder));
    }
    if (parts.empty())
        inner->setKind(kFolder);
    return IPtr<FPath>(inner.get());
}

// Takes the root's text off the front of the folder part. With the root \Data, the folder
// \Data\Sounds becomes \Sounds and \Data itself becomes a lone separator; a folder outside the
// root is kept as it is.
IPtr<FPath> FVFileSystem::toVirtualPath(FPath* path)
{
    if (!path)
        return nullptr;
    if (!root_)
        return copyOf(path);
    String rootText;
    root_->getFullPath(rootText);
    String folder(path->getFolder());
    const int32_t n = rootText.length();
    // Only a whole folder level is taken away: the root \Data does not begin \Database.
    if (n > 0 && folder.length() >= n && folder.compareN(rootText, n) == 0
        && (folder.length() == n || folder.getChar16(n) == kPathSeparator || rootText.getChar16(n - 1) == kPathSeparator)) {
        folder.remove(0, n);
        // A root text that ends in a separator takes that separator away with it, so it is put
        // back here.
        if (folder.getChar16(0) != kPathSeparator)
            folder.insertAt16(0, u"\\");
    }
    IPtr<FPath> mapped = IPtr<FPath>::adopt(new FPath(path->getName(), folder, path->getKind()));
    mapped->setFileType(path->peekFileType());
    mapped->setFlags(path->getFlags());
    return mapped;
}

FStream* FVFileSystem::createStream(FPath* path, int32_t mode, int32_t* error)
{
    if (!inner_ || !isWritable())
        return nullptr;
    const IPtr<FPath> inner = toInnerPath(path);
    return inner ? inner_->createStream(inner, mode, error) : nullptr;
}

FStream* FVFileSystem::openStream(FPath* path, int32_t mode, int32_t* error)
{
    if (!inner_)
        return nullptr;
    const IPtr<FPath> inner = toInnerPath(path);
    return inner ? inner_->openStream(inner, mode, error) : nullptr;
}

bool FVFileSystem::closeStream(FStream* stream) { return inner_ && inner_->closeStream(stream); }

bool FVFileSystem::deleteFile(FPath* path)
{
    if (!inner_ || !isWritable())
        return false;
    const IPtr<FPath> inner = toInnerPath(path);
    return inner && inner_->deleteFile(inner);
}

bool FVFileSystem::exists(FPath* path)
{
    if (!inner_)
        return false;
    const IPtr<FPath> inner = toInnerPath(path);
    return inner && inner_->exists(inner);
}

bool FVFileSystem::rename(FPath* path, const ConstString& newName)
{
    if (!inner_ || !isWritable())
        return false;
    // A new name is one entry name; a path would move the entry out of the location.
    if (root_ && !isPlainName(newName))
        return false;
    const IPtr<FPath> inner = toInnerPath(path);
    if (!inner || !inner_->rename(inner, newName))
        return false;
    // The inner call worked on the translated path, so the caller's own path is given the new name
    // here.
    if (path && path != inner.get())
        path->setName(newName);
    return true;
}

bool FVFileSystem::move(FPath* source, FPath* destination, bool updateSource)
{
    if (!inner_ || !isWritable())
        return false;
    const IPtr<FPath> from = toInnerPath(source);
    const IPtr<FPath> to = toInnerPath(destination);
    // The inner move is told not to update its source, which is only the translated path; the
    // caller's source is set from the virtual destination below.
    if (!from || !to || !inner_->move(from, to, false))
        return false;
    if (updateSource && source && destination && source != destination) {
        String full;
        destination->getFullPath(full);
        source->setPath(full, destination->getKind());
    }
    return true;
}

IPtr<FPath> FVFileSystem::copy(FPath* source, FPath* destination, FProgressHook* progress, int32_t* error)
{
    if (!inner_)
        return nullptr;
    const IPtr<FPath> from = toInnerPath(source);
    const IPtr<FPath> to = toInnerPath(destination);
    if (!from || !to || !inner_->copy(from, to, progress, error))
        return nullptr;
    return IPtr<FPath>(destination);
}

bool FVFileSystem::createFolder(FPath* path)
{
    if (!inner_ || !isWritable())
        return false;
    const IPtr<FPath> inner = toInnerPath(path);
    return inner && inner_->createFolder(inner);
}

bool FVFileSystem::setCurrentFolder(FPath* path)
{
    if (!inner_)
        return false;
    const IPtr<FPath> inner = toInnerPath(path);
    return inner && inner_->setCurrentFolder(inner);
}

bool FVFileSystem::getVolumeName(FPath* path, String& name)
{
    if (!inner_) {
        name.append16(u"");
        return false;
    }
    const IPtr<FPath> inner = toInnerPath(path);
    return inner && inner_->getVolumeName(inner, name);
}

bool FVFileSystem::removeFolder(FPath* path, bool recursive)
{
    if (!inner_ || !isWritable())
        return false;
    const IPtr<FPath> inner = toInnerPath(path);
    return inner && inner_->removeFolder(inner, recursive);
}

bool FVFileSystem::getFileTimes(FPath* path, CmTime& modified, CmTime& created)
{
    if (!inner_)
        return false;
    const IPtr<FPath> inner = toInnerPath(path);
    return inner && inner_->getFileTimes(inner, modified, created);
}

int64_t FVFileSystem::getStreamSize(FStream* stream) { return inner_ ? inner_->getStreamSize(stream) : 0; }

int64_t FVFileSystem::getFileSize(FPath* path)
{
    if (!inner_)
        return 0;
    const IPtr<FPath> inner = toInnerPath(path);
    return inner ? inner_->getFileSize(inner) : 0;
}

bool FVFileSystem::makeValidName(String& name, char16_t replacement, bool trim)
{
    return inner_ && inner_->makeValidName(name, replacement, trim);
}

FFileIterator* FVFileSystem::newIterator(FPath* folder, int32_t option)
{
    if (!inner_ || !exists(folder))
        return nullptr;
    return new (std::nothrow) FVFileIterator(this, folder, option);
}

FVFileIterator::FVFileIterator(FVFileSystem* fileSystem, FPath* folder, int32_t option)
    : FFileIterator(folder), fileSystem_(fileSystem), option_(option)
{
    if (!fileSystem_ || !fileSystem_->getInnerFileSystem())
        return;
    // A folder that cannot be translated leaves inner_ null, and the iterator then lists nothing.
    innerFolder_ = fileSystem_->toInnerPath(folder);
    if (innerFolder_)
        inner_ = IPtr<FFileIterator>::adopt(fileSystem_->getInnerFileSystem()->newIterator(innerFolder_, option));
}

CmObject* FVFileIterator::clone() const { return new FVFileIterator(fileSystem_, folder_, option_); }

// entry_ holds the one mapped path, so a pointer from current() or next() is good only until the
// next call of either or of reset(), unless the caller adds a reference.
FPath* FVFileIterator::map(FPath* inner)
{
    if (!inner) {
        entry_.reset();
        return nullptr;
    }
    entry_ = fileSystem_->toVirtualPath(inner);
    return entry_;
}

FPath* FVFileIterator::current() { return inner_ ? map(inner_->current()) : nullptr; }

FPath* FVFileIterator::next() { return inner_ ? map(inner_->next()) : nullptr; }

void FVFileIterator::reset()
{
    entry_.reset();
    if (inner_)
        inner_->reset();
}

} // namespace vorn
