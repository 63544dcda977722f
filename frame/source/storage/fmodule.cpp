// Loadable modules: the library, its entry points, the use count and the plug-in factory.
#include "storage/fmodule.h"

#include "base/classfactory.h"
#include "base/flibrary.h"
#include "base/fstring.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fservicemanager.h"

#include <cstring>
#include <new>

namespace vorn {

namespace {

FUnknown* createModuleBase() { return new (std::nothrow) FModuleBase; }
FUnknown* createModule() { return new (std::nothrow) FModule; }

} // namespace

MetaClass FModuleBase::metaClass("FModuleBase", createModuleBase, nullptr, &CmObject::metaClass);
MetaClass FModule::metaClass("FModule", createModule, nullptr, &FModuleBase::metaClass);

FModuleBase::FModuleBase(const FNPath* path)
{
    // If this allocation fails, path_ stays null and the module acts as one without a path: load
    // answers false.
    if (path)
        path_ = new (std::nothrow) FNPath(*path);
}

FModuleBase::~FModuleBase()
{
    // Virtual calls no longer reach a derived class here, so this unload would run only the empty
    // base onUnloading. After ~FModule has unloaded, it finds library_ null and does nothing.
    unload();
    if (path_)
        path_->release();
}

bool FModuleBase::isEqual(const CmObject* other) const
{
    // Comes before the path test, so a module without a path still equals itself.
    if (other == this)
        return true;
    if (!other || !other->isTypeOf("FModuleBase", true))
        return false;
    const FNPath* otherPath = static_cast<const FModuleBase*>(other)->path_;
    return path_ && otherPath && path_->isEqual(otherPath);
}

int32_t FModuleBase::addUse()
{
    FScopedLock guard(lock_);
    return ++useCount_;
}

int32_t FModuleBase::releaseUse()
{
    FScopedLock guard(lock_);
    // The count stops at 0: with one use left, a first call gives 0 and a second one stays at 0
    // instead of reaching -1.
    if (useCount_ > 0)
        --useCount_;
    if (useCount_ == 0 && !isKeptLoaded())
        unload();
    return useCount_;
}

String& FModuleBase::getName(String& name) const
{
    if (path_) {
        String baseName;
        path_->getBaseName(baseName, false);
        name.append(baseName);
    }
    return name;
}

bool FModuleBase::load()
{
    FScopedLock guard(lock_);
    if (library_)
        return true;
    if (!path_)
        return false;
    char native[FNFileSystem::kNativeTextSize];
    if (!FNFileSystem::getNativeText(*path_, native))
        return false;
    String nativeName;
    nativeName.assignUtf8(native);
    library_ = new (std::nothrow) FDynLibrary(nativeName);
    if (!library_)
        return false;
    // The object exists even when the library could not be opened. It is dropped because isLoaded
    // and getProcAddress take a non-null library_ as loaded.
    if (!library_->isLoaded()) {
        library_->release();
        library_ = nullptr;
        return false;
    }
    if (auto init = reinterpret_cast<InitModuleProc>(library_->getProcAddress("InitDll"))) {
        if (!init()) {
            // A library that refused its start is freed without its stop entry point.
            library_->release();
            library_ = nullptr;
            return false;
        }
    }
    // library_ is already set here, since FModule::onLoaded looks up its entry point through
    // getProcAddress. On refusal the full unload runs, so "ExitDll" answers the "InitDll" that
    // succeeded.
    if (!onLoaded()) {
        unload();
        return false;
    }
    return true;
}

void FModuleBase::unload()
{
    FScopedLock guard(lock_);
    if (!library_)
        return;
    // The order matters: whatever onUnloading releases may run code of the library, so it goes
    // before "ExitDll", and both go before the library is freed.
    onUnloading();
    if (auto exit = reinterpret_cast<ExitModuleProc>(library_->getProcAddress("ExitDll")))
        exit();
    library_->release();
    library_ = nullptr;
    // Uses still open are forgotten, and a later releaseUse for them stays at 0. The keep-loaded
    // flag is not reset, so it still holds after another load.
    useCount_ = 0;
}

void* FModuleBase::getProcAddress(const char* name) const
{
    FScopedLock guard(lock_);
    return library_ ? library_->getProcAddress(name) : nullptr;
}

bool FModuleBase::isLoaded() const
{
    FScopedLock guard(lock_);
    return library_ != nullptr;
}

int32_t FModuleBase::getUseCount() const
{
    FScopedLock guard(lock_);
    return useCount_;
}

void FModuleBase::setKeepLoaded(bool keep)
{
    FScopedLock guard(lock_);
    flags_ = keep ? (flags_ | kKeepLoaded) : (flags_ & ~kKeepLoaded);
}

FModule::FModule() = default;

FModule::FModule(const FNPath* path) : FModuleBase(path) {}

// Unloading here, while the object is still an FModule, lets onUnloading release the factory
// before the library goes.
FModule::~FModule() { unload(); }

bool FModule::onLoaded()
{
    FScopedLock guard(lock_);
    auto getFactoryEntry = reinterpret_cast<GetFactoryProc>(getProcAddress("GetPluginFactory"));
    if (!getFactoryEntry)
        return false;
    IPluginFactory* factory = getFactoryEntry();
    if (!factory)
        return false;
    factory_ = factory;
    void* third = nullptr;
    // The third version is optional: a factory without it is kept just the same, only without a
    // host context.
    if (factory_->queryInterface(IPluginFactory3::iid().data(), &third) == kResultOk && third) {
        static_cast<IPluginFactory3*>(third)->setHostContext(getHostContext());
        static_cast<IPluginFactory3*>(third)->release();
    }
    setKeepLoaded(true);
    return true;
}

void FModule::onUnloading()
{
    FScopedLock guard(lock_);
    if (factory_) {
        // The member is cleared before the release, so a call back into getFactory meanwhile gets
        // null and not a dying factory.
        IPluginFactory* factory = factory_;
        factory_ = nullptr;
        factory->release();
    }
}

IPluginFactory* FModule::getFactory(bool load)
{
    FScopedLock guard(lock_);
    // The parameter hides the method of the same name, hence this->. The result of load is not
    // needed: after a failure factory_ is still null.
    if (!factory_ && load)
        this->load();
    return factory_;
}

void FModule::setFactoryInfo(const PFactoryInfo& info)
{
    FScopedLock guard(lock_);
    std::memcpy(&factoryInfo_, &info, sizeof(factoryInfo_));
    // The flag is only ever set here: later information without it does not let the module go
    // again.
    if (factoryInfo_.flags & PFactoryInfo::kComponentNonDiscardable)
        setKeepLoaded(true);
}

} // namespace vorn
