// Tests of StubFactory and of the type info the local node gives from it.
#include "network/stubfactory.h"

#include "network/localnode.h"
#include "network/nodemanager.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

const FUID kAnswered = FUID::fromInts(0xFA36374D, 0x30D84D04, 0x8E455B89, 0x2F1D3905);
const FUID kUnanswered = FUID::fromInts(0xE2E9C1A3, 0xC4324090, 0xA488DC28, 0x08B18631);

// A stub of the answered interface.
class AnsweredStub : public Remote::InterfaceStub
{
public:
    const CmUID& getIID() const override { return *iid_; }

protected:
    ~AnsweredStub() override { iid_->release(); }

private:
    CmUID* iid_ = new CmUID(kAnswered.data());
};

Remote::InterfaceStub* createAnswered() { return new AnsweredStub; }
Remote::InterfaceStub* createOther() { return new Remote::InterfaceStub; }

// A shared object that also answers the interface kAnswered.
class AnsweringObject : public Object
{
public:
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (kAnswered.equals(iid)) {
            addRef();
            *obj = static_cast<CmObject*>(this);
            return kResultOk;
        }
        return Object::queryInterface(iid, obj);
    }
};

class StubFactoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StubFactory::clear();
        ASSERT_TRUE(StubFactory::registerStub(kAnswered, &createAnswered, "IRemoteFactory"));
        ASSERT_TRUE(StubFactory::registerStub(kUnanswered, &createOther, "IRemoteSystemInfo"));
    }
    void TearDown() override
    {
        Remote::LocalNode::destroyInstance();
        StubFactory::clear();
    }
};

TEST_F(StubFactoryTest, EntriesInRegistrationOrderFoundById)
{
    ASSERT_EQ(StubFactory::countEntries(), 2);
    EXPECT_EQ(StubFactory::getEntryIID(0).getId(), kAnswered);
    EXPECT_EQ(StubFactory::getEntryIID(1).getId(), kUnanswered);
    EXPECT_FALSE(StubFactory::getEntryIID(2).getId().isValid());
    EXPECT_FALSE(StubFactory::getEntryIID(-1).getId().isValid());
    EXPECT_STREQ(StubFactory::getName(kUnanswered), "IRemoteSystemInfo");
    EXPECT_EQ(StubFactory::getName(FUID()), nullptr);
    EXPECT_FALSE(StubFactory::registerStub(kAnswered, nullptr, "none"));

    IPtr<Remote::InterfaceStub> stub = IPtr<Remote::InterfaceStub>::adopt(StubFactory::createInterfaceStub(kAnswered));
    ASSERT_TRUE(stub);
    EXPECT_EQ(stub->getIID().getId(), kAnswered);
    EXPECT_EQ(stub->getRefCount(), 1);
    EXPECT_EQ(StubFactory::createInterfaceStub(FUID::fromInts(1, 2, 3, 4)), nullptr);

    StubFactory::clear();
    EXPECT_EQ(StubFactory::countEntries(), 0);
    EXPECT_EQ(StubFactory::createInterfaceStub(kAnswered), nullptr);
}

TEST_F(StubFactoryTest, RegisteredObjectListsTheStubbedInterfacesItAnswers)
{
    Remote::LocalNode* node = Remote::LocalNode::getInstance();
    IPtr<Object> answering = IPtr<Object>::adopt(new AnsweringObject);
    IPtr<Object> plain = IPtr<Object>::adopt(new Object);
    ASSERT_TRUE(node->registerObject(answering));
    ASSERT_TRUE(node->registerObject(plain));

    TypeInfo* info = answering->reference.getTypeInfo();
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->countInterfaces(), 1);
    EXPECT_EQ(info->getInterface(0).getId(), kAnswered);
    EXPECT_EQ(answering->getRefCount(), 2) << "the interface asked for was released";
    ASSERT_NE(plain->reference.getTypeInfo(), nullptr);
    EXPECT_EQ(plain->reference.getTypeInfo()->countInterfaces(), 0);
}

TEST_F(StubFactoryTest, NodeManagerShutdownClearsTheRegistry)
{
    Remote::NodeManager::getInstance();
    Remote::NodeManager::shutdown();
    EXPECT_EQ(StubFactory::countEntries(), 0);
}

} // namespace
} // namespace vorn
