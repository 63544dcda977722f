// MRoot: the project's lock and its queue of changed nodes.
#include "engine/mroot.h"

#include "base/classfactory.h"
#include "engine/mdatanode.h"

#include <algorithm>

namespace vorn {

MetaClass MRoot::metaClass("MRoot", nullptr, nullptr, &MEvent::metaClass);

MRoot::MRoot() : content_(new MListNode)
{
    content_->addOwner(this);
    content_->setRoot(this);
}

MRoot::~MRoot()
{
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        for (MDataNode* node : changedNodes_)
            node->setNodeFlag(MDataNode::kQueued, false);
        changedNodes_.clear();
    }
    content_->setRoot(nullptr);
    content_->removeOwner(this);
    content_->release();
}

bool MRoot::addChangedNode(MDataNode* node)
{
    if (!hasUpdater_ || !node)
        return false;
    std::lock_guard<std::mutex> guard(queueLock_);
    if (!(node->getNodeFlags() & MDataNode::kQueued)) {
        node->setNodeFlag(MDataNode::kQueued, true);
        node->addRef();
        changedNodes_.push_back(node);
    }
    return true;
}

void MRoot::removeChangedNode(MDataNode* node)
{
    std::lock_guard<std::mutex> guard(queueLock_);
    auto it = std::find(changedNodes_.begin(), changedNodes_.end(), node);
    if (it == changedNodes_.end())
        return;
    changedNodes_.erase(it);
    node->setNodeFlag(MDataNode::kQueued, false);
    node->release();
}

int32_t MRoot::countChangedNodes() const
{
    std::lock_guard<std::mutex> guard(queueLock_);
    return int32_t(changedNodes_.size());
}

void MRoot::deliverChanges()
{
    std::vector<MDataNode*> nodes;
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        nodes.swap(changedNodes_);
    }
    for (MDataNode* node : nodes) {
        node->setNodeFlag(MDataNode::kQueued, false);
        node->updateDone(kMsgChanged);
        node->release();
    }
}

} // namespace vorn
