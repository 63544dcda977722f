// The preset pool with its preset files, and the folder-backed preset list.
#include "storage/fpresetpool.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "collect/cmarray.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/ffiletype.h"
#include "collect/fstream.h"
#include "collect/fxmlattributearchive.h"
#include "storage/cmobjectarchive.h"
#include "storage/fattributedocument.h"
#include "storage/fdefaultpool.h"
#include "storage/ffilestream.h"
#include "storage/flistingorder.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

namespace vorn {

namespace {

FPresetPool* gPool = nullptr;
std::vector<FPresetPool::Callback>* gLoadedCallbacks = nullptr;

FUnknown* createPool() { return static_cast<CmObject*>(new FPresetPool); }
FUnknown* createFilePresetList() { return static_cast<CmObject*>(new FFilePresetList); }

bool sameText(const ConstString& a, const ConstString& b) { return a.length() == b.length() && a.compare(b) == 0; }

// How far a document could be read.
enum class DocumentRead
{
    kNotOpened,
    // There, but it cannot be opened (no permission to read it, a folder in its place).
    kUnreadable,
    // Opened, but not a whole document: what the set holds is a fragment and is not used.
    kDamaged,
    kComplete,
};

// Reads an attribute document from the file into the set, which holds a fragment when the
// document is not whole.
DocumentRead readDocument(FNPath& path, const char* root, FAttributes& set)
{
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = files.openStream(&path, kStreamRead, nullptr);
    if (!stream)
        return files.exists(&path) ? DocumentRead::kUnreadable : DocumentRead::kNotOpened;
    bool complete;
    {
        FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kLoading);
        complete = archive.readAttributes(root, set);
    }
    files.closeStream(stream);
    return complete ? DocumentRead::kComplete : DocumentRead::kDamaged;
}

// What a document written takes the place of.
enum class Target
{
    kReplace,
    // Only the place of no file: a file another program put there while the document was
    // written stays, and the write fails.
    kNew,
};

// Writes the document through a temporary file that replaces the target only when all went
// well; otherwise the target stays as it was. False when the file was not put in place.
bool writeDocument(FNPath& path, const char* root, FAttributes& set, Target target = Target::kReplace)
{
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = files.createStream(&path, kStreamWrite, nullptr);
    if (!stream)
        return false;
    if (target == Target::kNew && stream->isTypeOf("FFileStream", true))
        static_cast<FFileStream*>(stream)->keepExistingTarget();
    bool written;
    {
        FAttributesXmlArchive archive(*stream, FAttributesXmlArchive::kSaving);
        written = archive.writeAttributes(root, set) && stream->isOk();
    }
    if (!written && stream->isTypeOf("FFileStream", true))
        static_cast<FFileStream*>(stream)->discard();
    return files.closeStream(stream) && written;
}

IPtr<FNPath> fileIn(const FNPath& folder, const ConstString& name, const FFileType& type)
{
    auto path = IPtr<FNPath>::adopt(new (std::nothrow) FNPath(name, folder, kFile));
    if (path) {
        path->setFileType(type);
        path->applyTypeExtension(false);
    }
    return path;
}

bool hasExtension(FPath& path, const FFileType& type)
{
    String extension;
    return path.getExtension(extension) && extension.compare(type.getExtension(), true) == 0
           && extension.length() == type.getExtension().length();
}

// Whether the file's name is one setAsideUnreadableFile gives ("<name> (unreadable).<extension>"
// or "<name> (unreadable N).<extension>"): such a file was set aside before.
bool isSetAside(const FNPath& path)
{
    String base;
    path.getBaseName(base, false);
    const std::string name = base.text8();
    return name.rfind(" (unreadable") != std::string::npos && name.back() == ')';
}

bool registerPoolCallbacks()
{
    FDefaultPool::addAfterLoadCallback(&FPresetPool::loadUserPresets);
    FDefaultPool::addBeforeSaveCallback(&FPresetPool::saveUserPresets);
    return true;
}

OneTimeProcedure gPresetPoolInit(true, registerPoolCallbacks, "FPresetPool", 0);

// Drops the presets whose objects cannot store themselves: the in-memory lists' document cannot
// be written with such an object, and every other preset would be lost with it.
void dropUnstorablePresets(FPresetList& list)
{
    for (int32_t i = list.countPresets() - 1; i >= 0; --i) {
        CmObject* object = list.getPresetObject(i);
        auto probe = IPtr<FAttributes>::adopt(new (std::nothrow) FAttributes);
        if (object && (!probe || !object->store(*probe)))
            list.removePreset(i);
    }
}

} // namespace

MetaClass FPresetPool::metaClass("FPresetPool", &createPool, nullptr, &CmObject::metaClass);
MetaClass FFilePresetList::metaClass("FFilePresetList", &createFilePresetList, nullptr, &FPresetList::metaClass);

// ---- FFilePresetList ----

FFilePresetList::FFilePresetList() = default;

FFilePresetList::FFilePresetList(FNPath* folder, const char* stem) : folder_(folder), scanned_(folder == nullptr)
{
    if (folder_)
        setName(folder_->getName());
    if (stem) {
        stem_.assign8(stem);
    } else {
        stem_.assign(name_);
        for (int32_t i = 0; i < stem_.length(); ++i) {
            if (stem_.getChar16(i) == u' ')
                stem_.setChar16(i, u'_');
        }
    }
}

FFilePresetList::FFilePresetList(const FFilePresetList& other)
    : FPresetList(other), folder_(other.folder_), scanned_(other.scanned_), stem_(other.stem_), above_(other.above_)
{
    if (folder_)
        folder_->addRef();
}

FFilePresetList::~FFilePresetList()
{
    // A list released without releaseList must not stay behind in the pool.
    if (pool_)
        pool_->forgetFolderList(this);
    if (folder_)
        folder_->release();
}

String FFilePresetList::rootElement() const
{
    String root(stem_);
    root.append(ConstString("Preset"));
    return root;
}

void FFilePresetList::sortEntries()
{
    std::vector<CmObject*> entries;
    for (int32_t i = 0; i < presets_.count(); ++i)
        entries.push_back(presets_.at(i));
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CmObject* a, const CmObject* b) { return a->compare(b) < 0; });
    presets_.setOwnership(CmContainer::kHoldsPlain);
    presets_.removeAll();
    presets_.setOwnership(CmContainer::kTakesOver);
    for (CmObject* entry : entries)
        presets_.add(entry);
}

void FFilePresetList::scan()
{
    if (scanned_)
        return;
    scanned_ = true;
    const FFileType& type = FPresetPool::xmlPresetType();
    std::vector<FolderIdentity> lineage = above_;
    FolderIdentity own;
    if (FolderIdentity::of(*folder_, own))
        lineage.push_back(own);
    // By name: the sub-lists stand in the menus in one order whatever order the folder lists
    // them in, and presets of one name keep the order of their file names.
    for (const IPtr<FPath>& listed : listEntriesByName(FNFileSystem::instance(), folder_, 0)) {
        FPath* entry = listed.get();
        if (!entry->isTypeOf("FNPath", true))
            continue;
        auto* copy = new (std::nothrow) FNPath(*static_cast<FNPath*>(entry));
        if (!copy)
            continue;
        FolderIdentity identity;
        if (copy->isFolder() && FolderIdentity::of(*copy, identity) &&
            std::find(lineage.begin(), lineage.end(), identity) != lineage.end()) {
            copy->release();
        } else if (copy->isFolder()) {
            auto* sub = new (std::nothrow) FFilePresetList(copy, stem_.text8());
            if (!sub) {
                copy->release();
            } else {
                sub->above_ = lineage;
                if (!subLists_.add(sub))
                    sub->release();
            }
        } else if (hasExtension(*copy, type)) {
            String name;
            copy->getBaseName(name, false);
            auto* preset = new (std::nothrow) FPreset(copy, name);
            if (!preset)
                copy->release();
            else if (!presets_.add(preset))
                preset->release();
        } else {
            copy->release();
        }
    }
    sortEntries();
}

int32_t FFilePresetList::countPresets()
{
    scan();
    return FPresetList::countPresets();
}

const char16_t* FFilePresetList::getPresetName(int32_t index)
{
    scan();
    return FPresetList::getPresetName(index);
}

CmObject* FFilePresetList::getPresetObject(int32_t index)
{
    scan();
    auto* path = static_cast<FNPath*>(FPresetList::getPresetObject(index));
    if (!path)
        return nullptr;
    auto set = IPtr<FAttributes>::adopt(new (std::nothrow) FAttributes);
    if (!set || readDocument(*path, rootElement().text8(), *set) != DocumentRead::kComplete)
        return nullptr;
    return set->getObject("Preset", "CmObject");
}

bool FFilePresetList::renamePreset(int32_t index, const char16_t* name)
{
    scan();
    FPreset* preset = getPresetEntry(index);
    if (!preset || !preset->isModifiable() || !name || !isPlainName(ConstString(name)))
        return false;
    auto* path = static_cast<FNPath*>(preset->getObject());
    String fileName(name);
    String extension;
    if (path->getExtension(extension)) {
        fileName.appendChar16(u'.');
        fileName.append(extension);
    }
    if (!FNFileSystem::instance().rename(path, fileName))
        return false;
    if (!sameText(path->getName(), fileName))
        path->setName(fileName);
    return preset->rename(name);
}

bool FFilePresetList::canModifyPreset(int32_t index)
{
    scan();
    return FPresetList::canModifyPreset(index);
}

bool FFilePresetList::isRenamed(int32_t index)
{
    scan();
    return FPresetList::isRenamed(index);
}

FPreset* FFilePresetList::clearRenamed(int32_t index)
{
    scan();
    return FPresetList::clearRenamed(index);
}

int32_t FFilePresetList::addPreset(CmObject* object, const char16_t* name, bool modifiable, int32_t)
{
    if (!name || !isPlainName(ConstString(name)) || !folder_)
        return -1;
    IPtr<FNPath> path = fileIn(*folder_, ConstString(name), FPresetPool::xmlPresetType());
    FNFileSystem& files = FNFileSystem::instance();
    if (!path || files.exists(path.get()))
        return -1;
    scan();
    auto set = IPtr<FAttributes>::adopt(new (std::nothrow) FAttributes);
    if (!set)
        return -1;
    set->setInt("Can Modify", modifiable ? 1 : 0);
    set->setOptionalObject("Preset", object, false);
    if (!writeDocument(*path, rootElement().text8(), *set, Target::kNew))
        return -1;
    String baseName;
    path->getBaseName(baseName, false);
    FNPath* held = path.get();
    held->addRef();
    auto* preset = new (std::nothrow) FPreset(held, baseName);
    if (!preset) {
        held->release();
        return -1;
    }
    preset->setModifiable(modifiable);
    if (!presets_.add(preset)) {
        preset->release();
        return -1;
    }
    sortEntries();
    return presets_.indexOfObject(preset);
}

bool FFilePresetList::overwritePreset(int32_t index, CmObject* object)
{
    scan();
    FPreset* preset = getPresetEntry(index);
    if (!preset || !preset->isModifiable())
        return false;
    auto set = IPtr<FAttributes>::adopt(new (std::nothrow) FAttributes);
    if (!set)
        return false;
    set->setInt("Can Modify", 1);
    set->setOptionalObject("Preset", object, false);
    return writeDocument(*static_cast<FNPath*>(preset->getObject()), rootElement().text8(), *set);
}

bool FFilePresetList::removePreset(int32_t index)
{
    scan();
    FPreset* preset = getPresetEntry(index);
    if (!preset || !preset->isModifiable())
        return false;
    if (!FNFileSystem::instance().deleteFile(static_cast<FNPath*>(preset->getObject())))
        return false;
    return presets_.removeAt(index);
}

bool FFilePresetList::removeFixedPresets()
{
    scan();
    return FPresetList::removeFixedPresets();
}

bool FFilePresetList::collectPresetObjects(CmContainer&) { return false; }

void FFilePresetList::releaseList()
{
    if (getRefCount() == 1 && pool_)
        pool_->forgetFolderList(this);
    release();
}

int32_t FFilePresetList::countSubLists()
{
    scan();
    return FPresetList::countSubLists();
}

FPresetList* FFilePresetList::getSubList(int32_t index)
{
    scan();
    return FPresetList::getSubList(index);
}

FPresetList* FFilePresetList::findSubList(const char16_t* name)
{
    scan();
    return FPresetList::findSubList(name);
}

FPresetList* FFilePresetList::addSubList(const char16_t* name)
{
    if (!name || !isPlainName(ConstString(name)) || !folder_)
        return nullptr;
    scan();
    auto* path = new (std::nothrow) FNPath(ConstString(name), *folder_, kFolder);
    if (!path)
        return nullptr;
    auto* list = new (std::nothrow) FFilePresetList(path, nullptr);
    if (!list) {
        path->release();
        return nullptr;
    }
    if (!subLists_.add(list)) {
        list->release();
        return nullptr;
    }
    return list;
}

// ---- FPresetPool ----

FPresetPool::FPresetPool(const FPresetPool& other) : CmObject()
{
    for (const IPtr<FPresetList>& list : other.lists_)
        lists_.push_back(IPtr<FPresetList>::adopt(static_cast<FPresetList*>(list->clone())));
}

FPresetPool::~FPresetPool()
{
    for (FFilePresetList* list : folderLists_)
        list->pool_ = nullptr;
    if (gPool == this) {
        delete gLoadedCallbacks;
        gLoadedCallbacks = nullptr;
        gPool = nullptr;
    }
}

FPresetPool* FPresetPool::instance()
{
    if (!gPool && !isShuttingDown()) {
        gPool = new (std::nothrow) FPresetPool;
        if (gPool)
            addSingleton(&gPool);
    }
    return gPool;
}

const FFileType& FPresetPool::xmlPresetType()
{
    static const FFileType type(u"Tarvolund Preset File", u"TEXT", u"xml", u"xml", nullptr);
    return type;
}

const FFileType& FPresetPool::ownFilePresetType()
{
    static const FFileType type(u"Tarvolund Preset File", u"TEXT", u"pxml", u"pxml", nullptr);
    return type;
}

FPresetList* FPresetPool::listAt(int32_t index) const
{
    return index >= 0 && index < countLists() ? lists_[size_t(index)].get() : nullptr;
}

FPresetList* FPresetPool::getMemoryList(const char16_t* id, bool ownFile)
{
    const ConstString key(id ? id : u"");
    for (const IPtr<FPresetList>& list : lists_) {
        if (sameText(list->getName(), key))
            return list.get();
    }
    FPresetList* made = ownFile ? new FPresetListOwnFile(key) : new FPresetList(key);
    lists_.push_back(IPtr<FPresetList>::adopt(made));
    return made;
}

FPresetList* FPresetPool::getPresetList(const char16_t* id, int32_t kind, const FNPath* folder)
{
    if (kind == kPresetListInMemory || kind == kPresetListOwnFile)
        return getMemoryList(id, kind == kPresetListOwnFile);
    const ConstString key(id ? id : u"");
    for (FFilePresetList* list : folderLists_) {
        if (sameText(list->getName(), key)) {
            list->retainList();
            return list;
        }
    }
    IPtr<FNPath> base;
    if (folder)
        base = IPtr<FNPath>::adopt(new (std::nothrow) FNPath(ConstString("Presets"), *folder, kFolder));
    else
        base = userPresetsFolder();
    if (!base)
        return nullptr;
    auto* path = new (std::nothrow) FNPath(key, *base, kFolder);
    if (!path)
        return nullptr;
    auto* list = new (std::nothrow) FFilePresetList(path, nullptr);
    if (!list) {
        path->release();
        return nullptr;
    }
    try {
        folderLists_.push_back(list);
    } catch (const std::bad_alloc&) {
        list->release();
        return nullptr;
    }
    list->pool_ = this;
    return list;
}

bool FPresetPool::hasPresetList(const char16_t* id, int32_t kind) const
{
    const ConstString key(id ? id : u"");
    if (kind == kPresetListInMemory || kind == kPresetListOwnFile)
        return std::any_of(lists_.begin(), lists_.end(),
                           [&](const IPtr<FPresetList>& list) { return sameText(list->getName(), key); });
    return std::any_of(folderLists_.begin(), folderLists_.end(),
                       [&](const FFilePresetList* list) { return sameText(list->getName(), key); });
}

void FPresetPool::forgetFolderList(FFilePresetList* list)
{
    list->pool_ = nullptr;
    folderLists_.erase(std::remove(folderLists_.begin(), folderLists_.end(), list), folderLists_.end());
}

bool FPresetPool::store(FAttributes& attributes) const
{
    for (const IPtr<FPresetList>& list : lists_) {
        if (list->getStorageKind() == kPresetListInMemory)
            attributes.addStoredObject("Lists", *list, false);
    }
    return true;
}

bool FPresetPool::restore(const FAttributes& attributes)
{
    auto& source = const_cast<FAttributes&>(attributes);
    source.resetList("Lists");
    while (FAttributes* set = source.getNextSubAttributes("Lists")) {
        auto read = IPtr<FPresetList>::adopt(new (std::nothrow) FPresetList);
        const bool restored = read && read->restore(*set);
        set->release();
        if (!restored) {
            source.resetList("Lists");
            break;
        }
        getMemoryList(read->getName().text16(), false)->merge(*read);
    }
    return true;
}

bool FPresetPool::readBinary(CmStreamContext& archive)
{
    auto read = IPtr<CmArray>::adopt(new (std::nothrow) CmArray(0, 10));
    if (!read)
        return false;
    read->CmContainer::readBinary(archive);
    read->setOwnership(CmContainer::kTakesOver);
    for (int32_t i = 0; i < read->count(); ++i) {
        CmObject* item = read->at(i);
        if (item->isTypeOf("FPresetList", true)) {
            auto* list = static_cast<FPresetList*>(item);
            dropUnstorablePresets(*list);
            getMemoryList(list->getName().text16(), false)->merge(*list);
        }
    }
    return archive.getResult() == 0;
}

bool FPresetPool::load(const FNPath& folder)
{
    bool loaded = false;
    if (IPtr<FNPath> ramFile = fileIn(folder, ConstString("RAMPresets"), xmlPresetType())) {
        auto set = IPtr<FAttributes>::adopt(new FAttributes);
        // An opened file counts as loaded even when damaged; a fragment of it restores nothing,
        // and the file is kept aside so that the next save does not write over it, as is one
        // that cannot be opened.
        const DocumentRead read = readDocument(*ramFile, "Presets", *set);
        loaded = read == DocumentRead::kComplete || read == DocumentRead::kDamaged;
        if (read == DocumentRead::kComplete) {
            if (FAttributes* pool = set->getAttributes("Pool"))
                restore(*pool);
        } else if (read != DocumentRead::kNotOpened) {
            setAsideUnreadableFile(*ramFile);
        }
    }
    // By name: files whose lists share an id merge in one order, whatever order the folder
    // lists them in, and so the merged list is saved the same way every time.
    std::vector<IPtr<FNPath>> ownFiles;
    for (const IPtr<FPath>& entry : listEntriesByName(FNFileSystem::instance(), const_cast<FNPath*>(&folder), 0)) {
        if (entry->isTypeOf("FNPath", true) && !entry->isFolder() && hasExtension(*entry, ownFilePresetType()))
            ownFiles.push_back(IPtr<FNPath>::adopt(new FNPath(*static_cast<FNPath*>(entry.get()))));
    }
    for (const IPtr<FNPath>& path : ownFiles) {
        auto set = IPtr<FAttributes>::adopt(new FAttributes);
        const DocumentRead outcome = readDocument(*path, "Presets", *set);
        if (outcome != DocumentRead::kComplete) {
            // As the in-memory lists' file: a list of its id made later would be saved over it.
            // One set aside before stays where it is.
            if (outcome != DocumentRead::kNotOpened && !isSetAside(*path))
                setAsideUnreadableFile(*path);
            continue;
        }
        FAttributes* stored = set->getAttributes("PresetList");
        auto read = IPtr<FPresetListOwnFile>::adopt(new FPresetListOwnFile);
        if (!stored || !read->restore(*stored)) {
            // Whole but with no list to take: as a damaged file, so that a list of its name made
            // later is not saved over what it holds.
            if (!isSetAside(*path))
                setAsideUnreadableFile(*path);
            continue;
        }
        // The list is saved under its name: one that is not a plain name would place the file
        // outside the folder, so such a file is not taken and stays as it is.
        if (isPlainName(read->getName())) {
            getMemoryList(read->getName().text16(), true)->merge(*read);
            loaded = true;
        }
    }
    return loaded;
}

bool FPresetPool::save(const FNPath& folder)
{
    if (lists_.empty())
        return true;
    // Every file is tried even after one failed: each list keeps as much as can be written.
    bool written = true;
    if (IPtr<FNPath> ramFile = fileIn(folder, ConstString("RAMPresets"), xmlPresetType())) {
        auto set = IPtr<FAttributes>::adopt(new FAttributes);
        set->storeObject("Pool", *this);
        written = writeDocument(*ramFile, "Presets", *set) && written;
    } else {
        written = false;
    }
    for (const IPtr<FPresetList>& list : lists_) {
        if (list->getStorageKind() != kPresetListOwnFile)
            continue;
        IPtr<FNPath> file =
            isPlainName(list->getName()) ? fileIn(folder, list->getName(), ownFilePresetType()) : nullptr;
        if (!file) {
            written = false;
            continue;
        }
        // A list with nothing to store (no preset of the user's) still goes in, as an empty list
        // with its id: a file without its list would be set aside as unreadable at every start.
        auto set = IPtr<FAttributes>::adopt(new FAttributes);
        auto* stored = new FAttributes;
        list->store(*stored);
        if (!set->setObject("PresetList", stored, true, 0)) {
            stored->release();
            written = false;
            continue;
        }
        written = writeDocument(*file, "Presets", *set) && written;
    }
    return written;
}

void FPresetPool::addLoadedCallback(Callback callback)
{
    if (!callback)
        return;
    if (!gLoadedCallbacks)
        gLoadedCallbacks = new std::vector<Callback>;
    gLoadedCallbacks->push_back(callback);
}

bool FPresetPool::copyPresetsFolder(const FNPath& source, const FNPath& target)
{
    char native[FNFileSystem::kNativeTextSize];
    if (!FNFileSystem::getNativeText(target, native))
        return false;
    std::string targetText(native);
    while (targetText.size() > 1 && targetText.back() == '/')
        targetText.pop_back();
    FNFileSystem& files = FNFileSystem::instance();
    IPtr<FNPath> parent = IPtr<FNPath>::adopt(new FNPath(target));
    if (!parent->ascend() || !files.createFolder(parent.get()))
        return false;
    // A copy cut short (a full disk, a file that cannot be read) must not stand at the target:
    // every later start would take it for the user's presets and never copy the rest.
    std::string staging;
    for (int32_t attempt = 0; staging.empty() && attempt < 100; ++attempt) {
        std::string candidate = targetText + ".copying-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        if (::mkdir(candidate.c_str(), 0777) == 0)
            staging = std::move(candidate);
        else if (errno != EEXIST)
            return false;
    }
    if (staging.empty())
        return false;
    String stagingText;
    FNFileSystem::nativeToText(staging.c_str(), stagingText);
    FNPath from(source);
    FNPath copy(stagingText, kFolder);
    // A rename over a folder replaces it only when it is empty: one that came meanwhile keeps
    // what it holds.
    if (files.copyFolderContents(&from, &copy, -1) && ::rename(staging.c_str(), targetText.c_str()) == 0)
        return true;
    std::error_code error;
    std::filesystem::remove_all(staging, error);
    return false;
}

IPtr<FNPath> FPresetPool::userPresetsFolder()
{
    return IPtr<FNPath>::adopt(new FNPath(ConstString("Presets"), kUserSettingsFolder, kFolder, nullptr, false));
}

IPtr<FNPath> FPresetPool::programPresetsFolder()
{
    return IPtr<FNPath>::adopt(new FNPath(ConstString("Presets"), kProgramFolder, kFolder, nullptr, false));
}

bool FPresetPool::importLegacyStore(const FNPath& file)
{
    auto path = IPtr<FNPath>::adopt(new FNPath(file));
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = files.openStream(path.get(), kStreamRead, nullptr);
    if (!stream)
        return false;
    bool read = false;
    {
        CmObjectArchive archive(*stream, false);
        read = readBinary(archive);
    }
    files.closeStream(stream);
    if (read)
        files.deleteFile(path.get());
    else
        setAsideUnreadableFile(*path);
    return read;
}

void FPresetPool::loadUserPresets()
{
    FPresetPool* pool = instance();
    if (!pool)
        return;
    FNFileSystem& files = FNFileSystem::instance();
    IPtr<FNPath> user = userPresetsFolder();
    IPtr<FNPath> program = programPresetsFolder();
    if (!files.folderExists(user.get()) && files.folderExists(program.get()))
        copyPresetsFolder(*program, *user);
    else if (files.folderExists(program.get()))
        completeUserFolder(*program, *user);
    if (!pool->load(*user) && !pool->load(*program))
        pool->importLegacyStore(FNPath(ConstString("Presets2.bin"), kProgramFolder, kFile, nullptr, false));
    if (gLoadedCallbacks) {
        for (Callback callback : *gLoadedCallbacks)
            callback();
    }
}

bool FPresetPool::saveIntoUserFolder(FNPath* program, FNPath* user)
{
    FNFileSystem& files = FNFileSystem::instance();
    if (!files.folderExists(user) && files.folderExists(program) && !copyPresetsFolder(*program, *user)) {
        char native[FNFileSystem::kNativeTextSize];
        if (!FNFileSystem::getNativeText(*user, native))
            return false;
        const std::filesystem::path folder(native);
        std::error_code error;
        std::filesystem::create_directory(folder, error);
        const int mark = ::open((folder / kIncompleteMark).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (mark < 0 || ::close(mark) != 0) {
            std::filesystem::remove(folder, error);
            return false;
        }
    }
    return save(*user);
}

bool FPresetPool::completeUserFolder(const FNPath& program, const FNPath& user)
{
    char from[FNFileSystem::kNativeTextSize];
    char to[FNFileSystem::kNativeTextSize];
    if (!FNFileSystem::getNativeText(program, from) || !FNFileSystem::getNativeText(user, to))
        return false;
    const std::filesystem::path source(from);
    const std::filesystem::path target(to);
    const std::filesystem::path mark = target / kIncompleteMark;
    std::error_code error;
    if (!std::filesystem::exists(mark, error))
        return true;
    // Entry by entry, on past one that fails, each file written beside its place and given its
    // name once it is whole on the disk, so that neither a copy cut short nor a power loss after
    // it leaves a part of a preset for a later start to keep; a file that came to the place
    // meanwhile stays.
    bool whole = true;
    std::filesystem::recursive_directory_iterator entry(source, error);
    if (error)
        return false;
    for (const std::filesystem::recursive_directory_iterator end; entry != end; entry.increment(error)) {
        const std::filesystem::path place = target / std::filesystem::relative(entry->path(), source, error);
        if (error) {
            whole = false;
            continue;
        }
        if (entry->is_directory(error)) {
            std::filesystem::create_directory(place, error);
            whole = whole && !error;
            // The walk ends where it fails to enter a folder, so one that cannot be listed (its
            // mode taken away) is passed over, as a preset that cannot be copied is.
            const std::filesystem::directory_iterator listing(entry->path(), error);
            if (error) {
                whole = false;
                entry.disable_recursion_pending();
            }
            continue;
        }
        if (std::filesystem::exists(place, error))
            continue;
        String sourceText;
        String placeText;
        FNFileSystem::nativeToText(entry->path().c_str(), sourceText);
        FNFileSystem::nativeToText(place.c_str(), placeText);
        FNPath sourceFile(sourceText, kFile);
        FNPath placeFile(placeText, kFile);
        if (!FNFileSystem::instance().copy(&sourceFile, &placeFile, nullptr, nullptr))
            whole = false;
    }
    return whole && !error && std::filesystem::remove(mark, error);
}

void FPresetPool::saveUserPresets()
{
    if (FPresetPool* pool = instance())
        pool->userSaveFailed_ = !pool->saveIntoUserFolder(programPresetsFolder(), userPresetsFolder());
}

bool FPresetPool::didUserSaveFail()
{
    return gPool && gPool->userSaveFailed_;
}

} // namespace vorn
