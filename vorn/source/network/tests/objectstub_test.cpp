// Tests of proxies: resolving references, the stubs made for their interfaces and collections
// restored on another node.
#include "network/objectstub.h"

#include "collect/fattributes.h"
#include "network/collection.h"
#include "network/localnode.h"
#include "network/stubfactory.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

const FUID kFactoryIid = FUID::fromInts(0xFA36374D, 0x30D84D04, 0x8E455B89, 0x2F1D3905);
const FUID kUnregistered = FUID::fromInts(0xF04B93F0, 0x43F845F9, 0xA8E320B3, 0x7266E8D6);
const FUID kRemoteNode = FUID::fromInts(0x11111111, 0x22222222, 0x33333333, 0x44444444);
const FUID kRemoteObject = FUID::fromInts(0x6CAC338F, 0x10CE4B7B, 0xA2782F2B, 0xFA803E56);

class FactoryStub : public Remote::InterfaceStub
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (getIID().getId().equals(iid)) {
            addRef();
            *obj = getInterface();
            return kResultOk;
        }
        return InterfaceStub::queryInterface(iid, obj);
    }
    const CmUID& getIID() const override { return *iid_; }

protected:
    ~FactoryStub() override { iid_->release(); }

private:
    CmUID* iid_ = new CmUID(kFactoryIid.data());
};

Remote::InterfaceStub* createFactoryStub() { return new FactoryStub; }

class ProxyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StubFactory::clear();
        ASSERT_TRUE(StubFactory::registerStub(kFactoryIid, &createFactoryStub, "IRemoteFactory"));
    }
    void TearDown() override
    {
        Remote::LocalNode::destroyInstance();
        StubFactory::clear();
    }

    // A reference to an object of another node answering the factory and an unregistered id.
    IPtr<Reference> remoteReference()
    {
        IPtr<TypeInfo> info = IPtr<TypeInfo>::adopt(new TypeInfo);
        info->addInterface(kFactoryIid);
        info->addInterface(kUnregistered);
        return IPtr<Reference>::adopt(new Reference(kRemoteNode, kRemoteObject, "RemoteFactory", info));
    }
};

TEST_F(ProxyTest, UnknownReferenceResolvesToOneRegisteredProxyKeepingItsName)
{
    Remote::LocalNode* node = Remote::LocalNode::getInstance();
    IPtr<Reference> reference = remoteReference();
    Object* proxy = node->resolveReference(*reference);
    ASSERT_NE(proxy, nullptr);
    EXPECT_TRUE(proxy->isTypeOf("ObjectStub", false));
    EXPECT_EQ(proxy->getRefCount(), 1) << "the registry holds the only reference";
    EXPECT_TRUE(node->containsObject(proxy));
    EXPECT_EQ(proxy->reference.getNodeId().getId(), kRemoteNode);
    EXPECT_EQ(proxy->reference.getObjectId().getId(), kRemoteObject);
    EXPECT_STREQ(proxy->reference.getName().text8(), "RemoteFactory");
    ASSERT_NE(proxy->reference.getTypeInfo(), nullptr);
    EXPECT_NE(proxy->reference.getTypeInfo(), reference->getTypeInfo());
    EXPECT_EQ(proxy->reference.getTypeInfo()->countInterfaces(), 2);
    EXPECT_EQ(static_cast<ObjectStub*>(proxy)->countStubs(), 1);
    EXPECT_EQ(node->resolveReference(*reference), proxy);

    IPtr<Object> local = IPtr<Object>::adopt(new Object("local"));
    ASSERT_TRUE(node->registerObject(local));
    EXPECT_EQ(node->resolveReference(local->reference), local.get());
}

TEST_F(ProxyTest, ProxyAnswersItsStubbedInterfacesAndStubsLeadBackToIt)
{
    Object* proxy = Remote::LocalNode::getInstance()->resolveReference(*remoteReference());
    ASSERT_NE(proxy, nullptr);
    CmObject* asObject = proxy;
    void* face = nullptr;
    ASSERT_EQ(asObject->queryInterface(kFactoryIid.data(), &face), kResultOk);
    auto* factory = static_cast<FUnknown*>(face);
    EXPECT_NE(factory, static_cast<FUnknown*>(asObject)) << "the face is the stub's";
    EXPECT_EQ(toCmObject(factory), asObject) << "the object behind the face is the proxy";
    EXPECT_TRUE(Remote::LocalNode::getInstance()->containsObject(proxy));

    void* none = nullptr;
    EXPECT_EQ(asObject->queryInterface(kUnregistered.data(), &none), kNoInterface);
    EXPECT_EQ(none, nullptr);

    // The factory face forwards other ids to its proxy.
    void* target = nullptr;
    ASSERT_EQ(factory->queryInterface(Remote::IMessageTarget::iid().data(), &target), kResultOk);
    EXPECT_EQ(static_cast<Remote::IMessageTarget*>(target), static_cast<Remote::IMessageTarget*>(proxy));
    static_cast<FUnknown*>(target)->release();
    EXPECT_TRUE(Remote::LocalNode::getInstance()->removeProxy(factory));
    factory->release();
}

TEST_F(ProxyTest, ProxyGoneDetachesItsStubs)
{
    IPtr<Remote::InterfaceStub> kept;
    {
        IPtr<ObjectStub> proxy = IPtr<ObjectStub>::adopt(StubFactory::createObjectStub(*remoteReference()));
        ASSERT_EQ(proxy->countStubs(), 1);
        void* face = nullptr;
        ASSERT_EQ(static_cast<CmObject*>(proxy.get())->queryInterface(kFactoryIid.data(), &face), kResultOk);
        kept = IPtr<Remote::InterfaceStub>::adopt(static_cast<Remote::InterfaceStub*>(static_cast<FUnknown*>(face)));
        EXPECT_EQ(kept->getOwner(), proxy.get());
    }
    EXPECT_EQ(kept->getOwner(), nullptr);
    EXPECT_EQ(kept->getRefCount(), 1);
}

TEST_F(ProxyTest, CloneIsAProxyWithStubsOfItsOwn)
{
    IPtr<ObjectStub> proxy = IPtr<ObjectStub>::adopt(StubFactory::createObjectStub(*remoteReference()));
    proxy->setCreatorId(kRemoteNode);
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(proxy->clone());
    ASSERT_TRUE(copy->isTypeOf("ObjectStub", false));
    auto* twin = static_cast<ObjectStub*>(copy.get());
    EXPECT_TRUE(twin->isEqual(proxy));
    EXPECT_EQ(twin->getCreatorId().getId(), kRemoteNode);
    EXPECT_STREQ(twin->reference.getName().text8(), "RemoteFactory");
    ASSERT_EQ(twin->countStubs(), 1);
    void* mine = nullptr;
    void* theirs = nullptr;
    ASSERT_EQ(static_cast<CmObject*>(proxy.get())->queryInterface(kFactoryIid.data(), &mine), kResultOk);
    ASSERT_EQ(copy->queryInterface(kFactoryIid.data(), &theirs), kResultOk);
    EXPECT_NE(mine, theirs);
    static_cast<FUnknown*>(mine)->release();
    static_cast<FUnknown*>(theirs)->release();
}

TEST_F(ProxyTest, ResolvingWhileShuttingDownAnswersNull)
{
    IPtr<Reference> reference = remoteReference();
    Remote::LocalNode* node = Remote::LocalNode::getInstance();
    node->addRef();
    Remote::LocalNode::destroyInstance(); // marks it; our reference keeps it
    EXPECT_EQ(node->resolveReference(*reference), nullptr);
    node->release();
}

TEST_F(ProxyTest, CollectionRestoredOnAnotherNodeHoldsAProxy)
{
    IPtr<Object> remote = IPtr<Object>::adopt(new Object("remote"));
    remote->reference = *remoteReference();
    IPtr<Collection> sent = IPtr<Collection>::adopt(new Collection);
    sent->add(remote);
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(sent->store(*attributes));

    IPtr<Collection> received = IPtr<Collection>::adopt(new Collection);
    ASSERT_TRUE(received->restore(*attributes));
    ASSERT_EQ(received->count(), 1);
    CmObject* item = received->at(0);
    EXPECT_TRUE(item->isTypeOf("ObjectStub", false));
    EXPECT_TRUE(item->isEqual(remote));
    EXPECT_NE(item, remote.get());
}

TEST_F(ProxyTest, ReceivedReferenceWithAZeroIdMakesNoProxyAndDropsOnlyItself)
{
    // As a peer's message arrives: the set holds stored copies, re-created when read.
    IPtr<Reference> zero = IPtr<Reference>::adopt(new Reference(FUID(), kRemoteObject, "peer", nullptr));
    IPtr<Object> local = IPtr<Object>::adopt(new Object("local"));
    ASSERT_TRUE(Remote::LocalNode::getInstance()->registerObject(local));
    IPtr<Collection> sent = IPtr<Collection>::adopt(new Collection);
    sent->add(zero);
    sent->add(local);
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(sent->store(*attributes));
    ASSERT_TRUE(attributes->detachObjects());

    for (int round = 0; round < 2; ++round) {
        IPtr<Collection> received = IPtr<Collection>::adopt(new Collection);
        EXPECT_TRUE(received->restore(*attributes));
        // No proxy was made and registered for the zero id; the entry after it is read.
        ASSERT_EQ(received->count(), 1) << round;
        EXPECT_EQ(received->at(0), local.get()) << round;
    }
}

} // namespace
} // namespace vorn
