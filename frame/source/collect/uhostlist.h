// UHostList, the list of objects that components build and hand over through the class
// registry (chosen paths, attribute sets), and its interface IHostList.
#pragma once

#include "base/fobject.h"
#include "base/tarray.h"

#include <cstdint>

namespace vorn {

struct MetaClass;

// The list interface a component sees; reference counting is the list's own.
class IHostList : public FUnknown
{
public:
    static const FUID& iid();

    virtual int32_t count() = 0;
    // The item at the index without a reference added; null outside the range.
    virtual FUnknown* at(int32_t index) = 0;
    // Takes a reference of its own; null is ignored.
    virtual void add(FUnknown* item) = 0;
    // Removes the first occurrence and releases its reference; an unknown item is left alone.
    virtual void remove(FUnknown* item) = 0;
};

// Holds one reference per item. Created by name ("UHostList") the registry answers the
// CmObject part, created by the interface identifier the IHostList part. One thread at a time.
class UHostList : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UHostList, CmObject)
    static MetaClass identityClass;

    UHostList() = default;

    int32_t count() const { return items_.total(); }
    FUnknown* at(int32_t index) const;
    void add(FUnknown* item);
    void remove(FUnknown* item);

    IHostList* getIHostList() { return &face_; }
    // The list behind an object whose type test accepts "UHostList"; null otherwise.
    static IHostList* fromCmObject(CmObject* object);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    // Item by item as their own compare; 1 against anything that is not a host list, and 0
    // once this list's items are used up (so an empty list equals every host list).
    int32_t compare(const CmObject* other) const override;
    // A new list holding a reference of its own to every item, in order.
    CmObject* clone() const override;

protected:
    ~UHostList() override;

private:
    class Face final : public IHostList
    {
    public:
        explicit Face(UHostList& owner) : owner_(owner) {}
        tresult queryInterface(const uint8_t* iid, void** obj) override { return owner_.queryInterface(iid, obj); }
        uint32_t addRef() override { return owner_.addRef(); }
        uint32_t release() override { return owner_.release(); }
        int32_t count() override { return owner_.count(); }
        FUnknown* at(int32_t index) override { return owner_.at(index); }
        void add(FUnknown* item) override { owner_.add(item); }
        void remove(FUnknown* item) override { owner_.remove(item); }

    private:
        UHostList& owner_;
    };

    static FUnknown* createByName();
    static FUnknown* createByIdentifier();

    TArray<FUnknown*> items_{0, 10};
    Face face_{*this};
};

} // namespace vorn
