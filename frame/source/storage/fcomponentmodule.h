// FModuleManager, which finds component modules in folders, keeps them and remembers their
// classes in the module cache; IPluginInitHook, told of every module class registered; and the
// scan of the shared-components folder.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "base/ipluginbase.h"
#include "collect/cmlinkedlist.h"

#include <cstdint>

namespace vorn {

class FDefaultPool;
class FDefaults;
class FFileType;
class FModule;
class FModuleBase;
class FNPath;
class FPath;

// Lets other parts keep further data per module class in its cache section. Not counted: the
// registrant keeps the hook alive while it is registered.
class IPluginInitHook
{
public:
    // A class registered from the cache without loading its module.
    virtual void classFromCache(FModule* module, const PClassInfoW& info, int32_t index, FDefaults& section) = 0;
    // A class registered from its loaded module.
    virtual void classLoaded(FModule* module, const PClassInfoW& info, int32_t index, FDefaults& section) = 0;

protected:
    ~IPluginInitHook() = default;
};

// GUI thread only: scanning, the module list and the cache are not locked (each module guards
// its own loading).
class FModuleManager : public CmObject
{
public:
    VORN_DECLARE_TYPE(FModuleManager, CmObject)

    // The name of the program's module folder and the first part of every cache key.
    explicit FModuleManager(const ConstString& folderName);
    FModuleManager(const FModuleManager&) = delete;
    FModuleManager& operator=(const FModuleManager&) = delete;

    // The process-wide type "Module" of module files (extension "so" here, Mac type "shlb").
    virtual const FFileType& getModuleFileType();
    // A package folder, or a file of the module type.
    virtual bool acceptFile(FPath& path);
    // Saves the cache, then releases every module (which unloads them); a later loadModules
    // scans the folder again.
    virtual void terminate();
    // A new module for a copy of the path, or null; the base makes none.
    virtual FModuleBase* createModule(const FNPath& path) { return nullptr; }
    // Registers the module's classes from its cache section; the base refuses.
    virtual bool registerFromCache(FDefaults& section, FModuleBase& module) { return false; }
    // Loads the module and registers its classes, filling the section; the base accepts.
    virtual bool loadAndRegister(FDefaults& section, FModuleBase& module) { return true; }

    // Scans the program's module folder once; answers the modules added (0 when it was
    // scanned before).
    int32_t loadModules();
    // Scans the program's module folder again; modules in the list already are skipped.
    int32_t reloadModules();
    // Adds every accepted entry below the folder (or every entry of the filter's type) that is
    // not in the list yet and registers from the cache or by loading; answers the number added.
    // Saves the cache at the end.
    int32_t scanFolder(const FNPath& folder, const FFileType* filter);
    // One module by path; false when it is in the list already or yields no class.
    bool addModule(const FNPath& path);

    // The cache pool, read from the file "Module Cache" on first use; the global user defaults
    // when no separate pool can be made. Owned by the manager.
    FDefaultPool* getCache();
    // Writes the cache file when the cache is the manager's own pool and a module is listed.
    void saveCache();
    // "Components\Sub\Alpha" for <program>\Components\Sub\Alpha.so, else "Components\Alpha".
    void makeCacheKey(String& key, const FNPath& modulePath) const;
    bool loadFromCache(FModuleBase& module);
    bool loadAndCache(FModuleBase& module);
    // The module's folder relative to the folder being scanned ("" directly in it); false, with
    // an empty text, outside a scan or outside that folder.
    bool getLocation(const FNPath& modulePath, String& location) const;

    const CmLinkedList& getModules() const { return modules_; }
    const String& getFolderName() const { return folderName_; }
    bool isScanned() const { return scanned_; }

protected:
    ~FModuleManager() override;

    // The full path of the program's module folder.
    void getProgramModuleFolder(String& fullPath) const;
    // The cache section of the module (made when create is set).
    FDefaults* getCacheSection(const FNPath& modulePath, bool create);
    void removeCacheSection(const FNPath& modulePath);

    CmLinkedList modules_;

private:
    FString folderName_;
    FString cacheName_{"Module Cache"};
    FDefaultPool* cache_ = nullptr;
    bool ownCache_ = false;
    int32_t cacheSectionIndex_ = 1;
    bool scanned_ = false;
    FNPath* currentFolder_ = nullptr;
};

// Scans the shared-components folder: the registry value "Path" of the key
// "Software\Tarvolund\Shared Components" (local machine), written with the default (the common
// program folder followed by "Tarvolund\Shared Components") when it cannot be read. Answers the
// number of modules added.
int32_t scanSharedComponents(FModuleManager& manager);

// The process-wide list of module paths that yielded no class when loaded: such a module is not
// loaded again in this process.
bool isFailedModule(const FNPath& path);
void addFailedModule(const FNPath& path);

} // namespace vorn
