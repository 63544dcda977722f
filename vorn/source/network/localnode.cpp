// Remote::LocalNode: the single record and its locked registry of shared objects.
#include "network/localnode.h"

#include "network/objectstub.h"
#include "network/stubfactory.h"

#include <mutex>

namespace vorn::Remote {

namespace {

// Keeps one node for the process and its table of shared objects, found by node id plus object id.
// Registration completes an object's reference before adding it, and resolution searches the table
// first and builds a proxy only on a miss. instanceMutex guards just the pointer below, while the
// node's own lock_ guards the table and the shutdown flag.
LocalNode* instance = nullptr;
std::mutex instanceMutex;

} // namespace

LocalNode* LocalNode::getInstance()
{
    std::lock_guard<std::mutex> guard(instanceMutex);
    if (!instance)
        instance = new LocalNode;
    return instance;
}

void LocalNode::destroyInstance()
{
    LocalNode* node = nullptr;
    {
        // The mutex is held only to detach the pointer. Releasing the node under it would deadlock
        // if an object going down called getInstance, since std::mutex cannot be locked twice by
        // one thread.
        std::lock_guard<std::mutex> guard(instanceMutex);
        node = instance;
        instance = nullptr;
    }
    if (!node)
        return;
    {
        // This scope must end before the release below, which can destroy the node together with
        // the lock.
        std::lock_guard<FLock> guard(node->lock_);
        node->shuttingDown_ = true;
    }
    node->release();
}

LocalNode::LocalNode() : objects_(10)
{
    objects_.setOwnership(CmContainer::kAddsReference);
    FUID id;
    id.generate();
    setId(id);
    name_.assign8("Unknown Node");
}

LocalNode::~LocalNode()
{
    // An object released here may call back (a proxy removing itself) and is refused while
    // shutting down; the table is emptied before it goes.
    shuttingDown_ = true;
    std::lock_guard<FLock> guard(lock_);
    objects_.removeAll();
}

void LocalNode::setName(const char* name)
{
    std::lock_guard<FLock> guard(lock_);
    // The name's own text stays: emptying the name first would free it.
    if (name && name == name_.rawBuffer())
        return;
    name_ = String();
    if (name)
        name_.assign8(name);
}

bool LocalNode::containsObject(const Object* object)
{
    std::lock_guard<FLock> guard(lock_);
    return object && objects_.containsObject(object);
}

bool LocalNode::registerObject(Object* object)
{
    std::lock_guard<FLock> guard(lock_);
    if (shuttingDown_ || !object)
        return false;
    // Only missing parts are filled in, so a proxy keeps the remote node's id it was built with.
    // The ids must be settled before the add, because Object::hash is computed from the object id.
    Reference& reference = object->reference;
    if (!reference.getNodeId().getId().isValid())
        reference.setNodeId(getId());
    if (!reference.getObjectId().getId().isValid()) {
        FUID id;
        if (!id.generate())
            return false;
        reference.setObjectId(id);
    }
    if (!reference.getTypeInfo()) {
        // Every interface with a registered stub that the object answers.
        IPtr<TypeInfo> typeInfo = IPtr<TypeInfo>::adopt(new TypeInfo);
        for (int32_t i = 0; i < StubFactory::countEntries(); ++i) {
            const CmUID& iid = StubFactory::getEntryIID(i);
            void* face = nullptr;
            // A successful query adds a reference. Only the answer matters here, so it is given
            // back at once.
            if (object->queryInterface(iid.getId().data(), &face) == kResultOk && face) {
                typeInfo->addInterface(iid.getId());
                static_cast<FUnknown*>(face)->release();
            }
        }
        reference.setTypeInfo(typeInfo);
    }
    return objects_.add(object);
}

bool LocalNode::removeObject(Object* object)
{
    std::lock_guard<FLock> guard(lock_);
    if (shuttingDown_ || !object)
        return false;
    return objects_.remove(object);
}

Object* LocalNode::findObject(const Reference& reference)
{
    // The table compares whole objects through Object::hash and Object::isEqual, so a temporary
    // object carrying just the two ids serves as the search key.
    IPtr<Object> key = IPtr<Object>::adopt(new Object);
    key->reference.setNodeId(reference.getNodeId().getId());
    key->reference.setObjectId(reference.getObjectId().getId());
    std::lock_guard<FLock> guard(lock_);
    return static_cast<Object*>(objects_.find(key));
}

Object* LocalNode::resolveReference(const Reference& reference)
{
    // Held across search and registration, so two threads resolving one reference cannot both miss
    // and register two proxies. The calls below take the same lock again, so it has to be
    // recursive.
    std::lock_guard<FLock> guard(lock_);
    if (Object* found = findObject(reference))
        return found;
    IPtr<ObjectStub> proxy = IPtr<ObjectStub>::adopt(StubFactory::createObjectStub(reference));
    if (!registerObject(proxy))
        return nullptr;
    return proxy; // the registry's reference keeps it
}

bool LocalNode::removeProxy(FUnknown* object)
{
    CmObject* shared = toCmObject(object);
    if (!shared || !shared->isTypeOf("Object", true))
        return false;
    return removeObject(static_cast<Object*>(shared));
}

} // namespace vorn::Remote
