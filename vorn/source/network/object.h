// Object, the base of everything other nodes of the network can reach, and
// Remote::IMessageTarget, the face through which remote calls arrive.
#pragma once

#include "collect/cmvariant.h"
#include "network/reference.h"

namespace vorn {

class DispatchMessage;

namespace Remote {

// Receives the remote calls addressed to one shared object.
class IMessageTarget : public FUnknown
{
public:
    // {BCD807E4-2AD9-4420-BD5D-FC99686BC683}
    static const FUID& iid();

    // Executes the call the message carries; 0 on success.
    virtual tresult dispatch(DispatchMessage& message) = 0;

protected:
    ~IMessageTarget() override = default;
};

} // namespace Remote

// A shared object: its own reference (ids are assigned when it is exported) and the node that
// created it remotely. Two objects are equal when their node ids and object ids are equal.
// Not synchronised.
class Object : public CmObject, public Remote::IMessageTarget, public IEmbeddedReference
{
public:
    VORN_DECLARE_CMCLASS(Object, CmObject)

    // A null name gives the empty name.
    explicit Object(const char* name = nullptr);
    // Copies the creator id and the whole reference.
    Object(const Object& other);
    Object& operator=(const Object&) = delete;
    CmObject* clone() const override { return new Object(*this); }

    // The message target and the embedded reference, then those of FObject.
    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // Answers kNotImplemented; the objects that serve calls replace it.
    tresult dispatch(DispatchMessage& message) override;
    CmObject* getEmbeddedReference() override { return &reference; }

    // Against another Object, equal node ids and object ids; else identity.
    bool isEqual(const CmObject* other) const override;
    // The text hash of the object id's 32 digits.
    uint32_t hash(uint32_t tableSize) const override;

    const CmUID& getCreatorId() const { return *creatorId_; }
    void setCreatorId(const FUID& id) { creatorId_->setId(id); }

    // The object's own name; the network classes set its ids and type info.
    Reference reference;

protected:
    ~Object() override;

private:
    CmUID* creatorId_ = new CmUID;
};

} // namespace vorn
