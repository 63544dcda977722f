// Tests of the text-keyed hash tables: the text hash, keys that differ in case, the empty
// entry of absent keys, add-new, and the two process-wide tables.
#include "collect/stringhashtables.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Checks the hash by itself first, then the tables built on it, and last the bucket counts of the
// two shared tables. Local tables are used for adding and removing, so the shared ones keep their
// contents.
TEST(StringHashTables, TextHashFollowsTheShiftAndModuloRule)
{
    // The results fit a hash that multiplies by 64, adds the next character and takes the
    // remainder: "ab" gives 97 * 64 + 98 = 6306, and 6306 modulo 40 is 26. Null and empty text
    // both land in bucket 0.
    const struct
    {
        ConstString key;
        uint32_t buckets;
        uint32_t expected;
    } cases[] = {
        {ConstString("ab"), 40, 26},
        {ConstString("\xe9"), 40, 33}, // the byte counts as signed
        {ConstString(u"\u00e9"), 40, 33},
        {ConstString("Name"), 10, 1},
        {ConstString("name"), 10, 9},
        {ConstString(""), 40, 0},
        {ConstString(), 10, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hashTextKey(c.key, c.buckets), c.expected) << c.key.text8();
}

TEST(StringHashTables, NamedValuesAreFoundByExactKey)
{
    NamedValueTable table(&hashNamedValue, 40);
    FVariant one;
    one.setInt(1);
    FVariant two;
    two.setFloat(2.5);
    EXPECT_TRUE(table.addNew(ConstString("Gain"), one));
    EXPECT_FALSE(table.addNew(ConstString("Gain"), two)) << "an equal key is present";
    EXPECT_TRUE(table.addNew(ConstString("gain"), two)) << "keys differing in case differ";
    EXPECT_EQ(table.total(), 2);
    // Still the integer 1, so the refused addNew did not overwrite the first value.
    EXPECT_EQ(table.valueOf(ConstString("Gain")).getInt(), 1);
    // A 16-bit key finds the entry stored under the 8-bit one.
    EXPECT_EQ(table.valueOf(ConstString(u"gain")).getFloat(), 2.5);
    EXPECT_EQ(table.valueOf(ConstString("GAIN")).getType(), FVariant::kEmpty);
    EXPECT_TRUE(table.findKey(ConstString("Pan")).key.isEmpty());
    EXPECT_TRUE(table.add({ConstString("Gain"), two})) << "add itself does not check for duplicates";
    EXPECT_EQ(table.total(), 3);
}

TEST(StringHashTables, NameSetsAndBucketCounts)
{
    NameSet set(&hashTextKey, 0);
    // A requested count of 0 becomes one bucket, which keeps the modulo in the hash defined.
    EXPECT_EQ(set.size(), 1);
    EXPECT_TRUE(set.add(ConstString("Left")));
    EXPECT_TRUE(set.add(ConstString("Right")));
    EXPECT_TRUE(set.contains(ConstString("Right")));
    EXPECT_FALSE(set.contains(ConstString("right")));
    EXPECT_TRUE(set.remove(ConstString("Left")));
    EXPECT_FALSE(set.contains(ConstString("Left")));
    EXPECT_EQ(namedValues().size(), 40);
    EXPECT_EQ(names().size(), 10);
}

} // namespace
} // namespace vorn
