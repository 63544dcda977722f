// Object: class record, interfaces, identity by ids.
#include "network/object.h"

#include "base/classfactory.h"

namespace vorn {

namespace {

// Gives shared objects an identity made of node id and object id in place of their address, so
// that a registry can find an object by a key holding the same ids. Equality and hash must stay in
// step for that.
FUnknown* createObject() { return static_cast<CmObject*>(new Object); }

} // namespace

const FUID& Remote::IMessageTarget::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0xBCD807E4, 0x2AD94420, 0xBD5DFC99, 0x686BC683));
    return id;
}

MetaClass Object::metaClass("Object", createObject, nullptr, &CmObject::metaClass);

Object::Object(const char* name) { reference.setName(name); }

// The copy gets its own creator id record, so setCreatorId on one leaves the other alone. With the
// reference copied whole, both compare equal.
Object::Object(const Object& other) : CmObject(), reference(other.reference), creatorId_(new CmUID(*other.creatorId_)) {}

Object::~Object() { creatorId_->release(); }

tresult Object::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (answerInterface<Remote::IMessageTarget>(this, iid, obj) || answerInterface<IEmbeddedReference>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

tresult Object::dispatch(DispatchMessage&) { return kNotImplemented; }

bool Object::isEqual(const CmObject* other) const
{
    if (!other || !other->isTypeOf("Object", true))
        return CmObject::isEqual(other);
    const Reference& theirs = static_cast<const Object*>(other)->reference;
    return theirs.getNodeId().getId() == reference.getNodeId().getId() &&
           theirs.getObjectId().getId() == reference.getObjectId().getId();
}

uint32_t Object::hash(uint32_t tableSize) const
{
    // Room for 32 digits and the terminator. Objects differing only in node id hash alike, and
    // isEqual tells them apart.
    char text[33];
    reference.getObjectId().getId().toString(text);
    return ConstString::hash8(text, tableSize);
}

} // namespace vorn
