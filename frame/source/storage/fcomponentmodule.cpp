// The module manager: folder scans, the module list, the module cache and the shared-components
// folder.
#include "storage/fcomponentmodule.h"

#include "base/classfactory.h"
#include "collect/cmtime.h"
#include "collect/ffiletype.h"
#include "storage/applicationfolders.h"
#include "storage/fapplicationlink.h"
#include "storage/fdefaultpool.h"
#include "storage/fmodule.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fregistry.h"

#include <new>

namespace vorn {

namespace {

// A process-wide list that owns its items, made on first use.
struct OwningList
{
    OwningList() { list.setOwnership(CmContainer::kTakesOver); }
    CmLinkedList list;
};

constexpr const char* kCacheRootName = "ModuleManager";

// Built on the first call, so start-up code in other source files can use it before this file's
// own statics are set up.
CmLinkedList& failedModules()
{
    static OwningList owned;
    return owned.list;
}

void showSplash(const char16_t* text)
{
    if (FApplicationLink* application = FApplicationLink::current())
        application->setSplashText(text);
}

// The seconds of the file's modification time as the file system reports it; 0 when unknown.
int64_t modificationSeconds(const FNPath& path)
{
    // getFileTimes is handed a copy, since the caller's path is const.
    IPtr<FNPath> copy = IPtr<FNPath>::adopt(new (std::nothrow) FNPath(path));
    if (!copy)
        return 0;
    CmTime modified;
    CmTime created;
    if (!FNFileSystem::instance().getFileTimes(copy.get(), modified, created))
        return 0;
    return int64_t(modified.getSeconds());
}

} // namespace

bool isFailedModule(const FNPath& path) { return failedModules().contains(&path); }

void addFailedModule(const FNPath& path)
{
    FNPath* copy = new (std::nothrow) FNPath(path);
    // The list takes over the copy once it is appended; after a failed append the reference is
    // still held here and has to be given back.
    if (copy && !failedModules().append(copy))
        copy->release();
}

FModuleManager::FModuleManager(const ConstString& folderName) : folderName_(folderName)
{
    modules_.setOwnership(CmContainer::kTakesOver);
}

FModuleManager::~FModuleManager()
{
    modules_.removeAll();
    // The fallback cache is the shared default pool, which other code goes on using, so the
    // manager releases just a pool that getCache made for it.
    if (cache_ && ownCache_)
        cache_->release();
    if (currentFolder_)
        currentFolder_->release();
}

const FFileType& FModuleManager::getModuleFileType()
{
    static const FFileType type(u"Module", u"shlb", u"so", u"so", nullptr);
    return type;
}

bool FModuleManager::acceptFile(FPath& path)
{
    if (path.isOtherFolder())
        return true;
    return path.getFileType().isEqual(&getModuleFileType());
}

void FModuleManager::terminate()
{
    // Saved first, because saveCache writes nothing once the module list is empty.
    saveCache();
    modules_.removeAll();
    scanned_ = false;
}

void FModuleManager::getProgramModuleFolder(String& fullPath) const
{
    FNPath folder(folderName_, getProgramFolder(), kFolder);
    folder.getFullPath(fullPath);
}

int32_t FModuleManager::loadModules()
{
    // Before the folders are known there is no program folder to look in; a later call scans.
    if (scanned_ || !hasApplicationFolders())
        return 0;
    showSplash(folderName_.text16());
    // Set before the scan: a hook that calls loadModules while a class is being registered gets 0
    // instead of starting a second scan inside the first.
    scanned_ = true;
    IPtr<FNPath> folder = IPtr<FNPath>::adopt(new (std::nothrow) FNPath(folderName_, getProgramFolder(), kFolder));
    const int32_t added = folder ? scanFolder(*folder, nullptr) : 0;
    showSplash(u"");
    return added;
}

int32_t FModuleManager::reloadModules()
{
    // While the application folders are unknown, the call below answers 0 and leaves the flag
    // clear, so a later call can still scan.
    scanned_ = false;
    return loadModules();
}

int32_t FModuleManager::scanFolder(const FNPath& folder, const FFileType* filter)
{
    IPtr<FNPath> root = IPtr<FNPath>::adopt(new (std::nothrow) FNPath(folder));
    if (!root || !FNFileSystem::instance().exists(root.get()))
        return 0;
    if (currentFolder_)
        currentFolder_->release();
    // getLocation measures modules against this folder while they are registered. If the copy
    // cannot be allocated the scan goes on, and getLocation answers false.
    currentFolder_ = new (std::nothrow) FNPath(folder);

    int32_t added = 0;
    FNFolderWalker walker(root.get());
    while (FNPath* entry = walker.next()) {
        // A filter replaces acceptFile altogether, so a package folder then gets in just when its
        // file type equals the filter's.
        const bool accepted = filter ? entry->getFileType().isEqual(filter) : acceptFile(*entry);
        if (!accepted)
            continue;
        FModuleBase* module = createModule(*entry);
        if (!module)
            continue;
        // A rescan meets modules that are listed already; the new object is dropped and the listed
        // one stays with its classes.
        if (modules_.find(module)) {
            module->release();
            continue;
        }
        // The cache comes first, as it can spare loading the module; loading follows when the
        // section is out of date or refused. On success the list owns the module, otherwise the
        // reference from createModule is still held here.
        if (loadFromCache(*module) || loadAndCache(*module))
            ++added;
        else
            module->release();
    }

    if (currentFolder_) {
        currentFolder_->release();
        currentFolder_ = nullptr;
    }
    saveCache();
    return added;
}

// Takes the same steps as scanFolder for one entry, but leaves the cache unsaved; the next scan or
// terminate writes it.
bool FModuleManager::addModule(const FNPath& path)
{
    FModuleBase* module = createModule(path);
    if (!module)
        return false;
    if (!modules_.find(module) && (loadFromCache(*module) || loadAndCache(*module)))
        return true;
    module->release();
    return false;
}

FDefaultPool* FModuleManager::getCache()
{
    if (cache_)
        return cache_;
    FUnknown* made = ClassFactory::instance()->createInstance(FDefaultPool::separatePoolClassId().data());
    CmObject* object = toCmObject(made);
    // The factory returns a bare interface, so the real type is checked before the cast. An object
    // of another type is released below and the default pool serves instead.
    if (object && object->isTypeOf("FDefaultPool", true)) {
        cache_ = static_cast<FDefaultPool*>(object);
        ownCache_ = true;
        // A cache that cannot be read is not set aside: it holds only what the scan finds again,
        // and the save writes it whole.
        cache_->loadFile(cacheName_, kCacheRootName);
    } else {
        if (made)
            made->release();
        cache_ = &FDefaultPool::instance();
        // Keeps saveCache from writing the shared pool to the cache file, and the destructor from
        // releasing it.
        ownCache_ = false;
    }
    return cache_;
}

void FModuleManager::saveCache()
{
    // With no module listed the file on disk stays as it is, so an empty manager does not wipe an
    // earlier cache.
    if (cache_ && ownCache_ && modules_.count() > 0)
        cache_->saveFile(cacheName_, kCacheRootName);
}

void FModuleManager::makeCacheKey(String& key, const FNPath& modulePath) const
{
    String programFolder;
    getProgramModuleFolder(programFolder);
    String folder(modulePath.getFolder());
    String baseName;
    modulePath.getBaseName(baseName, false);
    key.assign(folderName_);
    // With the program's folder "C:\App\Components" and a module in "C:\App\Components\Sub\", the
    // part left is "\Sub\" and the key is "Components" + "\Sub\" + "Alpha". Elsewhere just the
    // base name counts, so two files named Alpha outside that folder share one key.
    if (!programFolder.isEmpty() && folder.compareN(programFolder, programFolder.length()) == 0) {
        folder.remove(0, programFolder.length());
        key.append(folder);
    } else {
        key.appendChar16(kPathSeparator);
    }
    key.append(baseName);
}

FDefaults* FModuleManager::getCacheSection(const FNPath& modulePath, bool create)
{
    String key;
    makeCacheKey(key, modulePath);
    FDefaultPool* cache = getCache();
    return cache ? cache->getSection(key.text8(), cacheSectionIndex_, create) : nullptr;
}

void FModuleManager::removeCacheSection(const FNPath& modulePath)
{
    String key;
    makeCacheKey(key, modulePath);
    if (FDefaultPool* cache = getCache())
        cache->removeSection(key.text8(), cacheSectionIndex_);
}

bool FModuleManager::loadFromCache(FModuleBase& module)
{
    const FNPath* path = module.getPath();
    if (!path)
        return false;
    // Made when missing. A new section has no LastModified, so the value compared below is 0,
    // which differs from the time of an ordinary file.
    FDefaults* section = getCacheSection(*path, true);
    if (!section)
        return false;
    int64_t cached = 0;
    section->getIntChecked("LastModified", cached);
    // The time is tested first, so nothing is registered from a section whose file has changed: a
    // stored 1000 against a file time of 1060 stops here.
    if (cached == modificationSeconds(*path) && registerFromCache(*section, module) && modules_.append(&module))
        return true;
    // Drops the stale entries, so that loadAndCache, which the callers try next, fills an empty
    // section.
    removeCacheSection(*path);
    return false;
}

bool FModuleManager::loadAndCache(FModuleBase& module)
{
    const FNPath* path = module.getPath();
    if (!path)
        return false;
    FDefaults* section = getCacheSection(*path, true);
    if (!section)
        return false;
    if (loadAndRegister(*section, module)) {
        // Written after the registration has succeeded, so a section that carries a time describes
        // classes that were really registered.
        section->setInt("LastModified", modificationSeconds(*path));
        if (modules_.append(&module))
            return true;
    }
    removeCacheSection(*path);
    return false;
}

bool FModuleManager::getLocation(const FNPath& modulePath, String& location) const
{
    location.assign16(u"");
    if (!currentFolder_)
        return false;
    String folder;
    if (modulePath.isFile() || modulePath.isOtherFolder()) {
        folder.assign(modulePath.getFolder());
        const int32_t n = folder.length();
        // Without the trailing separator, a module directly in the scanned folder has the same
        // text as that folder and ends with an empty location.
        if (n > 0 && folder.getChar16(n - 1) == kPathSeparator)
            folder.remove(n - 1);
    } else {
        modulePath.getFullPath(folder);
    }
    String current;
    currentFolder_->getFullPath(current);
    if (folder.compareN(current, current.length(), true) != 0)
        return false;
    // With "C:\App\Components" scanned and a module in "C:\App\Components\Sub", "\Sub" is left
    // here, and dropping the separator gives "Sub".
    folder.remove(0, current.length());
    if (!folder.isEmpty() && folder.getChar16(0) == kPathSeparator)
        folder.remove(0, 1);
    location.assign(folder);
    return true;
}

int32_t scanSharedComponents(FModuleManager& manager)
{
    // The common program folder of this platform is the system folder.
    String folder;
    if (hasApplicationFolders())
        getSystemFolder().getFullPath(folder);
    // The registry is asked when the system folder gave no text, for instance because the
    // application folders are not known yet.
    if (folder.isEmpty()) {
        FPath programFiles(ConstString(u"Software\\Microsoft\\Windows\\CurrentVersion\\ProgramFilesDir"), kFile);
        String programFilesText;
        if (FRegistry::getString(FRegistry::kLocalMachine, programFiles, programFilesText))
            folder.assign(programFilesText);
    }
    if (!folder.isEmpty())
        folder.append16(u"\\Tarvolund\\Shared Components");
    FPath value(ConstString(u"Software\\Tarvolund\\Shared Components\\Path"), kFile);
    String stored;
    // A stored path replaces the default whole, with nothing appended to it. An empty stored text
    // makes the function answer 0 below.
    if (FRegistry::getString(FRegistry::kLocalMachine, value, stored))
        folder.assign(stored);
    else
        FRegistry::setString(FRegistry::kLocalMachine, value, folder.text16());
    if (folder.isEmpty())
        return 0;
    IPtr<FNPath> path = IPtr<FNPath>::adopt(new (std::nothrow) FNPath(folder, kFolder));
    return path ? manager.scanFolder(*path, nullptr) : 0;
}

} // namespace vorn
