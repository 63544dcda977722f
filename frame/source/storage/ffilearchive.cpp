// FFileArchive, FFileArchiveNode, FFileArchiveIterator and FFileArchiveSubStream.
#include "storage/ffilearchive.h"

#include "base/classfactory.h"
#include "base/textconvert.h"
#include "base/texthash.h"
#include "collect/cmtime.h"
#include "collect/fmemorystream.h"
#include "storage/fbufferedstream.h"
#include "storage/ffilestream.h"
#include "storage/flistingorder.h"
#include "storage/fnfilesystem.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>
#include <vector>

namespace vorn {

MetaClass FFileArchiveNode::metaClass("FFileArchiveNode", nullptr, nullptr, &CmILink::metaClass);
MetaClass FFileArchive::metaClass("FFileArchive", nullptr, nullptr, &FFileSystem::metaClass);

namespace {

using Components = std::vector<String>;

// Whether the name is short enough for an entry: a directory record keeps kMaxNameLength
// characters, and a written entry waits in a native cache file of the same name.
bool fitsEntryName(const ConstString& name)
{
    if (name.length() > FFileArchive::kMaxNameLength)
        return false;
    const String wide(name);
    return wideToMultiByte(kCodePageUtf8, wide.text16(), wide.length(), nullptr, 0) <= NAME_MAX;
}

bool isEntryName(const ConstString& name) { return fitsEntryName(name) && isPlainName(name); }

String nameOf(const FFileArchiveNode* node)
{
    String name;
    node->getName(name);
    return name;
}

// Splits the full text of an archive-internal path into its names; "/" counts as a separator
// too, so that no component can carry one into a native path.
Components splitPath(const FPath* path)
{
    String full;
    path->getFullPath(full);
    Components parts;
    String part;
    const int32_t n = full.length();
    for (int32_t i = 0; i <= n; ++i) {
        const char16_t c = i < n ? full.getChar16(i) : u'\\';
        if (c == u'\\' || c == u'/') {
            if (!part.isEmpty())
                parts.push_back(part);
            part.assign16(u"");
        } else {
            part.appendChar16(c);
        }
    }
    return parts;
}

Components componentsOf(const FFileArchiveNode* node)
{
    Components parts;
    for (const FFileArchiveNode* n = node; n && n->getParent(); n = n->getParent())
        parts.insert(parts.begin(), nameOf(n));
    return parts;
}

// The smallest power of ten that brings the total into the 32-bit range of a progress hook.
int64_t progressScale(uint64_t total)
{
    int64_t scale = 1;
    while (total / uint64_t(scale) > uint64_t(INT32_MAX))
        scale *= 10;
    return scale;
}

FNPath* nativeFolder(FNPath* path) { return path && path->isTypeOf("FNPath", true) && path->isFolder() ? path : nullptr; }

// Whether the native file is the archive's own file, under whatever spelling of its path.
bool isFileOf(const FNPath& file, FPath* archive)
{
    char a[FNFileSystem::kNativeTextSize];
    char b[FNFileSystem::kNativeTextSize];
    return archive && archive->isTypeOf("FNPath", true) &&
           FNFileSystem::getNativeText(*static_cast<FNPath*>(archive), a) && FNFileSystem::getNativeText(file, b) &&
           FNFileSystem::isSameFile(a, b);
}

} // namespace

// ---------------------------------------------------------------------------------------------

FFileArchiveNode::FFileArchiveNode() { children_.setOwnership(CmContainer::kTakesOver); }

FFileArchiveNode::FFileArchiveNode(const FFileArchiveNode& other)
    : CmILink(other), children_(other.children_), nodeFlags_(other.nodeFlags_), attachedFile_(other.attachedFile_)
{
    for (FFileArchiveNode* child = getFirstChild(); child; child = child->getNextSibling())
        child->parent_ = this;
}

FFileArchiveNode::~FFileArchiveNode()
{
    // A child kept alive elsewhere (by an iterator) must not point at a parent that is gone.
    for (FFileArchiveNode* child = getFirstChild(); child; child = child->getNextSibling())
        child->parent_ = nullptr;
    children_.removeAll();
}

bool FFileArchiveNode::isEqual(const CmObject* other) const
{
    if (!other || !other->isTypeOf("FFileArchiveNode", true))
        return false;
    const FFileArchiveNode& node = *static_cast<const FFileArchiveNode*>(other);
    return isFolder() == node.isFolder() && nameOf(this).compare(nameOf(&node), true) == 0;
}

int32_t FFileArchiveNode::compare(const CmObject* other) const
{
    if (!other || !other->isTypeOf("FFileArchiveNode", true))
        return CmObject::compare(other);
    const FFileArchiveNode& node = *static_cast<const FFileArchiveNode*>(other);
    if (isFolder() != node.isFolder())
        return isFolder() ? -1 : 1;
    const int32_t order = nameOf(this).compare(nameOf(&node), true);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

void FFileArchiveNode::getPath(FPath& path) const
{
    String folder(u"\\");
    const Components parts = componentsOf(parent_);
    for (const String& part : parts) {
        folder.append(part);
        folder.appendChar16(u'\\');
    }
    path.setFolderText(folder);
    path.setName(parent_ ? nameOf(this) : String(u""));
    path.setKind(isFolder() ? kFolder : kFile);
}

void FFileArchiveNode::addChild(FFileArchiveNode* child)
{
    if (!child)
        return;
    child->parent_ = this;
    if (!children_.append(child))
        child->release();
}

bool FFileArchiveNode::removeChild(FFileArchiveNode* child)
{
    if (!child || child->parent_ != this)
        return false;
    child->parent_ = nullptr;
    return children_.remove(static_cast<CmILink*>(child));
}

namespace {

// The child of the name written exactly so, else the first one of the name ignoring case: an
// archive made elsewhere may hold names that differ only in case, and each stays reachable. A
// live child comes before a deleted one, which a rename or a new entry may have taken the name of.
FFileArchiveNode* findNamed(const FFileArchiveNode& node, const ConstString& name, bool foldersOnly)
{
    // The best child found by rank: live exact, live ignoring case, deleted exact, deleted.
    FFileArchiveNode* found[4] = {};
    for (FFileArchiveNode* child = node.getFirstChild(); child; child = child->getNextSibling()) {
        if (foldersOnly && !child->isFolder())
            continue;
        const String childName = nameOf(child);
        if (childName.compare(name, true) != 0)
            continue;
        const int rank = (child->isDeleted() ? 2 : 0) + (childName == name ? 0 : 1);
        if (rank == 0)
            return child;
        if (!found[rank])
            found[rank] = child;
    }
    for (FFileArchiveNode* child : found)
        if (child)
            return child;
    return nullptr;
}

} // namespace

FFileArchiveNode* FFileArchiveNode::findChildFolder(const ConstString& name) const
{
    return findNamed(*this, name, true);
}

FFileArchiveNode* FFileArchiveNode::findChild(const ConstString& name) const
{
    return findNamed(*this, name, false);
}

int32_t FFileArchiveNode::countFiles(bool countFolders, bool recursive, uint64_t* totalSize) const
{
    int32_t count = 0;
    for (FFileArchiveNode* child = getFirstChild(); child; child = child->getNextSibling()) {
        if (child->isDeleted())
            continue;
        if (child->isFolder()) {
            if (countFolders)
                ++count;
            if (recursive)
                count += child->countFiles(countFolders, recursive, totalSize);
        } else {
            ++count;
            if (totalSize && child->getSize() > 0)
                *totalSize += uint64_t(child->getSize());
        }
    }
    return count;
}

// ---------------------------------------------------------------------------------------------

FFileArchiveIterator::FFileArchiveIterator(FFileArchive* archive, FPath* folder, FFileArchiveNode* node)
    : FFileIterator(folder), archive_(archive), node_(node), entry_(IPtr<FPath>::adopt(new FPath))
{
    reset();
}

FFileArchiveIterator::~FFileArchiveIterator() = default;

void FFileArchiveIterator::skipDeleted()
{
    while (position_ && position_->isDeleted())
        position_ = position_->getNextSibling();
}

FPath* FFileArchiveIterator::current()
{
    if (!position_)
        return nullptr;
    position_->getPath(*entry_);
    return entry_;
}

FPath* FFileArchiveIterator::next()
{
    FPath* path = current();
    if (position_) {
        position_ = position_->getNextSibling();
        skipDeleted();
    }
    return path;
}

void FFileArchiveIterator::reset()
{
    position_ = node_ ? node_->getFirstChild() : nullptr;
    skipDeleted();
}

CmObject* FFileArchiveIterator::clone() const { return new FFileArchiveIterator(archive_, folder_, node_); }

// ---------------------------------------------------------------------------------------------

FFileArchiveSubStream::FFileArchiveSubStream(FStream* inner, int64_t start, int64_t length, bool ownStream)
    : FStreamProxy(inner, start, length), inner_(inner), start_(start), length_(length), ownStream_(ownStream)
{
    if (inner_ && !ownStream_)
        inner_->addRef();
}

FFileArchiveSubStream::~FFileArchiveSubStream()
{
    if (!inner_)
        return;
    if (ownStream_)
        FNFileSystem::instance().closeStream(inner_);
    else
        inner_->release();
}

CmObject* FFileArchiveSubStream::clone() const { return new FFileArchiveSubStream(inner_, start_, length_, false); }

// ---------------------------------------------------------------------------------------------

FFileArchive::FFileArchive(FPath* archivePath) : flags_(kBufferedReading)
{
    if (archivePath)
        archivePath_ = IPtr<FPath>::adopt(static_cast<FPath*>(archivePath->clone()));
}

FFileArchive::FFileArchive(FStream* stream) : stream_(stream) {}

FFileArchive::~FFileArchive()
{
    FFileArchive::close();
    stream_.reset();
    archivePath_.reset();
    if (cacheFolder_ && !(flags_ & kPersistentCache)) {
        FNFileSystem& native = FNFileSystem::instance();
        if (native.exists(cacheFolder_))
            native.removeFolder(cacheFolder_, true);
    }
}

FFileArchiveNode* FFileArchive::findNode(const FPath* path) const
{
    if (!path || !root_)
        return nullptr;
    FFileArchiveNode* node = root_;
    for (const String& part : splitPath(path)) {
        // Nothing below a deleted folder is found: it goes with the folder.
        if (node->isDeleted())
            return nullptr;
        FFileArchiveNode* child = node->findChild(part);
        if (!child) {
            String trimmed(part);
            if (trimmed.trim())
                child = node->findChild(trimmed);
        }
        if (!child)
            return nullptr;
        node = child;
    }
    return node;
}

FFileArchiveNode* FFileArchive::createNodePath(const FPath* path)
{
    if (!path)
        return nullptr;
    const Components parts = splitPath(path);
    const bool isFile = path->isFile() && !parts.empty();
    const size_t folderCount = isFile ? parts.size() - 1 : parts.size();
    if (folderCount > size_t(kMaxFolderDepth))
        return nullptr;
    // The live folders already held are taken as they are, whatever the archive they came from
    // allowed in a name; only the entries made here must have names an entry may have. All are
    // checked before the first is made, so that a refusal leaves the tree as it was.
    FFileArchiveNode* node = root_;
    size_t held = 0;
    for (; node && held < folderCount; ++held) {
        FFileArchiveNode* folder = node->findChildFolder(parts[held]);
        // A deleted folder keeps what it held deleted: a new one takes its place.
        if (!folder || folder->isDeleted())
            break;
        node = folder;
    }
    if (!std::all_of(parts.begin() + std::ptrdiff_t(held), parts.end(), isEntryName))
        return nullptr;
    if (!node) {
        FFileArchiveNode* root = createNode(true);
        if (!root)
            return nullptr;
        setRoot(root);
        node = root;
    }
    for (size_t i = held; i < folderCount; ++i) {
        FFileArchiveNode* folder = createNode(true);
        if (!folder)
            return nullptr;
        folder->setName(parts[i]);
        node->addChild(folder);
        node = folder;
    }
    if (!isFile)
        return node;
    FFileArchiveNode* file = createNode(false);
    if (!file)
        return nullptr;
    file->setName(parts.back());
    node->addChild(file);
    return file;
}

namespace {

// Who else may have made a folder that the cache uses.
enum class CachePlace
{
    kOwn,         // this process's user only
    kOwnOrSticky, // or the system's, where the folder is sticky (as /tmp)
};

// Whether the cache may keep files in the folder (true when it is not there yet). The cache lies
// in the temporary folder, which other users share: in a folder of another user, that user could
// move the cache's folder away and put one of theirs in its place, with links to files of ours at
// the names the cache writes. The sticky bit does not stop the folder's owner from moving the
// entries in it, so a sticky folder is trusted only when it is the system's (root's).
bool isSafeCachePlace(const FNPath& folder, CachePlace place)
{
    char native[FNFileSystem::kNativeTextSize];
    if (!FNFileSystem::getNativeText(folder, native))
        return false;
    struct stat info;
    if (::stat(native, &info) != 0)
        return errno == ENOENT;
    return S_ISDIR(info.st_mode) &&
           (info.st_uid == ::geteuid() ||
            (place == CachePlace::kOwnOrSticky && (info.st_mode & S_ISVTX) && info.st_uid == 0));
}

// Gives the folder a free name and creates it in one step, so that no other archive, in this
// process or another, can choose the same name between the look and the creation.
bool claimUniqueFolder(FNPath& folder)
{
    FNFileSystem& files = FNFileSystem::instance();
    FNPath parent(folder);
    if (!parent.ascend() || !files.createFolder(&parent) || !isSafeCachePlace(parent, CachePlace::kOwnOrSticky))
        return false;
    for (int32_t attempt = 0; attempt < 100; ++attempt) {
        folder.makeUnique();
        char native[FNFileSystem::kNativeTextSize];
        if (!FNFileSystem::getNativeText(folder, native))
            return false;
        if (::mkdir(native, 0700) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

} // namespace

FNPath* FFileArchive::getCacheFolder()
{
    if (cacheFolder_)
        return cacheFolder_;
    String name(u"File Archive");
    if (archivePath_)
        name.assign(archivePath_->getName());
    if (flags_ & kPersistentCache) {
        String full;
        if (archivePath_)
            archivePath_->getFullPath(full);
        String prefixed;
        prefixed.printf8("(%04X)", unsigned(hashText16(full.text16(), full.length(), 65535)));
        prefixed.append(name);
        name.assign(prefixed);
    }
    IPtr<FNPath> folder = IPtr<FNPath>::adopt(new FNPath(name, kTempFolder, kFolder, u"~Cache", true));
    if (folder->getFolder().isEmpty())
        return nullptr;
    folder->makeLegal(0);
    if (flags_ & kPersistentCache) {
        // Found again by its name: it must be one of this user's, in a place no other can swap.
        FNPath parent(*folder);
        if (!parent.ascend() || !isSafeCachePlace(parent, CachePlace::kOwnOrSticky) ||
            !isSafeCachePlace(*folder, CachePlace::kOwn))
            return nullptr;
    } else if (!claimUniqueFolder(*folder)) {
        return nullptr;
    }
    cacheFolder_ = folder;
    return cacheFolder_;
}

IPtr<FNPath> FFileArchive::getCacheFile(FFileArchiveNode* node)
{
    if (!node)
        return nullptr;
    if (node->getAttachedFile())
        return node->getAttachedFile();
    return cacheFileFor(componentsOf(node), node->isFolder() ? kFolder : kFile);
}

IPtr<FNPath> FFileArchive::cacheFileFor(const std::vector<String>& parts, uint16_t kind)
{
    FNPath* folder = getCacheFolder();
    if (!folder)
        return nullptr;
    String text;
    folder->getFullPath(text);
    for (const String& part : parts) {
        if (!isPlainName(part))
            return nullptr;
        text.appendChar16(u'\\');
        text.append(part);
    }
    if (text.length() >= FNPath::kNativeBufferSize)
        return nullptr;
    return IPtr<FNPath>::adopt(new FNPath(text, kind));
}

FStream* FFileArchive::createStream(FPath* path, int32_t mode, int32_t* error)
{
    if (!path || !path->isFile())
        return nullptr;
    FFileArchiveNode* node = findNode(path);
    if (node && node->isFolder())
        return nullptr;
    const bool madeNode = !node;
    if (!node) {
        // Every name on the path, the folders already held too, becomes a native name on the way
        // to the cache file: one too long for a native name refuses the stream here, before any
        // entry is made.
        const Components parts = splitPath(path);
        if (!std::all_of(parts.begin(), parts.end(), fitsEntryName)) {
            if (error)
                *error = ENAMETOOLONG;
            return nullptr;
        }
        node = createNodePath(path);
    }
    if (!node)
        return nullptr;
    const PendingWrite write{nullptr, IPtr<FFileArchiveNode>(node), node->getNodeFlags(), madeNode};
    IPtr<FNPath> cache = getCacheFile(node);
    if (!cache) {
        restoreEntry(write);
        return nullptr;
    }
    node->setNodeFlags((node->getNodeFlags() | FFileArchiveNode::kCached) & ~FFileArchiveNode::kDeleted);
    FStream* stream = FNFileSystem::instance().createStream(cache, mode, error);
    if (!stream) {
        restoreEntry(write);
        return nullptr;
    }
    // One left by a stream released without closeStream has its address no longer.
    std::erase_if(pendingWrites_, [stream](const PendingWrite& left) { return left.stream == stream; });
    try {
        pendingWrites_.push_back(write);
    } catch (const std::bad_alloc&) {
        FNFileSystem::instance().closeStream(stream);
        restoreEntry(write);
        return nullptr;
    }
    pendingWrites_.back().stream = stream;
    return stream;
}

void FFileArchive::restoreEntry(const PendingWrite& write)
{
    constexpr int32_t kRestored = FFileArchiveNode::kCached | FFileArchiveNode::kDeleted;
    int32_t flags = (write.node->getNodeFlags() & ~kRestored) | (write.flagsBefore & kRestored);
    if (write.madeNode)
        flags |= FFileArchiveNode::kDeleted;
    write.node->setNodeFlags(flags);
}

FStream* FFileArchive::openStream(FPath* path, int32_t mode, int32_t* error)
{
    if (!path || !path->isFile() || !isOpen())
        return nullptr;
    FNFileSystem& native = FNFileSystem::instance();
    FFileArchiveNode* node = findNode(path);
    if (!node) {
        if (!(flags_ & kPersistentCache))
            return nullptr;
        // The entry is made only when an earlier archive object left its cache file.
        IPtr<FNPath> cache = cacheFileFor(splitPath(path), kFile);
        if (!cache || !native.exists(cache) || !(node = createNodePath(path)))
            return nullptr;
        node->setNodeFlags(node->getNodeFlags() | FFileArchiveNode::kCached);
        return native.openStream(cache, mode, error);
    }
    if (node->isFolder() || node->isDeleted())
        return nullptr;
    if ((mode & kStreamWrite) && !node->isCached()) {
        // A copy of another length than the entry's recorded size is not its content (a damaged
        // or lying record): kept in the cache it would be stored as a complete entry.
        IPtr<FNPath> cache = getCacheFile(node);
        if (cache && copyBetween(*this, path, native, cache, nullptr, true, nullptr)) {
            if (native.getFileSize(cache) == node->getSize())
                node->setNodeFlags(node->getNodeFlags() | FFileArchiveNode::kCached);
            else
                native.deleteFile(cache);
        }
    }
    return openEntry(node, mode, error);
}

FStream* FFileArchive::openEntry(FFileArchiveNode* node, int32_t mode, int32_t* error)
{
    if (!node || node->isFolder() || node->isDeleted() || !isOpen())
        return nullptr;
    if (node->isCached()) {
        IPtr<FNPath> cache = getCacheFile(node);
        if (!cache)
            return nullptr;
        const int32_t shared = node->getAttachedFile() ? (mode | kStreamShareRead) : mode;
        return FNFileSystem::instance().openStream(cache, shared, error);
    }
    if (node->getOffset() < 0 || node->getStoredSize() < 0)
        return nullptr;
    // An empty entry has no bytes in the archive file to open a window onto. An entry takes
    // writes only in its cache: one opened for writing reaches here uncached when its copy into
    // the cache failed, and an empty stream would take writes that go nowhere.
    if (node->getStoredSize() == 0)
        return (mode & kStreamWrite) ? nullptr : new FMemoryStream;
    return openSubStream(node);
}

FStream* FFileArchive::openSubStream(FFileArchiveNode* node)
{
    if (!node || !stream_ || node->getOffset() < 0 || node->getStoredSize() <= 0)
        return nullptr;
    // The range is checked against the real length of the archive: the buffered stream over
    // the file knows only the length the file had when it was opened.
    int64_t length = -1;
    if (fileStream_ && fileStream_->isTypeOf("FFileStream", true)) {
        length = static_cast<FFileStream*>(fileStream_)->getSize();
    } else {
        const int64_t position = stream_->tell();
        length = stream_->seek(0, FStreamer::kSeekEnd);
        stream_->seek(position, FStreamer::kSeekSet);
    }
    if (length < 0 || node->getOffset() > length || node->getStoredSize() > length - node->getOffset())
        return nullptr;
    if ((flags_ & kOwnSubStreams) && archivePath_) {
        FStream* own = FNFileSystem::instance().openStream(archivePath_, kStreamRead | kStreamShareRead, nullptr);
        if (own)
            return new FFileArchiveSubStream(own, node->getOffset(), node->getStoredSize(), true);
    }
    return new FFileArchiveSubStream(stream_, node->getOffset(), node->getStoredSize(), false);
}

bool FFileArchive::closeStream(FStream* stream)
{
    const auto pending = std::find_if(pendingWrites_.begin(), pendingWrites_.end(),
                                      [stream](const PendingWrite& write) { return write.stream == stream; });
    if (pending == pendingWrites_.end())
        return FNFileSystem::instance().closeStream(stream);
    const PendingWrite write = *pending;
    pendingWrites_.erase(pending);
    // A file the native file system could not put in place left the cache as it was.
    const bool closed = FNFileSystem::instance().closeStream(stream);
    if (!closed)
        restoreEntry(write);
    return closed;
}

bool FFileArchive::deleteFile(FPath* path)
{
    FFileArchiveNode* node = findNode(path);
    if (!node || node == root_)
        return false;
    FNFileSystem& native = FNFileSystem::instance();
    if (node->isCached()) {
        IPtr<FNPath> cache = getCacheFile(node);
        if (cache)
            native.deleteFile(cache);
    } else if (cacheFolder_ || (flags_ & kPersistentCache)) {
        // An entry's place in the cache goes with it, also when the entry is not cached. Left
        // there, a place would stand in the way of an entry renamed to its name, and a
        // persistent cache would bring the entry back.
        dropStaleCache(node);
    }
    node->setNodeFlags(node->getNodeFlags() | FFileArchiveNode::kDeleted);
    return true;
}

void FFileArchive::dropStaleCache(FFileArchiveNode* node)
{
    FNFileSystem& native = FNFileSystem::instance();
    IPtr<FNPath> cache = getCacheFile(node);
    if (cache && node->isFolder() && native.folderExists(cache))
        native.removeFolder(cache, true);
    else if (cache && !node->isFolder() && native.exists(cache))
        native.deleteFile(cache);
}

bool FFileArchive::exists(FPath* path)
{
    const FFileArchiveNode* node = findNode(path);
    return node && !node->isDeleted();
}

bool FFileArchive::rename(FPath* path, const ConstString& newName)
{
    FFileArchiveNode* node = findNode(path);
    if (!node || node == root_ || node->isDeleted() || !isEntryName(newName))
        return false;
    FFileArchiveNode* same = node->getParent()->findChild(newName);
    if (same && same != node && !same->isDeleted())
        return false;
    // A cache file follows its entry, and a folder's place in the cache takes the cache files
    // below it along (cache places follow the names on the path); an attached file stays where
    // it is.
    FNFileSystem& native = FNFileSystem::instance();
    if ((node->isFolder() || node->isCached()) && !node->getAttachedFile()) {
        IPtr<FNPath> cache = getCacheFile(node);
        if (cache && native.exists(cache) && !native.rename(cache, newName))
            return false;
    } else if (!node->getAttachedFile() && (cacheFolder_ || (flags_ & kPersistentCache))) {
        // An entry a rewrite took back uncached from the archive file still has its cache file
        // from before: left at the old name it would stand in the way of an entry renamed to
        // that name, and a persistent cache would bring the entry back under it.
        dropStaleCache(node);
    }
    node->setName(newName);
    path->setName(newName);
    return true;
}

bool FFileArchive::getFileTimes(FPath* path, CmTime& modified, CmTime& created)
{
    FFileArchiveNode* node = findNode(path);
    if (!node)
        return false;
    FNFileSystem& native = FNFileSystem::instance();
    if (node->isCached()) {
        IPtr<FNPath> cache = getCacheFile(node);
        return cache && native.getFileTimes(cache, modified, created);
    }
    return archivePath_ && native.getFileTimes(archivePath_, modified, created);
}

int64_t FFileArchive::getStreamSize(FStream* stream)
{
    if (!stream)
        return 0;
    if (stream->isTypeOf("FFileStream", true))
        return FNFileSystem::instance().getStreamSize(stream);
    if (stream->isTypeOf("FFileArchiveSubStream", true))
        return static_cast<FFileArchiveSubStream*>(stream)->getLength();
    if (stream->isTypeOf("FStreamProxy", true)) {
        const int64_t position = stream->tell();
        const int64_t length = stream->seek(0, FStreamer::kSeekEnd);
        stream->seek(position, FStreamer::kSeekSet);
        return length < 0 ? 0 : length;
    }
    return 0;
}

int64_t FFileArchive::getFileSize(FPath* path)
{
    FFileArchiveNode* node = findNode(path);
    if (!node)
        return 0;
    if (node->isCached()) {
        IPtr<FNPath> cache = getCacheFile(node);
        return cache ? FNFileSystem::instance().getFileSize(cache) : 0;
    }
    return node->isFolder() ? 0 : node->getStoredSize();
}

FFileIterator* FFileArchive::newIterator(FPath* folder, int32_t)
{
    FFileArchiveNode* node = findNode(folder);
    if (!node || !node->isFolder() || node->isDeleted())
        return nullptr;
    return new FFileArchiveIterator(this, folder, node);
}

bool FFileArchive::createFromFolder(FPath*, int32_t, FProgressHook*, const FUID*) { return false; }

bool FFileArchive::open()
{
    if (archivePath_ && isOpen())
        close();
    if (!archivePath_)
        return isOpen();
    fileStream_ = FNFileSystem::instance().openStream(archivePath_, kStreamRead | kStreamShareRead, nullptr);
    if (!fileStream_)
        return false;
    if (flags_ & kBufferedReading)
        stream_ = IPtr<FStream>::adopt(new FBufferedStream(fileStream_, 4096, false));
    else
        stream_ = fileStream_;
    return true;
}

bool FFileArchive::rewrite(int32_t, FPath*, FProgressHook*) { return false; }

bool FFileArchive::close()
{
    root_.reset();
    if (archivePath_) {
        stream_.reset();
        if (fileStream_)
            FNFileSystem::instance().closeStream(fileStream_);
        fileStream_ = nullptr;
    }
    return true;
}

bool FFileArchive::attachFile(FPath* entry, FNPath* file)
{
    if (!entry || !entry->isFile() || !file)
        return false;
    FFileArchiveNode* node = findNode(entry);
    if (node && node->isFolder())
        return false;
    if (!node)
        node = createNodePath(entry);
    if (!node)
        return false;
    node->setNodeFlags(node->getNodeFlags() | FFileArchiveNode::kCached);
    node->setAttachedFile(file);
    return true;
}

bool FFileArchive::scanOverrideFolder(bool createMissing)
{
    if (!archivePath_ || !archivePath_->isTypeOf("FNPath", true))
        return false;
    IPtr<FNPath> folder = IPtr<FNPath>::adopt(static_cast<FNPath*>(archivePath_->clone()));
    String baseName;
    archivePath_->getBaseName(baseName, false);
    folder->setName(baseName);
    folder->setKind(kFolder);
    FNFileSystem& native = FNFileSystem::instance();
    if (!native.folderExists(folder))
        return false;

    // Walks the folder tree; the names below the override folder are the entry's components.
    struct Walker
    {
        FFileArchive& archive;
        bool createMissing;
        void walk(FNPath* listed, Components& parts)
        {
            // By name: of files whose names differ only in case, which all stand for one
            // entry, the last attached is the one kept, which the listing order must not decide.
            for (const ListedEntry& listedEntry : listEntriesAndLinksByName(FNFileSystem::instance(), listed, 0)) {
                const IPtr<FNPath> found(static_cast<FNPath*>(listedEntry.path.get()));
                parts.push_back(found->getName());
                if (found->isFolder()) {
                    if (!listedEntry.link)
                        walk(found, parts);
                } else {
                    attach(found, parts);
                }
                parts.pop_back();
            }
        }
        void attach(FNPath* file, const Components& parts)
        {
            String text;
            for (const String& part : parts) {
                text.appendChar16(u'\\');
                text.append(part);
            }
            IPtr<FPath> entryPath = IPtr<FPath>::adopt(new FPath(text, kFile));
            FFileArchiveNode* node = archive.findNode(entryPath);
            if (!node && createMissing)
                node = archive.createNodePath(entryPath);
            if (!node || node->isFolder())
                return;
            node->setNodeFlags(node->getNodeFlags() | FFileArchiveNode::kCached);
            node->setAttachedFile(file);
        }
    };
    Walker walker{*this, createMissing};
    Components parts;
    walker.walk(folder, parts);
    return true;
}

bool FFileArchive::extractFile(FPath* entry, FNPath* destinationFolder, FProgressHook* progress)
{
    FNPath* destination = nativeFolder(destinationFolder);
    FFileArchiveNode* node = findNode(entry);
    if (!destination || !node || node->isFolder() || node->isDeleted())
        return false;
    const String name = nameOf(node);
    if (!isPlainName(name))
        return false;
    IPtr<FNPath> target = IPtr<FNPath>::adopt(new FNPath(name, *destination, kFile));
    // An entry of the archive's own name extracted beside it would take the archive file's place.
    if (isFileOf(*target, archivePath_))
        return false;
    return bool(copyBetween(*this, entry, FNFileSystem::instance(), target, progress, true, nullptr));
}

bool FFileArchive::extractFolder(FPath* folder, FNPath* destinationFolder, FProgressHook* progress)
{
    FNPath* destination = nativeFolder(destinationFolder);
    FFileArchiveNode* node = findNode(folder);
    if (!destination || !node || !node->isFolder() || node->isDeleted())
        return false;
    IPtr<FNPath> target = destination;
    if (node != root_) {
        const String name = nameOf(node);
        if (!isPlainName(name))
            return false;
        target = IPtr<FNPath>::adopt(new FNPath(name, *destination, kFolder));
        FNFileSystem& native = FNFileSystem::instance();
        if (!native.folderExists(target) && !native.createFolder(target))
            return false;
    }
    bool cancelled = false;
    if (progress) {
        uint64_t total = 0;
        node->countFiles(false, true, &total);
        const int64_t scale = progressScale(total);
        progress->setScale(int32_t(std::min<int64_t>(scale, INT32_MAX)));
        progress->setCancelFlag(&cancelled);
        progress->setText(u"");
        progress->setMin(0);
        progress->setMax(int32_t(total / uint64_t(scale)));
        progress->setValue(0);
        progress->begin();
    }
    const bool ok = extractTree(node, target, progress, &cancelled);
    if (progress) {
        progress->end();
        progress->setCancelFlag(nullptr);
    }
    return ok;
}

bool FFileArchive::extractTree(FFileArchiveNode* node, FNPath* target, FProgressHook* progress, bool* cancelled)
{
    FNFileSystem& native = FNFileSystem::instance();
    for (FFileArchiveNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        if (*cancelled || (progress && progress->isCanceled()))
            return true;
        if (child->isDeleted())
            continue;
        const String name = nameOf(child);
        if (!isPlainName(name))
            return false;
        if (child->isFolder()) {
            IPtr<FNPath> folder = IPtr<FNPath>::adopt(new FNPath(name, *target, kFolder));
            if (!native.folderExists(folder) && !native.createFolder(folder))
                return false;
            if (!extractTree(child, folder, progress, cancelled))
                return false;
            continue;
        }
        IPtr<FPath> entry = IPtr<FPath>::adopt(new FPath);
        child->getPath(*entry);
        bool ok;
        if (progress) {
            progress->setText(name.text16());
            UFileArchiveLocalHook local(*progress);
            ok = extractFile(entry, target, &local);
        } else {
            ok = extractFile(entry, target, nullptr);
        }
        if (!ok)
            return *cancelled || (progress && progress->isCanceled());
    }
    return true;
}

bool FFileArchive::extractAll(FNPath* destinationFolder, FProgressHook* progress)
{
    IPtr<FPath> root = IPtr<FPath>::adopt(new FPath(String(u""), String(u"\\"), kFolder));
    return extractFolder(root, destinationFolder, progress);
}

void FFileArchive::dump(String& out) const
{
    if (root_)
        dumpNode(root_, 0, out);
}

void FFileArchive::dumpNode(const FFileArchiveNode* node, int32_t depth, String& out) const
{
    out.appendChar16(u'\t', depth);
    const String name = nameOf(node);
    if (node->isFolder()) {
        out.append8("<");
        if (name.isEmpty())
            out.append8("root");
        else
            out.append(name);
        out.append8(">\n");
        for (FFileArchiveNode* child = node->getFirstChild(); child; child = child->getNextSibling())
            dumpNode(child, depth + 1, out);
        return;
    }
    String numbers;
    numbers.printf8("\" size = %lld Bytes, offset = %lld\n", (long long)node->getStoredSize(),
                    (long long)node->getOffset());
    out.append8("\"");
    out.append(name);
    out.append(numbers);
}

} // namespace vorn
