// Tests of the list values of attribute sets: entries, read positions and the copies of clone.
#include "collect/fattrlist.h"

#include "attributetest.h"
#include "collect/cmarray.h"
#include "collect/fattributes.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using test::Probe;

template <class T>
IPtr<T> cloneOf(const T& list)
{
    return IPtr<T>::adopt(static_cast<T*>(list.clone()));
}

TEST(FAttrList, KindsAnswerTheirClassAndTheListBase)
{
    IPtr<FAttrList> lists[] = {IPtr<FAttrList>::adopt(new FIntList), IPtr<FAttrList>::adopt(new FFloatList),
                               IPtr<FAttrList>::adopt(new FStringList), IPtr<FAttrList>::adopt(new FObjectList),
                               IPtr<FAttrList>::adopt(new FSubList)};
    const char* names[] = {"FIntList", "FFloatList", "FStringList", "FObjectList", "FSubList"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(lists[i]->className(), names[i]);
        EXPECT_TRUE(lists[i]->isTypeOf("FAttrList"));
        EXPECT_TRUE(lists[i]->isTypeOf("CmObject"));
        EXPECT_FALSE(lists[i]->isTypeOf("FAttrList", false));
        EXPECT_EQ(lists[i]->count(), 0);
        EXPECT_EQ(lists[i]->getReadPosition(), 0);
    }
}

TEST(FAttrList, NumberListsCloneEntriesAndPosition)
{
    IPtr<FIntList> ints = IPtr<FIntList>::adopt(new FIntList);
    for (int64_t v : {5, -6, 7})
        ints->add(v);
    ints->setReadPosition(2);
    IPtr<FIntList> intCopy = cloneOf(*ints);
    EXPECT_EQ(intCopy->count(), 3);
    EXPECT_EQ(intCopy->at(1), -6);
    EXPECT_EQ(intCopy->getReadPosition(), 2);
    EXPECT_EQ(intCopy->at(3), 0);
    intCopy->add(8);
    EXPECT_EQ(ints->count(), 3);

    IPtr<FFloatList> floats = IPtr<FFloatList>::adopt(new FFloatList);
    floats->add(0.5);
    floats->setReadPosition(1);
    IPtr<FFloatList> floatCopy = cloneOf(*floats);
    EXPECT_EQ(floatCopy->at(0), 0.5);
    EXPECT_EQ(floatCopy->getReadPosition(), 1);
}

TEST(FAttrList, StringListOwnsCopiesOrPointsAtTheCallersTexts)
{
    const char16_t* text = u"caller";
    IPtr<FStringList> owning = IPtr<FStringList>::adopt(new FStringList(true));
    ASSERT_TRUE(owning->add(text));
    EXPECT_NE(owning->at(0), text);
    EXPECT_EQ(std::u16string(owning->at(0)), u"caller");
    EXPECT_FALSE(owning->add(nullptr));

    IPtr<FStringList> pointing = IPtr<FStringList>::adopt(new FStringList(false));
    ASSERT_TRUE(pointing->add(text));
    EXPECT_EQ(pointing->at(0), text);
    EXPECT_FALSE(pointing->ownsTexts());
    EXPECT_EQ(pointing->at(1), nullptr);
}

TEST(FAttrList, StringListCloneOwnsCopiesAndStartsAtZero)
{
    std::u16string caller = u"temporary";
    IPtr<FStringList> pointing = IPtr<FStringList>::adopt(new FStringList(false));
    pointing->add(caller.c_str());
    pointing->setReadPosition(1);
    IPtr<FStringList> copy = cloneOf(*pointing);
    EXPECT_TRUE(copy->ownsTexts());
    EXPECT_EQ(copy->getReadPosition(), 0);
    EXPECT_NE(copy->at(0), pointing->at(0));
    caller = u"changed!!";
    EXPECT_EQ(std::u16string(copy->at(0)), u"temporary");

    ASSERT_TRUE(pointing->makeOwned());
    EXPECT_TRUE(pointing->ownsTexts());
    EXPECT_EQ(std::u16string(pointing->at(0)), u"changed!!");
    EXPECT_NE(pointing->at(0), caller.c_str());
}

TEST(FAttrList, ObjectListOwnershipDecidesReferencesAndClones)
{
    int32_t destroyed = 0;
    auto* kept = new Probe(&destroyed, 1);
    {
        IPtr<FObjectList> plain = IPtr<FObjectList>::adopt(new FObjectList(false));
        EXPECT_FALSE(plain->isOwning());
        plain->add(kept);
        IPtr<FObjectList> plainCopy = cloneOf(*plain);
        EXPECT_EQ(plainCopy->at(0), kept);
    }
    EXPECT_EQ(destroyed, 0);
    kept->release();
    EXPECT_EQ(destroyed, 1);

    IPtr<FObjectList> owning = IPtr<FObjectList>::adopt(new FObjectList(true));
    EXPECT_TRUE(owning->isOwning());
    auto* owned = new Probe(&destroyed, 2);
    owning->add(owned);
    owning->setReadPosition(1);
    IPtr<FObjectList> copy = cloneOf(*owning);
    ASSERT_EQ(copy->count(), 1);
    EXPECT_NE(copy->at(0), owned);
    EXPECT_TRUE(copy->at(0)->isEqual(owned));
    EXPECT_EQ(copy->getReadPosition(), 1);
    copy.reset();
    owning.reset();
    EXPECT_EQ(destroyed, 3);
}

TEST(FAttrList, SubListClonesEachSet)
{
    IPtr<FSubList> list = IPtr<FSubList>::adopt(new FSubList);
    auto* set = new FAttributes;
    set->setInt("v", 1);
    ASSERT_TRUE(list->add(set));
    EXPECT_EQ(set->getRefCount(), 1);
    IPtr<FSubList> copy = cloneOf(*list);
    ASSERT_EQ(copy->count(), 1);
    EXPECT_NE(copy->at(0), set);
    copy->at(0)->setInt("v", 2);
    EXPECT_EQ(set->getIntValue("v"), 1);
    EXPECT_EQ(copy->at(0)->getIntValue("v"), 2);
    EXPECT_EQ(copy->at(1), nullptr);
}

} // namespace
} // namespace vorn
