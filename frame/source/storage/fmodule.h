// FModuleBase, a dynamic library loaded on demand and unloaded when its last use ends, and
// FModule, the component module that offers a plug-in factory.
#pragma once

#include "base/flock.h"
#include "base/fobject.h"
#include "base/ipluginbase.h"

#include <cstdint>

namespace vorn {

class FDynLibrary;
class FNPath;
class String;

// Load, unload and the use count are serialised by the module's re-entrant lock, which is held
// while the library's "InitDll" and "ExitDll" run: any thread may add and end uses.
class FModuleBase : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(FModuleBase, CmObject)

    // Bit 0 of the flags: keep the library loaded when the use count drops to 0.
    static constexpr int32_t kKeepLoaded = 0x1;

    FModuleBase() = default;
    // Keeps its own copy of the path (null: a module without path, which never loads).
    explicit FModuleBase(const FNPath* path);
    FModuleBase(const FModuleBase&) = delete;
    FModuleBase& operator=(const FModuleBase&) = delete;

    // Both are modules with equal paths (two modules without path are not equal).
    bool isEqual(const CmObject* other) const override;

    // The new use count.
    virtual int32_t addUse();
    // Ends one use; at 0 the library is unloaded unless it is kept loaded. Answers the uses left
    // (0 when none is left).
    virtual int32_t releaseUse();
    // Appends the path's base name (nothing without a path) and answers the string.
    virtual String& getName(String& name) const;
    // True when the library is loaded now: loaded from the native path, "InitDll" (when
    // exported) accepted it and onLoaded agreed; on any failure the library is unloaded again.
    virtual bool load();
    // Calls onUnloading and "ExitDll" (when exported), frees the library and sets the use
    // count to 0; nothing when not loaded.
    virtual void unload();
    // Called under the lock with the library loaded; false makes load fail.
    virtual bool onLoaded() { return true; }
    // Called under the lock before the library is freed.
    virtual void onUnloading() {}

    // The address of an export, or null when not loaded or not exported.
    void* getProcAddress(const char* name) const;
    bool isLoaded() const;
    int32_t getUseCount() const;
    int32_t getFlags() const { return flags_; }
    bool isKeptLoaded() const { return (flags_ & kKeepLoaded) != 0; }
    // Sets or clears the keep-loaded flag; the library stays as it is until the next use ends.
    void setKeepLoaded(bool keep);
    // The module's path, or null; owned by the module.
    const FNPath* getPath() const { return path_; }

protected:
    // Unloads the library (a derived module unloads in its own destructor first).
    ~FModuleBase() override;

    mutable FLock lock_{"FLock"};

private:
    FNPath* path_ = nullptr;
    FDynLibrary* library_ = nullptr;
    int32_t useCount_ = 0;
    int32_t flags_ = 0;
};

// A component module: its library exports "GetPluginFactory". Once the factory was obtained the
// module keeps itself loaded until it is unloaded explicitly.
class FModule : public FModuleBase
{
public:
    VORN_DECLARE_CMCLASS(FModule, FModuleBase)

    FModule();
    explicit FModule(const FNPath* path);

    // Takes the factory from "GetPluginFactory", hands the third factory version the host
    // context and keeps the module loaded; false without entry point or factory.
    bool onLoaded() override;
    // Releases the factory.
    void onUnloading() override;

    // The factory, loading the module first when there is none and load is set; null when the
    // module cannot be loaded. No reference is added: the factory lives while the module is
    // loaded, so hold a use (addUse) while working with it from another thread.
    IPluginFactory* getFactory(bool load);
    // Copies the information; its flag kComponentNonDiscardable keeps the module loaded.
    void setFactoryInfo(const PFactoryInfo& info);
    // The information last set (zero at construction).
    const PFactoryInfo& getFactoryInfo() const { return factoryInfo_; }

protected:
    ~FModule() override;

private:
    PFactoryInfo factoryInfo_{};
    IPluginFactory* factory_ = nullptr;
};

} // namespace vorn
