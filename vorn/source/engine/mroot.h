// MRoot, the project root: the top event of the project tree, the reader/writer lock every
// accessor of the project takes, and the queue of changed nodes delivered once per update cycle.
#pragma once

#include "base/flock.h"
#include "engine/mevent.h"

#include <mutex>
#include <vector>

namespace vorn {

class MDataNode;
class MListNode;

class MRoot : public MEvent
{
public:
    VORN_DECLARE_CMCLASS(MRoot, MEvent)

    MRoot();

    CmObject* clone() const override { return nullptr; }

    void setStart(double) override {}
    double getStart() const override { return 0.0; }
    void setLength(double length) override { length_ = length; }
    double getLength() const override { return length_; }
    int32_t getOrderKind() const override { return kOrderByInsertion; }
    bool isContentHolder() const override { return true; }
    MListNode* getListNode() const override { return content_; }
    // The root is used once: its own instance.
    int32_t getInstanceCount() const override { return 1; }

    // The lock the accessors of every node of this project take. Any thread.
    FRwLock& getEventLock() { return eventLock_; }

    // While an updater runs, changed nodes are queued and delivered by deliverChanges; without
    // one, addChangedNode refuses and the node delivers its change at once.
    void setUpdater(bool on) { hasUpdater_ = on; }
    // Suspended updates drop the nodes' pending changes instead of delivering them.
    void suspendUpdates(bool on) { updatesSuspended_ = on; }
    bool areUpdatesSuspended() const { return updatesSuspended_; }
    // Queues the node once; false when the root has no updater. Any thread (own lock).
    bool addChangedNode(MDataNode* node);
    void removeChangedNode(MDataNode* node);
    int32_t countChangedNodes() const;
    // Delivers every queued node's change (GUI thread).
    void deliverChanges();

protected:
    ~MRoot() override;

private:
    FRwLock eventLock_{"Project"};
    mutable std::mutex queueLock_;
    std::vector<MDataNode*> changedNodes_;
    MListNode* content_;
    double length_ = 0.0;
    bool hasUpdater_ = false;
    bool updatesSuspended_ = false;
};

} // namespace vorn
