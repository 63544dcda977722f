// Tests of Remote::NodeManager and Remote::Node: disconnection, lookup by id and the teardown.
#include "network/nodemanager.h"

#include "collect/cmstring.h"
#include "network/localnode.h"
#include "network/protocolhandler.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vorn::Remote {
namespace {

// Records every call and what the registry still holds at that moment.
class RecordingListener : public INodeListener
{
public:
    void nodeAdded(Node* node) override { added.push_back(node); }
    void nodeRemoved(Node* node) override
    {
        removed.push_back(node);
        connectionsWhenRemoved.push_back(node->getConnection());
    }

    std::vector<Node*> added;
    std::vector<Node*> removed;
    std::vector<FUnknown*> connectionsWhenRemoved;
};

struct Peer
{
    IPtr<CmObject> connection = IPtr<CmObject>::adopt(new CmString);
    IPtr<Object> factory = IPtr<Object>::adopt(new Object("RemoteFactory"));
    IPtr<Node> node;
};

class NodeManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        manager = IPtr<NodeManager>::adopt(new NodeManager);
        manager->addListener(&first);
        manager->addListener(&second);
    }
    void TearDown() override
    {
        manager = nullptr;
        LocalNode::destroyInstance();
    }

    // A connected peer whose factory proxy is registered with the local node.
    void connect(Peer& peer, uint32_t idWord)
    {
        ASSERT_TRUE(LocalNode::getInstance()->registerObject(peer.factory));
        peer.node = IPtr<Node>::adopt(new Node("peer", "10.0.0.2", FUID::fromInts(idWord, 0, 0, 1), peer.connection));
        peer.node->setFactory(static_cast<CmObject*>(peer.factory.get()));
        peer.node->addRef();
        ASSERT_TRUE(manager->attachNode(peer.node));
    }

    IPtr<NodeManager> manager;
    RecordingListener first;
    RecordingListener second;
};

TEST_F(NodeManagerTest, AttachedNodeIsFoundByItsIdAndTheListenersHearOfIt)
{
    Peer a;
    Peer b;
    connect(a, 1);
    connect(b, 2);
    EXPECT_EQ(first.added, (std::vector<Node*>{a.node, b.node}));
    EXPECT_EQ(second.added.size(), 2u);
    EXPECT_EQ(manager->findNode(FUID::fromInts(2, 0, 0, 1)), b.node.get());
    EXPECT_EQ(manager->findNode(FUID::fromInts(3, 0, 0, 1)), nullptr);
    EXPECT_EQ(b.node->getRefCount(), 2);
}

TEST_F(NodeManagerTest, APeerWithoutAnIdIsNotFoundByTheZeroId)
{
    // A peer whose unique id could not be read has the zero id, which names no node.
    Peer unnamed;
    unnamed.node = IPtr<Node>::adopt(new Node("peer", "10.0.0.3", FUID(), unnamed.connection));
    unnamed.node->addRef();
    ASSERT_TRUE(manager->attachNode(unnamed.node));
    Peer a;
    connect(a, 1);
    EXPECT_EQ(manager->countNodes(), 2);
    EXPECT_EQ(manager->findNode(FUID()), nullptr);
    EXPECT_EQ(manager->findNode(FUID::fromInts(1, 0, 0, 1)), a.node.get());
}

TEST_F(NodeManagerTest, DisconnectingAnUnknownConnectionTellsNoListenerAndChangesNothing)
{
    Peer a;
    connect(a, 1);
    IPtr<CmObject> stranger = IPtr<CmObject>::adopt(new CmString);
    manager->nodeDisconnected(stranger);
    manager->nodeDisconnected(nullptr);
    EXPECT_TRUE(first.removed.empty());
    EXPECT_TRUE(second.removed.empty());
    EXPECT_EQ(manager->countNodes(), 1);
    EXPECT_EQ(a.node->getConnection(), a.connection.get());
    EXPECT_TRUE(LocalNode::getInstance()->containsObject(a.factory));
}

TEST_F(NodeManagerTest, DisconnectingRemovesTheNodeTellsEachListenerOnceAndDropsItsFactory)
{
    Peer a;
    Peer b;
    connect(a, 1);
    connect(b, 2);
    manager->nodeDisconnected(a.connection);
    EXPECT_EQ(first.removed, (std::vector<Node*>{a.node}));
    EXPECT_EQ(second.removed, (std::vector<Node*>{a.node}));
    // The listeners hear of the node while it still holds its connection.
    EXPECT_EQ(first.connectionsWhenRemoved, (std::vector<FUnknown*>{a.connection}));
    EXPECT_EQ(manager->countNodes(), 1);
    EXPECT_EQ(manager->findNode(FUID::fromInts(1, 0, 0, 1)), nullptr);
    EXPECT_EQ(a.node->getRefCount(), 1);
    EXPECT_EQ(a.node->getConnection(), nullptr);
    EXPECT_EQ(a.connection->getRefCount(), 1);
    EXPECT_EQ(a.node->getFactory(), nullptr);
    EXPECT_FALSE(LocalNode::getInstance()->containsObject(a.factory));
    EXPECT_EQ(a.factory->getRefCount(), 1);
    EXPECT_TRUE(LocalNode::getInstance()->containsObject(b.factory));
}

TEST_F(NodeManagerTest, StopTellsEveryListenerOnceEmptiesTheListAndClosesTheTransport)
{
    Peer a;
    Peer b;
    connect(a, 1);
    connect(b, 2);
    IPtr<ProtocolHandler> transport = IPtr<ProtocolHandler>::adopt(new ProtocolHandler);
    // Stands for the manager's request face, which the transport only keeps.
    IRequestHandler* owner = reinterpret_cast<IRequestHandler*>(manager.get());
    ASSERT_TRUE(transport->open(owner));
    manager->setProtocolHandler(transport);

    EXPECT_TRUE(manager->stop());
    EXPECT_EQ(first.removed, (std::vector<Node*>{a.node, b.node}));
    EXPECT_EQ(second.removed, (std::vector<Node*>{a.node, b.node}));
    EXPECT_EQ(manager->countNodes(), 0);
    for (Peer* peer : {&a, &b}) {
        EXPECT_EQ(peer->node->getRefCount(), 1);
        EXPECT_EQ(peer->connection->getRefCount(), 1);
        EXPECT_FALSE(LocalNode::getInstance()->containsObject(peer->factory));
        EXPECT_EQ(peer->factory->getRefCount(), 1);
    }
    EXPECT_EQ(manager->getProtocolHandler(), nullptr);
    EXPECT_EQ(transport->getOwner(), nullptr);
    EXPECT_EQ(transport->getRefCount(), 1);

    EXPECT_TRUE(manager->stop());
    EXPECT_EQ(first.removed.size(), 2u);
}

// Leaves the manager, and lets another listener join it, while it hears its first call.
class Leaver : public INodeListener
{
public:
    explicit Leaver(NodeManager& manager) : manager_(manager) {}

    void nodeAdded(Node*) override { leave(); }
    void nodeRemoved(Node*) override { leave(); }

    bool stays = false;
    INodeListener* joiner = nullptr;

private:
    void leave()
    {
        if (!stays)
            manager_.removeListener(this);
        if (INodeListener* next = std::exchange(joiner, nullptr))
            manager_.addListener(next);
    }
    NodeManager& manager_;
};

TEST_F(NodeManagerTest, AListenerLeavingWhileItHearsOfANodeLetsEachOtherOneHearOfItOnce)
{
    enum Event { kAttach, kDisconnect, kStop };
    for (Event event : {kAttach, kDisconnect, kStop}) {
        Peer a;
        if (event != kAttach)
            connect(a, 1);
        Leaver leaver(*manager);
        RecordingListener told[2];
        manager->removeListener(&first);
        manager->removeListener(&second);
        manager->addListener(&leaver);
        manager->addListener(&told[0]);
        manager->addListener(&told[1]);
        if (event == kAttach)
            connect(a, 1);
        else if (event == kDisconnect)
            manager->nodeDisconnected(a.connection);
        else
            manager->stop();
        for (const RecordingListener& listener : told)
            EXPECT_EQ(event == kAttach ? listener.added : listener.removed, (std::vector<Node*>{a.node})) << event;
        manager->removeListener(&told[0]);
        manager->removeListener(&told[1]);
        manager->stop();
        LocalNode::destroyInstance();
    }
}

TEST_F(NodeManagerTest, AListenerJoiningWhileOthersHearOfANodeHearsOfTheNextOne)
{
    Leaver host(*manager);
    host.stays = true;
    RecordingListener joiner;
    host.joiner = &joiner;
    RecordingListener last;
    manager->addListener(&host);
    manager->addListener(&last);
    Peer a;
    Peer b;
    connect(a, 1);
    connect(b, 2);
    EXPECT_EQ(last.added, (std::vector<Node*>{a.node, b.node}));
    EXPECT_EQ(joiner.added, (std::vector<Node*>{b.node}));
    manager->removeListener(&joiner);
    manager->removeListener(&last);
    manager->removeListener(&host);
}

TEST_F(NodeManagerTest, ANodeLetGoReleasesItsConnectionAndWhatItStillHolds)
{
    Peer a;
    Node* node = new Node("peer", nullptr, FUID::fromInts(9, 9, 9, 9), a.connection);
    node->setFactory(static_cast<CmObject*>(a.factory.get()));
    EXPECT_EQ(a.connection->getRefCount(), 2);
    EXPECT_EQ(a.factory->getRefCount(), 2);
    EXPECT_STREQ(node->getAddress().text8(), "");
    node->release();
    EXPECT_EQ(a.connection->getRefCount(), 1);
    EXPECT_EQ(a.factory->getRefCount(), 1);
}

TEST(NodeManagerShutdown, ShutdownStopsTheSingleManagerAndEndsTheLocalNode)
{
    NodeManager* manager = NodeManager::getInstance();
    EXPECT_EQ(NodeManager::getInstance(), manager);
    RecordingListener listener;
    manager->addListener(&listener);
    Peer a;
    ASSERT_TRUE(LocalNode::getInstance()->registerObject(a.factory));
    const FUID nodeId = LocalNode::getInstance()->getId();
    a.node = IPtr<Node>::adopt(new Node("peer", "10.0.0.2", FUID::fromInts(1, 0, 0, 1), a.connection));
    a.node->setFactory(static_cast<CmObject*>(a.factory.get()));
    a.node->addRef();
    ASSERT_TRUE(manager->attachNode(a.node));

    NodeManager::shutdown();
    EXPECT_EQ(listener.removed, (std::vector<Node*>{a.node}));
    EXPECT_EQ(a.node->getRefCount(), 1);
    EXPECT_EQ(a.factory->getRefCount(), 1);
    EXPECT_NE(LocalNode::getInstance()->getId(), nodeId);
    LocalNode::destroyInstance();
}

} // namespace
} // namespace vorn::Remote
