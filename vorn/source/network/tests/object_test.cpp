// Tests of Object and Collection: identity by ids, the faces of a shared object, its return
// value form and the attribute form of a collection.
#include "network/collection.h"
#include "network/localnode.h"
#include "network/object.h"

#include "collect/cmstring.h"
#include "collect/fattributes.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

const FUID kNode = FUID::fromInts(0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00);
const FUID kObject = FUID::fromInts(0x0A0B0C0D, 0x01020304, 0x05060708, 0x090A0B0C);

IPtr<Object> makeObject(const char* name, const FUID& node, const FUID& object)
{
    IPtr<Object> shared = IPtr<Object>::adopt(new Object(name));
    shared->reference.setNodeId(node);
    shared->reference.setObjectId(object);
    return shared;
}

class LocalNodeScope : public testing::Test
{
protected:
    void TearDown() override { Remote::LocalNode::destroyInstance(); }
};

TEST(Object, EqualByNodeAndObjectIdOnlyAndNeverEqualToAReference)
{
    IPtr<Object> a = makeObject("a", kNode, kObject);
    IPtr<Object> b = makeObject("b", kNode, kObject);
    IPtr<TypeInfo> info = IPtr<TypeInfo>::adopt(new TypeInfo);
    info->addInterface(kNode);
    b->reference.setTypeInfo(info);
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_EQ(a->hash(10), b->hash(10));
    IPtr<Object> otherNode = makeObject("a", kObject, kObject);
    IPtr<Object> otherObject = makeObject("a", kNode, kNode);
    EXPECT_FALSE(a->isEqual(otherNode));
    EXPECT_FALSE(a->isEqual(otherObject));
    EXPECT_FALSE(a->isEqual(&a->reference));
    EXPECT_TRUE(a->isTypeOf("CmObject", true));
    EXPECT_FALSE(a->isTypeOf("CmObject", false));
}

TEST(Object, AnswersItsMessageTargetAsAFaceOfItself)
{
    IPtr<Object> shared = makeObject("x", kNode, kObject);
    IPtr<Remote::IMessageTarget> target = queryInterface<Remote::IMessageTarget>(static_cast<CmObject*>(shared.get()));
    ASSERT_TRUE(target);
    EXPECT_EQ(shared->getRefCount(), 2);
    EXPECT_EQ(toCmObject(target.get()), shared.get());
}

TEST(Object, CloneCopiesCreatorAndReference)
{
    IPtr<Object> shared = makeObject("RemoteSystemInfo", kNode, kObject);
    shared->setCreatorId(kObject);
    IPtr<Object> copy = IPtr<Object>::adopt(static_cast<Object*>(shared->clone()));
    EXPECT_TRUE(copy->isEqual(shared));
    EXPECT_EQ(copy->getCreatorId().getId(), kObject);
    EXPECT_STREQ(copy->reference.getName().text8(), "RemoteSystemInfo");
    EXPECT_EQ(copy->getMetaClass(), &Object::metaClass);
}

TEST(Object, VariantOfASharedObjectReturnsItsReference)
{
    IPtr<Object> shared = makeObject("x", kNode, kObject);
    for (bool owned : {false, true}) {
        CmVariant variant(static_cast<CmObject*>(shared.get()));
        if (owned) {
            shared->addRef();
            variant.setOwner(true);
        }
        CmObject* answer = variant.toReturnValue();
        EXPECT_EQ(answer, &shared->reference);
        EXPECT_EQ(shared->reference.getRefCount(), 2);
        answer->release();
    }
    EXPECT_EQ(shared->getRefCount(), 1);
}

TEST_F(LocalNodeScope, CollectionSendsObjectsAsReferencesAndFindsLocalOnesAgain)
{
    Remote::LocalNode* node = Remote::LocalNode::getInstance();
    IPtr<Object> local = IPtr<Object>::adopt(new Object("local"));
    ASSERT_TRUE(node->registerObject(local));
    IPtr<CmString> text = IPtr<CmString>::adopt(new CmString);
    text->assign8("plain");

    IPtr<Collection> collection = IPtr<Collection>::adopt(new Collection);
    collection->setOwnership(CmContainer::kAddsReference);
    collection->add(local);
    collection->add(text);
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ASSERT_TRUE(collection->store(*attributes));
    EXPECT_FALSE(attributes->hasAttribute("ownership"));
    ASSERT_EQ(attributes->getListCount("obj"), 2);
    IPtr<CmObject> first = IPtr<CmObject>::adopt(attributes->getNextObject("obj"));
    EXPECT_EQ(first.get(), &local->reference);
    attributes->resetList("obj");

    IPtr<Collection> read = IPtr<Collection>::adopt(new Collection);
    ASSERT_TRUE(read->restore(*attributes));
    ASSERT_EQ(read->count(), 2);
    EXPECT_EQ(read->at(0), local.get());
    EXPECT_EQ(read->at(1), text.get());
    attributes = nullptr;
    EXPECT_EQ(text->getRefCount(), 3); // ours, the first collection's and the read one's
}

} // namespace
} // namespace vorn
