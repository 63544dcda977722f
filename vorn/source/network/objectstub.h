// ObjectStub: the proxy that stands here for an object of another node, with one interface
// stub per remote interface.
#pragma once

#include "collect/cmarray.h"
#include "network/object.h"

namespace vorn {

namespace Remote {
class InterfaceStub;
}

// Lives while the local node's registry holds it. Not synchronised: the first calls to a new
// proxy come from one thread.
class ObjectStub : public Object
{
public:
    VORN_DECLARE_CMCLASS(ObjectStub, Object)

    // Empty name, no stubs.
    ObjectStub();
    ObjectStub(const ObjectStub&) = delete;
    ObjectStub& operator=(const ObjectStub&) = delete;
    // A proxy with the same creator and reference and, since a stub belongs to one proxy
    // only, a new stub from the stub registry for each of this proxy's stubs.
    CmObject* clone() const override;

    // The stub of that interface (its interface pointer, one reference added), then the
    // message target, then the faces of FObject; kNoInterface otherwise.
    tresult queryInterface(const uint8_t* iid, void** obj) override;

    // Owns the stub and takes over the caller's reference.
    bool addStub(Remote::InterfaceStub* stub);
    // Called by a stub that goes while owned: takes it out of the list without releasing it;
    // a proxy left without stubs takes itself out of the local node's registry.
    void removeStub(Remote::InterfaceStub* stub);
    int32_t countStubs() const { return stubs_.count(); }

protected:
    // Detaches every stub before the list releases them.
    ~ObjectStub() override;

private:
    CmArray stubs_;
};

} // namespace vorn
