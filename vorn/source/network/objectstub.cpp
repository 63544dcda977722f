// ObjectStub: class record, interface look-up through its stubs and the stubs' lifetime.
#include "network/objectstub.h"

#include "base/classfactory.h"
#include "network/localnode.h"
#include "network/stubfactory.h"

namespace vorn {

namespace {

// Builds proxies from a reference's type info and routes interface queries between a proxy and its
// stubs. The proxy owns the stubs, while each stub points back without a reference, so whichever
// goes first must cut that link. A proxy whose last stub goes leaves the local node's registry.
FUnknown* createObjectStub() { return static_cast<CmObject*>(new ObjectStub); }

} // namespace

MetaClass ObjectStub::metaClass("ObjectStub", createObjectStub, nullptr, &Object::metaClass);

ObjectStub::ObjectStub() : stubs_(0, 10) { stubs_.setOwnership(CmContainer::kTakesOver); }

ObjectStub::~ObjectStub()
{
    // Without this, each stub destroyed by the removal below would call removeStub on the very
    // list being emptied.
    for (int32_t i = 0; i < stubs_.count(); ++i)
        static_cast<Remote::InterfaceStub*>(stubs_.at(i))->setOwner(nullptr);
    stubs_.removeAll();
}

CmObject* ObjectStub::clone() const
{
    ObjectStub* copy = new ObjectStub;
    copy->setCreatorId(getCreatorId().getId());
    copy->reference = reference;
    for (int32_t i = 0; i < stubs_.count(); ++i) {
        const FUID& iid = static_cast<Remote::InterfaceStub*>(stubs_.at(i))->getIID().getId();
        // An interface with no stub to be made is skipped, so the copy can have fewer stubs than
        // this proxy.
        if (Remote::InterfaceStub* stub = StubFactory::createInterfaceStub(iid))
            copy->addStub(stub);
    }
    return copy;
}

tresult ObjectStub::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    for (int32_t i = 0; i < stubs_.count(); ++i) {
        auto* stub = static_cast<Remote::InterfaceStub*>(stubs_.at(i));
        if (stub->getIID().getId().equals(iid)) {
            // The reference is counted on the stub, not the proxy. A stub still held after the
            // proxy has gone has a null owner and answers queries by itself.
            stub->addRef();
            *obj = stub->getInterface();
            return kResultOk;
        }
    }
    if (answerInterface<Remote::IMessageTarget>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

bool ObjectStub::addStub(Remote::InterfaceStub* stub)
{
    if (!stub)
        return false;
    stub->setOwner(this);
    if (stubs_.add(stub))
        return true;
    // The link is undone first, or the stub's destructor would call removeStub for an entry that
    // was never added.
    stub->setOwner(nullptr);
    stub->release();
    return false;
}

void ObjectStub::removeStub(Remote::InterfaceStub* stub)
{
    const int32_t index = stubs_.indexOfObject(stub);
    if (index < 0)
        return;
    // The stub is going already: the list must not release it again.
    stubs_.setOwnership(CmContainer::kHoldsPlain);
    stubs_.removeAt(index);
    stubs_.setOwnership(CmContainer::kTakesOver);
    // Of two stubs, the first to go leaves the proxy registered and the second removes it. That
    // can release the last reference and destroy this proxy, so nothing may touch its members
    // afterwards.
    if (stubs_.isEmpty())
        Remote::LocalNode::getInstance()->removeObject(this);
}

tresult Remote::InterfaceStub::queryInterface(const uint8_t* iid, void** obj)
{
    // Asking the proxy lets a caller holding one stub reach the interfaces of its sibling stubs.
    if (owner_)
        return owner_->queryInterface(iid, obj);
    return CmObject::queryInterface(iid, obj);
}

Remote::InterfaceStub::~InterfaceStub()
{
    if (ObjectStub* owner = owner_) {
        owner_ = nullptr;
        owner->removeStub(this);
    }
}

ObjectStub* StubFactory::createObjectStub(const Reference& reference)
{
    ObjectStub* proxy = new ObjectStub;
    proxy->reference = reference;
    // Without type info the proxy has no stubs. If three interfaces are listed and stubs can be
    // made for two, it gets those two.
    if (TypeInfo* info = proxy->reference.getTypeInfo()) {
        for (int32_t i = 0; i < info->countInterfaces(); ++i)
            if (Remote::InterfaceStub* stub = createInterfaceStub(info->getInterface(i).getId()))
                proxy->addStub(stub);
    }
    return proxy;
}

} // namespace vorn
