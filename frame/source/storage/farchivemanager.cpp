// The archive manager: archive-path text, the table of mounted archives, on-demand "vfs"
// containers and plug-in file systems made by "VirtualFileSystem" components.
#include "storage/farchivemanager.h"

#include "base/ibstream.h"
#include "collect/cmcontainer.h"
#include "collect/fstream.h"
#include "storage/fcomponentregistry.h"
#include "storage/ffileiteratorurlwrapper.h"
#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fremovablefilesystem.h"
#include "storage/fservicemanager.h"
#include "storage/furl.h"

#include <cstring>
#include <mutex>
#include <new>

namespace vorn {

namespace {

const char16_t* const kSchemePrefixes[] = {u"vstkelvra:", u"tessavane:", u"trf:", u"vfs:"};
constexpr int32_t kMaxSchemeLength = 12;
constexpr int32_t kSeparatorScanLength = 15;

FArchiveManager* gManager = nullptr;
std::mutex gManagerLock;

// Views of 8-bit texts have no 16-bit characters of their own: every text is read through a copy.
std::u16string textOf(const ConstString& text)
{
    const String copy(text);
    const char16_t* wide = copy.text16();
    return std::u16string(wide, size_t(copy.length()));
}

std::u16string fullTextOf(FPath& path)
{
    String full;
    path.getFullPath(full);
    return textOf(full);
}

bool startsWith(const std::u16string& text, const char16_t* prefix)
{
    const size_t n = std::char_traits<char16_t>::length(prefix);
    return text.size() >= n && text.compare(0, n, prefix) == 0;
}

char16_t upperOf(char16_t c) { return String::toUpperChar16(c); }

std::u16string upperText(std::u16string text)
{
    for (char16_t& c : text)
        c = upperOf(c);
    return text;
}

std::u16string lowerText(std::u16string text)
{
    for (char16_t& c : text)
        c = String::toLowerChar16(c);
    return text;
}

// The "vfs" id of a folder text: the container's native path, or for nested containers the
// whole "vfs:" text up to the last double backslash.
bool vfsIdOf(const std::u16string& folder, std::u16string& id)
{
    if (folder.empty())
        return false;
    const size_t a = folder.find(u"\\\\");
    if (a == std::u16string::npos)
        return false;
    size_t c = folder.find(u"\\\\", a + 2);
    if (c == a + 2)
        c = folder.find(u"\\\\", a + 4);
    const size_t d = folder.rfind(u"\\\\");
    if (!(a > 0 && a < d))
        return false;
    const size_t e = c == d ? a + 2 : 0;
    if (e >= d)
        return false;
    id = folder.substr(e, d - e);
    return !id.empty();
}

// True when no component of the backslash-separated text is "." or "..".
bool hasNoDotComponents(const std::u16string& text)
{
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u'\\', start);
        if (end == std::u16string::npos)
            end = text.size();
        const std::u16string part = text.substr(start, end - start);
        if (part == u"." || part == u"..")
            return false;
        start = end + 1;
    }
    return true;
}

bool isHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); }

// A 16-byte id from exactly 32 hexadecimal digits.
bool idFromText(const ConstString& input, FUID& id)
{
    const String text(input);
    if (text.length() != 32)
        return false;
    char digits[33];
    for (int32_t i = 0; i < 32; ++i) {
        const char16_t c = text.getChar16(i);
        if (!isHexDigit(c))
            return false;
        digits[i] = char(c);
    }
    digits[32] = 0;
    return id.fromString(digits);
}

void addToContainer(CmContainer& list, FNPath* path)
{
    if (!path)
        return;
    if (!list.add(path))
        path->release();
    else if (list.getOwnership() == CmContainer::kAddsReference)
        path->release();
}

} // namespace

ArchiveEntry::ArchiveEntry(const ConstString& scheme, const ConstString& id, FFileSystem* fileSystem)
    : scheme_(scheme), id_(id), fileSystem_(fileSystem)
{
    id_.toUpper();
    if (fileSystem_)
        fileSystem_->addRef();
}

ArchiveEntry::~ArchiveEntry()
{
    if (fileSystem_)
        fileSystem_->release();
}

CmObject* ArchiveEntry::clone() const
{
    ArchiveEntry* copy = new ArchiveEntry(scheme_, id_, fileSystem_);
    copy->mountCount_ = mountCount_;
    return copy;
}

FArchiveManager& FArchiveManager::instance()
{
    std::lock_guard<std::mutex> guard(gManagerLock);
    if (!gManager)
        gManager = new FArchiveManager;
    return *gManager;
}

void FArchiveManager::destroyInstance()
{
    FArchiveManager* manager = nullptr;
    {
        std::lock_guard<std::mutex> guard(gManagerLock);
        manager = gManager;
        gManager = nullptr;
    }
    if (manager)
        manager->release();
}

FArchiveManager::~FArchiveManager()
{
    for (std::vector<ArchiveEntry*>& bucket : buckets_) {
        for (ArchiveEntry* entry : bucket)
            entry->release();
        bucket.clear();
    }
}

CmObject* FArchiveManager::clone() const
{
    FArchiveManager* copy = new FArchiveManager;
    FScopedLock guard(lock_);
    // Entries of its own, each with a reference of its own to the file system: mounting or
    // unmounting on one manager must not change the other's counts.
    for (uint32_t b = 0; b < kBuckets; ++b) {
        for (ArchiveEntry* entry : buckets_[b])
            copy->buckets_[b].push_back(static_cast<ArchiveEntry*>(entry->clone()));
    }
    return copy;
}

bool FArchiveManager::isArchivePath(FPath* path) { return path && isArchiveText(String(fullTextOf(*path).c_str())); }

bool FArchiveManager::isArchiveText(const ConstString& text)
{
    const std::u16string full = textOf(text);
    for (const char16_t* prefix : kSchemePrefixes) {
        if (startsWith(full, prefix))
            return true;
    }
    return false;
}

IPtr<FPath> FArchiveManager::toPlainPath(FPath* path)
{
    if (!path)
        return nullptr;
    if (!path->isTypeOf("FUrl", true))
        return IPtr<FPath>(path);
    String text;
    path->getFullPath(text);
    FUrl::decodeText(text);
    text.toWideString();
    text.replaceChars16(u"/", kPathSeparator);
    FPath* plain = new (std::nothrow) FPath(text, ConstString(u""), kFile);
    return IPtr<FPath>::adopt(plain);
}

int32_t FArchiveManager::findSchemeSeparator(const ConstString& input)
{
    const String text(input);
    const int32_t n = text.length() < kSeparatorScanLength ? text.length() : kSeparatorScanLength;
    int32_t matched = 0;
    int32_t start = -1;
    bool sawBackslash = false;
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = text.getChar16(i);
        const bool continues = matched == 0 ? c == u':' : c == kPathSeparator;
        if (continues) {
            if (matched == 0)
                start = i;
            if (c == kPathSeparator)
                sawBackslash = true;
            if (++matched == 3)
                return start;
            continue;
        }
        // A scheme holds no backslash: one outside a complete separator ends the scan.
        if (sawBackslash || c == kPathSeparator)
            return -1;
        matched = 0;
    }
    return -1;
}

bool FArchiveManager::extractId(const ConstString& input, String& id)
{
    const String text(input);
    const int32_t s = findSchemeSeparator(text);
    if (s < 1)
        return false;
    const int32_t n = text.length();
    int32_t end = s + 3;
    while (end < n && text.getChar16(end) != kPathSeparator)
        ++end;
    if (end >= n && end == s + 3)
        return false;
    id.assign16(u"");
    if (end > s + 3)
        text.extract(id, s + 3, end - (s + 3));
    id.toWideString();
    id.toUpper();
    return true;
}

bool FArchiveManager::isRootText(const ConstString& input)
{
    const String text(input);
    const int32_t s = findSchemeSeparator(text);
    if (s < 1)
        return false;
    const int32_t n = text.length();
    int32_t end = s + 3;
    while (end < n && text.getChar16(end) != kPathSeparator)
        ++end;
    if (end >= n)
        return end > s + 3;
    return end == n - 1;
}

bool FArchiveManager::getScheme(FPath* path, String& scheme)
{
    const IPtr<FPath> plain = toPlainPath(path);
    if (!plain)
        return false;
    const String& text = plain->getFolder().isEmpty() ? plain->getName() : plain->getFolder();
    const int32_t s = text.findNext(0, ConstString(u":\\\\"), -1, false, kMaxSchemeLength);
    if (s < 1 || s > kMaxSchemeLength)
        return false;
    scheme.assign16(u"");
    text.extract(scheme, 0, s);
    scheme.toWideString();
    return true;
}

bool FArchiveManager::getArchiveId(FPath* path, String& id)
{
    if (!path)
        return false;
    String scheme;
    const bool hasScheme = getScheme(path, scheme);
    if (hasScheme && scheme.compare(ConstString(u"vfs")) == 0) {
        std::u16string found;
        if (!vfsIdOf(textOf(path->getFolder()), found))
            return false;
        id.assign16(found.c_str(), int32_t(found.size()));
        return true;
    }
    const IPtr<FPath> plain = toPlainPath(path);
    if (!plain)
        return false;
    bool found = false;
    if (!plain->getFolder().isEmpty()) {
        found = extractId(plain->getFolder(), id);
        if (!found) {
            // An archive root split into folder part and name keeps its id in the name.
            String full;
            plain->getFullPath(full);
            found = extractId(full, id);
        }
    } else {
        found = extractId(plain->getName(), id);
    }
    return found && !id.isEmpty();
}

bool FArchiveManager::getArchiveRoot(FPath* path, String& root)
{
    String scheme;
    String id;
    if (!getScheme(path, scheme))
        return false;
    if (scheme.compare(ConstString(u"file")) == 0) {
        root.assign16(u"file:\\\\");
        return true;
    }
    if (!getArchiveId(path, id))
        return false;
    root.assign(scheme);
    root.append16(u":\\\\");
    root.append(id);
    return true;
}

bool FArchiveManager::isArchiveRoot(FPath* path)
{
    const IPtr<FPath> plain = toPlainPath(path);
    if (!plain)
        return false;
    String full;
    plain->getFullPath(full);
    return isRootText(full);
}

IPtr<FPath> FArchiveManager::getInnerPath(FPath* path)
{
    const IPtr<FPath> plain = toPlainPath(path);
    if (!plain)
        return nullptr;
    String scheme;
    getScheme(plain, scheme);
    String root;
    if (!getArchiveRoot(plain, root))
        return nullptr;
    const std::u16string full = fullTextOf(*plain);
    const uint16_t kind = plain->getKind();
    if (scheme.compare(ConstString(u"vfs")) == 0) {
        const size_t last = full.rfind(u"\\\\");
        if (last != std::u16string::npos && !hasNoDotComponents(full.substr(last + 2)))
            return nullptr;
        return IPtr<FPath>::adopt(new (std::nothrow) FPath(ConstString(full.c_str()), kind));
    }
    const std::u16string rootText = textOf(root);
    if (full.size() < rootText.size() || lowerText(full.substr(0, rootText.size())) != lowerText(rootText))
        return nullptr;
    const std::u16string inner =
        full.size() > rootText.size() ? full.substr(rootText.size()) : std::u16string(1, kPathSeparator);
    // Only a separator may follow the id; "..\" groups would step out of the archive's root.
    if (inner[0] != kPathSeparator || !hasNoDotComponents(inner))
        return nullptr;
    return IPtr<FPath>::adopt(new (std::nothrow) FPath(ConstString(inner.c_str()), kind));
}

bool FArchiveManager::isNotVfsAafOrMxf(FPath* path)
{
    if (!path)
        return true;
    if (!startsWith(fullTextOf(*path), u"vfs:"))
        return true;
    String extension;
    if (!path->getExtension(extension))
        return true;
    return extension.compare(ConstString(u"aaf")) != 0 && extension.compare(ConstString(u"mxf")) != 0;
}

ArchiveEntry* FArchiveManager::findEntry(const ConstString& id) const
{
    const std::u16string given = textOf(id);
    const std::u16string tries[] = {given, upperText(given), lowerText(given)};
    for (const std::u16string& key : tries) {
        const uint32_t b = String::hash16(key.c_str(), kBuckets);
        for (ArchiveEntry* entry : buckets_[b % kBuckets]) {
            if (entry->getId().compare(ConstString(key.c_str())) == 0)
                return entry;
        }
    }
    return nullptr;
}

void FArchiveManager::insert(ArchiveEntry* entry)
{
    const uint32_t b = String::hash16(entry->getId().text16(), kBuckets);
    buckets_[b % kBuckets].push_back(entry);
}

void FArchiveManager::take(ArchiveEntry* entry)
{
    for (std::vector<ArchiveEntry*>& bucket : buckets_) {
        for (auto it = bucket.begin(); it != bucket.end(); ++it) {
            if (*it == entry) {
                bucket.erase(it);
                return;
            }
        }
    }
}

bool FArchiveManager::mount(FFileSystem* fileSystem, const ConstString& scheme, const FUID& id)
{
    if (!fileSystem || scheme.isEmpty() || !id.isValid())
        return false;
    char text[33];
    id.toString(text);
    return mount(fileSystem, scheme, ConstString(text));
}

bool FArchiveManager::mount(FFileSystem* fileSystem, const ConstString& scheme, const ConstString& id)
{
    if (!fileSystem || scheme.isEmpty() || id.isEmpty())
        return false;
    ArchiveEntry* made = new (std::nothrow) ArchiveEntry(scheme, id, fileSystem);
    if (!made)
        return false;
    FScopedLock guard(lock_);
    if (ArchiveEntry* existing = findEntry(made->getId())) {
        existing->setMountCount(existing->getMountCount() + 1);
        made->release();
        return true;
    }
    try {
        insert(made);
    } catch (...) {
        made->release();
        return false;
    }
    made->setMountCount(1);
    return true;
}

bool FArchiveManager::unmount(const ConstString& scheme, const FUID& id, bool force)
{
    ArchiveEntry* removed = nullptr;
    {
        FScopedLock guard(lock_);
        for (std::vector<ArchiveEntry*>& bucket : buckets_) {
            for (ArchiveEntry* entry : bucket) {
                FUID entryId;
                if (!idFromText(entry->getId(), entryId) || entryId != id
                    || entry->getScheme().compare(scheme) != 0)
                    continue;
                if (entry->getMountCount() > 1 && !force) {
                    entry->setMountCount(entry->getMountCount() - 1);
                    return false;
                }
                removed = entry;
                break;
            }
            if (removed)
                break;
        }
        if (!removed)
            return false;
        take(removed);
    }
    removed->release();
    return true;
}

bool FArchiveManager::unmount(const ConstString& scheme, const ConstString& id, bool force)
{
    FUID parsed;
    return idFromText(id, parsed) && unmount(scheme, parsed, force);
}

bool FArchiveManager::unmountFileSystem(FFileSystem* fileSystem)
{
    ArchiveEntry* removed = nullptr;
    {
        FScopedLock guard(lock_);
        for (std::vector<ArchiveEntry*>& bucket : buckets_) {
            for (ArchiveEntry* entry : bucket) {
                if (entry->getFileSystem() == fileSystem) {
                    removed = entry;
                    break;
                }
            }
            if (removed)
                break;
        }
        if (!removed)
            return false;
        take(removed);
    }
    removed->release();
    return true;
}

void FArchiveManager::unmountUnused()
{
    FScopedLock guard(lock_);
    // Releasing a nested container closes its stream on the outer one, which may then be unused
    // too: walk again until a walk removes nothing.
    for (bool removedAny = true; removedAny;) {
        removedAny = false;
        for (std::vector<ArchiveEntry*>& bucket : buckets_) {
            for (size_t i = 0; i < bucket.size();) {
                ArchiveEntry* entry = bucket[i];
                FFileSystem* files = entry->getFileSystem();
                if (!files || !files->isTypeOf("FRemovableFileSystem", true) || entry->getMountCount() > 1
                    || static_cast<FRemovableFileSystem*>(files)->countOpenStreams() != 0) {
                    ++i;
                    continue;
                }
                static_cast<FRemovableFileSystem*>(files)->shutDown();
                bucket.erase(bucket.begin() + std::ptrdiff_t(i));
                entry->release();
                removedAny = true;
            }
        }
    }
}

bool FArchiveManager::isMounted(FPath* path)
{
    String id;
    if (!getArchiveId(path, id))
        return false;
    FScopedLock guard(lock_);
    return findEntry(id) != nullptr;
}

bool FArchiveManager::isMountedRootText(const ConstString& input)
{
    const String text(input);
    const int32_t s = findSchemeSeparator(text);
    if (s < 1)
        return false;
    const int32_t n = text.length();
    int32_t end = s + 3;
    while (end < n && text.getChar16(end) != kPathSeparator)
        ++end;
    if (end == s + 3)
        return false;
    String id;
    text.extract(id, s + 3, end - (s + 3));
    FScopedLock guard(lock_);
    return findEntry(id) != nullptr;
}

IPtr<FFileSystem> FArchiveManager::findFileSystem(FPath* path)
{
    const IPtr<FPath> plain = toPlainPath(path);
    String id;
    if (!plain || !getArchiveId(plain, id))
        return nullptr;
    FScopedLock guard(lock_);
    if (ArchiveEntry* entry = findEntry(id))
        return IPtr<FFileSystem>(entry->getFileSystem());
    String scheme;
    if (!getScheme(plain, scheme) || scheme.compare(ConstString(u"vfs")) != 0)
        return nullptr;
    // The container's stream keeps a reference to its path: the path lives on the heap.
    IPtr<FNPath> container = IPtr<FNPath>::adopt(new (std::nothrow) FNPath(id, kFile));
    if (!container)
        return nullptr;
    IPtr<FFileSystem> made = IPtr<FFileSystem>::adopt(createVirtualFileSystem(container));
    if (!made || !mount(made, ConstString(u"vfs"), id))
        return nullptr;
    return made;
}

FFileSystem* FArchiveManager::getFileSystem(FPath* path)
{
    // The table keeps its own reference while the archive stays mounted.
    return findFileSystem(path).get();
}

FFileIterator* FArchiveManager::newIterator(FPath* folder)
{
    const IPtr<FPath> plain = toPlainPath(folder);
    String id;
    if (!plain || !getArchiveId(plain, id))
        return nullptr;
    IPtr<ArchiveEntry> entry;
    {
        FScopedLock guard(lock_);
        entry = findEntry(id);
    }
    if (!entry || !entry->getFileSystem())
        return nullptr;
    const IPtr<FPath> inner = getInnerPath(plain);
    if (entry->getScheme().compare(ConstString(u"vfs")) == 0)
        return entry->getFileSystem()->newIterator(inner, 1);
    if (!inner)
        return nullptr;
    return new (std::nothrow) FFileIteratorUrlWrapper(inner, entry);
}

FNPath* FArchiveManager::getRootPath(const ConstString& id)
{
    String text;
    {
        FScopedLock guard(lock_);
        ArchiveEntry* entry = findEntry(id);
        if (!entry)
            return nullptr;
        text.assign(entry->getScheme());
        text.append16(u":\\\\");
        text.append(entry->getId());
    }
    return new (std::nothrow) FNPath(text, kFolder);
}

void FArchiveManager::collectRoots(CmContainer& list)
{
    FScopedLock guard(lock_);
    for (const std::vector<ArchiveEntry*>& bucket : buckets_) {
        for (ArchiveEntry* entry : bucket) {
            if (entry->getScheme().compare(ConstString(u"vfs")) != 0) {
                String text(entry->getScheme());
                text.append16(u":\\\\");
                text.append(entry->getId());
                addToContainer(list, new (std::nothrow) FNPath(text, kFolder));
            } else if (startsWith(textOf(entry->getId()), u"VFS")) {
                addToContainer(list, new (std::nothrow) FNPath(entry->getId(), kFolder));
            }
        }
    }
}

bool FArchiveManager::isProtected(FPath* path)
{
    if (!path)
        return false;
    const IPtr<FFileSystem> files = findFileSystem(path);
    return files && files->isProtected(path);
}

int32_t FArchiveManager::countEntries()
{
    FScopedLock guard(lock_);
    int32_t n = 0;
    for (const std::vector<ArchiveEntry*>& bucket : buckets_)
        n += int32_t(bucket.size());
    return n;
}

int32_t FArchiveManager::getMountCount(const ConstString& id)
{
    FScopedLock guard(lock_);
    ArchiveEntry* entry = findEntry(id);
    return entry ? entry->getMountCount() : 0;
}

FFileSystem* FArchiveManager::createVirtualFileSystem(FNPath* container)
{
    if (!container)
        return nullptr;
    FFileType wanted(container->getFileType());
    if (!wanted.hasContent())
        return nullptr;
    static const char* const kCategory = "VirtualFileSystem";
    FComponentRegistry& registry = FComponentRegistry::instance();
    const int32_t count = registry.countComponents(kCategory);
    for (int32_t i = 0; i < count; ++i) {
        FComponentDescription* description = registry.getClassDescription(kCategory, i);
        if (!description)
            continue;
        IPtr<FUnknown> component = IPtr<FUnknown>::adopt(registry.createInstanceByID(description->getClassID(), false));
        if (!component)
            continue;
        IPtr<IFileSystemProvider> provider = vorn::queryInterface<IFileSystemProvider>(component);
        if (!provider)
            continue;
        FileTypeRecord record;
        std::memset(&record, 0, sizeof(record));
        if (provider->getContainerType(&record) != kResultOk)
            continue;
        FFileType offered;
        offered.fromRecord(record);
        if (!offered.isEqual(&wanted))
            continue;
        // The first matching component decides, whatever follows.
        if (provider->initialize(getHostContext()) != kResultOk)
            return nullptr;
        FNFileSystem& native = FNFileSystem::instance();
        // A container inside another container is read through it, which gives read-only streams.
        bool writable = provider->hasCapability("CanWrite") == kResultOk && !isArchivePath(container);
        IPtr<FStream> stream;
        if (writable)
            stream = IPtr<FStream>::adopt(native.openStream(container, 15, nullptr));
        if (!stream) {
            writable = false;
            stream = IPtr<FStream>::adopt(native.openStream(container, 5, nullptr));
        }
        if (!stream) {
            provider->terminate();
            return nullptr;
        }
        IPtr<IPluginFileSystem> files = IPtr<IPluginFileSystem>::adopt(provider->openFileSystem(stream->getIBStream()));
        if (!files) {
            provider->terminate();
            native.closeStream(stream.detach());
            return nullptr;
        }
        FPluginFileSystem* made = new (std::nothrow) FPluginFileSystem(files, component, stream, writable);
        if (!made) {
            provider->terminate();
            native.closeStream(stream.detach());
        }
        return made;
    }
    return nullptr;
}

} // namespace vorn
