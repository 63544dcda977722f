// The object model: FUnknown, IDependent, the reference-counted FObject and the catalogued CmObject,
// the reference holder IPtr and the process-wide singleton list released at exit.
#pragma once

#include "base/fuid.h"

#include <atomic>
#include <cstdint>

namespace vorn {

using tresult = int32_t;

// Interface results.
constexpr tresult kResultOk = 0;
constexpr tresult kResultFalse = 1;
constexpr tresult kNoInterface = int32_t(0x80004002u);
constexpr tresult kInvalidArgument = int32_t(0x80070057u);
constexpr tresult kNotInitialized = int32_t(0x8000FFFFu);
constexpr tresult kNotImplemented = int32_t(0x80004001u);

// Messages with a meaning to every dependent.
constexpr int32_t kMsgChanged = 1;
constexpr int32_t kMsgDestroyed = 2;

class FAttributes;
class FMessage;
class CmStreamContext;
struct MetaClass;
class IUpdateHandler;
class UpdateHandler;

// The root interface of every object.
class FUnknown
{
public:
    static const FUID& iid();

    // Answers 0 and one added reference in obj, or null in obj and kNoInterface.
    virtual tresult queryInterface(const uint8_t* iid, void** obj) = 0;
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;

protected:
    virtual ~FUnknown() = default;
};

// The notification interface: told of changes of the objects it depends on.
class IDependent : public FUnknown
{
public:
    static const FUID& iid();

    virtual void update(FUnknown* changedObject, int32_t message) = 0;
};

// The base of reference-counted objects. A new object has count 1, the creator's reference.
class FObject : public IDependent
{
public:
    // Generated once per process before the first query; never leaves the process.
    static const FUID& iid();

    FObject() = default;
    FObject(const FObject&) : refCount_(1) {}
    FObject& operator=(const FObject&) { return *this; }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    // Thread-safe; the answered count is informational.
    uint32_t addRef() override;
    // Destroys the object when the last reference goes; answers the remaining count.
    uint32_t release() override;
    void update(FUnknown* changedObject, int32_t message) override {}

    bool isA(const char* name) const { return isTypeOf(name, false); }
    virtual const char* className() const { return "FObject"; }
    virtual bool isTypeOf(const char* name, bool askBase = true) const;

    // Tells the dependents at once (through the installed hub), else calls updateDone.
    virtual void changed(int32_t message = kMsgChanged);
    // Queues the change for the GUI thread's idle flush (through the installed hub), else
    // updateDone. A change the hub cannot store (memory ran out) is lost.
    virtual void deferUpdate(int32_t message = kMsgChanged);
    // Called after the dependents were told of a change.
    virtual void updateDone(int32_t message) {}

    static void addDependent(FUnknown* object, IDependent* dependent);
    static void removeDependent(FUnknown* object, IDependent* dependent);
    // Installs the process-wide change-notification hub; null uninstalls it.
    static void setUpdateHandler(IUpdateHandler* hub);
    static IUpdateHandler* getUpdateHandler();

    int32_t getRefCount() const { return refCount_.load(std::memory_order_relaxed); }

protected:
    // When a hub ever queued a change of the object, has the installed hub cancel its queued
    // changes, so that no flush reaches the freed object. Any thread.
    ~FObject() override;

    // Byte-wise comparison of class-name literals, as type tests require.
    static bool classNameIs(const char* name, const char* literal);

private:
    friend class UpdateHandler;

    // Adds a reference unless the count has reached 0, that is unless the last release is
    // destroying the object (one destroyed otherwise keeps its count).
    bool addRefUnlessDying();

    std::atomic<int32_t> refCount_{1};
    // Set by the hub as it queues a change of this object; never cleared, a copy starts unset.
    std::atomic<bool> changesQueued_{false};
};

// The catalogued base: equality, ordering, hashing, persistence, messages, class record, cloning.
class CmObject : public FObject
{
public:
    void update(FUnknown* changedObject, int32_t message) override;
    const char* className() const override { return "CmObject"; }
    bool isTypeOf(const char* name, bool askBase = true) const override;

    virtual bool isEqual(const CmObject* other) const { return other == this; }
    // -1, 0 or 1.
    virtual int32_t compare(const CmObject* other) const;
    virtual uint32_t hash(uint32_t tableSize) const;
    virtual void onChanged(CmObject* changedObject, int32_t message) {}
    virtual bool readBinary(CmStreamContext& archive) { return true; }
    virtual bool writeBinary(CmStreamContext& archive) const { return true; }
    virtual bool store(FAttributes& attributes) const { return false; }
    virtual bool restore(const FAttributes& attributes) { return false; }
    // Answers 0 when the message was not handled.
    virtual int64_t notify(FMessage* message) { return 0; }
    virtual const MetaClass* getMetaClass() const;
    // A new object with count 1, owned by the caller.
    virtual CmObject* clone() const;

    static MetaClass metaClass;

protected:
    ~CmObject() override = default;
};

// The CmObject behind an interface pointer, without an added reference; null when it is none.
CmObject* toCmObject(FUnknown* unknown);
// Whether two interface pointers stand for the same object (the same pointer, or faces of one
// CmObject).
bool sameObject(FUnknown* a, FUnknown* b);

// A copy of the identifier that is never destroyed, for the interface identifiers that objects
// released at exit (the singletons, after the function-local statics have gone) still ask for.
const FUID& lastingIdentifier(const FUID& id);

// Records the address of a global object pointer whose object is released at exit.
void addSingleton(FObject** global);
template <class T>
void addSingleton(T** global)
{
    addSingleton(reinterpret_cast<FObject**>(global));
}
// True from the start of destroySingletons on; no singleton is created again afterwards.
bool isShuttingDown();
// Releases the recorded singletons in order of recording; run once at exit.
void destroySingletons();

// Declares a class's type tests: its class-name literal and isTypeOf along its direct base.
#define VORN_DECLARE_TYPE(Class, Base)                                                      \
    const char* className() const override { return #Class; }                               \
    bool isTypeOf(const char* name, bool askBase = true) const override                     \
    {                                                                                       \
        return classNameIs(name, #Class) || (askBase && Base::isTypeOf(name, true));        \
    }

// The type tests of a catalogued class and its class record, defined beside the class as
// MetaClass Class::metaClass("Class", create function, identifier or null, &Base::metaClass).
#define VORN_DECLARE_CMCLASS(Class, Base)                                                   \
    VORN_DECLARE_TYPE(Class, Base)                                                          \
    static MetaClass metaClass;                                                             \
    const MetaClass* getMetaClass() const override { return &metaClass; }

// Holds one reference to an object.
template <class T>
class IPtr
{
public:
    IPtr() = default;
    IPtr(T* object) : ptr_(object)
    {
        if (ptr_)
            ptr_->addRef();
    }
    IPtr(const IPtr& other) : IPtr(other.ptr_) {}
    IPtr(IPtr&& other) noexcept : ptr_(other.ptr_) { other.ptr_ = nullptr; }
    ~IPtr() { reset(); }

    // Takes over a reference the caller already holds (a new object, a query result).
    static IPtr adopt(T* object)
    {
        IPtr holder;
        holder.ptr_ = object;
        return holder;
    }

    IPtr& operator=(const IPtr& other)
    {
        if (other.ptr_)
            other.ptr_->addRef();
        reset();
        ptr_ = other.ptr_;
        return *this;
    }
    IPtr& operator=(IPtr&& other) noexcept
    {
        if (this != &other) {
            reset();
            ptr_ = other.ptr_;
            other.ptr_ = nullptr;
        }
        return *this;
    }
    IPtr& operator=(T* object) { return *this = IPtr(object); }

    void reset()
    {
        if (ptr_) {
            T* held = ptr_;
            ptr_ = nullptr;
            held->release();
        }
    }
    // Gives up the reference without releasing it.
    T* detach()
    {
        T* held = ptr_;
        ptr_ = nullptr;
        return held;
    }

    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    T& operator*() const { return *ptr_; }
    operator T*() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

private:
    T* ptr_ = nullptr;
};

// For queryInterface implementations: when iid names interface I, stores object as an I with one
// added reference in obj and answers true.
template <class I, class T>
bool answerInterface(T* object, const uint8_t* iid, void** obj)
{
    if (!I::iid().equals(iid))
        return false;
    object->addRef();
    *obj = static_cast<I*>(object);
    return true;
}

// Queries an interface by its class's iid(); the result carries one reference.
template <class I>
IPtr<I> queryInterface(FUnknown* unknown)
{
    void* obj = nullptr;
    if (!unknown || unknown->queryInterface(I::iid().data(), &obj) != kResultOk)
        return {};
    return IPtr<I>::adopt(static_cast<I*>(obj));
}

// Destroys an owned, non-counted object (an iterator from newIterator, a helper); null does nothing.
template <class T>
void deleteOwned(T*& holder)
{
    delete holder;
    holder = nullptr;
}

} // namespace vorn
