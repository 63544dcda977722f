// Tests of strings stored into and loaded from attribute sets through the attribute interface.
#include "base/fstring.h"

#include "base/iattributes.h"
#include "collect/fattributes.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Stores a 16-bit and an 8-bit text in one attribute set through its interface, then loads them
// back by name and compares them with the originals.
TEST(StringAttributes, TextsRoundTripThroughTheInterface)
{
    IPtr<FAttributes> set = IPtr<FAttributes>::adopt(new FAttributes);
    IPtr<IAttributes> attributes = queryInterface<IAttributes>(static_cast<IDependent*>(set.get()));
    ASSERT_TRUE(attributes);
    const String wide(u"Gr\u00FC\u00DFe");
    const String narrow("plain");
    ASSERT_TRUE(wide.storeToAttributes(*attributes, "wide"));
    ASSERT_TRUE(narrow.storeToAttributes(*attributes, "narrow"));

    // One string takes both loads, so the second has to replace the 16-bit text with the 8-bit
    // one.
    String loaded;
    ASSERT_TRUE(loaded.loadFromAttributes(*attributes, "wide"));
    EXPECT_EQ(loaded.compare(wide), 0);
    ASSERT_TRUE(loaded.loadFromAttributes(*attributes, "narrow"));
    EXPECT_EQ(loaded.compare(narrow), 0);

    // A load under an unknown name reports false and leaves the earlier text in place.
    String untouched("kept");
    EXPECT_FALSE(untouched.loadFromAttributes(*attributes, "missing"));
    EXPECT_EQ(untouched.compare(ConstString("kept")), 0);
}

} // namespace
} // namespace vorn
