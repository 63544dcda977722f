// Tests of the clipboard shortcuts: objects on and off the program's clipboard, the type test of
// the first object, and emptying.
#include "gui/view/clipboardshortcuts.h"

#include "collect/cmdate.h"
#include "gui/view/cmbitset.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(ClipboardShortcuts, CopiedObjectComesBackByItsTypes)
{
    IPtr<CmBitSet> bits = IPtr<CmBitSet>::adopt(new CmBitSet(8u));
    copyObjectToClipboard(bits);
    ASSERT_NE(getClipboardPackage(), nullptr);
    EXPECT_EQ(getClipboardObject(nullptr), bits.get());
    EXPECT_EQ(getClipboardObject("CmBitSet"), bits.get());
    EXPECT_EQ(getClipboardObject("CmObject"), bits.get()) << "a base class matches";
    EXPECT_EQ(getClipboardObject("CmDate"), nullptr);
    setClipboardPackage(nullptr);
    EXPECT_EQ(getClipboardPackage(), nullptr) << "null empties the clipboard";
    EXPECT_EQ(getClipboardObject(nullptr), nullptr);
}

TEST(ClipboardShortcuts, OnlyTheFirstObjectIsTestedAndThePackageIsHeldByTheClipboard)
{
    IPtr<CmDate> date = IPtr<CmDate>::adopt(new CmDate(CmDate::kJulian1901));
    IPtr<CmBitSet> bits = IPtr<CmBitSet>::adopt(new CmBitSet(4u));
    IDataPackage* package = newDataPackage();
    ASSERT_NE(package, nullptr);
    EXPECT_FALSE(package->hasObjects());
    auto* plain = static_cast<UDataPackage*>(package);
    plain->addObject(date);
    plain->addObject(bits);
    plain->setText(ConstString("also text"));
    EXPECT_EQ(setClipboardPackage(package), 1u) << "the clipboard's converter keeps the package";
    EXPECT_EQ(getClipboardObject("CmBitSet"), nullptr) << "a later object does not count";
    EXPECT_EQ(getClipboardObject("CmDate"), date.get());
    IDataPackage* held = getClipboardPackage();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->countObjects(), 2) << "only the objects, the text is not one";
    setClipboardPackage(nullptr);
}

} // namespace
} // namespace vorn
