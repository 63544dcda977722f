// Remote::InterfaceStub, the base of the objects that carry one remote interface's calls, and
// StubFactory, the process-wide list of the interfaces that have stubs.
#pragma once

#include "collect/cmarray.h"
#include "collect/cmuid.h"

namespace vorn {

class ObjectStub;
class Reference;

namespace Remote {

// One remote interface of a proxy. Answers the class name "CmObject".
class InterfaceStub : public CmObject
{
public:
    InterfaceStub() = default;

    // With an owner, the owner's answer (so that one interface of a remote object leads to its
    // others); without one, that of FObject.
    tresult queryInterface(const uint8_t* iid, void** obj) override;

    // The id of the implemented interface; the base answers a shared empty id.
    virtual const CmUID& getIID() const;
    // The interface pointer handed out to clients; the base answers the stub itself.
    virtual FUnknown* getInterface() { return static_cast<CmObject*>(this); }

    // The proxy the calls go to (not counted), null when detached.
    ObjectStub* getOwner() const { return owner_; }
    void setOwner(ObjectStub* owner) { owner_ = owner; }

protected:
    // Still owned, it takes itself out of its proxy's list.
    ~InterfaceStub() override;

private:
    ObjectStub* owner_ = nullptr;
};

} // namespace Remote

// The registered stubs in registration order. Filled at start-up and emptied at shut-down;
// lookups in between only read it, so it takes no lock.
class StubFactory
{
public:
    // A new stub with one reference for the caller.
    using CreateFunction = Remote::InterfaceStub* (*)();

    // Appends an entry; false for a null create function or when the list cannot grow.
    static bool registerStub(const FUID& iid, CreateFunction create, const char* name);
    static int32_t countEntries();
    // The entry's id; the shared empty id when there is no entry at the index.
    static const CmUID& getEntryIID(int32_t index);
    // A new stub (one reference) from the first entry with that id, or null.
    static Remote::InterfaceStub* createInterfaceStub(const FUID& iid);
    // The name of the first entry with that id, or null.
    static const char* getName(const FUID& iid);
    // Releases every entry; the next registration starts an empty list.
    static void clear();
    // A new proxy (one reference) named by a copy of the reference, with one stub for each
    // interface of its type info that has a registered stub.
    static ObjectStub* createObjectStub(const Reference& reference);
};

} // namespace vorn
