// Remote::LocalNode: this program's node of the network, with the registry of the objects that
// references name here.
#pragma once

#include "base/flock.h"
#include "collect/cmhashtable.h"
#include "network/object.h"

namespace vorn::Remote {

// The node's id (generated anew each run), its display name and the registered objects, each
// held with one reference. Every operation takes the node's lock; any thread.
class LocalNode : public CmUID
{
public:
    VORN_DECLARE_TYPE(LocalNode, CmUID)

    // The single record, created on first use; null only when memory runs out.
    static LocalNode* getInstance();
    // Marks the record as shutting down, releases every registered object and destroys it; the
    // next getInstance makes a record with a new id.
    static void destroyInstance();

    const String& getName() const { return name_; }
    void setName(const char* name);

    // Whether this very object is registered.
    bool containsObject(const Object* object);
    // Gives the object this node's id and a fresh object id where they are zero, and, where
    // it has no type info, one listing the registered stubs' interfaces it answers (asked
    // under the lock), then adds it (one reference) without looking for an equal
    // entry. False while shutting down or for null.
    bool registerObject(Object* object);
    // Removes the registered object with the same node id and object id, releasing the
    // registry's reference; false while shutting down, for null, or when none is registered.
    bool removeObject(Object* object);
    // The registered object with the reference's node id and object id, or null; no reference
    // is added (the registry owns it).
    Object* findObject(const Reference& reference);
    // findObject; when nothing is registered under the reference's ids, a new proxy for it,
    // registered so that the registry holds its only reference. Null when the proxy cannot be
    // registered (while shutting down). No reference is added for the caller.
    Object* resolveReference(const Reference& reference);
    // removeObject for the shared object behind any of its interfaces; false when there is none.
    bool removeProxy(FUnknown* object);

protected:
    ~LocalNode() override;

private:
    LocalNode();

    String name_;
    FLock lock_{"FLock"};
    CmHashTable objects_;
    bool shuttingDown_ = false;
};

} // namespace vorn::Remote
