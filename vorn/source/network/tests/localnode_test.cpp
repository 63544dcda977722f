// Tests of Remote::LocalNode: identity given at registration, lookup by ids, removal and the
// end of the record.
#include "network/localnode.h"

#include <gtest/gtest.h>

namespace vorn::Remote {
namespace {

class LocalNodeTest : public testing::Test
{
protected:
    void TearDown() override { LocalNode::destroyInstance(); }
};

TEST_F(LocalNodeTest, RegisteringGivesZeroIdsThisNodeAndAFreshObjectId)
{
    LocalNode* node = LocalNode::getInstance();
    EXPECT_TRUE(node->getId().isValid());
    EXPECT_STREQ(node->getName().text8(), "Unknown Node");
    IPtr<Object> first = IPtr<Object>::adopt(new Object("first"));
    IPtr<Object> second = IPtr<Object>::adopt(new Object("second"));
    ASSERT_TRUE(node->registerObject(first));
    ASSERT_TRUE(node->registerObject(second));
    EXPECT_EQ(first->reference.getNodeId().getId(), node->getId());
    EXPECT_TRUE(first->reference.getObjectId().getId().isValid());
    EXPECT_NE(first->reference.getObjectId().getId(), second->reference.getObjectId().getId());
    ASSERT_NE(first->reference.getTypeInfo(), nullptr);
    EXPECT_EQ(first->getRefCount(), 2);
    EXPECT_TRUE(node->containsObject(first));
}

TEST_F(LocalNodeTest, SettingItsOwnNameAgainKeepsIt)
{
    // The text is the node's own buffer: emptying the name first would free it.
    LocalNode* node = LocalNode::getInstance();
    node->setName("Studio");
    node->setName(node->getName().text8());
    EXPECT_STREQ(node->getName().text8(), "Studio");
    node->setName(nullptr);
    EXPECT_TRUE(node->getName().isEmpty());
}

TEST_F(LocalNodeTest, AnObjectWithIdsAndTypeInfoKeepsThem)
{
    LocalNode* node = LocalNode::getInstance();
    const FUID nodeId = FUID::fromInts(1, 2, 3, 4);
    const FUID objectId = FUID::fromInts(5, 6, 7, 8);
    IPtr<Object> shared = IPtr<Object>::adopt(new Object);
    shared->reference.setNodeId(nodeId);
    shared->reference.setObjectId(objectId);
    IPtr<TypeInfo> info = IPtr<TypeInfo>::adopt(new TypeInfo);
    shared->reference.setTypeInfo(info);
    ASSERT_TRUE(node->registerObject(shared));
    EXPECT_EQ(shared->reference.getNodeId().getId(), nodeId);
    EXPECT_EQ(shared->reference.getObjectId().getId(), objectId);
    EXPECT_EQ(shared->reference.getTypeInfo(), info.get());

    IPtr<Reference> name = IPtr<Reference>::adopt(new Reference(nodeId, objectId, "another name", nullptr));
    EXPECT_EQ(node->findObject(*name), shared.get());
    IPtr<Reference> stranger = IPtr<Reference>::adopt(new Reference(objectId, nodeId, nullptr, nullptr));
    EXPECT_EQ(node->findObject(*stranger), nullptr);
}

TEST_F(LocalNodeTest, RemovingByEqualIdsOrThroughAnInterfaceReleasesTheEntry)
{
    LocalNode* node = LocalNode::getInstance();
    IPtr<Object> shared = IPtr<Object>::adopt(new Object);
    ASSERT_TRUE(node->registerObject(shared));
    IPtr<Object> twin = IPtr<Object>::adopt(static_cast<Object*>(shared->clone()));
    EXPECT_FALSE(node->containsObject(twin));
    EXPECT_TRUE(node->removeObject(twin));
    EXPECT_FALSE(node->containsObject(shared));
    EXPECT_EQ(shared->getRefCount(), 1);
    EXPECT_FALSE(node->removeObject(shared));
    EXPECT_FALSE(node->removeObject(nullptr));

    ASSERT_TRUE(node->registerObject(shared));
    IPtr<Remote::IMessageTarget> face = queryInterface<Remote::IMessageTarget>(static_cast<CmObject*>(shared.get()));
    EXPECT_TRUE(node->removeProxy(face));
    EXPECT_FALSE(node->containsObject(shared));
    IPtr<CmUID> notShared = IPtr<CmUID>::adopt(new CmUID);
    EXPECT_FALSE(node->removeProxy(static_cast<CmObject*>(notShared.get())));
    EXPECT_FALSE(node->removeProxy(nullptr));
}

TEST_F(LocalNodeTest, DestroyingReleasesEveryObjectAndTheNextRecordHasANewId)
{
    LocalNode* node = LocalNode::getInstance();
    const FUID firstId = node->getId();
    IPtr<Object> shared = IPtr<Object>::adopt(new Object);
    ASSERT_TRUE(node->registerObject(shared));
    LocalNode::destroyInstance();
    EXPECT_EQ(shared->getRefCount(), 1);
    LocalNode* next = LocalNode::getInstance();
    EXPECT_NE(next->getId(), firstId);
    EXPECT_FALSE(next->containsObject(shared));
}

} // namespace
} // namespace vorn::Remote
