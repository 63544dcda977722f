// The object model.
#include "base/fobject.h"

#include "base/classfactory.h"
#include "base/iupdatehandler.h"
#include "base/tarray.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace vorn {

namespace {

// Installed and removed while other threads may announce changes.
std::atomic<IUpdateHandler*> gUpdateHandler{nullptr};
TArray<FObject**>* gSingletons = nullptr;
bool gShuttingDown = false;

// Singletons are made on first use, by whichever thread asks first (a disk preloader, say).
std::mutex& singletonsLock()
{
    static std::mutex lock;
    return lock;
}

// Releases the singletons when the process's globals are destroyed.
struct SingletonReleaser
{
    ~SingletonReleaser() { destroySingletons(); }
} gSingletonReleaser;

FUID makeProcessIdentifier()
{
    FUID uid;
    if (!uid.generate()) {
        // No random source: the address of a process-local object still makes a value that
        // no other process run can rely on.
        const uintptr_t address = reinterpret_cast<uintptr_t>(&gShuttingDown);
        uid = FUID::fromInts(0x464F424Au, uint32_t(address >> 32), uint32_t(address), 0x50524F43u);
    }
    return uid;
}

FUnknown* createCmObject() { return new CmObject; }

} // namespace

const FUID& lastingIdentifier(const FUID& id) { return *new FUID(id); }

const FUID& FUnknown::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x00000000, 0x00000000, 0xC0000000, 0x00000046));
    return id;
}

const FUID& IDependent::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E));
    return id;
}

const FUID& FObject::iid()
{
    static const FUID& id = lastingIdentifier(makeProcessIdentifier());
    return id;
}

const FUID& IUpdateHandler::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0xF5246D56, 0x86544D60, 0xB026AFB5, 0x7B697B37));
    return id;
}

const FUID& IUpdateManager::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x030B780C, 0xD6E6418D, 0x8CE00BC2, 0x09C834D4));
    return id;
}

tresult FObject::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (FUnknown::iid().equals(iid) || IDependent::iid().equals(iid) || FObject::iid().equals(iid)) {
        addRef();
        *obj = static_cast<IDependent*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

FObject::~FObject()
{
    if (!changesQueued_.load(std::memory_order_acquire))
        return;
    if (IPtr<IUpdateManager> manager = vorn::queryInterface<IUpdateManager>(getUpdateHandler()))
        manager->cancelUpdates(static_cast<IDependent*>(this));
}

uint32_t FObject::addRef() { return uint32_t(refCount_.fetch_add(1, std::memory_order_relaxed) + 1); }

uint32_t FObject::release()
{
    const int32_t previous = refCount_.fetch_sub(1, std::memory_order_acq_rel);
    if (previous == 1) {
        // Calls made from inside the destructor move the count around -1000 and never reach 0.
        refCount_.store(-1000, std::memory_order_relaxed);
        delete this;
        return 0;
    }
    return uint32_t(previous - 1);
}

bool FObject::addRefUnlessDying()
{
    int32_t count = refCount_.load(std::memory_order_relaxed);
    while (count > 0)
        if (refCount_.compare_exchange_weak(count, count + 1, std::memory_order_relaxed))
            return true;
    return false;
}

bool FObject::classNameIs(const char* name, const char* literal)
{
    return name && std::strcmp(name, literal) == 0;
}

bool FObject::isTypeOf(const char* name, bool) const { return classNameIs(name, "FObject"); }

void FObject::changed(int32_t message)
{
    if (IUpdateHandler* hub = gUpdateHandler.load(std::memory_order_acquire))
        hub->triggerUpdates(static_cast<IDependent*>(this), message);
    else
        updateDone(message);
}

void FObject::deferUpdate(int32_t message)
{
    // A change the hub cannot store is lost: delivering it here instead would run the dependents
    // on the announcing thread, which need not be the GUI thread.
    if (IUpdateHandler* hub = gUpdateHandler.load(std::memory_order_acquire))
        hub->deferUpdates(static_cast<IDependent*>(this), message);
    else
        updateDone(message);
}

void FObject::addDependent(FUnknown* object, IDependent* dependent)
{
    if (IUpdateHandler* hub = gUpdateHandler.load(std::memory_order_acquire))
        hub->addDependent(object, dependent);
}

void FObject::removeDependent(FUnknown* object, IDependent* dependent)
{
    if (IUpdateHandler* hub = gUpdateHandler.load(std::memory_order_acquire))
        hub->removeDependent(object, dependent);
}

void FObject::setUpdateHandler(IUpdateHandler* hub) { gUpdateHandler.store(hub, std::memory_order_release); }

IUpdateHandler* FObject::getUpdateHandler() { return gUpdateHandler.load(std::memory_order_acquire); }

MetaClass CmObject::metaClass("CmObject", &createCmObject, nullptr, nullptr);

void CmObject::update(FUnknown* changedObject, int32_t message)
{
    if (CmObject* object = toCmObject(changedObject))
        onChanged(object, message);
}

bool CmObject::isTypeOf(const char* name, bool askBase) const
{
    return classNameIs(name, "CmObject") || (askBase && FObject::isTypeOf(name, true));
}

int32_t CmObject::compare(const CmObject* other) const
{
    if (other == this)
        return 0;
    return reinterpret_cast<uintptr_t>(this) > reinterpret_cast<uintptr_t>(other) ? 1 : -1;
}

uint32_t CmObject::hash(uint32_t tableSize) const
{
    if (tableSize == 0)
        return 0;
    return uint32_t((reinterpret_cast<uintptr_t>(this) / 16) % tableSize);
}

const MetaClass* CmObject::getMetaClass() const { return &metaClass; }

CmObject* CmObject::clone() const { return new CmObject; }

CmObject* toCmObject(FUnknown* unknown)
{
    if (!unknown)
        return nullptr;
    void* obj = nullptr;
    if (unknown->queryInterface(FObject::iid().data(), &obj) != kResultOk || !obj)
        return nullptr;
    FObject* object = static_cast<FObject*>(static_cast<IDependent*>(obj));
    object->release();
    return object->isTypeOf("CmObject", true) ? static_cast<CmObject*>(object) : nullptr;
}

bool sameObject(FUnknown* a, FUnknown* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    CmObject* objectA = toCmObject(a);
    return objectA && objectA == toCmObject(b);
}

void addSingleton(FObject** global)
{
    if (gShuttingDown || !global)
        return;
    std::lock_guard<std::mutex> guard(singletonsLock());
    if (!gSingletons)
        gSingletons = new TArray<FObject**>(0, 10);
    gSingletons->add(global);
}

bool isShuttingDown() { return gShuttingDown; }

void destroySingletons()
{
    if (gShuttingDown)
        return;
    gShuttingDown = true;
    if (!gSingletons)
        return;
    for (FObject** global : *gSingletons) {
        if (*global) {
            FObject* object = *global;
            *global = nullptr;
            object->release();
        }
    }
    delete gSingletons;
    gSingletons = nullptr;
}

} // namespace vorn
