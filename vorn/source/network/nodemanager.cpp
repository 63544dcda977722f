// Remote::NodeManager and Remote::Node: the node list, its listeners and the teardown.
#include "network/nodemanager.h"

#include "base/telllisted.h"
#include "network/localnode.h"
#include "network/protocolhandler.h"
#include "network/stubfactory.h"

#include <algorithm>
#include <mutex>

namespace vorn::Remote {

namespace {

// Tracks connected nodes from attachNode until nodeDisconnected or stop. Both ways out tell the
// listeners while the node still has its connection and factory, then drop the connection, then
// the factory with its proxy in the local node's registry. The manager's lock_ is held throughout,
// and instanceMutex guards only the pointer to the single manager.
NodeManager* instance = nullptr;
std::mutex instanceMutex;

} // namespace

Node::Node(const char* name, const char* address, const FUID& uid, FUnknown* connection)
    : uid_(new CmUID(uid.data())), connection_(connection)
{
    if (name)
        name_.assign8(name);
    if (address)
        address_.assign8(address);
    if (connection_)
        connection_->addRef();
}

Node::~Node()
{
    releaseConnection();
    if (factory_)
        factory_->release();
    uid_->release();
}

void Node::setFactory(FUnknown* factory)
{
    // The new reference is taken before the old one is dropped. Setting the same factory again
    // with a count of 1 goes 1, 2, 1; the other order would reach 0 and destroy it.
    if (factory)
        factory->addRef();
    if (factory_)
        factory_->release();
    factory_ = factory;
}

void Node::releaseConnection()
{
    if (FUnknown* connection = connection_) {
        // Cleared before the release, so a call that comes back here during it finds null and does
        // not release twice.
        connection_ = nullptr;
        connection->release();
    }
}

void Node::releaseFactory()
{
    if (FUnknown* factory = factory_) {
        factory_ = nullptr;
        // The node's own reference is given up last, which keeps the pointer valid while the
        // registry looks up the object behind it.
        LocalNode::getInstance()->removeProxy(factory);
        factory->release();
    }
}

NodeManager* NodeManager::getInstance()
{
    std::lock_guard<std::mutex> guard(instanceMutex);
    if (!instance)
        instance = new NodeManager;
    return instance;
}

void NodeManager::shutdown()
{
    NodeManager* manager = nullptr;
    {
        std::lock_guard<std::mutex> guard(instanceMutex);
        manager = instance;
        instance = nullptr;
    }
    if (manager) {
        manager->stop();
        manager->release();
    }
    // Must follow stop: releaseFactory asks LocalNode::getInstance for the registry, and that
    // would create a fresh node if the old one were already gone.
    LocalNode::destroyInstance();
    StubFactory::clear();
}

// Matches attachNode, which hands over the caller's reference without adding one; removing a node
// from the list therefore releases it.
NodeManager::NodeManager() { nodes_.setOwnership(CmContainer::kTakesOver); }

NodeManager::~NodeManager()
{
    // After shutdown this finds an empty list and no handler. It does the work only for a manager
    // released without a stop.
    stop();
}

bool NodeManager::attachNode(Node* node)
{
    if (!node)
        return false;
    std::lock_guard<FLock> guard(lock_);
    if (!nodes_.add(node)) {
        node->release();
        return false;
    }
    tellListed(listeners_, [node](INodeListener* listener) {
        listener->nodeAdded(node);
        return false;
    });
    return true;
}

void NodeManager::tellRemoved(Node* node)
{
    tellListed(listeners_, [node](INodeListener* listener) {
        listener->nodeRemoved(node);
        return false;
    });
}

bool NodeManager::stop()
{
    std::lock_guard<FLock> guard(lock_);
    for (int32_t i = 0; i < nodes_.count(); ++i) {
        Node* node = static_cast<Node*>(nodes_.at(i));
        tellRemoved(node);
        node->releaseConnection();
        node->releaseFactory();
    }
    // The list's references kept the nodes alive through the loop above; they are dropped only
    // once every node has been announced and disconnected.
    nodes_.removeAll();
    if (ProtocolHandler* handler = protocolHandler_) {
        // From here on getProtocolHandler answers null, so nobody who asks during the close is
        // given the closing transport.
        protocolHandler_ = nullptr;
        handler->close();
        handler->release();
    }
    return true;
}

Node* NodeManager::findNode(const FUID& uid)
{
    // The zero id names no node: it is what a peer whose id could not be read is given.
    if (!uid.isValid())
        return nullptr;
    std::lock_guard<FLock> guard(lock_);
    for (int32_t i = 0; i < nodes_.count(); ++i) {
        Node* node = static_cast<Node*>(nodes_.at(i));
        if (node->getUid().getId() == uid)
            return node;
    }
    return nullptr;
}

void NodeManager::nodeDisconnected(FUnknown* connection)
{
    std::lock_guard<FLock> guard(lock_);
    if (!connection)
        return;
    for (int32_t i = 0; i < nodes_.count(); ++i) {
        Node* node = static_cast<Node*>(nodes_.at(i));
        if (node->getConnection() != connection)
            continue;
        // Removal releases the list's reference, so a second one is needed for the steps after it.
        // A node held only by the list goes from 1 to 2 here, back to 1 at the removal, and is
        // destroyed on return.
        IPtr<Node> keep = node;
        nodes_.remove(node);
        tellRemoved(node);
        node->releaseConnection();
        node->releaseFactory();
        // Leaving at once also matters for the loop, since the removal has shifted the positions
        // that i counts.
        return;
    }
}

int32_t NodeManager::countNodes()
{
    std::lock_guard<FLock> guard(lock_);
    return nodes_.count();
}

void NodeManager::addListener(INodeListener* listener)
{
    std::lock_guard<FLock> guard(lock_);
    if (listener)
        listeners_.push_back(listener);
}

void NodeManager::removeListener(INodeListener* listener)
{
    std::lock_guard<FLock> guard(lock_);
    // Takes out one entry only: a listener added twice is still told once per event after a single
    // removal. An unknown listener changes nothing.
    auto found = std::find(listeners_.begin(), listeners_.end(), listener);
    if (found != listeners_.end())
        listeners_.erase(found);
}

void NodeManager::setProtocolHandler(ProtocolHandler* handler)
{
    std::lock_guard<FLock> guard(lock_);
    if (handler)
        handler->addRef();
    // The previous transport is released but not closed; only stop closes the handler it finds.
    if (protocolHandler_)
        protocolHandler_->release();
    protocolHandler_ = handler;
}

} // namespace vorn::Remote
