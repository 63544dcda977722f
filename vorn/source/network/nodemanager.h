// Remote::NodeManager, the hub of the network with one Remote::Node per connected computer,
// and Remote::INodeListener, told when nodes come and go.
#pragma once

#include "base/flock.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmuid.h"

#include <vector>

namespace vorn {

class ProtocolHandler;

namespace Remote {

class Node;

// Told of nodes while the node manager's lock is held: must not call back into the manager.
class INodeListener
{
public:
    virtual void nodeAdded(Node* node) = 0;
    virtual void nodeRemoved(Node* node) = 0;

protected:
    virtual ~INodeListener() = default;
};

// One connected computer: its name, address and unique id, the connection it was reached by
// and the interface of its remote factory (the proxy registered with the local node).
class Node : public CmObject
{
public:
    // The connection gets one reference (null allowed).
    Node(const char* name, const char* address, const FUID& uid, FUnknown* connection);
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const String& getName() const { return name_; }
    const String& getAddress() const { return address_; }
    const CmUID& getUid() const { return *uid_; }
    // Without an added reference; null after disconnection.
    FUnknown* getConnection() const { return connection_; }
    FUnknown* getFactory() const { return factory_; }
    // Keeps one reference to the factory interface (null allowed), releasing the one before.
    void setFactory(FUnknown* factory);

    // Releases the connection and clears it.
    void releaseConnection();
    // Takes the factory's proxy out of the local node's registry and releases the interface.
    void releaseFactory();

protected:
    // Releases what is still held; the manager takes the factory's proxy out of the registry
    // before it lets a node go.
    ~Node() override;

private:
    String name_;
    String address_;
    CmUID* uid_;
    FUnknown* connection_ = nullptr;
    FUnknown* factory_ = nullptr;
};

// The connected nodes and their listeners, under one lock taken before the local node's.
class NodeManager : public CmObject
{
public:
    // The single manager, created on first use.
    static NodeManager* getInstance();
    // Stops and releases the single manager, destroys the local node's record and clears the
    // stub registry.
    static void shutdown();

    NodeManager();
    NodeManager(const NodeManager&) = delete;
    NodeManager& operator=(const NodeManager&) = delete;

    // Takes over the caller's reference to a connected node: appends it and tells every
    // listener in order. False (the node released) for null.
    bool attachNode(Node* node);
    // For every node: tells every listener, releases its connection and its factory; then
    // empties the list and closes and releases the protocol handler. Answers true.
    bool stop();
    // The node with that unique id, or null (always for the zero id); no reference is added.
    Node* findNode(const FUID& uid);
    // For the first node reached by that connection: removes it, tells every listener,
    // releases its connection and its factory, then the node. Nothing for another connection.
    void nodeDisconnected(FUnknown* connection);

    int32_t countNodes();
    // Listeners are not counted; each must be removed before it goes.
    void addListener(INodeListener* listener);
    void removeListener(INodeListener* listener);

    // Without an added reference; null until one is set.
    ProtocolHandler* getProtocolHandler() const { return protocolHandler_; }
    // Keeps one reference to the transport (null allowed), releasing the one before.
    void setProtocolHandler(ProtocolHandler* handler);

protected:
    ~NodeManager() override;

private:
    void tellRemoved(Node* node);

    CmLinkedList nodes_;
    ProtocolHandler* protocolHandler_ = nullptr;
    std::vector<INodeListener*> listeners_;
    FLock lock_{"FLock"};
};

} // namespace Remote
} // namespace vorn
