// Tests of CmStringWithId: its type tests and copies that keep text and id.
#include "collect/cmstringwithid.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Builds strings that carry a number, asks them which classes they belong to, and clones one to
// see that the clone holds its own text and id.
TEST(CmStringWithId, AnswersItsOwnAndItsBasesTypeTests)
{
    auto text = IPtr<CmStringWithId>::adopt(new CmStringWithId(u"Loud", 7));
    EXPECT_STREQ(text->className(), "CmStringWithId");
    for (const char* name : {"CmStringWithId", "CmString", "CmObject", "FObject"})
        EXPECT_TRUE(text->isTypeOf(name, true)) << name;
    // With false as the second argument only the exact class name matches, so a base name accepted
    // above is refused here.
    EXPECT_FALSE(text->isTypeOf("CmString", false));
    EXPECT_FALSE(text->isTypeOf("CmStringList", true));
}

TEST(CmStringWithId, CloneCopiesTextAndId)
{
    auto text = IPtr<CmStringWithId>::adopt(new CmStringWithId(u"Soft", 3));
    auto copy = IPtr<CmObject>::adopt(text->clone());
    ASSERT_TRUE(copy->isTypeOf("CmStringWithId", false));
    auto* typed = static_cast<CmStringWithId*>(copy.get());
    EXPECT_EQ(typed->getId(), 3);
    EXPECT_EQ(std::u16string(typed->text16()), u"Soft");
    // Changing the original after cloning shows whether the id is shared: the clone must still
    // answer 3.
    text->setId(9);
    EXPECT_EQ(typed->getId(), 3) << "the copy is its own";
}

} // namespace
} // namespace vorn
